#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/vector.h"
#include "models/triangle.h"

namespace Quenvaro {

class CKyrelStream;
class MESH_MODEL;

/// One triangle prepared for uniform points: laid flat in a frame whose x axis runs along its longest edge (the
/// base) in the plane of two world axes, where points are drawn by rejection from the box [0, L] x [0, h].
struct TRIANGLE_RND {
    static constexpr uint64_t kRecordSize = 56;
    static constexpr uint64_t kSmallestRecordSize = kRecordSize;
    /// The world axis the frame leaves out; the other two, in order, are the frame's plane.
    enum DroppedAxis : int {
        kDropZ = 0,
        kDropY = 1,
        kDropX = 2,
    };

    /// Prepares `triangle`.
    void Create(const MTriangle& triangle);
    /// A point drawn uniformly on the triangle; its origin when the numbers describe no triangle (no point
    /// found in many tries, or a dropped axis of no axis).
    CPointVector3 GetPosition() const;
    /// Both directions.
    void Serialize(CKyrelStream& stream);

    /// The base's length L and the apex's height h >= 0 above it, in the frame.
    float base_length = 0.0f;
    float apex_height = 0.0f;
    /// How far along the base the apex's foot lies.
    float apex_offset = 0.0f;
    /// The negated angle of the base from the plane's first axis, in radians.
    float frame_angle = 0.0f;
    int dropped_axis = kDropZ;
    /// The base's start, and the base and apex edges from it, in the world.
    CPointVector3 origin;
    CPointVector3 base_edge;
    CPointVector3 apex_edge;
};

/// A node of the area tree: its children and the sum of the areas of the triangles below it.
template <class Child>
struct TRIANGLE_BASE {
    /// The least a stored node takes: its count and its area.
    static constexpr uint64_t kSmallestRecordSize = 4 + 8;

    int GetCount() const { return static_cast<int>(children.size()); }
    void Clear() {
        children.clear();
        children.shrink_to_fit();
        area = 0.0;
    }
    /// The node record: count, area, then the children's records. Reading clears the node first; a negative
    /// count, or one the rest of the stream cannot hold, damages the stream.
    void Serialize(CKyrelStream& stream);

    double area = 0.0;
    std::vector<Child> children;
};

/// The four levels of the area tree: the root, two levels of tenths and hundredths, and the leaves, which hold
/// the triangles whose share of the whole area falls in their thousandth.
struct TRIANGLE_SORT4 : TRIANGLE_BASE<TRIANGLE_RND> {};
struct TRIANGLE_SORT3 : TRIANGLE_BASE<TRIANGLE_SORT4> {};
struct TRIANGLE_SORT2 : TRIANGLE_BASE<TRIANGLE_SORT3> {};
struct TRIANGLE_SORT1 : TRIANGLE_BASE<TRIANGLE_SORT2> {};

extern template struct TRIANGLE_BASE<TRIANGLE_RND>;
extern template struct TRIANGLE_BASE<TRIANGLE_SORT4>;
extern template struct TRIANGLE_BASE<TRIANGLE_SORT3>;
extern template struct TRIANGLE_BASE<TRIANGLE_SORT2>;

/// Points on the surface of a set of triangles, evenly per unit of area: the triangles are sorted by their
/// share of the whole area into a tree of ten buckets a level, and a point walks the tree by area, picks a
/// triangle of the leaf it reaches and draws a point on it.
class EmiterModelSupportLib {
public:
    /// Buckets per level of the tree.
    static constexpr int kBucketsPerLevel = 10;

    /// Sorts `triangles` into a new tree; triangles without area fall out with any bucket left empty, and
    /// triangles whose whole area is 0 or not finite give an empty tree.
    void CreateSort(std::span<const MTriangle> triangles);
    /// The same for every face of every vertex set of the objects of the model's first frame; a model without
    /// frames leaves the tree as it was.
    void CreateSort(const MESH_MODEL& model);
    /// A point drawn by area; the origin for an empty tree, or where the stored areas lead nowhere.
    CPointVector3 SelectPosition() const;
    /// The root node's record.
    void Serialize(CKyrelStream& stream) { root_.Serialize(stream); }

    const TRIANGLE_SORT1& GetRoot() const { return root_; }

private:
    TRIANGLE_SORT1 root_;
};

}  // namespace Quenvaro
