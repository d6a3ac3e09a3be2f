/*
 * Finds where a moving ball first meets a disc or sphere, and holds the reference release and
 * reflection shared by the other shapes. Test is written once for both round shapes: the virtual
 * Is3d, DistanceToPoint and DistanceToElement decide whether z counts. It rejects by box, then by
 * distance, then halves the stretch of the move that can hold the contact. The result goes into
 * the shape's own record before it is merged into the accumulator, so one shape cannot serve two
 * tests at once.
 */
#include <algorithm>
#include <cmath>

#include "physics/obstacle_shape.h"

namespace Quenvaro {

namespace {

// The bisection stops once its two ends lie closer than 0.3 units (the square of it, as measured).
constexpr float kBisectionTolerance2 = 0.09f;
// Bisections that have not closed in by then never will (non-finite or huge coordinates): no contact.
constexpr int kLastBisectionStep = 25;
// How far along the move the direction of a move from a touching start is probed.
constexpr float kProbeFraction = 0.1f;

}  // namespace

void CObstacleObject::SelectReflectVector(const KYREL_SEGMENT* sweep, const CPointVector3* n) {
    // With unit d and n, d - 2(d·n)n flips only the part along n: d = (-1, 0, 0) and n = (1, 0, 0)
    // give (1, 0, 0).
    const CPointVector3 d = Normalized(ToVector(sweep->end) - ToVector(sweep->start));
    info.direction = Normalized(d - *n * (2.0f * Dot(d, *n)));
}

void CObstacleObject::Release(CObstacleObject* shape) {
    // Null is ignored. The pointer may dangle after this call, so the caller must drop it.
    if (shape != nullptr && --shape->reference_count < 1) {
        delete shape;
    }
}

void CObstacleCircle::Recalc() {
    // Test rejects by this box, so run this again after any change of radius.
    box_min = {-radius, -radius, -radius};
    box_max = {radius, radius, radius};
}

float CObstacleCircle::DistanceToPoint(const KYREL_POSITION* a, const KYREL_POSITION* b) const {
    const float dx = a->x - b->x;
    const float dy = a->y - b->y;
    return dx * dx + dy * dy;
}

float CObstacleSphere::DistanceToPoint(const KYREL_POSITION* a, const KYREL_POSITION* b) const {
    const float dx = a->x - b->x;
    const float dy = a->y - b->y;
    const float dz = a->z - b->z;
    return dx * dx + dy * dy + dz * dz;
}

float CObstacleCircle::DistanceToElement(const KYREL_POSITION* point, const void* element,
                                         KYREL_POSITION* nearest) const {
    const auto* sweep = static_cast<const KYREL_SEGMENT*>(element);
    // Both the point and the sweep are flattened to z = 0, so the nearest point comes back with z
    // = 0 as well.
    const CPointVector3 p(point->x, point->y, 0.0f);
    CPointVector3 closest;
    const float distance = SquaredDistanceToSegment(p, {sweep->start.x, sweep->start.y, 0.0f},
                                                    {sweep->end.x, sweep->end.y, 0.0f}, &closest);
    *nearest = ToPosition(closest);
    return distance;
}

float CObstacleSphere::DistanceToElement(const KYREL_POSITION* point, const void* element,
                                         KYREL_POSITION* nearest) const {
    const auto* sweep = static_cast<const KYREL_SEGMENT*>(element);
    CPointVector3 closest;
    const float distance =
        SquaredDistanceToSegment(ToVector(*point), ToVector(sweep->start), ToVector(sweep->end), &closest);
    *nearest = ToPosition(closest);
    return distance;
}

bool CObstacleCircle::Test(const KYREL_POSITION* obstacle_position, const KYREL_POSITION* start,
                           const KYREL_POSITION* move, const KYREL_BBOX* swept_box, float particle_radius,
                           bool /*report_leaving*/, COLLISION_INFO* accumulator, ObstacleVisitStamps& /*visits*/) {
    const bool three_d = Is3d();
    const CPointVector3 c = ToVector(*obstacle_position);
    if (three_d ? !OverlapsXYZ(box_min, box_max, c, *swept_box) : !OverlapsXY(box_min, box_max, c, *swept_box)) {
        return false;
    }
    // A box miss returns before this, leaving the previous test's record in place; go by the
    // return value.
    info.Reset();

    const CPointVector3 s = ToVector(*start);
    const CPointVector3 m = ToVector(*move);
    const KYREL_SEGMENT sweep{*start, ToPosition(s + m)};
    const float R = radius;
    const float r = particle_radius;
    const float d0 = std::sqrt(DistanceToPoint(start, obstacle_position));
    const float d1 = std::sqrt(DistanceToPoint(&sweep.end, obstacle_position));
    const bool from_outside = !(d0 < R);
    const bool one_side = (d0 < R && d1 < R) || (d0 > R && d1 > R);

    float upper = 1.0f;
    if (one_side) {
        if (from_outside) {
            KYREL_POSITION nearest;
            const float distance = std::sqrt(DistanceToElement(obstacle_position, &sweep, &nearest));
            if (distance - r > R) {
                return false;
            }
            // The circle's nearest point lies in the plane: its fraction is read in the plane too.
            upper = three_d ? FractionAlong(ToVector(nearest), s, m)
                            : FractionAlong(ToVector(nearest), {s.x, s.y, 0.0f}, {m.x, m.y, 0.0f});
        } else if (R - std::max(d0, d1) > r) {
            // Distance from the centre along a straight move peaks at one of its ends. With R =
            // 10, r = 1 and ends at 3 and 8, the gap of 2 exceeds r, so nothing touches.
            return false;
        }
    }

    float low = 0.0f;
    float high = upper;
    // Low stays on the free side and high on the touching side. With R = 10, r = 1 and a move from
    // x = 20 to 0, the middles 0.5, 0.25, 0.375 and so on close in until low is about 0.445, x =
    // 11.09, just short of the true contact at 11.
    for (int step = -1;; ++step) {
        if (step > kLastBisectionStep) {
            return false;
        }
        const float middle = (low + high) * 0.5f;
        const KYREL_POSITION q = ToPosition(s + m * middle);
        const float distance = std::sqrt(DistanceToPoint(&q, obstacle_position));
        const bool touching = from_outside ? distance - r < R : distance + r > R;
        float other;
        if (touching) {
            high = middle;
            other = low;
        } else {
            low = middle;
            other = high;
        }
        const KYREL_POSITION q_other = ToPosition(s + m * other);
        if (DistanceToPoint(&q, &q_other) < kBisectionTolerance2) {
            break;
        }
    }
    // The free end is taken, so the ball stops short of the surface; it stays 0 when every middle
    // touched.
    const float fraction = low;

    if (fraction == 0.0f && one_side) {
        // Touching at the start: only a move deeper into contact is one.
        const KYREL_POSITION probe = ToPosition(s + m * kProbeFraction);
        // Squared distances are enough, as only their order matters.
        const float at_start = DistanceToPoint(start, obstacle_position);
        const float at_probe = DistanceToPoint(&probe, obstacle_position);
        if (from_outside ? at_probe > at_start : at_probe < at_start) {
            return false;
        }
    }

    const CPointVector3 h = s + m * fraction;
    CPointVector3 to_hit = h - c;
    if (!three_d) {
        to_hit.z = 0.0f;
    }
    const CPointVector3 n = Normalized(to_hit);
    // Points outward for a start outside and towards the centre for one inside, so the reflection
    // leads back to the starting side.
    const CPointVector3 normal = from_outside ? Normalized(to_hit - n * r) : -Normalized(to_hit + n * r);
    // Must come before the element is filled, which copies info.direction.
    SelectReflectVector(&sweep, &normal);

    info.fraction = fraction;
    info.hit = h;
    COLLISION_ELEMENT& element = info.AddElement();
    element.type = kHitSphere;
    element.direction = info.direction;
    element.angle = 0.0f;
    element.kind = kContactFace;
    accumulator->Combine(&info, &sweep);
    return true;
}

}  // namespace Quenvaro
