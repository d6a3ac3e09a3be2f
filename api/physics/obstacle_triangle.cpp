/*
 * Tests a swept sphere against an obstacle built from a list of triangles kept in shape
 * coordinates. Test first compares the whole shape's box with the sweep's box, then gives each
 * triangle to TestTriangle, which moves a copy to the obstacle's position and merges a hit into
 * the caller's accumulator. The box that Test starts from is computed in Recalc, so Recalc has to
 * run after the triangles are made or replaced. Elements travel as untyped pointers and must point
 * to a TRIANGLE_ELEMENT.
 */
#include <algorithm>

#include "physics/obstacle_shape.h"

namespace Quenvaro {

namespace {

// Widens the squared radius by 3 percent plus 3, so a contact point that rounding puts slightly
// off an edge still counts as on it: 100 becomes 106.
float EdgeThreshold(float squared_radius) {
    return squared_radius * 0.03f + squared_radius + 3.0f;
}

TRIANGLE_ELEMENT MakeTriangle(const KYREL_TRIANGLE& t) {
    TRIANGLE_ELEMENT element;
    element.a = ToVector(t.a);
    element.b = ToVector(t.b);
    element.c = ToVector(t.c);
    element.Recalc();
    return element;
}

}  // namespace

// A null list or a count of 0 or less gives an empty obstacle. `count` is taken from the vector,
// not from the argument, so it matches what is really stored.
CObstacleTriangle::CObstacleTriangle(int triangle_count, const KYREL_TRIANGLE* list) {
    if (triangle_count > 0 && list != nullptr) {
        triangles.reserve(static_cast<size_t>(triangle_count));
        for (int i = 0; i < triangle_count; ++i) {
            triangles.push_back(MakeTriangle(list[i]));
        }
    }
    count = static_cast<int>(triangles.size());
}

int CObstacleTriangle::GetPart(int index, void* out) const {
    if (index < 0 || index >= count || out == nullptr) {
        return kPartRefused;
    }
    const TRIANGLE_ELEMENT& t = triangles[static_cast<size_t>(index)];
    *static_cast<KYREL_TRIANGLE*>(out) = {ToPosition(t.a), ToPosition(t.b), ToPosition(t.c)};
    return kPartDone;
}

// Replaces one triangle with its own box and normal. The box of the whole shape is not touched
// here; Recalc rebuilds it.
int CObstacleTriangle::SetPart(int index, const void* in) {
    if (index < 0 || index >= count || in == nullptr) {
        return kPartRefused;
    }
    triangles[static_cast<size_t>(index)] = MakeTriangle(*static_cast<const KYREL_TRIANGLE*>(in));
    return kPartDone;
}

void CObstacleTriangle::Recalc() {
    if (count == 0) {
        return;
    }
    // The box starts at a real corner. Starting from zero would stretch it to the origin for a
    // shape that lies away from it.
    box_min = triangles[0].a;
    box_max = box_min;
    for (TRIANGLE_ELEMENT& t : triangles) {
        t.Recalc();
        box_min = {std::min(box_min.x, t.box_min.x), std::min(box_min.y, t.box_min.y),
                   std::min(box_min.z, t.box_min.z)};
        box_max = {std::max(box_max.x, t.box_max.x), std::max(box_max.y, t.box_max.y),
                   std::max(box_max.z, t.box_max.z)};
    }
}

// The result is the squared distance: points 3 apart in x and 4 in y give 25.
float CObstacleTriangle::DistanceToPoint(const KYREL_POSITION* a, const KYREL_POSITION* b) const {
    const float dx = a->x - b->x;
    const float dy = a->y - b->y;
    const float dz = a->z - b->z;
    return dx * dx + dy * dy + dz * dz;
}

// `nearest` works both ways: on entry its x holds the squared distance limit, on return the
// nearest point. A triangle too far away leaves it as it was.
float CObstacleTriangle::DistanceToElement(const KYREL_POSITION* point, const void* element,
                                           KYREL_POSITION* nearest) const {
    return DistanceToTriangleWithoutSquare3D(point, static_cast<const TRIANGLE_ELEMENT*>(element), nearest, nearest->x);
}

const void* CObstacleTriangle::GetElement(int index) const {
    return &triangles[static_cast<size_t>(index)];
}

bool CObstacleTriangle::IsCrossingElement(const void* element, const KYREL_SEGMENT* sweep,
                                          const EQUATION_LINE* /*line*/, KYREL_POSITION* point) const {
    return IntersectTriangleSegment(static_cast<const TRIANGLE_ELEMENT*>(element), sweep, point);
}

// Picks the side of the plane the sweep starts on. A start exactly in the plane has no side, so
// the end decides and the normal points against the move: an end on the positive side gives the
// negated normal.
void CObstacleTriangle::GetElementNormal(const void* element, const KYREL_SEGMENT* sweep, CPointVector3* normal) const {
    const auto* t = static_cast<const TRIANGLE_ELEMENT*>(element);
    const float side = Dot(ToVector(sweep->start) - t->a, t->normal);
    const bool below = side < 0.0f || (side == 0.0f && Dot(ToVector(sweep->end) - t->a, t->normal) > 0.0f);
    *normal = below ? -t->normal : t->normal;
}

bool CObstacleTriangle::InBBox(const void* element, const KYREL_BBOX* box) const {
    const auto* t = static_cast<const TRIANGLE_ELEMENT*>(element);
    // The offset is zero because TestTriangle hands over elements already moved to the obstacle's
    // position.
    return OverlapsXYZ(t->box_min, t->box_max, {}, *box);
}

// Sorts a contact point into vertex, side or face. `radius` is compared with squared distances, so
// it has to be a squared radius. Vertices win over sides, and the first side that is near enough
// wins over later ones.
int CObstacleTriangle::IsEdge(const void* element, const KYREL_POSITION* point, float radius) const {
    const auto* t = static_cast<const TRIANGLE_ELEMENT*>(element);
    const float threshold = EdgeThreshold(radius);
    const CPointVector3 h = ToVector(*point);
    CPointVector3 nearest;
    const auto near_vertex = [&](const CPointVector3& v) {
        const CPointVector3 to = h - v;
        return Dot(to, to) <= threshold;
    };
    if (SquaredDistanceToSegment(h, t->a, t->b, &nearest) <= threshold) {
        if (near_vertex(t->a)) {
            return kContactVertexA;
        }
        return near_vertex(t->b) ? kContactVertexB : kContactSideAB;
    }
    if (SquaredDistanceToSegment(h, t->b, t->c, &nearest) <= threshold) {
        // Vertex B needs no test here: a point near B is also near side AB and was answered above.
        // For the same reason side AC below tests no vertex.
        return near_vertex(t->c) ? kContactVertexC : kContactSideBC;
    }
    return SquaredDistanceToSegment(h, t->a, t->c, &nearest) <= threshold ? kContactSideAC : kContactFace;
}

float CObstacleTriangle::GetAngle(const void* element, const KYREL_SEGMENT* sweep, int kind) const {
    return GetAngleTriangleSegment(static_cast<const TRIANGLE_ELEMENT*>(element), sweep, kind);
}

float CObstacleTriangle::DistanceToPath(const KYREL_POSITION* point, const KYREL_SEGMENT* sweep,
                                        KYREL_POSITION* nearest) const {
    CPointVector3 closest;
    const float distance =
        SquaredDistanceToSegment(ToVector(*point), ToVector(sweep->start), ToVector(sweep->end), &closest);
    *nearest = ToPosition(closest);
    return distance;
}

bool CObstacleTriangle::TestTriangle(int index, const CPointVector3& offset, const KYREL_SEGMENT& sweep,
                                     const KYREL_BBOX& box, const EQUATION_LINE& line, float squared_radius,
                                     bool report_leaving, COLLISION_INFO* accumulator) {
    const TRIANGLE_ELEMENT& t = triangles[static_cast<size_t>(index)];
    // Cheap rejections come before the copy; a triangle without area has no normal to collide
    // with.
    if (!t.HasArea() || !OverlapsXYZ(t.box_min, t.box_max, offset, box)) {
        return false;
    }
    const TRIANGLE_ELEMENT moved = t.Moved(offset);
    if (!TestElementAs<CObstacleTriangle>(&moved, &sweep, &line, squared_radius, report_leaving)) {
        return false;
    }
    // Merging happens only after a reported contact, so a miss leaves the accumulator unchanged.
    accumulator->Combine(&info, &sweep);
    return true;
}

bool CObstacleTriangle::Test(const KYREL_POSITION* obstacle_position, const KYREL_POSITION* start,
                             const KYREL_POSITION* move, const KYREL_BBOX* swept_box, float radius, bool report_leaving,
                             COLLISION_INFO* accumulator, ObstacleVisitStamps& /*visits*/) {
    const CPointVector3 c = ToVector(*obstacle_position);
    if (count == 0 || !OverlapsXYZ(box_min, box_max, c, *swept_box)) {
        return false;
    }
    // `info` is a member shared by all triangles of this test, so it is cleared once before the
    // loop to drop what an earlier test left.
    info.Reset();
    const KYREL_SEGMENT sweep{*start, ToPosition(ToVector(*start) + ToVector(*move))};
    EQUATION_LINE line;
    line.Create(sweep);
    const float squared_radius = radius * radius;
    bool contact = false;
    // The loop goes on after a hit, because a later triangle may also have a contact to merge.
    for (int i = 0; i < count; ++i) {
        if (TestTriangle(i, c, sweep, *swept_box, line, squared_radius, report_leaving, accumulator)) {
            contact = true;
        }
    }
    return contact;
}

}  // namespace Quenvaro
