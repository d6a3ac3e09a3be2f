#pragma once

#include <kyrel/kyrel.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Quenvaro {

struct RENDER_PASS;
struct RENDER_STATE;

/// One material of the list a host draws by: what a render pass looks like to a graphics layer that sets
/// its states per material instead of following the change stream.
struct API_KYREL_MATERIAL {
    /// Bits of `flags`.
    static constexpr int kNotAdditive = KYREL_MATERIAL_NOT_ADDITIVE;
    static constexpr int kDepthWrite = KYREL_MATERIAL_DEPTH_WRITE;
    static constexpr int kBlended = KYREL_MATERIAL_BLENDED;
    /// Bit of `vertex_flags`.
    static constexpr int kVertexColour = KYREL_MATERIAL_VERTEX_COLOUR;

    /// The state's blending, "Mask" reported as "Opacity".
    int blending = 0;
    /// One record per texture stage; its address is what the host is handed, so it never changes once the
    /// material is in the list.
    std::vector<KYREL_MATERIAL_STAGE> stages;
    int flags = 0;
    int vertex_flags = 0;
    /// Texture-coordinate sets of the pass's vertex format.
    int texture_count = 0;
    /// Always 0: materials are compared field by field, and the checksum takes part only as a field.
    uint32_t checksum = 0;

    /// Fills every field from a pass's state, its vertex-format word and whether it writes depth.
    void From_RENDER_STATE(const RENDER_STATE& state, int vertex_format, bool depth_write);
    bool IsEqual(const API_KYREL_MATERIAL& other) const;
    void Clear();
    /// A checksum of the other fields; the list never stores it (see `checksum`).
    uint32_t CalcluateCRC() const;
    /// The host's view of the material; its stage pointer points into this record.
    void ToPublic(KYREL_MATERIAL* out) const;
};

/// The de-duplicated materials of every render program built while the host draws by material. The list
/// only grows, so an index stays valid for the life of the process; it is not part of what
/// `Kyrel_DestroyAll` releases.
class API_MATERIALS {
public:
    API_MATERIALS() = default;
    API_MATERIALS(const API_MATERIALS&) = delete;
    API_MATERIALS& operator=(const API_MATERIALS&) = delete;
    virtual ~API_MATERIALS() = default;

    /// The index of a material equal to `material`, or -1.
    int FindMaterial(const API_KYREL_MATERIAL& material) const;
    /// Appends a copy of `material`: its index.
    int AddMaterial(const API_KYREL_MATERIAL& material);
    void Clear() { materials_.clear(); }

    int GetCount() const { return static_cast<int>(materials_.size()); }
    /// Material `index`, or null outside the list.
    const API_KYREL_MATERIAL* Get(int index) const;

private:
    std::vector<std::unique_ptr<API_KYREL_MATERIAL>> materials_;
};

/// The process's one material list.
API_MATERIALS& GetAPIMaterials();

/// Registers the material of `state` with the vertex format `vertex_format`: the index of the equal material
/// already listed, or of the one appended.
int AddAPIMaterial2(const RENDER_STATE* state, int vertex_format, bool depth_write);

/// Registers a pass of a render program being built and stores the index in both of the pass's host-material
/// fields. With the z-buffer in use, at least two host-material variants and a pass that writes depth, the
/// variant without depth writing is registered too and its index replaces the one without the depth-write
/// bit. Answers the pass's index with the depth-write bit.
int AddAPIMaterial(RENDER_PASS* pass, const RENDER_STATE* state, bool depth_write, int pass_count);

}  // namespace Quenvaro
