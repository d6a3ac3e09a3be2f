#pragma once

#include <cstdint>

namespace Quenvaro {

class CShader;
class CShaderBaseItem;
class CShaderFolder;
class CValue;

/// A shader's reference to another library item by its ID: a value it reads, or a function it calls. The
/// item found is kept, so a reference must not outlive the folder it was resolved in.
struct VARIABLE_ID {
    /// The first item with the ID below `folder`, of any class; null when there is none, and then the next
    /// call searches again.
    CShaderBaseItem* GetAddress(const CShaderFolder* folder);
    /// The value, or function, with the ID; an item of another class with the same ID counts as absent.
    CValue* GetValue(const CShaderFolder* folder);
    CShader* GetFunction(const CShaderFolder* folder);

    uint32_t id = 0;
    CShaderBaseItem* cached = nullptr;
};

}  // namespace Quenvaro
