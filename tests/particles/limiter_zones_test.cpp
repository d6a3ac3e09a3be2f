/*
 * Tests the zones that decide whether a new particle may be born where it was placed, and the
 * stream form of the limiter that describes them. The limiter and the emitter's position go into
 * the frame, SelectZone picks the zone object for the limiter's type, Init takes the frame in, and
 * IsBirth judges the particle in a slot. Init must therefore follow every change to the frame.
 */
#include "particles/limiter_zones.h"

#include <gtest/gtest.h>

#include "foundation/stream.h"
#include "particles/particle_set_fixture.h"

namespace Quenvaro {
namespace {

using testing::ParticleSetFixture;

// The limiter's fields are type, position, size and radius. With the emitter at x = 100 and a
// rectangle at 5 of width 10, births are allowed from 105 to 114; a width of 0 would end one unit
// before its start and so admits nothing. Circles and spheres include their edge: (4, 5) is
// exactly 5 from a centre at (1, 1).
struct ZoneCase {
    const char* name;
    KYREL_LIMITER limiter;
    KYREL_POSITION emitter;
    KYREL_POSITION particle;
    bool born;
};

// The limiter is placed relative to the emitter's absolute position; a width w reaches w - 1 units.
const ZoneCase kZoneCases[] = {
    {"rectangle, last unit in", {kLimiterRectangle, {0, 0, 0}, {10, 10, 0}, 0}, {100, 50, 0}, {109, 55, 0}, true},
    {"rectangle, past the last unit",
     {kLimiterRectangle, {0, 0, 0}, {10, 10, 0}, 0},
     {100, 50, 0},
     {109.5f, 55, 0},
     false},
    {"rectangle, first corner", {kLimiterRectangle, {5, 5, 0}, {10, 10, 0}, 0}, {100, 50, 0}, {105, 55, 0}, true},
    {"rectangle of width 0", {kLimiterRectangle, {0, 0, 0}, {0, 10, 0}, 0}, {0, 0, 0}, {0, 0, 0}, false},
    {"circle, on the edge", {kLimiterCircle, {1, 1, 0}, {0, 0, 0}, 5}, {0, 0, 0}, {4, 5, 0}, true},
    {"circle, outside", {kLimiterCircle, {0, 0, 0}, {0, 0, 0}, 5}, {0, 0, 0}, {4, 3.01f, 0}, false},
    {"box, inside", {kLimiterParallelepiped, {0, 0, 0}, {10, 10, 10}, 0}, {0, 0, 20}, {1, 1, 29}, true},
    {"box, beyond its depth", {kLimiterParallelepiped, {0, 0, 0}, {10, 10, 10}, 0}, {0, 0, 20}, {1, 1, 29.5f}, false},
    {"sphere, on the surface", {kLimiterSphere, {0, 0, 0}, {0, 0, 0}, 3}, {0, 0, 10}, {1, 2, 12}, true},
    {"sphere, outside", {kLimiterSphere, {0, 0, 0}, {0, 0, 0}, 3}, {0, 0, 10}, {1, 2, 12.1f}, false},
    {"none", {kLimiterNone, {0, 0, 0}, {0, 0, 0}, 0}, {0, 0, 0}, {1e6f, 0, 0}, true},
    {"unknown type", {9, {0, 0, 0}, {1, 1, 1}, 1}, {0, 0, 0}, {1e6f, 0, 0}, true},
};

TEST(LimiterZones, RefuseParticlesPlacedOutside) {
    for (const ZoneCase& c : kZoneCases) {
        ParticleSetFixture fixture;
        CDimension& set = fixture.Set();
        fixture.sets.frame.limiter = c.limiter;
        fixture.sets.frame.absolute_position = c.emitter;
        const int slot = set.AddNewParticle();
        PARTICLE_MAIN& particle = set.main[static_cast<size_t>(slot)];
        particle.x = c.particle.x;
        particle.y = c.particle.y;
        particle.z = c.particle.z;
        CBirthAlways* zone = fixture.context.SelectZone(c.limiter.type);
        zone->Init(fixture.sets.frame);
        EXPECT_EQ(zone->IsBirth(&set, slot), c.born) << c.name;
        // The zone keeps the limiter's own type even where that is unknown, such as 9, and the
        // always-zone stands in for it.
        EXPECT_EQ(zone->type, c.limiter.type) << c.name;
        // Only the four real shapes look at the particle's position; for other types a caller can
        // do without working it out first.
        EXPECT_EQ(zone->IsGetParticlePositionNeeded(), c.limiter.type >= 1 && c.limiter.type <= 4) << c.name;
    }
}

// Refuses every birth but records the particle's position, so a caller can learn where a birth
// would have happened without one taking place.
TEST(LimiterZones, TheNeverZoneKeepsWhereAParticleWouldGo) {
    ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    const int slot = set.AddNewParticle();
    set.main[static_cast<size_t>(slot)].x = 3.0f;
    set.main[static_cast<size_t>(slot)].z = -2.0f;
    CBirthNever& never = fixture.context.birth_never;
    EXPECT_FALSE(never.IsBirth(&set, slot));
    EXPECT_EQ(never.x, 3.0f);
    EXPECT_EQ(never.y, 0.0f);
    EXPECT_EQ(never.z, -2.0f);
}

TEST(LimiterRecord, RoundTripsItsEightFields) {
    KYREL_LIMITER limiter{kLimiterSphere, {1, 2, 3}, {4, 5, 6}, 7};
    CKyrelStreamMemory out;
    out.Open(nullptr, 0, kStreamWrite);
    SaveBirthToStream(&limiter, out);
    // One type, three coordinates, three sizes and a radius, at 4 bytes each.
    EXPECT_EQ(out.GetLength(), 32u);
    KYREL_LIMITER read{};
    CKyrelStreamMemory in;
    in.Open(reinterpret_cast<const char*>(out.GetBuffer()), out.GetLength(), kStreamRead);
    LoadBirthFromStream(&read, in);
    EXPECT_EQ(read.type, kLimiterSphere);
    EXPECT_EQ(read.position.z, 3.0f);
    EXPECT_EQ(read.size.x, 4.0f);
    EXPECT_EQ(read.radius, 7.0f);
    // Type 0 lies outside 1 to 4, so a cleared limiter selects the always-zone and refuses
    // nothing.
    ClearBirth(&read);
    EXPECT_EQ(read.type, 0);
    EXPECT_EQ(read.radius, 0.0f);
}

}  // namespace
}  // namespace Quenvaro
