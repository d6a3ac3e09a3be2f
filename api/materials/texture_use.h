#pragma once

#include "foundation/vector.h"

namespace Quenvaro {

class CPictureManager;

/// What a particle type tells its material link when the link prepares the type's texture records: the few
/// settings of the type that decide how its frames are packed, and the textures of the file being loaded.
struct TextureUse {
    /// Particle kinds drawn as strips, whose textures repeat along the strip.
    static constexpr int kKindBeam = 2;
    static constexpr int kKindTrail = 3;

    /// Copied into every frame record.
    CPointVector image_pivot;
    /// The type is drawn as 3D meshes.
    bool has_meshes = false;
    int particle_kind = 0;
    /// How often the texture repeats along a beam or trail.
    float texture_repeat = 1.0f;
    /// The file's textures, in which shader textures are looked up; not owned. Null: no shader textures.
    CPictureManager* textures = nullptr;
};

}  // namespace Quenvaro
