#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include "bridge/api_data.h"

namespace Quenvaro {
namespace {

// Convention m = p + 6 s: permutation p names the host axis (0 x, 1 y, 2 z) that each library axis is taken
// from; the sign pattern s does not move an axis, so it cannot change where one lands.
constexpr int kSources[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {0, 2, 1}, {1, 2, 0}, {2, 1, 0}};

// The inverse of each convention: the first one that turns its result back.
constexpr int kInverses[KYREL_AXIS_COUNT] = {0,  1,  4,  3,  2,  5,  6,  13, 16, 9,  20, 23, 12, 7,  22, 21,
                                             8,  17, 18, 19, 10, 15, 14, 11, 24, 25, 40, 33, 32, 41, 30, 37,
                                             28, 27, 38, 35, 36, 31, 34, 39, 26, 29, 42, 43, 46, 45, 44, 47};

// The library axis the host's axis `host_axis` becomes under convention m.
int LibraryAxisOf(int m, int host_axis) {
    for (int library_axis = 0; library_axis < 3; ++library_axis) {
        if (kSources[m % 6][library_axis] == host_axis) {
            return library_axis;
        }
    }
    return -1;
}

class AxisConventionState : public ::testing::Test {
protected:
    void TearDown() override { Kyrel_SetAxis(KYREL_AXIS_pXpYpZ); }
};

TEST_F(AxisConventionState, SettingAConventionSetsItsInverseAndWhereEachAxisGoes) {
    for (int m = 0; m < KYREL_AXIS_COUNT; ++m) {
        ASSERT_EQ(Kyrel_SetAxis(m), KYREL_RESULT_SUCCESS);
        const auto& axis = GetApiData().GetAxis();
        EXPECT_EQ(axis.index, m);
        EXPECT_EQ(axis.back, kInverses[m]) << m;
        for (int host_axis = 0; host_axis < 3; ++host_axis) {
            EXPECT_EQ(axis.to_axis[static_cast<size_t>(host_axis)], LibraryAxisOf(m, host_axis)) << m;
            EXPECT_EQ(axis.to_axis_back[static_cast<size_t>(host_axis)], LibraryAxisOf(kInverses[m], host_axis)) << m;
            // The inverse takes every axis back where it came from.
            EXPECT_EQ(axis.to_axis_back[static_cast<size_t>(axis.to_axis[static_cast<size_t>(host_axis)])], host_axis);
        }
    }
    // (y, z, x): the host's x is the library's z.
    Kyrel_SetAxis(KYREL_AXIS_pYpZpX);
    EXPECT_EQ(GetApiData().GetAxis().to_axis[0], 2);

    // A value out of range keeps the whole state.
    EXPECT_EQ(Kyrel_SetAxis(KYREL_AXIS_COUNT), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_SetAxis(-1), KYREL_RESULT_ERROR);
    const auto& kept = GetApiData().GetAxis();
    EXPECT_EQ(kept.index, KYREL_AXIS_pYpZpX);
    EXPECT_EQ(kept.back, KYREL_AXIS_pZpXpY);
    EXPECT_EQ(kept.to_axis[0], 2);
}

}  // namespace
}  // namespace Quenvaro
