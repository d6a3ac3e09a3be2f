#include "foundation/matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/fast_trig.h"
#include "foundation/random.h"
#include "foundation/stream.h"

namespace Quenvaro {

namespace {

constexpr int kDimension = 4;
constexpr int kRotationDimension = 3;
// How far the target moves on each axis when the two directions of a rotation are parallel.
constexpr float kParallelNudge = 0.01f;
// Below this distance of the cosine from -1 the rotation between two vectors is built without dividing by it.
constexpr float kNearlyOpposite = 1e-3f;
// Below these cosines the axis and the target are taken as opposite, and the turn between them as a half
// turn about a fixed axis.
constexpr float kOppositeWithTarget = -0.999f;
constexpr float kOppositeWithUp = -0.9999f;
// A rotation snaps to no turn while 100 times each watched matrix element stays this close to identity.
constexpr float kAlmostIdentityPercent = 100.0f;
constexpr float kAlmostIdentityTolerance = 1.0f;
// Components of the turned y axis (times 100) below this carry no angle of their own.
constexpr float kAngleComponentFloor = 0.01f;
constexpr float kAnglePercent = 100.0f;
constexpr float kDegreesPerTurn = 360.0f;
constexpr float kLargestKeptAngle = 359.99f;
constexpr double kQuarterTurnDegrees = 90.0;

float& At(KYREL_MATRIX* m, int row, int column) {
    return m->m[kDimension * row + column];
}

float At(const KYREL_MATRIX* m, int row, int column) {
    return m->m[kDimension * row + column];
}

// Scales v by one reciprocal of its length; false for a vector without one.
bool NormalizeDirection(CPointVector3& v) {
    const float length = Length(v);
    if (!(length > 0.0f) || std::isinf(length)) {
        return false;
    }
    v *= 1.0f / length;
    return true;
}

// The rotation taking the unit vector f to the unit vector t, by Rodrigues' formula about f x t; a half turn
// about a vector across f when they are exactly opposite.
void TurnBetween(KYREL_MATRIX* m, const CPointVector3& f, const CPointVector3& t) {
    CPointVector3 axis = Cross(f, t);
    const float sine = Length(axis);
    const float cosine = Dot(f, t);
    if (!NormalizeDirection(axis)) {
        axis.Perpendicular(&f);
        NormalizeDirection(axis);
    }
    const float angle = std::atan2(sine, cosine);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float k[kRotationDimension] = {axis.x, axis.y, axis.z};
    // s times the cross-product matrix of the axis.
    const float skew[kRotationDimension][kRotationDimension] = {
        {0.0f, -axis.z, axis.y}, {axis.z, 0.0f, -axis.x}, {-axis.y, axis.x, 0.0f}};
    for (int r = 0; r < kRotationDimension; ++r) {
        for (int col = 0; col < kRotationDimension; ++col) {
            At(m, r, col) = (r == col ? c : 0.0f) + s * skew[r][col] + (1.0f - c) * k[r] * k[col];
        }
    }
}

// The unit quaternion of a turn of `degrees` about `axis`, the half angle taken by the fast sine and cosine.
KYREL_QUATERNION QuaternionOfAxisAngle(const CPointVector3& axis, float degrees) {
    const float half = degrees * M_PI_180f * 0.5f;
    const float sine = sinf_fast(half);
    KYREL_QUATERNION q = {axis.x * sine, axis.y * sine, axis.z * sine, cosf_fast(half)};
    KyrelQuaternionNormalize(&q);
    return q;
}

// The half turn taking `axis` to `target` when they point opposite ways: about the target's components
// rotated one place, which lies across an axis-aligned target. A target off the axes gets that vector with its
// part along the target removed, so the turn still lands the axis on the target.
KYREL_QUATERNION HalfTurnAcross(const CPointVector3& target) {
    CPointVector3 across(target.y, target.z, target.x);
    const float along = Dot(across, target);
    if (along != 0.0f) {
        const float target_square = Dot(target, target);
        if (target_square > 0.0f) {
            across -= target * (along / target_square);
        }
        if (!NormalizeDirection(across)) {
            across.Perpendicular(&target);
            NormalizeDirection(across);
        }
    }
    return {across.x, across.y, across.z, 0.0f};
}

KYREL_QUATERNION Conjugate(const KYREL_QUATERNION& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// `target` null stands for the up axis, against which the opposite case is judged more strictly and turned
// about z.
KYREL_QUATERNION FromRotater(const ROTATER& r, const CPointVector3* target) {
    constexpr CPointVector3 kUp(0.0f, 1.0f, 0.0f);
    constexpr KYREL_QUATERNION kHalfTurnAboutZ = {0.0f, 0.0f, 1.0f, 0.0f};
    const CPointVector3& axis = r.axis;
    const CPointVector3& v = target != nullptr ? *target : kUp;
    const float d = Dot(axis, v);
    KYREL_QUATERNION turn;
    if (d >= (target != nullptr ? kOppositeWithTarget : kOppositeWithUp)) {
        const float s = std::sqrt((d + 1.0f) / 2.0f);
        const CPointVector3 c = Cross(axis, v);
        const float twice_s = 2.0f * s;
        turn = {c.x / twice_s, c.y / twice_s, c.z / twice_s, s};
        KyrelQuaternionNormalize(&turn);
    } else {
        turn = target != nullptr ? HalfTurnAcross(v) : kHalfTurnAboutZ;
    }
    const KYREL_QUATERNION rotation = QuaternionOfAxisAngle(axis, r.angle);
    KYREL_QUATERNION q;
    KyrelQuaternionMul(&q, &turn, &rotation);
    return q;
}

// The first two rows of the rotation matrix of a unit quaternion.
struct RotationRows {
    float r00, r01, r02, r10, r11, r12;
};

RotationRows FirstRowsOf(const KYREL_QUATERNION& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - z * w),        2.0f * (x * z + y * w),
            2.0f * (x * y + z * w),        1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - x * w)};
}

bool WithinPercent(float value, float target) {
    const float percent = kAlmostIdentityPercent * value;
    return percent >= kAlmostIdentityPercent * target - kAlmostIdentityTolerance &&
           percent <= kAlmostIdentityPercent * target + kAlmostIdentityTolerance;
}

// Twice the angle whose cosine is w, in degrees; the argument is held to [-1, 1] because rounding can carry a
// unit quaternion's w just past 1.
double DoubleArcDegrees(float w) {
    return 2.0 * std::acos(std::clamp(static_cast<double>(w), -1.0, 1.0)) * M_PI_180;
}

float AngleInTurn(double degrees) {
    auto angle = static_cast<float>(degrees);
    if (angle < 0.0f) {
        angle += kDegreesPerTurn;
    } else if (angle >= kDegreesPerTurn) {
        angle -= kDegreesPerTurn;
    }
    return angle > kLargestKeptAngle ? 0.0f : angle;
}

}  // namespace

void ROTATER::Identity() {
    axis = CPointVector3(0.0f, 1.0f, 0.0f);
    angle = 0.0f;
}

ROTATER& ROTATER::operator=(const KYREL_QUATERNION& q) {
    CPointVector3 vector(q.x, q.y, q.z);
    const float r = Length(vector);
    if (r > 0.0f) {
        axis = CPointVector3(q.x / r, q.y / r, q.z / r);
    } else {
        axis = CPointVector3(0.0f, 1.0f, 0.0f);
    }
    angle = static_cast<float>(2.0 * std::atan2(static_cast<double>(r), static_cast<double>(q.w)) * M_PI_180);
    return *this;
}

void ROTATER::Serialize(CKyrelStream& stream) {
    stream.Transfer(axis.x, axis.y, axis.z, angle);
}

void ROTATER::Mul(KYREL_QUATERNION* q) {
    const KYREL_QUATERNION own = QuaternionOfAxisAngle(axis, angle);
    KYREL_QUATERNION product;
    KyrelQuaternionMul(&product, &own, q);
    *this = product;
}

void KyrelMatrixMul(KYREL_MATRIX* out, const KYREL_MATRIX* a, const KYREL_MATRIX* b) {
    KYREL_MATRIX product;
    for (int r = 0; r < kDimension; ++r) {
        for (int c = 0; c < kDimension; ++c) {
            float sum = At(a, r, 0) * At(b, 0, c);
            for (int k = 1; k < kDimension; ++k) {
                sum += At(a, r, k) * At(b, k, c);
            }
            At(&product, r, c) = sum;
        }
    }
    *out = product;
}

void KyrelMatrixFromVectors(KYREL_MATRIX* m, CPointVector3* from, CPointVector3* to) {
    *m = kIdentityMatrix;
    CPointVector3 f = *from;
    CPointVector3 t = *to;
    // A zero vector has no direction to turn from or to.
    if (!NormalizeDirection(f) || !NormalizeDirection(t)) {
        return;
    }
    const CPointVector3 target = t;
    CPointVector3 v = Cross(f, t);
    if (Dot(v, v) == 0.0f) {
        t = CPointVector3(t.x - kParallelNudge, t.y - kParallelNudge, t.z - kParallelNudge);
        v = Cross(f, t);
    }
    const float e = Dot(f, t);
    if (std::fabs(1.0f + e) < kNearlyOpposite) {
        // The formula divides by 1 + e, which has lost its precision here: directions a hair from opposite,
        // or exactly opposite ones the nudge did not move (a from whose components sum to 0), would give a
        // matrix that maps f onto t but is no rotation. Build the true turn instead.
        TurnBetween(m, f, target);
        return;
    }
    const float h = 1.0f / (1.0f + e);
    At(m, 0, 0) = e + h * v.x * v.x;
    At(m, 1, 1) = e + h * v.y * v.y;
    At(m, 2, 2) = e + h * v.z * v.z;
    At(m, 0, 1) = h * v.x * v.y - v.z;
    At(m, 1, 0) = h * v.x * v.y + v.z;
    At(m, 0, 2) = h * v.x * v.z + v.y;
    At(m, 2, 0) = h * v.x * v.z - v.y;
    At(m, 1, 2) = h * v.y * v.z - v.x;
    At(m, 2, 1) = h * v.y * v.z + v.x;
}

bool Invert(const float in[4][4], float out[4][4]) {
    for (int r = 0; r < kDimension; ++r) {
        for (int c = 0; c < kDimension; ++c) {
            out[r][c] = in[r][c];
        }
    }
    bool pivot_used[kDimension] = {};
    int pivot_rows[kDimension] = {};
    int pivot_columns[kDimension] = {};
    for (int step = 0; step < kDimension; ++step) {
        float largest = 0.0f;
        int row = -1;
        int column = -1;
        for (int r = 0; r < kDimension; ++r) {
            if (pivot_used[r]) {
                continue;
            }
            for (int c = 0; c < kDimension; ++c) {
                if (!pivot_used[c] && std::fabs(out[r][c]) > largest) {
                    largest = std::fabs(out[r][c]);
                    row = r;
                    column = c;
                }
            }
        }
        if (row < 0) {
            // Singular: nothing sensible is left to hand back, so the answer is plainly no matrix at all.
            for (int r = 0; r < kDimension; ++r) {
                for (int c = 0; c < kDimension; ++c) {
                    out[r][c] = 0.0f;
                }
            }
            return false;
        }
        pivot_used[column] = true;
        if (row != column) {
            for (int c = 0; c < kDimension; ++c) {
                std::swap(out[row][c], out[column][c]);
            }
        }
        pivot_rows[step] = row;
        pivot_columns[step] = column;
        const float pivot = out[column][column];
        out[column][column] = 1.0f;
        for (int c = 0; c < kDimension; ++c) {
            out[column][c] /= pivot;
        }
        for (int r = 0; r < kDimension; ++r) {
            if (r == column) {
                continue;
            }
            const float factor = out[r][column];
            out[r][column] = 0.0f;
            for (int c = 0; c < kDimension; ++c) {
                out[r][c] -= out[column][c] * factor;
            }
        }
    }
    for (int step = kDimension - 1; step >= 0; --step) {
        if (pivot_rows[step] != pivot_columns[step]) {
            for (int r = 0; r < kDimension; ++r) {
                std::swap(out[r][pivot_rows[step]], out[r][pivot_columns[step]]);
            }
        }
    }
    return true;
}

void KyrelQuaternionMul(KYREL_QUATERNION* out, const KYREL_QUATERNION* p, const KYREL_QUATERNION* q) {
    const KYREL_QUATERNION product = {
        p->w * q->x + p->x * q->w + p->y * q->z - p->z * q->y,
        p->w * q->y - p->x * q->z + p->y * q->w + p->z * q->x,
        p->w * q->z + p->x * q->y - p->y * q->x + p->z * q->w,
        p->w * q->w - p->x * q->x - p->y * q->y - p->z * q->z,
    };
    *out = product;
}

void KyrelQuaternionNormalize(KYREL_QUATERNION* q) {
    const float length = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
    if (!(length > 0.0f) || std::isinf(length)) {
        return;
    }
    const float reciprocal = 1.0f / length;
    q->x *= reciprocal;
    q->y *= reciprocal;
    q->z *= reciprocal;
    q->w *= reciprocal;
}

void KyrelQuaternionSerialize(KYREL_QUATERNION* q, CKyrelStream& stream) {
    stream.Transfer(q->x, q->y, q->z, q->w);
}

void KyrelQuaternionFromKyrelMatrix(KYREL_QUATERNION* q, KYREL_MATRIX* m) {
    const float trace = At(m, 0, 0) + At(m, 1, 1) + At(m, 2, 2);
    if (trace > 0.0f) {
        double s = std::sqrt(static_cast<double>(trace) + 1.0);
        q->w = static_cast<float>(s / 2.0);
        s = 0.5 / s;
        q->x = static_cast<float>((At(m, 2, 1) - At(m, 1, 2)) * s);
        q->y = static_cast<float>((At(m, 0, 2) - At(m, 2, 0)) * s);
        q->z = static_cast<float>((At(m, 1, 0) - At(m, 0, 1)) * s);
        return;
    }
    constexpr int kNext[kRotationDimension] = {1, 2, 0};
    int i = 0;
    if (At(m, 1, 1) > At(m, 0, 0)) {
        i = 1;
    }
    if (At(m, 2, 2) > At(m, i, i)) {
        i = 2;
    }
    const int j = kNext[i];
    const int k = kNext[j];
    float vector[kRotationDimension] = {};
    float w = 0.0f;
    double s = std::sqrt(static_cast<double>(At(m, i, i) - (At(m, j, j) + At(m, k, k))) + 1.0);
    vector[i] = static_cast<float>(s / 2.0);
    if (s != 0.0) {
        s = 0.5 / s;
        w = static_cast<float>((At(m, k, j) - At(m, j, k)) * s);
        vector[j] = static_cast<float>((At(m, j, i) + At(m, i, j)) * s);
        vector[k] = static_cast<float>((At(m, k, i) + At(m, i, k)) * s);
    }
    *q = {vector[0], vector[1], vector[2], w};
}

void KyrelQuaternionFromRotater(KYREL_QUATERNION* q, ROTATER* r, CPointVector3* v) {
    *q = FromRotater(*r, v);
}

void KyrelQuaternionFromRotater(KYREL_QUATERNION* q, ROTATER* r) {
    *q = FromRotater(*r, nullptr);
}

void KyrelQuaternionRotateVector(KYREL_QUATERNION* q, CPointVector3* v) {
    const KYREL_QUATERNION pure = {v->x, v->y, v->z, 0.0f};
    const KYREL_QUATERNION conjugate = Conjugate(*q);
    KYREL_QUATERNION turned;
    KyrelQuaternionMul(&turned, q, &pure);
    KyrelQuaternionMul(&turned, &turned, &conjugate);
    *v = CPointVector3(turned.x, turned.y, turned.z);
}

void KyrelQuaternionRotateOnAngle(KYREL_QUATERNION* q, float angle, int axis) {
    const float half = angle * M_PI_180f * 0.5f;
    const float sine = std::sin(half);
    KYREL_QUATERNION rotation = {0.0f, 0.0f, 0.0f, std::cos(half)};
    switch (axis) {
        case kRotateAboutX:
            rotation.x = sine;
            break;
        case kRotateAboutY:
            rotation.y = sine;
            break;
        case kRotateAboutZ:
            rotation.z = sine;
            break;
        default:
            break;
    }
    KyrelQuaternionMul(q, q, &rotation);
    KyrelQuaternionNormalize(q);
}

double KyrelQuaternionAngleOfRotation(KYREL_QUATERNION* a, KYREL_QUATERNION* b) {
    if (a->x == b->x && a->y == b->y && a->z == b->z && a->w == b->w) {
        return 0.0;
    }
    const float dot = a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
    // Rounding can carry the dot product of two nearly equal unit quaternions just past 1.
    const double cosine = std::min(static_cast<double>(std::fabs(dot)), 1.0);
    return std::acos(cosine) * M_PI_180;
}

void KyrelQuaternionAlmostIdentity(KYREL_QUATERNION* q) {
    const RotationRows r = FirstRowsOf(*q);
    if (WithinPercent(r.r00, 1.0f) && WithinPercent(r.r11, 1.0f) && WithinPercent(r.r01, 0.0f) &&
        WithinPercent(r.r02, 0.0f) && WithinPercent(r.r10, 0.0f) && WithinPercent(r.r12, 0.0f)) {
        *q = kIdentityQuaternion;
    }
}

void KyrelQuaternionToAngles(KYREL_QUATERNION* q, float* ax, float* ay, float* az) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    const float px = kAnglePercent * (2.0f * (x * y + z * w));
    const float py = kAnglePercent * (1.0f - 2.0f * (x * x + z * z));
    const float pz = kAnglePercent * (2.0f * (y * z - x * w));
    const bool has_x = std::fabs(px) > kAngleComponentFloor;
    const bool has_y = std::fabs(py) > kAngleComponentFloor;
    const bool has_z = std::fabs(pz) > kAngleComponentFloor;
    const double arc = DoubleArcDegrees(w);

    const double angle_x =
        has_z || has_y ? GetPolarAngle(CPointVector(pz, py)) * M_PI_180 - kQuarterTurnDegrees : (x < 0.0f ? -arc : arc);
    const double angle_y = has_z || has_x ? GetPolarAngle(CPointVector(px, pz)) * M_PI_180 : (y < 0.0f ? -arc : arc);
    const double angle_z = has_y || has_x ? GetPolarAngle(CPointVector(py, px)) * M_PI_180 : (z < 0.0f ? -arc : arc);
    *ax = AngleInTurn(angle_x);
    *ay = AngleInTurn(angle_y);
    *az = AngleInTurn(angle_z);
}

void KyrelMatrixFromQuaternion(KYREL_MATRIX* out, const KYREL_QUATERNION& q) {
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    const float w = q.w;
    float* m = out->m;
    m[0] = 1.0f - 2.0f * (y * y + z * z);
    m[1] = 2.0f * (x * y - z * w);
    m[2] = 2.0f * (x * z + y * w);
    m[3] = 0.0f;
    m[4] = 2.0f * (x * y + z * w);
    m[5] = 1.0f - 2.0f * (x * x + z * z);
    m[6] = 2.0f * (y * z - x * w);
    m[7] = 0.0f;
    m[8] = 2.0f * (x * z - y * w);
    m[9] = 2.0f * (y * z + x * w);
    m[10] = 1.0f - 2.0f * (x * x + y * y);
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

}  // namespace Quenvaro
