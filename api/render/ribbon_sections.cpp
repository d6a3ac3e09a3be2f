// Cross-sections of ribbons. Every builder must give finite vertices for any point list: a step of no length
// has no direction, so it keeps the normal or plane it had, and a ribbon whose every step is empty collapses to
// its points rather than to not-a-number.

#include "render/ribbon_sections.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "effect/particle_type.h"
#include "foundation/matrix.h"
#include "foundation/random.h"
#include "items/orbit_camera.h"
#include "particles/motion.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

/// Directions this close to the one a plane was made for keep the plane.
constexpr float kPlaneKeptCosine = 0.9999f;
/// The nudge of a perpendicular that cancels the running normal exactly.
constexpr float kCancelNudge = 0.001f;
constexpr double kDrawLow = 0.0;
constexpr double kDrawHigh = 100.0;
constexpr double kDrawHalf = 50.0;
/// How far back along the tail direction the tail pair of a ribbon in space is projected from.
constexpr float kTailReach = 100.0f;
/// The surface that lies flat is the upright one turned a quarter about the ribbon.
constexpr float kLyingTurn = 90.0f;
/// The look-at target lies this far along the direction.
constexpr float kLookDistance = 100.0f;
constexpr float kTippedUp = 0.999f;
constexpr float kTippedBack = -0.001f;
constexpr CPointVector3 kUp{0.0f, 1.0f, 0.0f};
constexpr CPointVector3 kPlaneZ{0.0f, 0.0f, 1.0f};

/// v / |v|, or v itself when it has no length.
CPointVector Unit(CPointVector v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return {0.0f, 0.0f};
    }
    return {v.x / length, v.y / length};
}

CPointVector3 Unit(const CPointVector3& v) {
    const float length = std::sqrt(Dot(v, v));
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return {0.0f, 0.0f, 0.0f};
    }
    return {v.x / length, v.y / length, v.z / length};
}

bool IsZero(CPointVector v) {
    return v.x == 0.0f && v.y == 0.0f;
}

/// The running normal averaged with the perpendicular of the unit step `u`, normalised. An exact reversal
/// cancels the two; the perpendicular is then nudged, a random way, until the average has a direction again.
/// A step of no direction leaves the normal as it is.
void AdvanceNormal(CPointVector u, TRAIL_RENDER_TEMP* temp) {
    if (IsZero(u)) {
        return;
    }
    const CPointVector normal = temp->normal;
    CPointVector perpendicular{u.y, -u.x};
    CPointVector average{(normal.x + perpendicular.x) / 2.0f, (normal.y + perpendicular.y) / 2.0f};
    while (average.x * average.x + average.y * average.y == 0.0f) {
        float e = kCancelNudge;
        if (GetRndDouble(kDrawLow, kDrawHigh) > kDrawHalf) {
            e = -e;
        }
        perpendicular.x += e;
        const bool against = GetRndDouble(kDrawLow, kDrawHigh) > kDrawHalf;
        perpendicular.y += against ? -e : e;
        average = {(normal.x + perpendicular.x) / 2.0f, (normal.y + perpendicular.y) / 2.0f};
    }
    temp->normal = Unit(average);
}

void PlacePair(const CPointVector& a, TRAIL_RENDER_TEMP* temp) {
    const CPointVector n = temp->normal;
    const float w = temp->half_width;
    temp->vertex[0] = {a.x + w * n.x, a.y + w * n.y, 0.0f};
    temp->vertex[1] = {a.x - w * n.x, a.y - w * n.y, 0.0f};
}

void ToArray(const CPointVector3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

/// x moved onto the plane through the origin across the plane normal.
CPointVector3 Project(const CPointVector3& x, const CPointVector3& p) {
    const float pp = Dot(p, p);
    if (!(pp > 0.0f)) {
        return x;
    }
    return x - p * (Dot(x, p) / pp);
}

/// The first two components of Aᵀ v: where v lies in the plane's own coordinates.
CPointVector InPlane(const float a[3][3], const CPointVector3& v) {
    return {a[0][0] * v.x + a[1][0] * v.y + a[2][0] * v.z, a[0][1] * v.x + a[1][1] * v.y + a[2][1] * v.z};
}

void RenewPlane(const CPointVector3& d, TRAIL_RENDER_TEMP* temp, float angle) {
    CPointVector3 direction = d;
    CreateTrailPlane3D(&direction, temp, angle);
    float p[3];
    ToArray(temp->plane_normal, p);
    float z[3];
    ToArray(kPlaneZ, z);
    FromToRotation(z, p, temp->to_plane);
    FromToRotation(p, z, temp->from_plane);
}

/// Whether the step `d` turns far enough from the last one to want a plane of its own; `d` becomes the last.
/// A step of no length has no direction to lay a plane along, so the ribbon keeps the plane it has rather
/// than twisting at that point.
bool WantsNewPlane(const CPointVector3& d, TRAIL_RENDER_TEMP* temp) {
    if (Dot(d, d) == 0.0f) {
        return false;
    }
    const bool renew = std::fabs(Dot(d, temp->previous_direction)) <= kPlaneKeptCosine;
    temp->previous_direction = d;
    return renew;
}

/// The pair at `a` from the running normal, laid out in the plane.
void PlacePair3D(const CPointVector3& a, TRAIL_RENDER_TEMP* temp) {
    const CPointVector n = temp->normal;
    const float(&b)[3][3] = temp->from_plane;
    const float w = temp->half_width;
    const CPointVector3 offset{w * (n.x * b[0][0] + n.y * b[1][0]), w * (n.x * b[0][1] + n.y * b[1][1]),
                               w * (n.x * b[0][2] + n.y * b[1][2])};
    temp->vertex[0] = a + offset;
    temp->vertex[1] = a - offset;
}

void PlaceSeparated(const CPointVector3& a, const CPointVector3& b, const CPointVector3& s, TRAIL_RENDER_TEMP* temp) {
    temp->vertex[0] = b + s;
    temp->vertex[1] = b - s;
    temp->vertex[2] = a - s;
    temp->vertex[3] = a + s;
}

}  // namespace

int RibbonSurfaceCount(const CParticlesLib& type) {
    return type.flags.shape_3d ? std::clamp(type.surface.GetSurfaces(true), 1, kMostRibbonSurfaces) : 1;
}

void GetTrailNormalXY(CPointVector* a, CPointVector* b, TRAIL_RENDER_TEMP* temp) {
    AdvanceNormal(Unit(*b - *a), temp);
}

void GetTrailVertex2D(CPointVector* a, CPointVector* b, TRAIL_RENDER_TEMP* temp) {
    GetTrailNormalXY(a, b, temp);
    PlacePair(*a, temp);
}

void GetTrailVertex2DFirst(CPointVector* a, CPointVector* b, TRAIL_RENDER_TEMP* temp, CPointVector* memory) {
    if (IsZero(*memory)) {
        const CPointVector u = Unit(*b - *a);
        temp->normal = {u.y, -u.x};
        temp->first_normal = temp->normal;
        *memory = temp->normal;
    } else {
        temp->normal = *memory;
        temp->first_normal = *memory;
        if (temp->last_index > temp->live_last_index && temp->points != nullptr) {
            // The tail cut away since the last build still turns the normal, oldest point first, so that the
            // ribbon's end keeps the side it had.
            CPointVector* points = temp->Points2D();
            for (int k = temp->last_index - 1; k >= temp->live_last_index; --k) {
                GetTrailNormalXY(&points[k], &points[k - 1], temp);
            }
            *memory = temp->normal;
        }
    }
    PlacePair(*a, temp);
}

void GetTrailSeparatedVertex2D(CPointVector* a, CPointVector* b, TRAIL_RENDER_TEMP* temp) {
    const CPointVector u = Unit(*b - *a);
    const float w = temp->half_width;
    const CPointVector3 s{w * u.y, -w * u.x, 0.0f};
    PlaceSeparated({a->x, a->y, 0.0f}, {b->x, b->y, 0.0f}, s, temp);
}

void CreateTrailPlane3D(CPointVector3* direction, TRAIL_RENDER_TEMP* temp, float angle) {
    const CPointVector3 d = *direction;
    CPointVector3 p = temp->plane_normal;
    switch (temp->plane_mode) {
        case kRibbonPlaneFacing: {
            CPointVector3 across;
            const CPointVector3 camera =
                temp->render_temp != nullptr ? temp->render_temp->camera_direction : CPointVector3{0.0f, 0.0f, 1.0f};
            across.CrossAndNormalizeSteady(&camera, &d);
            p = Cross(d, across);
            break;
        }
        case kRibbonPlaneUpright:
            p.CrossAndNormalizeSteady(&d, &kUp);
            break;
        case kRibbonPlaneLying:
            p.CrossAndNormalizeSteady(&d, &kUp);
            angle += kLyingTurn;
            break;
        default:
            break;
    }
    if (angle != 0.0f) {
        const CPointVector3 axis = Unit(d);
        const float h = angle * M_PI_180f * 0.5f;
        const float s = std::sin(h);
        KYREL_QUATERNION q{axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
        KyrelQuaternionNormalize(&q);
        KyrelQuaternionRotateVector(&q, &p);
    }
    // A step without direction gives no plane; the ribbon keeps the one it had, or lies across z.
    const float pp = Dot(p, p);
    if (!(pp > 0.0f) || !std::isfinite(pp)) {
        p = Dot(temp->plane_normal, temp->plane_normal) > 0.0f ? temp->plane_normal : kPlaneZ;
    }
    temp->plane_normal = p;
}

void GetTrailVertex3D(CPointVector3* a, CPointVector3* b, TRAIL_RENDER_TEMP* temp, float angle) {
    const CPointVector3 d = Unit(*b - *a);
    if (WantsNewPlane(d, temp)) {
        RenewPlane(d, temp, angle);
    }
    const CPointVector3& p = temp->plane_normal;
    const CPointVector3 step = Project(*b, p) - Project(*a, p);
    AdvanceNormal(Unit(InPlane(temp->to_plane, step)), temp);
    PlacePair3D(*a, temp);
}

void GetTrailVertex3DFirst(CPointVector3* a, CPointVector3* b, TRAIL_RENDER_TEMP* temp, float angle, CPointVector*) {
    const CPointVector3 d = Unit(*b - *a);
    temp->previous_direction = d;
    RenewPlane(d, temp, angle);
    const CPointVector3& p = temp->plane_normal;
    const CPointVector3 step = Project(*a, p) - Project(*a - d * kTailReach, p);
    const CPointVector u = Unit(InPlane(temp->to_plane, step));
    temp->normal = {u.y, -u.x};
    temp->first_normal = temp->normal;
    PlacePair3D(*a, temp);
}

void GetTrailSeparatedVertex3D(CPointVector3* a, CPointVector3* b, TRAIL_RENDER_TEMP* temp, float angle) {
    CPointVector3 d = Unit(*b - *a);
    if (WantsNewPlane(d, temp)) {
        CreateTrailPlane3D(&d, temp, angle);
    }
    CPointVector3 s;
    if (Dot(d, d) > 0.0f) {
        s.CrossAndNormalizeSteady(&d, &temp->plane_normal);
        s *= temp->half_width;
    }
    PlaceSeparated(*a, *b, s, temp);
}

void CalculateViewMatrix(KYREL_POSITION& eye, KYREL_POSITION& direction, KYREL_MATRIX& matrix) {
    CPointVector3 d{direction.x, direction.y, direction.z};
    if (d.x == 0.0f && d.z == 0.0f && d.y != 0.0f) {
        // Looking straight up or down leaves no side for the up vector: tip the view a little.
        d = {0.0f, d.y > 0.0f ? kTippedUp : -kTippedUp, kTippedBack};
    }
    d = Unit(d);
    const CPointVector3 from{eye.x, eye.y, eye.z};
    const CPointVector3 at = from + d * kLookDistance;
    Kyrel_D3DXMatrixLookAtLH(&matrix, &from, &at, &kUp);
}

TRAIL_VECTOR* CreateVectorsForTrail(Context* context, TRAIL_FUNC_PARAM* param, TRAIL_VECTOR** out) {
    const int count = param->count;
    TRAIL_VECTOR* vectors = nullptr;
    if (count > 0 && param->points != nullptr) {
        vectors = reinterpret_cast<TRAIL_VECTOR*>(
            context->render_temporary.Get(static_cast<size_t>(count) * sizeof(TRAIL_VECTOR)));
        const auto* points = static_cast<const CPointVector*>(param->points);
        // The perpendicular of the step from point i to point i + 1.
        auto across = [&](int i) {
            const CPointVector u = Unit(points[i + 1] - points[i]);
            return CPointVector{u.y, -u.x};
        };
        for (int i = 0; i < count; ++i) {
            // A single point has no step, and so no side.
            CPointVector n{};
            if (count >= 2) {
                if (i == 0) {
                    n = across(0);
                } else if (i == count - 1) {
                    n = across(i - 1);
                } else {
                    const CPointVector before = across(i - 1);
                    n = Unit(before + across(i));
                    // A point where the list turns straight back has no sum: it keeps the side it came in on.
                    if (IsZero(n)) {
                        n = before;
                    }
                }
            }
            vectors[i] = {n.x, n.y, 1.0f};
        }
    }
    param->vectors = vectors;
    if (out != nullptr) {
        *out = vectors;
    }
    return vectors;
}

void GetTrailVertexes(int index, TRAIL_FUNC_PARAM* param) {
    if (param->vectors == nullptr || param->points == nullptr || index < 0 || index >= param->count) {
        return;
    }
    const TRAIL_VECTOR& vector = param->vectors[index];
    const float scale = param->width * vector.factor;
    const float ox = scale * vector.x;
    const float oy = scale * vector.y;
    if (!param->is_3d) {
        const CPointVector point = static_cast<const CPointVector*>(param->points)[index];
        param->vertex[0] = {point.x + ox, point.y + oy, 0.0f};
        param->vertex[1] = {point.x - ox, point.y - oy, 0.0f};
        return;
    }
    const CPointVector3 point = static_cast<const CPointVector3*>(param->points)[index];
    CPointVector3 offset{ox, oy, 0.0f};
    if (param->matrices != nullptr) {
        const float(&m)[3][3] = param->matrices[param->shared_matrix ? 0 : index];
        offset = {m[0][0] * ox + m[0][1] * oy, m[1][0] * ox + m[1][1] * oy, m[2][0] * ox + m[2][1] * oy};
    }
    param->vertex[0] = point + offset;
    param->vertex[1] = point - offset;
}

}  // namespace Quenvaro
