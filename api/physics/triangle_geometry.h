#pragma once

#include <kyrel/kyrel.h>

#include "foundation/vector.h"

namespace Quenvaro {

// The geometry behind the contact of a swept sphere with a triangle or a segment. Distances of the triangle
// routines are squared throughout, which keeps square roots out of the contact search.

/// Squared distances at or above this are "far": answered when a point is too far from a triangle's plane,
/// and the limit the bisection measures with.
inline constexpr float kFarSquaredDistance = 100000000.0f;

/// The kind of contact at a point of a triangle, an index into `function_triangle_normal`.
enum TriangleContact : int {
    kContactFace = 0,
    kContactSideAB = 1,
    kContactSideBC = 2,
    kContactSideAC = 3,
    kContactVertexA = 4,
    kContactVertexB = 5,
    kContactVertexC = 6,
    kContactKindCount = 7,
};

/// One triangle of an obstacle: its corners, its box and its unit normal, in shape coordinates (or moved to
/// the obstacle's position for a test).
struct TRIANGLE_ELEMENT {
    CPointVector3 a;
    CPointVector3 b;
    CPointVector3 c;
    CPointVector3 box_min;
    CPointVector3 box_max;
    /// normalise((A - B) x (C - B)); zero for a triangle without area, which nothing can hit.
    CPointVector3 normal;

    /// Computes the box and the normal from the corners.
    void Recalc();
    /// The triangle has an area, so a plane and a normal.
    bool HasArea() const { return normal.x != 0.0f || normal.y != 0.0f || normal.z != 0.0f; }
    /// The same triangle moved by `offset`.
    TRIANGLE_ELEMENT Moved(const CPointVector3& offset) const;
};

/// One segment of a 2-D obstacle, in the x-y plane (z of the box 0).
struct SEGMENT_ELEMENT {
    CPointVector3 a;
    CPointVector3 b;
    CPointVector3 box_min;
    CPointVector3 box_max;

    void Recalc();
    SEGMENT_ELEMENT Moved(const CPointVector3& offset) const;
};

/// The line of a sweep in the x-y plane, a x + b y + c = 0 scaled by the sweep's extent. The contact search
/// carries it along; the 2-D crossing test solves its own equations.
struct EQUATION_LINE {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;

    /// From the sweep's start and extent; an extent of 0 on an axis counts as 0.00001.
    void Create(const KYREL_SEGMENT& sweep);
    /// The same from a segment record.
    void CreateFromSegment(const KYREL_SEGMENT* segment) { Create(*segment); }
};

inline CPointVector3 ToVector(const KYREL_POSITION& p) {
    return {p.x, p.y, p.z};
}
inline KYREL_POSITION ToPosition(const CPointVector3& v) {
    return {v.x, v.y, v.z};
}
/// Whether the box from `min` to `max` moved by `offset` overlaps `box` (bounds included), in x and y only or in
/// all three axes.
inline bool OverlapsXY(const CPointVector3& min, const CPointVector3& max, const CPointVector3& offset,
                       const KYREL_BBOX& box) {
    return !(max.x + offset.x < box.minimum.x || min.x + offset.x > box.maximum.x || max.y + offset.y < box.minimum.y ||
             min.y + offset.y > box.maximum.y);
}
inline bool OverlapsXYZ(const CPointVector3& min, const CPointVector3& max, const CPointVector3& offset,
                        const KYREL_BBOX& box) {
    return OverlapsXY(min, max, offset, box) && !(max.z + offset.z < box.minimum.z || min.z + offset.z > box.maximum.z);
}

/// The fraction of the move `d` from `start` at which `point` (a point of the move) lies, measured on the
/// axis the move covers most, where rounding costs least.
float FractionAlong(const CPointVector3& point, const CPointVector3& start, const CPointVector3& d);

/// v scaled to length 1; the zero vector stays zero.
CPointVector3 Normalized(const CPointVector3& v);

/// Whether `p`, taken to lie in the triangle's plane, lies inside the triangle: the three edge products
/// against the normal do not have opposite signs, so a point on an edge is inside.
bool IsInsideTriangle(const TRIANGLE_ELEMENT& t, const CPointVector3& p);

/// Whether the sweep crosses the triangle, and where (written to `out` only when the sweep reaches the
/// plane). A sweep lying in the plane, and a triangle without area, never cross.
bool IntersectTriangleSegment(const TRIANGLE_ELEMENT* t, const KYREL_SEGMENT* sweep, KYREL_POSITION* out);

/// The squared distance from `p` to the triangle and its nearest point in `out`. A point farther than
/// `limit` (squared) from the plane answers `kFarSquaredDistance` and leaves `out` alone, as does a triangle
/// without area.
float DistanceToTriangleWithoutSquare3D(const KYREL_POSITION* p, const TRIANGLE_ELEMENT* t, KYREL_POSITION* out,
                                        float limit);

/// The squared distance from `p` to the segment from `a` to `b` (3-D), and its nearest point.
float SquaredDistanceToSegment(const CPointVector3& p, const CPointVector3& a, const CPointVector3& b,
                               CPointVector3* nearest);

/// The angle in degrees between the move and its projection on the triangle's plane: 0 for a grazing move,
/// 90 for a head-on one, above 90 when an edge or vertex contact (`kind` not face) is reached from outside.
float GetAngleTriangleSegment(const TRIANGLE_ELEMENT* t, const KYREL_SEGMENT* sweep, int kind);

/// The angle in degrees between two triangles' planes, 0 for triangles in one plane: the angle between
/// their unit normals.
float GetAngleTriangles(const CPointVector3& normal1, const CPointVector3& normal2);

/// The unit normal of a contact of `kind` with the triangle (see `TriangleContact`).
using TriangleNormalFunction = void (*)(const TRIANGLE_ELEMENT*, CPointVector3*);
extern const TriangleNormalFunction function_triangle_normal[kContactKindCount];
void GetTriangleNormal(const TRIANGLE_ELEMENT* t, CPointVector3* out, int kind);

}  // namespace Quenvaro
