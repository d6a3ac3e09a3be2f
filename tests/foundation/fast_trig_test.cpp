#include "foundation/fast_trig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/random.h"

namespace Quenvaro {
namespace {

uint32_t Bits(float v) {
    return std::bit_cast<uint32_t>(v);
}

// Whether the paired forms give the bits of the single ones for `x`, alone and beside `other`.
bool PairMatches(float x, float other) {
    float s = 0.0f;
    float c = 0.0f;
    sincosf_fast(x, s, c);
    float s0 = 0.0f;
    float c0 = 0.0f;
    float s1 = 0.0f;
    float c1 = 0.0f;
    sincosf_fast(x, other, s0, c0, s1, c1);
    return Bits(s) == Bits(sinf_fast(x)) && Bits(c) == Bits(cosf_fast(x)) && Bits(s0) == Bits(s) &&
           Bits(c0) == Bits(c) && Bits(s1) == Bits(sinf_fast(other)) && Bits(c1) == Bits(cosf_fast(other));
}

// Each angle is checked beside the one before it, so that pairs mix angles that need turn corrections with
// angles that need none.
void ExpectPairMatches(float x, int& failures) {
    static float previous = 0.0f;
    if (!PairMatches(x, previous) && ++failures <= 10) {
        ADD_FAILURE() << "x = " << x << " (bits " << std::hex << Bits(x) << ") beside " << previous;
    }
    previous = x;
}

// The paired sine and cosine replace the single ones where both are wanted, so they must agree to the bit
// everywhere: a wide stride over every bit pattern (zeros, subnormals, huge values, infinities and NaNs among
// them), every float within many steps of the turn corrections' edges, and the angles in degrees a particle
// takes.
TEST(FastTrig, ThePairedFormKeepsTheBitsOfTheSingleOnes) {
    int failures = 0;
    constexpr uint64_t kStride = 251;
    for (uint64_t bits = 0; bits <= UINT32_MAX; bits += kStride) {
        ExpectPairMatches(std::bit_cast<float>(static_cast<uint32_t>(bits)), failures);
    }
    for (const float x : {0.0f, -0.0f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()}) {
        ExpectPairMatches(x, failures);
    }
    // Where x + pi (or x + pi / 2 + pi) leaves [0, 2 pi], and a few turns out, the floors take over.
    constexpr int kSteps = 20000;
    const float pi = fast_trig_detail::kPi;
    for (const float edge : {-pi, pi, -1.5f * pi, 0.5f * pi, -3.0f * pi, 3.0f * pi, -2.5f * pi, 2.5f * pi, -101.0f * pi,
                             99.0f * pi, 0.0f}) {
        float up = edge;
        float down = edge;
        for (int i = 0; i < kSteps; ++i) {
            ExpectPairMatches(up, failures);
            ExpectPairMatches(down, failures);
            up = std::nextafter(up, std::numeric_limits<float>::infinity());
            down = std::nextafter(down, -std::numeric_limits<float>::infinity());
        }
    }
    for (int quarter = -400000; quarter <= 400000; ++quarter) {
        ExpectPairMatches(static_cast<float>(quarter) * 0.25f * M_PI_180f, failures);
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace Quenvaro
