/*
 * Supplies the geometry for contacts between a sweep and a triangle or segment: plane crossing,
 * nearest points, contact normals and angles. The Recalc methods prepare boxes, and for triangles
 * the unit normal on which most of the triangle routines rely. A zero normal marks a triangle
 * without area, and the crossing and distance routines turn it away before any other work.
 * Distances are returned squared, and degenerate input is answered with fixed values instead of a
 * division by zero.
 */
#include "physics/triangle_geometry.h"

#include <algorithm>
#include <cmath>

namespace Quenvaro {

namespace {

constexpr float kDegreesPerRadian = 57.29577951308232f;
// A sweep's extent on an axis where it has none, so the line's equation stays finite.
constexpr double kNoExtent = 0.00001;
// The angle of a move that meets the plane head-on: it has no projection to measure from.
constexpr float kHeadOnAngle = 90.0f;
// A projection shorter than this part of the move is what rounding leaves of a head-on move.
constexpr float kHeadOnTolerance = 1.0e-5f;

CPointVector3 Min3(const CPointVector3& a, const CPointVector3& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
CPointVector3 Max3(const CPointVector3& a, const CPointVector3& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Takes away the part of p along the normal, which is correct only because the normal has length
// 1.
CPointVector3 ProjectOnPlane(const TRIANGLE_ELEMENT& t, const CPointVector3& p) {
    return p - t.normal * Dot(p - t.a, t.normal);
}

// The foot of `apex` on the edge from `origin` to `end`: origin + u t, unless origin - u t lies nearer.
CPointVector3 FootOnEdge(const CPointVector3& origin, const CPointVector3& end, const CPointVector3& apex) {
    // With a unit direction, t is a length along the edge. It is not limited to the edge, so in an
    // obtuse triangle the foot can lie beyond an end.
    const CPointVector3 u = Normalized(end - origin);
    const float t = Dot(apex - origin, u);
    const CPointVector3 forward = origin + u * t;
    const CPointVector3 backward = origin - u * t;
    const CPointVector3 to_forward = forward - apex;
    const CPointVector3 to_backward = backward - apex;
    return Dot(to_backward, to_backward) < Dot(to_forward, to_forward) ? backward : forward;
}

void NormalMain(const TRIANGLE_ELEMENT* t, CPointVector3* out) {
    *out = t->normal;
}
// The direction from the opposite corner to its foot lies in the triangle's plane and points
// outward. For a (0, 0, 0), b (4, 0, 0) and c (1, 3, 0) the foot is (1, 0, 0) and the normal (0,
// -1, 0).
void NormalSideAB(const TRIANGLE_ELEMENT* t, CPointVector3* out) {
    *out = Normalized(FootOnEdge(t->a, t->b, t->c) - t->c);
}
void NormalSideBC(const TRIANGLE_ELEMENT* t, CPointVector3* out) {
    *out = Normalized(FootOnEdge(t->b, t->c, t->a) - t->a);
}
void NormalSideAC(const TRIANGLE_ELEMENT* t, CPointVector3* out) {
    *out = Normalized(FootOnEdge(t->a, t->c, t->b) - t->b);
}
// Points away from the triangle along the line that halves the corner's angle. Both edges are
// scaled to length 1 first, or the longer one would pull the direction towards itself.
void NormalVertexA(const TRIANGLE_ELEMENT* t, CPointVector3* out) {
    *out = -Normalized(Normalized(t->b - t->a) + Normalized(t->c - t->a));
}
void NormalVertexB(const TRIANGLE_ELEMENT* t, CPointVector3* out) {
    *out = -Normalized(Normalized(t->a - t->b) + Normalized(t->c - t->b));
}
void NormalVertexC(const TRIANGLE_ELEMENT* t, CPointVector3* out) {
    *out = -Normalized(Normalized(t->a - t->c) + Normalized(t->b - t->c));
}

}  // namespace

// The order must match the values of TriangleContact, since the kind is used directly as the
// index.
const TriangleNormalFunction function_triangle_normal[kContactKindCount] = {
    NormalMain, NormalSideAB, NormalSideBC, NormalSideAC, NormalVertexA, NormalVertexB, NormalVertexC,
};

void GetTriangleNormal(const TRIANGLE_ELEMENT* t, CPointVector3* out, int kind) {
    if (kind < 0 || kind >= kContactKindCount) {
        kind = kContactFace;
    }
    function_triangle_normal[kind](t, out);
}

CPointVector3 Normalized(const CPointVector3& v) {
    const float length = Length(v);
    // An overflowing length gives the zero vector too, so callers get no NaN from a division.
    if (length == 0.0f || !std::isfinite(length)) {
        return {};
    }
    const float reciprocal = 1.0f / length;
    return {v.x * reciprocal, v.y * reciprocal, v.z * reciprocal};
}

float FractionAlong(const CPointVector3& point, const CPointVector3& start, const CPointVector3& d) {
    const float ax = std::fabs(d.x);
    const float ay = std::fabs(d.y);
    const float az = std::fabs(d.z);
    if (ax >= ay && ax >= az) {
        // If x is the largest extent and still 0, the move has no length and the fraction is 0.
        // The branches below are reached only with a divisor other than 0.
        return ax != 0.0f ? (point.x - start.x) / d.x : 0.0f;
    }
    if (ay >= az) {
        return (point.y - start.y) / d.y;
    }
    return (point.z - start.z) / d.z;
}

// Must run again after a corner changes. Corners (1, 0, 0), (0, 0, 0) and (0, 1, 0) give the
// normal (0, 0, 1); swapping a and c flips it.
void TRIANGLE_ELEMENT::Recalc() {
    box_min = Min3(Min3(a, b), c);
    box_max = Max3(Max3(a, b), c);
    const CPointVector3 ab = a - b;
    const CPointVector3 cb = c - b;
    const CPointVector3 product = Cross(ab, cb);
    const float squared = Dot(product, product);
    // A triangle without area has no plane; its zero normal keeps it out of every contact (and the generator
    // out of the nudge that parallel vectors would cost).
    if (squared == 0.0f || !std::isfinite(product.x) || !std::isfinite(product.y) || !std::isfinite(product.z)) {
        normal = {};
        return;
    }
    normal.CrossAndNormalize(&ab, &cb);
}

// The normal is copied unchanged, because moving a triangle does not turn it.
TRIANGLE_ELEMENT TRIANGLE_ELEMENT::Moved(const CPointVector3& offset) const {
    TRIANGLE_ELEMENT moved = *this;
    moved.a += offset;
    moved.b += offset;
    moved.c += offset;
    moved.box_min += offset;
    moved.box_max += offset;
    return moved;
}

void SEGMENT_ELEMENT::Recalc() {
    box_min = {std::min(a.x, b.x), std::min(a.y, b.y), 0.0f};
    box_max = {std::max(a.x, b.x), std::max(a.y, b.y), 0.0f};
}

SEGMENT_ELEMENT SEGMENT_ELEMENT::Moved(const CPointVector3& offset) const {
    SEGMENT_ELEMENT moved = *this;
    // The box of a segment stays at z 0, so the offset's z reaches the end points but not the box.
    const CPointVector3 flat(offset.x, offset.y, 0.0f);
    moved.a += offset;
    moved.b += offset;
    moved.box_min += flat;
    moved.box_max += flat;
    return moved;
}

// A sweep from (1, 2) to (3, 6) has extents 2 and 4, so a is 0.5, b is -0.25 and c is 0; both ends
// then solve the equation.
void EQUATION_LINE::Create(const KYREL_SEGMENT& sweep) {
    double dx = static_cast<double>(sweep.end.x) - sweep.start.x;
    double dy = static_cast<double>(sweep.end.y) - sweep.start.y;
    if (dx == 0.0) {
        dx = kNoExtent;
    }
    if (dy == 0.0) {
        dy = kNoExtent;
    }
    a = 1.0 / dx;
    b = -1.0 / dy;
    c = sweep.start.y / dy - sweep.start.x / dx;
}

bool IsInsideTriangle(const TRIANGLE_ELEMENT& t, const CPointVector3& p) {
    const float e1 = Dot(Cross(t.b - t.a, p - t.a), t.normal);
    const float e2 = Dot(Cross(t.c - t.b, p - t.b), t.normal);
    const float e3 = Dot(Cross(t.a - t.c, p - t.c), t.normal);
    // Only a mix of signs means outside, so winding does not matter and a product of 0 on an edge
    // excludes nothing. A zero normal makes all three products 0 and answers inside, so triangles
    // without area have to be ruled out before the call.
    const bool negative = e1 < 0.0f || e2 < 0.0f || e3 < 0.0f;
    const bool positive = e1 > 0.0f || e2 > 0.0f || e3 > 0.0f;
    return !(negative && positive);
}

bool IntersectTriangleSegment(const TRIANGLE_ELEMENT* t, const KYREL_SEGMENT* sweep, KYREL_POSITION* out) {
    if (!t->HasArea()) {
        return false;
    }
    const CPointVector3 s = ToVector(sweep->start);
    const CPointVector3 e = ToVector(sweep->end);
    const float ds = Dot(s - t->a, t->normal);
    const float de = Dot(e - t->a, t->normal);
    // A sweep on one side never crosses; one lying in the plane has no single crossing point.
    if (ds * de > 0.0f || de == ds) {
        return false;
    }
    // The signed distances give the fraction of the sweep: 3 at the start and -1 at the end cross
    // at 0.75. The check above also keeps the divisor from being 0.
    const CPointVector3 p = s + (e - s) * (-ds / (de - ds));
    *out = ToPosition(p);
    // The crossing point is already written by now, so a false answer can still have changed
    // `out`.
    return IsInsideTriangle(*t, p);
}

float SquaredDistanceToSegment(const CPointVector3& p, const CPointVector3& a, const CPointVector3& b,
                               CPointVector3* nearest) {
    const CPointVector3 ab = b - a;
    const float length2 = Dot(ab, ab);
    float t = length2 > 0.0f ? Dot(p - a, ab) / length2 : 0.0f;
    // Clamping keeps the nearest point on the segment. For a (0, 0, 0), b (4, 0, 0) and p (6, 3,
    // 0), t is 1.5 and becomes 1, which gives b and a squared distance of 13. Equal ends give a.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    *nearest = a + ab * t;
    const CPointVector3 to = p - *nearest;
    return Dot(to, to);
}

float DistanceToTriangleWithoutSquare3D(const KYREL_POSITION* point, const TRIANGLE_ELEMENT* t, KYREL_POSITION* out,
                                        float limit) {
    if (!t->HasArea()) {
        return kFarSquaredDistance;
    }
    const CPointVector3 p = ToVector(*point);
    const float h = Dot(p - t->a, t->normal);
    // The limit is tested against the plane distance only. A point close to the plane but far to
    // the side passes, so the returned distance can still be above the limit.
    if (h * h > limit) {
        return kFarSquaredDistance;
    }
    const CPointVector3 projection = p - t->normal * h;
    if (IsInsideTriangle(*t, projection)) {
        *out = ToPosition(projection);
        return h * h;
    }
    CPointVector3 nearest;
    // The projection lies outside, so the nearest point is on an edge. The strict comparisons
    // below keep the earlier edge when two are equally near, as at a shared corner.
    float best = SquaredDistanceToSegment(p, t->a, t->b, &nearest);
    CPointVector3 candidate;
    float d = SquaredDistanceToSegment(p, t->c, t->b, &candidate);
    if (d < best) {
        best = d;
        nearest = candidate;
    }
    d = SquaredDistanceToSegment(p, t->c, t->a, &candidate);
    if (d < best) {
        best = d;
        nearest = candidate;
    }
    *out = ToPosition(nearest);
    return best;
}

float GetAngleTriangleSegment(const TRIANGLE_ELEMENT* t, const KYREL_SEGMENT* sweep, int kind) {
    const CPointVector3 s = ToVector(sweep->start);
    const CPointVector3 e = ToVector(sweep->end);
    const CPointVector3 move = e - s;
    // The projection of the move itself: projecting both ends and subtracting would leave the rounding of
    // the coordinates, which for a head-on move far from the origin points anywhere.
    CPointVector3 projected = move - t->normal * Dot(move, t->normal);
    if (kind != kContactFace) {
        // A move that reaches an edge from outside the triangle measures from the edge's far side.
        const CPointVector3 back = ProjectOnPlane(*t, e + Normalized(s - e));
        // `back` is the point one unit before the end of the move, put on the plane. Flipping the
        // projection turns an angle of 53 degrees into 127.
        if (!IsInsideTriangle(*t, back)) {
            projected = -projected;
        }
    }
    const float move_length = Length(move);
    // Written as a negation so that a move of length 0, or one with NaN in it, also gets the
    // head-on angle.
    if (!(Length(projected) > move_length * kHeadOnTolerance)) {
        return kHeadOnAngle;
    }
    const CPointVector3 u = Normalized(projected);
    const CPointVector3 d = Normalized(move);
    float cosine = Dot(u, d);
    // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN.
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    return std::acos(cosine) * kDegreesPerRadian;
}

// Opposite normals give 180, so the winding of both triangles counts. A zero normal makes the
// cosine 0 and the answer 90.
float GetAngleTriangles(const CPointVector3& normal1, const CPointVector3& normal2) {
    float cosine = Dot(Normalized(normal1), Normalized(normal2));
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    return std::acos(cosine) * kDegreesPerRadian;
}

}  // namespace Quenvaro
