/*
 * Drives particle sets through the fixture, from birth to death, restart, copying and streaming,
 * and checks the bookkeeping after each step. A birth takes the slot freed last or, with none
 * free, the next unused one, and raises both the set's count and the system's. A death clears the
 * remaining life and puts the slot on the deleted list, and the marks in the life word decide
 * whether an event is queued and whether the limits drop. Events are read back from the fixture's
 * context, while the random generator is shared by all tests, so those that depend on its state
 * set it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "animation/key.h"
#include "animation/key_array.h"
#include "foundation/random.h"
#include "foundation/stream.h"
#include "particles/auxiliary_data.h"
#include "particles/beam_path.h"
#include "particles/particle_set_fixture.h"

namespace Quenvaro {
namespace {

using testing::ParticleSetFixture;

// The growth step is max(10, capacity / 4), so 41 births pass through capacities 10, 20, 30, 40
// and 50. At 40 both terms give 10; from a capacity of 44 the quarter would be the larger one.
TEST(ParticleSetSlots, GrowByTenOrAQuarterAndKeepNewSlotsZeroed) {
    ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    ASSERT_EQ(set.GetCapacity(), 10);
    std::vector<int> capacities;
    for (int birth = 1; birth <= 41; ++birth) {
        EXPECT_EQ(set.AddNewParticle(), birth - 1);
        capacities.push_back(set.GetCapacity());
    }
    // Index 9 is the tenth birth, which fills the first ten slots exactly and must not grow the
    // array yet.
    EXPECT_EQ(capacities[9], 10);
    EXPECT_EQ(capacities[10], 20);  // the eleventh birth
    EXPECT_EQ(capacities[39], 40);
    EXPECT_EQ(capacities[40], 50);  // the 41st: 40 + max(10, 40 / 4)
    EXPECT_EQ(set.alive_count, 41);
    // The set counts its own particles and the system counts those of all its sets, so with a
    // single set the two must agree.
    EXPECT_EQ(fixture.sets.live_count, 41);
    // Slots never handed out name no particle.
    for (int slot = set.GetUsedCount(); slot < set.GetCapacity(); ++slot) {
        EXPECT_EQ(set.main[static_cast<size_t>(slot)].total_life, 0u);
        EXPECT_EQ(set.main[static_cast<size_t>(slot)].life_left, 0u);
    }
}

// The deleted list works as a stack: after the deaths of 1, 4 and 2 the births get 2, 4 and 1. The
// fourth birth finds the list empty and takes slot 6, the first one never used.
TEST(ParticleSetSlots, FreedSlotsComeBackLastFreedFirst) {
    ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    for (int i = 0; i < 6; ++i) {
        set.AddNewParticle();
    }
    fixture.Kill(1);
    fixture.Kill(4);
    fixture.Kill(2);
    EXPECT_EQ(set.alive_count, 3);
    EXPECT_EQ(set.AddNewParticle(), 2);
    EXPECT_EQ(set.AddNewParticle(), 4);
    EXPECT_EQ(set.AddNewParticle(), 1);
    EXPECT_EQ(set.AddNewParticle(), 6);
}

// A child holds a plain pointer to its parent's element, so growth of the parent array must
// redirect that pointer to the same slot in the new storage. Without this it would dangle after
// the first growth.
TEST(ParticleSetSlots, ChildrenFollowTheirParentsWhenTheParentArrayMoves) {
    ParticleSetFixture fixture(2, /*chained=*/true);
    CDimension& parents = fixture.Set(0);
    CDimension& children = fixture.Set(1);
    ASSERT_EQ(children.parent_set, &parents);
    // Ten births fill the initial capacity without moving the array, and the x of 100 + slot gives
    // every parent a value that can be recognised later.
    for (int i = 0; i < 10; ++i) {
        const int slot = parents.AddNewParticle();
        parents.main[static_cast<size_t>(slot)].x = 100.0f + static_cast<float>(slot);
    }
    const int child = children.AddNewParticle();
    children.main[static_cast<size_t>(child)].parent = &parents.main[7];
    // Thirty more births take the parents from 10 to 40 slots, so the array grows three times
    // while the child is linked to slot 7.
    for (int i = 0; i < 30; ++i) {
        parents.AddNewParticle();
    }
    ASSERT_EQ(parents.GetCapacity(), 40);
    EXPECT_EQ(children.main[static_cast<size_t>(child)].parent, &parents.main[7]);
    float x, y, z;
    Particle_GetPosition(&children.main[static_cast<size_t>(child)], x, y, z);
    // The child's x was never set here, so 107 is the parent's 100 + 7, reached through the
    // redirected pointer.
    EXPECT_EQ(x, 107.0f);
}

TEST(ParticleSetCreate, AnItemEmitterHoldsOneParticleAndNoSideArrays) {
    ParticleSetFixture fixture(1, false, /*kind=*/5);
    CDimension& set = fixture.Set();
    EXPECT_EQ(set.GetCapacity(), 1);
    EXPECT_TRUE(set.weight.empty());
    EXPECT_TRUE(set.spin.empty());
    EXPECT_TRUE(set.visibility.empty());
    EXPECT_TRUE(set.orientation_direction.empty());
    EXPECT_TRUE(set.colour_blend.empty());
    set.AddNewParticle();
    // Stop returns a set to its initial size, which is one slot for this kind and not the usual
    // ten.
    set.Stop();
    EXPECT_EQ(set.main[0].life_left, 0u);
    EXPECT_EQ(set.GetUsedCount(), 0);
    EXPECT_EQ(set.GetCapacity(), 1);
}

TEST(ParticleBirth, SingleValueRangesTakeNoDraw) {
    ParticleSetFixture fixture;
    // With both bounds of each range equal, a birth must leave the generator's state as it was; a
    // stray draw would shift every later random result.
    SetRndIndex(12345);
    const int slot = fixture.Set().AddNewParticle();
    EXPECT_EQ(GetRndIndex(), 12345u);
    const PARTICLE_MAIN& particle = fixture.Set().main[static_cast<size_t>(slot)];
    // The compiled life is in seconds and the particle's in milliseconds: the fixture's 2.0
    // becomes 2000.
    EXPECT_EQ(particle.total_life, 2000u);
    EXPECT_EQ(particle.life_left, 2000u);
    EXPECT_EQ(particle.interpolation_index, -1);
    EXPECT_EQ(particle.parent, nullptr);
}

// Life and marks share one 32-bit word, so a life too large for its bits would spill into the
// marks and change how the death is handled. Lives are therefore held between 1 and
// kTotalLifeMask: 0.0004 s is 0.4 ms and becomes 1, while 1e9 s is 1e12 ms and becomes the mask.
// NaN also ends as 1.
TEST(ParticleBirth, DrawnLivesStayInsideTheLifeBits) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kHuge = 1e9f;
    struct Case {
        float seconds;
        uint32_t life;
    } const cases[] = {{0.0004f, 1u}, {0.0f, 1u}, {-3.0f, 1u}, {kNaN, 1u}, {kHuge, kTotalLifeMask}, {1.5f, 1500u}};
    for (const Case& c : cases) {
        ParticleSetFixture fixture;
        fixture.Compi().evaluated[CCompi::kLife] = {c.seconds, c.seconds};
        const int slot = fixture.Set().AddNewParticle();
        const PARTICLE_MAIN& particle = fixture.Set().main[static_cast<size_t>(slot)];
        EXPECT_EQ(particle.total_life, c.life) << c.seconds;
        EXPECT_EQ(particle.total_life & kLifeMarks, 0u) << c.seconds;
    }
}

TEST(ParticleBirth, EitherSignFlipsForDrawsFrom51) {
    int flipped = 0;
    int kept = 0;
    for (unsigned seed = 1; seed < 200; ++seed) {
        SetRndIndex(seed);
        const int draw = GetRndInt(0, 100);
        // Setting the same seed again makes the function draw the number just read, so the
        // expected sign is known: 50 keeps 3, 51 turns it into -3.
        SetRndIndex(seed);
        float value = 3.0f;
        InversionPlusMinus(&value);
        EXPECT_EQ(value, draw >= 51 ? -3.0f : 3.0f) << draw;
        (draw >= 51 ? flipped : kept) += 1;
    }
    // Guards against seeds that all fall on one side, which would leave half of the rule untested.
    EXPECT_GT(flipped, 0);
    EXPECT_GT(kept, 0);
    float value = 2.0f;
    InversionMinus(&value);
    EXPECT_EQ(value, -2.0f);
}

TEST(ParticleBirth, RestartStartsFromSlotZeroAndForgetsCreatedCopies) {
    ParticleSetFixture fixture;
    fixture.owner_template.no_created_copy = false;
    // The list of created copies is set up when the sets are bound, so the changed template flag
    // needs a new binding to take effect.
    fixture.Bind();
    CDimension& set = fixture.Set();
    ASSERT_NE(set.created_copies, nullptr);
    for (int i = 0; i < 3; ++i) {
        set.AddParticleToCreatedCopyList(set.AddNewParticle());
    }
    fixture.Kill(1);
    // The death of a particle on the created-copy list leaves a free entry there, so the restart
    // has both used and freed entries to clear.
    ASSERT_EQ(set.created_copies->free.count, 1);
    fixture.sets.Restart();
    EXPECT_EQ(set.created_copies->count, 0);
    EXPECT_EQ(set.created_copies->free.count, 0);
    // Neither the freed slot 1 nor the unused slot 3 is handed out: a restart drops the deleted
    // list together with the used count.
    EXPECT_EQ(set.AddNewParticle(), 0);
    EXPECT_EQ(fixture.sets.live_count, 1);
    EXPECT_EQ(fixture.sets.particle_limit, fixture.owner_template.particle_limit);
}

// The two marks are judged together. Released alone suppresses the event, world-placed alone
// lowers both limits by one, and with both set the event is queued and the limits stay.
TEST(ParticleDeath, MarksDecideEventsAndLimits) {
    struct Case {
        uint32_t marks;
        bool event;
        int limit_drop;
    } const cases[] = {
        {0, true, 0},                                 // an ordinary death
        {kLifeReleased, false, 0},                    // destroyed by an obstacle's action
        {kLifeReleased | kLifeWorldPlaced, true, 0},  // stopped by a magnet's action
        {kLifeWorldPlaced, true, 1},                  // a tail particle
    };
    for (const Case& c : cases) {
        ParticleSetFixture fixture;
        CDimension& set = fixture.Set();
        set.destruction_events = true;
        set.type_limit = 5;
        // Read after the binding, because the restart within it sets the limit from the template.
        const int limit = fixture.sets.particle_limit;
        const int slot = set.AddNewParticle();
        set.main[static_cast<size_t>(slot)].total_life |= c.marks;
        fixture.Kill(slot);
        KYREL_EVENT event{};
        // GetNextEvent returns -1 when it delivers an event and -2 when none is waiting.
        EXPECT_EQ(fixture.context.GetNextEvent(&event), c.event ? -1 : -2) << c.marks;
        EXPECT_EQ(fixture.sets.particle_limit, limit - c.limit_drop) << c.marks;
        EXPECT_EQ(set.type_limit, 5 - c.limit_drop) << c.marks;
        // The slot is freed in every case, whatever the marks say about events and limits.
        EXPECT_EQ(set.deleted.count, 1);
    }
}

TEST(ParticleEvents, NameTheSetThatHoldsTheParticle) {
    ParticleSetFixture fixture(3);
    CDimension& set = fixture.Set(2);
    set.creation_events = true;
    // The update is serving another emitter's type: the event must not take those.
    fixture.context.emitter_handle = 99;
    fixture.context.particle_type_index = 0;
    set.AddNewParticle();
    const int slot = set.AddNewParticle();
    KYREL_EVENT event{};
    ASSERT_EQ(fixture.context.GetNextEvent(&event), -1);
    // The two births queued two events, and the second read overwrites the first, leaving the
    // event of slot 1.
    ASSERT_EQ(fixture.context.GetNextEvent(&event), -1);
    EXPECT_EQ(event.kind, KYREL_EVENT_CREATION);
    // The particle's name packs the slot from bit 16, the set's index from bit 11 and the
    // emitter's handle below. Slot 1 of set 2 under handle 7 gives 65536 + 4096 + 7 = 69639.
    EXPECT_EQ(event.particle, static_cast<uint32_t>(slot) << 16 | 2u << 11 | 7u);
}

// A refusal undoes a birth: the slot returns for the next one and the counts drop again. A hundred
// rounds thus use slot 0 alone, and no destruction event appears although the set has them
// enabled.
TEST(ParticleBirth, RefusedSlotsAreHandedOutAgainWithoutAnEvent) {
    ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    set.destruction_events = true;
    for (int i = 0; i < 100; ++i) {
        const int slot = set.AddNewParticle();
        set.RefuseNewParticle(slot);
    }
    EXPECT_EQ(set.GetUsedCount(), 1);
    EXPECT_EQ(set.GetCapacity(), 10);
    EXPECT_EQ(set.alive_count, 0);
    EXPECT_EQ(fixture.sets.live_count, 0);
    KYREL_EVENT event{};
    EXPECT_EQ(fixture.context.GetNextEvent(&event), -2);
}

// The step fills the next list while the current one stays readable, and the exchange swaps the
// two and empties the new next list. Storage goes along with the swap: the list grown to 30 is
// current after the first exchange and next again after the second, still with its capacity.
TEST(ParticleSetLists, ExchangeMakesTheNextListCurrent) {
    ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    for (unsigned i = 0; i < 25; ++i) {
        set.AddParticleToAliveList(i);
    }
    EXPECT_EQ(set.next_alive.Capacity(), 30);  // 10, then 20, then 20 + max(10, 20 / 4)
    set.ExchangeAliveList();
    EXPECT_EQ(set.alive.count, 25);
    EXPECT_EQ(set.alive.entries[24], 24u);
    EXPECT_EQ(set.next_alive.count, 0);
    set.AddParticleToAliveList(3);
    set.ExchangeAliveList();
    EXPECT_EQ(set.alive.count, 1);
    EXPECT_EQ(set.next_alive.Capacity(), 30);
}

TEST(ParticleSetCopy, ParentLinksSurviveOnlyWhenTheParentComesFirst) {
    ParticleSetFixture fixture(2, /*chained=*/true);
    CDimension& parents = fixture.Set(0);
    const int parent = parents.AddNewParticle();
    parents.main[static_cast<size_t>(parent)].x = 5.0f;
    CDimension& children = fixture.Set(1);
    const int child = children.AddNewParticle();
    children.main[static_cast<size_t>(child)].parent = &parents.main[static_cast<size_t>(parent)];
    children.main[static_cast<size_t>(child)].x = 1.0f;

    CDimensionSystem copy;
    copy.Copy(&fixture.sets, false, 10.0f, 0.0f);
    ASSERT_EQ(copy.GetCount(), 2);
    const PARTICLE_MAIN& copied = copy.GetDimension(1)->main[static_cast<size_t>(child)];
    // The link must lead into the copy's own parent array, at the same slot as in the source; a
    // pointer copied as it is would depend on the source staying alive.
    EXPECT_EQ(copied.parent, &copy.GetDimension(0)->main[static_cast<size_t>(parent)]);
    // The source's x of 1 plus the offset of 10 passed to Copy.
    EXPECT_EQ(copied.x, 11.0f);
    EXPECT_EQ(copy.live_count, 2);

    // With the parent type after its child there is no copy to link to: the copy holds no pointer into the
    // source's arrays.
    fixture.sets.sets = {&children, &parents};
    CDimensionSystem reversed;
    reversed.Copy(&fixture.sets, true, 1.0f, 0.0f);
    EXPECT_EQ(reversed.GetDimension(0)->parent_set, nullptr);
    EXPECT_EQ(reversed.GetDimension(0)->main[static_cast<size_t>(child)].parent, nullptr);
    EXPECT_EQ(reversed.GetDimension(0)->main[static_cast<size_t>(child)].x, 0.0f);
    fixture.sets.sets = {&parents, &children};
}

// While one set is chosen it stands at index 0, so an index taken earlier names another set or
// none until the restore brings back all sets in their old order.
TEST(ParticleSystem, ChooseAloneKeepsOneSetUntilRestored) {
    ParticleSetFixture fixture(3);
    CDimension* middle = fixture.sets.GetDimension(1);
    fixture.sets.ChooseAloneDimensionTemporary(middle);
    EXPECT_EQ(fixture.sets.GetCount(), 1);
    EXPECT_EQ(fixture.sets.GetDimension(0), middle);
    fixture.sets.RestoreDimensionAfterChooseAlone();
    EXPECT_EQ(fixture.sets.GetCount(), 3);
    EXPECT_EQ(fixture.sets.GetDimension(1), middle);
}

// Thirty births grow the second set to 30 slots, and stopping the system must bring it back to 10
// with nothing in use, so that the next birth gets slot 0.
TEST(ParticleSystem, StopShrinksEverySet) {
    ParticleSetFixture fixture(2);
    for (int i = 0; i < 30; ++i) {
        fixture.Set(1).AddNewParticle();
    }
    fixture.sets.Stop();
    EXPECT_EQ(fixture.Set(1).GetCapacity(), 10);
    EXPECT_EQ(fixture.Set(1).GetUsedCount(), 0);
    EXPECT_EQ(fixture.sets.live_count, 0);
    EXPECT_EQ(fixture.Set(1).AddNewParticle(), 0);
}

}  // namespace
}  // namespace Quenvaro

namespace Quenvaro {
namespace {

TEST(ParticleSetCreate, PathSetsFollowACopyOfTheTypesPath) {
    testing::ParticleSetFixture fixture;
    CParticlesLib& type = fixture.Type();
    type.type_mode = CParticlesLib::kModePath;
    type.CreateKeyArrayPath();
    type.path->Add(type.path->CreateKey());
    type.path->Add(type.path->CreateKey());
    // The keys are added before this second binding because the set takes its copy of the path
    // while it is being created.
    fixture.Bind();
    CDimension& set = fixture.Set();
    ASSERT_NE(set.path_keys, nullptr);
    EXPECT_EQ(set.path_keys->GetKeyCount(), 2);
    EXPECT_TRUE(set.path_keys->is_path);
    // The path array runs parallel to the particle slots, so its size is the initial capacity of
    // 10 and not the number of keys.
    EXPECT_EQ(set.path.size(), 10u);
    // The type keeps its path, so that the next emitter bound to the template finds it too.
    ASSERT_NE(type.path, nullptr);
    EXPECT_EQ(type.path->GetKeyCount(), 2);
    CDimensionSystem duplicate;
    duplicate.Copy(&fixture.sets, false, 0.0f, 0.0f);
    ASSERT_NE(duplicate.GetDimension(0)->path_keys, nullptr);
    EXPECT_EQ(duplicate.GetDimension(0)->path_keys->GetKeyCount(), 2);
}

}  // namespace
}  // namespace Quenvaro

namespace Quenvaro {
namespace {

TEST(ParticleSetCopy, ACopyKeepsTheBeamKeysItsRestoreNeedsAndNoBeamPath) {
    auximilary_data.InitTrailsData();
    testing::ParticleSetFixture fixture;
    CParticlesLib& type = fixture.Type();
    type.type_mode = CParticlesLib::kModeBeam;
    type.CreateKeyArrayPath();
    for (int k = 0; k < 2; ++k) {
        CKey* key = type.path->Add(type.path->CreateKey());
        // The two keys lie at x = 0 and x = 40, on frames 0 and 10, which gives the beam a real
        // length to divide.
        static_cast<CKeyPosition*>(key)->value = {40.0 * k, 0.0, 0.0};
        key->SetFrame(10 * k);
    }
    fixture.Bind();
    CDimension& set = fixture.Set();
    set.AddNewParticle();
    ASSERT_NE(set.beam_path, nullptr);
    // Remembered before the restore, since loading builds the beam path anew and must arrive at
    // the same division.
    const int points = set.beam_path->point_count;

    CDimensionSystem copy;
    copy.Copy(&fixture.sets, false, 0.0f, 0.0f);
    const CDimension& copied = *copy.GetDimension(0);
    ASSERT_NE(copied.path_keys, nullptr);
    EXPECT_EQ(copied.path_keys->GetKeyCount(), 2);
    EXPECT_EQ(copied.beam_path, nullptr);

    // The host's restore streams the copy back into the live sets, which divide the keys again.
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    copy.SaveToStream(stream, false);
    // The same memory stream is switched from writing to reading, so the load gets exactly what
    // the copy saved.
    stream.ChangeMode(kStreamRead);
    ASSERT_TRUE(fixture.sets.LoadFromStream(stream, false));
    ASSERT_NE(set.beam_path, nullptr);
    EXPECT_EQ(set.beam_path->point_count, points);
    EXPECT_EQ(set.alive_count, 1);
}

}  // namespace
}  // namespace Quenvaro
