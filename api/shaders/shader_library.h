#pragma once

#include <cstdint>
#include <vector>

#include "materials/shader_library_view.h"
#include "shaders/shader_folder.h"

namespace Quenvaro {

class CKyrelStream;

/// The shader library of one effect file: the tree of shaders, functions and techniques, and the tree of the
/// values they read. Materials reach it through the view they declare; share it (`std::shared_ptr`) with
/// every material link that refers to it, so that it outlives the file while they do.
class CShaderLibrary final : public CShaderLibraryView {
public:
    CShaderLibrary() = default;
    CShaderLibrary(const CShaderLibrary&) = delete;
    CShaderLibrary& operator=(const CShaderLibrary&) = delete;
    ~CShaderLibrary() = default;

    /// Both folder records, the shaders' first.
    void Serialize(CKyrelStream& stream);
    void Clear();

    void AppendShaderTextures(uint32_t shader_id, std::vector<SHADER_TEXTURE_USE>& out) override;
    bool ReadsBackBuffer(uint32_t shader_id) override;

    CShaderFolder shaders;
    CShaderFolder values;
};

}  // namespace Quenvaro
