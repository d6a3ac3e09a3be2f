#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "animation/key.h"
#include "animation/key_array.h"
#include "animation/track.h"
#include "effect/emitter_template.h"
#include "emitter/live_emitter.h"
#include "materials/material.h"
#include "materials/track_material.h"
#include "particles/particle_system.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;

// A fountain whose particles outlive the run (lives are in seconds), so that every particle it creates is
// still there to count.
EffectBuilder SteadyFountain(float per_tick, bool interpolation) {
    EffectBuilder builder;
    testing::TemplateRecord& fountain = builder.Template(0);
    fountain.interpolation = interpolation;
    fountain.ParticleType(0).Number(per_tick).Life(1000.0f);
    return builder;
}

TEST(EmitterCreation, TicksCarryTheirFractionsWhateverTheHostStep) {
    // 30 ticks a second for 10 s, 0.4 particles a tick: 120 particles, however the host cuts the time.
    for (const bool interpolation : {false, true}) {
        for (const double step : {5.0, 16.0, 250.0}) {
            LiveEmitter live(SteadyFountain(0.4f, interpolation));
            ASSERT_TRUE(live.Loaded());
            // The first frame of a run is 0 ms long.
            live.Run(10000.0 + step, step);
            EXPECT_NEAR(live.LiveCount(), 120, 1) << "step " << step << " interpolation " << interpolation;
        }
    }
}

TEST(EmitterCreation, NothingIsCreatedPastTheEnd) {
    LiveEmitter live(SteadyFountain(0.4f, false));
    ASSERT_TRUE(live.Loaded());
    live.Run(10000.0, 16.0);
    const int at_end = live.LiveCount();
    // Interval 2 is 100 with the at-end flag: the emitter stays alive while its particles live, creating
    // nothing more.
    EXPECT_TRUE(live.Run(2000.0, 16.0));
    EXPECT_EQ(live.LiveCount(), at_end);
}

TEST(EmitterCreation, SpreadBirthsCreateAsManyAsBatches) {
    EffectBuilder builder = SteadyFountain(0.4f, false);
    builder.Template(0).batch = false;
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    live.Run(10250.0, 250.0);
    EXPECT_NEAR(live.LiveCount(), 120, 1);
}

// An emitter whose clock or rates make no sense creates nothing, never hangs and keeps its values finite.
TEST(EmitterCreation, DegenerateClocksCreateNothing) {
    struct Case {
        const char* name;
        uint32_t duration;
        uint32_t creation_rate;
    };
    const Case cases[] = {
        {"no duration", 0, 30},
        {"no creation rate", 10000, 0},
    };
    for (const Case& c : cases) {
        EffectBuilder builder = SteadyFountain(1.0f, false);
        builder.Template(0).duration = c.duration;
        builder.Template(0).creation_rate = c.creation_rate;
        LiveEmitter live(builder);
        ASSERT_TRUE(live.Loaded()) << c.name;
        live.Run(1000.0, 16.0);
        EXPECT_EQ(live.LiveCount(), 0) << c.name;
        EXPECT_TRUE(std::isfinite(live.emitter.percent)) << c.name;
        EXPECT_TRUE(std::isfinite(live.emitter.creation_position)) << c.name;
    }
}

TEST(EmitterCreation, AStalledHostCannotMakeAnUpdateEndless) {
    // Millions of ticks a second: a one-second frame would serve millions of ticks, and from some per cent on
    // the smallest of them no longer moves the creation position.
    for (const uint32_t rate : {3000000u, 4000000000u}) {
        EffectBuilder builder = SteadyFountain(0.0f, false);
        builder.Template(0).creation_rate = rate;
        LiveEmitter live(builder);
        ASSERT_TRUE(live.Loaded());
        const auto start = std::chrono::steady_clock::now();
        live.Run(2000.0, 1000.0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << rate;
        // After its ticks the type's creation jumps to the emitter's per cent.
        EXPECT_FLOAT_EQ(live.emitter.creation_position, live.emitter.percent) << rate;
    }
}

TEST(EmitterClock, ElapsedTimesThatAreNotFiniteCountAsNothing) {
    for (const bool interpolation : {false, true}) {
        LiveEmitter live(SteadyFountain(0.4f, interpolation));
        ASSERT_TRUE(live.Loaded());
        live.Run(1000.0, 16.0);
        const double time = live.emitter.time;
        live.emitter.UpdateInterpolation(std::numeric_limits<double>::quiet_NaN());
        live.emitter.UpdateInterpolation(std::numeric_limits<double>::infinity());
        EXPECT_TRUE(std::isfinite(live.emitter.time));
        EXPECT_LT(live.emitter.time, time + 100.0) << interpolation;
        // A negative step would clear a restarting emitter and report it finished; no time at all updates it.
        live.emitter.restart_pending = true;
        EXPECT_TRUE(live.emitter.UpdateInterpolation(-std::numeric_limits<double>::infinity())) << interpolation;
        EXPECT_FALSE(live.emitter.restart_pending) << interpolation;
    }
}

TEST(EmitterClock, OneCallMakesAtMostAThousandFixedSteps) {
    EffectBuilder builder = SteadyFountain(0.0f, true);
    builder.Template(0).duration = 100000000;
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    live.emitter.UpdateInterpolation(0.0);
    // A day in one call: the emitter takes a thousand steps of 1/30 s and drops the rest.
    live.emitter.UpdateInterpolation(86400000.0);
    const double step = 1000.0 / 30.0;
    EXPECT_NEAR(live.emitter.time, 1000.0 * step, 1e-3);
    EXPECT_NEAR(live.emitter.interpolated_time, 1000.0 * step, 1e-3);
    // The next frame goes on from there.
    live.emitter.UpdateInterpolation(step);
    EXPECT_NEAR(live.emitter.time, 1001.0 * step, 1e-3);
}

TEST(EmitterClock, AZeroFrameRateStepsAtThirtyFramesASecond) {
    EffectBuilder builder = SteadyFountain(0.0f, true);
    builder.Template(0).frame_rate = 0;
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    // The first frame of a run is 0 ms long; nine more of 100 ms follow.
    live.Run(1000.0, 100.0);
    EXPECT_NEAR(live.emitter.time, 900.0, 1000.0 / 30.0 + 1e-6);
}

TEST(EmitterClock, SubStepFactorsOutsideTheirRangeStillStepEveryParticle) {
    LiveEmitter plain(SteadyFountain(1.0f, false));
    ASSERT_TRUE(plain.Loaded());
    plain.Run(200.0, 20.0);
    ASSERT_GT(plain.LiveCount(), 0);
    // 2.5 steps each set twice fully and once by half; the others count as 1 and as 1000.
    for (const float factor : {2.5f, 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), 1e9f}) {
        EffectBuilder builder = SteadyFountain(1.0f, false);
        builder.Template(0).sub_step_factor = factor;
        LiveEmitter live(builder);
        ASSERT_TRUE(live.Loaded());
        live.Run(200.0, 20.0);
        // Sub-steps move particles; every particle born lives on through them.
        EXPECT_EQ(live.LiveCount(), plain.LiveCount()) << factor;
    }
}

// Loop mode 1 jumps back to interval 1 whenever interval 2 is reached: the per cent stays in the interval
// for good, and the emitter never ends by itself.
TEST(EmitterLoop, ModeOneStaysInsideItsInterval) {
    for (const bool interpolation : {false, true}) {
        EffectBuilder builder = SteadyFountain(0.4f, interpolation);
        builder.Template(0).Loop(CParticleSystemLib::kLoopToInterval1);
        builder.Template(0).interval_1 = 20.0f;
        builder.Template(0).interval_2 = 60.0f;
        LiveEmitter live(builder);
        ASSERT_TRUE(live.Loaded());
        bool reached = false;
        int loops = 0;
        float last = 0.0f;
        for (int frame = 0; frame < 3000; ++frame) {
            ASSERT_TRUE(live.emitter.UpdateInterpolation(16.0));
            reached = reached || live.emitter.percent >= 20.0f;
            if (reached) {
                ASSERT_GE(live.emitter.percent, 20.0f) << frame << " " << interpolation;
                ASSERT_LE(live.emitter.percent, 60.0f) << frame << " " << interpolation;
            }
            loops += live.emitter.percent < last ? 1 : 0;
            last = live.emitter.percent;
        }
        EXPECT_TRUE(reached);
        // 48 s at 4 s a loop.
        EXPECT_NEAR(loops, 10, 1) << interpolation;
    }
}

TEST(EmitterLoop, ANegativeStepOnlyEndsRestartingEmitters) {
    LiveEmitter live(SteadyFountain(1.0f, false));
    ASSERT_TRUE(live.Loaded());
    live.Run(500.0, 16.0);
    const double time = live.emitter.time;
    const int count = live.LiveCount();
    EXPECT_TRUE(live.emitter.UpdateInterpolation(-16.0));
    EXPECT_EQ(live.emitter.time, time);
    EXPECT_EQ(live.LiveCount(), count);
    live.emitter.RestartEmitter();
    EXPECT_FALSE(live.emitter.UpdateInterpolation(-16.0));
    EXPECT_EQ(live.Set()->alive_count, 0);
}

TEST(EmitterLoop, ModeTwoHoldsAtIntervalTwo) {
    EffectBuilder builder = SteadyFountain(0.4f, false);
    builder.Template(0).Loop(CParticleSystemLib::kLoopHold);
    builder.Template(0).interval_2 = 50.0f;
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    EXPECT_TRUE(live.Run(20000.0, 16.0));
    EXPECT_DOUBLE_EQ(live.emitter.time, 5000.0);
    EXPECT_FLOAT_EQ(live.emitter.percent, 50.0f);
    EXPECT_TRUE(live.emitter.in_interval);
}

TEST(EmitterLoop, ModeZeroRestartsOnceItsParticlesAreGone) {
    EffectBuilder builder;
    builder.Template(0).interpolation = false;
    builder.Template(0).interval_2 = 50.0f;
    builder.Template(0).ParticleType(0).Number(1.0f).Life(0.5f);
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    // Past interval 2 the emitter restarts at once: the update that leaves the interval reports it finished.
    bool ended = false;
    double elapsed = 0.0;
    while (!ended && elapsed < 20000.0) {
        ended = !live.emitter.UpdateInterpolation(16.0);
        elapsed += 16.0;
    }
    EXPECT_TRUE(ended);
    EXPECT_NEAR(elapsed, 5000.0, 50.0);
    EXPECT_EQ(live.LiveCount(), 0);
    // The next update starts from the beginning.
    EXPECT_TRUE(live.emitter.UpdateInterpolation(16.0));
    EXPECT_DOUBLE_EQ(live.emitter.time, 0.0);
}

TEST(EmitterLoop, AnInterruptedEffectEndsWithinOneLife) {
    for (const bool interpolation : {false, true}) {
        EffectBuilder builder;
        builder.Template(0).interpolation = interpolation;
        builder.Template(0).Loop(CParticleSystemLib::kLoopToInterval1);
        builder.Template(0).ParticleType(0).Number(2.0f).Life(1.0f, 2.0f);
        LiveEmitter live(builder);
        ASSERT_TRUE(live.Loaded());
        ASSERT_TRUE(live.Run(3000.0, 16.0));
        ASSERT_GT(live.LiveCount(), 0);
        const double time = live.emitter.time;
        live.emitter.Interrupt(true);
        double elapsed = 0.0;
        bool alive = true;
        while (alive && elapsed < 10000.0) {
            alive = live.emitter.UpdateInterpolation(16.0);
            elapsed += 16.0;
        }
        EXPECT_FALSE(alive);
        // The longest life, and the step the look-ahead of interpolation mode keeps.
        EXPECT_LE(elapsed, 2000.0 + 2 * 1000.0 / 30.0) << interpolation;
        // Interrupted, the clock stood still.
        EXPECT_DOUBLE_EQ(live.emitter.time, time) << interpolation;
        EXPECT_FALSE(live.emitter.interrupted);
    }
}

TEST(EmitterClock, AJumpBeforeTheFirstUpdateStartsTheRun) {
    EffectBuilder builder = SteadyFountain(0.4f, false);
    builder.Template(0).seed = 77;
    builder.Template(0).particle_limit = 123;
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    ASSERT_TRUE(live.emitter.restart_pending);
    live.emitter.SetUpdatePosition2(4000.0);
    EXPECT_FALSE(live.emitter.restart_pending);
    EXPECT_DOUBLE_EQ(live.emitter.time, 4000.0);
    EXPECT_FLOAT_EQ(live.emitter.percent, 40.0f);
    // The start gave the particle sets their limit and the generator its seed.
    EXPECT_EQ(live.emitter.GetDimensionSystem()->particle_limit, 123);
    EXPECT_EQ(live.emitter.random_state, 77u);
}

TEST(EmitterClock, AFixedSeedReplaysEveryRun) {
    LiveEmitter first(SteadyFountain(2.0f, false));
    LiveEmitter second(SteadyFountain(2.0f, false));
    ASSERT_TRUE(first.Loaded() && second.Loaded());
    first.Run(1500.0, 16.0);
    second.Run(700.0, 16.0);
    second.emitter.RestartEmitter();
    second.Run(1500.0, 16.0);
    const std::vector<uint32_t> a = first.LiveSlots();
    const std::vector<uint32_t> b = second.LiveSlots();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const PARTICLE_MAIN& p = first.Set()->main[a[i]];
        const PARTICLE_MAIN& q = second.Set()->main[b[i]];
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.y, q.y);
        EXPECT_EQ(p.size, q.size);
    }
}

}  // namespace
}  // namespace Quenvaro

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;

// A picture item of `frames` frames at `rate` frames a second, shown from 0.5 s for 2 s.
EffectBuilder PictureItem(int frames, float rate = 10.0f) {
    EffectBuilder builder;
    testing::GraphicsRecord& item = builder.AddGraphics(testing::kGraphicsPicture, "item");
    item.start = 0.5;
    item.length = 2.0;
    item.frame_rate = rate;
    for (int i = 0; i < frames; ++i) {
        item.common.pictures.pictures.push_back(
            testing::FilerRecord::Picture("frame" + std::to_string(i) + ".png", testing::DotPng(4), 4, 4));
    }
    return builder;
}

// The frame the renderer draws the particle in slot `slot` with, by the particle type's first layer.
int DrawnFrame(LiveEmitter& live, uint32_t slot) {
    const PARTICLE_MAIN& particle = live.Set()->main[slot];
    const CTrackMaterial* layer =
        live.emitter.GetParticleSystem()->GetParticles(0)->material.GetMaterial()->GetLayer(0);
    const uint32_t life = particle.TotalLife();
    return layer->GetTextureFrame(life - particle.life_left, life, static_cast<int>(life + slot));
}

TEST(EmitterPictures, APictureShowsItsFramesByTheClockAndEndsAtItsLength) {
    // Rates whose frames last whole milliseconds and rates whose frames do not.
    for (const float rate : {10.0f, 30.0f, 7.0f}) {
        SCOPED_TRACE(rate);
        LiveEmitter live(PictureItem(3, rate), "item");
        ASSERT_TRUE(live.Loaded());
        ASSERT_EQ(live.emitter.kind, CKyrelEmitter::kPicture);
        // Before its start delay nothing shows.
        EXPECT_TRUE(live.Run(400.0, 20.0));
        EXPECT_EQ(live.LiveCount(), 0);
        // Then one particle, drawn with frame (t - 500 ms) x rate / 1000 modulo the three frames: it lives one
        // round of the frames, and its age tells the renderer the frame.
        const double frame_length = 1000.0 / rate;
        for (int step = 0; step < 40; ++step) {
            ASSERT_TRUE(live.emitter.UpdateInterpolation(20.0));
            if (live.emitter.time < 500.0) {
                continue;
            }
            ASSERT_EQ(live.LiveSlots(), std::vector<uint32_t>{0});
            const PARTICLE_MAIN& particle = live.Set()->main[0];
            const double into = live.emitter.time - 500.0;
            const auto shown = static_cast<int>(static_cast<int64_t>(into / frame_length) % 3);
            EXPECT_EQ(DrawnFrame(live, 0), shown) << live.emitter.time;
            EXPECT_NEAR(particle.TotalLife(), 3.0 * frame_length, 1.0);
            EXPECT_GT(particle.life_left, 0u);
            EXPECT_EQ(particle.size_factor, 1.0f);
        }
        // At 100 per cent of its 2.5 s the picture is over.
        bool alive = true;
        double elapsed = 0.0;
        while (alive && elapsed < 5000.0) {
            alive = live.emitter.UpdateInterpolation(20.0);
            elapsed += 20.0;
        }
        EXPECT_FALSE(alive);
        EXPECT_NEAR(live.emitter.run_time, 2500.0, 1000.0 / 30.0 + 20.0);
    }
}

TEST(EmitterPictures, APictureWhoseParticleWasFreedShowsItInItsOneSlotAgain) {
    LiveEmitter live(PictureItem(3), "item");
    ASSERT_TRUE(live.Loaded());
    live.Run(700.0, 20.0);
    CDimension* set = live.Set();
    ASSERT_EQ(live.LiveSlots(), std::vector<uint32_t>{0});
    // As a limiter that refuses the birth, or the host, would free it.
    set->main[0].life_left = 0;
    set->AddParticleToDeletedList(0, true);
    set->alive.count = 0;
    set->next_alive.count = 0;
    ASSERT_TRUE(live.emitter.UpdateInterpolation(20.0));
    EXPECT_EQ(set->GetUsedCount(), 1);
    ASSERT_EQ(live.LiveSlots(), std::vector<uint32_t>{0});
    // Three frames at 10 frames a second, shown at 700 ms: a round of 300 ms, frame 2 drawn.
    EXPECT_EQ(set->main[0].TotalLife(), 300u);
    EXPECT_EQ(DrawnFrame(live, 0), 2);
}

TEST(EmitterPictures, APictureWithoutFramesShowsNothing) {
    LiveEmitter live(PictureItem(0), "item");
    ASSERT_TRUE(live.Loaded());
    EXPECT_TRUE(live.Run(1500.0, 20.0));
    EXPECT_EQ(live.LiveCount(), 0);
}

}  // namespace
}  // namespace Quenvaro

namespace Quenvaro {
namespace {

TEST(EmitterTrack, PositionKeysHoldWhileTheScaleIsAnimated) {
    testing::EffectBuilder builder;
    builder.Template(0).interpolation = false;
    testing::LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    CTrack* track = live.emitter.GetTrack();
    ASSERT_NE(track, nullptr);
    auto scale_key = [](int frame, double per_cent) {
        auto key = std::make_unique<CKeyScale>();
        key->SetFrame(frame);
        key->value = {per_cent, per_cent, per_cent};
        return key;
    };
    auto position_key = [](int frame, double x) {
        auto key = std::make_unique<CKeyPosition>();
        key->SetFrame(frame);
        key->value = {x, 0.0, 0.0};
        return key;
    };
    track->ScaleChannel()->Add(scale_key(0, 100.0));
    track->ScaleChannel()->Add(scale_key(50, 300.0));
    track->PositionChannel()->Add(position_key(0, 0.0));
    track->PositionChannel()->Add(position_key(50, 500.0));

    live.Run(1000.0, 20.0);
    // The track's frames run at its timeline's rate; the emitter stands where its keys put it, scale and
    // position alike.
    const int frame = static_cast<int>(live.emitter.timeline.GetFrameRate() * live.emitter.time * 0.001);
    const TRACK_KEYS keys = *track->GetKeys(frame, false);
    ASSERT_GT(keys.scale.x, 100.0);
    ASSERT_GT(keys.position.x, 0.0);
    EXPECT_FLOAT_EQ(live.emitter.scale, static_cast<float>(keys.scale.x * 0.01));
    EXPECT_NEAR(live.emitter.x, keys.position.x, 1e-3);
}

}  // namespace
}  // namespace Quenvaro
