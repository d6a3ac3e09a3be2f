/*
 * Maps the index stored in a shader parameter to the identifier that generated code uses for it,
 * from a fixed table built once and shared.
 */
#include "shaders/shader_parameters.h"

#include <array>

#include "shaders/shader.h"

namespace Quenvaro {

namespace {

// By parameter index; the weight's name is spelled as generated shaders have always read it.
constexpr std::array<const char*, kShaderParameterCount> kCodeNames{
    "",           "p_rnd",       "p_life",      "p_width",      "p_height", "p_orientation",
    "p_velocity", "p_avelocity", "p_direction", "p_fdirection", "p_weigth", "p_spin",
    "p_x",        "p_y",         "p_z",         "p_distance",
};

}  // namespace

CUniform::CUniform() {
    for (const char* name : kCodeNames) {
        code_names_.emplace_back(name);
    }
}

CKyrelString CUniform::GetParamValue(const SHADER_PARAMETER& parameter) const {
    // The user index is 16, one past the table, so it must be handled before the range check.
    // Index 10 gives "p_weigth", and 17 gives an empty name.
    if (parameter.parameter == kParamUser) {
        return parameter.text;
    }
    if (parameter.parameter < 0 || parameter.parameter >= GetCount()) {
        return CKyrelString();
    }
    return code_names_[static_cast<size_t>(parameter.parameter)];
}

const CUniform& GetUniforms() {
    // Built on the first call.
    static const CUniform uniforms;
    return uniforms;
}

}  // namespace Quenvaro
