#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "physics/obstacle_shape.h"

namespace Quenvaro {
namespace {

struct SweepResult {
    bool contact = false;
    COLLISION_INFO accumulator;
};

SweepResult Sweep(CObstacleObject& shape, KYREL_POSITION position, KYREL_POSITION start, KYREL_POSITION move,
                  float radius, bool report_leaving = false) {
    KYREL_BBOX box;
    box.minimum = {std::fmin(start.x, start.x + move.x) - radius, std::fmin(start.y, start.y + move.y) - radius,
                   std::fmin(start.z, start.z + move.z) - radius};
    box.maximum = {std::fmax(start.x, start.x + move.x) + radius, std::fmax(start.y, start.y + move.y) + radius,
                   std::fmax(start.z, start.z + move.z) + radius};
    SweepResult result;
    ObstacleVisitStamps visits;
    result.contact = shape.Test(&position, &start, &move, &box, radius, report_leaving, &result.accumulator, visits);
    return result;
}

// The roots of |s + t m - c| = rho, by the quadratic in double; false when the line misses the sphere.
bool QuadraticRoots(const double s[3], const double m[3], const double c[3], double rho, double& t0, double& t1) {
    double a = 0.0, b = 0.0, k = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double o = s[i] - c[i];
        a += m[i] * m[i];
        b += 2.0 * m[i] * o;
        k += o * o;
    }
    k -= rho * rho;
    const double discriminant = b * b - 4.0 * a * k;
    if (discriminant < 0.0) {
        return false;
    }
    t0 = (-b - std::sqrt(discriminant)) / (2.0 * a);
    t1 = (-b + std::sqrt(discriminant)) / (2.0 * a);
    return true;
}

TEST(ObstacleSphere, HeadOnSweepStopsOneRadiusOutsideAndBouncesBack) {
    CObstacleSphere sphere(10.0f);
    sphere.Recalc();
    const SweepResult r = Sweep(sphere, {0, 0, 0}, {-20, 0, 0}, {20, 0, 0}, 1.0f);
    ASSERT_TRUE(r.contact);
    EXPECT_NEAR(r.accumulator.fraction, 0.45f, 0.3f / 20.0f);
    EXPECT_LE(r.accumulator.hit.x, -11.0f);
    EXPECT_GT(r.accumulator.hit.x, -11.3f);
    EXPECT_NEAR(r.accumulator.direction.x, -1.0f, 1e-6f);
    EXPECT_NEAR(r.accumulator.direction.y, 0.0f, 1e-6f);
    ASSERT_EQ(r.accumulator.count, 1);
    EXPECT_EQ(r.accumulator.Element(0).type, kHitSphere);
    // The shape keeps its own record of the test, hit point included.
    EXPECT_EQ(sphere.info.fraction, r.accumulator.fraction);
    EXPECT_EQ(sphere.info.hit, r.accumulator.hit);
}

TEST(ObstacleSphere, MoveAlmostAlongOneAxisFarFromTheOriginFindsItsContact) {
    // The move's x extent is far below the rounding of x out here, so the nearest point's fraction can only
    // be read from y. The contact is where the particle's centre is R + r = 11 from the sphere's: y = -11,
    // 19 of the 60 units along.
    CObstacleSphere sphere(10.0f);
    sphere.Recalc();
    const SweepResult r = Sweep(sphere, {1000, 0, 0}, {1000, -30, 0}, {1e-6f, 60, 0}, 1.0f);
    ASSERT_TRUE(r.contact);
    EXPECT_NEAR(r.accumulator.fraction, 19.0f / 60.0f, 0.3f / 60.0f);
    EXPECT_LE(r.accumulator.hit.y, -11.0f);
    EXPECT_GT(r.accumulator.hit.y, -11.3f);
    EXPECT_NEAR(r.accumulator.direction.y, -1.0f, 1e-4f);
}

TEST(ObstacleSphere, MovesThatMeetNothing) {
    CObstacleSphere sphere(10.0f);
    sphere.Recalc();
    struct Case {
        const char* what;
        KYREL_POSITION start;
        KYREL_POSITION move;
    };
    const Case cases[] = {
        {"inside, toward the centre, far from the surface", {5, 0, 0}, {-4, 0, 0}},
        {"touching from outside and moving away", {-11, 0, 0}, {-5, 0, 0}},
        {"passing by beyond the radius", {-20, 12, 0}, {40, 0, 0}},
        {"swept box beside the sphere", {-20, 0, 30}, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Sweep(sphere, {0, 0, 0}, c.start, c.move, 1.0f).contact) << c.what;
    }
}

// Huge or non-finite coordinates used to keep the bisection going forever; it now gives up.
TEST(ObstacleSphere, BisectionThatCannotCloseInGivesNoContact) {
    CObstacleSphere sphere(10.0f);
    sphere.Recalc();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Sweep(sphere, {0, 0, 0}, {-1.5e38f, 0, 0}, {3e38f, 0, 0}, 1.0f).contact);
    EXPECT_FALSE(Sweep(sphere, {0, 0, 0}, {nan, 0, 0}, {20, 0, 0}, 1.0f).contact);
    EXPECT_FALSE(Sweep(sphere, {0, 0, 0}, {-20, 0, 0}, {nan, 0, 0}, 1.0f).contact);
}

// Sweeps from outside and from inside against the closed form: contact exactly when the quadratic has a root
// in the move, and the hit point at most the bisection's 0.3 before that root's point.
TEST(ObstacleSphere, RandomSweepsAgreeWithTheQuadratic) {
    std::mt19937 generator(20261229);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> zero_one(0.0f, 1.0f);
    int contacts = 0;
    int misses = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const bool from_inside = trial % 4 == 3;
        const float R = 2.0f + 18.0f * zero_one(generator);
        const float r = 0.1f + 1.5f * zero_one(generator);
        const KYREL_POSITION c{50.0f * unit(generator), 50.0f * unit(generator), 50.0f * unit(generator)};
        CPointVector3 dir = Normalized({unit(generator), unit(generator), unit(generator)});
        if (dir == CPointVector3{}) {
            continue;
        }
        KYREL_POSITION start;
        KYREL_POSITION move;
        if (from_inside) {
            const float depth = (R - r - 0.5f) * zero_one(generator);
            start = {c.x + dir.x * depth, c.y + dir.y * depth, c.z + dir.z * depth};
            const CPointVector3 way = Normalized({unit(generator), unit(generator), unit(generator)});
            const float length = 2.5f * R * zero_one(generator) + 0.5f;
            move = {way.x * length, way.y * length, way.z * length};
        } else {
            const float distance = R + r + 0.5f + 30.0f * zero_one(generator);
            start = {c.x + dir.x * distance, c.y + dir.y * distance, c.z + dir.z * distance};
            // Aim near the centre, sometimes past it.
            const CPointVector3 aim{c.x + 1.5f * R * unit(generator) - start.x,
                                    c.y + 1.5f * R * unit(generator) - start.y,
                                    c.z + 1.5f * R * unit(generator) - start.z};
            const float part = 0.2f + 1.2f * zero_one(generator);
            move = {aim.x * part, aim.y * part, aim.z * part};
        }
        if (from_inside && std::sqrt(move.x * move.x + move.y * move.y + move.z * move.z) < 0.5f) {
            continue;
        }

        const double s[3] = {start.x, start.y, start.z};
        const double m[3] = {move.x, move.y, move.z};
        const double cc[3] = {c.x, c.y, c.z};
        double t0 = 0.0, t1 = 0.0;
        const double rho = from_inside ? R - r : R + r;
        const bool roots = QuadraticRoots(s, m, cc, rho, t0, t1);
        const double root = from_inside ? t1 : t0;
        // Leave out the grazing and the borderline cases, which float rounding may decide either way.
        if (roots && (std::fabs(t1 - t0) < 1e-3 || std::fabs(root - 1.0) < 1e-3)) {
            continue;
        }
        const bool expected = roots && root >= 0.0 && root <= 1.0;

        CObstacleSphere sphere(R);
        sphere.Recalc();
        const SweepResult result = Sweep(sphere, c, start, move, r);
        ASSERT_EQ(result.contact, expected) << "trial " << trial << " root " << root;
        if (!expected) {
            ++misses;
            continue;
        }
        ++contacts;
        const double exact[3] = {s[0] + root * m[0], s[1] + root * m[1], s[2] + root * m[2]};
        const CPointVector3& hit = result.accumulator.hit;
        const double gap = std::sqrt((hit.x - exact[0]) * (hit.x - exact[0]) + (hit.y - exact[1]) * (hit.y - exact[1]) +
                                     (hit.z - exact[2]) * (hit.z - exact[2]));
        EXPECT_LE(gap, 0.3 + 1e-3) << "trial " << trial;
        EXPECT_LE(result.accumulator.fraction, root + 1e-5) << "trial " << trial;
        // The particle leaves outward from outside and inward from inside, at unit speed.
        const CPointVector3 outward =
            Normalized({static_cast<float>(exact[0] - cc[0]), static_cast<float>(exact[1] - cc[1]),
                        static_cast<float>(exact[2] - cc[2])});
        const CPointVector3& leaving = result.accumulator.direction;
        EXPECT_NEAR(Length(leaving), 1.0f, 1e-5f);
        const CPointVector3 u = Normalized({move.x, move.y, move.z});
        EXPECT_LE(Dot(u, outward) * Dot(leaving, outward), 1e-3f) << "trial " << trial << ": no bounce";
    }
    EXPECT_GT(contacts, 1000);
    EXPECT_GT(misses, 300);
}

TEST(ObstacleCircle, TestsInThePlaneOnly) {
    CObstacleCircle circle(10.0f);
    circle.Recalc();
    EXPECT_FALSE(circle.Is3d());
    EXPECT_EQ(circle.GetType(), kShapeTypeNone);
    EXPECT_EQ(circle.GetPartCount(), 0);
    // The z of the move does not matter to a disc.
    const SweepResult r = Sweep(circle, {0, 0, 0}, {-20, 0, 0}, {20, 0, 0.001f}, 1.0f);
    ASSERT_TRUE(r.contact);
    EXPECT_NEAR(r.accumulator.hit.x, -11.15f, 0.16f);
    EXPECT_NEAR(r.accumulator.direction.x, -1.0f, 1e-3f);

    // Even when the move runs mostly along z: in the plane it passes 5 from the centre and first comes within
    // R + r = 11 at x = -sqrt(121 - 25).
    const SweepResult steep = Sweep(circle, {0, 0, 0}, {-30, 5, 0}, {60, 0, 500}, 1.0f);
    ASSERT_TRUE(steep.contact);
    EXPECT_LE(steep.accumulator.hit.x, -std::sqrt(96.0f));
    EXPECT_GT(steep.accumulator.hit.x, -std::sqrt(96.0f) - 0.3f);
}

}  // namespace
}  // namespace Quenvaro
