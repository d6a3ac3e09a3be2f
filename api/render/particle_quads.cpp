#include "render/particle_quads.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "emitter/library_camera.h"
#include "foundation/fast_trig.h"
#include "foundation/matrix.h"
#include "foundation/random.h"
#include "particles/particle_set.h"
#include "particles/render_locker.h"
#include "particles/render_position.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

using fast_trig_detail::Lanes;
using fast_trig_detail::Shuffle;
using fast_trig_detail::Splat;
using fast_trig_detail::ToLanes;

[[gnu::always_inline]] inline Lanes LoadLanes(const std::array<float, 4>& v) {
    Lanes lanes;
    std::memcpy(&lanes, v.data(), sizeof(lanes));
    return lanes;
}

[[gnu::always_inline]] inline Lanes LoadLanes(const CPointVector3& v) {
    return Lanes{v.x, v.y, v.z, 0.0f};
}

// Four corners given by their x, y and z lanes, stored in corner order.
[[gnu::always_inline]] inline void StoreCorners(PARTICLE_RECT* out, Lanes x, Lanes y, Lanes z) {
    const Lanes xy01 = Shuffle<0, 4, 1, 5>(x, y);
    const Lanes xy23 = Shuffle<2, 6, 3, 7>(x, y);
    const Lanes yz12 = Shuffle<1, 5, 2, 6>(y, z);
    const Lanes row0 = Shuffle<0, 1, 4, 2>(xy01, z);
    const Lanes row1 = Shuffle<0, 1, 4, 5>(yz12, xy23);
    const Lanes row2 = Shuffle<6, 2, 3, 7>(xy23, z);
    auto* bytes = reinterpret_cast<unsigned char*>(out->corners);
    std::memcpy(bytes, &row0, sizeof(row0));
    std::memcpy(bytes + sizeof(row0), &row1, sizeof(row1));
    std::memcpy(bytes + 2 * sizeof(row0), &row2, sizeof(row2));
}

// Four corners, one (x, y, z, unused) lane set each, stored in corner order: each store spills one float into
// the next corner, which the next store then writes.
[[gnu::always_inline]] inline void StoreCorners(PARTICLE_RECT* out, const Lanes (&corner)[4]) {
    constexpr size_t kCornerBytes = sizeof(KYREL_POSITION);
    auto* bytes = reinterpret_cast<unsigned char*>(out->corners);
    std::memcpy(bytes, &corner[0], sizeof(Lanes));
    std::memcpy(bytes + kCornerBytes, &corner[1], sizeof(Lanes));
    std::memcpy(bytes + 2 * kCornerBytes, &corner[2], sizeof(Lanes));
    std::memcpy(bytes + 3 * kCornerBytes, &corner[3], kCornerBytes);
}

constexpr CPointVector3 kAxisX{1.0f, 0.0f, 0.0f};
constexpr CPointVector3 kAxisY{0.0f, 1.0f, 0.0f};
constexpr CPointVector3 kAxisZ{0.0f, 0.0f, 1.0f};
// A direction of no length points nowhere; the quads laid along it stand upright instead.
constexpr CPointVector3 kDirectionOfNoLength = kAxisY;
// The quads of a 3-D scene look the way the library camera starts when the camera sits on the emitter.
constexpr CPointVector3 kViewOfNoLength = kAxisZ;
// A particle turn whose scalar part reaches this is no turn at all: its quad stays flat.
constexpr float kUnturned = 0.9999999f;
// How far every component of the view moves when the bound axis lies along it.
constexpr float kParallelNudge = 0.01f;
// A set whose orientation was never placed draws flat, as a plain 3-D emitter's quads face z.
constexpr int kFacingUnplaced = 2;
// The half-length of the probe quad that finds a scene builder's right and up vectors.
constexpr float kProbeHalfLength = 100.0f;

CPointVector3 Row(const KYREL_MATRIX& m, int row) {
    return {m.m[4 * row + 0], m.m[4 * row + 1], m.m[4 * row + 2]};
}

void SetRow(KYREL_MATRIX& m, int row, const CPointVector3& v) {
    m.m[4 * row + 0] = v.x;
    m.m[4 * row + 1] = v.y;
    m.m[4 * row + 2] = v.z;
}

// v scaled to length 1; false, leaving v alone, for a vector of no length (or one that is not a number).
bool Normalise(CPointVector3& v) {
    const float length = Length(v);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return false;
    }
    v *= 1.0f / length;
    return true;
}

// The unit vector a x b; never a draw from the effect's generator, so that an effect simulates the same whether
// or not the host draws it.
CPointVector3 CrossAcross(const CPointVector3& a, const CPointVector3& b) {
    CPointVector3 result;
    result.CrossAndNormalizeSteady(&a, &b);
    return result;
}

// The particle's direction of unit length.
CPointVector3 UnitDirection(const CPointVector3& direction) {
    CPointVector3 n = direction;
    return Normalise(n) ? n : kDirectionOfNoLength;
}

bool SameVectorPart(const KYREL_QUATERNION& p, const KYREL_QUATERNION& q) {
    return p.x == q.x && p.y == q.y && p.z == q.z;
}

// The rows of the rotation `q` into the set's matrix, unconditionally, and `q` as the quaternion it came from.
void RebuildRotation(DIMENSION_RENDER_TEMP& scratch, const KYREL_QUATERNION& q) {
    scratch.product = q;
    KyrelMatrixFromQuaternion(&scratch.rotation, q);
}

// p turned about `centre` by the rows of `m`.
CPointVector3 TurnAbout(const KYREL_MATRIX& m, const CPointVector3& centre, const CPointVector3& p) {
    const CPointVector3 d = p - centre;
    return {centre.x + d.x * m.m[0] + d.y * m.m[4] + d.z * m.m[8],
            centre.y + d.x * m.m[1] + d.y * m.m[5] + d.z * m.m[9],
            centre.z + d.x * m.m[2] + d.y * m.m[6] + d.z * m.m[10]};
}

void Store(KYREL_POSITION& corner, const CPointVector3& p) {
    corner = {p.x, p.y, p.z};
}

CPointVector3 Load(const KYREL_POSITION& corner) {
    return {corner.x, corner.y, corner.z};
}

// Corner k = anchor + a_k side + b_k height.
[[gnu::always_inline]] inline void Span(const CPointVector3& side, const CPointVector3& height, PARTICLE_RECT* out,
                                        const QUAD_CONTEXT* q) {
    const Lanes p = LoadLanes(q->anchor);
    const Lanes s = LoadLanes(side);
    const Lanes h = LoadLanes(height);
    Lanes corner[4];
    for (size_t k = 0; k < 4; ++k) {
        corner[k] = p + Splat(q->a[k]) * s + Splat(q->b[k]) * h;
    }
    StoreCorners(out, corner);
}

// The quad across the particle's direction d, its width along the unit side d x `bound`.
void SpanAlongDirection(const CPointVector3& bound, PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    const CPointVector3 d = UnitDirection(q->direction);
    CPointVector3 side;
    side = CrossAcross(d, bound);
    Span(side, d, out, q);
}

[[gnu::always_inline]] inline void FlatQuad(PARTICLE_RECT* out, const QUAD_CONTEXT* q) {
    const CPointVector3& p = q->anchor;
    StoreCorners(out, Splat(p.x) + LoadLanes(q->a), Splat(p.y) + LoadLanes(q->b), Splat(p.z));
}

// The common cache of the scene builders: the set's matrix stays while particles keep the same turn (by its
// vector part); otherwise `product` gives the new turn.
template <class Product>
void RefreshTurn(DIMENSION_RENDER_TEMP& scratch, const KYREL_QUATERNION& particle, Product product) {
    if (SameVectorPart(particle, scratch.last_particle_quaternion)) {
        return;
    }
    scratch.last_particle_quaternion = particle;
    RebuildRotation(scratch, product());
}

// The turn of the builders that use the particle's turn alone.
void RefreshOwnTurn(DIMENSION_RENDER_TEMP& scratch, const KYREL_QUATERNION& particle) {
    if (!SameVectorPart(particle, scratch.last_particle_quaternion)) {
        scratch.last_particle_quaternion = particle;
        scratch.MatrixFromQuaternion(&particle);
    }
}

// The moved-emitter builders: the set's turn o faces from the camera to the emitter, built again only when that
// view changed; `rows` fills the basis from the unit view.
template <class Rows>
void RefreshViewTurn(QUAD_CONTEXT* q, Rows rows) {
    DIMENSION_RENDER_TEMP& scratch = *q->scratch;
    const KYREL_QUATERNION& c = q->particle_rotation;
    const CPointVector3 view = q->emitter_position - q->camera_position;
    if (view == scratch.camera_direction) {
        RefreshTurn(scratch, c, [&] {
            KYREL_QUATERNION product;
            KyrelQuaternionMul(&product, &c, &scratch.orientation);
            return product;
        });
        return;
    }
    scratch.last_particle_quaternion = c;
    scratch.camera_direction = view;
    CPointVector3 n = view;
    if (!Normalise(n)) {
        n = kViewOfNoLength;
    }
    KYREL_MATRIX basis = kIdentityMatrix;
    CPointVector3 r[3];
    rows(n, r);
    for (int i = 0; i < 3; ++i) {
        SetRow(basis, i, r[i]);
    }
    KyrelQuaternionFromKyrelMatrix(&scratch.orientation, &basis);
    scratch.product = scratch.orientation;
    KYREL_QUATERNION product;
    KyrelQuaternionMul(&product, &c, &scratch.orientation);
    RebuildRotation(scratch, product);
}

}  // namespace

void RotateSurfaceOnVector(const CPointVector3& axis, PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    const CPointVector3 towards_camera = q->camera_position - q->anchor;
    CPointVector3 side;
    side = CrossAcross(towards_camera, axis);
    Span(side, axis, out, q);
}

void RotateVertexesOnVector(KYREL_MATRIX* basis, const CPointVector3* direction, PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    const CPointVector3 n = UnitDirection(*direction);
    CPointVector3 right;
    right = CrossAcross(kAxisY, n);
    const CPointVector3 up = Cross(n, right);
    SetRow(*basis, 0, right);
    SetRow(*basis, 1, up);
    SetRow(*basis, 2, n);
    Span(right, up, out, q);
}

namespace {

// The flat quad at anchor `p` with corner offsets `a` and `b`, turned about `e` by the rows of `m`; answers the
// turned quad's centre.
[[gnu::always_inline]] inline CPointVector3 TurnQuadAbout(const KYREL_MATRIX& m, const CPointVector3& e,
                                                          const CPointVector3& p, Lanes a, Lanes b,
                                                          PARTICLE_RECT* out) {
    // Each corner of the flat quad less the emitter, then the emitter plus the rows by those differences.
    const Lanes dx = (Splat(p.x) + a) - Splat(e.x);
    const Lanes dy = (Splat(p.y) + b) - Splat(e.y);
    const Lanes dz = Splat(p.z - e.z);
    const Lanes centre = LoadLanes(e);
    const Lanes r0{m.m[0], m.m[1], m.m[2], 0.0f};
    const Lanes r1{m.m[4], m.m[5], m.m[6], 0.0f};
    const Lanes r2{m.m[8], m.m[9], m.m[10], 0.0f};
    Lanes corner[4];
    for (size_t k = 0; k < 4; ++k) {
        corner[k] = centre + Splat(dx[k]) * r0 + Splat(dy[k]) * r1 + dz * r2;
    }
    StoreCorners(out, corner);
    const Lanes middle = (corner[0] + corner[2]) * Splat(0.5f);
    return {middle[0], middle[1], middle[2]};
}

}  // namespace

void RotateSurfaceByMatrix(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    q->anchor =
        TurnQuadAbout(q->scratch->rotation, q->emitter_position, q->anchor, LoadLanes(q->a), LoadLanes(q->b), out);
}

void OrientationX(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    const CPointVector3& p = q->anchor;
    StoreCorners(out, Splat(p.x), Splat(p.y) + LoadLanes(q->b), Splat(p.z) + LoadLanes(q->a));
}

void OrientationY(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    const CPointVector3& p = q->anchor;
    StoreCorners(out, Splat(p.x) + LoadLanes(q->a), Splat(p.y), Splat(p.z) + LoadLanes(q->b));
}

void OrientationZ(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    FlatQuad(out, q);
}

void OrientationAxis(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    const KYREL_MATRIX& m = q->scratch->rotation;
    Span(Row(m, 0), Row(m, 1), out, q);
}

void OrientationCamera(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    Span(q->camera_right, q->camera_up, out, q);
}

void OrientationCameraX(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    RotateSurfaceOnVector(kAxisX, out, q);
}

void OrientationCameraY(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    RotateSurfaceOnVector(kAxisY, out, q);
}

void OrientationCameraZ(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    RotateSurfaceOnVector(kAxisZ, out, q);
}

void OrientationCameraAxis(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    const CPointVector3 axis = q->scratch->orientation_axis;
    RotateSurfaceOnVector(axis, out, q);
}

void OrientationDirection(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    // The basis is the particle's own: the set's matrix stays for the builders that cache it.
    KYREL_MATRIX basis = kIdentityMatrix;
    const CPointVector3 direction = q->direction;
    RotateVertexesOnVector(&basis, &direction, out, q);
}

void Orientation2D(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    const CPointVector3& p = q->anchor;
    StoreCorners(out, Splat(p.x) + LoadLanes(q->a), Splat(p.y) - LoadLanes(q->b), Splat(p.z));
}

void OrientationDirectionX(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    SpanAlongDirection(kAxisX, out, q);
}

void OrientationDirectionY(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    SpanAlongDirection(kAxisY, out, q);
}

void OrientationDirectionZ(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    SpanAlongDirection(kAxisZ, out, q);
}

void OrientationDirectionAxis(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    const CPointVector3 axis = q->scratch->orientation_axis;
    SpanAlongDirection(axis, out, q);
}

void OrientationDirectionCamera(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    CPointVector3 towards_camera = q->camera_position - q->anchor;
    // A particle on the camera has no way towards it; the cross product's nudge then picks a side.
    Normalise(towards_camera);
    SpanAlongDirection(towards_camera, out, q);
}

void OrientationDirectionWithoutAxis(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    const CPointVector3 d = UnitDirection(q->direction);
    CPointVector3 side;
    side = CrossAcross(kAxisY, d);
    Span(side, d, out, q);
}

void OrientationCameraAdvanced(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    CPointVector3 view = q->anchor - q->camera_position;
    Normalise(view);
    KP_VECTOR3 horizontal(view.z, 0.0f, -view.x);
    // Straight above or below the camera every horizontal is as good: keep the width along x, as a quad
    // seen from the front has it.
    if (horizontal.x == 0.0f && horizontal.z == 0.0f) {
        horizontal = KP_VECTOR3(1.0f, 0.0f, 0.0f);
    }
    const KP_VECTOR3 n(view);
    KP_VECTOR3 up;
    up.CrossAndNormalize(&n, &horizontal);
    CPointVector3 side(horizontal.x, horizontal.y, horizontal.z);
    Normalise(side);
    Span(side, CPointVector3(up.x, up.y, up.z), out, q);
}

namespace {

[[gnu::always_inline]] inline void SurfaceByAxisZ(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    const KYREL_QUATERNION& c = q->particle_rotation;
    if (c.w >= kUnturned) {
        FlatQuad(out, q);
        return;
    }
    RefreshOwnTurn(*q->scratch, c);
    RotateSurfaceByMatrix(out, q);
}

}  // namespace

void OrientationSurfaceByAxisZ(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    SurfaceByAxisZ(out, q);
}

void OrientationSurfaceByAxis(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    DIMENSION_RENDER_TEMP& scratch = *q->scratch;
    const KYREL_QUATERNION& c = q->particle_rotation;
    RefreshTurn(scratch, c, [&] {
        KYREL_QUATERNION product;
        KyrelQuaternionMul(&product, &scratch.orientation, &c);
        return product;
    });
    RotateSurfaceByMatrix(out, q);
}

void OrientationSurfaceByCamera(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    DIMENSION_RENDER_TEMP& scratch = *q->scratch;
    const KYREL_QUATERNION& c = q->particle_rotation;
    RefreshTurn(scratch, c, [&] {
        KYREL_QUATERNION product;
        KyrelQuaternionMul(&product, &c, &scratch.orientation);
        return product;
    });
    RotateSurfaceByMatrix(out, q);
}

void OrientationSurfaceByAxisZ_Direction(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    const KYREL_QUATERNION& c = q->particle_rotation;
    KYREL_MATRIX basis = kIdentityMatrix;
    if (c.w >= kUnturned) {
        const CPointVector3 direction = q->direction;
        RotateVertexesOnVector(&basis, &direction, out, q);
        return;
    }
    DIMENSION_RENDER_TEMP& scratch = *q->scratch;
    RefreshOwnTurn(scratch, c);
    const KYREL_MATRIX& m = scratch.rotation;
    q->anchor = TurnAbout(m, q->emitter_position, q->anchor);
    const CPointVector3& d = q->direction;
    const CPointVector3 turned = Row(m, 0) * d.x + Row(m, 1) * d.y + Row(m, 2) * d.z;
    RotateVertexesOnVector(&basis, &turned, out, q);
}

void OrientationSurfaceByCameraWithMovedEmitter(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    RefreshViewTurn(q, [](const CPointVector3& n, CPointVector3(&r)[3]) {
        r[0] = CrossAcross(kAxisY, n);
        r[1] = Cross(n, r[0]);
        r[2] = n;
    });
    RotateSurfaceByMatrix(out, q);
}

void OrientationSurfaceByCameraAxisWithMovedEmitter(PARTICLE_RECT* out, QUAD_CONTEXT* q) {
    const CPointVector3 axis = q->scratch->orientation_axis;
    RefreshViewTurn(q, [&axis](const CPointVector3& n, CPointVector3(&r)[3]) {
        r[0] = Cross(axis, n);
        if (r[0] == CPointVector3()) {
            const CPointVector3 nudged(n.x - kParallelNudge, n.y - kParallelNudge, n.z - kParallelNudge);
            r[0] = Cross(axis, nudged);
        }
        r[1] = axis;
        r[2] = Cross(r[0], axis);
    });
    RotateSurfaceByMatrix(out, q);
}

const std::array<QuadBuilder, kOrientationCount> function_orientation = {
    &OrientationX,
    &OrientationY,
    &OrientationZ,
    &OrientationAxis,
    &OrientationCamera,
    &OrientationCameraX,
    &OrientationCameraY,
    &OrientationCameraZ,
    &OrientationCameraAxis,
    &OrientationDirection,
    &Orientation2D,
    &OrientationDirectionX,
    &OrientationDirectionY,
    &OrientationDirectionZ,
    &OrientationDirectionAxis,
    &OrientationDirectionCamera,
    &OrientationDirectionWithoutAxis,
    &OrientationCameraAdvanced,
};

const std::array<QuadBuilder, kSceneOrientationCount> function_orientation_3d_scene = {
    &OrientationSurfaceByAxisZ,
    &OrientationSurfaceByAxis,
    &OrientationSurfaceByCamera,
    &OrientationSurfaceByAxisZ_Direction,
    &OrientationSurfaceByCameraWithMovedEmitter,
    &OrientationSurfaceByCameraAxisWithMovedEmitter,
};

namespace {

// The layout of one quad, inlined into the runs; `s` and `c` are the fast sine and cosine of its angle.
[[gnu::always_inline]] inline void LayOutOne(const KYREL_PARTICLE& particle, const KYREL_TEXTURE* frame, bool pivot,
                                             float s, float c, QUAD_CONTEXT* q) {
    q->anchor = {particle.x, particle.y, particle.z};
    // A frame without a width has no pixels to measure by: it is drawn as a square, whole frame.
    const bool measured = frame != nullptr && frame->source_width > 0;
    const float source_width = measured ? static_cast<float>(frame->source_width) : 1.0f;
    const float source_height = measured ? static_cast<float>(frame->source_height) : 1.0f;
    const float kx = particle.size / source_width;
    const float ky = kx * particle.size_factor;
    const float half_width = particle.size * 0.5f;
    const float half_height = source_height * ky * 0.5f;
    float left = -half_width;
    float top = -half_height;
    float width = source_width;
    float height = source_height;
    if (measured) {
        left = static_cast<float>(frame->source_offset_x) * kx - half_width;
        top = static_cast<float>(frame->source_offset_y) * ky - half_height;
        if (pivot) {
            left -= frame->pivot_x * kx;
            top -= frame->pivot_y * ky;
        }
        width = static_cast<float>(frame->trimmed_width);
        height = static_cast<float>(frame->trimmed_height);
    }
    const float right = left + width * kx;
    const float bottom = top + height * ky;
    const float u[4] = {left, right, right, left};
    const float v[4] = {top, top, bottom, bottom};
    for (size_t k = 0; k < 4; ++k) {
        q->a[k] = u[k] * c + v[k] * s;
        q->b[k] = u[k] * s - v[k] * c;
    }
}

}  // namespace

void LayOutQuad(const KYREL_PARTICLE& particle, const KYREL_TEXTURE* frame, bool pivot, QUAD_CONTEXT* q) {
    float s;
    float c;
    sincosf_fast(particle.angle * M_PI_180f, s, c);
    LayOutOne(particle, frame, pivot, s, c, q);
}

void FinishQuad(bool pivot, int axis, uint32_t colour, QUAD_CONTEXT* q, PARTICLE_RECT* out) {
    const int scene = q->scratch->scene_index;
    if (scene >= 0 && scene < kSceneOrientationCount) {
        function_orientation_3d_scene[static_cast<size_t>(scene)](out, q);
    } else {
        const int index = q->scratch->orientation_index;
        const int chosen = index >= 0 && index < kOrientationCount ? index : kFacingUnplaced;
        function_orientation[static_cast<size_t>(chosen)](out, q);
    }
    if (pivot) {
        q->anchor = (Load(out->corners[0]) + Load(out->corners[2])) * 0.5f;
    }
    if (axis >= 0 && axis < kAxisConventionCount) {
        function_correct_particle_vertex_axis[static_cast<size_t>(axis)](out);
    }
    out->colour = colour;
}

bool GetParticleVectorsRightUpFor3DScene(int scene_index, QUAD_CONTEXT* q, KYREL_POSITION* right, KYREL_POSITION* up) {
    if (scene_index < 0 || scene_index >= kSceneOrientationCount) {
        return false;
    }
    q->anchor = {};
    q->a = {-kProbeHalfLength, kProbeHalfLength, 0.0f, 0.0f};
    q->b = {0.0f, 0.0f, -kProbeHalfLength, kProbeHalfLength};
    PARTICLE_RECT probe{};
    function_orientation_3d_scene[static_cast<size_t>(scene_index)](&probe, q);
    // Differences of opposite probe corners: the turn about the emitter moves every corner alike, and a
    // direction must not depend on where the emitter stands.
    CPointVector3 r = Load(probe.corners[1]) - Load(probe.corners[0]);
    CPointVector3 u = Load(probe.corners[3]) - Load(probe.corners[2]);
    Normalise(r);
    Normalise(u);
    Store(*right, r);
    Store(*up, u);
    return true;
}

namespace {

using fast_trig_detail::LaneBits;
using fast_trig_detail::Select;

constexpr size_t kQuadBlock = 4;

// Whether every lane holds a finite number: x - x is 0 for those alone.
[[gnu::always_inline]] inline bool AllFinite(Lanes x) {
    const LaneBits finite = (x - x) == Splat(0.0f);  // NOLINT(misc-redundant-expression)
    return (finite[0] & finite[1] & finite[2] & finite[3]) != 0;
}
// A lane mask that is set has every bit set, as the lane comparisons leave it.
constexpr int32_t kLaneSet = -1;

// What the layout reads of the frames of a block of four quads, converted to floats, lane i for quad i. A
// missing or sizeless frame reads as a square of side 1 with nothing trimmed and no pivot, and is marked
// unmeasured.
struct FRAME_LANES {
    LaneBits measured;
    Lanes source_width;
    Lanes source_height;
    Lanes offset_x;
    Lanes offset_y;
    Lanes trimmed_width;
    Lanes trimmed_height;
    Lanes pivot_x;
    Lanes pivot_y;
};

struct FRAME_FIELDS {
    int32_t measured = 0;
    int32_t source_width = 1;
    int32_t source_height = 1;
    int32_t offset_x = 0;
    int32_t offset_y = 0;
    int32_t trimmed_width = 1;
    int32_t trimmed_height = 1;
    float pivot_x = 0.0f;
    float pivot_y = 0.0f;
};

[[gnu::always_inline]] inline FRAME_FIELDS FieldsOf(const KYREL_TEXTURE* frame) {
    FRAME_FIELDS f;
    if (frame != nullptr && frame->source_width > 0) {
        f = {kLaneSet,
             frame->source_width,
             frame->source_height,
             frame->source_offset_x,
             frame->source_offset_y,
             frame->trimmed_width,
             frame->trimmed_height,
             frame->pivot_x,
             frame->pivot_y};
    }
    return f;
}

// Every lane from one frame: a block whose quads share a frame, as whole runs of an unanimated set do.
FRAME_LANES SplatFrame(const KYREL_TEXTURE* frame) {
    const FRAME_FIELDS f = FieldsOf(frame);
    return {LaneBits{f.measured, f.measured, f.measured, f.measured},
            Splat(static_cast<float>(f.source_width)),
            Splat(static_cast<float>(f.source_height)),
            Splat(static_cast<float>(f.offset_x)),
            Splat(static_cast<float>(f.offset_y)),
            Splat(static_cast<float>(f.trimmed_width)),
            Splat(static_cast<float>(f.trimmed_height)),
            Splat(f.pivot_x),
            Splat(f.pivot_y)};
}

FRAME_LANES GatherFrames(const KYREL_TEXTURE* const (&frame)[kQuadBlock]) {
    FRAME_FIELDS f[kQuadBlock];
    for (size_t i = 0; i < kQuadBlock; ++i) {
        f[i] = FieldsOf(frame[i]);
    }
    const auto ints = [&f](int32_t FRAME_FIELDS::*field) {
        return ToLanes(LaneBits{f[0].*field, f[1].*field, f[2].*field, f[3].*field});
    };
    return {LaneBits{f[0].measured, f[1].measured, f[2].measured, f[3].measured},
            ints(&FRAME_FIELDS::source_width),
            ints(&FRAME_FIELDS::source_height),
            ints(&FRAME_FIELDS::offset_x),
            ints(&FRAME_FIELDS::offset_y),
            ints(&FRAME_FIELDS::trimmed_width),
            ints(&FRAME_FIELDS::trimmed_height),
            Lanes{f[0].pivot_x, f[1].pivot_x, f[2].pivot_x, f[3].pivot_x},
            Lanes{f[0].pivot_y, f[1].pivot_y, f[2].pivot_y, f[3].pivot_y}};
}

// The lanes of rows r0 to r3 turned into columns.
[[gnu::always_inline]] inline void Transpose(Lanes& r0, Lanes& r1, Lanes& r2, Lanes& r3) {
    const Lanes t0 = Shuffle<0, 4, 1, 5>(r0, r1);
    const Lanes t1 = Shuffle<0, 4, 1, 5>(r2, r3);
    const Lanes t2 = Shuffle<2, 6, 3, 7>(r0, r1);
    const Lanes t3 = Shuffle<2, 6, 3, 7>(r2, r3);
    r0 = Shuffle<0, 1, 4, 5>(t0, t1);
    r1 = Shuffle<2, 3, 6, 7>(t0, t1);
    r2 = Shuffle<0, 1, 4, 5>(t2, t3);
    r3 = Shuffle<2, 3, 6, 7>(t2, t3);
}

// The layouts of a block of four quads side by side, lane i for quad i. Each lane takes the operations of
// `LayOutOne` (the general form) or of the whole, unpinned frame (the plain form) in their order, so that
// they agree to the bit; the plain form differs only for a frame without a size, which it lays out with the
// trimmed form's arithmetic at offset 0.
template <bool kGeneral, bool kAllMeasured = false>
[[gnu::always_inline]] inline void LayOutLanes(const KYREL_PARTICLE* const (&particle)[kQuadBlock],
                                               const FRAME_LANES& frame, bool pivot, Lanes s, Lanes c,
                                               Lanes (&a)[kQuadBlock], Lanes (&b)[kQuadBlock]) {
    const Lanes size{particle[0]->size, particle[1]->size, particle[2]->size, particle[3]->size};
    const Lanes size_factor{particle[0]->size_factor, particle[1]->size_factor, particle[2]->size_factor,
                            particle[3]->size_factor};
    const Lanes kx = size / frame.source_width;
    const Lanes ky = kx * size_factor;
    Lanes left;
    Lanes top;
    Lanes right;
    Lanes bottom;
    if constexpr (kGeneral) {
        const Lanes half_width = size * Splat(0.5f);
        const Lanes half_height = frame.source_height * ky * Splat(0.5f);
        Lanes trimmed_left = frame.offset_x * kx - half_width;
        Lanes trimmed_top = frame.offset_y * ky - half_height;
        if (pivot) {
            trimmed_left = trimmed_left - frame.pivot_x * kx;
            trimmed_top = trimmed_top - frame.pivot_y * ky;
        }
        if constexpr (kAllMeasured) {
            // Every lane takes the side a selection by the measured mask would take.
            left = trimmed_left;
            top = trimmed_top;
            right = left + frame.trimmed_width * kx;
            bottom = top + frame.trimmed_height * ky;
        } else {
            left = Select(frame.measured, trimmed_left, -half_width);
            top = Select(frame.measured, trimmed_top, -half_height);
            right = left + Select(frame.measured, frame.trimmed_width, frame.source_width) * kx;
            bottom = top + Select(frame.measured, frame.trimmed_height, frame.source_height) * ky;
        }
    } else {
        left = Splat(0.0f) * kx - size * Splat(0.5f);
        top = Splat(0.0f) * ky - frame.source_height * ky * Splat(0.5f);
        right = left + frame.source_width * kx;
        bottom = top + frame.source_height * ky;
    }
    const Lanes left_c = left * c;
    const Lanes right_c = right * c;
    const Lanes left_s = left * s;
    const Lanes right_s = right * s;
    const Lanes top_c = top * c;
    const Lanes bottom_c = bottom * c;
    const Lanes top_s = top * s;
    const Lanes bottom_s = bottom * s;
    Lanes a0 = left_c + top_s;
    Lanes a1 = right_c + top_s;
    Lanes a2 = right_c + bottom_s;
    Lanes a3 = left_c + bottom_s;
    Lanes b0 = left_s - top_c;
    Lanes b1 = right_s - top_c;
    Lanes b2 = right_s - bottom_c;
    Lanes b3 = left_s - bottom_c;
    Transpose(a0, a1, a2, a3);
    Transpose(b0, b1, b2, b3);
    a[0] = a0;
    a[1] = a1;
    a[2] = a2;
    a[3] = a3;
    b[0] = b0;
    b[1] = b1;
    b[2] = b2;
    b[3] = b3;
}

// The same layouts, written into the first `n` records of `block`.
template <bool kGeneral>
[[gnu::always_inline]] inline void LayOutBlock(const KYREL_PARTICLE* const (&particle)[kQuadBlock],
                                               const FRAME_LANES& frame, bool pivot, Lanes s, Lanes c,
                                               QUAD_CONTEXT* block, size_t n) {
    Lanes a[kQuadBlock];
    Lanes b[kQuadBlock];
    LayOutLanes<kGeneral>(particle, frame, pivot, s, c, a, b);
    for (size_t i = 0; i < n; ++i) {
        block[i].anchor = {particle[i]->x, particle[i]->y, particle[i]->z};
        std::memcpy(block[i].a.data(), &a[i], sizeof(Lanes));
        std::memcpy(block[i].b.data(), &b[i], sizeof(Lanes));
    }
}

// One facing over a whole run: the table below is consulted once per run, not once per quad.
template <bool kGeneral, QuadBuilder kBuild, bool kScene = false>
void BuildRun(const QUAD_RUN& run, QUAD_CONTEXT* q, PARTICLE_RECT* out) {
    const size_t count = run.particles.size();
    // The library's own convention needs no conversion.
    const CorrectVertexFunction convert = run.axis > KYREL_AXIS_pXpYpZ && run.axis < kAxisConventionCount
                                              ? function_correct_particle_vertex_axis[static_cast<size_t>(run.axis)]
                                              : nullptr;
    const bool pivot = kGeneral && run.pivot;
    // The flat scene facing reads nothing of a quad's record but its layout, turn, anchor and emitter: its
    // quads are built straight from the layout's lanes and the run's arrays, with no record per quad.
    constexpr bool kFlatScene = kScene && kBuild == &OrientationSurfaceByAxisZ;
    // The camera facing spans every quad by the same two vectors: it too is built from the lanes alone.
    constexpr bool kCameraSpan = !kScene && kBuild == &OrientationCamera;
    constexpr bool kFromLanes = kFlatScene || kCameraSpan;
    // The builders write only the anchor, which the layout sets again for every quad, so each slot of the
    // block takes the template once per run.
    std::array<QUAD_CONTEXT, kQuadBlock> block;
    if constexpr (!kFromLanes) {
        block.fill(*q);
    }
    [[maybe_unused]] Lanes a[kQuadBlock];
    [[maybe_unused]] Lanes b[kQuadBlock];
    // The run's fields held in locals: the stores of the corners go through bytes, after which the compiler would
    // read every field again.
    const KYREL_PARTICLE* const particles = run.particles.data();
    const KYREL_TEXTURE* const* const frames = run.frames;
    [[maybe_unused]] const KYREL_QUATERNION* const rotations = run.rotations;
    [[maybe_unused]] const CPointVector3* const shifts = run.anchor_shifts;
    [[maybe_unused]] const CPointVector3* const emitters = run.emitter_positions;
    [[maybe_unused]] CPointVector3* const centres = run.centres;
    [[maybe_unused]] const size_t out_stride = run.out_stride;
    [[maybe_unused]] const size_t centre_stride = run.centre_stride;
    [[maybe_unused]] unsigned char* const out_bytes = reinterpret_cast<unsigned char*>(out);
    [[maybe_unused]] const bool common_run =
        shifts != nullptr && rotations != nullptr && centres != nullptr && !pivot && convert == nullptr;
    // Held apart from the records written, so that their lanes are made once per run.
    const CPointVector3 camera_right = q->camera_right;
    const CPointVector3 camera_up = q->camera_up;
    // The converted fields of the frame the last block shared, kept while blocks go on sharing it.
    const KYREL_TEXTURE* shared_frame = nullptr;
    bool shared_known = false;
    FRAME_LANES shared{};
    for (size_t first = 0; first < count; first += kQuadBlock) {
        const size_t n = count - first < kQuadBlock ? count - first : kQuadBlock;
        // Lanes past the run's end repeat its first quad and are dropped; the turns go two at a time, as a pair
        // costs the lanes of one.
        const KYREL_PARTICLE* particle[kQuadBlock];
        const KYREL_TEXTURE* frame[kQuadBlock];
        for (size_t i = 0; i < kQuadBlock; ++i) {
            const size_t p = first + (i < n ? i : 0);
            particle[i] = &particles[p];
            frame[i] = frames != nullptr ? frames[p] : nullptr;
        }
        // The sines of the four angles in one set of lanes and their cosines in another: per lane the operations
        // of the scalar pair, so the same bits. Lanes past the run's end repeat its first quad's angle.
        const Lanes angle =
            Lanes{particle[0]->angle, particle[1]->angle, particle[2]->angle, particle[3]->angle} * Splat(M_PI_180f);
        Lanes sine;
        Lanes cosine;
        if (AllFinite(angle)) [[likely]] {
            sine = fast_trig_detail::SineOfLanes(angle);
            cosine = fast_trig_detail::SineOfLanes(angle + Splat(fast_trig_detail::kHalfPi));
        } else {
            for (size_t i = 0; i < kQuadBlock; ++i) {
                float s;
                float c;
                sincosf_fast(angle[i], s, c);
                sine[i] = s;
                cosine[i] = c;
            }
        }
        if (frame[0] == frame[1] && frame[0] == frame[2] && frame[0] == frame[3]) {
            if (frame[0] != shared_frame || !shared_known) {
                shared_frame = frame[0];
                shared_known = true;
                shared = SplatFrame(frame[0]);
            }
            if constexpr (kFromLanes) {
                if (shared.measured[0] != 0) {
                    LayOutLanes<kGeneral, true>(particle, shared, pivot, sine, cosine, a, b);
                } else {
                    LayOutLanes<kGeneral>(particle, shared, pivot, sine, cosine, a, b);
                }
            } else {
                LayOutBlock<kGeneral>(particle, shared, pivot, sine, cosine, block.data(), n);
            }
        } else if constexpr (kFromLanes) {
            LayOutLanes<kGeneral>(particle, GatherFrames(frame), pivot, sine, cosine, a, b);
        } else {
            LayOutBlock<kGeneral>(particle, GatherFrames(frame), pivot, sine, cosine, block.data(), n);
        }
        // What every quad built from the lanes ends with: its centre moved to the pivot, the host's conversion,
        // the colour, and the centre the sorter reads.
        [[maybe_unused]] const auto finish = [&](auto common, PARTICLE_RECT* rect, size_t p, CPointVector3 anchor)
            __attribute__((always_inline)) {
            constexpr bool kCommon = decltype(common)::value;
            if (!kCommon && pivot) {
                anchor = (Load(rect->corners[0]) + Load(rect->corners[2])) * 0.5f;
            }
            if (!kCommon && convert != nullptr) {
                convert(rect);
            }
            rect->colour = particles[p].colour;
            if (kCommon || centres != nullptr) {
                *reinterpret_cast<CPointVector3*>(reinterpret_cast<unsigned char*>(centres) + p * centre_stride) =
                    anchor;
            }
        };
        if constexpr (kFlatScene) {
            DIMENSION_RENDER_TEMP& scratch = *q->scratch;
            // `common` promises what the set's own gathering always gives: shifts, turns and centres, no pivot and no
            // conversion.
            const auto build = [&](auto common, size_t i) __attribute__((always_inline)) {
                constexpr bool kCommon = decltype(common)::value;
                const size_t p = first + i;
                auto* rect = reinterpret_cast<PARTICLE_RECT*>(out_bytes + p * out_stride);
                CPointVector3 anchor{particle[i]->x, particle[i]->y, particle[i]->z};
                if (kCommon || shifts != nullptr) {
                    anchor += shifts[p];
                }
                const KYREL_QUATERNION& turn = kCommon || rotations != nullptr ? rotations[p] : q->particle_rotation;
                if (turn.w >= kUnturned) {
                    StoreCorners(rect, Splat(anchor.x) + a[i], Splat(anchor.y) + b[i], Splat(anchor.z));
                } else {
                    RefreshOwnTurn(scratch, turn);
                    const CPointVector3& e = emitters != nullptr ? emitters[p] : q->emitter_position;
                    anchor = TurnQuadAbout(scratch.rotation, e, anchor, a[i], b[i], rect);
                }
                finish(common, rect, p, anchor);
            };
            // A whole block unrolled, so that its layout lanes stay in registers.
            if (n == kQuadBlock && common_run) {
                build(std::true_type{}, 0);
                build(std::true_type{}, 1);
                build(std::true_type{}, 2);
                build(std::true_type{}, 3);
            } else {
                for (size_t i = 0; i < n; ++i) {
                    build(std::false_type{}, i);
                }
            }
            continue;
        }
        if constexpr (kCameraSpan) {
            // Corner k at anchor + a_k right + b_k up, as `Span` adds them, with the lanes running over the
            // corners instead of over x, y and z.
            const auto build = [&](auto common, size_t i) __attribute__((always_inline)) {
                const size_t p = first + i;
                auto* rect = reinterpret_cast<PARTICLE_RECT*>(out_bytes + p * out_stride);
                const CPointVector3 anchor{particle[i]->x, particle[i]->y, particle[i]->z};
                StoreCorners(rect, Splat(anchor.x) + a[i] * Splat(camera_right.x) + b[i] * Splat(camera_up.x),
                             Splat(anchor.y) + a[i] * Splat(camera_right.y) + b[i] * Splat(camera_up.y),
                             Splat(anchor.z) + a[i] * Splat(camera_right.z) + b[i] * Splat(camera_up.z));
                finish(common, rect, p, anchor);
            };
            if (n == kQuadBlock && centres != nullptr && !pivot && convert == nullptr) {
                build(std::true_type{}, 0);
                build(std::true_type{}, 1);
                build(std::true_type{}, 2);
                build(std::true_type{}, 3);
            } else {
                for (size_t i = 0; i < n; ++i) {
                    build(std::false_type{}, i);
                }
            }
            continue;
        }
        for (size_t i = 0; i < n; ++i) {
            const size_t p = first + i;
            if (run.directions != nullptr) {
                block[i].direction = run.directions[p];
            }
            if constexpr (kScene) {
                if (run.rotations != nullptr) {
                    block[i].particle_rotation = run.rotations[p];
                }
                if (run.anchor_shifts != nullptr) {
                    block[i].anchor += run.anchor_shifts[p];
                }
                if (run.emitter_positions != nullptr) {
                    block[i].emitter_position = run.emitter_positions[p];
                }
            }
        }
        for (size_t i = 0; i < n; ++i) {
            const size_t p = first + i;
            auto* rect = reinterpret_cast<PARTICLE_RECT*>(reinterpret_cast<unsigned char*>(out) + p * run.out_stride);
            if constexpr (kBuild == &OrientationSurfaceByAxisZ) {
                SurfaceByAxisZ(rect, &block[i]);
            } else if constexpr (kBuild == &OrientationCamera) {
                Span(camera_right, camera_up, rect, &block[i]);
            } else {
                kBuild(rect, &block[i]);
            }
            if (pivot) {
                block[i].anchor = (Load(rect->corners[0]) + Load(rect->corners[2])) * 0.5f;
            }
            if (convert != nullptr) {
                convert(rect);
            }
            rect->colour = run.particles[p].colour;
            if (run.centres != nullptr) {
                *reinterpret_cast<CPointVector3*>(reinterpret_cast<unsigned char*>(run.centres) +
                                                  p * run.centre_stride) = block[i].anchor;
            }
        }
    }
}

using QuadRunBuilder = void (*)(const QUAD_RUN& run, QUAD_CONTEXT* q, PARTICLE_RECT* out);

template <bool kGeneral>
constexpr std::array<QuadRunBuilder, kOrientationCount> kRunBuilders = {
    &BuildRun<kGeneral, &OrientationX>,
    &BuildRun<kGeneral, &OrientationY>,
    &BuildRun<kGeneral, &OrientationZ>,
    &BuildRun<kGeneral, &OrientationAxis>,
    &BuildRun<kGeneral, &OrientationCamera>,
    &BuildRun<kGeneral, &OrientationCameraX>,
    &BuildRun<kGeneral, &OrientationCameraY>,
    &BuildRun<kGeneral, &OrientationCameraZ>,
    &BuildRun<kGeneral, &OrientationCameraAxis>,
    &BuildRun<kGeneral, &OrientationDirection>,
    &BuildRun<kGeneral, &Orientation2D>,
    &BuildRun<kGeneral, &OrientationDirectionX>,
    &BuildRun<kGeneral, &OrientationDirectionY>,
    &BuildRun<kGeneral, &OrientationDirectionZ>,
    &BuildRun<kGeneral, &OrientationDirectionAxis>,
    &BuildRun<kGeneral, &OrientationDirectionCamera>,
    &BuildRun<kGeneral, &OrientationDirectionWithoutAxis>,
    &BuildRun<kGeneral, &OrientationCameraAdvanced>,
};

// The scene facings over a run; plain arrays, one per layout form.
template <bool kGeneral>
std::array<QuadRunBuilder, kSceneOrientationCount> SceneRunBuilders() noexcept {
    return {&BuildRun<kGeneral, &OrientationSurfaceByAxisZ, true>,
            &BuildRun<kGeneral, &OrientationSurfaceByAxis, true>,
            &BuildRun<kGeneral, &OrientationSurfaceByCamera, true>,
            &BuildRun<kGeneral, &OrientationSurfaceByAxisZ_Direction, true>,
            &BuildRun<kGeneral, &OrientationSurfaceByCameraWithMovedEmitter, true>,
            &BuildRun<kGeneral, &OrientationSurfaceByCameraAxisWithMovedEmitter, true>};
}

const std::array<QuadRunBuilder, kSceneOrientationCount> kScenePlainRuns = SceneRunBuilders<false>();
const std::array<QuadRunBuilder, kSceneOrientationCount> kSceneGeneralRuns = SceneRunBuilders<true>();

}  // namespace

bool FacingReadsDirection(const DIMENSION_RENDER_TEMP& scratch) {
    const int scene = scratch.scene_index;
    if (scene >= 0 && scene < kSceneOrientationCount) {
        return function_orientation_3d_scene[static_cast<size_t>(scene)] == &OrientationSurfaceByAxisZ_Direction;
    }
    const int index = scratch.orientation_index;
    const QuadBuilder build =
        function_orientation[static_cast<size_t>(index >= 0 && index < kOrientationCount ? index : kFacingUnplaced)];
    return build == &OrientationDirection || build == &OrientationDirectionX || build == &OrientationDirectionY ||
           build == &OrientationDirectionZ || build == &OrientationDirectionAxis ||
           build == &OrientationDirectionCamera || build == &OrientationDirectionWithoutAxis;
}

void BuildQuadRun(const QUAD_RUN& run, bool untrimmed, QUAD_CONTEXT* q, PARTICLE_RECT* out) {
    const int scene = q->scratch->scene_index;
    if (scene >= 0 && scene < kSceneOrientationCount) {
        (untrimmed ? kScenePlainRuns : kSceneGeneralRuns)[static_cast<size_t>(scene)](run, q, out);
        return;
    }
    const int index = q->scratch->orientation_index;
    const size_t chosen = static_cast<size_t>(index >= 0 && index < kOrientationCount ? index : kFacingUnplaced);
    (untrimmed ? kRunBuilders<false> : kRunBuilders<true>)[chosen](run, q, out);
}

void FillQuadContext(CKyrelEmitter& emitter, CDimension& set, int index, QUAD_CONTEXT* q) {
    q->scratch = &set.render_temp;
    if (const CAMERA_DATA* camera = GetContext().render_camera) {
        q->camera_position = {camera->position.x, camera->position.y, camera->position.z};
        q->camera_right = {camera->right.x, camera->right.y, camera->right.z};
        q->camera_up = {camera->up.x, camera->up.y, camera->up.z};
    }
    q->emitter_position = {emitter.x, emitter.y, emitter.z};
    if (index < 0 || static_cast<size_t>(index) >= set.main.size()) {
        return;
    }
    const size_t slot = static_cast<size_t>(index);
    q->particle_rotation = set.main[slot].orientation;
    if (slot < set.orientation_direction.size()) {
        q->direction = set.orientation_direction[slot];
    }
}

void ApplyEmitterOffset(CKyrelEmitter& emitter, const CDimension& set, int index, QUAD_CONTEXT* q) {
    if (index < 0 || static_cast<size_t>(index) >= set.emitter_offset.size() ||
        static_cast<size_t>(index) >= set.main.size()) {
        return;
    }
    CPointVector3 offset = set.emitter_offset[static_cast<size_t>(index)];
    if (set.main[static_cast<size_t>(index)].IsWorldPlaced()) {
        q->anchor += offset;
        q->emitter_position = offset;
        return;
    }
    const float scale =
        set.render_position != nullptr ? set.render_position->absolute_scale : emitter.GetEmitterScaleAbsolute();
    offset *= scale;
    q->anchor += offset;
    q->emitter_position += offset;
}

namespace {

// The context of the work context's locked particle. False when nothing is locked.
bool FillFromLocker(QUAD_CONTEXT* q, bool& pivot) {
    const RENDER_LOCKER* locker = GetContext().active_locker;
    if (locker == nullptr || locker->dimension == nullptr || locker->emitter == nullptr) {
        return false;
    }
    CDimension& set = *locker->dimension;
    pivot = set.particles != nullptr && set.particles->flags.pivot;
    FillQuadContext(*locker->emitter, set, locker->particle_index, q);
    return true;
}

// The emitter offset of the locked particle (see `ApplyEmitterOffset`).
void ApplyLockedEmitterOffset(QUAD_CONTEXT* q) {
    const RENDER_LOCKER* locker = GetContext().active_locker;
    ApplyEmitterOffset(*locker->emitter, *locker->dimension, locker->particle_index, q);
}

}  // namespace

void GetParticleVertexes(const KYREL_PARTICLE* particle, const KYREL_TEXTURE* frame, PARTICLE_RECT* out,
                         CPointVector3* centre) {
    QUAD_CONTEXT q;
    bool pivot = false;
    if (!FillFromLocker(&q, pivot)) {
        return;
    }
    LayOutQuad(*particle, frame, pivot, &q);
    if (q.scratch->scene_index != kNoSceneOrientation) {
        ApplyLockedEmitterOffset(&q);
    }
    FinishQuad(pivot, GetContext().inverse_axis, particle->colour, &q, out);
    if (centre != nullptr) {
        *centre = q.anchor;
    }
}

bool GetParticleVectorsRightUpFor3DScene(int scene_index, KYREL_POSITION* right, KYREL_POSITION* up) {
    QUAD_CONTEXT q;
    bool pivot = false;
    if (!FillFromLocker(&q, pivot)) {
        return false;
    }
    return GetParticleVectorsRightUpFor3DScene(scene_index, &q, right, up);
}

}  // namespace Quenvaro
