// The steady update of a 3-D fountain's 10,000 drops bouncing among 10,000 triangles, once with the triangles
// tested one by one and once through a grid of cells. The triangles are a fixed soup of small ones filling the
// box the drops fly through, so that every drop meets some of them on its way.

#include <benchmark/benchmark.h>
#include <kyrel/kyrel.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "allocation_counter.h"
#include "speed_fountain.h"
#include "support/effect_builder.h"

namespace {

using namespace Quenvaro::benchmarks;
using Quenvaro::testing::CurveRecord;
using Quenvaro::testing::EffectBuilder;
using Quenvaro::testing::TemplateRecord;

constexpr int kTriangleCount = 10000;
constexpr int kObstacleEvent = 3;
constexpr int kReportAction = 0;
constexpr int kBounceAction = 3;
constexpr float kBounceFactor = 0.6f;
/// The smallest cell the interface accepts.
constexpr int kSmallestCell = 8;
/// Cells along the longest side of the drops' box.
constexpr float kCellsAlongLongestSide = 32.0f;
/// A triangle's corners lie within this part of the box's longest side of its centre.
constexpr float kTriangleSpread = 1.0f / 40.0f;

constexpr const char* kFountainEntry = "bouncing_10k";
constexpr int kDrops = 10000;
constexpr int kTicksPerSecond = 30;
constexpr float kLifeLow = 2.0f;
constexpr float kLifeHigh = 3.0f;
constexpr int kParticleLimit = 200000;

/// A fountain of about 10,000 drops on a 3-D point: obstacles made by the host are 3-D, and only a 3-D
/// emitter takes them.
std::vector<uint8_t> BuildFountain() {
    EffectBuilder builder;
    builder.Root().children.clear();
    TemplateRecord& fountain = builder.AddTemplate(kFountainEntry);
    fountain.Duration(60000).Loop(KYREL_LOOP_INTERVAL);
    fountain.Is3d().Shape(Quenvaro::testing::kPoint).CurrentShape().is_3d = true;
    fountain.creation_rate = kTicksPerSecond;
    fountain.particle_limit = kParticleLimit;
    fountain.interpolation = false;
    auto& drops = fountain.ParticleType(0).Name("drops").Limit(kParticleLimit);
    const float per_tick = static_cast<float>(kDrops) / (kTicksPerSecond * (kLifeLow + kLifeHigh) * 0.5f);
    drops.curves[Quenvaro::testing::kNumber] = CurveRecord::MinMax(per_tick * 0.9f, per_tick * 1.1f, 0.0f, 100.0f);
    drops.curves[Quenvaro::testing::kLife] = CurveRecord::MinMax(kLifeLow, kLifeHigh, 0.0f, 100.0f);
    return builder.Build();
}

/// The fountain's file, open for as long as it lives.
class BouncingFountain {
public:
    BouncingFountain() : bytes_(BuildFountain()), file_(Kyrel_OpenFileInMemory(bytes_.data())) {}
    ~BouncingFountain() { Kyrel_DestroyAll(); }
    BouncingFountain(const BouncingFountain&) = delete;
    BouncingFountain& operator=(const BouncingFountain&) = delete;

    /// A fresh emitter run into its steady state; 0 when it cannot be loaded.
    int LoadSteady() const {
        const int emitter = file_ > 0 ? Kyrel_LoadEmitter(file_, kFountainEntry) : 0;
        if (emitter <= 0) {
            return 0;
        }
        for (int frame = 0; frame < kWarmUpFrames; ++frame) {
            Kyrel_Update(emitter, kFrameMs);
        }
        return emitter;
    }

private:
    std::vector<uint8_t> bytes_;
    int file_;
};

struct Box {
    KYREL_POSITION minimum{0, 0, 0};
    KYREL_POSITION maximum{0, 0, 0};
    float Longest() const { return std::max({maximum.x - minimum.x, maximum.y - minimum.y, maximum.z - minimum.z}); }
};

/// The box of the live drops, in the host's axes; false when there are none.
bool DropBox(int emitter, Box& box) {
    if (Kyrel_LockParticlesType(emitter, 0) != KYREL_RESULT_SUCCESS) {
        return false;
    }
    int count = 0;
    KYREL_PARTICLE p;
    while (Kyrel_GetNextParticle(&p) == KYREL_RESULT_SUCCESS) {
        if (count++ == 0) {
            box.minimum = box.maximum = {p.x, p.y, p.z};
        }
        box.minimum = {std::min(box.minimum.x, p.x), std::min(box.minimum.y, p.y), std::min(box.minimum.z, p.z)};
        box.maximum = {std::max(box.maximum.x, p.x), std::max(box.maximum.y, p.y), std::max(box.maximum.z, p.z)};
    }
    Kyrel_UnlockParticlesType();
    return count > 0;
}

std::vector<KYREL_TRIANGLE> TriangleSoup(const Box& box) {
    std::mt19937 generator(10000);
    std::uniform_real_distribution<float> zero_one(0.0f, 1.0f);
    const float spread = box.Longest() * kTriangleSpread;
    std::uniform_real_distribution<float> corner(-spread, spread);
    std::vector<KYREL_TRIANGLE> soup(kTriangleCount);
    for (KYREL_TRIANGLE& t : soup) {
        const KYREL_POSITION centre{box.minimum.x + (box.maximum.x - box.minimum.x) * zero_one(generator),
                                    box.minimum.y + (box.maximum.y - box.minimum.y) * zero_one(generator),
                                    box.minimum.z + (box.maximum.z - box.minimum.z) * zero_one(generator)};
        for (KYREL_POSITION* v : {&t.a, &t.b, &t.c}) {
            v->x = centre.x + corner(generator);
            v->y = centre.y + corner(generator);
            v->z = centre.z + corner(generator);
        }
    }
    return soup;
}

void ObstacleUpdate(benchmark::State& state, bool grid) {
    const BouncingFountain effect;
    const int emitter = effect.LoadSteady();
    Box box;
    if (emitter == 0 || !DropBox(emitter, box)) {
        state.SkipWithError("the fountain does not load");
        return;
    }
    std::vector<KYREL_TRIANGLE> soup = TriangleSoup(box);
    const KYREL_OBSTACLE shape{KYREL_OBSTACLE_TRIANGLES, 0.0f, kTriangleCount, soup.data()};
    const KYREL_POSITION origin{0, 0, 0};
    const int cell = grid ? std::max(kSmallestCell, static_cast<int>(box.Longest() / kCellsAlongLongestSide)) : 0;
    const int obstacle = Kyrel_CreateObstacle(&shape, &origin, cell);
    if (obstacle < 1 || Kyrel_LockParticlesType(emitter, 0) != KYREL_RESULT_SUCCESS) {
        state.SkipWithError("the obstacle cannot be made");
        return;
    }
    KYREL_ACTION bounce;
    KYREL_ACTION_Identity(&bounce);
    bounce.event = kObstacleEvent;
    bounce.source = obstacle;
    bounce.action = kBounceAction;
    bounce.factor = kBounceFactor;
    KYREL_ACTION report = bounce;
    report.action = kReportAction;
    report.factor = 0.0f;
    const bool installed =
        Kyrel_CreateAction(&bounce) == KYREL_RESULT_SUCCESS && Kyrel_CreateAction(&report) == KYREL_RESULT_SUCCESS;
    Kyrel_UnlockParticlesType();
    if (!installed) {
        state.SkipWithError("the bounce cannot be installed");
        return;
    }
    // Into the steady state of bouncing drops; the last update's contacts show that they do meet triangles.
    for (int i = 0; i < 30; ++i) {
        Kyrel_Update(emitter, kFrameMs);
    }
    int contacts = 0;
    KYREL_EVENT event;
    while (Kyrel_GetNextEvent(&event) == KYREL_RESULT_SUCCESS) {
        contacts += event.kind == KYREL_EVENT_COLLISION ? 1 : 0;
    }

    const int particles_before = CountParticles(emitter);
    const uint64_t allocations_before = AllocationCount();
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(Kyrel_Update(emitter, kFrameMs));
    }
    const uint64_t allocations = AllocationCount() - allocations_before;
    const double particles = 0.5 * (particles_before + CountParticles(emitter));
    const auto updates = static_cast<double>(state.iterations());
    state.counters["particles"] = particles;
    state.counters["triangles"] = kTriangleCount;
    state.counters["cell"] = cell;
    state.counters["contacts_per_update"] = contacts;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["time_per_particle"] =
        benchmark::Counter(particles * updates, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(particles * updates));
}

BENCHMARK_CAPTURE(ObstacleUpdate, list_10k_triangles, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ObstacleUpdate, grid_10k_triangles, true)->Unit(benchmark::kMillisecond);

}  // namespace
