#include "foundation/matrix.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <random>
#include <vector>

#include "foundation/stream.h"
#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::Contents;
using test_bytes::FloatBytes;

// Bit for bit, so that -0 and NaN count as themselves.
bool SameBits(const KYREL_QUATERNION& a, const KYREL_QUATERNION& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z) &&
           std::bit_cast<uint32_t>(a.w) == std::bit_cast<uint32_t>(b.w);
}

constexpr float kRootHalf = 0.70710678f;
constexpr double kDegree = std::numbers::pi / 180.0;

// The closed forms the tests hold the library against, worked in double.
struct Vec {
    double x, y, z;
};

Vec Of(const CPointVector3& v) {
    return {v.x, v.y, v.z};
}

double Dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec Unit(const Vec& v) {
    const double length = std::sqrt(Dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

// Rodrigues' formula: v turned by `angle` radians about the unit axis k.
Vec Turn(const Vec& v, const Vec& k, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const Vec kv = Cross(k, v);
    const double kd = Dot(k, v) * (1 - c);
    return {v.x * c + kv.x * s + k.x * kd, v.y * c + kv.y * s + k.y * kd, v.z * c + kv.z * s + k.z * kd};
}

// The rotation matrix of a unit quaternion, acting on column vectors.
KYREL_MATRIX MatrixOf(const KYREL_QUATERNION& q) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
                         2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
                         2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
    KYREL_MATRIX m = kIdentityMatrix;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            m.m[4 * row + column] = static_cast<float>(r[3 * row + column]);
        }
    }
    return m;
}

Vec Apply(const KYREL_MATRIX& m, const Vec& v) {
    return {m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[4] * v.x + m.m[5] * v.y + m.m[6] * v.z,
            m.m[8] * v.x + m.m[9] * v.y + m.m[10] * v.z};
}

KYREL_QUATERNION AxisAngle(const Vec& axis, double radians) {
    const Vec k = Unit(axis);
    const double s = std::sin(radians / 2);
    return {static_cast<float>(k.x * s), static_cast<float>(k.y * s), static_cast<float>(k.z * s),
            static_cast<float>(std::cos(radians / 2))};
}

void ExpectNear(const Vec& actual, const Vec& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectSameRotation(const KYREL_QUATERNION& a, const KYREL_QUATERNION& b, double tolerance) {
    const double dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0, tolerance)
        << a.x << " " << a.y << " " << a.z << " " << a.w << " / " << b.x << " " << b.y << " " << b.z << " " << b.w;
}

void ExpectMatrixNear(const KYREL_MATRIX& actual, const KYREL_MATRIX& expected, double tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

// Orthonormal rows of determinant 1 in the turning part, and nothing else.
void ExpectRotation(const KYREL_MATRIX& m) {
    const Vec rows[3] = {{m.m[0], m.m[1], m.m[2]}, {m.m[4], m.m[5], m.m[6]}, {m.m[8], m.m[9], m.m[10]}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(Dot(rows[i], rows[j]), i == j ? 1.0 : 0.0, 1e-4) << i << " " << j;
        }
    }
    EXPECT_NEAR(Dot(Cross(rows[0], rows[1]), rows[2]), 1.0, 1e-4);
    for (const int i : {3, 7, 11, 12, 13, 14}) {
        EXPECT_EQ(m.m[i], 0.0f);
    }
    EXPECT_EQ(m.m[15], 1.0f);
}

struct RandomRotations {
    std::mt19937 engine{2024};
    std::uniform_real_distribution<double> unit{-1.0, 1.0};

    Vec Direction() {
        for (;;) {
            const Vec v{unit(engine), unit(engine), unit(engine)};
            const double square = Dot(v, v);
            if (square > 0.01 && square <= 1.0) {
                return Unit(v);
            }
        }
    }
    KYREL_QUATERNION Rotation() { return AxisAngle(Direction(), unit(engine) * std::numbers::pi); }
};

TEST(MatrixTest, Products) {
    KYREL_MATRIX a;
    KYREL_MATRIX b;
    for (int i = 0; i < 16; ++i) {
        a.m[i] = static_cast<float>(i + 1);
        b.m[i] = static_cast<float>((i * 7) % 5 - 2);
    }
    KYREL_MATRIX out;
    KyrelMatrixMul(&out, &a, &kIdentityMatrix);
    ExpectMatrixNear(out, a, 0);
    KyrelMatrixMul(&out, &kIdentityMatrix, &a);
    ExpectMatrixNear(out, a, 0);
    KyrelMatrixMul(&out, &a, &b);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[4 * r + k] * b.m[4 * k + c];
            }
            EXPECT_EQ(out.m[4 * r + c], sum);
        }
    }
    // The product may overwrite an operand.
    KYREL_MATRIX in_place = a;
    KyrelMatrixMul(&in_place, &in_place, &b);
    ExpectMatrixNear(in_place, out, 0);
}

TEST(MatrixTest, RotationBetweenTwoVectors) {
    KYREL_MATRIX m;
    CPointVector3 x(1, 0, 0), y(0, 1, 0);
    KyrelMatrixFromVectors(&m, &x, &y);
    const KYREL_MATRIX expected = {{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    ExpectMatrixNear(m, expected, 1e-7);

    RandomRotations random;
    for (int k = 0; k < 200; ++k) {
        const Vec f = random.Direction();
        const Vec t = random.Direction();
        CPointVector3 from(static_cast<float>(3 * f.x), static_cast<float>(3 * f.y), static_cast<float>(3 * f.z));
        CPointVector3 to(static_cast<float>(t.x / 2), static_cast<float>(t.y / 2), static_cast<float>(t.z / 2));
        KyrelMatrixFromVectors(&m, &from, &to);
        ExpectNear(Apply(m, f), t, 2e-5);
        ExpectRotation(m);
    }
}

TEST(MatrixTest, ParallelVectorsKeepTheirNudge) {
    KYREL_MATRIX m;
    // Equal directions: nearly the identity, not exactly.
    CPointVector3 x(1, 0, 0), x2(2, 0, 0);
    KyrelMatrixFromVectors(&m, &x, &x2);
    ExpectMatrixNear(m, kIdentityMatrix, 0.03);
    EXPECT_NE(m.m[0], 1.0f);
    // Opposite directions: nearly the negative of the identity in the turning part.
    CPointVector3 minus_x(-1, 0, 0);
    KyrelMatrixFromVectors(&m, &x, &minus_x);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(m.m[5 * i], -1.0f, 0.05);
    }
    // Directions the formula cannot divide apart: exactly opposite ones that stay opposite under the nudge
    // (components summing to 0), and ones a hair from opposite. Each still gives a rotation taking one onto
    // the other.
    struct Case {
        CPointVector3 from, to;
    };
    for (const Case c : {Case{{1, -1, 0}, {-1, 1, 0}}, Case{{0, 2, -2}, {0, -1, 1}}, Case{{1, 0, 0}, {-1, 1e-4f, 0}},
                         Case{{0, 0, 1}, {3e-4f, -2e-4f, -1}}}) {
        CPointVector3 from = c.from, to = c.to;
        KyrelMatrixFromVectors(&m, &from, &to);
        ExpectRotation(m);
        ExpectNear(Apply(m, Unit(Of(c.from))), Unit(Of(c.to)), 1e-5);
    }
    // A zero vector has no direction: the identity.
    CPointVector3 zero;
    KyrelMatrixFromVectors(&m, &zero, &x);
    ExpectMatrixNear(m, kIdentityMatrix, 0);
}

TEST(MatrixTest, Inverse) {
    float diagonal[4][4] = {{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 5, 0}, {0, 0, 0, 1}};
    float out[4][4];
    ASSERT_TRUE(Invert(diagonal, out));
    const float expected[4] = {0.5f, 0.25f, 0.2f, 1.0f};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(out[r][c], r == c ? expected[r] : 0.0f);
        }
    }

    // A rotation inverts to its transpose.
    RandomRotations random;
    const KYREL_MATRIX rotation = MatrixOf(random.Rotation());
    float in[4][4];
    std::memcpy(in, rotation.m, sizeof(in));
    ASSERT_TRUE(Invert(in, out));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(out[r][c], in[c][r], 1e-6);
        }
    }

    // General matrices, some with zeros on the diagonal that need pivoting: in x out = identity.
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    for (int k = 0; k < 100; ++k) {
        for (auto& row : in) {
            for (float& element : row) {
                element = value(engine);
            }
        }
        if (k % 2 == 0) {
            in[0][0] = in[1][1] = in[2][2] = 0.0f;
        }
        ASSERT_TRUE(Invert(in, out));
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int i = 0; i < 4; ++i) {
                    sum += static_cast<double>(in[r][i]) * out[i][c];
                }
                EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 2e-3);
            }
        }
    }

    // Singular: refused, and the answer holds no leftovers.
    float singular[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    EXPECT_FALSE(Invert(singular, out));
    for (const auto& row : out) {
        for (const float element : row) {
            EXPECT_EQ(element, 0.0f);
        }
    }
}

TEST(QuaternionTest, RecordIsFourFloats) {
    KYREL_QUATERNION q = {0.5f, -0.25f, 2.0f, 1.0f};
    const std::vector<unsigned char> expected = FloatBytes({0.5f, -0.25f, 2.0f, 1.0f});
    CKyrelStreamMemory out;
    ASSERT_TRUE(out.Open(nullptr, 0, kStreamWrite));
    KyrelQuaternionSerialize(&q, out);
    EXPECT_EQ(Contents(out), expected);
    CKyrelStreamMemory in;
    ASSERT_TRUE(
        in.Open(reinterpret_cast<const char*>(expected.data()), static_cast<uint32_t>(expected.size()), kStreamRead));
    KYREL_QUATERNION read = kIdentityQuaternion;
    KyrelQuaternionSerialize(&read, in);
    EXPECT_TRUE(SameBits(read, q));
}

// Matrices and quaternions tell the same story on random rotations.
TEST(QuaternionTest, AgreesWithMatrices) {
    RandomRotations random;
    constexpr int kRotations = 300;
    std::vector<KYREL_QUATERNION> rotations;
    rotations.reserve(kRotations);
    for (int k = 0; k < kRotations; ++k) {
        rotations.push_back(random.Rotation());
    }
    // Half turns about each axis and near them reach every branch of the matrix conversion.
    for (const Vec axis : {Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}, Vec{1, 0.1, 0}, Vec{0.1, 1, 0.1}}) {
        rotations.push_back(AxisAngle(axis, std::numbers::pi));
        rotations.push_back(AxisAngle(axis, 0.9 * std::numbers::pi));
    }
    for (size_t k = 0; k < rotations.size(); ++k) {
        KYREL_QUATERNION q = rotations[k];
        KYREL_MATRIX m = MatrixOf(q);
        KYREL_QUATERNION back;
        KyrelQuaternionFromKyrelMatrix(&back, &m);
        ExpectSameRotation(back, q, 1e-6);

        const Vec v = random.Direction();
        CPointVector3 turned(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
        KyrelQuaternionRotateVector(&q, &turned);
        ExpectNear(Of(turned), Apply(m, v), 1e-5);

        // The product of quaternions is the product of their matrices.
        KYREL_QUATERNION p = rotations[(k + 1) % rotations.size()];
        KYREL_QUATERNION pq;
        KyrelQuaternionMul(&pq, &p, &q);
        KYREL_MATRIX product;
        const KYREL_MATRIX mp = MatrixOf(p);
        KyrelMatrixMul(&product, &mp, &m);
        ExpectMatrixNear(MatrixOf(pq), product, 1e-5);

        // The rotation between two vectors, as a quaternion, turns one onto the other.
        const Vec f = random.Direction();
        const Vec t = random.Direction();
        CPointVector3 from(static_cast<float>(f.x), static_cast<float>(f.y), static_cast<float>(f.z));
        CPointVector3 to(static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z));
        KYREL_MATRIX between;
        KyrelMatrixFromVectors(&between, &from, &to);
        KYREL_QUATERNION turn;
        KyrelQuaternionFromKyrelMatrix(&turn, &between);
        KyrelQuaternionRotateVector(&turn, &from);
        ExpectNear(Of(from), t, 1e-4);
    }
    // A quarter turn about z takes x to y.
    KYREL_QUATERNION quarter = {0, 0, kRootHalf, kRootHalf};
    CPointVector3 x(1, 0, 0);
    KyrelQuaternionRotateVector(&quarter, &x);
    ExpectNear(Of(x), {0, 1, 0}, 1e-6);
}

TEST(QuaternionTest, RotateOnAngle) {
    KYREL_QUATERNION q = kIdentityQuaternion;
    KyrelQuaternionRotateOnAngle(&q, 90.0f, kRotateAboutZ);
    ExpectSameRotation(q, {0, 0, kRootHalf, kRootHalf}, 1e-6);
    EXPECT_NEAR(q.z, kRootHalf, 1e-6);
    q = kIdentityQuaternion;
    KyrelQuaternionRotateOnAngle(&q, 90.0f, 107);
    EXPECT_NEAR(q.w, 1.0f, 1e-6);
    EXPECT_EQ(q.x, 0.0f);

    // The new turn comes first: q x (turn about the axis).
    RandomRotations random;
    const Vec axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 60; ++k) {
        const KYREL_QUATERNION start = random.Rotation();
        const int axis = k % 3;
        const float angle = static_cast<float>(random.unit(random.engine) * 360.0);
        q = start;
        KyrelQuaternionRotateOnAngle(&q, angle, kRotateAboutX + axis);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-6);
        const Vec v = random.Direction();
        const Vec expected = Apply(MatrixOf(start), Turn(v, axes[axis], angle * kDegree));
        ExpectNear(Apply(MatrixOf(q), v), expected, 1e-5);
    }
}

TEST(QuaternionTest, AngleOfRotationIsHalfTheTurn) {
    KYREL_QUATERNION identity = kIdentityQuaternion;
    KYREL_QUATERNION quarter_z = {0, 0, kRootHalf, kRootHalf};
    EXPECT_NEAR(KyrelQuaternionAngleOfRotation(&identity, &quarter_z), 45.0, 1e-4);
    KYREL_QUATERNION third = {0.5f, 0.5f, 0.5f, 0.5f};  // exactly of length 1
    KYREL_QUATERNION minus = {-0.5f, -0.5f, -0.5f, -0.5f};
    EXPECT_EQ(KyrelQuaternionAngleOfRotation(&third, &minus), 0.0);
    EXPECT_EQ(KyrelQuaternionAngleOfRotation(&quarter_z, &quarter_z), 0.0);

    // Two nearly equal rotations whose dot product rounds past 1 give 0, not NaN.
    RandomRotations random;
    int found = 0;
    for (int k = 0; k < 2000 && found < 5; ++k) {
        KYREL_QUATERNION a = random.Rotation();
        KYREL_QUATERNION b = a;
        b.w = std::nextafter(b.w, 2.0f);
        const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        if (std::fabs(dot) > 1.0f) {
            ++found;
            EXPECT_EQ(KyrelQuaternionAngleOfRotation(&a, &b), 0.0);
        }
    }
    EXPECT_EQ(found, 5);
}

TEST(QuaternionTest, AlmostIdentity) {
    RandomRotations random;
    for (int k = 0; k < 50; ++k) {
        KYREL_QUATERNION q = AxisAngle(random.Direction(), 0.5 * kDegree);
        KyrelQuaternionAlmostIdentity(&q);
        EXPECT_TRUE(SameBits(q, kIdentityQuaternion));
    }
    for (const Vec axis : {Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}}) {
        const KYREL_QUATERNION one_degree = AxisAngle(axis, 1.0 * kDegree);
        KYREL_QUATERNION q = one_degree;
        KyrelQuaternionAlmostIdentity(&q);
        EXPECT_TRUE(SameBits(q, one_degree));
    }
}

TEST(QuaternionTest, ToAngles) {
    struct Case {
        KYREL_QUATERNION q;
        float ax, ay, az;
    };
    const Case cases[] = {
        // No turn: the turned y axis is y itself.
        {{0, 0, 0, 1}, 0, 0, 0},
        // A quarter turn about z sends y to -x: only x and z change.
        {{0, 0, kRootHalf, kRootHalf}, 90, 0, 90},
        // A quarter turn about x: the angles read from (0, 0, -100); y's angle is the one of an x of 0 (taken
        // as 0.01) and a y of -100.
        {{kRootHalf, 0, 0, kRootHalf}, 90, 270.0057f, 90},
        // A half turn about y leaves y where it is, and says so in the angle read from w.
        {{0, 1, 0, 0}, 0, 180, 0},
        // A w rounded just past 1 must not reach acos as it is.
        {{0, 0, 0, 1.0000001f}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        KYREL_QUATERNION q = c.q;
        float ax = -1, ay = -1, az = -1;
        KyrelQuaternionToAngles(&q, &ax, &ay, &az);
        EXPECT_NEAR(ax, c.ax, 0.01) << c.q.x << " " << c.q.y << " " << c.q.z << " " << c.q.w;
        EXPECT_NEAR(ay, c.ay, 0.01);
        EXPECT_NEAR(az, c.az, 0.01);
    }
    // Every answer lies in [0, 360).
    RandomRotations random;
    for (int k = 0; k < 200; ++k) {
        KYREL_QUATERNION q = random.Rotation();
        float angles[3];
        KyrelQuaternionToAngles(&q, &angles[0], &angles[1], &angles[2]);
        for (const float a : angles) {
            EXPECT_GE(a, 0.0f);
            EXPECT_LT(a, 360.0f);
        }
    }
}

TEST(QuaternionTest, FromRotater) {
    RandomRotations random;
    for (int k = 0; k < 200; ++k) {
        const Vec a = random.Direction();
        const Vec v = k % 2 == 0 ? random.Direction() : Vec{0, 1, 0};
        const double degrees = random.unit(random.engine) * 180.0;
        ROTATER r;
        r.axis = CPointVector3(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z));
        r.angle = static_cast<float>(degrees);
        KYREL_QUATERNION q;
        if (k % 2 == 0) {
            CPointVector3 target(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
            KyrelQuaternionFromRotater(&q, &r, &target);
        } else {
            KyrelQuaternionFromRotater(&q, &r);
        }
        if (Dot(a, v) < -0.999) {
            continue;  // the opposite cases are below
        }
        // Turn about a, then the shortest turn of a onto v. The fast sine and cosine make the turn about a
        // good to about 0.002.
        const Vec u = random.Direction();
        const Vec across = Cross(a, v);
        const double turn_angle = std::acos(std::fmin(1.0, Dot(a, v)));
        const Vec about_a = Turn(u, a, degrees * kDegree);
        const Vec expected = Dot(across, across) > 0 ? Turn(about_a, Unit(across), turn_angle) : about_a;
        ExpectNear(Apply(MatrixOf(q), u), expected, 5e-3);
        ExpectNear(Apply(MatrixOf(q), a), v, 1e-4);
    }
    // Opposite axis and target: a half turn that still lands the axis on the target.
    struct Case {
        Vec target;
        bool with_target;
    };
    for (const Case c : {Case{{0, 1, 0}, false}, Case{{0, 1, 0}, true}, Case{{0, 0, 1}, true},
                         Case{Unit({1, 1, 1}), true}, Case{Unit({2, -1, 0.5}), true}}) {
        ROTATER r;
        r.axis = CPointVector3(static_cast<float>(-c.target.x), static_cast<float>(-c.target.y),
                               static_cast<float>(-c.target.z));
        r.angle = 30.0f;
        KYREL_QUATERNION q;
        CPointVector3 target(static_cast<float>(c.target.x), static_cast<float>(c.target.y),
                             static_cast<float>(c.target.z));
        if (c.with_target) {
            KyrelQuaternionFromRotater(&q, &r, &target);
        } else {
            KyrelQuaternionFromRotater(&q, &r);
        }
        ExpectNear(Apply(MatrixOf(q), Of(r.axis)), c.target, 1e-5);
    }
}

TEST(RotaterTest, AxisAngleRecord) {
    ROTATER r;
    r = KYREL_QUATERNION{0, 0.7071068f, 0, 0.7071068f};
    ExpectNear(Of(r.axis), {0, 1, 0}, 1e-7);
    EXPECT_NEAR(r.angle, 90.0f, 1e-4);
    r = KYREL_QUATERNION{0.6f, 0, -0.8f, 0};
    ExpectNear(Of(r.axis), {0.6, 0, -0.8}, 1e-7);
    EXPECT_NEAR(r.angle, 180.0f, 1e-4);
    // No vector part: no turn, about the up axis.
    r = kIdentityQuaternion;
    ExpectNear(Of(r.axis), {0, 1, 0}, 0);
    EXPECT_EQ(r.angle, 0.0f);

    r.axis = CPointVector3(1, 0, 0);
    r.angle = 45;
    r.Identity();
    ExpectNear(Of(r.axis), {0, 1, 0}, 0);
    EXPECT_EQ(r.angle, 0.0f);

    r.axis = CPointVector3(0, 0, 1);
    r.angle = 12.5f;
    const std::vector<unsigned char> expected = FloatBytes({0.0f, 0.0f, 1.0f, 12.5f});
    CKyrelStreamMemory out;
    ASSERT_TRUE(out.Open(nullptr, 0, kStreamWrite));
    r.Serialize(out);
    EXPECT_EQ(Contents(out), expected);
    CKyrelStreamMemory in;
    ASSERT_TRUE(
        in.Open(reinterpret_cast<const char*>(expected.data()), static_cast<uint32_t>(expected.size()), kStreamRead));
    ROTATER read;
    read.Serialize(in);
    EXPECT_EQ(read.axis, r.axis);
    EXPECT_EQ(read.angle, r.angle);
}

// Mul: this rotation's quaternion times q, so q acts first on a vector.
TEST(RotaterTest, Mul) {
    ROTATER r;
    r.axis = CPointVector3(1, 0, 0);
    r.angle = 90;
    KYREL_QUATERNION about_y = AxisAngle({0, 1, 0}, std::numbers::pi / 2);
    r.Mul(&about_y);
    const KYREL_QUATERNION product = AxisAngle(Of(r.axis), r.angle * kDegree);
    const Vec v{0.3, -0.5, 0.8};
    const Vec expected = Turn(Turn(v, {0, 1, 0}, std::numbers::pi / 2), {1, 0, 0}, std::numbers::pi / 2);
    ExpectNear(Apply(MatrixOf(product), v), expected, 3e-3);
    EXPECT_NEAR(Dot(Of(r.axis), Of(r.axis)), 1.0, 1e-6);
}

}  // namespace
}  // namespace Quenvaro
