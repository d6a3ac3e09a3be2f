#pragma once

#include <memory>

namespace Quenvaro {

class CMaterialManager;
class CMeshManager;
class CPictureManager;
class CShaderLibraryView;

/// What the readers of item records take from the file being loaded: the shared lists that particle types
/// link to. Whoever reads item records from a file installs one for the duration (`ScopedRecordLoadContext`);
/// records read without one link to nothing, and a particle type naming a shared material then finds none.
struct RecordLoadContext {
    /// The file's materials, which particle types name by ID; not owned.
    CMaterialManager* materials = nullptr;
    /// The file's shader library, which material links keep alive for as long as they may look into it.
    std::shared_ptr<CShaderLibraryView> shader_library;
    /// The file's meshes, which the mesh lists of particle types refer into; not owned.
    CMeshManager* meshes = nullptr;
    /// The file's textures; not owned.
    CPictureManager* textures = nullptr;
    /// The file names static atlases: texture blocks refill their layers' lists from the names they carry.
    bool static_atlas = false;
};

/// The context installed now; an empty one when none is.
const RecordLoadContext& CurrentRecordLoadContext();

/// Installs a context for its lifetime and puts the one before it back afterwards.
class ScopedRecordLoadContext {
public:
    explicit ScopedRecordLoadContext(const RecordLoadContext& context);
    ScopedRecordLoadContext(const ScopedRecordLoadContext&) = delete;
    ScopedRecordLoadContext& operator=(const ScopedRecordLoadContext&) = delete;
    ~ScopedRecordLoadContext();

private:
    const RecordLoadContext* previous_;
};

}  // namespace Quenvaro
