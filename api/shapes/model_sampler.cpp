#include "shapes/model_sampler.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/fast_trig.h"
#include "foundation/random.h"
#include "foundation/stream.h"
#include "models/model.h"

namespace Quenvaro {

namespace {

/// Rejection accepts half of the box for any real triangle, so this many misses in a row only happen to a
/// stored triangle whose numbers describe none; it then answers its origin rather than draw for ever.
constexpr int kMostPositionTries = 1000;
constexpr int kAxisCount = 3;

float Coordinate(const CPointVector3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

void SetCoordinate(CPointVector3& v, int axis, float value) {
    (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) = value;
}

/// The world axes of the frame's plane, in order, for each dropped axis.
constexpr std::array<std::array<int, 2>, kAxisCount> kKeptAxes{{{0, 1}, {0, 2}, {1, 2}}};
constexpr std::array<int, kAxisCount> kDroppedWorldAxis{2, 1, 0};

/// (B - A) x (C - A) in double, each product of two float differences exact, so that a triangle that lies
/// edge-on to an axis has exactly 0 there.
std::array<double, kAxisCount> Normal(const MTriangle& triangle) {
    const CPointVector3& a = triangle.corners[0];
    const CPointVector3& b = triangle.corners[1];
    const CPointVector3& c = triangle.corners[2];
    const double ux = static_cast<double>(b.x) - a.x;
    const double uy = static_cast<double>(b.y) - a.y;
    const double uz = static_cast<double>(b.z) - a.z;
    const double vx = static_cast<double>(c.x) - a.x;
    const double vy = static_cast<double>(c.y) - a.y;
    const double vz = static_cast<double>(c.z) - a.z;
    return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

CPointVector Project(const CPointVector3& v, int dropped_axis) {
    return {Coordinate(v, kKeptAxes[dropped_axis][0]), Coordinate(v, kKeptAxes[dropped_axis][1])};
}

/// The bucket of a share: the first i whose bound (i + 1) x step reaches it. A share that rounding puts beyond
/// the last bound stays in the last bucket, so that every triangle sits in exactly one leaf and every node's
/// area is the sum of its children's.
int Bucket(float share, float step) {
    for (int i = 0; i < EmiterModelSupportLib::kBucketsPerLevel; ++i) {
        if (static_cast<float>(i + 1) * step >= share) {
            return i;
        }
    }
    return EmiterModelSupportLib::kBucketsPerLevel - 1;
}

constexpr float kTenth = 0.1f;
constexpr float kHundredth = 0.01f;
constexpr float kThousandth = 0.001f;
constexpr int kLeafCount = EmiterModelSupportLib::kBucketsPerLevel * EmiterModelSupportLib::kBucketsPerLevel *
                           EmiterModelSupportLib::kBucketsPerLevel;

/// The path of one triangle through the tree, by its share of the whole area.
struct LeafPath {
    int tenth;
    int hundredth;
    int thousandth;

    int LeafNumber() const {
        return (tenth * EmiterModelSupportLib::kBucketsPerLevel + hundredth) * EmiterModelSupportLib::kBucketsPerLevel +
               thousandth;
    }
};

LeafPath FindLeaf(double area, double total) {
    float share = static_cast<float>(area / total);
    LeafPath path{};
    path.tenth = Bucket(share, kTenth);
    share = share + static_cast<float>(path.tenth) * -kTenth;
    path.hundredth = Bucket(share, kHundredth);
    share = share + static_cast<float>(path.hundredth) * -kHundredth;
    path.thousandth = Bucket(share, kThousandth);
    return path;
}

template <class Node>
void PruneEmpty(std::vector<Node>& nodes) {
    std::erase_if(nodes, [](const Node& node) { return node.area == 0.0; });
}

/// The first node whose running sum of areas reaches a draw over the parent's area; null when none does.
template <class Node>
const Node* WalkByArea(const std::vector<Node>& nodes, double parent_area) {
    const double r = GetRndDouble(0.0, parent_area);
    double sum = 0.0;
    for (const Node& node : nodes) {
        sum += node.area;
        if (sum >= r) {
            return &node;
        }
    }
    return nullptr;
}

}  // namespace

void TRIANGLE_RND::Create(const MTriangle& triangle) {
    const CPointVector3& a = triangle.corners[0];
    const CPointVector3& b = triangle.corners[1];
    const CPointVector3& c = triangle.corners[2];
    auto extent = [&](int axis) {
        const float ab = std::fabs(Coordinate(b, axis) - Coordinate(a, axis));
        const float bc = std::fabs(Coordinate(c, axis) - Coordinate(b, axis));
        const float ca = std::fabs(Coordinate(a, axis) - Coordinate(c, axis));
        return std::max(ab, std::max(bc, ca));
    };
    const float ex = extent(0);
    const float ey = extent(1);
    const float ez = extent(2);
    if (std::min(ex, ey) > ez) {
        dropped_axis = kDropZ;
    } else {
        dropped_axis = ex <= ey ? kDropX : kDropY;
    }
    // The extents can lay a real triangle flat onto a line, such as (0, 0, 0), (10, 10, 0), (5, 5, 3) seen
    // along z, and every point would be born on one edge. Such a triangle leaves out the axis its normal
    // points along most.
    const std::array<double, kAxisCount> normal = Normal(triangle);
    if (normal[kDroppedWorldAxis[dropped_axis]] == 0.0 && triangle.GetSquare() > 0.0) {
        for (const int candidate : {kDropZ, kDropY, kDropX}) {
            if (std::fabs(normal[kDroppedWorldAxis[candidate]]) > std::fabs(normal[kDroppedWorldAxis[dropped_axis]])) {
                dropped_axis = candidate;
            }
        }
    }

    const CPointVector pa = Project(a, dropped_axis);
    const CPointVector pb = Project(b, dropped_axis);
    const CPointVector pc = Project(c, dropped_axis);
    const auto length = [](CPointVector d) { return static_cast<float>(GetPolarRadius(d)); };
    const float l_ab = length(pb - pa);
    const float l_bc = length(pc - pb);
    const float l_ca = length(pa - pc);
    // The longest edge is the base, so the apex's foot lies on it and the triangle fits its box.
    const CPointVector3* start = &c;
    const CPointVector3* end = &a;
    const CPointVector3* apex = &b;
    if (l_bc > l_ab && l_bc >= l_ca) {
        start = &b;
        end = &c;
        apex = &a;
    } else if (l_ab >= l_ca) {
        start = &a;
        end = &b;
        apex = &c;
    }

    double t = 0.0;
    float du = 0.0f;
    float dv = 0.0f;
    auto measure = [&] {
        const CPointVector s = Project(*start, dropped_axis);
        const CPointVector d = Project(*end, dropped_axis) - s;
        const CPointVector to_apex = Project(*apex, dropped_axis) - s;
        base_length = static_cast<float>(GetPolarRadius(d));
        t = GetPolarAngle(d);
        du = to_apex.x;
        dv = to_apex.y;
        apex_height = static_cast<float>(dv * std::cos(t) - du * std::sin(t));
    };
    measure();
    if (apex_height < 0.0f) {
        std::swap(start, end);
        measure();
        if (apex_height < 0.0f) {
            apex_height = 0.0f;
        }
    }
    apex_offset = static_cast<float>(dv * std::sin(t) + du * std::cos(t));
    frame_angle = static_cast<float>(-t);
    origin = *start;
    base_edge = *end - *start;
    apex_edge = *apex - *start;
}

CPointVector3 TRIANGLE_RND::GetPosition() const {
    if (dropped_axis < 0 || dropped_axis >= kAxisCount) {
        return origin;
    }
    const float l = base_length;
    const float h = apex_height;
    const float a = apex_offset;
    float x = 0.0f;
    float y = 0.0f;
    bool inside = false;
    for (int tries = 0; tries < kMostPositionTries && !inside; ++tries) {
        x = GetRndFloat(0.0f, l);
        y = GetRndFloat(0.0f, h);
        inside = (a - l) * y - (x - l) * h >= 0.0f && h * x - a * y >= 0.0f;
    }
    if (!inside) {
        return origin;
    }
    const float cos_f = cosf_fast(frame_angle);
    const float sin_f = sinf_fast(frame_angle);
    const float u = cos_f * x + sin_f * y;
    const float v = cos_f * y - sin_f * x;

    const int axis = dropped_axis;
    const int first = kKeptAxes[axis][0];
    const int second = kKeptAxes[axis][1];
    const int dropped = kDroppedWorldAxis[axis];
    CPointVector3 point;
    SetCoordinate(point, first, u);
    SetCoordinate(point, second, v);
    // The left-out coordinate puts the point on the triangle's plane: solve s E1 + t E2 = (u, v) in the kept
    // coordinates and take the same combination of the left-out ones.
    const float e1u = Coordinate(base_edge, first);
    const float e1v = Coordinate(base_edge, second);
    const float e2u = Coordinate(apex_edge, first);
    const float e2v = Coordinate(apex_edge, second);
    const float determinant = e1u * e2v - e2u * e1v;
    float depth = 0.0f;
    if (determinant != 0.0f) {
        const float along_base = (u * e2v - e2u * v) / determinant;
        const float along_apex = (e1u * v - u * e1v) / determinant;
        depth = along_base * Coordinate(base_edge, dropped) + along_apex * Coordinate(apex_edge, dropped);
    }
    SetCoordinate(point, dropped, depth);
    return point + origin;
}

void TRIANGLE_RND::Serialize(CKyrelStream& stream) {
    stream.Transfer(base_length, apex_height, apex_offset, frame_angle, dropped_axis);
    origin.Serialize(stream);
    base_edge.Serialize(stream);
    apex_edge.Serialize(stream);
}

template <class Child>
void TRIANGLE_BASE<Child>::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        int32_t count = GetCount();
        stream.Transfer(count, area);
        for (Child& child : children) {
            child.Serialize(stream);
        }
        return;
    }
    Clear();
    int32_t count = 0;
    stream.Transfer(count, area);
    if (count == 0 || !stream.CanHold(count, Child::kSmallestRecordSize)) {
        return;
    }
    children.resize(static_cast<size_t>(count));
    for (Child& child : children) {
        child.Serialize(stream);
        if (stream.IsDamaged()) {
            return;
        }
    }
}

template struct TRIANGLE_BASE<TRIANGLE_RND>;
template struct TRIANGLE_BASE<TRIANGLE_SORT4>;
template struct TRIANGLE_BASE<TRIANGLE_SORT3>;
template struct TRIANGLE_BASE<TRIANGLE_SORT2>;

void EmiterModelSupportLib::CreateSort(std::span<const MTriangle> triangles) {
    root_.Clear();
    std::vector<double> areas(triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i) {
        areas[i] = triangles[i].GetSquare();
        root_.area += areas[i];
    }
    // Shares of a total without area, or of one that overflowed, place nothing anywhere.
    if (!(root_.area > 0.0) || !std::isfinite(root_.area)) {
        root_.Clear();
        return;
    }
    root_.children.resize(kBucketsPerLevel);
    for (TRIANGLE_SORT2& tenth : root_.children) {
        tenth.children.resize(kBucketsPerLevel);
        for (TRIANGLE_SORT3& hundredth : tenth.children) {
            hundredth.children.resize(kBucketsPerLevel);
        }
    }

    // The areas are summed in triangle order, then each leaf gets room for exactly its triangles.
    std::vector<LeafPath> paths(triangles.size());
    std::array<int, kLeafCount> leaf_counts{};
    for (size_t i = 0; i < triangles.size(); ++i) {
        paths[i] = FindLeaf(areas[i], root_.area);
        TRIANGLE_SORT2& tenth = root_.children[paths[i].tenth];
        TRIANGLE_SORT3& hundredth = tenth.children[paths[i].hundredth];
        tenth.area += areas[i];
        hundredth.area += areas[i];
        hundredth.children[paths[i].thousandth].area += areas[i];
        ++leaf_counts[paths[i].LeafNumber()];
    }
    for (size_t i = 0; i < triangles.size(); ++i) {
        const LeafPath& path = paths[i];
        TRIANGLE_SORT4& leaf = root_.children[path.tenth].children[path.hundredth].children[path.thousandth];
        if (leaf.children.empty()) {
            leaf.children.reserve(static_cast<size_t>(leaf_counts[path.LeafNumber()]));
        }
        leaf.children.emplace_back().Create(triangles[i]);
    }

    PruneEmpty(root_.children);
    for (TRIANGLE_SORT2& tenth : root_.children) {
        PruneEmpty(tenth.children);
        for (TRIANGLE_SORT3& hundredth : tenth.children) {
            PruneEmpty(hundredth.children);
        }
    }
}

void EmiterModelSupportLib::CreateSort(const MESH_MODEL& model) {
    if (model.frames.empty()) {
        return;
    }
    const MESH_FRAME& frame = model.frames.front();
    std::vector<MTriangle> triangles;
    for (int index = 0; index < frame.object_count; ++index) {
        const MESH_OBJECT* object = model.GetObject(frame.first_object + index);
        if (object == nullptr) {
            continue;
        }
        for (int set_index = 0; set_index < object->GetSetCountByType(kVertexSetType); ++set_index) {
            const MESH_VERTEX_SET* set = object->GetVertexSet(set_index);
            if (set == nullptr) {
                continue;
            }
            const std::span<const CPointVector3> positions = set->GetValues();
            for (const MESH_FACE& face : set->GetFaces()) {
                MTriangle triangle;
                bool inside = true;
                for (size_t corner = 0; corner < face.corners.size(); ++corner) {
                    const int position = face.corners[corner];
                    inside = inside && position >= 0 && static_cast<size_t>(position) < positions.size();
                    if (inside) {
                        triangle.corners[corner] = positions[position];
                    }
                }
                if (inside) {
                    triangles.push_back(triangle);
                }
            }
        }
    }
    CreateSort(triangles);
}

CPointVector3 EmiterModelSupportLib::SelectPosition() const {
    if (root_.children.empty()) {
        return {};
    }
    const TRIANGLE_SORT2* tenth = WalkByArea(root_.children, root_.area);
    if (tenth == nullptr) {
        return {};
    }
    const TRIANGLE_SORT3* hundredth = WalkByArea(tenth->children, tenth->area);
    if (hundredth == nullptr) {
        return {};
    }
    const TRIANGLE_SORT4* leaf = WalkByArea(hundredth->children, hundredth->area);
    // A stored leaf may hold an area and no triangle.
    if (leaf == nullptr || leaf->children.empty()) {
        return {};
    }
    const int pick = GetRndInt(0, leaf->GetCount() - 1);
    return leaf->children[pick].GetPosition();
}

}  // namespace Quenvaro
