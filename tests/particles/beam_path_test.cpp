#include "particles/beam_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "animation/bezier_point_set.h"
#include "animation/key_array.h"
#include "foundation/random.h"
#include "items/beam_trail_settings.h"
#include "particles/auxiliary_data.h"

namespace Quenvaro {
namespace {

struct KeyAt {
    int frame;
    double x, y, z;
};

std::unique_ptr<CKeyArrayPosition> MakeKeys(const std::vector<KeyAt>& at, bool curved) {
    auto keys = std::make_unique<CKeyArrayPosition>();
    keys->curved = curved;
    for (const KeyAt& k : at) {
        auto key = std::make_unique<CKeyPosition>();
        key->SetFrame(k.frame);
        key->value = {k.x, k.y, k.z};
        keys->Add(std::move(key));
    }
    return keys;
}

BEAM_CONFIG Config(int segments) {
    BEAM_CONFIG config;
    config.segment_count = segments;
    return config;
}

BEAM_PATH_SOURCE Source(const CKeyArrayPosition* keys, bool is3d = false, bool flat_in_3d = false) {
    BEAM_PATH_SOURCE source;
    source.keys = keys;
    source.is_3d = is3d;
    source.flat_in_3d = flat_in_3d;
    return source;
}

/// The chain's points from the particle's end (the origin) towards the start.
std::vector<CPointVector3> ChainPoints(const BEAM_PATH& path) {
    std::vector<CPointVector3> out;
    CPointVector3 p{};
    int index = path.trail.first;
    for (int i = 0; i < path.trail.count && index != PARTICLE_TRAIL::kNone; ++i) {
        const TRAIL_SEGMENT& s = PARTICLE_TRAIL::Segment(index);
        p += s.vector;
        out.push_back(p);
        index = s.next;
    }
    return out;
}

float Dist(const CPointVector3& a, const CPointVector3& b) {
    return Length(a - b);
}
CPointVector3 V(const KYREL_POSITION& p) {
    return {p.x, p.y, p.z};
}

TEST(BeamPath, AStraightPathIsCutIntoEqualPiecesFromTheEndTowardsTheStart) {
    // Keys 100 apart: the start lies 100 behind the end, every 20 units a division point.
    const auto keys = MakeKeys({{0, 0, 0, 0}, {24, 100, 0, 0}}, false);
    BEAM_PATH path;
    path.RefreshPath(Source(keys.get()), Config(5));
    ASSERT_EQ(path.point_count, 5);
    EXPECT_FLOAT_EQ(path.piece_length, 20.0f);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(path.points[k].x, -20.0f * (k + 1), 1e-4f) << k;
        EXPECT_EQ(path.points[k].y, 0.0f);
    }
    EXPECT_EQ(path.points.back().x, path.start_offset.x);
    EXPECT_EQ(path.trail.count, 5);
    EXPECT_NEAR(path.trail.length, 100.0f, 1e-3f);
    const std::vector<CPointVector3> chain = ChainPoints(path);
    ASSERT_EQ(chain.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(chain[k].x, -20.0f * (k + 1), 1e-4f) << k;
    }
    // The chain's last segment is its tail.
    EXPECT_EQ(PARTICLE_TRAIL::Segment(path.trail.last).next, PARTICLE_TRAIL::kNone);
}

TEST(BeamPath, PathsThatCannotBeDividedGiveAnEmptyBeam) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<KeyAt> keys;
        int segments;
    };
    const Case cases[] = {
        {"single key", {{0, 10, 10, 0}}, 5},
        {"no length", {{0, 10, 10, 0}, {10, 10, 10, 0}}, 5},
        {"no segments", {{0, 0, 0, 0}, {10, 100, 0, 0}}, 0},
        {"negative segments", {{0, 0, 0, 0}, {10, 100, 0, 0}}, -3},
        {"endless", {{0, 0, 0, 0}, {10, inf, 0, 0}}, 5},
    };
    CIndexedRAM* pool = PARTICLE_TRAIL::Pool();
    const unsigned used_before = pool->GetCapacity() - pool->GetFreeCount();
    for (const Case& c : cases) {
        const auto keys = MakeKeys(c.keys, false);
        BEAM_PATH path;
        path.RefreshPath(Source(keys.get()), Config(c.segments));
        EXPECT_TRUE(path.IsEmpty()) << c.name;
        EXPECT_EQ(path.trail.count, 0) << c.name;
        EXPECT_EQ(path.trail.first, PARTICLE_TRAIL::kNone) << c.name;
    }
    EXPECT_EQ(pool->GetCapacity() - pool->GetFreeCount(), used_before);
}

TEST(BeamPath, AHugeSegmentCountIsClampedAndEverySegmentGoesBackToThePool) {
    const auto keys = MakeKeys({{0, 0, 0, 0}, {10, 1000, 0, 0}}, false);
    CIndexedRAM* pool = PARTICLE_TRAIL::Pool();
    const unsigned used_before = pool->GetCapacity() - pool->GetFreeCount();
    {
        BEAM_PATH path;
        path.RefreshPath(Source(keys.get()), Config(1000000));
        EXPECT_EQ(path.point_count, BEAM_PATH::kMaxSegmentCount);
        EXPECT_EQ(path.trail.count, BEAM_PATH::kMaxSegmentCount);
        EXPECT_EQ(pool->GetCapacity() - pool->GetFreeCount(), used_before + BEAM_PATH::kMaxSegmentCount);
        // A rebuild replaces the chain rather than adding to it.
        path.RefreshPath(Source(keys.get()), Config(3));
        EXPECT_EQ(pool->GetCapacity() - pool->GetFreeCount(), used_before + 3);
    }
    EXPECT_EQ(pool->GetCapacity() - pool->GetFreeCount(), used_before);
}

TEST(BeamPath, BreakingCurvedCutsAtTheLengthAndMergesAShortRemainder) {
    // A straight polyline of 100 units along -x to the end at the origin, sampled every 10 units.
    std::vector<KYREL_POSITION> line;
    for (int i = 10; i >= 0; --i) {
        line.push_back({-10.0f * i, 0.0f, 0.0f});
    }
    struct Case {
        float length;
        int pieces;
    };
    // 30: cuts at 0, 30, 60, 90 from the start; 60 lies 40 from the end, above 1.25 x 30, so four pieces.
    // 45: cuts at 0, 45, 90; 45 lies 55 from the end, within 1.25 x 45: the remainder is merged.
    const Case cases[] = {{20.0f, 5}, {30.0f, 4}, {35.0f, 3}, {45.0f, 2}, {100.0f, 1}, {200.0f, 1}};
    for (const Case& c : cases) {
        std::vector<BEAM_POS_SEG_TEMP> cuts(64);
        const int pieces = BreakingCurved(static_cast<int>(line.size()), line.data(), c.length, cuts);
        EXPECT_EQ(pieces, c.pieces) << c.length;
        EXPECT_EQ(cuts[0].x, -100.0f);
        for (int k = 1; k < pieces; ++k) {
            EXPECT_NEAR(cuts[k].x, -100.0f + c.length * k, 0.5f) << c.length << " cut " << k;
            EXPECT_EQ(cuts[k].index, static_cast<int>((c.length * k - 1e-3f) / 10.0f)) << c.length << " cut " << k;
        }
    }
    // A scratch that is full stops the division instead of counting cuts it cannot hold.
    std::vector<BEAM_POS_SEG_TEMP> small(3);
    EXPECT_LE(BreakingCurved(static_cast<int>(line.size()), line.data(), 5.0f, small), 3);
}

TEST(BeamPath, BreakingCurvedEndsForHugeCoordinates) {
    const KYREL_POSITION line[] = {{-3.0e37f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    std::vector<BEAM_POS_SEG_TEMP> cuts(250);
    const int pieces = BreakingCurved(2, line, 6.0e36f, cuts);
    EXPECT_GE(pieces, 1);
    EXPECT_LE(pieces, 250);
}

TEST(BeamPath, ADivisionIsAcceptedOnlyWithTheSegmentCountAndALongEnoughLastPiece) {
    struct Case {
        int count;
        float last_distance;
        bool accepted;
    };
    // The stored length is 10: a last cut at most 8 from the end (0.8 of it) is rejected.
    const Case cases[] = {{3, 8.0f, false}, {3, 8.1f, true}, {3, 12.0f, true}, {2, 12.0f, false}, {4, 12.0f, false}};
    for (const Case& c : cases) {
        BEAM_PATH path;
        path.segment_count = 3;
        path.piece_length = 10.0f;
        const BEAM_POS_SEG_TEMP cuts[] = {{-30, 0, 0, 0}, {-20, 0, 0, 1}, {-c.last_distance, 0, 0, 2}, {-1, 0, 0, 3}};
        EXPECT_EQ(path.TestCurvedDividingEnd(cuts, c.count, 9.5f), c.accepted) << c.count << " " << c.last_distance;
        if (c.accepted) {
            EXPECT_EQ(path.piece_length, 9.5f);
            ASSERT_EQ(path.point_count, 3);
            EXPECT_EQ(path.points[0].x, -c.last_distance);
            EXPECT_EQ(path.points[2].x, -30.0f);
        } else {
            EXPECT_EQ(path.piece_length, 10.0f);
            EXPECT_EQ(path.point_count, 0);
        }
    }
}

TEST(BeamPath, ACurvedPathIsDividedIntoNearlyEqualPiecesOnTheCurve) {
    const auto keys = MakeKeys({{0, 0, 0, 0}, {20, 120, 80, 0}, {40, 260, -30, 0}}, true);
    BEAM_PATH path;
    path.RefreshPath(Source(keys.get()), Config(7));
    ASSERT_EQ(path.point_count, 7);
    // The polyline the path follows, relative to the last key, sampled independently.
    std::vector<CPointVector3> line;
    CPset a, b, c;
    const KYREL_POSITION end{260, -30, 0};
    CPset* psets[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const CKeyPosition& key = *keys->GetPositionKey(i);
        psets[i]->point = {static_cast<float>(key.value.x - end.x), static_cast<float>(key.value.y - end.y)};
        psets[i]->handle_in = {static_cast<float>(key.first_handle.x), static_cast<float>(key.first_handle.y)};
        psets[i]->handle_out = {static_cast<float>(key.second_handle.x), static_cast<float>(key.second_handle.y)};
    }
    a.CreateBezierForPset(&b, true, false);
    b.CreateBezierForPset(&c, true, false);
    for (CPset* p : {&a, &b}) {
        for (const CPointVector& s : p->samples) {
            line.push_back({p->point.x + s.x, p->point.y + s.y, 0.0f});
        }
    }
    auto off_line = [&](const CPointVector3& q) {
        double best = 1e30;
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            best = std::min(
                best, CPointVector{q.x, q.y}.DistancePiece({line[i].x, line[i].y}, {line[i + 1].x, line[i + 1].y}));
        }
        return best;
    };
    const float l = path.piece_length;
    CPointVector3 before{};
    for (int k = 0; k < path.point_count; ++k) {
        const CPointVector3 p = V(path.points[k]);
        // Each cut lies on the chord from the previous cut towards a sample: close to the curve.
        EXPECT_LT(off_line(p), 2.0) << k;
        const float piece = Dist(p, before);
        if (k == 0) {
            // Next to the particle: the merged remainder.
            EXPECT_GT(piece, 0.8f * l);
            EXPECT_LT(piece, 2.25f * l + 0.5f);
        } else {
            EXPECT_NEAR(piece, l, 0.5f) << k;
        }
        before = p;
    }
    EXPECT_EQ(path.points.back().x, -260.0f);
    EXPECT_EQ(path.points.back().y, 30.0f);
}

TEST(BeamPath, NoiseIsRepeatableBySeedAndLeavesTheGeneratorAlone) {
    const auto keys = MakeKeys({{0, 0, 0, 0}, {10, 200, 0, 0}}, false);
    BEAM_CONFIG config = Config(8);
    config.noise = true;
    config.amplitude_a = 4;
    config.amplitude_b = 12;
    for (bool is3d : {false, true}) {
        for (int mode : {0, 1, 2}) {
            config.noise_3d_mode = mode;
            BEAM_PATH first;
            BEAM_PATH second;
            first.RefreshPath(Source(keys.get(), is3d), config);
            second.RefreshPath(Source(keys.get(), is3d), config);
            SetRndIndex(12345);
            first.RefreshNoise(&config, 77, 0.0f, is3d);
            EXPECT_EQ(GetRndIndex(), 12345u);
            second.RefreshNoise(&config, 99, 0.0f, is3d);
            second.RefreshNoise(&config, 77, 0.0f, is3d);
            EXPECT_EQ(GetRndIndex(), 12345u);
            const std::vector<CPointVector3> a = ChainPoints(first);
            const std::vector<CPointVector3> b = ChainPoints(second);
            ASSERT_EQ(a.size(), 8u);
            ASSERT_EQ(b.size(), 8u);
            bool displaced = false;
            for (int j = 0; j < 8; ++j) {
                EXPECT_EQ(a[j].x, b[j].x);
                EXPECT_EQ(a[j].y, b[j].y);
                EXPECT_EQ(a[j].z, b[j].z);
                // The displacement's size is drawn from the amplitudes; the directions of the 3D modes 1 and 2
                // are not unit vectors, so only the upper bound holds there.
                const CPointVector3 offset = a[j] - V(first.points[j]);
                const float size = Length(offset);
                if (j + 1 < 8) {
                    if (!is3d || mode == 0) {
                        EXPECT_GE(size, 4.0f - 1e-3f) << is3d << mode << j;
                    }
                    EXPECT_LE(size, 12.0f + 1e-3f) << is3d << mode << j;
                    displaced = displaced || size > 0.0f;
                } else {
                    EXPECT_NEAR(size, 0.0f, 1e-4f) << "the start is never moved";
                }
                if (!is3d) {
                    EXPECT_EQ(offset.z, 0.0f);
                }
            }
            EXPECT_TRUE(displaced);
        }
    }
}

TEST(BeamPath, NoiseOfNoAmplitudeLeavesTheDivisionPoints) {
    const auto keys = MakeKeys({{0, 0, 0, 0}, {10, 0, 150, 0}}, false);
    BEAM_CONFIG config = Config(6);
    config.noise = true;
    config.amplitude_a = 0;
    config.amplitude_b = 0;
    BEAM_PATH path;
    path.RefreshPath(Source(keys.get()), config);
    path.RefreshNoise(&config, 5, 0.0f, false);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(path.noisy_points[j].x, path.points[j].x);
        EXPECT_EQ(path.noisy_points[j].y, path.points[j].y);
    }
}

TEST(BeamPath, InterpolatedNoiseLiesBetweenThePreviousAndTheCurrentNoise) {
    const auto keys = MakeKeys({{0, 0, 0, 0}, {10, 100, 0, 0}}, false);
    BEAM_CONFIG config = Config(5);
    config.noise = true;
    config.noise_interpolation = true;
    config.amplitude_a = 10;
    config.amplitude_b = 20;
    // A flat template in a 3D scene: the chain's y runs the other way.
    BEAM_PATH path;
    path.RefreshPath(Source(keys.get(), false, true), config);
    EXPECT_EQ(path.y_sign, -1.0f);
    path.RefreshNoise(&config, 1, 0.5f, false);
    const std::vector<CPointVector3> chain = ChainPoints(path);
    ASSERT_EQ(chain.size(), 5u);
    for (int j = 0; j < 5; ++j) {
        const CPointVector3 from = V(path.previous_noisy_points[j]);
        const CPointVector3 to = V(path.noisy_points[j]);
        EXPECT_NEAR(chain[j].x, (from.x + to.x) * 0.5f, 1e-3f) << j;
        EXPECT_NEAR(chain[j].y, -(from.y + to.y) * 0.5f, 1e-3f) << j;
    }
    // A new seed moves the current noise into the previous one.
    const std::vector<KYREL_POSITION> current = path.noisy_points;
    path.RefreshNoise(&config, 2, 0.0f, false);
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(path.previous_noisy_points[j].y, current[j].y);
        EXPECT_NEAR(ChainPoints(path)[j].y, -current[j].y, 1e-3f);
    }
}

TEST(BeamPath, GrowthAlongThePathTruncatesTheChainAtTheTip) {
    // Frames 0 and 24 at 25 frames per second: the path is whole after a second, a piece every 200 ms.
    const auto keys = MakeKeys({{0, 0, 0, 0}, {24, 100, 0, 0}}, false);
    BEAM_CONFIG config = Config(5);
    config.grow_along_path = true;
    BEAM_PATH path;
    path.RefreshPath(Source(keys.get()), config);
    ASSERT_EQ(path.growth_times.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(path.growth_times[k], 200 * (k + 1));
    }
    struct Case {
        unsigned age;
        int count;
        float length;
        float tip_x;
    };
    const Case cases[] = {
        {0, 1, 0.1f, -99.9f},     // nothing grown yet: the shortest tip at the start
        {300, 2, 30.0f, -70.0f},  // one piece whole, the next half grown
        {1000, 5, 100.0f, 0.0f},  // the last piece just whole
    };
    for (const Case& c : cases) {
        // Each build starts from the whole chain, as the ribbon builder restores it.
        path.RefreshPath(Source(keys.get()), config);
        KYREL_POSITION offset{};
        path.IncreasePath(c.age, offset);
        EXPECT_EQ(path.trail.count, c.count) << c.age;
        EXPECT_NEAR(path.trail.length, c.length, 1e-3f) << c.age;
        EXPECT_NEAR(offset.x, c.tip_x, 1e-3f) << c.age;
        EXPECT_NEAR(Length(PARTICLE_TRAIL::Segment(path.trail.first).vector), c.length - 20.0f * (c.count - 1), 1e-3f);
        if (c.count == 1) {
            EXPECT_EQ(path.trail.last, path.trail.first);
        }
    }
    // Past every time the chain stays whole and the tip is the end.
    path.RefreshPath(Source(keys.get()), config);
    KYREL_POSITION offset{};
    path.IncreasePath(5000, offset);
    EXPECT_EQ(path.trail.count, 5);
    EXPECT_NEAR(offset.x, 0.0f, 1e-3f);

    // With noise the pieces differ in length, but the tip grows by the division's piece length: half of 20
    // at half its time, along its own piece.
    config.noise = true;
    config.amplitude_a = 15;
    config.amplitude_b = 15;
    path.RefreshPath(Source(keys.get()), config);
    path.RefreshNoise(&config, 3, 0.0f, false);
    const TRAIL_SEGMENT& start_piece = PARTICLE_TRAIL::Segment(path.trail.last);
    const float start_length = Length(start_piece.vector);
    const TRAIL_SEGMENT& growing = PARTICLE_TRAIL::Segment(start_piece.previous);
    const CPointVector3 direction = growing.vector * (1.0f / Length(growing.vector));
    ASSERT_GT(std::fabs(Length(growing.vector) - 20.0f), 1.0f) << "the noise must change the piece's length";
    path.IncreasePath(300, offset);
    ASSERT_EQ(path.trail.count, 2);
    const CPointVector3 tip = PARTICLE_TRAIL::Segment(path.trail.first).vector;
    EXPECT_NEAR(Length(tip), 10.0f, 1e-4f);
    EXPECT_NEAR(Dot(tip, direction), 10.0f, 1e-4f);
    EXPECT_NEAR(path.trail.length, start_length + 10.0f, 1e-4f);
}

}  // namespace
}  // namespace Quenvaro
