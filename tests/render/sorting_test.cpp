// Ordering the sorted list: the distance sort, the drawn-first partition, the mix merge and the sort layers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "materials/material.h"
#include "materials/render_passes.h"
#include "particles/particle_set.h"
#include "render/particle_sorter.h"
#include "render/render_switches.h"

namespace Quenvaro {
namespace {

// A sorter holding hand-made groups of quad records, laid out in the sorted list as the layout lays them.
class SortFixture {
public:
    SortFixture() { sorter.quads.resize(kRoom); }

    CKyrelEmitter& Emitter(int mode, bool three_d = false) {
        emitters.push_back(std::make_unique<CKyrelEmitter>());
        emitters.back()->sorting_mode = mode;
        emitters.back()->is_3d = three_d;
        return *emitters.back();
    }

    /// A group of `emitter` with one record per distance (and mix number), appended to the list.
    RENDER_LOCKER& AddGroup(CKyrelEmitter& emitter, const std::vector<float>& distances,
                            const std::vector<uint32_t>& mix = {}) {
        RENDER_LOCKER group;
        group.emitter = &emitter;
        group.record_count = static_cast<int>(distances.size());
        group.first_record = sorter.quad_count;
        group.first_sorted = sorter.sorted_count;
        const int g = sorter.group_count;
        for (size_t i = 0; i < distances.size(); ++i) {
            KYREL_PARTICLE_SORT_2D& record = sorter.quads[static_cast<size_t>(sorter.quad_count++)];
            record.group = g;
            record.distance = distances[i];
            record.index_in_group = static_cast<int>(i);
            record.mix_order = i < mix.size() ? mix[i] : 0;
            sorter.sorted.push_back(&record);
            ++sorter.sorted_count;
        }
        sorter.groups.push_back(group);
        ++sorter.group_count;
        return sorter.groups.back();
    }

    /// The list as (group, place in group) pairs.
    std::vector<std::pair<int, int>> Order() const {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < sorter.sorted_count; ++i) {
            out.emplace_back(sorter.sorted[static_cast<size_t>(i)]->group,
                             sorter.sorted[static_cast<size_t>(i)]->index_in_group);
        }
        return out;
    }

    static constexpr size_t kRoom = 4096;
    CParticleSorter sorter;
    std::vector<std::unique_ptr<CKyrelEmitter>> emitters;
    std::deque<CDimension> sets;
};

// The key of the text: the square roots of the distances' magnitudes spread over 16 bits.
std::vector<int> KeysOf(const std::vector<float>& distances) {
    float nearest = std::fabs(distances[0]);
    float farthest = nearest;
    for (float d : distances) {
        nearest = std::min(nearest, std::fabs(d));
        farthest = std::max(farthest, std::fabs(d));
    }
    const float low = std::sqrt(nearest);
    const float high = std::sqrt(farthest);
    const float scale = 65535.0f / ((high - low + 2.0f) * 10.0f);
    std::vector<int> keys;
    for (float d : distances) {
        keys.push_back(static_cast<int>((std::sqrt(std::fabs(d)) - low) * 10.0f * scale));
    }
    return keys;
}

TEST(DistanceSort, EqualsAStableSortOnTheKeyInBothDistanceModes) {
    std::mt19937 random(20261229u);
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 1 + static_cast<int>(random() % 400u);
        // Few distinct values in some trials, so that equal keys are common; in others the distances lie so
        // close together that every key has the same high byte, or all are equal, and a pass has nothing to do.
        std::vector<float> magnitudes;
        for (int i = 0; i < n; ++i) {
            switch (trial % 4) {
                case 0:
                    magnitudes.push_back(static_cast<float>(random() % 12u) * 0.37f);
                    break;
                case 1:
                    magnitudes.push_back(static_cast<float>(random() % 1000000u) * 0.37f);
                    break;
                case 2:
                    magnitudes.push_back(10000.0f + static_cast<float>(random() % 100u) * 0.001f);
                    break;
                default:
                    magnitudes.push_back(trial % 8 == 3 ? 42.0f : static_cast<float>(random() % 3u));
                    break;
            }
        }
        const std::vector<int> keys = KeysOf(magnitudes);
        std::vector<int> expected(static_cast<size_t>(n));
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int a, int b) { return keys[static_cast<size_t>(a)] > keys[static_cast<size_t>(b)]; });
        for (int mode : {kSortDistanceNegated, kSortDistance}) {
            SCOPED_TRACE(::testing::Message() << "trial " << trial << " mode " << mode);
            SortFixture f;
            std::vector<float> stored = magnitudes;
            if (mode == kSortDistanceNegated) {
                for (float& d : stored) {
                    d = -d;
                }
            }
            f.AddGroup(f.Emitter(mode), stored);
            SORT_LAYER layer{0, n, mode, nullptr};
            f.sorter.SortParticles(0.0f, 0.0f, 0.0f, &layer, false);
            std::vector<int> got;
            for (const auto& [group, place] : f.Order()) {
                got.push_back(place);
            }
            EXPECT_EQ(got, expected);
        }
        // The bucket passes of 4 bits, run by hand over the same keys, give the same order.
        SortFixture f;
        f.AddGroup(f.Emitter(kSortDistance), magnitudes);
        for (int i = 0; i < n; ++i) {
            f.sorter.sorted[static_cast<size_t>(i)]->radix_key = keys[static_cast<size_t>(i)]
                                                                 << CRadixSorter::kBitsPerPass;
        }
        CRadixSorter buckets;
        for (int pass = 0; pass < CRadixSorter::kPassCount; ++pass) {
            buckets.Pass(n, f.sorter.sorted.data());
        }
        std::vector<int> by_buckets;
        for (const auto& [group, place] : f.Order()) {
            by_buckets.push_back(place);
        }
        EXPECT_EQ(by_buckets, expected) << trial;
    }
}

TEST(DistanceSort, PutsTheFarthestFirstAndTakesNoRootOfANegative) {
    // All negated and one of them 0: the magnitudes decide, as for the same distances stored as they are.
    struct Case {
        int mode;
        std::vector<float> distances;
    };
    const Case cases[] = {{kSortDistanceNegated, {-1.0f, -100.0f, 0.0f, -25.0f}},
                          {kSortDistance, {1.0f, 100.0f, 0.0f, 25.0f}}};
    for (const Case& c : cases) {
        SortFixture f;
        f.AddGroup(f.Emitter(c.mode), c.distances);
        SORT_LAYER layer{0, 4, c.mode, nullptr};
        f.sorter.SortParticles(0.0f, 0.0f, 0.0f, &layer, false);
        const std::vector<std::pair<int, int>> expected{{0, 1}, {0, 3}, {0, 0}, {0, 2}};
        EXPECT_EQ(f.Order(), expected) << c.mode;
    }
    // A range of one record, and an empty one, stay as they are.
    SortFixture f;
    f.AddGroup(f.Emitter(kSortDistance), {5.0f, 9.0f});
    SORT_LAYER one{0, 1, kSortDistance, nullptr};
    f.sorter.SortParticles(0.0f, 0.0f, 0.0f, &one, false);
    SORT_LAYER none{1, 0, kSortDistance, nullptr};
    f.sorter.SortParticles(0.0f, 0.0f, 0.0f, &none, false);
    EXPECT_EQ(f.Order(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
}

TEST(DistanceSort, ADistanceThatIsNotFiniteLeavesTheRestSorted) {
    // The range spans the finite magnitudes; a distance that is not a number takes key 0 (the nearest), an
    // infinite one the highest key (the farthest), each keeping its place among equal keys.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        int mode;
        std::vector<float> distances;
        std::vector<int> order;
    };
    const Case cases[] = {
        {kSortDistance, {kNaN, 1.0f, 100.0f, 25.0f}, {2, 3, 0, 1}},
        {kSortDistance, {1.0f, kInf, 100.0f, 25.0f}, {1, 2, 3, 0}},
        {kSortDistanceNegated, {-kNaN, -1.0f, -100.0f, -kInf, -25.0f}, {3, 2, 4, 0, 1}},
        {kSortDistanceNegated, {-1.0f, -kInf, kNaN, -100.0f}, {1, 3, 0, 2}},
        {kSortDistance, {kNaN, kInf, kNaN}, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        SortFixture f;
        f.AddGroup(f.Emitter(c.mode), c.distances);
        SORT_LAYER layer{0, f.sorter.sorted_count, c.mode, nullptr};
        f.sorter.SortParticles(0.0f, 0.0f, 0.0f, &layer, false);
        std::vector<int> got;
        for (const auto& [group, place] : f.Order()) {
            got.push_back(place);
        }
        EXPECT_EQ(got, c.order) << &c - cases;
    }
}

TEST(DistanceSort, ABucketGrowsByAQuarterAndKeepsItsRecords) {
    RADIX_PARTICLES bucket;
    EXPECT_EQ(bucket.capacity(), 100);
    std::vector<KYREL_PARTICLE_SORT_2D> records(101);
    for (KYREL_PARTICLE_SORT_2D& record : records) {
        bucket.Add(&record);
    }
    EXPECT_EQ(bucket.capacity(), 125);
    ASSERT_EQ(bucket.count, 101);
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(bucket.records[i], &records[i]);
    }
}

TEST(DrawnFirst, MovesEveryDrawnFirstRecordToTheFrontAndSortsOnlyTheRest) {
    std::mt19937 random(7u);
    for (int trial = 0; trial < 30; ++trial) {
        SortFixture f;
        CKyrelEmitter& emitter = f.Emitter(kSortDistanceNegated);
        const int groups = 1 + static_cast<int>(random() % 6u);
        int drawn_first = 0;
        for (int g = 0; g < groups; ++g) {
            std::vector<float> distances(1 + random() % 20u);
            for (float& d : distances) {
                d = -static_cast<float>(random() % 5000u);
            }
            RENDER_LOCKER& group = f.AddGroup(emitter, distances);
            group.unsorted = random() % 2u == 0u;
            drawn_first += group.unsorted ? group.record_count : 0;
        }
        SORT_LAYER layer{0, f.sorter.sorted_count, kSortDistanceNegated, &emitter};
        f.sorter.SortParticles(0.0f, 0.0f, 0.0f, &layer, true);
        const int length = f.sorter.sorted_count;
        EXPECT_EQ(f.sorter.drawn_first_count, length < 2 ? 0 : drawn_first);
        if (length < 2) {
            continue;
        }
        for (int i = 0; i < length; ++i) {
            const KYREL_PARTICLE_SORT_BASE* record = f.sorter.sorted[static_cast<size_t>(i)];
            EXPECT_EQ(f.sorter.groups[static_cast<size_t>(record->group)].unsorted, i < drawn_first) << i;
        }
        for (int i = drawn_first + 1; i < length; ++i) {
            EXPECT_GE(std::fabs(f.sorter.sorted[static_cast<size_t>(i - 1)]->distance),
                      std::fabs(f.sorter.sorted[static_cast<size_t>(i)]->distance));
        }
    }
}

// Three particle types of one mix level numbered round-robin by their mixer, with a ribbon group between them
// that is not mixed.
class MixFixture : public SortFixture {
public:
    explicit MixFixture(int mode, int levels = 1) : leaf(Emitter(mode)) {
        leaf.mixer_levels.resize(static_cast<size_t>(levels));
        ribbon = std::make_unique<CParticlesLib>(nullptr);
        ribbon->type_mode = CParticlesLib::kModeTrail;
    }

    RENDER_LOCKER& AddMixed(int level, const std::vector<uint32_t>& numbers) {
        CDimension& set = sets.emplace_back();
        set.mixer = &leaf.mixer_levels[static_cast<size_t>(level)];
        RENDER_LOCKER& group = AddGroup(leaf, std::vector<float>(numbers.size(), 0.0f), numbers);
        group.dimension = &set;
        return group;
    }

    RENDER_LOCKER& AddRibbon(int level, int count) {
        RENDER_LOCKER& group = AddMixed(level, std::vector<uint32_t>(static_cast<size_t>(count), 0u));
        group.particles = ribbon.get();
        return group;
    }

    /// One fill: the levels are built once per preparation, the layers and the sort at every fill.
    void Sort() {
        if (!levels_built_) {
            sorter.BuildMixLevels(leaf, 0);
            levels_built_ = true;
        }
        sorter.PrepareSortLayers();
        sorter.SortLayers();
    }

    std::vector<uint32_t> Numbers() const {
        std::vector<uint32_t> out;
        for (int i = 0; i < sorter.sorted_count; ++i) {
            out.push_back(static_cast<const KYREL_PARTICLE_SORT_2D*>(sorter.sorted[static_cast<size_t>(i)])->mix_order);
        }
        return out;
    }

    CKyrelEmitter& leaf;
    std::unique_ptr<CParticlesLib> ribbon;

private:
    bool levels_built_ = false;
};

TEST(MixMerge, MergesALevelIntoThePlacesItsRecordsHeldAndLeavesRibbonsAlone) {
    for (int mode : {kSortMix, kSortMixReversed}) {
        SCOPED_TRACE(mode);
        MixFixture f(mode);
        f.AddMixed(0, {0, 3, 6});
        f.AddMixed(0, {1, 4, 7, 9});
        f.AddRibbon(0, 2);
        f.AddMixed(0, {2, 5, 8});
        // Places 0-6 and 9-11 hold the merged level; the ribbon's two pieces (group 2) keep places 7 and 8. A
        // host may fill the same preparation again, which must give the same order.
        std::vector<uint32_t> merged{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        if (mode == kSortMixReversed) {
            std::reverse(merged.begin(), merged.end());
        }
        for (int fill = 0; fill < 2; ++fill) {
            SCOPED_TRACE(fill);
            f.Sort();
            const std::vector<std::pair<int, int>> order = f.Order();
            const std::vector<uint32_t> numbers = f.Numbers();
            std::vector<uint32_t> level;
            for (size_t i = 0; i < order.size(); ++i) {
                if (i == 7 || i == 8) {
                    EXPECT_EQ(order[i], (std::pair<int, int>{2, static_cast<int>(i) - 7}));
                } else {
                    level.push_back(numbers[i]);
                }
            }
            EXPECT_EQ(level, merged);
        }
    }
}

TEST(MixMerge, EqualsASortByNumberForEachLevelOfRandomTypes) {
    std::mt19937 random(99u);
    for (int trial = 0; trial < 25; ++trial) {
        MixFixture f(kSortMix, 2);
        // Distinct numbers dealt to random types of two levels, each type's own in rising order.
        const int types = 2 + static_cast<int>(random() % 5u);
        std::vector<std::vector<uint32_t>> dealt(static_cast<size_t>(types));
        std::vector<int> level_of(static_cast<size_t>(types));
        for (int t = 0; t < types; ++t) {
            level_of[static_cast<size_t>(t)] = t % 2;
        }
        for (uint32_t number = 0; number < 200u; ++number) {
            if (random() % 3u != 0u) {
                dealt[random() % static_cast<unsigned>(types)].push_back(number);
            }
        }
        std::vector<int> first_place;
        for (int t = 0; t < types; ++t) {
            if (dealt[static_cast<size_t>(t)].empty()) {
                dealt[static_cast<size_t>(t)].push_back(1000u + static_cast<uint32_t>(t));
            }
            f.AddMixed(level_of[static_cast<size_t>(t)], dealt[static_cast<size_t>(t)]);
        }
        // Expected: per level, its places in list order receive its numbers in rising order.
        std::vector<uint32_t> expected = f.Numbers();
        for (int level = 0; level < 2; ++level) {
            std::vector<size_t> places;
            std::vector<uint32_t> numbers;
            size_t place = 0;
            int level_types = 0;
            for (int t = 0; t < types; ++t) {
                for (uint32_t number : dealt[static_cast<size_t>(t)]) {
                    if (level_of[static_cast<size_t>(t)] == level) {
                        places.push_back(place);
                        numbers.push_back(number);
                    }
                    ++place;
                }
                level_types += level_of[static_cast<size_t>(t)] == level ? 1 : 0;
            }
            if (level_types < 2) {
                continue;
            }
            std::sort(numbers.begin(), numbers.end());
            for (size_t i = 0; i < places.size(); ++i) {
                expected[places[i]] = numbers[i];
            }
        }
        f.Sort();
        EXPECT_EQ(f.Numbers(), expected) << trial;
    }
}

TEST(MixMerge, TheMixerNumbersRoundAPeriodAndEndsOnTheHighest) {
    CMixer mixer;
    mixer.period = 3;
    mixer.current = 7;  // as births of the first type left it
    struct Step {
        uint32_t current, highest, running, step;
    };
    // Next: a new step within the period takes the next running number and remembers the highest handed
    // out; the last step of the period restarts from the highest.
    const Step expected[] = {{1, 7, 1, 1}, {2, 7, 2, 2}, {7, 7, 7, 0}};
    for (const Step& e : expected) {
        mixer.Next();
        EXPECT_EQ(mixer.current, e.current);
        EXPECT_EQ(mixer.highest, e.highest);
        EXPECT_EQ(mixer.running, e.running);
        EXPECT_EQ(mixer.step, e.step);
    }
    mixer.current = 12;
    mixer.Next();
    EXPECT_EQ(mixer.highest, 12u);
    mixer.End();
    EXPECT_EQ(mixer.current, 12u);
    EXPECT_EQ(mixer.running, 12u);
    EXPECT_EQ(mixer.step, 0u);
    mixer.Clear();
    EXPECT_EQ(mixer.current + mixer.highest + mixer.running + mixer.step, 0u);
    EXPECT_EQ(mixer.period, 3u);
}

TEST(SortLayers, FollowTheModesAlongTheGroupsAndTheDepthDecisions) {
    const bool depth = is_depth_enabled;
    CMaterial opaque;
    opaque.timeline.GetRenderData(false).TakePart(0).opaque = true;
    CMaterial blended;
    blended.timeline.GetRenderData(false).TakePart(0).opaque = false;

    // Groups whose emitters share a mode form one layer; a change of mode starts the next.
    {
        is_depth_enabled = true;
        SortFixture f;
        CKyrelEmitter& far = f.Emitter(kSortDistanceNegated);
        CKyrelEmitter& plain = f.Emitter(kSortNone);
        CKyrelEmitter& stored = f.Emitter(kSortDistance);
        f.AddGroup(far, {-1.0f, -2.0f});
        f.AddGroup(far, {-3.0f});
        f.AddGroup(plain, {0.0f});
        f.AddGroup(stored, {4.0f, 1.0f, 9.0f});
        f.sorter.PrepareSortLayers();
        ASSERT_EQ(f.sorter.layer_count, 3);
        const SORT_LAYER* layers = f.sorter.layers.data();
        EXPECT_EQ(layers[0].first, 0);
        EXPECT_EQ(layers[0].count, 3);
        EXPECT_EQ(layers[0].mode, kSortDistanceNegated);
        EXPECT_EQ(layers[1].first, 3);
        EXPECT_EQ(layers[2].first, 4);
        EXPECT_EQ(layers[2].count, 3);
        EXPECT_EQ(f.sorter.groups[1].sort_layer, &layers[0]);
        EXPECT_EQ(f.sorter.groups[3].sort_layer, &layers[2]);
        EXPECT_TRUE(f.sorter.StoresNegatedDistance(0));
        EXPECT_FALSE(f.sorter.StoresNegatedDistance(3));
        EXPECT_TRUE(f.sorter.IsDistanceSorted(0));
        EXPECT_FALSE(f.sorter.IsDistanceSorted(2));
        f.sorter.SortLayers();
        EXPECT_EQ(f.Order(),
                  (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {0, 0}, {2, 0}, {3, 2}, {3, 0}, {3, 1}}));
    }

    // A 3-D emitter in mode 3 whose parts are all opaque is drawn unsorted; with a blended part it is
    // sorted, the opaque group drawn first.
    for (bool all_opaque : {true, false}) {
        SCOPED_TRACE(all_opaque);
        is_depth_enabled = true;
        SortFixture f;
        CKyrelEmitter& scene = f.Emitter(kSortDistanceNegated, true);
        f.sorter.emitter = &scene;
        f.AddGroup(scene, {-1.0f, -50.0f}).material = &opaque;
        f.AddGroup(scene, {-4.0f, -90.0f}).material = all_opaque ? &opaque : &blended;
        f.sorter.PrepareSortLayers();
        ASSERT_EQ(f.sorter.layer_count, 1);
        EXPECT_EQ(f.sorter.layers[0].mode, all_opaque ? kSortNone : kSortDistanceNegated);
        EXPECT_TRUE(f.sorter.drawn_first_requested);
        EXPECT_TRUE(f.sorter.groups[0].unsorted);
        f.sorter.SortLayers();
        if (all_opaque) {
            EXPECT_EQ(f.Order(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
        } else {
            EXPECT_EQ(f.sorter.drawn_first_count, 2);
            EXPECT_EQ(f.sorter.groups[0].sorted, false);
            const std::vector<std::pair<int, int>> order = f.Order();
            EXPECT_EQ(order[0].first, 0);
            EXPECT_EQ(order[1].first, 0);
            EXPECT_EQ(order[2], (std::pair<int, int>{1, 1}));
            EXPECT_EQ(order[3], (std::pair<int, int>{1, 0}));
        }
    }

    // Without the depth buffer everything blends: nothing is made unsorted, and a mode-0 group is drawn first.
    {
        is_depth_enabled = false;
        SortFixture f;
        CKyrelEmitter& scene = f.Emitter(kSortDistanceNegated, true);
        f.sorter.emitter = &scene;
        f.AddGroup(scene, {-1.0f, -50.0f}).material = &opaque;
        f.sorter.PrepareSortLayers();
        EXPECT_EQ(f.sorter.layers[0].mode, kSortDistanceNegated);
        EXPECT_FALSE(f.sorter.drawn_first_requested);
        EXPECT_FALSE(f.sorter.groups[0].unsorted);
        f.sorter.SortLayers();
        EXPECT_EQ(f.Order(), (std::vector<std::pair<int, int>>{{0, 1}, {0, 0}}));
    }
    is_depth_enabled = depth;
}

TEST(SortLayers, EachFillDecidesAfreshFromTheGatheringOrder) {
    // Whatever an earlier fill of the preparation did, a fill with the depth buffer on and mode 3 orders the
    // list as the first fill would: the opaque group's records (drawn first) keep the gathering order in
    // front, and only the blended group is sorted, farthest first.
    const bool depth = is_depth_enabled;
    CMaterial opaque;
    opaque.timeline.GetRenderData(false).TakePart(0).opaque = true;
    CMaterial blended;
    blended.timeline.GetRenderData(false).TakePart(0).opaque = false;
    struct Earlier {
        bool depth;
        int mode;
    };
    // Without depth a mode-0 group is drawn first; without depth in mode 3 everything is sorted by distance,
    // so the drawn-first partition would start from another order; and a plain repeat.
    for (const Earlier& earlier :
         {Earlier{false, kSortNone}, Earlier{false, kSortDistanceNegated}, Earlier{true, kSortDistanceNegated}}) {
        SCOPED_TRACE(::testing::Message() << earlier.depth << " " << earlier.mode);
        SortFixture f;
        CKyrelEmitter& scene = f.Emitter(earlier.mode, true);
        f.sorter.emitter = &scene;
        f.AddGroup(scene, {-10.0f, -20.0f, -30.0f}).material = &opaque;
        f.AddGroup(scene, {-1.0f, -100.0f}).material = &blended;
        is_depth_enabled = earlier.depth;
        f.sorter.PrepareSortLayers();
        f.sorter.SortLayers();

        scene.sorting_mode = kSortDistanceNegated;
        is_depth_enabled = true;
        f.sorter.PrepareSortLayers();
        EXPECT_TRUE(f.sorter.groups[0].unsorted);
        EXPECT_FALSE(f.sorter.groups[1].unsorted);
        EXPECT_TRUE(f.sorter.groups[1].sorted);
        f.sorter.SortLayers();
        EXPECT_EQ(f.sorter.drawn_first_count, 3);
        EXPECT_EQ(f.Order(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 0}}));
    }
    is_depth_enabled = depth;
}

}  // namespace
}  // namespace Quenvaro
