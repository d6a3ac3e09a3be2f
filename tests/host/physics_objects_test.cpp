// Obstacles and winds as a host makes, reads, copies and destroys them.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Runs obstacles and winds through the host's C calls and checks result codes, handle numbers and
// the data read back. The library keeps its objects and its axis convention between calls, so the
// fixture empties it around each test, and the tests may then expect handles to start at 1. The
// flow is to fill a struct, create an object from it, keep the handle, and read the object back
// through that handle. Refused calls are followed by reads or creations that show the earlier
// state is still there.
const KYREL_POSITION kOrigin{0.0f, 0.0f, 0.0f};

// The count of 0 and null array say that there are no triangles, so only the radius describes the
// shape.
KYREL_OBSTACLE Sphere(float radius) {
    return KYREL_OBSTACLE{KYREL_OBSTACLE_SPHERE, radius, 0, nullptr};
}

/// Two triangles of a unit square, in the host's axes.
std::vector<KYREL_TRIANGLE> Square() {
    // The z values 0.5 and -2 differ in size and sign, so an axis mapping that is not undone on
    // reading changes some corner.
    return {{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.5f}},
            {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.5f}, {0.0f, 1.0f, -2.0f}}};
}

// Compares exactly, with no tolerance: a value may be reordered or negated and restored, but not
// rounded. A zero that comes back as -0.0f still counts as equal.
bool Same(const KYREL_POSITION& a, const KYREL_POSITION& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

class PhysicsObjects : public ::testing::Test {
protected:
    // Handle numbers are checked as literals below, so nothing may be left over from code that ran
    // earlier in the process.
    void SetUp() override { Kyrel_DestroyAll(); }
    void TearDown() override {
        // SetUp does not set the axis, so a test that changes it has to have it put back here or
        // the next test would start under another convention.
        Kyrel_SetAxis(KYREL_AXIS_pXpYpZ);
        Kyrel_DestroyAll();
    }
};

TEST_F(PhysicsObjects, CellSizesAndShapeTypesAreCheckedBeforeAnythingIsMade) {
    const KYREL_OBSTACLE ball = Sphere(1.0f);
    // Negative and small non-zero cells are refused, while 0 and 8 are accepted further down with
    // the same shape types.
    for (const int cell : {-8, 1, 7}) {
        EXPECT_EQ(Kyrel_CreateObstacle(&ball, &kOrigin, cell), KYREL_RESULT_ERROR) << cell;
    }
    // The cell of 0 and the radius are acceptable for a sphere, which leaves the type 5 as the
    // reason for refusal.
    const KYREL_OBSTACLE unknown{5, 1.0f, 0, nullptr};
    EXPECT_EQ(Kyrel_CreateObstacle(&unknown, &kOrigin, 0), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_CreateObstacle(nullptr, &kOrigin, 0), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_CreateObstacle(&ball, nullptr, 0), KYREL_RESULT_ERROR);
    // Nothing refused took a handle.
    EXPECT_EQ(Kyrel_CreateObstacle(&ball, &kOrigin, 0), 1);
    std::vector<KYREL_TRIANGLE> square = Square();
    const KYREL_OBSTACLE list{KYREL_OBSTACLE_TRIANGLES, 0.0f, 2, square.data()};
    // Handle 2 directly after 1 shows that handles are given out in sequence while none has been
    // freed.
    EXPECT_EQ(Kyrel_CreateObstacle(&list, &kOrigin, 8), 2);

    // A refused new shape leaves the old one.
    for (const int cell : {1, 7}) {
        EXPECT_EQ(Kyrel_SetObstacleData(1, &list, cell), KYREL_RESULT_ERROR);
    }
    EXPECT_EQ(Kyrel_SetObstacleData(1, &unknown, 0), KYREL_RESULT_ERROR);
    // Handles 1 and 2 are the ones in use here, so 9 names no obstacle although the shape itself
    // is valid.
    EXPECT_EQ(Kyrel_SetObstacleData(9, &list, 0), KYREL_RESULT_ERROR);
    KYREL_OBSTACLE read{};
    // By now three refused shapes have been aimed at handle 1, and it must still be the sphere.
    ASSERT_EQ(Kyrel_GetObstacleData(1, &read), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(read.type, KYREL_OBSTACLE_SPHERE);
    // An obstacle may change its kind of shape in place: the handle stays 1 while the sphere
    // becomes a triangle list.
    ASSERT_EQ(Kyrel_SetObstacleData(1, &list, 0), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_GetObstacleData(1, &read), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(read.type, KYREL_OBSTACLE_TRIANGLES);
    EXPECT_EQ(read.triangle_count, 2);
}

TEST_F(PhysicsObjects, TrianglesAreReadOnlyForATriangleList) {
    // A sphere's count and array are whatever the host left in them: neither is read.
    KYREL_OBSTACLE ball = Sphere(5.0f);
    // Using this count or the address 16 below would almost certainly crash the test, so getting a
    // handle back shows they were ignored.
    ball.triangle_count = 1 << 30;
    ball.triangles = reinterpret_cast<KYREL_TRIANGLE*>(uintptr_t{16});
    const int handle = Kyrel_CreateObstacle(&ball, &kOrigin, 0);
    ASSERT_GE(handle, 1);
    // Every field starts with a wrong value, so the checks prove that the read writes each one,
    // including the zero count and the null pointer.
    KYREL_OBSTACLE read{7, 7.0f, 7, reinterpret_cast<KYREL_TRIANGLE*>(uintptr_t{16})};
    ASSERT_EQ(Kyrel_GetObstacleData(handle, &read), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(read.type, KYREL_OBSTACLE_SPHERE);
    EXPECT_EQ(read.radius, 5.0f);
    EXPECT_EQ(read.triangle_count, 0);
    EXPECT_EQ(read.triangles, nullptr);

    // One list has a negative count, the other promises two triangles without an array. Both are
    // tried with and without a cell size, and as a replacement shape.
    const KYREL_OBSTACLE negative{KYREL_OBSTACLE_TRIANGLES, 0.0f, -1, nullptr};
    const KYREL_OBSTACLE missing{KYREL_OBSTACLE_TRIANGLES, 0.0f, 2, nullptr};
    for (const KYREL_OBSTACLE* bad : {&negative, &missing}) {
        EXPECT_EQ(Kyrel_CreateObstacle(bad, &kOrigin, 0), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_CreateObstacle(bad, &kOrigin, 8), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SetObstacleData(handle, bad, 0), KYREL_RESULT_ERROR);
    }
    // A count of 0 makes a null array legal: the result is a real obstacle that keeps its triangle
    // type.
    const KYREL_OBSTACLE empty{KYREL_OBSTACLE_TRIANGLES, 0.0f, 0, nullptr};
    const int none = Kyrel_CreateObstacle(&empty, &kOrigin, 0);
    ASSERT_GE(none, 1);
    ASSERT_EQ(Kyrel_GetObstacleData(none, &read), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(read.type, KYREL_OBSTACLE_TRIANGLES);
    EXPECT_EQ(read.triangle_count, 0);
    EXPECT_EQ(read.triangles, nullptr);
}

TEST_F(PhysicsObjects, EverythingReadsBackAsSetUnderEveryAxisConvention) {
    for (const int convention : {KYREL_AXIS_pXpYpZ, KYREL_AXIS_pYnXpZ, KYREL_AXIS_nZpYpX, KYREL_AXIS_nZnYnX}) {
        // Objects of the previous round go before the axis changes, so each round reads only what
        // was made under its own convention.
        Kyrel_DestroyAll();
        ASSERT_EQ(Kyrel_SetAxis(convention), KYREL_RESULT_SUCCESS);
        std::vector<KYREL_TRIANGLE> square = Square();
        // The struct holds a non-const triangle pointer, so this copy is needed to notice if
        // creation converts the host's array in place. The byte comparison below would even catch
        // 0.0f turned into -0.0f.
        const std::vector<KYREL_TRIANGLE> given = square;
        const KYREL_OBSTACLE list{KYREL_OBSTACLE_TRIANGLES, 0.0f, 2, square.data()};
        // Three different components make any swapped pair visible.
        const KYREL_POSITION place{1.0f, 2.0f, 3.0f};
        const int obstacle = Kyrel_CreateObstacle(&list, &place, 0);
        ASSERT_GE(obstacle, 1);
        EXPECT_EQ(std::memcmp(square.data(), given.data(), sizeof(KYREL_TRIANGLE) * given.size()), 0);

        KYREL_POSITION read{};
        ASSERT_EQ(Kyrel_GetObstaclePosition(obstacle, &read), KYREL_RESULT_SUCCESS);
        EXPECT_TRUE(Same(read, place)) << convention;
        KYREL_OBSTACLE shape{};
        ASSERT_EQ(Kyrel_GetObstacleData(obstacle, &shape), KYREL_RESULT_SUCCESS);
        ASSERT_EQ(shape.triangle_count, 2);
        ASSERT_NE(shape.triangles, nullptr);
        // The array handed back is not the host's own buffer, so the equal corners below were
        // really converted there and back.
        EXPECT_NE(shape.triangles, square.data());
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(Same(shape.triangles[i].a, given[i].a)) << convention;
            EXPECT_TRUE(Same(shape.triangles[i].b, given[i].b)) << convention;
            EXPECT_TRUE(Same(shape.triangles[i].c, given[i].c)) << convention;
        }

        // Setting a position takes a different call from creating with one, so its conversion is
        // checked separately.
        const KYREL_POSITION moved{-4.0f, 5.0f, 0.25f};
        ASSERT_EQ(Kyrel_SetObstaclePosition(obstacle, &moved), KYREL_RESULT_SUCCESS);
        ASSERT_EQ(Kyrel_GetObstaclePosition(obstacle, &read), KYREL_RESULT_SUCCESS);
        EXPECT_TRUE(Same(read, moved)) << convention;

        // This direction has length 1. The one set later, (0, 1, 2), does not, and must still come
        // back unscaled, as must its negative velocity.
        const KYREL_WIND blow{0.6f, 0.0f, -0.8f, 3.0f};
        const int wind = Kyrel_CreateWind(&blow);
        ASSERT_GE(wind, 1);
        KYREL_WIND back{};
        ASSERT_EQ(Kyrel_GetWindData(wind, &back), KYREL_RESULT_SUCCESS);
        EXPECT_TRUE(Same({back.x, back.y, back.z}, {blow.x, blow.y, blow.z})) << convention;
        EXPECT_EQ(back.velocity, 3.0f);
        const KYREL_WIND other{0.0f, 1.0f, 2.0f, -1.0f};
        ASSERT_EQ(Kyrel_SetWindData(wind, &other), KYREL_RESULT_SUCCESS);
        ASSERT_EQ(Kyrel_GetWindData(wind, &back), KYREL_RESULT_SUCCESS);
        EXPECT_TRUE(Same({back.x, back.y, back.z}, {other.x, other.y, other.z})) << convention;
        EXPECT_EQ(back.velocity, -1.0f);
    }
}

TEST_F(PhysicsObjects, BadHandlesAndKindsAreRefused) {
    const KYREL_OBSTACLE ball = Sphere(1.0f);
    const int obstacle = Kyrel_CreateObstacle(&ball, &kOrigin, 0);
    const KYREL_WIND blow{1.0f, 0.0f, 0.0f, 1.0f};
    const int wind = Kyrel_CreateWind(&blow);
    // Starting from nines shows that a refused read clears the output: (9, 9, 9) becomes (0, 0,
    // 0).
    KYREL_POSITION position{9.0f, 9.0f, 9.0f};
    EXPECT_EQ(Kyrel_GetObstaclePosition(obstacle + 5, &position), KYREL_RESULT_ERROR);
    EXPECT_TRUE(Same(position, kOrigin));
    KYREL_OBSTACLE shape{};
    KYREL_WIND data{};
    for (const int bad : {0, -1, 99}) {
        EXPECT_EQ(Kyrel_GetObstacleData(bad, &shape), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SetObstaclePosition(bad, &kOrigin), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetWindData(bad, &data), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SetWindData(bad, &blow), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_DestroyPhysicObject(KYREL_PHYSIC_OBSTACLE, bad), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_DuplicatePhysicObject(KYREL_PHYSIC_WIND, bad), KYREL_RESULT_ERROR);
    }
    EXPECT_EQ(Kyrel_GetObstacleData(obstacle, nullptr), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_CreateWind(nullptr), KYREL_RESULT_ERROR);
    // Magnets are attachments, not objects of their own.
    for (const int kind : {static_cast<int>(KYREL_PHYSIC_MAGNET), -1}) {
        EXPECT_EQ(Kyrel_DestroyPhysicObject(kind, obstacle), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_DestroyAllPhysicObjects(kind), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_DuplicatePhysicObject(kind, obstacle), 0);
    }
    // None of the refused destroy calls may have removed the two real objects.
    EXPECT_EQ(Kyrel_GetObstacleData(obstacle, &shape), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetWindData(wind, &data), KYREL_RESULT_SUCCESS);
}

TEST_F(PhysicsObjects, ACopyOutlivesItsSourceAndDestroyingTakesOneKindAtATime) {
    std::vector<KYREL_TRIANGLE> square = Square();
    const KYREL_OBSTACLE list{KYREL_OBSTACLE_TRIANGLES, 0.0f, 2, square.data()};
    const KYREL_POSITION place{1.0f, 2.0f, 3.0f};
    const int source = Kyrel_CreateObstacle(&list, &place, 8);
    const int copy = Kyrel_DuplicatePhysicObject(KYREL_PHYSIC_OBSTACLE, source);
    ASSERT_GE(copy, 1);
    EXPECT_NE(copy, source);
    // The source goes before the copy is read, so a copy that merely shared the source's triangles
    // would be caught.
    ASSERT_EQ(Kyrel_DestroyPhysicObject(KYREL_PHYSIC_OBSTACLE, source), KYREL_RESULT_SUCCESS);
    // A handle stops being valid once its object is destroyed, so destroying it twice is an error.
    EXPECT_EQ(Kyrel_DestroyPhysicObject(KYREL_PHYSIC_OBSTACLE, source), KYREL_RESULT_ERROR);
    KYREL_OBSTACLE shape{};
    ASSERT_EQ(Kyrel_GetObstacleData(copy, &shape), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(shape.triangle_count, 2);
    EXPECT_TRUE(Same(shape.triangles[1].c, square[1].c));
    KYREL_POSITION read{};
    ASSERT_EQ(Kyrel_GetObstaclePosition(copy, &read), KYREL_RESULT_SUCCESS);
    EXPECT_TRUE(Same(read, place));
    // The freed handle is the first given out again.
    EXPECT_EQ(Kyrel_DuplicatePhysicObject(KYREL_PHYSIC_OBSTACLE, copy), source);

    const KYREL_WIND blow{0.0f, 0.0f, 1.0f, 2.0f};
    const int wind = Kyrel_CreateWind(&blow);
    const int wind_copy = Kyrel_DuplicatePhysicObject(KYREL_PHYSIC_WIND, wind);
    KYREL_WIND data{};
    ASSERT_EQ(Kyrel_GetWindData(wind_copy, &data), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(data.z, 1.0f);
    EXPECT_EQ(data.velocity, 2.0f);

    // Two obstacles and two winds exist here. Clearing the obstacles must leave the winds
    // readable, even where both kinds use the same number.
    ASSERT_EQ(Kyrel_DestroyAllPhysicObjects(KYREL_PHYSIC_OBSTACLE), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetObstacleData(copy, &shape), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetWindData(wind, &data), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_DestroyAllPhysicObjects(KYREL_PHYSIC_WIND), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetWindData(wind_copy, &data), KYREL_RESULT_ERROR);
}

TEST_F(PhysicsObjects, TeardownDestroysEveryObstacleAndWind) {
    const KYREL_OBSTACLE ball = Sphere(1.0f);
    const KYREL_WIND blow{1.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        Kyrel_CreateObstacle(&ball, &kOrigin, 0);
        Kyrel_CreateWind(&blow);
    }
    Kyrel_DestroyAll();
    KYREL_OBSTACLE shape{};
    KYREL_WIND data{};
    EXPECT_EQ(Kyrel_GetObstacleData(1, &shape), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetWindData(1, &data), KYREL_RESULT_ERROR);
    // Both kinds answer 1, so each has its own numbering and both start over after the teardown.
    EXPECT_EQ(Kyrel_CreateObstacle(&ball, &kOrigin, 0), 1);
    EXPECT_EQ(Kyrel_CreateWind(&blow), 1);
}

}  // namespace
