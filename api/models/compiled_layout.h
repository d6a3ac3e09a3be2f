#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "models/colour_compilation.h"
#include "models/colour_format.h"
#include "models/mesh_copy.h"
#include "models/mesh_format.h"
#include "models/triangle.h"

namespace Quenvaro {

class CKyrelStream;
class MESH_OBJECT;

/// The layout ids, which stored layout records go by. Each names a combination of the attributes written.
enum MeshLayoutId : int {
    kLayoutVertex = 0,
    kLayoutVertexColor = 1,
    kLayoutVertexNormal = 2,
    kLayoutVertexNormalColor = 3,
    kLayoutVertexNormalTangent = 4,
    kLayoutVertexNormalTangentColor = 5,
    kLayoutVertexNormalTangentUV = 6,
    kLayoutVertexNormalTangentUVColor = 7,
    kLayoutVertexUV = 8,
    kLayoutVertexUVColor = 9,
    kLayoutVertexNormalUV = 10,
    kLayoutVertexNormalUVColor = 11,
    kLayoutVertexColorSet = 12,
    kLayoutVertexNormalTangentUVColorSet = 13,
    kLayoutVertexNormalTangentColorSet = 14,
    kLayoutVertexNormalUVColorSet = 15,
    kLayoutVertexNormalColorSet = 16,
    kLayoutVertexUVColorSet = 17,
};
inline constexpr int kLayoutCount = 18;

/// What a layout writes per vertex, as bits. Every layout writes positions.
enum MeshLayoutAttribute : unsigned {
    kLayoutNormals = 1u << 0,
    kLayoutTangents = 1u << 1,
    kLayoutUVs = 1u << 2,
    /// The request's particle colour on every vertex.
    kLayoutParticleColour = 1u << 3,
    /// The colours of the part's colour compilation, tinted by the particle colour when the blend says so.
    kLayoutBlendedColour = 1u << 4,
};

/// The attributes of each layout id.
inline constexpr std::array<unsigned, kLayoutCount> kLayoutAttributes = {
    0,
    kLayoutParticleColour,
    kLayoutNormals,
    kLayoutNormals | kLayoutParticleColour,
    kLayoutNormals | kLayoutTangents,
    kLayoutNormals | kLayoutTangents | kLayoutParticleColour,
    kLayoutNormals | kLayoutTangents | kLayoutUVs,
    kLayoutNormals | kLayoutTangents | kLayoutUVs | kLayoutParticleColour,
    kLayoutUVs,
    kLayoutUVs | kLayoutParticleColour,
    kLayoutNormals | kLayoutUVs,
    kLayoutNormals | kLayoutUVs | kLayoutParticleColour,
    kLayoutBlendedColour,
    kLayoutNormals | kLayoutTangents | kLayoutUVs | kLayoutBlendedColour,
    kLayoutNormals | kLayoutTangents | kLayoutBlendedColour,
    kLayoutNormals | kLayoutUVs | kLayoutBlendedColour,
    kLayoutNormals | kLayoutBlendedColour,
    kLayoutUVs | kLayoutBlendedColour,
};

/// The id of the layout that writes `attributes`; -1 for a combination no layout writes.
constexpr int LayoutIdOf(unsigned attributes) {
    for (int id = 0; id < kLayoutCount; ++id) {
        if (kLayoutAttributes[static_cast<size_t>(id)] == attributes) {
            return id;
        }
    }
    return -1;
}

/// One compiled vertex layout of one object part: unified vertices, each combining one value of every set the
/// format names, and the part's triangles over them. Positions, normals and tangents are transformed once per
/// value of the part and then gathered per vertex. The concrete layouts differ only in what they write.
class MESH_COMPI {
public:
    /// The least a stored layout takes after its id: version and part, a format, no requested format, a blend
    /// without layers, the colour part, no vertices, six absent index arrays, no channels and no faces.
    static constexpr uint64_t kSmallestRecordSize = 4 + 4 + MESH_FORMAT::kSmallestRecordSize + 1 +
                                                    MESH_FORMAT_COLOR::kEmptyRecordSize + 4 + 4 + kFormatSetTypeCount +
                                                    4 + 4;

    MESH_COMPI() = default;
    MESH_COMPI(const MESH_COMPI&) = delete;
    MESH_COMPI& operator=(const MESH_COMPI&) = delete;
    virtual ~MESH_COMPI() = default;

    /// The layout id.
    virtual int GetType() const = 0;
    /// Transforms the part's values for one particle into the request's scratch arrays.
    virtual void CopyDataToTransformationArray(MESH_COPY_GPU* request) = 0;
    /// Writes the unified vertices of one pass into the host's streams, from the scratch arrays.
    virtual void CopyDataFromTransformArrayToGPU(MESH_COPY_GPU* request) = 0;

    /// A new layout of the class `format` and `colour` call for.
    static std::unique_ptr<MESH_COMPI> CreateCompi(const MESH_FORMAT* format, const MESH_FORMAT_COLOR* colour);
    /// A new layout of class `id`; null for an id that names none.
    static std::unique_ptr<MESH_COMPI> CreateCompi(int id);

    /// Everything compiled is dropped; the colour format stays.
    void Clear();
    /// Compiles part `part` of `object` for `format` and `colour`.
    void Compilation(MESH_OBJECT* object, int part, const MESH_FORMAT* format, const MESH_FORMAT_COLOR* colour);
    /// The format as requested, which lookups compare against.
    const MESH_FORMAT& GetFormatOfCompilation() const { return requested_format ? *requested_format : format; }
    /// Reading refuses counts the stream cannot hold; it does not check the indices against the object, which
    /// `Fits` does once the whole object is read.
    void Serialize(CKyrelStream& stream, MESH_OBJECT* owner);
    /// True when every index of the layout stays within what `object`'s part holds, so that drawing it reads
    /// and writes only what exists. A compiled layout always fits; a stored one may not.
    bool Fits() const;
    /// The summed area of the layout's triangles over the scratch positions of the last transformation.
    double GetSquare(const MESH_COPY_GPU* request) const;

    int GetVertexCount() const { return vertex_count; }
    /// The positions a transformation leaves in the scratch: one per value of the part's vertex set.
    int GetPositionCount() const;
    int GetFaceCount() const { return static_cast<int>(faces.size()); }
    /// What the layout's class writes.
    unsigned GetAttributes() const { return kLayoutAttributes[static_cast<size_t>(GetType())]; }

    /// The values of one set type as a layout reads them: the set's values through its render part's map, or
    /// nothing, when the object lacks the set and the layout supplies a neutral value instead.
    template <class Value>
    struct Source {
        const Value* values = nullptr;
        const int* map = nullptr;
        /// Entries of the map.
        int count = 0;
        /// Values of the set.
        int value_count = 0;
        bool Present() const { return values != nullptr; }
    };

    int version = 0;
    MESH_OBJECT* object = nullptr;
    int part = -1;
    /// The format compiled, its indices corrected to what the object holds.
    MESH_FORMAT format;
    /// The format as requested, kept only when the correction changed it.
    std::unique_ptr<MESH_FORMAT> requested_format;
    MESH_FORMAT_COLOR colour_format;
    /// The colour compilation used, in the part's colour list; -1 for none.
    int colour_part = -1;
    int vertex_count = 0;
    /// Per set type whose index the format sets: per vertex, the local index into that set's render part (for
    /// colours blended from layers, the index into the colour compilation's colours).
    std::array<std::vector<int>, kFormatSetTypeCount> attribute_indices;
    std::array<bool, kFormatSetTypeCount> has_attribute{};
    /// Per UV channel, per vertex, the local index into that UV set's render part.
    std::vector<std::vector<int>> uv_indices;
    /// The part's triangles over unified vertices.
    std::vector<MESH_FACE> faces;
    /// The frame and layer whose transformed coordinates the UV scratch holds.
    std::array<int, 2> cached_frame_key{-1, -1};
    MeshTextureLayer* cached_layer = nullptr;

protected:
    /// What the scratch arrays must hold for this layout.
    struct ScratchNeeds {
        int vertices = 1;
        int uvs = 0;
        int faces = 0;
    };

    /// Render part `part` of set `index` of `type`, with its set's values; empty when there is none.
    template <class Value>
    Source<Value> FindSource(int type, int index) const;
    /// The colour compilation the layout uses, or null.
    const MESH_COLOR_PART* FindColourPart() const;
    ScratchNeeds GetScratchNeeds() const;
    static bool ScratchCovers(const MESH_TEMPORARY_ARRAYS& scratch, const ScratchNeeds& needs);
    /// True when the layout holds every array its class reads, so that the copy can run without further
    /// checks; the indices themselves were checked when the layout was compiled or read.
    bool IsDrawable() const;
    // The steps of the transformation, each over the values of the layout's part of one set. They expect the
    // scratch arrays reserved for the layout.
    /// Positions, placed, keyed for sorting and converted to the host's axes.
    void CopyVertexToTransformationArray(MESH_COPY_GPU* request);
    /// Normals, tangents (w kept) and binormals, turned without placing or normalising.
    void CopyNormalToTransformationArray(MESH_COPY_GPU* request);
    void CopyTangentToTransformationArray(MESH_COPY_GPU* request);
    /// No layout writes binormals; the step is there for one that would.
    void CopyBinormalToTransformationArray(MESH_COPY_GPU* request);
    /// The compiled colours tinted by the particle's colour.
    void CopyColorToTransformationArray(MESH_COPY_GPU* request);
    /// Writes the texture coordinates of every layer of the pass.
    void CopyUVToGPU(MESH_COPY_GPU* request);
};

/// The compiled layouts of one object part and the colour compilations they use. Within a mesh list every part
/// holds its layouts in the same order, so that one index names the matching layout everywhere.
class MESH_PART_COMPI {
public:
    /// The least a stored part compilation takes: no layouts and no colour compilations.
    static constexpr uint64_t kSmallestRecordSize = 8;

    MESH_PART_COMPI() = default;
    MESH_PART_COMPI(MESH_PART_COMPI&&) noexcept = default;
    MESH_PART_COMPI& operator=(MESH_PART_COMPI&&) noexcept = default;
    ~MESH_PART_COMPI() = default;

    void Clear();
    /// Compiles a new layout of part `part` and answers its index.
    int AddCompi(MESH_OBJECT* object, int part, const MESH_FORMAT* format, const MESH_FORMAT_COLOR* colour);
    /// Compiles a new colour compilation of part `part` and answers its index.
    int AddColorFormat(MESH_OBJECT* object, int part, const MESH_FORMAT_COLOR* colour);
    /// A layout whose stored id names no layout is read and dropped, which `HasDroppedLayouts` remembers.
    void Serialize(CKyrelStream& stream, MESH_OBJECT* object);
    /// True when every layout and colour compilation belongs to part `part` of `object` and fits it.
    bool Fits(const MESH_OBJECT* object, int part) const;
    bool HasDroppedLayouts() const { return dropped_layouts_; }

    int GetCompiCount() const { return static_cast<int>(layouts.size()); }
    /// Layout `index`, or null.
    MESH_COMPI* GetCompi(int index) const;

    std::vector<std::unique_ptr<MESH_COMPI>> layouts;
    std::vector<std::unique_ptr<MESH_COLOR_PART>> colour_parts;

private:
    bool dropped_layouts_ = false;
};

}  // namespace Quenvaro
