#pragma once

namespace Quenvaro {

class CKyrelStream;

// The small value types of the library's geometry: plain records of floats, copied by value. Stored records
// hold their floats in field order with nothing between them.

/// A point or direction in the plane.
struct CPointVector {
    float x = 0.0f;
    float y = 0.0f;

    constexpr CPointVector() = default;
    constexpr CPointVector(float x_value, float y_value) : x(x_value), y(y_value) {}

    void Serialize(CKyrelStream& stream);
    /// The distance of this point from the segment from `a` to `b`.
    double DistancePiece(const CPointVector& a, const CPointVector& b) const;

    constexpr CPointVector operator+(const CPointVector& v) const { return {x + v.x, y + v.y}; }
    constexpr CPointVector operator-(const CPointVector& v) const { return {x - v.x, y - v.y}; }
    constexpr CPointVector operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const CPointVector&) const = default;
};

/// A point or direction in space.
struct CPointVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr CPointVector3() = default;
    constexpr CPointVector3(float x_value, float y_value, float z_value) : x(x_value), y(y_value), z(z_value) {}

    void Serialize(CKyrelStream& stream);

    /// This becomes a x b, normalised. For parallel vectors b is nudged by 0.01 on each axis, the signs
    /// taken from one draw of the generator, and the product is formed again; when even that is parallel
    /// the result is a unit vector across a, with no further draw. Never the zero vector when a is not zero;
    /// for a zero a it is (0, 0, 1).
    void CrossAndNormalize(const CPointVector3* a, const CPointVector3* b);
    /// As `CrossAndNormalize`, but parallel vectors nudge b by +0.01 on every axis without a draw: for work
    /// done while drawing, which must never move an effect's sequence of draws.
    void CrossAndNormalizeSteady(const CPointVector3* a, const CPointVector3* b);
    /// This becomes a vector across `v` (not normalised), built from the axis on which `v` is smallest;
    /// zero only for a zero `v`.
    void Perpendicular(const CPointVector3* v);

    constexpr CPointVector3 operator+(const CPointVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr CPointVector3 operator-(const CPointVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr CPointVector3 operator-() const { return {-x, -y, -z}; }
    constexpr CPointVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr CPointVector3& operator+=(const CPointVector3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    constexpr CPointVector3& operator-=(const CPointVector3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    constexpr CPointVector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr bool operator==(const CPointVector3&) const = default;
};

/// a . b, summed x, y, z in that order.
constexpr float Dot(const CPointVector3& a, const CPointVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// a x b.
constexpr CPointVector3 Cross(const CPointVector3& a, const CPointVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// The length of v, in float.
float Length(const CPointVector3& v);

/// Four floats; also an RGBA colour with components in 0..1.
struct CPointVector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr CPointVector4() = default;
    constexpr CPointVector4(float x_value, float y_value, float z_value, float w_value)
        : x(x_value), y(y_value), z(z_value), w(w_value) {}

    void Serialize(CKyrelStream& stream);
    constexpr bool operator==(const CPointVector4&) const = default;
};

/// The three-float vector of the render code.
struct KP_VECTOR3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr KP_VECTOR3() = default;
    constexpr KP_VECTOR3(float x_value, float y_value, float z_value) : x(x_value), y(y_value), z(z_value) {}
    constexpr explicit KP_VECTOR3(const CPointVector3& v) : x(v.x), y(v.y), z(v.z) {}

    /// This becomes a x b, normalised. For parallel vectors b is moved by -0.01 on every axis (no draw) and
    /// the product formed again; when even that is parallel the result is a unit vector across a. Never the
    /// zero vector when a is not zero; for a zero a it is (0, 0, 1).
    void CrossAndNormalize(const KP_VECTOR3* a, const KP_VECTOR3* b);

    constexpr KP_VECTOR3 operator+(const KP_VECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr KP_VECTOR3 operator-(const KP_VECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr KP_VECTOR3 operator*(float s) const { return {x * s, y * s, z * s}; }
    /// Each component times 1 / s; the reciprocal is formed once.
    constexpr KP_VECTOR3 operator/(float s) const {
        const float reciprocal = 1.0f / s;
        return {x * reciprocal, y * reciprocal, z * reciprocal};
    }
    constexpr bool operator==(const KP_VECTOR3&) const = default;
};

/// A rectangle of floats: left, top, right, bottom.
struct CKyrelRectFloat {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    void Serialize(CKyrelStream& stream);
    constexpr bool operator==(const CKyrelRectFloat&) const = default;
};

/// The angle of `v` from the x axis in radians, in [0, 2 pi]. An x of 0 counts as 0.01, so (0, 1) gives
/// slightly less than pi / 2 and (0, 0) gives 0; stored effects depend on those values.
double GetPolarAngle(CPointVector v);
/// The length of `v`: the square is summed in float, the root taken in double.
double GetPolarRadius(CPointVector v);

}  // namespace Quenvaro
