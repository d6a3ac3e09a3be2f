/*
 * Checks the 48 axis conventions, held as a table of functions that convert a position in place.
 * Expected results come from the convention names: a small reader applies a name to a position,
 * and the conversion must match it bit for bit. The later tests build on that, undoing one
 * conversion with another and using the position functions as the reference for quads. The table
 * index ties functions, names and inverses together, so all three must stay in the same order.
 */
#include "foundation/axis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Quenvaro {
namespace {

// The conventions in table order, each named by what it makes of x, y and z in turn.
const char* const kNames[kAxisConventionCount] = {
    "pXpYpZ", "pYpXpZ", "pZpXpY", "pXpZpY", "pYpZpX", "pZpYpX", "nXpYpZ", "pYnXpZ", "pZnXpY", "nXpZpY",
    "pYpZnX", "pZpYnX", "pXnYpZ", "nYpXpZ", "pZpXnY", "pXpZnY", "nYpZpX", "pZnYpX", "pXpYnZ", "pYpXnZ",
    "nZpXpY", "pXnZpY", "pYnZpX", "nZpYpX", "nXnYpZ", "nYnXpZ", "pZnXnY", "nXpZnY", "nYpZnX", "pZnYnX",
    "nXpYnZ", "pYnXnZ", "nZnXpY", "nXnZpY", "pYnZnX", "nZpYnX", "pXnYnZ", "nYpXnZ", "nZpXnY", "pXnZnY",
    "nYnZpX", "nZnYpX", "nXnYnZ", "nYnXnZ", "nZnXnY", "nXnZnY", "nYnZnX", "nZnYnX",
};

// The inverse of each convention, by the rule: the first mode that turns its result back.
const int kInverses[kAxisConventionCount] = {0,  1,  4,  3,  2,  5,  6,  13, 16, 9,  20, 23, 12, 7,  22, 21,
                                             8,  17, 18, 19, 10, 15, 14, 11, 24, 25, 40, 33, 32, 41, 30, 37,
                                             28, 27, 38, 35, 36, 31, 34, 39, 26, 29, 42, 43, 46, 45, 44, 47};

// What a name makes of a position, read from the name itself.
KYREL_POSITION ByName(const char* name, const KYREL_POSITION& p) {
    float out[3];
    for (size_t i = 0; i < 3; ++i) {
        // A name is three pairs of sign and axis, one pair for each output. pYnXpZ on (1, 2, 3)
        // reads p and Y for 2, n and X for -1, p and Z for 3, giving (2, -1, 3).
        const char axis = name[2 * i + 1];
        const float source = axis == 'X' ? p.x : axis == 'Y' ? p.y : p.z;
        out[i] = name[2 * i] == 'n' ? -source : source;
    }
    return {out[0], out[1], out[2]};
}

// Bit for bit, so that -0 and NaN count as themselves.
bool Same(const KYREL_POSITION& a, const KYREL_POSITION& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

TEST(AxisTest, EachConventionDoesWhatItsNameSays) {
    for (int m = 0; m < kAxisConventionCount; ++m) {
        // The magnitudes within a position all differ, so a swapped axis or a wrong sign can't
        // give the right answer by chance.
        for (const KYREL_POSITION p : {KYREL_POSITION{1, 2, 3}, KYREL_POSITION{-4.5f, 0.25f, 7}}) {
            KYREL_POSITION converted = p;
            function_correct_axis[m](&converted);
            EXPECT_TRUE(Same(converted, ByName(kNames[m], p))) << m << " " << kNames[m];
        }
    }
    KYREL_POSITION p = {1, 2, 3};
    CorrectAxis_pYnXpZ(&p);
    EXPECT_TRUE(Same(p, {2, -1, 3}));
    EXPECT_EQ(CorrectAxis_pYnXpZ, function_correct_axis[KYREL_AXIS_pYnXpZ]);
    EXPECT_EQ(CorrectVertex_nZnYpX, function_correct_particle_vertex_axis[KYREL_AXIS_nZnYpX]);
}

TEST(AxisTest, EachConventionIsUndoneByItsInverse) {
    for (int i = 0; i < kAxisConventionCount; ++i) {
        KYREL_POSITION probe = {1, 2, 3};
        function_correct_axis[i](&probe);
        int first_inverse = -1;
        for (int j = 0; j < kAxisConventionCount && first_inverse < 0; ++j) {
            // The conversion works in place, so each candidate starts from a new copy. Convention
            // 7, pYnXpZ, turns (1, 2, 3) into (2, -1, 3), and 13, nYpXpZ, is the first to turn
            // that back. If none did, -1 would fail the comparison.
            KYREL_POSITION back = probe;
            function_correct_axis[j](&back);
            if (Same(back, {1, 2, 3})) {
                first_inverse = j;
            }
        }
        EXPECT_EQ(first_inverse, kInverses[i]) << kNames[i];

        const KYREL_POSITION p = {-0.5f, 8, 1e-3f};
        KYREL_POSITION round_trip = p;
        function_correct_axis[i](&round_trip);
        function_correct_axis[kInverses[i]](&round_trip);
        EXPECT_TRUE(Same(round_trip, p)) << kNames[i];
    }
}

TEST(AxisTest, QuadCornersConvertOneByOne) {
    PARTICLE_RECT quad;
    for (int corner = 0; corner < 4; ++corner) {
        // Corner 0 has y = 0, so a convention that negates Y must yield -0 in the quad just as it
        // does in the single position.
        quad.corners[corner] = {static_cast<float>(corner + 1), static_cast<float>(-2 * corner), 0.5f * corner - 3};
    }
    quad.colour = 0x80FF4020;
    for (int m = 0; m < kAxisConventionCount; ++m) {
        PARTICLE_RECT converted = quad;
        function_correct_particle_vertex_axis[m](&converted);
        for (int corner = 0; corner < 4; ++corner) {
            KYREL_POSITION expected = quad.corners[corner];
            function_correct_axis[m](&expected);
            EXPECT_TRUE(Same(converted.corners[corner], expected)) << kNames[m] << " corner " << corner;
        }
        EXPECT_EQ(converted.colour, quad.colour);
    }
}

}  // namespace
}  // namespace Quenvaro
