/*
 * Fills the plain description records of winds and obstacles from an item's sizes, angle and
 * rotation. A wind gets a strength and a direction; an obstacle gets a sphere's radius or a list
 * of triangles that AddFace builds around the origin and TurnByInverse then turns. The triangles
 * stay in one shared array, so a description has to be used or copied before the next one is
 * filled.
 */
#include <array>
#include <cmath>

#include "foundation/random.h"
#include "physics/obstacle.h"
#include "physics/wind.h"

namespace Quenvaro {

namespace {

constexpr float kHalf = 0.5f;
constexpr float kQuarterTurnDegrees = 90.0f;

/// The triangles of the last shape described; a description points into it until the next one.
std::array<KYREL_TRIANGLE, kObstacleItemTriangleCount> item_triangles;

/// `v` turned by the inverse of `q`: the transposed rotation matrix of q applied to v.
KYREL_POSITION TurnByInverse(const KYREL_QUATERNION& q, const KYREL_POSITION& v) {
    // The matrix is a pure rotation only for a unit quaternion. A quarter turn about z (z and w
    // both 0.7071) takes (0, 1, 0) to (1, 0, 0).
    const float xx = q.x * q.x;
    const float yy = q.y * q.y;
    const float zz = q.z * q.z;
    const float xy = q.x * q.y;
    const float xz = q.x * q.z;
    const float yz = q.y * q.z;
    const float wx = q.w * q.x;
    const float wy = q.w * q.y;
    const float wz = q.w * q.z;
    KYREL_POSITION out;
    out.x = v.x * (1.0f - 2.0f * (yy + zz)) + v.y * (2.0f * (xy + wz)) + v.z * (2.0f * (xz - wy));
    out.y = v.x * (2.0f * (xy - wz)) + v.y * (1.0f - 2.0f * (xx + zz)) + v.z * (2.0f * (yz + wx));
    out.z = v.x * (2.0f * (xz + wy)) + v.y * (2.0f * (yz - wx)) + v.z * (1.0f - 2.0f * (xx + yy));
    return out;
}

/// The two triangles of an axis-aligned face given by opposite corners `a` and `b`; both start with a, b.
void AddFace(const KYREL_POSITION& a, const KYREL_POSITION& b, int& count) {
    KYREL_POSITION first;
    KYREL_POSITION second;
    // The axis on which both corners agree is the face's normal axis. The exact comparison works
    // because callers pass the same value for both corners.
    if (a.x == b.x) {
        first = {a.x, a.y, b.z};
        second = {a.x, b.y, a.z};
    } else if (a.y == b.y) {
        first = {a.x, a.y, b.z};
        second = {b.x, a.y, a.z};
    } else {
        first = {a.x, b.y, a.z};
        second = {b.x, a.y, a.z};
    }
    // The two triangles share the diagonal from a to b and wind in opposite directions.
    // CObstacleTriangle::GetElementNormal turns the normal to the sweep's side, so it does not
    // rely on winding.
    item_triangles[static_cast<size_t>(count++)] = {a, b, first};
    item_triangles[static_cast<size_t>(count++)] = {a, b, second};
}

}  // namespace

// In 3D only `rotation` sets the direction and `angle` is ignored; in 2D `rotation` is not read.
void Fill_KYREL_WIND(KYREL_WIND* out, bool is_3d, float strength, float angle, const KYREL_QUATERNION* rotation) {
    out->velocity = strength;
    if (is_3d) {
        const KYREL_POSITION up = TurnByInverse(*rotation, {0.0f, 1.0f, 0.0f});
        const float length = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
        // A zero quaternion turns nothing into nothing; the wind then keeps no direction rather than NaN.
        const float scale = length > 0.0f ? 1.0f / length : 0.0f;
        out->x = up.x * scale;
        out->y = up.y * scale;
        out->z = up.z * scale;
        return;
    }
    const float radians = (angle + kQuarterTurnDegrees) * M_PI_180f;
    out->x = std::cos(radians);
    // The sign flip makes an angle of 0 give (0, -1) and an angle of 90 give (-1, 0).
    out->y = -std::sin(radians);
    out->z = 0.0f;
}

void Fill_KYREL_OBSTACLE(KYREL_OBSTACLE* out, int kind, bool make, float width, float height, float depth,
                         float /*unused*/, const KYREL_QUATERNION* rotation) {
    if (!make) {
        return;
    }
    // Cleared first, so an unknown kind leaves an empty triangle list.
    out->triangle_count = 0;
    const float w = width * kHalf;
    const float h = height * kHalf;
    const float d = depth * kHalf;
    int count = 0;
    switch (kind) {
        case kObstacleItemSphere:
            out->type = KYREL_OBSTACLE_SPHERE;
            // Width is the diameter; height and depth play no part for a sphere.
            out->radius = width * kHalf;
            break;
        case kObstacleItemRectangle:
            out->type = KYREL_OBSTACLE_TRIANGLES;
            AddFace({-w, -h, 0.0f}, {w, h, 0.0f}, count);
            break;
        case kObstacleItemBox:
            out->type = KYREL_OBSTACLE_TRIANGLES;
            // Six faces give 12 triangles, the most any kind here writes, so the array must hold
            // at least that many.
            AddFace({-w, -h, -d}, {-w, h, d}, count);
            AddFace({w, -h, -d}, {w, h, d}, count);
            AddFace({-w, -h, -d}, {w, h, -d}, count);
            AddFace({-w, -h, d}, {w, h, d}, count);
            AddFace({-w, -h, -d}, {w, -h, d}, count);
            AddFace({-w, h, -d}, {w, h, d}, count);
            break;
        default:
            return;
    }
    // Each triangle has its own copy of its corners, so turning in place turns no corner twice. A
    // sphere has a count of 0 and skips the loop.
    for (int i = 0; i < count; ++i) {
        KYREL_TRIANGLE& triangle = item_triangles[static_cast<size_t>(i)];
        triangle.a = TurnByInverse(*rotation, triangle.a);
        triangle.b = TurnByInverse(*rotation, triangle.b);
        triangle.c = TurnByInverse(*rotation, triangle.c);
    }
    out->triangle_count = count;
    out->triangles = item_triangles.data();
}

}  // namespace Quenvaro
