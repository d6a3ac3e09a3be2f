#pragma once

#include <kyrel/kyrel.h>

#include "foundation/vector.h"

namespace Quenvaro {

class CKyrelStream;

// Rotations are held as quaternions (x, y, z, w; w the scalar part) and handed to the host as 4 x 4 matrices,
// row by row: element (r, c) of a KYREL_MATRIX is m[4r + c]. Products of quaternions are Hamilton products.

/// An axis and an angle in degrees about it. Its record is the three axis floats, then the angle.
struct ROTATER {
    CPointVector3 axis{0.0f, 1.0f, 0.0f};
    float angle = 0.0f;

    /// No turn: the axis (0, 1, 0) and the angle 0.
    void Identity();
    /// The axis and angle of the rotation `q`. A q with no vector part turns about no axis in particular:
    /// the axis is then (0, 1, 0).
    ROTATER& operator=(const KYREL_QUATERNION& q);
    void Serialize(CKyrelStream& stream);
    /// Becomes the product of this rotation's unit quaternion and `q` (this first, q second in the product),
    /// kept as a normalised axis and an angle.
    void Mul(KYREL_QUATERNION* q);
};

/// Axis codes of `KyrelQuaternionRotateOnAngle`.
inline constexpr int kRotateAboutX = 104;
inline constexpr int kRotateAboutY = 105;
inline constexpr int kRotateAboutZ = 106;

inline constexpr KYREL_MATRIX kIdentityMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
inline constexpr KYREL_QUATERNION kIdentityQuaternion = {0.0f, 0.0f, 0.0f, 1.0f};

/// out = a b: element (r, c) is the sum over k of a(r, k) b(k, c). `out` may be `a` or `b`.
void KyrelMatrixMul(KYREL_MATRIX* out, const KYREL_MATRIX* a, const KYREL_MATRIX* b);
/// The rotation taking the direction of `from` to the direction of `to` (R f = t, f a column). Parallel
/// vectors are nudged apart first, so equal vectors give nearly the identity and opposite ones nearly its
/// negative. Directions still too close to opposite for that formula get the exact turn, and a zero vector,
/// which has no direction, gives the identity.
void KyrelMatrixFromVectors(KYREL_MATRIX* m, CPointVector3* from, CPointVector3* to);
/// out = the inverse of in, by Gauss-Jordan elimination with full pivoting. Answers false, with `out` all
/// zeros, for a singular in. `out` must not be `in`.
bool Invert(const float in[4][4], float out[4][4]);

/// p q, the Hamilton product. `out` may be `p` or `q`.
void KyrelQuaternionMul(KYREL_QUATERNION* out, const KYREL_QUATERNION* p, const KYREL_QUATERNION* q);
/// q scaled to length 1; a zero q is left as it is.
void KyrelQuaternionNormalize(KYREL_QUATERNION* q);

/// Writes or reads x, y, z, w as floats.
void KyrelQuaternionSerialize(KYREL_QUATERNION* q, CKyrelStream& stream);
/// The quaternion of the rotation part (the upper 3 x 3) of `m`.
void KyrelQuaternionFromKyrelMatrix(KYREL_QUATERNION* q, KYREL_MATRIX* m);
/// The 4 x 4 rotation matrix of the unit quaternion `q` into `m`, for row vectors: x' = m0 x + m4 y + m8 z.
void KyrelMatrixFromQuaternion(KYREL_MATRIX* m, const KYREL_QUATERNION& q);
/// The rotation about r's axis by r's angle, followed by the shortest turn of r's axis onto `v`; for an axis
/// opposite to `v`, a half turn about an axis across `v`.
void KyrelQuaternionFromRotater(KYREL_QUATERNION* q, ROTATER* r, CPointVector3* v);
/// The same with v = (0, 1, 0).
void KyrelQuaternionFromRotater(KYREL_QUATERNION* q, ROTATER* r);
/// v becomes q v q*.
void KyrelQuaternionRotateVector(KYREL_QUATERNION* q, CPointVector3* v);
/// q becomes q times the rotation by `angle` degrees about the axis of `axis` (kRotateAboutX, Y, Z),
/// normalised. Any other code multiplies by (0, 0, 0, cos(angle / 2)), which normalises to no turn.
void KyrelQuaternionRotateOnAngle(KYREL_QUATERNION* q, float angle, int axis);
/// Half the angle in degrees between the rotations a and b (q and -q are the same rotation): 0 for equal
/// quaternions, else acos |a . b|.
double KyrelQuaternionAngleOfRotation(KYREL_QUATERNION* a, KYREL_QUATERNION* b);
/// Sets q to no turn when it moves the x and y axes by less than about a hundredth.
void KyrelQuaternionAlmostIdentity(KYREL_QUATERNION* q);
/// Three angles in degrees, each in [0, 360), read from where q turns the y axis.
void KyrelQuaternionToAngles(KYREL_QUATERNION* q, float* ax, float* ay, float* az);

}  // namespace Quenvaro
