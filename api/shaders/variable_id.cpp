/*
 * Resolves an ID to a library item and keeps the result in `cached`, which the three lookups
 * share. The typed ones use a kept item only if it is of their class and otherwise search the
 * folder again.
 */
#include "shaders/variable_id.h"

#include "shaders/shader.h"
#include "shaders/shader_folder.h"
#include "shaders/shader_value.h"

namespace Quenvaro {

CShaderBaseItem* VARIABLE_ID::GetAddress(const CShaderFolder* folder) {
    // A kept item is returned without comparing `id`, so code that changes `id` must also reset
    // `cached`.
    if (cached == nullptr && folder != nullptr) {
        cached = folder->FindItem(id);
    }
    return cached;
}

CValue* VARIABLE_ID::GetValue(const CShaderFolder* folder) {
    if (auto* value = dynamic_cast<CValue*>(cached)) {
        return value;
    }
    CValue* value = folder != nullptr ? folder->FindValue(id) : nullptr;
    if (value != nullptr) {
        cached = value;
    }
    return value;
}

CShader* VARIABLE_ID::GetFunction(const CShaderFolder* folder) {
    if (auto* function = dynamic_cast<CShader*>(cached)) {
        return function;
    }
    CShader* function = folder != nullptr ? folder->FindShader(id) : nullptr;
    if (function != nullptr) {
        cached = function;
    }
    return function;
}

}  // namespace Quenvaro
