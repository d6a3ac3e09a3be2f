#pragma once

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Quenvaro {

class CKyrelStream;
class CMeshParticle;

// The vertex buffers of the older mesh form: corners that combine indices into the mesh's arrays are merged
// into vertices by one of six kinds, each comparing only the components its name lists.

/// One corner of the older mesh form: indices into its positions and normals, and two further indices that
/// only the binormal kinds compare.
struct MESH_VERTEX {
    void Serialize(CKyrelStream& stream);
    bool operator==(const MESH_VERTEX&) const = default;

    int position = -1;
    int normal = -1;
    int first_extra = -1;
    int second_extra = -1;
};

/// A triangle of the older mesh form: the corner (vertex) index and the texture index of each corner.
struct MESH_TRIANGLE {
    static constexpr uint64_t kRecordSize = 24;

    void Serialize(CKyrelStream& stream);
    bool operator==(const MESH_TRIANGLE&) const = default;

    std::array<int, 3> vertices{};
    std::array<int, 3> textures{};
};

/// A merged vertex; -1 where its kind does not use a component.
struct MESH_INDEX {
    static constexpr uint64_t kRecordSize = 20;

    void Serialize(CKyrelStream& stream);
    bool operator==(const MESH_INDEX&) const = default;

    int position = -1;
    int normal = -1;
    int texture = -1;
    int first_extra = -1;
    int second_extra = -1;
};

/// A triangle over the entries of a part's index list.
struct MESH_TRIANGLE_INDEX {
    static constexpr uint64_t kRecordSize = 12;

    void Serialize(CKyrelStream& stream);
    bool operator==(const MESH_TRIANGLE_INDEX&) const = default;

    std::array<int, 3> corners{};
};

/// A part's share of a merged vertex list: the merged vertices it uses and its triangles over them.
class MESH_PART_INDEX_LIST {
public:
    /// The position of `index` in the list, appended when absent.
    int AddIndex(int index);
    /// Appends the triangle over the positions of the three merged vertices.
    void AddFace(int a, int b, int c);
    void Clear();
    void Serialize(CKyrelStream& stream);
    bool operator==(const MESH_PART_INDEX_LIST& other) const;

    int version = 0;
    /// Raised by every `AddIndex`.
    int index_calls = 0;
    std::vector<int> indices;
    /// Raised by every `AddFace`.
    int face_calls = 0;
    std::vector<MESH_TRIANGLE_INDEX> faces;

private:
    std::unordered_map<int, int> position_of_;
};

/// The merged vertices of one kind. The six kinds differ only in the components they compare and copy.
class MESH_INDEX_LIST {
public:
    enum Kind : int {
        kPosition = 0,
        kPositionNormal = 1,
        kPositionTexture = 2,
        kPositionNormalTexture = 3,
        kPositionNormalBinormal = 4,
        kPositionNormalBinormalTexture = 5,
    };
    static constexpr int kKindCount = 6;

    MESH_INDEX_LIST() = default;
    MESH_INDEX_LIST(const MESH_INDEX_LIST&) = delete;
    MESH_INDEX_LIST& operator=(const MESH_INDEX_LIST&) = delete;
    virtual ~MESH_INDEX_LIST() = default;

    /// The merged vertex equals `vertex` with texture index `texture` in every component the kind compares.
    virtual bool IsEqual(const MESH_INDEX* index, const MESH_VERTEX* vertex, int texture) const = 0;
    /// `index` takes the components of `vertex` and `texture` that the kind uses, and -1 for the others.
    virtual void Copy(MESH_INDEX* index, const MESH_VERTEX* vertex, int texture) const = 0;
    virtual int GetType() const = 0;

    /// A new empty list of `kind`, or null for a kind that names none.
    static std::unique_ptr<MESH_INDEX_LIST> CreateObject(int kind);

    /// Merges the corners of every part of `mesh` and gives each part its list of the resulting faces.
    void Create(CMeshParticle* mesh);
    /// The entry equal to the corner, appended when there is none.
    int AddVertex(const MESH_VERTEX* vertex, int texture);
    void Clear();
    void Serialize(CKyrelStream& stream);
    int GetCount() const { return static_cast<int>(entries.size()); }

    int version = 0;
    std::vector<MESH_INDEX> entries;

private:
    struct IndexHash {
        size_t operator()(const MESH_INDEX& index) const;
    };
    std::unordered_map<MESH_INDEX, int, IndexHash> number_of_;
};

}  // namespace Quenvaro
