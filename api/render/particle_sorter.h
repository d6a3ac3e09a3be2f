#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "models/mesh_copy.h"
#include "particles/render_locker.h"
#include "particles/work_context.h"
#include "render/particle_quads.h"
#include "render/radix_sorter.h"
#include "render/render_state.h"
#include "render/sort_records.h"

namespace Quenvaro {

class CKyrelEmitter;
class CDimension;
class MESH_COMPI;
class MESH_MODEL;
class MESH_OBJECT;
class CParticlesLib;
class CRenderChanges;
class CTrackMaterial;
struct CAMERA_DATA;
struct RENDER_PASS;
struct RENDER_STATES_CHANGES;

/// The particle types of one mix level of one emitter, as the mix merge walks them: per type, the records
/// still to merge and where the next one is.
struct SORTER_MIX_LEVEL {
    struct Entry {
        /// Records of this type still to merge.
        int remaining = 0;
        /// The index of its next quad record.
        int next = 0;
        /// Its pass group, which gives the place of its records once the sorted list is built.
        int group = 0;
    };

    SORTER_MIX_LEVEL() = default;
    SORTER_MIX_LEVEL(const SORTER_MIX_LEVEL&) = default;
    SORTER_MIX_LEVEL& operator=(const SORTER_MIX_LEVEL&) = default;
    virtual ~SORTER_MIX_LEVEL() = default;

    /// Makes room for `n` entries; the entries are not kept when the room grows.
    void SetLevels(int n);
    int capacity() const { return static_cast<int>(entries.size()); }

    int count = 0;
    std::vector<Entry> entries;
};

/// The mix levels of one leaf emitter in the current preparation.
struct SORTER_MIX_EMITTER {
    static constexpr int kStartLevels = 20;

    SORTER_MIX_EMITTER() : levels(kStartLevels) {}

    int level_count = 0;
    std::vector<SORTER_MIX_LEVEL> levels;
    /// The leaf whose particle types the levels hold.
    CKyrelEmitter* emitter = nullptr;
};

/// One vertex or index array of a preparation as the host sees it.
struct RENDER_ARRAY_DESCRIPTOR {
    /// The first of a descriptor that no preparation lists.
    static constexpr int kUnusedFirst = 1000000;

    enum Kind : int {
        kIndices = KYREL_ARRAY_INDICES,
        kPosition = KYREL_ARRAY_POSITION,
        kColour = KYREL_ARRAY_COLOUR,
        kTextureCoordinates = KYREL_ARRAY_TEXTURE,
        kNormal = KYREL_ARRAY_NORMAL,
        kTangent = KYREL_ARRAY_TANGENT,
        kBinormal = KYREL_ARRAY_BINORMAL,
        kInterleaved = KYREL_ARRAY_VERTEX,
    };

    /// Not listed: no vertices and no memory.
    void Reset() {
        first = kUnusedFirst;
        count = 0;
        memory = nullptr;
    }

    int first = kUnusedFirst;
    int count = 0;
    int kind = kIndices;
    int index = 0;
    int floats = 0;
    /// Bytes between elements.
    int stride = 0;
    /// The host's memory for the array's element 0 (vertex v lies at memory + v x stride); never owned.
    uint8_t* memory = nullptr;
};

/// Render preparation of one emitter at a time: gathers its particles into sort records, lays out the arrays
/// the host fills, fills them, sorts and cuts the index array into portions. It hangs off the work context
/// (`Context::render`, through `GetSorter`), so it lives and dies with it.
///
/// A preparation holds indices into the emitter's particle sets, never pointers into arrays an update may
/// move; the records, groups and lists it points into are its own and change only at the next preparation.
class CParticleSorter : public ContextExtension {
public:
    static constexpr int kTextureSetCount = 32;
    static constexpr int kFurtherDescriptorCount = 6;
    /// The last texture bound on a stage before any was.
    static constexpr int kNoTextureBound = -5;
    /// The colour byte order until a preparation names one.
    static constexpr int kDefaultColourOrder = 2;

    CParticleSorter();
    CParticleSorter(const CParticleSorter&) = delete;
    CParticleSorter& operator=(const CParticleSorter&) = delete;
    ~CParticleSorter() override;

    /// Frees the records and lists of the last preparation; the walk ends and every count becomes 0.
    void Clear();

    // ---- gathering ----------------------------------------------------------------------------------------
    /// Gathers the records of `emitter`'s tree for its first (`second` false) or second render program.
    /// Answers the sorted-list length, which is 0 at this point.
    int CreateParticleList(CKyrelEmitter* emitter, bool second);
    /// Builds nothing: particles along a path are gathered as quads like any other.
    void CreateParticlesFromPath(KYREL_PARTICLE*, KYREL_TEXTURE*, int) {}

    /// Every particle gathered, of any kind (quads, ribbon pieces and meshes count once per particle).
    int particle_count = 0;
    int quad_count = 0;
    int triangle_count = 0;
    /// The length of the sorted list once it is built.
    int sorted_count = 0;
    int mesh_particle_count = 0;
    /// The first mesh vertex of the next mesh group.
    int mesh_vertex_count = 0;

    /// Grow-only record blocks; the first `quad_count` / `triangle_count` / `mesh_particle_count` are this
    /// preparation's.
    std::vector<KYREL_PARTICLE_SORT_2D> quads;
    /// The place of each ribbon piece among `quads`, at the piece's record index; entries of other records are
    /// stale. Grown by the ribbon gathering alone.
    std::vector<RIBBON_PLACE> ribbon_places;
    std::vector<KYREL_PARTICLE_SORT_3D> triangles;
    std::vector<MESH_PARTICLE_RECORD> mesh_particles;
    /// Records in drawing order: group after group until the sort reorders them.
    std::vector<KYREL_PARTICLE_SORT_BASE*> sorted;

    /// The pass groups: a locker copied per particle type (per material part for meshes), whose group fields
    /// describe the group. Their particle, interpolation and walk fields are cleared when copied: the
    /// particle sets may move.
    int group_count = 0;
    std::vector<RENDER_LOCKER> groups;

    /// Per mesh part slot, the mesh particle records drawn with it.
    struct MESH_PART_LIST {
        int count = 0;
        std::vector<MESH_PARTICLE_RECORD*> records;
    };
    std::vector<MESH_PART_LIST> mesh_part_lists;
    /// Per material part of the mesh type being gathered: its group, or -1.
    std::vector<int> part_map;
    MESH_TEMPORARY_ARRAYS mesh_scratch;

    /// The preparation's emitter (the context's render emitter), its handle, its camera and the render program
    /// used. What a later call checks before it trusts the preparation.
    CKyrelEmitter* emitter = nullptr;
    int emitter_handle = 0;
    CAMERA_DATA* camera = nullptr;
    bool second_program = false;
    CRenderChanges* program = nullptr;
    /// The program's normals and tangents flags.
    bool normals_wanted = false;
    bool tangents_wanted = false;

    // ---- sorting ------------------------------------------------------------------------------------------
    /// The first steps of the fill: the groups' depth flags, the sort layers and the 3-D depth decisions.
    void PrepareSortLayers();
    /// The last step of the fill: sorts each layer that has a mode (the single layer with the drawn-first
    /// request).
    void SortLayers();
    /// Whether the fill writes camera distances for group `group` (it is distance sorted), and whether it
    /// stores them negated.
    bool IsDistanceSorted(int group) const { return groups[static_cast<size_t>(group)].sorted; }
    bool StoresNegatedDistance(int group) const;
    /// Sorts `layer`'s range of the sorted list by the layer's mode; `drawn_first` asks for the drawn-first
    /// partition first. The three floats are not used.
    void SortParticles(float, float, float, SORT_LAYER* layer, bool drawn_first);
    /// Moves the records of drawn-first groups to the front of the sorted list and counts them.
    void OpacityParticlesToStart();
    /// Appends a mix emitter and answers it.
    SORTER_MIX_EMITTER* AddMixEmitter();
    /// Gives `leaf`, when it mixes, a mix emitter whose levels list its plain quad groups from `first_group` on
    /// by the mixer their particle sets number with. Gathering calls it once per leaf.
    void BuildMixLevels(CKyrelEmitter& leaf, int first_group);

    /// Records at the front of the sorted list that are drawn first, unsorted.
    int drawn_first_count = 0;
    /// Some group is drawn first: the distance sort starts after them, and host materials carry the depth-write
    /// bit.
    bool drawn_first_requested = false;
    /// The layers of the current fill; a group points to its layer.
    int layer_count = 0;
    std::vector<SORT_LAYER> layers;
    /// The mix emitters of the current preparation (the first `mix_emitters_in_use`), kept for the next.
    int mix_emitters_in_use = 0;
    std::vector<std::unique_ptr<SORTER_MIX_EMITTER>> mix_emitters;
    CRadixSorter radix;
    // ---- end of sorting -----------------------------------------------------------------------------------

    // ---- arrays and fill ----------------------------------------------------------------------------------
    /// Lays out the arrays of the gathered records; answers the array count (2 when interleaved).
    int CalculateBuffers(KYREL_VERTEX_FORMAT* format, int alignment, int extra_position_floats, int maximal_arrays,
                         int colour_order, bool four_byte_indices);
    /// Describes array `index`: -1, or -2 for an index out of range.
    int GetVertexArrayData(int index, KYREL_ARRAY_INFO* info);
    /// Gives array `index` the host's memory at `memory` + `offset`, elements `stride` bytes apart (0: the
    /// element size): -1, or -2 for an index out of range, a negative stride, one below the element size or a
    /// wrong index stride.
    int SetVertexArrayData(int index, void* memory, int offset, int stride);
    /// Fills every array, sorts and writes the indices; -1, or -2 without writing when an array has no memory,
    /// the colour order is unknown, or 2-byte indices cannot number the vertices.
    int FillBuffer();
    /// Forgets the last layout and every host pointer; each preparation starts so.
    void DropLayout();
    /// Gives every descriptor its kind, index and float count; the constructor calls it.
    void InitArrayDescriptors();

    /// Set by the layout; dropped by every preparation.
    bool laid_out = false;
    /// Set by a fill that wrote the arrays; portions are handed out only then.
    bool filled = false;
    int array_count = 0;
    bool interleaved = false;
    int colour_order = kDefaultColourOrder;
    bool four_byte_indices = true;
    int vertex_count = 0;
    int index_count = 0;
    /// The components the passes of the layout need.
    FORMAT_VERTEX_SUM format_sum;
    /// Every pass of every group, sorted by vertex size, largest first, and the group of each.
    int pass_count = 0;
    std::vector<RENDER_PASS*> passes;
    std::vector<int> pass_groups;

    RENDER_ARRAY_DESCRIPTOR position_descriptor;
    RENDER_ARRAY_DESCRIPTOR normal_descriptor;
    RENDER_ARRAY_DESCRIPTOR tangent_descriptor;
    RENDER_ARRAY_DESCRIPTOR binormal_descriptor;
    RENDER_ARRAY_DESCRIPTOR colour_descriptor;
    std::array<RENDER_ARRAY_DESCRIPTOR, kTextureSetCount> texture_descriptors;
    std::array<RENDER_ARRAY_DESCRIPTOR, kFurtherDescriptorCount> further_descriptors;
    RENDER_ARRAY_DESCRIPTOR index_descriptor;
    /// The listed arrays in reporting order, the index array last.
    std::vector<RENDER_ARRAY_DESCRIPTOR*> active_descriptors;
    /// Floats of the position within an interleaved vertex, where the next attribute starts.
    int position_floats = 0;

    /// Where each texture-coordinate float is written: vertex v's float lies at first + v x stride_bytes.
    struct TEXTURE_TARGET {
        uint8_t* first = nullptr;
        int stride_bytes = 0;
        int stride_floats = 0;
    };
    /// Targets of the packed layout: four floats to each of the texture descriptors.
    static constexpr int kTextureTargetCount = 4 * kTextureSetCount;
    std::array<TEXTURE_TARGET, kTextureTargetCount> texture_targets{};
    int texture_target_count = 0;

    /// The shader values of the group being filled: its particle type's shader parameters, record after
    /// record. Grow-only.
    std::vector<float> shader_values;
    int shader_values_per_record = 0;

    /// Per group, what the index writer reads: its passes' first vertices start at `first_pass` of
    /// `index_pass_first`.
    struct GROUP_INDICES {
        int first_pass = 0;
        int pass_count = 0;
        bool mesh = false;
    };
    std::vector<GROUP_INDICES> index_groups;
    std::vector<int> index_pass_first;

    // The steps of the fill.
    void BuildTextureTargets();
    /// The texture targets that `pass`'s own coordinate arrays hold.
    int TargetsOfPass(const RENDER_PASS& pass) const;
    void FillQuadPass(int group, const RENDER_PASS& pass);
    /// Coordinate entry `entry` of `pass` for frames chosen per particle or animated coordinates.
    void FillQuadCoordinates(int group, const RENDER_PASS& pass, int entry);
    void FillQuadNormals(int group, const RENDER_PASS& pass);
    void WriteQuadDistances(int group);
    /// Shader values of merged-shader passes: computed once per group, copied into each pass's packed
    /// coordinates.
    void FillShaderValues(int group);
    void CopyShaderValues(int group, const RENDER_PASS& pass);
    // ---- ribbons: fill ----
    /// One pass of a ribbon group (the pieces of trails and beams): corners, colours with the trail's opacity
    /// along the ribbon, texture coordinates along it, normals and shader values.
    void FillRibbonPass(int group, const RENDER_PASS& pass);
    // ---- end of ribbons: fill ----
    /// Mesh particles: a later road, whose groups hold no records yet.
    void FillMeshGroup(int group);
    void WriteIndices();
    // ---- end of arrays and fill ---------------------------------------------------------------------------

    // ---- portions -----------------------------------------------------------------------------------------
    /// The index count of the next portion, 0 when none is left (record-major and pass-major walks).
    int GetPortion();
    int GetPortionPass();
    /// Settles the texture bindings of the prepared list for the particle at the walk's place and takes the
    /// material of its pass: (material - previous material) x 1000 + the changes left; 0 joins the portion.
    int PrepareRenderStates();
    /// The next change of the portion handed out last: -1, or -2 when none is left.
    int GetNextRenderState(KYREL_RENDER_STATE* out);
    /// The next portion into `out`: -1, or -2 when none is left (the record then counts 0) or the arrays
    /// were not filled.
    int GetVertices(KYREL_PORTION* out);
    /// Forgets the walk of the last preparation: no portion function and no lists. Every preparation starts
    /// so, before it gathers.
    void ResetPortions();
    /// The layout's part of the walk: the first portion is pending and the first index is 0.
    void RestartPortions();
    /// The fill's part: the pass-major walk when the emitter asks for pass order and the program is not a
    /// single portion, the record-major walk otherwise.
    void SelectPortionFunction();

    /// The walk's place in the sorted list; -1 when there is no walk.
    int portion_position = -1;
    int current_part = 0;
    int current_group = 0;
    int current_pass = 0;
    int change_cursor = 0;
    RENDER_STATES_CHANGES* reported_changes = nullptr;
    RENDER_STATES_CHANGES* prepared_changes = nullptr;
    bool first_portion_pending = false;
    int first_index = 0;
    int run_length = 0;
    int run_end = 0;
    /// The atlas last bound per texture stage (`kNoTextureBound` before any).
    std::vector<int> last_texture;
    int previous_material = -1;
    int current_material = -1;
    /// `GetPortion` or `GetPortionPass`, as the fill chose.
    int (CParticleSorter::*portion_function)() = nullptr;
    /// The list after the last portion, and the copy a list is reported from while the same list is
    /// settled for the next portion.
    RENDER_STATES_CHANGES empty_changes;
    RENDER_STATES_CHANGES scratch_changes;
    /// The stamps of the emitter and of the program drawn, when they were prepared, and of the locks: a later
    /// call trusts the preparation only while the first two are unchanged, and a lock ends the walk.
    uint64_t emitter_generation = 0;
    uint64_t program_generation = 0;
    uint64_t lock_stamp = 0;
    // ---- end of portions ----------------------------------------------------------------------------------

    // ---- ribbons: gathering --------------------------------------------------------------------------------
    /// Appends one quad record per segment and ribbon surface of every trail (trail types) or beam (beam
    /// types) of `set`, whose particle type `locker` holds locked, from `quad_count` on: `quads` grows when an
    /// append needs it, and `quad_count`, `particle_count` and the locker's record count advance. Each particle's
    /// ribbon length goes to the work context's ribbon-length array at `slot_base` + its slot, which grows to
    /// hold it. `bounds` (the bounding box) leaves many-surface ribbons whole instead of splitting each piece
    /// into halves; corners are then what the drawing would place, in the host's axes, centres in ours.
    void CreateTrailVertexes(CKyrelEmitter* emitter, CDimension* set, RENDER_LOCKER* locker, int slot_base,
                             bool bounds);
    /// The records `CreateTrailVertexes` makes at most for `set` of ribbon type `type` (0 for other types).
    static int CountRibbonRecords(const CDimension& set, const CParticlesLib& type);
    // ---- end of ribbons: gathering -------------------------------------------------------------------------

    // ---- meshes ----
    /// The record of the mesh particle in slot `slot` of `set` (particle type `type`): its public record, its
    /// mesh frame and that frame's model, its turn. False when the frame's entry has no model: such a particle
    /// draws nothing.
    static bool MakeMeshParticleRecord(CParticlesLib& type, const CDimension& set, int slot, MESH_PARTICLE_RECORD& out);
    /// The frame of its model that mesh particle `record` of `type` shows: the one its mesh list entry names.
    static int GetModelFrame(CParticlesLib& type, const MESH_PARTICLE_RECORD& record);
    /// The object of `model` whose parts a mesh particle draws and whose box gives the model factors: the first
    /// object of model frame `frame` (of the first frame when `frame` names none). Null for a model without
    /// objects.
    static const MESH_OBJECT* GetMeshObject(const MESH_MODEL& model, int frame = 0);
    /// The compiled mesh of material part `part` of `model`'s frame `frame` in vertex layout `layout`; null when
    /// the model has no geometry for the part or the layout is not compiled.
    static MESH_COMPI* FindMeshCompi(const MESH_MODEL& model, int part, int layout, int frame = 0);
    /// Fills the placement of `request` for mesh particle `record` of `set` as drawing places it: the position
    /// and normal matrices (scale by size and model factors, then the particle's turn, or its facing of the
    /// camera), the particle's position, the pivot, and `camera`'s position (null: `leaf`'s camera). Internal
    /// axes throughout.
    static void PlaceMeshParticle(CKyrelEmitter& leaf, CDimension& set, const MESH_PARTICLE_RECORD& record,
                                  const CAMERA_DATA* camera, MESH_COPY_GPU& request);
    /// Places mesh particle `record` of `set` and transforms the positions of its mesh for material part
    /// `part` in layout `layout` into `scratch.positions` (grown as needed), in axis convention
    /// `axis_convention`; answers how many positions it wrote (0 when the particle draws nothing there). What
    /// the bounding box measures: every drawn vertex of the mesh is one of these positions.
    static int TransformMeshPositions(CKyrelEmitter& leaf, CDimension& set, const MESH_PARTICLE_RECORD& record,
                                      int part, int layout, int axis_convention, MESH_TEMPORARY_ARRAYS& scratch);
    /// Raises `vertices`, `uvs` and `faces` to the largest figures of `type`'s mesh list, by which the counting
    /// pass sizes the mesh scratch before anything is drawn.
    static void RaiseMeshMaxima(CParticlesLib& type, int& vertices, int& uvs, int& faces);
    /// Whether every pass of `drawn` numbers the vertices of `model`'s mesh (frame `frame`, material part `part`) as
    /// its first pass does (the same layout, or one whose faces name the same vertices). Passes that do not are written
    /// corner by corner: three vertices a face in each pass, indexed through `corner_numbers`.
    static bool PassesShareNumbering(const MESH_MODEL& model, int frame, int part, const RENDER_PART& drawn);
    /// 0, 1, 2, ... for the triangles of meshes written corner by corner; grown by the gathering only, so that
    /// the triangle records of a fill may point into it.
    std::vector<int> corner_numbers;
    /// The corners of one pass's faces in face order, the vertices a pass written corner by corner takes.
    std::vector<int> corner_order;
    /// The first mesh-part list of the next mesh type gathered; every preparation starts it at 0.
    int mesh_part_slot = 0;
    /// The mesh steps of the fill: each particle of a mesh group placed, transformed and written pass by pass
    /// in every pass's own layout, its triangles recorded on the first pass. `level_weight` is the group's
    /// leaf's weight during a change of detail level (1 when it is not fading).
    void FillMeshParticle(int group, const MESH_PARTICLE_RECORD& record, int ordinal, float level_weight,
                          int& running_vertex, int& next_triangle);
    /// The shader values of mesh particle `ordinal` of group `group` (computed by `FillShaderValues`) copied
    /// into the `vertex_count` vertices of its mesh in `pass` from `first_vertex` on.
    void CopyMeshShaderValues(int group, const RENDER_PASS& pass, int ordinal, int first_vertex, int vertex_count);
    // ---- end of meshes ----

private:
    struct Need;
    void CountLeaf(CKyrelEmitter& leaf, Need& need);
    void GatherLeaf(CKyrelEmitter& leaf, int& running_type, int& ribbon_offset);
    void GatherQuads(CKyrelEmitter& leaf, RENDER_LOCKER& locker);
    /// What the quad loop of one particle set reads, chosen once for the set.
    struct QUAD_SET {
        CKyrelEmitter* leaf = nullptr;
        RENDER_LOCKER* locker = nullptr;
        const KYREL_TEXTURE* textures = nullptr;
        int frame_count = 0;
        const CTrackMaterial* layer = nullptr;
        /// Every frame untrimmed and no pivot: the plain layout serves.
        bool whole = false;
        CPointVector3 emitter_place{};
        float emitter_scale = 1.0f;
        QUAD_CONTEXT q;
        QUAD_RUN run;
    };
    template <bool kScene, bool kAnimated>
    void GatherQuadLoop(QUAD_SET& quad_set);
    /// Ribbons of trails and beams: `CreateTrailVertexes` from the running ribbon-length offset, which then
    /// moves past the set's slots.
    void GatherRibbons(CKyrelEmitter& leaf, int type, RENDER_LOCKER& locker, int& ribbon_offset);
    /// Particles drawn as meshes: a later road; they add nothing yet.
    void GatherMeshes(CKyrelEmitter& leaf, int type, RENDER_LOCKER& locker);
    void AddGroup(const RENDER_LOCKER& locker);
    void MixLayer(const SORT_LAYER& layer, bool reversed);

    int ribbon_length_need_ = 0;
    /// Per particle type in gathering order, the record bound the counting pass found (0: nothing to draw).
    std::vector<int> type_records_;
    // Block scratch of the quad builder.
    std::vector<KYREL_PARTICLE> block_particles_;
    std::vector<const KYREL_TEXTURE*> block_frames_;
    std::vector<CPointVector3> block_directions_;
    std::vector<int> block_slots_;
    std::vector<KYREL_QUATERNION> block_rotations_;
    std::vector<CPointVector3> block_shifts_;
    std::vector<CPointVector3> block_emitters_;
    std::vector<KYREL_PARTICLE_SORT_BASE*> mix_scratch_;
    std::vector<int> mix_positions_;
    std::vector<SORTER_MIX_LEVEL::Entry> mix_entries_;
};

/// The sorter of `context`, made on its first use.
CParticleSorter& GetSorter(Context& context);
inline CParticleSorter& GetSorter() {
    return GetSorter(GetContext());
}

}  // namespace Quenvaro
