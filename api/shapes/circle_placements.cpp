/*
 * Turns a birth angle, and in 3-D an elevation, into a position on or inside a circle, ellipse,
 * square or rectangle or its solid counterpart. In 2-D the shape lies in x and y; in 3-D the
 * ground plane is x and z, and y is the height. `CORRECT_PARAMS` brings the sizes, the spread and
 * the directed flag, while `perimeter_` keeps ellipses and rectangles to their outline. Undirected
 * squares and rectangles in 3-D ignore both angles and draw a random place instead.
 */
#include <algorithm>
#include <cmath>

#include "foundation/fast_trig.h"
#include "foundation/random.h"
#include "shapes/circle_shapes.h"
#include "shapes/placement_maths.h"

namespace Quenvaro {

using placement::OutlineAngle;
using placement::OutlinePoint;
using placement::Quotient;
using placement::SpreadLowerBound;
using placement::SpreadRadius;

namespace {

/// The three face pairs of a box are chosen by one draw in thirds, and the side of a pair by another.
constexpr float kPercent = 100.0f;
// The third pair gets what is left of the hundred, 33.4.
constexpr float kFirstThird = 33.3f;
constexpr float kSecondThird = 66.6f;
constexpr float kHalf = 50.0f;

}  // namespace

void CEmiterTypeCircleLib::CorrectCoordinates2D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle) {
    const float radius = SpreadRadius(params);
    // A quarter turn further, the sine gives the cosine of `angle` and the cosine gives minus its
    // sine. With radius 10, angle 0 lands at about (10, 0) and a quarter turn at about (0, -10).
    const float t = static_cast<float>(static_cast<double>(angle) + placement::kQuarterTurn);
    particle.x = sinf_fast(t) * radius;
    particle.y = cosf_fast(t) * radius;
}

void CEmiterTypeCircleLib::CorrectCoordinates3D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle,
                                                float elevation) {
    const float radius = SpreadRadius(params);
    const float t = static_cast<float>(static_cast<double>(angle) + placement::kQuarterTurn);
    particle.x = sinf_fast(t) * radius * cosf_fast(elevation);
    // The minus sign makes z grow with the sine of the angle, the opposite sense to y in 2-D. The
    // elevation's cosine narrows the ring until only the height is left at a quarter turn.
    particle.z = -(cosf_fast(t) * radius * cosf_fast(elevation));
    particle.y = sinf_fast(elevation) * radius;
}

void CEmiterTypeElipseLib::CorrectCoordinates2D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle) {
    const float t = OutlineAngle(angle);
    const double tangent = std::tan(static_cast<double>(t));
    const double a2 = static_cast<double>(params.size_a) * params.size_a;
    const double b2 = static_cast<double>(params.size_b) * params.size_b;
    // Despite its name this is the horizontal distance to the point where the ray meets the
    // ellipse, not the distance from the centre. With a = 4, b = 3 and tangent 1 it is the root of
    // 144 / 25, so x and y are both 2.4.
    const float radius = static_cast<float>(std::sqrt(Quotient(a2 * b2, tangent * tangent * a2 + b2)));
    // The tangent repeats every half turn, so the cosine's sign decides between the two opposite
    // points.
    const float x = cosf_fast(t) < 0.0f ? -radius : radius;
    const float y = static_cast<float>(tangent * x);
    if (perimeter_) {
        particle.x = x;
        particle.y = y;
        return;
    }
    // Inside, the point lies on the segment from the centre to the outline, drawn along its longer leg.
    if (std::fabs(y) > std::fabs(x)) {
        // Here the tangent is above 1 in size, so dividing by it is well behaved; the other branch
        // multiplies by a tangent of at most 1.
        const float low = SpreadLowerBound(y, params.spread_count);
        const float drawn = GetRndFloat(low, y);
        particle.x = static_cast<float>(Quotient(static_cast<double>(drawn), tangent));
        particle.y = drawn;
    } else {
        const float low = SpreadLowerBound(x, params.spread_count);
        const float drawn = GetRndFloat(low, x);
        particle.x = drawn;
        particle.y = static_cast<float>(drawn * tangent);
    }
}

void CEmiterTypeElipseLib::CorrectCoordinates3D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle,
                                                float elevation) {
    // The smallest first semi-axis the ellipsoid divides by.
    constexpr float kLeastSemiAxis = 0.0001f;
    float a = params.size_a;
    float b = params.size_b;
    if (!perimeter_) {
        if (params.spread_count != 0) {
            const float share = GetRndFloat(0.0f, static_cast<float>(params.spread_count));
            // With sizes 4 and 2, a spread count of 4 and a share of 3, b becomes 1.5, and a
            // becomes 1.5 / 0.5 = 3.
            b = params.size_b * share / static_cast<float>(params.spread_count);
        } else {
            b = GetRndFloat(0.0f, params.size_b);
        }
        // Both semi-axes shrink in proportion.
        a = params.size_a != 0.0f ? Quotient(b, params.size_b / params.size_a) : b / kLeastSemiAxis;
    }
    // Sine and cosine trade places here, so x follows the cosine of the angle and z its sine, as
    // for the circle in 3-D. The height uses the second semi-axis.
    const float t = static_cast<float>(placement::kQuarterTurn - static_cast<double>(angle));
    particle.x = sinf_fast(t) * a * cosf_fast(elevation);
    particle.z = cosf_fast(t) * b * cosf_fast(elevation);
    particle.y = sinf_fast(elevation) * b;
}

void CEmiterTypeSquareLib::CorrectCoordinates2D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle) {
    const float half_side = SpreadRadius(params);
    const float t = OutlineAngle(angle);
    const float tangent = static_cast<float>(std::tan(static_cast<double>(t)));
    OutlinePoint(half_side, half_side, t, tangent, particle.x, particle.y);
}

void CEmiterTypeSquareLib::CorrectCoordinates3D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle,
                                                float elevation) {
    if (!params.directed) {
        // A shell between the two sizes on one face pair, the pair and its side drawn first.
        const float high = std::max(params.size_a, params.size_b);
        // The two sizes may come in either order. With sizes 3 and 5, a face draw of 20, a depth
        // of 4 and a side draw of 70, x is -4 while y and z fall between -5 and 5.
        const float low = std::min(params.size_a, params.size_b);
        const float face = GetRndFloat(0.0f, kPercent);
        const float depth = GetRndFloat(low, high);
        const float side = GetRndFloat(0.0f, kPercent);
        const float on_face = side > kHalf ? -depth : depth;
        if (face < kFirstThird) {
            particle.x = on_face;
            particle.z = GetRndFloat(-high, high);
            particle.y = GetRndFloat(-high, high);
        } else if (face < kSecondThird) {
            particle.z = on_face;
            particle.x = GetRndFloat(-high, high);
            particle.y = GetRndFloat(-high, high);
        } else {
            particle.y = on_face;
            particle.x = GetRndFloat(-high, high);
            particle.z = GetRndFloat(-high, high);
        }
        return;
    }
    // The elevation walks the point up the side of the cube and then inward across its top, reaching the top
    // centre at a quarter turn.
    const float half_side = SpreadRadius(params);
    const float tangent = static_cast<float>(std::tan(static_cast<double>(angle)));
    float x = 0.0f;
    float z = 0.0f;
    OutlinePoint(half_side, half_side, angle, tangent, x, z);
    const float reach = std::sqrt(x * x + z * z);
    // The elevation is counted in quarter turns, so 45 degrees gives 0.5. Its sign is set aside
    // here and put back on y at the end, which mirrors the walk below the ground plane.
    float walked = elevation / placement::kQuarterTurnf;
    const bool below = walked < 0.0f;
    if (below) {
        walked = -walked;
    }
    if (walked > 1.0f && params.elevation_step_count == 0) {
        // Random elevations run over several quarter turns; only the fraction counts, whole ones giving the top.
        float whole = std::trunc(walked);
        // For 2.25 the fraction is 0.25. For exactly 2 the whole part drops to 1, leaving 1 rather
        // than 0, which would put the point back at the ground plane.
        if (!(walked > whole)) {
            whole -= 1.0f;
        }
        walked = walked - whole;
    }
    const float climbed = (half_side + reach) * walked;
    float y = climbed;
    if (climbed > half_side) {
        // The walk is `half_side` up plus `reach` inward. With both 3 and `walked` 0.75, 4.5 is
        // covered: 3 up the side and 1.5 across the top, so x and z halve and y stays at 3.
        const float inward = Quotient(climbed - half_side, reach);
        x = x - x * inward;
        z = z - inward * z;
        y = half_side;
    }
    particle.x = x;
    particle.y = below ? -y : y;
    particle.z = z;
}

void CEmiterTypeRectangleLib::CorrectCoordinates2D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle,
                                                   float angle) {
    const float a = params.size_a;
    const float b = params.size_b;
    float u = a;
    float w = b;
    if (!perimeter_) {
        // A smaller rectangle of the same proportions, scaled along the longer half extent.
        if (a > b) {
            // Dividing by the longer extent avoids a zero divisor while either size is positive.
            // With a = 10, b = 4 and u drawn as 5, w becomes 2.
            const float low = SpreadLowerBound(a, params.spread_count);
            u = GetRndFloat(low, a);
            w = b * Quotient(u, a);
        } else {
            const float low = SpreadLowerBound(b, params.spread_count);
            w = GetRndFloat(low, b);
            u = a * Quotient(w, b);
        }
    }
    const float t = OutlineAngle(angle);
    const float tangent = static_cast<float>(std::tan(static_cast<double>(t)));
    OutlinePoint(u, w, t, tangent, particle.x, particle.y);
}

void CEmiterTypeRectangleLib::CorrectCoordinates3D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle,
                                                   float elevation) {
    const float a = params.size_a;
    const float b = params.size_b;
    const float c = params.depth;
    if (!params.directed) {
        if (!perimeter_) {
            particle.x = GetRndFloat(-a, a);
            particle.z = GetRndFloat(-b, b);
            particle.y = GetRndFloat(-c, c);
            return;
        }
        // A face of the box: the pair by one draw in thirds, whatever the faces' areas, its side by another.
        particle.x = a;
        const float face = GetRndFloat(0.0f, kPercent);
        const float side = GetRndFloat(0.0f, kPercent);
        if (face < kFirstThird) {
            // x already holds the positive side, so only the negative one is written; the other
            // two pairs replace x with a draw.
            if (side > kHalf) {
                particle.x = -a;
            }
            particle.z = GetRndFloat(-b, b);
            particle.y = GetRndFloat(-c, c);
        } else if (face < kSecondThird) {
            particle.z = side > kHalf ? -b : b;
            particle.x = GetRndFloat(-a, a);
            particle.y = GetRndFloat(-c, c);
        } else {
            particle.y = side > kHalf ? -c : c;
            particle.x = GetRndFloat(-a, a);
            particle.z = GetRndFloat(-b, b);
        }
        return;
    }
    float half_x = a;
    float half_z = b;
    float half_y = c;
    if (!perimeter_) {
        float low = 0.0f;
        if (params.spread_count != 0) {
            const float share = GetRndFloat(0.0f, static_cast<float>(params.spread_count));
            // A spread count of 4 and a share of 1 give 0.75, so the box shrinks to between 75 and
            // 100 percent. Without a spread the scale starts at 0 and can reach the centre.
            low = static_cast<float>(1.0 - static_cast<double>(share) / params.spread_count);
        }
        const float scale = GetRndFloat(low, 1.0f);
        half_x = a * scale;
        half_z = b * scale;
        half_y = c * scale;
    }
    // The ray of the birth angle meets the box's outline in the ground plane; the elevation then lifts it to a
    // side or the top, and on the top the point moves inward.
    const float ground_tangent = static_cast<float>(std::tan(static_cast<double>(angle)));
    float x = 0.0f;
    float z = 0.0f;
    OutlinePoint(half_x, half_z, angle, ground_tangent, x, z);
    const float height_tangent = static_cast<float>(std::tan(static_cast<double>(elevation)));
    float reach = half_x;
    // The height is measured against `half_x`, whatever the distance of the outline point. With
    // `half_x` 4 and `half_y` 2, a tangent of 0.25 gives height 1, on a side; a tangent of 1 gives
    // 4, past the top.
    float y = half_x * height_tangent;
    if (-half_y <= y && y <= half_y) {
        // The tangent cannot tell an elevation from one half a turn away. Beyond a quarter turn
        // the cosine is negative, and turning y over gives it the sign of the sine again.
        if (std::cos(static_cast<double>(elevation)) < 0.0) {
            reach = -half_x;
            y = -y;
        }
    } else {
        // In the case of tangent 1, the ray meets the top at a reach of 2 / 1 = 2.
        reach = Quotient(half_y, height_tangent);
        y = half_y;
        if (std::sin(static_cast<double>(elevation)) < 0.0) {
            reach = -reach;
            y = -y;
        }
    }
    if (!(-half_y < y && y < half_y)) {
        // A reach of 2 out of 4 gives 0.5 and halves x and z. Past a quarter turn the reach is
        // negative: -2 gives 1.5, which carries the point through the centre to -0.5 of its place
        // on the opposite side.
        const float shrink = 1.0f - Quotient(reach, half_x);
        x = x - x * shrink;
        z = z - z * shrink;
    }
    particle.x = x;
    particle.y = y;
    particle.z = z;
}

}  // namespace Quenvaro
