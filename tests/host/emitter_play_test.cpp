// Emitters played as a host plays them: a restart and a duplicate replay an effect bit for bit, creation keeps
// its rate whatever the host's step, and every emitter of the sample effects runs its whole duration.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "../effect/sample_manifest.h"
#include "support/effect_builder.h"

namespace {

using Quenvaro::testing::CurveRecord;
using Quenvaro::testing::EffectBuilder;
using Quenvaro::testing::TemplateRecord;

constexpr double kFrame = 16.0;

CurveRecord Range(float low, float high) {
    return CurveRecord::MinMax(low, high, 0.0f, 100.0f);
}

/// Every particle of every type of every leaf, in walk order.
std::vector<KYREL_PARTICLE> WalkAll(int emitter) {
    std::vector<KYREL_PARTICLE> particles;
    const int leaves = Kyrel_GetEmitterCount(emitter);
    for (int leaf = 0; leaf < leaves; ++leaf) {
        const int handle = Kyrel_GetEmitter(emitter, leaf);
        const int types = Kyrel_GetParticlesTypeCount(handle);
        for (int type = 0; type < types; ++type) {
            if (Kyrel_LockParticlesType(handle, type) != KYREL_RESULT_SUCCESS) {
                ADD_FAILURE() << "type " << type << " of leaf " << leaf << " does not lock";
                continue;
            }
            KYREL_PARTICLE particle;
            while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
                particles.push_back(particle);
            }
            EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
        }
    }
    return particles;
}

/// Bit for bit: the same particles in the same order, every byte equal.
bool SameBits(const std::vector<KYREL_PARTICLE>& a, const std::vector<KYREL_PARTICLE>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

class EmitterPlay : public ::testing::Test {
protected:
    void TearDown() override { Kyrel_DestroyAll(); }

    /// Opens the built effect from memory, keeping its bytes alive with the fixture.
    int Open(const EffectBuilder& builder) {
        bytes_.push_back(builder.Build());
        return Kyrel_OpenFileInMemory(bytes_.back().data());
    }

    std::vector<std::vector<uint8_t>> bytes_;
};

/// A busy fountain: a ring of drops with random lives, sizes, speeds, spins and start angles.
EffectBuilder Ring() {
    EffectBuilder builder;
    TemplateRecord& ring = builder.Template(0);
    ring.Shape(Quenvaro::testing::kCircle).CurrentShape().Size(10.0f, 60.0f);
    ring.params[2] = CurveRecord::Interval(0.0f, 360.0f);
    ring.seed = 99;
    auto& drops = ring.ParticleType(0);
    drops.curves[Quenvaro::testing::kNumber] = Range(1.0f, 4.0f);
    drops.curves[Quenvaro::testing::kLife] = Range(0.5f, 1.5f);
    drops.curves[Quenvaro::testing::kSpin] = Range(-90.0f, 270.0f);
    return builder;
}

/// Snapshots of the emitter's particles after every tenth of `updates` host frames.
std::vector<std::vector<KYREL_PARTICLE>> Play(int emitter, int updates) {
    std::vector<std::vector<KYREL_PARTICLE>> snapshots;
    for (int update = 1; update <= updates; ++update) {
        Kyrel_Update(emitter, kFrame);
        if (update % 10 == 0) {
            snapshots.push_back(WalkAll(emitter));
        }
    }
    return snapshots;
}

void ExpectSameRun(const std::vector<std::vector<KYREL_PARTICLE>>& run,
                   const std::vector<std::vector<KYREL_PARTICLE>>& replay) {
    ASSERT_EQ(run.size(), replay.size());
    for (size_t i = 0; i < run.size(); ++i) {
        EXPECT_TRUE(SameBits(run[i], replay[i]))
            << "snapshot " << i << ": " << run[i].size() << " particles against " << replay[i].size();
    }
}

TEST_F(EmitterPlay, RestartAndDuplicateReplayBitForBitAndTheDuplicateOutlivesItsSource) {
    const int file = Open(Ring());
    ASSERT_GE(file, 1);
    const int source = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(source, 1);
    constexpr int kUpdates = 120;  // two seconds: drops born, moved and dead
    const auto run = Play(source, kUpdates);
    ASSERT_FALSE(run.back().empty());

    ASSERT_EQ(Kyrel_Restart(source), KYREL_RESULT_SUCCESS);
    SCOPED_TRACE("restarted");
    ExpectSameRun(run, Play(source, kUpdates));

    // A duplicate made halfway through a run starts from the beginning and replays the same particles, also
    // after its source is gone and the file closed.
    Play(source, kUpdates / 2);
    const int duplicate = Kyrel_DuplicateEmitter(source);
    ASSERT_GE(duplicate, 1);
    ASSERT_EQ(Kyrel_UnloadEmitter(source), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_CloseFile(file), KYREL_RESULT_SUCCESS);
    EXPECT_FALSE(Kyrel_Update(source, kFrame));
    SCOPED_TRACE("duplicated");
    ExpectSameRun(run, Play(duplicate, kUpdates));
}

TEST_F(EmitterPlay, CreationKeepsItsRateAtEveryHostStep) {
    // 0.4 particles a tick at 30 ticks a second for 10 seconds; nothing dies meanwhile.
    EffectBuilder builder;
    TemplateRecord& trickle = builder.Template(0);
    trickle.Duration(10000);
    trickle.creation_rate = 30;
    trickle.interpolation = false;
    auto& drops = trickle.ParticleType(0);
    drops.curves[Quenvaro::testing::kNumber] = Range(0.4f, 0.4f);
    drops.curves[Quenvaro::testing::kLife] = Range(60.0f, 60.0f);
    const int file = Open(builder);
    ASSERT_GE(file, 1);
    for (const double step : {5.0, 16.0, 250.0}) {
        SCOPED_TRACE("host step " + std::to_string(step));
        const int emitter = Kyrel_LoadEmitter(file, "fountain");
        ASSERT_GE(emitter, 1);
        Kyrel_Update(emitter, step);  // the start, which is 0 ms long
        for (double time = 0.0; time < 10000.0; time += step) {
            Kyrel_Update(emitter, step);
        }
        EXPECT_NEAR(static_cast<double>(WalkAll(emitter).size()), 120.0, 1.0);
        EXPECT_EQ(Kyrel_UnloadEmitter(emitter), KYREL_RESULT_SUCCESS);
    }
}

bool Finite(const KYREL_PARTICLE& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.size) &&
           std::isfinite(p.size_factor) && std::isfinite(p.angle);
}

TEST_F(EmitterPlay, EveryEmitterOfEverySampleRunsItsWholeDuration) {
    const std::optional<std::string> dir = Quenvaro::testing::SampleDir();
    if (!dir) {
        GTEST_SKIP() << "KYREL_SAMPLE_DIR is not set";
    }
    const Quenvaro::testing::JsonValue manifest = Quenvaro::testing::ReadManifest(*dir);
    ASSERT_FALSE(manifest.members.empty());
    // A coarse host step, and at most about 100 of them, keep the long samples quick under the sanitizers.
    constexpr double kShortestStep = 40.0;
    constexpr double kMostSteps = 100.0;
    constexpr int kWalkEvery = 20;
    for (const auto& [name, sample] : manifest.members) {
        const int file = Kyrel_OpenFile((*dir + "/" + name).c_str());
        ASSERT_GE(file, 1) << name;
        for (const auto& entry : sample.Find("entries")->items) {
            const std::string path = entry.Text("path");
            if (path == "//" || path.find('+') != std::string::npos) {
                continue;  // the root, and entries that stand in for others at a distance
            }
            SCOPED_TRACE(name + " " + path);
            const int emitter = Kyrel_LoadEmitter(file, path.c_str());
            ASSERT_GE(emitter, 1);
            const double duration = Kyrel_GetDuration(emitter);
            EXPECT_NEAR(duration, entry.Find("duration_ms")->number, 0.5);
            const double step = std::max(kShortestStep, duration / kMostSteps);
            int update = 0;
            for (double time = 0.0; time <= duration; time += step) {
                Kyrel_Update(emitter, step);
                if (++update % kWalkEvery == 0) {
                    for (const KYREL_PARTICLE& particle : WalkAll(emitter)) {
                        ASSERT_TRUE(Finite(particle)) << "at " << time << " ms";
                    }
                }
            }
            EXPECT_EQ(Kyrel_UnloadEmitter(emitter), KYREL_RESULT_SUCCESS);
        }
        EXPECT_EQ(Kyrel_CloseFile(file), KYREL_RESULT_SUCCESS);
    }
}

}  // namespace
