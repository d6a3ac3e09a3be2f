/*
 * Pins down how particle events are queued, packed and handed to the host, and the per-context
 * state that goes with them. CEventQueue stores each event as a byte record of a 12-byte head and
 * one to three positions, and GetNextEvent reads them back in the order they were added.
 * ToParticleDescriptor packs a particle's handle, type and slot into the one word a record
 * carries. Context sits on top: it builds the descriptor, turns positions into the host's axes,
 * and also keeps the obstacle stamps and the birth zones.
 */
#include "particles/event_queue.h"

#include <gtest/gtest.h>

#include "particles/work_context.h"

namespace Quenvaro {
namespace {

// All nine coordinates differ, so a swapped axis or position cannot pass unnoticed.
constexpr KYREL_POSITION kA{1.0f, 2.0f, 3.0f};
constexpr KYREL_POSITION kB{4.0f, 5.0f, 6.0f};
constexpr KYREL_POSITION kC{7.0f, 8.0f, 9.0f};

void ExpectPosition(const KYREL_POSITION& actual, const KYREL_POSITION& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// A creation event carries one position, and reading it fills `second` with the same one and
// `third` with zeros. GetNextEvent answers -1 for an event read and -2 for an empty queue.
TEST(EventQueue, ACreationEventReadsOnceThenTheQueueIsEmpty) {
    CEventQueue queue;
    queue.AddEvent(KYREL_EVENT_CREATION, 0x12345u, &kA);
    KYREL_EVENT event{};
    ASSERT_EQ(queue.GetNextEvent(&event), -1);
    EXPECT_EQ(event.kind, KYREL_EVENT_CREATION);
    EXPECT_EQ(event.particle, 0x12345u);
    ExpectPosition(event.position, kA);
    ExpectPosition(event.second, kA);
    ExpectPosition(event.third, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(queue.GetNextEvent(&event), -2);
    // Reading an empty queue again must not disturb it.
    EXPECT_EQ(queue.GetNextEvent(&event), -2);
    EXPECT_EQ(queue.GetUsedBytes(), 0);
}

// Growth follows the bytes needed, not the old capacity: the first record needs 24 where 10 are
// there, the second 48 where 30 are.
TEST(EventQueue, GrowsByAQuarterOfWhatItNeeds) {
    CEventQueue queue;
    EXPECT_EQ(queue.GetCapacityBytes(), 10);
    queue.AddEvent(KYREL_EVENT_DESTRUCTION, 1, &kA);
    EXPECT_EQ(queue.GetCapacityBytes(), 30);  // 24 + 24 / 4
    queue.AddEvent(KYREL_EVENT_CREATION, 2, &kA);
    EXPECT_EQ(queue.GetCapacityBytes(), 60);  // 48 + 48 / 4
    EXPECT_EQ(queue.GetUsedBytes(), 48);
    // A drained queue keeps its bytes for the next update.
    KYREL_EVENT event{};
    while (queue.GetNextEvent(&event) == -1) {
    }
    EXPECT_EQ(queue.GetCapacityBytes(), 60);
}

TEST(EventQueue, EachKindCarriesItsPositions) {
    const KYREL_POSITION positions[] = {kA, kB, kC};
    CEventQueue queue;
    queue.AddEvent(KYREL_EVENT_EXISTENCE, 1, positions);
    queue.AddEvent(KYREL_EVENT_COLLISION, 2, positions);
    queue.AddEvent(KYREL_EVENT_MAGNET, 3, positions);
    // The 12-byte head plus 12 bytes a position: two positions for existence and magnet, three for
    // collision.
    EXPECT_EQ(queue.GetUsedBytes(), 36 + 48 + 36);
    KYREL_EVENT event{};
    ASSERT_EQ(queue.GetNextEvent(&event), -1);
    ExpectPosition(event.second, kB);
    ExpectPosition(event.third, {0.0f, 0.0f, 0.0f});
    ASSERT_EQ(queue.GetNextEvent(&event), -1);
    EXPECT_EQ(event.kind, KYREL_EVENT_COLLISION);
    ExpectPosition(event.position, kA);
    ExpectPosition(event.second, kB);
    ExpectPosition(event.third, kC);
    ASSERT_EQ(queue.GetNextEvent(&event), -1);
    EXPECT_EQ(event.kind, KYREL_EVENT_MAGNET);
    EXPECT_EQ(event.particle, 3u);
    ExpectPosition(event.second, kB);
    EXPECT_EQ(queue.GetNextEvent(&event), -2);
}

TEST(EventQueue, RecordsAreLittleEndianWordsOneAfterTheOther) {
    const KYREL_POSITION positions[] = {kA, kB, kC};
    CEventQueue queue;
    // The descriptor is 0x00051007, stored low byte first as 07 10 05 00. Three positions are
    // passed, but a destruction record takes just the first.
    queue.AddEvent(KYREL_EVENT_DESTRUCTION, 5u << 16 | 2u << 11 | 7u, positions);
    queue.AddEvent(KYREL_EVENT_COLLISION, 0xFFFF0801u, positions);
    // size, kind, descriptor, then the positions as IEEE floats (1.0 is 0x3F800000).
    const uint8_t expected[] = {
        0x18, 0, 0,    0,    0x01, 0, 0,    0,    0x07, 0x10, 0x05, 0x00,  // destruction: 24 bytes
        0,    0, 0x80, 0x3F, 0,    0, 0x00, 0x40, 0,    0,    0x40, 0x40,  // 1, 2, 3
        0x30, 0, 0,    0,    0x03, 0, 0,    0,    0x01, 0x08, 0xFF, 0xFF,  // collision: 48 bytes
        0,    0, 0x80, 0x3F, 0,    0, 0x00, 0x40, 0,    0,    0x40, 0x40,  // 1, 2, 3
        0,    0, 0x80, 0x40, 0,    0, 0xA0, 0x40, 0,    0,    0xC0, 0x40,  // 4, 5, 6
        0,    0, 0xE0, 0x40, 0,    0, 0x00, 0x41, 0,    0,    0x10, 0x41,  // 7, 8, 9
    };
    // An ASSERT, because the loop below would read past the queue's bytes if the sizes differed.
    ASSERT_EQ(queue.GetUsedBytes(), static_cast<int>(sizeof expected));
    for (size_t i = 0; i < sizeof expected; ++i) {
        EXPECT_EQ(queue.GetBytes()[i], expected[i]) << "byte " << i;
    }
}

// The handle has the low 11 bits, the type the next 5 and the slot the high 16, so the largest
// values are 2047, 31 and 65535. Anything larger or negative gives descriptor 0 instead of
// spilling into a neighbouring field.
TEST(ParticleDescriptor, PacksSlotTypeAndHandleAndRefusesWhatDoesNotFit) {
    EXPECT_EQ(ToParticleDescriptor(7, 2, 5), 5u << 16 | 2u << 11 | 7u);
    int handle = 0;
    int type = 0;
    int slot = 0;
    FromParticleDescriptor(5u << 16 | 2u << 11 | 7u, handle, type, slot);
    EXPECT_EQ(handle, 7);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(slot, 5);
    FromParticleDescriptor(ToParticleDescriptor(2047, 31, 65535), handle, type, slot);
    EXPECT_EQ(handle, 2047);
    EXPECT_EQ(type, 31);
    EXPECT_EQ(slot, 65535);
    struct Case {
        int handle, type, slot;
    } const too_large[] = {{2048, 0, 0}, {1, 32, 0}, {1, 0, 65536}, {-1, 0, 0}, {1, -1, 0}, {1, 0, -1}};
    for (const Case& c : too_large) {
        EXPECT_EQ(ToParticleDescriptor(c.handle, c.type, c.slot), 0u) << c.handle << " " << c.type << " " << c.slot;
    }
}

TEST(ContextEvents, GoOutInTheHostsAxes) {
    Context context;
    context.inverse_axis = KYREL_AXIS_pYnXpZ;  // (x, y, z) becomes (y, -x, z)
    context.AddEvent(KYREL_EVENT_CREATION, 3, 1, 4, &kA);
    // Handle 5000 does not fit in 11 bits. The event is still queued, with descriptor 0, so the
    // host sees it but cannot tell the particle.
    context.AddEvent(KYREL_EVENT_CREATION, 5000, 1, 4, &kA);
    KYREL_EVENT event{};
    ASSERT_EQ(context.GetNextEvent(&event), -1);
    EXPECT_EQ(event.particle, 4u << 16 | 1u << 11 | 3u);
    ExpectPosition(event.position, {2.0f, -1.0f, 3.0f});
    ExpectPosition(event.second, {2.0f, -1.0f, 3.0f});
    ASSERT_EQ(context.GetNextEvent(&event), -1);
    EXPECT_EQ(event.particle, 0u);
}

// Each call answers the stamp for a new pass, and an obstacle counts as visited when its entry
// equals that stamp. Old marks go stale by themselves as the stamp rises, so the array needs no
// clearing between passes.
TEST(ContextObstacleStamps, CountUpAndClearOnlyOnFreshArrays) {
    Context context;
    EXPECT_EQ(context.CreateArrayForObstacle(100), 1);
    context.obstacle_visits.stamps[40] = 1;
    EXPECT_EQ(context.CreateArrayForObstacle(50), 2);
    EXPECT_EQ(context.obstacle_visits.stamps[40], 1);
    // 200 entries do not fit in 100, so the count starts again at 1. The mark of 1 at entry 40 has
    // to be gone by then, or it would pass for a visit in the new pass.
    EXPECT_EQ(context.CreateArrayForObstacle(200), 1);
    EXPECT_EQ(context.obstacle_visits.stamps.size(), 200u);
    EXPECT_EQ(context.obstacle_visits.stamps[40], 0);
}

TEST(ContextZones, AnyTypeButOneToFourLetsEverythingBeBorn) {
    Context context;
    EXPECT_EQ(context.current_zone, &context.birth_always);
    EXPECT_EQ(context.SelectZone(kLimiterRectangle), &context.birth_rectangle);
    EXPECT_EQ(context.SelectZone(kLimiterCircle), &context.birth_circle);
    EXPECT_EQ(context.SelectZone(kLimiterParallelepiped), &context.birth_parallelepiped);
    EXPECT_EQ(context.SelectZone(kLimiterSphere), &context.birth_sphere);
    EXPECT_EQ(context.SelectZone(7), &context.birth_always);
    EXPECT_EQ(context.SelectZone(-1), &context.birth_always);
    // Constructing the Context was enough to make it the one GetContext answers.
    EXPECT_EQ(&GetContext(), &context);
}

}  // namespace
}  // namespace Quenvaro
