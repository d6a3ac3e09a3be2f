/*
 * Collides a moving sphere with a shape made of 2-D segments, and holds the swept-sphere search
 * that triangle shapes use as well. Test rejects by boxes, moves each remaining segment to the
 * obstacle's position and calls TestElementAs, which finds where the sweep meets the element,
 * bisects for the moment the sphere comes within its radius, and leaves the contact in info for
 * the caller to merge. The geometry methods give that search its distances, crossings, normals and
 * angles. For segments they work in x and y, with z only carried along, and distances are squared
 * throughout.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "foundation/random.h"
#include "physics/obstacle_shape.h"

namespace Quenvaro {

namespace {

// Squared: the bisection stops once its interval is shorter than 0.3 units.
constexpr float kBisectionTolerance2 = 0.09f;
constexpr int kLastBisectionStep = 25;
// How far, in units along the move, the direction of a move from a touching start is probed.
constexpr float kProbeDistance = 1.0f;
// A leaving move is nudged off the element by this part of the normal.
constexpr float kLeavingNudge = 0.2f;
constexpr float kDegreesPerRadian = 57.29577951308232f;
// A sweep parallel to a segment is moved by this much, in x and y, until it is not.
constexpr float kParallelNudge = 0.01f;
constexpr int kParallelTries = 8;

// The squared distance within which a contact point counts as at an end or an edge, for a squared radius.
float EdgeThreshold(float squared_radius) {
    // The margin over the radius absorbs the bisection's error: a squared radius of 100 gives 106,
    // so a centre within about 10.3 units of an end counts as touching it.
    return squared_radius * 0.03f + squared_radius + 3.0f;
}

// Only x and y count, so a segment running purely along z has no length here.
bool HasLength(const KYREL_SEGMENT& s) {
    return s.start.x != s.end.x || s.start.y != s.end.y;
}

SEGMENT_ELEMENT MakeSegment(const KYREL_SEGMENT& s) {
    SEGMENT_ELEMENT element;
    element.a = ToVector(s.start);
    element.b = ToVector(s.end);
    element.Recalc();
    return element;
}

CPointVector3 Flat(const CPointVector3& v) {
    return {v.x, v.y, 0.0f};
}

}  // namespace

// Segments without length are dropped, so indexes can differ from those of the list: if the second
// of three has no length, the third becomes index 1. A null list gives an empty shape.
CObstacleSegment::CObstacleSegment(int segment_count, const KYREL_SEGMENT* list) {
    for (int i = 0; i < segment_count && list != nullptr; ++i) {
        if (HasLength(list[i])) {
            segments.push_back(MakeSegment(list[i]));
        }
    }
    count = static_cast<int>(segments.size());
}

int CObstacleSegment::GetPart(int index, void* out) const {
    if (index < 0 || index >= count || out == nullptr) {
        return kPartRefused;
    }
    const SEGMENT_ELEMENT& element = segments[static_cast<size_t>(index)];
    *static_cast<KYREL_SEGMENT*>(out) = {ToPosition(element.a), ToPosition(element.b)};
    return kPartDone;
}

int CObstacleSegment::SetPart(int index, const void* in) {
    if (index < 0 || index >= count || in == nullptr) {
        return kPartRefused;
    }
    const auto& segment = *static_cast<const KYREL_SEGMENT*>(in);
    if (!HasLength(segment)) {
        return kPartRefused;
    }
    // The element gets its own box here, but the box of the whole shape is only brought up to date
    // by Recalc.
    segments[static_cast<size_t>(index)] = MakeSegment(segment);
    return kPartDone;
}

void CObstacleSegment::Recalc() {
    if (count == 0) {
        return;
    }
    // Starting from a point of the shape, not from zero, keeps the origin out of the box when the
    // shape lies elsewhere.
    box_min = Flat(segments[0].a);
    box_max = box_min;
    for (SEGMENT_ELEMENT& element : segments) {
        element.Recalc();
        box_min = {std::min(box_min.x, element.box_min.x), std::min(box_min.y, element.box_min.y), 0.0f};
        box_max = {std::max(box_max.x, element.box_max.x), std::max(box_max.y, element.box_max.y), 0.0f};
    }
}

float CObstacleSegment::DistanceToPoint(const KYREL_POSITION* a, const KYREL_POSITION* b) const {
    const float dx = a->x - b->x;
    const float dy = a->y - b->y;
    return dx * dx + dy * dy;
}

float CObstacleSegment::DistanceToElement(const KYREL_POSITION* point, const void* element,
                                          KYREL_POSITION* nearest) const {
    const auto* segment = static_cast<const SEGMENT_ELEMENT*>(element);
    CPointVector3 closest;
    const float distance =
        SquaredDistanceToSegment(Flat(ToVector(*point)), Flat(segment->a), Flat(segment->b), &closest);
    *nearest = ToPosition(closest);
    return distance;
}

const void* CObstacleSegment::GetElement(int index) const {
    // The index is not checked; it must be from 0 to count - 1.
    return &segments[static_cast<size_t>(index)];
}

bool CObstacleSegment::IsCrossingElement(const void* element, const KYREL_SEGMENT* sweep, const EQUATION_LINE* /*line*/,
                                         KYREL_POSITION* point) const {
    const auto* segment = static_cast<const SEGMENT_ELEMENT*>(element);
    const double sx = sweep->start.x;
    const double sy = sweep->start.y;
    double dx = static_cast<double>(sweep->end.x) - sx;
    double dy = static_cast<double>(sweep->end.y) - sy;
    const double ex = static_cast<double>(segment->b.x) - segment->a.x;
    const double ey = static_cast<double>(segment->b.y) - segment->a.y;
    // Solves start + d * t = a + e * u for both parameters. A sweep from (0, 0) to (10, 0) and a
    // segment from (4, -5) to (4, 5) give a determinant of 100, t = 0.4 and u = 0.5, so they cross
    // at (4, 0).
    double determinant = dx * ey - dy * ex;
    // A parallel pair has no single crossing: the sweep's end is nudged off the segment's direction. The
    // segment has a length, so a nudge always tilts the pair apart.
    for (int tries = 0; determinant == 0.0 && tries < kParallelTries; ++tries) {
        // The two low bits choose the signs of the nudge. Along a 45-degree segment, equal signs
        // can leave the determinant at zero, and a new draw gets another chance.
        const int signs = GetRndInt(0, 3);
        dx += (signs & 1) != 0 ? -kParallelNudge : kParallelNudge;
        dy += (signs & 2) != 0 ? -kParallelNudge : kParallelNudge;
        determinant = dx * ey - dy * ex;
    }
    if (determinant == 0.0) {
        return false;
    }
    const double ax = static_cast<double>(segment->a.x) - sx;
    const double ay = static_cast<double>(segment->a.y) - sy;
    const double t = (ax * ey - ay * ex) / determinant;
    const double u = (ax * dy - ay * dx) / determinant;
    // On a miss the point is left unwritten, and TestElementAs relies on that to tell that there
    // was no crossing.
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) {
        return false;
    }
    const double z = sweep->start.z + (static_cast<double>(sweep->end.z) - sweep->start.z) * t;
    *point = {static_cast<float>(sx + dx * t), static_cast<float>(sy + dy * t), static_cast<float>(z)};
    return true;
}

void CObstacleSegment::GetElementNormal(const void* element, const KYREL_SEGMENT* sweep, CPointVector3* normal) const {
    const auto* segment = static_cast<const SEGMENT_ELEMENT*>(element);
    const CPointVector3 along = segment->b - segment->a;
    CPointVector3 n = Normalized({-along.y, along.x, 0.0f});
    // The normal is turned to the side the sweep starts on: for a segment from (0, 0) to (10, 0)
    // and a start at (5, -3), side is -3 and (0, 1) becomes (0, -1). A start exactly on the line
    // has no side, so the normal then faces away from the sweep's end.
    const float side = Dot(Flat(ToVector(sweep->start) - segment->a), n);
    if (side < 0.0f || (side == 0.0f && Dot(Flat(ToVector(sweep->end) - segment->a), n) > 0.0f)) {
        n = -n;
    }
    *normal = n;
}

bool CObstacleSegment::InBBox(const void* element, const KYREL_BBOX* box) const {
    const auto* segment = static_cast<const SEGMENT_ELEMENT*>(element);
    // The offset is zero because the element is taken to be in the same coordinates as the box.
    return OverlapsXY(segment->box_min, segment->box_max, {}, *box);
}

int CObstacleSegment::IsEdge(const void* element, const KYREL_POSITION* point, float radius) const {
    const auto* segment = static_cast<const SEGMENT_ELEMENT*>(element);
    const float threshold = EdgeThreshold(radius);
    const KYREL_POSITION a = ToPosition(segment->a);
    const KYREL_POSITION b = ToPosition(segment->b);
    return DistanceToPoint(point, &a) <= threshold || DistanceToPoint(point, &b) <= threshold ? 1 : kContactFace;
}

float CObstacleSegment::GetAngle(const void* element, const KYREL_SEGMENT* sweep, int kind) const {
    const auto* segment = static_cast<const SEGMENT_ELEMENT*>(element);
    const CPointVector3 s = Flat(ToVector(sweep->start));
    const CPointVector3 e = Flat(ToVector(sweep->end));
    const CPointVector3 d = Normalized(e - s);
    const CPointVector3 ab = Flat(segment->b - segment->a);
    // The segment's direction taken the way the move runs along it, so a face contact measures 0 to 90 ...
    CPointVector3 along = Normalized(ab);
    if (Dot(along, d) < 0.0f) {
        along = -along;
    }
    // ... and an end reached from beyond the segment measures above 90, as a triangle's edge does.
    if (kind != kContactFace) {
        // The sweep's end, taken one unit back towards its start, is projected onto the segment.
        // When it falls beyond either end, the direction is reversed, which turns an angle of 30
        // degrees into 150.
        const CPointVector3 back = e + Normalized(s - e);
        const float length2 = Dot(ab, ab);
        const float t = length2 > 0.0f ? Dot(back - Flat(segment->a), ab) / length2 : 0.0f;
        if (t < 0.0f || t > 1.0f) {
            along = -along;
        }
    }
    float cosine = Dot(along, d);
    // Rounding can push the cosine of two unit vectors slightly past 1, where acos would give NaN.
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    return std::acos(cosine) * kDegreesPerRadian;
}

float CObstacleSegment::DistanceToPath(const KYREL_POSITION* point, const KYREL_SEGMENT* sweep,
                                       KYREL_POSITION* nearest) const {
    CPointVector3 closest;
    const CPointVector3 s = ToVector(sweep->start);
    const CPointVector3 e = ToVector(sweep->end);
    // The nearest point is sought in the plane, but stays a point of the sweep.
    const CPointVector3 d = e - s;
    const CPointVector3 flat_d = Flat(d);
    const float length2 = Dot(flat_d, flat_d);
    // A sweep with no movement in x and y has no direction to project on, so its start is the
    // nearest point.
    float t = length2 > 0.0f ? Dot(Flat(ToVector(*point) - s), flat_d) / length2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    closest = s + d * t;
    *nearest = ToPosition(closest);
    return DistanceToPoint(point, nearest);
}

// Looks for the contact of one element with the sweep and, when it answers true, leaves it in
// info, replacing the previous one. Shape must match the real type behind element, since the
// pointer is cast without a check, and radius is the squared radius. The element and the sweep
// must be in the same coordinates.
template <class Shape>
bool CObstacleSegment::TestElementAs(const void* element, const KYREL_SEGMENT* sweep, const EQUATION_LINE* line,
                                     float radius, bool report_leaving) {
    // Qualified calls: one shape's routine, inlined, with no table between the search and its geometry.
    const Shape& shape = static_cast<const Shape&>(*this);
    const CPointVector3 s = ToVector(sweep->start);
    const CPointVector3 d = ToVector(sweep->end) - s;

    // The crossing test writes the point where the sweep reaches the element's plane, inside or not; NaN
    // stays when it never does.
    constexpr float kNoCrossing = std::numeric_limits<float>::quiet_NaN();
    KYREL_POSITION crossing_point{kNoCrossing, kNoCrossing, kNoCrossing};
    const bool crossing = shape.Shape::IsCrossingElement(element, sweep, line, &crossing_point);
    if (!crossing) {
        KYREL_POSITION contact;
        KYREL_POSITION near_end;
        // The x of an output point is preset to a squared distance before the distance calls; the
        // segment version overwrites it without reading it.
        near_end.x = radius;
        const float at_end = shape.Shape::DistanceToElement(&sweep->end, element, &near_end);
        if (at_end <= radius) {
            contact = near_end;
        } else {
            KYREL_POSITION near_start;
            near_start.x = radius;
            if (shape.Shape::DistanceToElement(&sweep->start, element, &near_start) <= radius) {
                contact = near_start;
            } else if (at_end < kFarSquaredDistance &&
                       shape.Shape::DistanceToPath(&near_end, sweep, &contact) <= radius) {
                // The sweep passes the element between its ends.
            } else {
                // A sweep through the plane just beside the element (past an edge it shares with a
                // neighbour, where rounding can leave a crossing point outside both) meets it where the
                // element comes within the radius of that point; far from the plane at both ends, the
                // searches above never see it.
                KYREL_POSITION near_crossing;
                near_crossing.x = radius;
                // For segments this always refuses, because their crossing test writes no point on
                // a miss.
                if (std::isnan(crossing_point.x) ||
                    !(shape.Shape::DistanceToElement(&crossing_point, element, &near_crossing) <= radius)) {
                    return false;
                }
                contact = near_crossing;
            }
        }
        // Projects the contact on the element back onto the sweep; only the nearest point is
        // wanted, as the end of the interval to bisect.
        shape.Shape::DistanceToPath(&contact, sweep, &crossing_point);
    }

    // The interval runs from the start to a place where the sphere touches. For a sweep of 10
    // units, a radius of 1 and a wall across it at 6, high starts at 0.6; the middles 0.3, 0.45
    // and 0.4875 are clear and raise low, while 0.525 and 0.50625 touch and lower high. The
    // interval is then 0.19 units long and the search ends with 0.4875, just short of the exact
    // 0.5.
    float low = 0.0f;
    float high = FractionAlong(ToVector(crossing_point), s, d);
    for (int step = -1;; ++step) {
        // Bounds the loop to 27 halvings; an interval still too long by then, or one with NaN
        // coordinates, counts as no contact.
        if (step > kLastBisectionStep) {
            return false;
        }
        const float middle = (low + high) * 0.5f;
        const KYREL_POSITION q = ToPosition(s + d * middle);
        KYREL_POSITION nearest;
        nearest.x = kFarSquaredDistance;
        float other;
        if (shape.Shape::DistanceToElement(&q, element, &nearest) > radius) {
            low = middle;
            other = high;
        } else {
            high = middle;
            other = low;
        }
        const KYREL_POSITION q_other = ToPosition(s + d * other);
        if (shape.Shape::DistanceToPoint(&q, &q_other) < kBisectionTolerance2) {
            break;
        }
    }
    // The low end is the last place found clear of the element, so the particle stops just before
    // it; low stays 0 when no middle was clear.
    const float fraction = low;
    const KYREL_POSITION h = ToPosition(s + d * fraction);
    const int kind = shape.Shape::IsEdge(element, &h, radius);
    const float angle = shape.Shape::GetAngle(element, sweep, kind);

    CPointVector3 normal;
    shape.Shape::GetElementNormal(element, sweep, &normal);
    info.started_in_contact = false;
    bool leaving = false;
    // The sphere touches, or nearly touches, from the start. If one unit further along the move is
    // farther from the element, the particle is leaving, and stopping it would make it stick.
    if (fraction == 0.0f && !crossing) {
        const CPointVector3 u = Normalized(d);
        const KYREL_POSITION probe = ToPosition(s + u * kProbeDistance);
        KYREL_POSITION nearest;
        nearest.x = kFarSquaredDistance;
        const float at_probe = shape.Shape::DistanceToElement(&probe, element, &nearest);
        nearest.x = kFarSquaredDistance;
        const float at_start = shape.Shape::DistanceToElement(&sweep->start, element, &nearest);
        if (at_probe > at_start) {
            if (!report_leaving) {
                return false;
            }
            // For a move along (1, 0, 0) and a normal of (0, 1, 0) this gives about (0.98, 0.20,
            // 0): nearly the same course, bent slightly off the element.
            info.direction = Normalized(u + normal * kLeavingNudge);
            info.started_in_contact = true;
            leaving = true;
        }
    }
    if (!leaving) {
        SelectReflectVector(sweep, &normal);
    }

    info.fraction = fraction;
    info.hit = ToVector(h);
    info.count = 0;
    COLLISION_ELEMENT& first = info.AddElement();
    first.direction = info.direction;
    first.kind = kind;
    first.duplicate = false;
    first.angle = angle;
    if constexpr (std::is_same_v<Shape, CObstacleTriangle>) {
        const auto* t = static_cast<const TRIANGLE_ELEMENT*>(element);
        first.type = kHitTriangle;
        first.points[0] = t->a;
        first.points[1] = t->b;
        first.points[2] = t->c;
        first.normal = t->normal;
    } else {
        const auto* segment = static_cast<const SEGMENT_ELEMENT*>(element);
        first.type = kHitSegment;
        first.points[0] = segment->a;
        first.points[1] = segment->b;
        first.normal = normal;
        if (kind == kContactFace) {
            // Copied before the second element is added, because growing the record can move its
            // elements and leave the reference first dangling.
            COLLISION_ELEMENT copy = first;
            copy.duplicate = true;
            info.AddElement() = copy;
        }
    }
    return true;
}

// The template's body is in this source file, while the grid code calls it from another one, so
// the instances have to be generated here for the linker.
template bool CObstacleSegment::TestElementAs<CObstacleSegment>(const void*, const KYREL_SEGMENT*, const EQUATION_LINE*,
                                                                float, bool);
template bool CObstacleSegment::TestElementAs<CObstacleTriangle>(const void*, const KYREL_SEGMENT*,
                                                                 const EQUATION_LINE*, float, bool);

bool CObstacleSegment::TestElement(const void* element, const KYREL_SEGMENT* sweep, const KYREL_BBOX* /*box*/,
                                   const EQUATION_LINE* line, float radius, bool report_leaving) {
    // The dimension of the shape decides which type the untyped element is read as.
    return Is3d() ? TestElementAs<CObstacleTriangle>(element, sweep, line, radius, report_leaving)
                  : TestElementAs<CObstacleSegment>(element, sweep, line, radius, report_leaving);
}

bool CObstacleSegment::Test(const KYREL_POSITION* obstacle_position, const KYREL_POSITION* start,
                            const KYREL_POSITION* move, const KYREL_BBOX* swept_box, float radius, bool report_leaving,
                            COLLISION_INFO* accumulator, ObstacleVisitStamps& /*visits*/) {
    const CPointVector3 c = ToVector(*obstacle_position);
    if (count == 0 || !OverlapsXY(box_min, box_max, c, *swept_box)) {
        return false;
    }
    info.Reset();
    const KYREL_SEGMENT sweep{*start, ToPosition(ToVector(*start) + ToVector(*move))};
    EQUATION_LINE line;
    line.Create(sweep);
    const float squared_radius = radius * radius;
    bool contact = false;
    for (int i = 0; i < count; ++i) {
        const SEGMENT_ELEMENT& segment = segments[static_cast<size_t>(i)];
        if (!OverlapsXY(segment.box_min, segment.box_max, c, *swept_box)) {
            continue;
        }
        // Segments are stored relative to the obstacle, while the sweep is in world units, so a
        // moved copy is tested and the stored one stays unchanged.
        const SEGMENT_ELEMENT moved = segment.Moved(c);
        if (TestElementAs<CObstacleSegment>(&moved, &sweep, &line, squared_radius, report_leaving)) {
            accumulator->Combine(&info, &sweep);
            contact = true;
        }
    }
    return contact;
}

}  // namespace Quenvaro
