// The lanes have two forms, vector extensions and a plain struct, and effects replay through both, so they
// must give the same bits. This file is built twice: here with the vector form and the tests, and by
// lanes_plain_test.cpp with the plain form and only the work below, so the two forms run the same source.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/fast_trig.h"

namespace Quenvaro::lanes_agreement {

using Quad = std::array<float, 4>;
using QuadBits = std::array<int32_t, 4>;

// Everything the library asks of the lanes, for lanes x and y.
struct LANE_WORK {
    Quad sine;
    Quad floor;
    Quad abs;
    Quad sum;
    Quad difference;
    Quad product;
    Quad quotient;
    Quad negated;
    Quad selected;
    Quad converted;
    Quad truncated;
    Quad shuffled;
    QuadBits less;
    QuadBits greater;
    QuadBits at_most;
    QuadBits at_least;
    QuadBits equal;
    QuadBits unequal;
    QuadBits finite;
    bool any_less;
    Quad pair;  // sin x0, cos x0, sin x1, cos x1
};

#ifdef KYREL_PLAIN_LANES
LANE_WORK WorkOfPlainLanes(const Quad& xs, const Quad& ys)
#else
LANE_WORK WorkOfVectorLanes(const Quad& xs, const Quad& ys)
#endif
{
    namespace d = fast_trig_detail;
    const d::Lanes x{xs[0], xs[1], xs[2], xs[3]};
    const d::Lanes y{ys[0], ys[1], ys[2], ys[3]};
    const auto quad = [](d::Lanes v) { return Quad{v[0], v[1], v[2], v[3]}; };
    const auto bits = [](d::LaneBits v) { return QuadBits{v[0], v[1], v[2], v[3]}; };
    LANE_WORK w{};
    w.sine = quad(d::SineOfLanes(x));
    w.floor = quad(d::Floor(x));
    w.abs = quad(d::Abs(x));
    w.sum = quad(x + y);
    w.difference = quad(x - y);
    w.product = quad(x * y);
    w.quotient = quad(x / y);
    w.negated = quad(-x);
    w.selected = quad(d::Select(x < y, x * d::Splat(2.0f), y));
    w.converted = quad(d::ToLanes(std::bit_cast<d::LaneBits>(x)));
    // Truncation is asked only of lanes that hold a whole number in range.
    w.truncated = quad(d::ToLanes(d::TruncateLanes(d::Select(d::Abs(x) < d::Splat(0x1.0p23f), x, d::Splat(0.0f)))));
    w.shuffled = quad(d::Shuffle<0, 4, 7, 2>(x, y) + d::Shuffle<6, 1, 3, 5>(x, y));
    w.less = bits(x < y);
    w.greater = bits(x > y);
    w.at_most = bits(x <= y);
    w.at_least = bits(x >= y);
    w.equal = bits(x == y);
    w.unequal = bits(x != y);
    // x - x is 0 for a finite lane and NaN otherwise.
    w.finite = bits((x - x) == d::Splat(0.0f));  // NOLINT(misc-redundant-expression)
    w.any_less = d::AnyLane(x < y);
    sincosf_fast(xs[0], xs[1], w.pair[0], w.pair[1], w.pair[2], w.pair[3]);
    return w;
}

LANE_WORK WorkOfPlainLanes(const Quad& xs, const Quad& ys);

}  // namespace Quenvaro::lanes_agreement

#ifndef KYREL_LANES_WORK_ONLY

namespace Quenvaro::lanes_agreement {
namespace {

// The same bits, or both no number: which NaN an operation on NaNs leaves (its sign and payload) hangs on the
// order of the operands the compiler picks, in either form, so only its being NaN is kept.
template <size_t N>
bool SameBits(const std::array<float, N>& a, const std::array<float, N>& b) {
    for (size_t i = 0; i < N; ++i) {
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i]) && !(std::isnan(a[i]) && std::isnan(b[i]))) {
            return false;
        }
    }
    return true;
}

// The name of the first result on which the forms differ, or null.
const char* FirstDifference(const LANE_WORK& v, const LANE_WORK& p) {
    const std::pair<const char*, bool> results[] = {
        {"sine", SameBits(v.sine, p.sine)},
        {"floor", SameBits(v.floor, p.floor)},
        {"abs", SameBits(v.abs, p.abs)},
        {"sum", SameBits(v.sum, p.sum)},
        {"difference", SameBits(v.difference, p.difference)},
        {"product", SameBits(v.product, p.product)},
        {"quotient", SameBits(v.quotient, p.quotient)},
        {"negated", SameBits(v.negated, p.negated)},
        {"selected", SameBits(v.selected, p.selected)},
        {"converted", SameBits(v.converted, p.converted)},
        {"truncated", SameBits(v.truncated, p.truncated)},
        {"shuffled", SameBits(v.shuffled, p.shuffled)},
        {"less", v.less == p.less},
        {"greater", v.greater == p.greater},
        {"at most", v.at_most == p.at_most},
        {"at least", v.at_least == p.at_least},
        {"equal", v.equal == p.equal},
        {"unequal", v.unequal == p.unequal},
        {"finite", v.finite == p.finite},
        {"any less", v.any_less == p.any_less},
        {"paired sine and cosine", SameBits(v.pair, p.pair)},
    };
    for (const auto& [name, same] : results) {
        if (!same) {
            return name;
        }
    }
    return nullptr;
}

// Values where the lane functions change course: zeros, the turn corrections' edges (x + pi leaving
// [0, 2 pi]), where every float is whole (2^23) or out of an int's range, halves, huge values, infinities and
// NaNs, subnormals.
std::vector<float> EdgeValues() {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float pi = fast_trig_detail::kPi;
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 0.5f,
                                 -0.5f,
                                 1.0f,
                                 -1.0f,
                                 1.5f,
                                 -1.5f,
                                 0x1.0p23f,
                                 -0x1.0p23f,
                                 0x1.fffffep22f,
                                 -0x1.fffffep22f,
                                 0x1.0p31f,
                                 -0x1.0p31f,
                                 1e30f,
                                 -1e30f,
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::min(),
                                 kInf,
                                 -kInf,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN()};
    for (const float edge : {pi, -pi, 3.0f * pi, -3.0f * pi, 101.0f * pi, -101.0f * pi}) {
        float v = edge;
        for (int i = 0; i < 64; ++i) {
            v = std::nextafter(v, -kInf);
        }
        for (int i = 0; i < 128; ++i) {
            values.push_back(v);
            v = std::nextafter(v, kInf);
        }
    }
    return values;
}

TEST(LaneForms, ThePlainFormGivesTheBitsOfTheVectorForm) {
    const std::vector<float> edges = EdgeValues();
    std::vector<float> values = edges;
    // A wide stride over every bit pattern, and the angles a particle takes, in radians, over a few turns.
    for (uint64_t bits = 0; bits <= UINT32_MAX; bits += 65521) {
        values.push_back(std::bit_cast<float>(static_cast<uint32_t>(bits)));
    }
    for (int degrees = -1440; degrees <= 1440; ++degrees) {
        values.push_back(static_cast<float>(degrees) * 0.0174532924f);
    }
    int failures = 0;
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i) {
        // Each block mixes a value with its neighbours and with the edges, so lanes that need a turn
        // correction or a floor sit beside lanes that need none.
        const Quad x{values[i], values[(i + 1) % n], edges[i % edges.size()], values[(i * 7 + 3) % n]};
        const Quad y{values[(i + 2) % n], edges[(i * 3 + 1) % edges.size()], values[i], values[(i * 5 + 1) % n]};
        const char* differs = FirstDifference(WorkOfVectorLanes(x, y), WorkOfPlainLanes(x, y));
        if (differs != nullptr && ++failures <= 10) {
            ADD_FAILURE() << differs << " differs for x = {" << x[0] << ", " << x[1] << ", " << x[2] << ", " << x[3]
                          << "}, y = {" << y[0] << ", " << y[1] << ", " << y[2] << ", " << y[3] << "}";
        }
    }
    EXPECT_EQ(failures, 0);
}

// The agreement above would hold for two forms equally wrong; the lanes must also be the scalar functions.
TEST(LaneForms, EachFormIsTheScalarWorkInEveryLane) {
    const std::vector<float> edges = EdgeValues();
    int failures = 0;
    for (size_t i = 0; i + 3 < edges.size(); i += 4) {
        const Quad x{edges[i], edges[i + 1], edges[i + 2], edges[i + 3]};
        for (const LANE_WORK& w : {WorkOfVectorLanes(x, x), WorkOfPlainLanes(x, x)}) {
            for (size_t k = 0; k < 4; ++k) {
                const bool same = std::bit_cast<uint32_t>(w.floor[k]) == std::bit_cast<uint32_t>(std::floor(x[k])) &&
                                  std::bit_cast<uint32_t>(w.abs[k]) == std::bit_cast<uint32_t>(std::fabs(x[k])) &&
                                  (!std::isfinite(x[k]) ||
                                   std::bit_cast<uint32_t>(w.sine[k]) == std::bit_cast<uint32_t>(sinf_fast(x[k])));
                if (!same && ++failures <= 10) {
                    ADD_FAILURE() << "lane " << k << " of x = " << x[k];
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace Quenvaro::lanes_agreement

#endif
