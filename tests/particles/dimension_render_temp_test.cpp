#include "particles/dimension_render_temp.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/fast_trig.h"

namespace Quenvaro {
namespace {

TEST(RenderScratch, CachesTheSineAndCosineOfTheNegatedAngle) {
    DIMENSION_RENDER_TEMP scratch;
    float s = 5.0f;
    float c = 5.0f;
    scratch.GetSinCosFromAngle(0.0f, s, c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, 1.0f);
    scratch.GetSinCosFromAngle(90.0f, s, c);
    EXPECT_EQ(s, sinf_fast(-90.0f * static_cast<float>(3.141592653589793 / 180.0)));
    EXPECT_NEAR(s, -1.0f, 0.002f);
    EXPECT_NEAR(c, 0.0f, 0.002f);
    // The cached pair is handed out again for the same angle.
    scratch.cached_sine = 0.25f;
    scratch.GetSinCosFromAngle(90.0f, s, c);
    EXPECT_EQ(s, 0.25f);
}

TEST(RenderScratch, MatrixOfAQuarterTurnAboutZ) {
    DIMENSION_RENDER_TEMP scratch;
    const float h = std::sqrt(0.5f);
    const KYREL_QUATERNION quarter{0.0f, 0.0f, h, h};
    const KYREL_MATRIX& m = *scratch.MatrixFromQuaternion(&quarter);
    // Row vectors: x' = m0 x + m4 y + m8 z; the rows are those of the quaternion's rotation.
    EXPECT_NEAR(m.m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[1], -1.0f, 1e-6f);
    EXPECT_NEAR(m.m[4], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[10], 1.0f, 1e-6f);
    EXPECT_EQ(m.m[15], 1.0f);
    EXPECT_EQ(scratch.product.z, h);
    // The same vector part keeps the matrix it has.
    scratch.rotation.m[0] = 9.0f;
    scratch.MatrixFromQuaternion(&quarter);
    EXPECT_EQ(scratch.rotation.m[0], 9.0f);
}

}  // namespace
}  // namespace Quenvaro
