#include "foundation/vector.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "foundation/random.h"
#include "foundation/stream.h"
#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::Contents;
using test_bytes::FloatBytes;

constexpr float kRootHalf = 0.70710678f;

template <class Vector>
float LengthOf(const Vector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

template <class Vector>
float DotOf(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

TEST(VectorTest, RecordsAreTheirFloatsInOrder) {
    CPointVector v2(1.5f, -2.0f);
    CPointVector3 v3(3.0f, 4.0f, 5.0f);
    CPointVector4 v4(6.0f, 7.0f, 8.0f, 9.0f);
    CKyrelRectFloat rect{10.0f, 11.0f, 12.0f, 13.0f};
    const std::vector<unsigned char> expected =
        FloatBytes({1.5f, -2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f});

    CKyrelStreamMemory out;
    ASSERT_TRUE(out.Open(nullptr, 0, kStreamWrite));
    v2.Serialize(out);
    v3.Serialize(out);
    v4.Serialize(out);
    rect.Serialize(out);
    EXPECT_EQ(Contents(out), expected);

    CKyrelStreamMemory in;
    ASSERT_TRUE(
        in.Open(reinterpret_cast<const char*>(expected.data()), static_cast<uint32_t>(expected.size()), kStreamRead));
    CPointVector r2;
    CPointVector3 r3;
    CPointVector4 r4;
    CKyrelRectFloat rect_read;
    r2.Serialize(in);
    r3.Serialize(in);
    r4.Serialize(in);
    rect_read.Serialize(in);
    EXPECT_EQ(r2, v2);
    EXPECT_EQ(r3, v3);
    EXPECT_EQ(r4, v4);
    EXPECT_EQ(rect_read, rect);
}

TEST(VectorTest, PolarAngleAndRadius) {
    struct Case {
        CPointVector v;
        double angle;
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {{1, 0}, 0.0},
        {{0, 1}, std::atan(100.0)},  // an x of 0 counts as 0.01
        {{0, -1}, 2 * pi - std::atan(100.0)},
        {{-1, 0}, pi},
        {{1, 1}, pi / 4},
        {{-1, 1}, 3 * pi / 4},
        {{-1, -1}, 5 * pi / 4},
        {{1, -1}, 7 * pi / 4},
        {{0, 0}, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GetPolarAngle(c.v), c.angle, 1e-12) << c.v.x << "," << c.v.y;
    }
    EXPECT_NEAR(GetPolarAngle({0, 1}), 1.5607966, 1e-7);
    EXPECT_EQ(GetPolarRadius({3, 4}), 5.0);
    EXPECT_EQ(GetPolarRadius({0, 0}), 0.0);
}

TEST(VectorTest, DistanceFromASegment) {
    struct Case {
        CPointVector p, a, b;
        double distance;
    };
    const Case cases[] = {
        {{1, 1}, {0, 0}, {2, 2}, 0.0},             // on the segment
        {{2, 0}, {0, 0}, {2, 2}, std::sqrt(2.0)},  // inside the box: to the line
        {{1, 0.5f}, {0, 0}, {4, 0}, 0.5},          // flat segment, inside its box on x only
        {{5, 0}, {0, 0}, {4, 0}, 1.0},             // beyond an end
        {{-3, -4}, {0, 0}, {4, 4}, 5.0},           // before the start: the nearer end
        {{0, 3}, {0, 1}, {0, 5}, 0.0},             // on an upright segment
        {{1, 1}, {1, 1}, {1, 1}, 0.0},             // a segment of one point
        {{4, 5}, {1, 1}, {1, 1}, 5.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.p.DistancePiece(c.a, c.b), c.distance, 1e-9) << c.p.x << "," << c.p.y;
    }
}

TEST(VectorTest, CrossAndNormalize) {
    CPointVector3 v;
    const CPointVector3 x(1, 0, 0), y(0, 1, 0);
    SetRndIndex(99);
    v.CrossAndNormalize(&x, &y);
    EXPECT_EQ(v, CPointVector3(0, 0, 1));
    EXPECT_EQ(GetRndIndex(), 99u);  // no draw for vectors that are not parallel

    const CPointVector3 a(2, 4, 4), b(-1, 0, 3);
    v.CrossAndNormalize(&a, &b);
    EXPECT_NEAR(v.x, 12.0f / std::sqrt(260.0f), 1e-6);
    EXPECT_NEAR(v.y, -10.0f / std::sqrt(260.0f), 1e-6);
    EXPECT_NEAR(v.z, 4.0f / std::sqrt(260.0f), 1e-6);

    // The result may be one of the arguments.
    CPointVector3 w(1, 0, 0);
    w.CrossAndNormalize(&w, &y);
    EXPECT_EQ(w, CPointVector3(0, 0, 1));

    // Huge vectors keep their direction.
    const CPointVector3 far_x(1e30f, 0, 0), far_y(0, 1e30f, 0);
    v.CrossAndNormalize(&far_x, &far_y);
    EXPECT_EQ(v, CPointVector3(0, 0, 1));
}

// Parallel vectors: one draw picks the signs of the nudge of b (bit 0 makes the x nudge negative, bit 1 the y,
// bit 2 the z), whatever the vectors.
TEST(VectorTest, ParallelVectorsTakeOneDraw) {
    const CPointVector3 a(1, 0, 0), b(2, 0, 0);
    bool seen[8] = {};
    for (unsigned int seed = 0; seed < 64; ++seed) {
        SetRndIndex(seed);
        const int signs = GetRndInt(0, 7);
        const unsigned int after_one_draw = GetRndIndex();
        seen[signs] = true;
        const float ny = (signs & 2) != 0 ? -0.01f : 0.01f;
        const float nz = (signs & 4) != 0 ? -0.01f : 0.01f;

        SetRndIndex(seed);
        CPointVector3 v;
        v.CrossAndNormalize(&a, &b);
        EXPECT_EQ(GetRndIndex(), after_one_draw);
        // a x (bx, ny, nz) = (0, -nz, ny)
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_NEAR(v.y, nz > 0 ? -kRootHalf : kRootHalf, 1e-6);
        EXPECT_NEAR(v.z, ny > 0 ? kRootHalf : -kRootHalf, 1e-6);
    }
    for (const bool s : seen) {
        EXPECT_TRUE(s);
    }
}

// a = b = (1, 1, 1) stays parallel when the nudge has equal signs; the result is still a unit vector across a,
// with no further draw.
TEST(VectorTest, ParallelEvenAfterTheNudge) {
    struct Case {
        CPointVector3 a, b;
    };
    const Case cases[] = {
        {{1, 1, 1}, {1, 1, 1}},
        {{1, 1, 1}, {-3, -3, -3}},
        {{0.5f, 0.5f, 0.5f}, {2, 2, 2}},
        {{0, 0, 0}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        for (unsigned int seed = 0; seed < 32; ++seed) {
            SetRndIndex(seed);
            GetRndInt(0, 7);
            const unsigned int after_one_draw = GetRndIndex();
            SetRndIndex(seed);
            CPointVector3 v;
            v.CrossAndNormalize(&c.a, &c.b);
            EXPECT_EQ(GetRndIndex(), after_one_draw);
            EXPECT_NEAR(LengthOf(v), 1.0f, 1e-6);
            EXPECT_NEAR(DotOf(v, c.a), 0.0f, 1e-6);
        }
        KP_VECTOR3 k;
        const KP_VECTOR3 ka(c.a), kb(c.b);
        k.CrossAndNormalize(&ka, &kb);
        EXPECT_NEAR(LengthOf(k), 1.0f, 1e-6);
        EXPECT_NEAR(DotOf(k, ka), 0.0f, 1e-6);
    }
    // A zero a has no direction to be across: a fixed unit vector.
    CPointVector3 v;
    const CPointVector3 zero, b(1, 2, 3);
    v.CrossAndNormalize(&zero, &b);
    EXPECT_EQ(v, CPointVector3(0, 0, 1));
}

TEST(VectorTest, RenderVector) {
    KP_VECTOR3 k;
    const KP_VECTOR3 x(1, 0, 0);
    SetRndIndex(5);
    k.CrossAndNormalize(&x, &x);
    EXPECT_EQ(GetRndIndex(), 5u);  // the fixed nudge draws nothing
    EXPECT_EQ(k.x, 0.0f);
    EXPECT_NEAR(k.y, kRootHalf, 1e-7);
    EXPECT_NEAR(k.z, -kRootHalf, 1e-7);

    EXPECT_EQ(KP_VECTOR3(1, 2, 3) / 2, KP_VECTOR3(0.5f, 1, 1.5f));
    EXPECT_EQ(KP_VECTOR3(1, 2, 3) * 2 + KP_VECTOR3(1, 1, 1) - KP_VECTOR3(0, 1, 2), KP_VECTOR3(3, 4, 5));
    // Division multiplies by one reciprocal.
    const float third = 1.0f / 3.0f;
    EXPECT_EQ((KP_VECTOR3(1, 2, 7) / 3).z, 7 * third);
}

TEST(VectorTest, PerpendicularUsesTheSmallestAxis) {
    struct Case {
        CPointVector3 v;
        int zero_axis;
    };
    const Case cases[] = {
        {{0.1f, 2, 3}, 0}, {{5, -0.2f, 3}, 1}, {{5, 2, 0.5f}, 2}, {{1, 1, 1}, 0}, {{0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        CPointVector3 p;
        p.Perpendicular(&c.v);
        const float components[] = {p.x, p.y, p.z};
        EXPECT_EQ(components[c.zero_axis], 0.0f);
        EXPECT_EQ(DotOf(p, c.v), 0.0f);
        if (c.v != CPointVector3()) {
            EXPECT_GT(LengthOf(p), 0.0f);
        }
    }
}

}  // namespace
}  // namespace Quenvaro
