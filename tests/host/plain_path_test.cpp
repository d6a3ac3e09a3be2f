// A plain fountain played through the public interface against an independent model of the same fountain:
// after many updates every particle the library walks has its counterpart in the model, with the same place,
// size, angle and colour.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/effect_builder.h"
#include "support/plain_path_model.h"

namespace {

using Quenvaro::testing::CurveKind;
using Quenvaro::testing::CurvePoint;
using Quenvaro::testing::CurveRecord;
using Quenvaro::testing::EffectBuilder;
using Quenvaro::testing::ModelParticle;
using Quenvaro::testing::ParticleTypeRecord;
using Quenvaro::testing::PlainFountain;
using Quenvaro::testing::PlainPathModel;
using Quenvaro::testing::TemplateRecord;

/// A host step that never lands on a creation tick (ticks every 40 ms), so that no tick hangs on the rounding
/// of a comparison of equal times.
constexpr double kHostStep = 16.1;
/// A coefficient curve stores 1600 for a factor of 0, and the factor in hundredths above it.
constexpr float kCoefZero = 1600.0f;
/// The particle type's curve that scales the weight over the life.
constexpr int kWeightOverLife = 13;

CurveRecord Range(float low, float high) {
    return CurveRecord::MinMax(low, high, 0.0f, 100.0f);
}

/// The y of a colour point: the bits of an HSV word, here a grey (no saturation) of the given value.
float Grey(uint8_t value) {
    return std::bit_cast<float>(static_cast<uint32_t>(value) << 8);
}

std::vector<uint8_t> BuildFountain(const PlainFountain& f) {
    EffectBuilder builder;
    TemplateRecord& fountain = builder.Template(0);
    fountain.Duration(f.duration_ms).Is3d();
    fountain.creation_rate = f.ticks_per_second;
    fountain.seed = static_cast<int>(f.seed);
    fountain.random_mode = false;
    fountain.interpolation = false;
    fountain.params[1] = CurveRecord::Interval(f.direction_low, f.direction_high);
    fountain.params[2] = CurveRecord::Interval(f.start_angle_low, f.start_angle_high);
    fountain.second_orientation_range = {f.start_angle_low, f.start_angle_high};
    if (f.circle) {
        fountain.Shape(Quenvaro::testing::kCircle).CurrentShape().Size(f.radius_inner, f.radius_outer);
    }
    ParticleTypeRecord& drops = fountain.ParticleType(0);
    drops.table_size = f.life_points;
    drops.curves[Quenvaro::testing::kLife] = Range(f.life_low, f.life_high);
    drops.curves[Quenvaro::testing::kNumber] = Range(f.number_low, f.number_high);
    drops.curves[Quenvaro::testing::kSize] = Range(f.size_low, f.size_high);
    drops.curves[Quenvaro::testing::kVelocity] = Range(f.velocity_low, f.velocity_high);
    drops.curves[Quenvaro::testing::kWeight] = Range(f.weight, f.weight);
    drops.curves[Quenvaro::testing::kSpin] = Range(f.spin_low, f.spin_high);
    drops.curves[Quenvaro::testing::kVisibilityOverLife] = CurveRecord::Constant(CurveKind::kPlain, 100.0f);
    drops.curves[Quenvaro::testing::kSizeOverLife] =
        CurveRecord::LinesCoef(100.0f).Line(0, {CurvePoint{0.0f, 100.0f}, CurvePoint{100.0f, f.size_end_percent}});
    drops.curves[kWeightOverLife] = CurveRecord::Coef(0.0f).Line(
        0, {CurvePoint{0.0f, kCoefZero}, CurvePoint{100.0f, kCoefZero + f.weight_end_factor * 100.0f}});
    drops.curves[Quenvaro::testing::kColourOverLife] =
        CurveRecord::Plain({CurvePoint{0.0f, Grey(f.grey_birth)}, CurvePoint{100.0f, Grey(f.grey_death)}});
    return builder.Build();
}

std::vector<KYREL_PARTICLE> Walk(int emitter) {
    std::vector<KYREL_PARTICLE> particles;
    if (Kyrel_LockParticlesType(emitter, 0) != KYREL_RESULT_SUCCESS) {
        ADD_FAILURE() << "the particle type does not lock";
        return particles;
    }
    KYREL_PARTICLE particle;
    while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
        particles.push_back(particle);
    }
    EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
    return particles;
}

bool Near(float a, float b, float absolute, float relative) {
    return std::fabs(a - b) <= absolute + relative * std::fabs(b);
}

int Channel(uint32_t colour, int shift) {
    return static_cast<int>(colour >> shift & 0xFF);
}

/// Same particle: place and size to rounding, angle to a hundredth of a degree round the circle, every colour
/// byte to one step (the tables may round a step apart).
bool Matches(const KYREL_PARTICLE& walked, const ModelParticle& model) {
    float turn = std::fabs(walked.angle - model.angle);
    turn = std::fmin(turn, std::fabs(turn - 360.0f));
    bool colour = true;
    for (int shift = 0; shift < 32; shift += 8) {
        colour = colour && std::abs(Channel(walked.colour, shift) - Channel(model.colour, shift)) <= 1;
    }
    return Near(walked.x, model.x, 0.05f, 1e-3f) && Near(walked.y, model.y, 0.05f, 1e-3f) &&
           Near(walked.z, model.z, 0.05f, 1e-3f) && Near(walked.size, model.size, 1e-3f, 2e-3f) &&
           Near(walked.size_factor, model.size_factor, 1e-4f, 1e-4f) && turn <= 0.01f && colour;
}

std::string Describe(const ModelParticle& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ") size " +
           std::to_string(p.size) + " x " + std::to_string(p.size_factor) + " angle " + std::to_string(p.angle) +
           " colour " + std::to_string(p.colour);
}

/// Pairs every model particle with a walked one that matches it, each walked particle used once.
void ExpectSameParticles(const std::vector<KYREL_PARTICLE>& walked, const std::vector<ModelParticle>& model) {
    ASSERT_EQ(walked.size(), model.size());
    std::vector<bool> used(walked.size(), false);
    int unmatched = 0;
    for (const ModelParticle& particle : model) {
        bool found = false;
        for (size_t i = 0; i < walked.size() && !found; ++i) {
            if (!used[i] && Matches(walked[i], particle)) {
                used[i] = true;
                found = true;
            }
        }
        if (!found && ++unmatched <= 3) {
            // The walked particle nearest in place, to show what went apart.
            const KYREL_PARTICLE* nearest = &walked[0];
            for (const KYREL_PARTICLE& w : walked) {
                if (std::hypot(w.x - particle.x, w.y - particle.y) <
                    std::hypot(nearest->x - particle.x, nearest->y - particle.y)) {
                    nearest = &w;
                }
            }
            const KYREL_PARTICLE& w = *nearest;
            ADD_FAILURE() << "no walked particle matches the model's " << Describe(particle) << "; nearest "
                          << Describe({w.x, w.y, w.z, w.size, w.size_factor, w.angle, w.colour});
        }
    }
    EXPECT_EQ(unmatched, 0);
}

struct FountainCase {
    const char* name;
    PlainFountain fountain;
};

/// The point and circle fountains, and a trickle whose ranges are single values, so that births take fewer
/// draws and the number's fraction is carried from tick to tick.
std::vector<FountainCase> Cases() {
    FountainCase point{"Point", {}};
    FountainCase circle{"Circle", {}};
    circle.fountain.circle = true;
    FountainCase trickle{"Trickle", {}};
    PlainFountain& f = trickle.fountain;
    f.seed = 12;
    f.number_low = f.number_high = 0.7f;
    f.life_low = f.life_high = 1.25f;
    f.size_low = f.size_high = 10.0f;
    f.spin_low = f.spin_high = -45.0f;
    f.start_angle_low = f.start_angle_high = 30.0f;
    f.grey_birth = 40;
    f.grey_death = 250;
    return {point, circle, trickle};
}

class PlainPath : public ::testing::TestWithParam<FountainCase> {
protected:
    void TearDown() override { Kyrel_DestroyAll(); }
};

TEST_P(PlainPath, ParticlesFollowTheModelUpdateAfterUpdate) {
    const PlainFountain& fountain = GetParam().fountain;
    const std::vector<uint8_t> bytes = BuildFountain(fountain);
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    ASSERT_GE(file, 1);
    const int emitter = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(emitter, 1);

    PlainPathModel model(fountain);
    // Six seconds and a half: drops have died and been replaced many times, a third of the duration is used.
    constexpr int kUpdates = 400;
    for (int update = 1; update <= kUpdates; ++update) {
        Kyrel_Update(emitter, kHostStep);
        model.Update(kHostStep);
        if (update % 20 == 0 || update <= 5) {
            SCOPED_TRACE("after update " + std::to_string(update));
            ExpectSameParticles(Walk(emitter), model.Particles());
            if (HasFailure()) {
                return;
            }
        }
    }
    // The fountain is in full flow: births and deaths both happened.
    EXPECT_GT(model.Count(), 15u);
}

INSTANTIATE_TEST_SUITE_P(Fountains, PlainPath, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FountainCase>& info) { return info.param.name; });

}  // namespace
