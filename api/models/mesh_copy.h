#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/vector.h"

namespace Quenvaro {

struct MESH_TEMPORARY_ARRAYS;
/// The UV transform state of a material pass; only its texture layers look inside.
struct TRANSFORM_UV;

/// The attribute streams of a host vertex array a layout writes, by their index in the request's table.
enum MeshVertexStream : int {
    kPositionStream = 0,
    kNormalStream = 1,
    kTangentStream = 2,
    /// Left to binormals, which no layout writes.
    kBinormalStream = 3,
    kColourStream = 4,
};
inline constexpr int kMeshVertexStreamCount = 5;

/// Where one attribute goes: vertex i of a pass is written at base + stride x (first vertex + i).
struct MESH_VERTEX_STREAM {
    unsigned char* base = nullptr;
    /// Bytes between vertices.
    int stride = 0;
};

/// One texture coordinate stream, counted in floats.
struct MESH_UV_STREAM {
    float* base = nullptr;
    /// Floats between vertices.
    int stride = 0;
};

/// A texture frame as the copy reads it: its rectangle and the two words that identify its placement. A first
/// coordinate greater than the second means the frame is mirrored on that axis.
struct MESH_TEXTURE_FRAME {
    CKyrelRectFloat uv;
    std::array<int, 2> placement{};
    /// The frame's own record, handed back to the layer's transform; the copy never looks inside.
    const void* record = nullptr;
};

/// A texture layer of a material, as the copy needs it: its frame choice and its texture coordinate transform.
/// The material's texture layers implement it.
class MeshTextureLayer {
public:
    /// The frame a particle shows at `age` of its `life` (milliseconds); equal arguments give equal frames.
    virtual int GetTextureFrame(unsigned int age, unsigned int life, int seed) = 0;
    virtual bool HasUVTransform() const = 0;
    /// The transform runs over the particle's life rather than the effect's time.
    virtual bool MeasuresTimeOverLife() const = 0;
    /// Transforms the `count` values uvs[map[i]] at `time` and writes each to out[map[i]], taking a mirrored
    /// `frame` into account.
    virtual void TransformUV(TRANSFORM_UV* state, unsigned int time, int count, const int* map, const CPointVector* uvs,
                             CPointVector* out, const MESH_TEXTURE_FRAME& frame) = 0;

protected:
    ~MeshTextureLayer() = default;
};

/// A texture layer of the pass being drawn.
struct MESH_PASS_LAYER {
    MeshTextureLayer* layer = nullptr;
    /// The material's layer slot whose frames the layer shows.
    int slot = 0;
    /// The u goes to this texture coordinate stream, the v to the next one.
    int stream = 0;
    /// The entry of the layout's UV list that feeds the layer.
    int uv_channel = 0;
};

/// A layer slot of the pass's material: its frames and what chooses among them.
struct MESH_LAYER_SLOT {
    std::span<const MESH_TEXTURE_FRAME> frames;
    /// Added to the seed of the frame choice.
    int frame_offset = 0;
    MeshTextureLayer* chooser = nullptr;
};

/// How a layout sorts what it transforms.
enum MeshSortMode : int {
    kMeshSortNone = 0,
    /// Keys grow with the distance from the camera; every other non-zero mode negates them.
    kMeshSortFarFirst = 4,
};

/// Everything a compiled layout reads to draw one mesh particle: render preparation fills one per particle,
/// first for the transformation and then, pass by pass, for the writing.
struct MESH_COPY_GPU {
    // The particle. Its age is its life less what remains; the top bits of the life word are marks.
    uint32_t life_word = 0;
    uint32_t remaining_life = 0;
    /// Part of the seed of the texture frame choice.
    int particle_index = 0;

    // Texture coordinates of the pass.
    TRANSFORM_UV* uv_state = nullptr;
    unsigned int time = 0;
    unsigned int time_scale = 0;
    std::span<const MESH_PASS_LAYER> layers;
    std::span<const MESH_LAYER_SLOT> slots;

    // The transformation: p' = M (p - pivot) + position, with the upper 3 x 3 of the row-major matrices taken
    // the way particles turn (x' = m0 x + m4 y + m8 z).
    CPointVector3 camera;
    CPointVector3 position;
    CPointVector3 pivot;
    KYREL_MATRIX position_matrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    KYREL_MATRIX normal_matrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    int sort_mode = kMeshSortNone;
    /// The axis convention positions are written in (the inverse of the host's).
    int axis_convention = KYREL_AXIS_pXpYpZ;

    /// The particle's colour, already in the host's byte order.
    uint32_t colour = 0xFFFFFFFFu;
    /// The host's byte order of vertex colours (KYREL_COLOUR_*). Compiled colours are blue, green, red, alpha
    /// from the lowest byte, which is the order KYREL_COLOUR_ARGB names; they are put into this order before
    /// they are tinted or written, so that their bytes meet the particle colour's.
    int colour_order = KYREL_COLOUR_ARGB;
    int first_vertex = 0;
    /// Empty: the pass's vertices are the layout's own, in its numbering. Otherwise output vertex i is the
    /// layout's vertex vertex_order[i], for as many outputs as it names: passes whose layouts number a mesh
    /// differently are written corner by corner, so that one triangle list indexes every pass.
    std::span<const int> vertex_order;
    std::array<MESH_VERTEX_STREAM, kMeshVertexStreamCount> streams{};
    std::span<const MESH_UV_STREAM> uv_streams;
    MESH_TEMPORARY_ARRAYS* scratch = nullptr;

    /// The particle's life in milliseconds, without the marks.
    uint32_t GetLife() const { return life_word & kLifeMask; }
    static constexpr uint32_t kLifeMask = 0x1FFFFFFFu;
};

/// The scratch arrays that hold a particle's transformed values between the transformation and the writing.
/// They only grow: a steady frame allocates nothing.
struct MESH_TEMPORARY_ARRAYS {
    MESH_TEMPORARY_ARRAYS() = default;
    MESH_TEMPORARY_ARRAYS(const MESH_TEMPORARY_ARRAYS&) = delete;
    MESH_TEMPORARY_ARRAYS& operator=(const MESH_TEMPORARY_ARRAYS&) = delete;

    /// Frees every array; the capacities become 0.
    void Clear();
    /// Nothing when every capacity covers the request; otherwise every array is made anew with exactly the
    /// requested capacities, and nothing held before is kept. A negative request counts as 0.
    void Recreate(int vertices, int uvs, int faces);
    /// Grows what is too small to at least the given capacities, keeping the larger ones.
    void Reserve(int vertices, int uvs, int faces);

    std::vector<CPointVector3> positions;
    std::vector<CPointVector3> normals;
    std::vector<CPointVector4> tangents;
    std::vector<CPointVector3> binormals;
    /// Tinted colours, three per face of capacity.
    std::vector<uint32_t> corner_values;
    std::vector<float> sort_keys;
    int vertex_capacity = 0;
    int uv_capacity = 0;
    int face_capacity = 0;
    std::vector<CPointVector> uvs;

    /// Counts transformations, so that transformed texture coordinates are reused only within one particle.
    uint32_t transformation_serial = 0;
    /// What `uvs` holds: the coordinates of which set's values, transformed by which layer for which frame, in
    /// which transformation. Every layout shares the scratch arrays, so each checks this before reusing them.
    struct UVContent {
        uint32_t serial = 0;
        const void* values = nullptr;
        const MeshTextureLayer* layer = nullptr;
        std::array<int, 2> frame_key{-1, -1};
        bool operator==(const UVContent&) const = default;
    };
    UVContent uv_content;
};

}  // namespace Quenvaro
