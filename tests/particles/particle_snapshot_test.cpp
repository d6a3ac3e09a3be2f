// The particle sets saved into a stream and read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "animation/key_array.h"
#include "foundation/stream.h"
#include "particles/auxiliary_data.h"
#include "particles/particle_set_fixture.h"
#include "particles/particle_snapshot.h"

namespace Quenvaro {
namespace {

using testing::ParticleSetFixture;
using Bytes = std::vector<uint8_t>;

// Where a set's record begins: type limit, alive count, birth remainder, two reserved ints, the walk's three
// ints, two switches, capacity and used-slot count, then the main array's flag.
constexpr size_t kBirthRemainderAt = 8;
// The third of the walk's ints: five ints fill bytes 0 to 19, and the walk's own start at 20, 24
// and 28.
constexpr size_t kWalkOrderAt = 28;
// The walk order ends at byte 32 and the two switches take one byte each, so the capacity starts
// unaligned at 34.
constexpr size_t kCapacityAt = 34;
constexpr size_t kUsedAt = 38;
// The used count ends at 42, where the main array's one-byte flag stands, and the first record
// follows it.
constexpr size_t kMainRecordsAt = 43;
// A main record: the public part (56 bytes), the parent slot when the set has a parent set, 16 more bytes.
constexpr size_t kPublicPart = 56;
constexpr size_t kRootRecord = 72;
// The parent slot adds four bytes to the root record: 56 + 4 + 16 = 76. It also moves the last 16
// bytes, so fields after the public part lie at different offsets in the two kinds of record.
constexpr size_t kChildRecord = 76;

// Takes either the whole collection of sets or a single set. The bytes are copied out of the
// stream's buffer before the stream goes out of scope.
template <class Saved>
Bytes Save(Saved& saved, bool with_interpolation) {
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    saved.SaveToStream(stream, with_interpolation);
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// A `length` below the number of bytes cuts the stream short; the default is clamped to the full
// size. On each call the returned result must also agree with the stream's damage mark, so no test
// can pass with the two telling different stories.
template <class Loaded>
bool Load(Loaded& loaded, const Bytes& bytes, bool with_interpolation, size_t length = SIZE_MAX) {
    CKyrelStreamMemory stream;
    stream.Open(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(std::min(length, bytes.size())),
                kStreamRead);
    const bool loaded_well = loaded.LoadFromStream(stream, with_interpolation);
    EXPECT_EQ(loaded_well, !stream.IsDamaged());
    return loaded_well;
}

// Copies the bytes instead of casting the pointer, since offsets such as 34 and 43 are not aligned
// for an int. The caller must make sure that four bytes exist at `at`.
int32_t IntAt(const Bytes& bytes, size_t at) {
    int32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

// Overwrites four bytes in place. The length stays the same, so the offsets of later fields still
// hold after a patch.
void PutInt(Bytes& bytes, size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

// Three types: a root with many slots and two dead particles; a child type with trails whose particles hang
// on the root's; a beam type following a path of two keys. The root has created copies, a ring and user data.
struct RichSets {
    RichSets() : fixture(3, /*chained=*/true) {
        // Set before binding, because the constructor later dereferences the root set's
        // `created_copies`.
        fixture.owner_template.no_created_copy = false;
        fixture.Type(1).type_mode = CParticlesLib::kModeTrail;
        CParticlesLib& beam = fixture.Type(2);
        // The fixture chains the types, so the beam type has to be taken out of the chain to
        // become a root of its own.
        beam.has_parent = false;
        beam.type_mode = CParticlesLib::kModeBeam;
        beam.CreateKeyArrayPath();
        for (int k = 0; k < 2; ++k) {
            CKey* key = beam.path->Add(beam.path->CreateKey());
            static_cast<CKeyPosition*>(key)->value = {30.0 * k, 10.0 * k, 0.0};
            key->SetFrame(10 * k);
        }
        fixture.Bind();

        CDimension& roots = fixture.Set(0);
        // Eleven particles are one more than the first capacity of 10, so the root's arrays grow
        // to 20 slots while 11 count as used. The bad stream cases depend on both numbers.
        for (int i = 0; i < 11; ++i) {
            const int slot = roots.AddNewParticle();
            PARTICLE_MAIN& p = roots.main[static_cast<size_t>(slot)];
            p.x = 10.0f * static_cast<float>(slot);
            p.y = -2.5f;
            p.direction1 = 0.25f * static_cast<float>(slot);
            p.direction2 = -0.5f;
            p.speed = 1.5f;
            p.emitter_rotation = 33.0f;
            p.orientation = {0.0f, 0.6f, 0.0f, 0.8f};
            // Starts each particle without a created copy; slots 2 and 5 are given copy indices
            // further down.
            p.flags = kNoCreatedCopy;
        }
        // The order of the two kills matters: slot 1 is freed last and so must be the first one
        // reused. The used count stays at 11.
        fixture.Kill(4);
        fixture.Kill(1);
        CreatedCopyList& copies = *roots.created_copies;
        // There is room for 14 records but only 4 are in use, so a loader must keep the two
        // numbers apart.
        copies.records.resize(14);
        for (int i = 0; i < 4; ++i) {
            copies.records[static_cast<size_t>(i)] = {1.0f * i, 2.0f, 3.0f, 4.0f, 1.0f, 5.0f, 0xFF00FF00u};
        }
        copies.count = 4;
        // Indices 3 and 0 are free, which leaves 1 and 2 for the two particles that refer to
        // copies below.
        copies.free.Push(3);
        copies.free.Push(0);
        roots.main[2].flags = 1;
        roots.main[5].flags = 2 | kCopyInInterpolation;
        // The ring has room for 12 entries and uses 3, whose last field names slots 0, 2 and 4.
        // All three lie below the used count of 11.
        roots.interpolation.assign(12, PARTICLE_INTERPOLATION{});
        for (int i = 0; i < 3; ++i) {
            roots.interpolation[static_cast<size_t>(i)] = {1.0f, 2.0f, 3.0f, 4.0f, 1.0f, 90.0f, 2 * i};
        }
        roots.interpolation_count = 3;
        roots.CreateUserArray();
        // The pointer is only compared by value after loading and never followed, so any
        // recognisable number will do.
        roots.user_data[3] = reinterpret_cast<void*>(uintptr_t{0x1234});

        CDimension& children = fixture.Set(1);
        for (int i = 0; i < 3; ++i) {
            children.AddNewParticle();
        }
        // The third child keeps no parent, so both a real slot and the absence of one pass through
        // the stream.
        children.main[0].parent = &roots.main[2];
        children.main[1].parent = &roots.main[7];
        const CPointVector3 before{0.0f, 0.0f, 0.0f};
        const CPointVector3 after{0.0f, 70.0f, 0.0f};
        // Builds a trail by hand from a move of 70 along y, without stepping the set, so that
        // there are segments to save.
        children.trails[0].Update(PARTICLE_TRAIL::Settings{}, 100, &before, &after, 1000);

        CDimension& beams = fixture.Set(2);
        beams.AddNewParticle();
    }

    CDimension& Roots() { return fixture.Set(0); }
    CDimension& Children() { return fixture.Set(1); }
    CDimension& Beams() { return fixture.Set(2); }

    ParticleSetFixture fixture;
};

// Every test starts with an empty trail pool.
class ParticleSnapshot : public ::testing::Test {
protected:
    void SetUp() override { auximilary_data.InitTrailsData(); }
};

TEST_F(ParticleSnapshot, SavingWhatWasLoadedGivesTheSameBytes) {
    RichSets rich;
    // These two checks make sure that the source has a trail and a beam path, without which the
    // comparisons further down would prove less.
    ASSERT_GT(rich.Children().trails[0].count, 0);
    ASSERT_NE(rich.Beams().beam_path, nullptr);
    const int beam_points = rich.Beams().beam_path->point_count;
    const Bytes saved = Save(rich.fixture.sets, true);

    // Into sets of the same types that hold other particles.
    RichSets other;
    // The target now differs from the source, so the load must replace its content and not merely
    // leave equal data alone.
    other.Roots().AddNewParticle();
    ASSERT_TRUE(Load(other.fixture.sets, saved, true));
    EXPECT_EQ(Save(other.fixture.sets, true), saved);
    for (int i = 0; i < 3; ++i) {
        // Saving set by set as well names the set that differs when the comparison of the whole
        // stream fails.
        EXPECT_EQ(Save(other.fixture.Set(i), true), Save(rich.fixture.Set(i), true)) << "set " << i;
    }

    CDimension& roots = other.Roots();
    CDimension& children = other.Children();
    EXPECT_EQ(roots.GetCapacity(), 20);
    EXPECT_EQ(roots.GetUsedCount(), 11);
    EXPECT_EQ(roots.main[7].x, 70.0f);
    // 0.25 * 7 = 1.75 is exact in binary, so the floats can be compared without a tolerance.
    EXPECT_EQ(roots.main[7].direction1, 1.75f);
    // The index into the ring is not restored from the stream; a loaded particle starts without
    // one.
    EXPECT_EQ(roots.main[7].interpolation_index, -1);
    // A child hangs on the parent at the same slot, in the parent's new array.
    EXPECT_EQ(children.main[0].parent, &roots.main[2]);
    EXPECT_EQ(children.main[1].parent, &roots.main[7]);
    EXPECT_EQ(children.main[2].parent, nullptr);
    EXPECT_EQ(children.trails[0].count, rich.Children().trails[0].count);
    EXPECT_EQ(children.trails[0].length, rich.Children().trails[0].length);
    // The deleted list keeps its order: the slot freed last is reused first.
    EXPECT_EQ(roots.AddNewParticle(), 1);
    EXPECT_EQ(roots.AddNewParticle(), 4);
    // The created copies keep their capacity and the order of their free indices.
    ASSERT_NE(roots.created_copies, nullptr);
    EXPECT_EQ(roots.created_copies->records.size(), 14u);
    EXPECT_EQ(roots.created_copies->count, 4);
    ASSERT_EQ(roots.created_copies->free.count, 2);
    EXPECT_EQ(roots.created_copies->free.entries[0], 3u);
    EXPECT_EQ(roots.created_copies->free.entries[1], 0u);
    EXPECT_EQ(roots.interpolation_count, 3);
    EXPECT_EQ(roots.user_data[3], reinterpret_cast<void*>(uintptr_t{0x1234}));
    // The beam follows its path again.
    ASSERT_NE(other.Beams().path_keys, nullptr);
    EXPECT_EQ(other.Beams().path_keys->GetKeyCount(), 2);
    EXPECT_TRUE(other.Beams().path_keys->is_path);
    ASSERT_NE(other.Beams().beam_path, nullptr);
    EXPECT_EQ(other.Beams().beam_path->point_count, beam_points);
}

TEST_F(ParticleSnapshot, TheRingComesBackOnlyWhenBothSidesAskForIt) {
    RichSets rich;
    const Bytes with_ring = Save(rich.fixture.sets, true);
    const Bytes without_ring = Save(rich.fixture.sets, false);
    // The ring's flag, capacity, count and three entries of 28 bytes.
    EXPECT_EQ(with_ring.size() - without_ring.size(), 8u + 3u * 28u);

    RichSets loaded;
    // The reader must still step over the ring's bytes when it does not want them, or whatever
    // follows would be read from the wrong place. The ring that `loaded` was built with has to go
    // as well.
    ASSERT_TRUE(Load(loaded.fixture.sets, with_ring, false));
    EXPECT_TRUE(loaded.Roots().interpolation.empty());
    EXPECT_EQ(loaded.Roots().interpolation_count, 0);
    // Asking for a ring that is empty gives the same bytes as not asking for one.
    EXPECT_EQ(Save(loaded.fixture.sets, true), without_ring);
    ASSERT_TRUE(Load(loaded.fixture.sets, without_ring, true));
    EXPECT_TRUE(loaded.Roots().interpolation.empty());
    ASSERT_TRUE(Load(loaded.fixture.sets, with_ring, true));
    // The capacity of 12 comes back and not just the three entries in use.
    EXPECT_EQ(loaded.Roots().interpolation.size(), 12u);
    EXPECT_EQ(loaded.Roots().interpolation[2].slot, 4);
}

// What a restart leaves in the arrays, and slots no particle ever had, go out as zeros; a child's unused slot
// names no parent.
TEST_F(ParticleSnapshot, SlotsNeverUsedAreWrittenAsZeros) {
    ParticleSetFixture fixture(2, /*chained=*/true);
    CDimension& roots = fixture.Set(0);
    CDimension& children = fixture.Set(1);
    // Eleven particles force the growth to 20 slots and leave 99 in each of the first eleven. The
    // restart keeps both the capacity and these old values.
    for (int i = 0; i < 11; ++i) {
        roots.main[static_cast<size_t>(roots.AddNewParticle())].x = 99.0f;
    }
    roots.Restart();
    for (int i = 0; i < 3; ++i) {
        const int slot = roots.AddNewParticle();
        roots.main[static_cast<size_t>(slot)].x = 1.0f + static_cast<float>(slot);
    }
    // Makes sure that stale data is really there; otherwise zeros in the saved bytes would show
    // nothing.
    ASSERT_EQ(roots.main[5].x, 99.0f);
    children.main[static_cast<size_t>(children.AddNewParticle())].parent = &roots.main[2];

    const Bytes root_bytes = Save(roots, false);
    EXPECT_EQ(IntAt(root_bytes, kCapacityAt), 20);
    EXPECT_EQ(IntAt(root_bytes, kUsedAt), 3);
    ASSERT_EQ(root_bytes[kMainRecordsAt - 1], 1);
    // Guards the raw reads below, which index straight into the buffer.
    ASSERT_GE(root_bytes.size(), kMainRecordsAt + 20 * kRootRecord);
    float x2;
    // x is the first float of a record, and slot 2 was given 1 + 2 = 3.
    std::memcpy(&x2, &root_bytes[kMainRecordsAt + 2 * kRootRecord], sizeof(x2));
    EXPECT_EQ(x2, 3.0f);
    for (size_t slot = 3; slot < 20; ++slot) {
        const auto first = root_bytes.begin() + static_cast<std::ptrdiff_t>(kMainRecordsAt + slot * kRootRecord);
        EXPECT_TRUE(std::all_of(first, first + kRootRecord, [](uint8_t b) { return b == 0; })) << "slot " << slot;
    }

    const Bytes child_bytes = Save(children, false);
    EXPECT_EQ(IntAt(child_bytes, kCapacityAt), 10);
    EXPECT_EQ(IntAt(child_bytes, kMainRecordsAt + kPublicPart), 2);
    // For an unused slot, zero in the parent field would name the parent's slot 0, so this field
    // is the exception and must hold -1 while x is zero.
    for (size_t slot = 1; slot < 10; ++slot) {
        const size_t at = kMainRecordsAt + slot * kChildRecord;
        EXPECT_EQ(IntAt(child_bytes, at + kPublicPart), -1) << "slot " << slot;
        EXPECT_EQ(IntAt(child_bytes, at), 0);
    }
}

// A parent type listed after its child is loaded after it: the child's particles end up on the parent's new
// array all the same.
TEST_F(ParticleSnapshot, ChildrenFindAParentTypeThatComesLater) {
    ParticleSetFixture fixture(2);
    // Type 0 becomes the child of type 1, so the sets, taken in order, meet the child before its
    // parent.
    fixture.Type(0).parent_id = fixture.Type(1).id;
    fixture.Type(0).has_parent = true;
    fixture.Bind();
    CDimension& children = fixture.Set(0);
    CDimension& parents = fixture.Set(1);
    ASSERT_EQ(children.parent_set, &parents);
    // Twelve parents exceed the first capacity, so slot 11 exists only in a grown array, and the
    // child's record names a slot that the parent set has not yet read back.
    for (int i = 0; i < 12; ++i) {
        parents.AddNewParticle();
    }
    children.main[static_cast<size_t>(children.AddNewParticle())].parent = &parents.main[11];
    const Bytes saved = Save(fixture.sets, false);
    ASSERT_TRUE(Load(fixture.sets, saved, false));
    // The load goes into the same sets, so the right side is taken from the parent's array as it
    // stands after the load, and the child's pointer must lead there.
    EXPECT_EQ(children.main[0].parent, &parents.main[11]);
    EXPECT_EQ(Save(fixture.sets, false), saved);
}

// Every way a stream can be wrong leaves sets that are empty and take new particles.
TEST_F(ParticleSnapshot, ABadStreamLeavesEmptyUsableSets) {
    // The length of the root set's record is also the offset at which the child set's record
    // begins, because the sets lie one after another in the stream.
    const size_t root_length = [] {
        RichSets rich;
        return Save(rich.Roots(), true).size();
    }();
    // `doctor` spoils the source sets before they are saved, while `patch` edits the saved bytes.
    // Either may be null, and the loop below checks for that before calling.
    struct Case {
        std::string name;
        std::function<void(RichSets&)> doctor;
        std::function<void(Bytes&)> patch;
    };
    // Many values sit just past a limit of `RichSets`: used 21 and parent slot 20 against a
    // capacity of 20, slot 11 against 11 used ones, free copy index 4 against 4 copies, copy index
    // 14 against 14 records. As float bits, 0x7FC00000 is a NaN and 0x3F800000 is 1.0, so a birth
    // remainder must be a number below one.
    const std::vector<Case> cases = {
        {"negative capacity", nullptr, [](Bytes& b) { PutInt(b, kCapacityAt, -1); }},
        {"capacity no stream holds", nullptr, [](Bytes& b) { PutInt(b, kCapacityAt, 0x7FFFFFFF); }},
        {"used beyond capacity", nullptr, [](Bytes& b) { PutInt(b, kUsedAt, 21); }},
        {"unknown walk order", nullptr, [](Bytes& b) { PutInt(b, kWalkOrderAt, 3); }},
        {"birth remainder not a number", nullptr, [](Bytes& b) { PutInt(b, kBirthRemainderAt, 0x7FC00000); }},
        {"birth remainder of a whole particle", nullptr, [](Bytes& b) { PutInt(b, kBirthRemainderAt, 0x3F800000); }},
        {"parent slot beyond the parent array", nullptr,
         [&](Bytes& b) { PutInt(b, root_length + kMainRecordsAt + kPublicPart, 20); }},
        {"deleted slot never used", [](RichSets& r) { r.Roots().deleted.entries[0] = 11; }, nullptr},
        {"alive slot never used", [](RichSets& r) { r.Roots().alive.Push(500); }, nullptr},
        {"free copy index past the copies", [](RichSets& r) { r.Roots().created_copies->free.entries[1] = 4; },
         nullptr},
        {"copy index past the copy list", [](RichSets& r) { r.Roots().main[3].flags = 14; }, nullptr},
        {"ring slot never used", [](RichSets& r) { r.Roots().interpolation[1].slot = 11; }, nullptr},
        {"trail type without trails", [](RichSets& r) { r.Children().DestroyTrailArray(); }, nullptr},
        {"beam type without a path", [](RichSets& r) { r.Beams().path_keys.reset(); }, nullptr},
        {"colour phase far beyond a turn",
         [](RichSets& r) {
             // The whole array gets a valid phase first, so one single entry is at fault and a
             // check of just some entries would miss it. The next two cases do the same with slots
             // 3 and 1.
             r.Roots().colour_phase.assign(r.Roots().main.size(), 50.0f);
             r.Roots().colour_phase[0] = 1e30f;
         },
         nullptr},
        {"colour phase not a number",
         [](RichSets& r) {
             r.Roots().colour_phase.assign(r.Roots().main.size(), 50.0f);
             r.Roots().colour_phase[3] = std::numeric_limits<float>::quiet_NaN();
         },
         nullptr},
        {"negative colour phase",
         [](RichSets& r) {
             r.Roots().colour_phase.assign(r.Roots().main.size(), 50.0f);
             r.Roots().colour_phase[1] = -1.0f;
         },
         nullptr},
        {"unknown magnet arrival",
         [](RichSets& r) {
             // The root has no magnet data by default, so the array is created before one arrival
             // value is spoilt.
             r.Roots().CreateMagnetArray();
             r.Roots().magnet[0].arrival = 3;
         },
         nullptr},
    };
    // Being empty is not enough: each set must be back at its first capacity with arrays of that
    // size, and the trail and path data that its type needs must exist again. The last two checks
    // add particles, so a target has changed once this has run.
    auto expect_empty_and_usable = [](RichSets& r, const std::string& name) {
        EXPECT_EQ(r.fixture.sets.live_count, 0) << name;
        for (int i = 0; i < 3; ++i) {
            CDimension& set = r.fixture.Set(i);
            EXPECT_EQ(set.GetCapacity(), CDimension::kFirstCapacity) << name;
            EXPECT_EQ(set.GetUsedCount(), 0) << name;
            EXPECT_EQ(set.alive_count, 0) << name;
            EXPECT_EQ(set.main.size(), 10u) << name;
        }
        EXPECT_EQ(r.Children().trails.size(), 10u) << name;
        EXPECT_NE(r.Beams().path_keys, nullptr) << name;
        EXPECT_EQ(r.Roots().AddNewParticle(), 0) << name;
        EXPECT_EQ(r.Children().AddNewParticle(), 0) << name;
    };
    for (const Case& c : cases) {
        // Source and target are built anew for each case, so damage from one cannot hide or cause
        // a failure in the next.
        RichSets source;
        if (c.doctor) {
            c.doctor(source);
        }
        Bytes bytes = Save(source.fixture.sets, true);
        if (c.patch) {
            c.patch(bytes);
        }
        RichSets target;
        EXPECT_FALSE(Load(target.fixture.sets, bytes, true)) << c.name;
        expect_empty_and_usable(target, c.name);
    }

    // Cut anywhere.
    RichSets source;
    const Bytes whole = Save(source.fixture.sets, true);
    RichSets target;
    // Tries each length from one byte up to one short of the whole. The target is reused, so each
    // load but the first starts from sets that a failed load has just emptied. The assertion stops
    // at the first cut that is accepted.
    for (size_t length = 1; length < whole.size(); ++length) {
        ASSERT_FALSE(Load(target.fixture.sets, whole, true, length)) << "cut at " << length;
    }
    expect_empty_and_usable(target, "cut");
    // Sets a bad stream emptied take a good one.
    ASSERT_TRUE(Load(target.fixture.sets, whole, true));
    // The particles added by the check above must be gone too, or the bytes would differ.
    EXPECT_EQ(Save(target.fixture.sets, true), whole);
}

// A set shown through a level's variant keeps reading the variant's tables when a load fails.
TEST_F(ParticleSnapshot, AFailedLoadKeepsTheTablesTheSetReads) {
    ParticleSetFixture fixture(2);
    CDimension& shown = fixture.Set(0);
    CParticlesLib& variant = fixture.Type(1);
    // From here on set 0 reads the tables of type 1 instead of those of its own type.
    shown.SetRedCompi(&variant);
    shown.AddNewParticle();
    const Bytes whole = Save(fixture.sets, false);
    // Half of the stream is enough to make the load fail and the sets be emptied.
    ASSERT_FALSE(Load(fixture.sets, whole, false, whole.size() / 2));
    // The addresses are compared, not the contents: a reset that pointed the set back at its own
    // type's tables would be caught even if both types held equal values.
    EXPECT_EQ(shown.colour_table, &variant.colour_table);
    EXPECT_EQ(shown.size_table, &variant.size_table);
    EXPECT_EQ(shown.velocity_table, &variant.over_life_tables[0]);
    EXPECT_EQ(shown.motion_randomness_table, &variant.over_life_tables[4]);
    EXPECT_EQ(shown.visibility_table, &variant.visibility_table);
    EXPECT_EQ(shown.trail_alpha_table, &variant.trail_alpha_table);
    // The failed load must still have emptied the set; only the links to the tables outlast it.
    EXPECT_EQ(shown.GetUsedCount(), 0);
}

TEST_F(ParticleSnapshot, RecordsKeepTheirStoredOrder) {
    PARTICLE_MAIN particle{};
    particle.x = 1.0f;
    particle.colour = 0xAABBCCDDu;
    particle.total_life = 2000u | kLifeWorldPlaced;
    particle.direction1 = 0.5f;
    particle.speed = 2.0f;
    particle.direction2 = -1.0f;
    PARTICLE_MAIN parents[3]{};
    // The pointer leads to the third of three parents, so the record must hold the slot number 2,
    // which is found from the start of the array passed in.
    particle.parent = &parents[2];
    CKyrelStreamMemory out;
    out.Open(nullptr, 0, kStreamWrite);
    SaveToStream(out, particle, parents, 3);
    ASSERT_EQ(out.GetLength(), kChildRecord);
    Bytes bytes(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    EXPECT_EQ(IntAt(bytes, 24), static_cast<int32_t>(0xAABBCCDDu));
    EXPECT_EQ(IntAt(bytes, kPublicPart), 2);
    // The life and its world-placed bit share one word and are stored together, so the bit must
    // not be stripped on the way out.
    EXPECT_EQ(static_cast<uint32_t>(IntAt(bytes, 60)), 2000u | kLifeWorldPlaced);
    float heading, elevation, speed;
    // With a parent slot at 56 and the life at 60, the last three floats are `direction1` at 64,
    // `direction2` at 68 and `speed` at 72, which ends the record at 76.
    std::memcpy(&heading, &bytes[64], 4);
    std::memcpy(&elevation, &bytes[68], 4);
    std::memcpy(&speed, &bytes[72], 4);
    EXPECT_EQ(heading, 0.5f);
    EXPECT_EQ(elevation, -1.0f);
    EXPECT_EQ(speed, 2.0f);

    CKyrelStreamMemory in;
    in.Open(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), kStreamRead);
    PARTICLE_MAIN read{};
    // A value other than -1 is put in beforehand, so the test can tell a reset from a field left
    // untouched.
    read.interpolation_index = 5;
    int parent_slot = 0;
    // Reading a record gives the slot number through the last argument and leaves `parent` null.
    // Turning the slot into a pointer is left to the caller, since the parent's array may not have
    // been read yet.
    LoadFromStream(in, read, true, parent_slot);
    EXPECT_EQ(parent_slot, 2);
    EXPECT_EQ(read.parent, nullptr);
    EXPECT_EQ(read.interpolation_index, -1);
    EXPECT_EQ(read.total_life, particle.total_life);
    EXPECT_EQ(read.direction2, -1.0f);
}

}  // namespace
}  // namespace Quenvaro
