#include <gtest/gtest.h>

#include <map>

#include "effect/emitter_template.h"
#include "emitter/live_emitter.h"
#include "particles/particle_system.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;

constexpr float kHalfSqrt2 = 0.70710678f;
constexpr float kEmitterScale = 2.0f;
const CPointVector3 kOffset(3.0f, -4.0f, 5.0f);

// What the host's particle walk hands out, by slot.
using Shown = std::map<int, KYREL_PARTICLE>;

Shown Walk(LiveEmitter& live) {
    Shown shown;
    EXPECT_EQ(live.emitter.BeginRender(0, nullptr), CKyrelEmitter::kDone);
    while (const auto* record = reinterpret_cast<const KYREL_PARTICLE*>(live.Set()->GetNextParticle())) {
        shown[live.emitter.current_locker->particle_index] = *record;
    }
    live.emitter.EndRender(0);
    return shown;
}

// A fountain of 3-D shapes, or of 2-D shapes in a 3-D scene, whose emitter is drawn at twice its size.
struct Scene {
    bool shape_3d;
    bool interpolation;
};

EffectBuilder Fountain(const Scene& scene) {
    EffectBuilder builder;
    builder.Template(0).interpolation = scene.interpolation;
    builder.Template(0).ParticleType(0).Number(1.0f).Life(100.0f);
    builder.Template(0).CurrentShape().is_3d = scene.shape_3d;
    return builder;
}

void Play(LiveEmitter& live) {
    live.emitter.GetTrack()->Scale(kEmitterScale);
    live.Run(500.0, 16.0);
    ASSERT_EQ(live.emitter.scale, kEmitterScale);
}

void ExpectShownAt(const Shown& before, const Shown& after, const std::map<int, CPointVector3>& shift,
                   const Scene& scene) {
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [slot, was] : before) {
        ASSERT_EQ(after.count(slot), 1u) << slot;
        const KYREL_PARTICLE& now = after.at(slot);
        const CPointVector3 by = shift.count(slot) != 0 ? shift.at(slot) : CPointVector3(0.0f, 0.0f, 0.0f);
        EXPECT_NEAR(now.x, was.x + by.x, 1e-3f) << slot << " " << scene.shape_3d << " " << scene.interpolation;
        EXPECT_NEAR(now.y, was.y + by.y, 1e-3f) << slot << " " << scene.shape_3d << " " << scene.interpolation;
        EXPECT_NEAR(now.z, was.z + by.z, 1e-3f) << slot << " " << scene.shape_3d << " " << scene.interpolation;
    }
}

const Scene kScenes[] = {{true, false}, {true, true}, {false, false}, {false, true}};

// The walk places the live particle by the emitter's render position, so a move of 3-D shapes shows at once, scaled
// as the emitter draws them, interpolated or not. 2-D shapes in a 3-D scene keep their moves in the emitter-offset
// array, which the drawn quads add and the walk does not: the walk shows them where they were.
TEST(ParticleMoves, MovesShowInTheWalkAtTheEmittersScale) {
    for (const Scene& scene : kScenes) {
        LiveEmitter live(Fountain(scene));
        ASSERT_TRUE(live.Loaded());
        Play(live);
        const Shown before = Walk(live);
        ASSERT_GT(before.size(), 2u);
        CDimension& set = *live.Set();
        std::map<int, CPointVector3> kept_offset;
        for (const auto& entry : before) {
            const size_t slot = static_cast<size_t>(entry.first);
            kept_offset[entry.first] =
                slot < set.emitter_offset.size() ? set.emitter_offset[slot] : CPointVector3(0.0f, 0.0f, 0.0f);
        }

        live.emitter.MoveEmitterParticles(kOffset.x, kOffset.y, kOffset.z);
        std::map<int, CPointVector3> shift;
        for (const auto& entry : before) {
            const size_t slot = static_cast<size_t>(entry.first);
            if (scene.shape_3d) {
                shift[entry.first] = kOffset * kEmitterScale;
                continue;
            }
            ASSERT_LT(slot, set.emitter_offset.size());
            EXPECT_NEAR(set.emitter_offset[slot].x - kept_offset[entry.first].x, kOffset.x, 1e-4f);
            EXPECT_NEAR(set.emitter_offset[slot].y - kept_offset[entry.first].y, kOffset.y, 1e-4f);
            EXPECT_NEAR(set.emitter_offset[slot].z - kept_offset[entry.first].z, kOffset.z, 1e-4f);
        }
        ExpectShownAt(before, Walk(live), shift, scene);
    }
}

// Positions turn as row vectors times the matrix of the quaternion, so a quarter turn about z takes (x, y, z) to
// (y, -x, z) about the emitter's origin. 3-D shapes turn at once, and an
// interpolated particle is carried by the displacement of its live position, so both ends of its step move alike.
// 2-D shapes in a 3-D scene turn only their orientation.
TEST(ParticleMoves, TurnsShowInTheWalkAboutTheEmittersOrigin) {
    const KYREL_QUATERNION quarter{0.0f, 0.0f, kHalfSqrt2, kHalfSqrt2};
    for (const Scene& scene : kScenes) {
        LiveEmitter live(Fountain(scene));
        ASSERT_TRUE(live.Loaded());
        Play(live);
        const Shown before = Walk(live);
        ASSERT_GT(before.size(), 2u);
        std::map<int, CPointVector3> shift;
        for (const auto& entry : before) {
            const PARTICLE_MAIN& p = live.Set()->main[static_cast<size_t>(entry.first)];
            if (scene.shape_3d) {
                shift[entry.first] = CPointVector3(p.y - p.x, -p.x - p.y, 0.0f) * kEmitterScale;
            }
        }
        live.emitter.RotateEmitterParticles(&quarter);
        ExpectShownAt(before, Walk(live), shift, scene);
    }
}

// Moving the emitter moves what it draws by the move itself; with the position mode off the particles are moved back
// so that they keep their world place, which for 2-D shapes in a 3-D scene lives in the emitter offsets again.
TEST(ParticleMoves, PlacingTheEmitterShowsInTheWalkByItsPositionMode) {
    for (const bool position_mode : {true, false}) {
        for (const Scene& scene : kScenes) {
            LiveEmitter live(Fountain(scene));
            ASSERT_TRUE(live.Loaded());
            live.emitter.SetEmitterPositionMode(position_mode);
            Play(live);
            const Shown before = Walk(live);
            ASSERT_GT(before.size(), 2u);
            live.emitter.SetEmitterPosition(live.emitter.x + kOffset.x, live.emitter.y + kOffset.y,
                                            live.emitter.z + kOffset.z);
            std::map<int, CPointVector3> shift;
            if (position_mode || !scene.shape_3d) {
                for (const auto& entry : before) {
                    shift[entry.first] = kOffset;
                }
            }
            SCOPED_TRACE(position_mode);
            ExpectShownAt(before, Walk(live), shift, scene);
        }
    }
}

}  // namespace
}  // namespace Quenvaro
