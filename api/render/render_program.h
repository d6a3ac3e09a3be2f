#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/render_state.h"

namespace Quenvaro {

class CKyrelEmitter;
class CMaterialLink;
class CMeshListLib;
class CParticlesLib;
class CTechnique;
class CTrackMaterial;
struct PASS;
struct PASS_GROUP;
struct RENDER_PARTICLES;
struct SHADER_MERGE_GROUP;

/// One texture stage of a pass: the layer it draws (null for a texture a merged shader samples), the shader
/// variable that names such a texture, and the material link that holds the frames.
struct RENDER_PASS_STAGE {
    CTrackMaterial* layer = nullptr;
    /// The shader's reference to the texture value; the fixed-function stages use -1.
    int variable_id = -1;
    CMaterialLink* link = nullptr;
};

/// Where a pass's texture coordinates come from and where the fill writes them.
struct RENDER_COORDINATE_ENTRY {
    CTrackMaterial* layer = nullptr;
    /// The texture stage whose frame the coordinates are taken from.
    int texture_slot = 0;
    /// The first float of the set in the vertex's coordinates.
    int packed_position = 0;
    /// The mesh texture-coordinate set the coordinates follow.
    int target_set = 0;
};

/// A value the fill copies from a per-particle record into the vertices of a merged-shader pass.
struct RENDER_SHADER_VALUE {
    int value_slot = 0;
    int target = 0;
};

/// One pass of a part, with everything the preparation and the fill need of it.
struct RENDER_PASS {
    /// The pass's entry of the program's pass transitions.
    RENDER_STATES_CHANGES* changes = nullptr;
    /// The pass's place in its part; for a mesh type the material's pass index.
    int pass_number = 0;
    const PASS* material_pass = nullptr;
    /// The group that draws the pass in the current preparation.
    PASS_GROUP* pass_group = nullptr;
    /// Bytes of a vertex besides the position, and the vertices of the pass in the current preparation.
    int vertex_size = 0;
    int first_vertex = 0;
    int last_vertex = 0;
    std::vector<RENDER_PASS_STAGE> stages;
    /// The texture layer of the material pass's first entry.
    CTrackMaterial* first_layer = nullptr;
    std::vector<RENDER_COORDINATE_ENTRY> coordinates;
    std::vector<RENDER_SHADER_VALUE> shader_values;
    /// Index into the fill's shader-copy functions, and the value a merged shader adds.
    int shader_copy_mode = 0;
    float merged_shader_value = 0.0f;
    /// See `SetVertexFormatTexture`.
    uint32_t vertex_format = 0;
    /// The far corners of the pass's quads carry the marker the merged vertex program finds its frame edges by.
    bool corner_marker = false;
    /// Indices in the shader registry; -1 for none.
    int vertex_program = -1;
    int pixel_program = -1;
    CTechnique* technique = nullptr;
    /// The compiled mesh layout a mesh type draws the pass with; -1 for none.
    int vertex_layout = -1;
    /// The host material of the pass without and with depth writing; -1 for none.
    int host_material = -1;
    int host_material_depth = -1;

    int GetStageCount() const { return static_cast<int>(stages.size()); }
};

/// One material part of one particle type.
struct RENDER_PART {
    explicit RENDER_PART(RENDER_PARTICLES* owner) : particles(owner) {}

    void Clear();
    /// Empties the part and makes `pass_count` passes drawn through `link`.
    void CreatePart(int pass_count, CMaterialLink* link);
    /// The vertex count of the part in each mesh frame of `list`, for mesh part `part`.
    void CalculateVertexDataOfMeshFrames(CMeshListLib* list, int part);

    int GetPassCount() const { return static_cast<int>(passes.size()); }

    RENDER_PARTICLES* particles = nullptr;
    std::vector<RENDER_PASS> passes;
    /// Indexes both transition tables; -1 until the program numbers its parts.
    int global_index = -1;
    CMaterialLink* link = nullptr;
    /// Mesh types: the part's vertices in each mesh frame.
    std::vector<int> mesh_frame_vertices;
};

/// A shader value the fill evaluates for each particle: which getter, with which argument.
struct RENDER_SHADER_PARAM {
    int getter = 0;
    int argument = 0;
};

/// What one particle type of the emitter's tree draws.
struct RENDER_PARTICLES {
    /// Prepares the type's parts from its material's ordinary (or, with `second`, post-effect) passes. False
    /// when the type has nothing to draw.
    bool Create(CParticlesLib* type, int leaf, bool second);
    void Clear();

    int GetSlotCount() const { return static_cast<int>(parts.size()); }
    int GetExistingCount() const { return static_cast<int>(existing.size()); }
    /// The part of material part index `index`, or null.
    RENDER_PART* GetPart(int index) const;

    /// One slot per material part index; null where the material has no such part.
    std::vector<std::unique_ptr<RENDER_PART>> parts;
    /// The part indices that have a part, in increasing order.
    std::vector<int> existing;
    std::vector<RENDER_SHADER_PARAM> shader_params;
    CParticlesLib* particle_type = nullptr;
    /// The type's emitter among the leaves of the tree.
    int leaf = 0;
};

/// Everything about drawing an emitter that does not change from frame to frame: the parts and passes of
/// every particle type and the state changes between them. Built once, kept, and rebuilt in place so that the
/// duplicates sharing it follow.
class CRenderChanges {
public:
    explicit CRenderChanges(bool second_data);
    CRenderChanges(const CRenderChanges&) = delete;
    CRenderChanges& operator=(const CRenderChanges&) = delete;
    virtual ~CRenderChanges();

    void Clear();
    /// Builds the program of `emitter` (its leaves' particle types), after clearing it.
    void CreateChanges(CKyrelEmitter* emitter);
    /// Page `atlas` was deleted: every list's texture bindings above it move down by one.
    void DeleteAtlas(int atlas);
    /// The program was built (it may draw nothing); cleared programs are not.
    bool IsBuilt() const { return built; }

    /// Kept for the record's users; ownership is the emitters' shared pointers.
    void IncReference() { ++reference_count; }
    void DecReference() { --reference_count; }

    /// The changes into part `to` from the last pass of part `from`, or from nothing with `from` equal to the
    /// part count.
    RENDER_STATES_CHANGES* GetPartTransition(int to, int from);
    /// The changes for stepping to pass `pass` of part `part`; entry 0 is empty.
    RENDER_STATES_CHANGES* GetPassTransition(int part, int pass);
    /// The particle type at gathering position `index`, or null when it draws nothing.
    RENDER_PARTICLES* GetParticles(int index);
    int GetPartCount() const { return part_count; }
    int GetParticleTypeCount() const { return static_cast<int>(particles.size()); }

    int reference_count = 1;
    /// The program draws the materials' post-effect passes.
    bool second = false;
    int part_count = 0;
    /// Per part t: P + 1 lists; entry f < P from part f's last pass, entry P from nothing.
    std::vector<std::vector<RENDER_STATES_CHANGES>> part_transitions;
    /// Per part t: one list per pass; entry k takes the host from pass k - 1 to pass k.
    std::vector<std::vector<RENDER_STATES_CHANGES>> pass_transitions;
    std::vector<int> pass_counts;
    /// Nothing changes anywhere: the whole emitter is one portion.
    bool single_portion = false;
    std::vector<std::unique_ptr<RENDER_PARTICLES>> particles;
    /// One entry per particle type of the tree in gathering order (leaves and their types from the last to
    /// the first): index into `particles`, or -1.
    std::vector<int> particle_map;
    bool packed_coordinates = false;
    bool normals = false;
    bool tangents = false;
    /// The most texture stages of one pass.
    int maximal_stage_count = 0;
    /// Opaque passes write depth: the z-buffer is in use, some material has an opaque part and every leaf
    /// sorts by distance (mode 3 or 4) in the same mode.
    bool depth_handling = false;
    /// How many host materials a pass may need: 2 when drawing by material must tell distance-sorted leaves
    /// from the others.
    int host_material_variants = 1;
    bool built = false;
    /// Changes whenever the program is cleared or rebuilt, so that a preparation made from the old one can
    /// tell it is void.
    uint64_t generation = 0;

private:
    /// Adds the pass's material to the host's list while drawing by material.
    void RegisterHostMaterial(RENDER_PASS& pass, const RENDER_STATE& state);
    /// Decides which passes are drawn by merged shader programs, sets up every other pass for the fixed
    /// function, writes the emitter's lists of what the programs read, and compiles the mesh layouts.
    void ShaderMerge(CKyrelEmitter* emitter);
    /// Merges every group, in chunks as large as the limits allow, and writes the emitter's lists of each
    /// merged chunk. False when the single group does not merge whole, or when one technique does not merge
    /// even alone.
    bool CreateShaderMergeForGroups(bool single, CKyrelEmitter* emitter, std::vector<SHADER_MERGE_GROUP>& groups);
};

/// Lets the emitter layer make, build and edit render programs; the library calls it once at start.
void InstallRenderPrograms();

/// The leaves whose particle types a program draws, in the order it numbers them: the emitter itself, or its
/// children's first leaves. Empty for null.
std::vector<CKyrelEmitter*> DrawnLeaves(CKyrelEmitter* emitter);

}  // namespace Quenvaro
