// Installing actions on a particle set directly, as the file's events do: no host lock is involved, and the
// dimensionality that obstacles and winds must have can be given apart from the emitter's own.

#include <gtest/gtest.h>

#include "particle_set_fixture.h"
#include "particles/action_install.h"
#include "particles/attachments.h"
#include "physics_world_fake.h"

namespace Quenvaro {
namespace {

// Wind handles as the world knows them. A case that passes 3 names neither, so its lookup has to
// fail.
constexpr int kFlatWind = 1;
constexpr int kDeepWind = 2;

// Builds a host action that pushes with the wind whose handle goes into `source`. The identity
// fill comes first so that the fields assigned after it stand.
KYREL_ACTION Push(int wind) {
    KYREL_ACTION action;
    FillActionIdentity(&action);
    action.event = KYREL_EVENT_WIND;
    action.source = wind;
    action.action = kActionFactor;
    action.factor = 0.5f;
    return action;
}

TEST(ActionInstall, WindsAreMatchedByTheEmittersOrTheGivenDimensionality) {
    testing::ParticleSetFixture fixture;
    testing::PhysicsWorldFake world(&fixture.sets);
    world.AddWind(kFlatWind, {1.0f, 0.0f, 0.0f}, 10.0f, false);
    world.AddWind(kDeepWind, {1.0f, 0.0f, 0.0f}, 10.0f, true);
    CDimension& set = fixture.Set();
    // With the emitter flat, `kEmitterOwn3d` must accept the flat wind and refuse the deep one,
    // while a given 0 or 1 decides without regard to this flag.
    fixture.sets.frame.is_3d = false;
    struct Case {
        int wind;
        int objects_3d;
        int result;
    };
    const Case cases[] = {
        {kFlatWind, kEmitterOwn3d, KYREL_RESULT_SUCCESS},
        {kDeepWind, kEmitterOwn3d, KYREL_RESULT_ERROR},
        {kDeepWind, 1, KYREL_RESULT_SUCCESS},
        {kFlatWind, 1, KYREL_RESULT_ERROR},
        {kFlatWind, 0, KYREL_RESULT_SUCCESS},
        {3, 0, KYREL_RESULT_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("wind " + std::to_string(c.wind) + " as " + std::to_string(c.objects_3d));
        const KYREL_ACTION action = Push(c.wind);
        // The target starts out pointing at a real record, so finding null afterwards proves that
        // the call wrote it, on failure as well as on success.
        ACTION_EMITTER untouched;
        ACTION_EMITTER* target = &untouched;
        EXPECT_EQ(CreateAction(&set, &action, &target, c.objects_3d), c.result);
        EXPECT_EQ(target, nullptr) << "a push fills no spawn";
        EXPECT_EQ(set.winds.size(), c.result == KYREL_RESULT_SUCCESS ? 1u : 0u);
        if (!set.winds.empty()) {
            EXPECT_EQ(set.winds[0].factor, 0.5f);
            // Empties the set again for the next row. Otherwise a row that expects an error would
            // still count the wind left by the row before it.
            ASSERT_EQ(DestroyAction(&set, 0), KYREL_RESULT_SUCCESS);
        }
    }
}

TEST(ActionInstall, ASpawnHandsBackTheRecordItFilledAndOnlyParticleEmittersTakeActions) {
    // Two sets, so that spawn type 1 names a set that exists.
    testing::ParticleSetFixture fixture(2);
    testing::PhysicsWorldFake world(&fixture.sets);
    KYREL_ACTION death;
    FillActionIdentity(&death);
    death.event = KYREL_EVENT_DESTRUCTION;
    death.action = kActionSpawn;
    death.spawn_type = 1;
    death.spawn_kind = ACTION_EMITTER::kDirectionReverse;
    death.inherited[HERITABLE_DATA::kSize] = 2.0f;
    ACTION_EMITTER* target = nullptr;
    ASSERT_EQ(CreateAction(&fixture.Set(), &death, &target), KYREL_RESULT_SUCCESS);
    // The address is compared because the caller gets the set's own record, not a copy. The
    // assertion stops the test before a wrong pointer is read.
    ASSERT_EQ(target, &fixture.Set().death_action);
    EXPECT_EQ(target->particle_type, 1);
    EXPECT_EQ(target->direction_mode, ACTION_EMITTER::kDirectionReverse);
    // One inherited value was changed after the identity fill, and one entry results: properties
    // left at their identity value are not listed.
    ASSERT_EQ(target->heritable.size(), 1u);
    EXPECT_EQ(target->heritable[0].property, HERITABLE_DATA::kSize);
    EXPECT_EQ(target->heritable[0].value, 2.0f);

    // The sets of a picture emitter take none.
    testing::ParticleSetFixture picture(1, false, 2);
    KYREL_ACTION report;
    FillActionIdentity(&report);
    EXPECT_EQ(CreateAction(&picture.Set(), &report, nullptr), KYREL_RESULT_ERROR);
    // The refused action must leave nothing behind in the set.
    EXPECT_EQ(GetActionCount(&picture.Set()), 0);
    EXPECT_EQ(CreateAction(nullptr, &report, nullptr), KYREL_RESULT_ERROR);
}

}  // namespace
}  // namespace Quenvaro
