/*
 * Builds event records field by field, reads them into EVENT and CEventList, and checks the
 * resulting fields, the position where reading stopped and the damaged flag. Path supplies the
 * nested paths, EventHead joins them into the part that the three record versions share, and a
 * test appends the tail that its version needs. Comparing the end position with the record size
 * catches a reader that leaves bytes behind even when the fields look right. Other tests set
 * members directly and check how kind and action decide what the accessors and the host record
 * return.
 */
#include "items/events.h"

#include <gtest/gtest.h>

#include "items/item_bytes.h"

namespace Quenvaro {
namespace {

using item_bytes::Bytes;

// Stored order is a leading number, the id, the index, a text, then the folder count and that many
// folder texts. Path(11, 1, {"a", "b"}) gives 5, 11, 1, "item", 2, "a", "b". The reading test
// expects `leading` to be 0 afterwards, so the 5 must be consumed but not kept.
Bytes Path(uint32_t id, int index, const std::vector<std::string>& folders = {}) {
    Bytes b;
    b.I32(5).U32(id).I32(index).Text("item").I32(static_cast<int>(folders.size()));
    for (const std::string& folder : folders) {
        b.Text(folder);
    }
    return b;
}

/// An event record up to its heritable properties: a collision with action 3 and recognisable values.
Bytes EventHead(int version) {
    Bytes b;
    b.I32(version).Bool(false).I32(kEventCollision);
    // The operands get ids 11, 12 and 13 and the target below gets 14, so a swapped or skipped
    // path shows up as a wrong id. The first path has two folders and the others none, which makes
    // their lengths differ.
    b.Append(Path(11, 1, {"a", "b"})).Append(Path(12, 2)).Append(Path(13, 3));
    b.I32(kActionScaled).F32(0.5f).F32(0.75f);
    b.I32(2).I32(300).F32(40.0f).F32(60.0f);
    // A version 0 record ends with this spawn kind; versions 1 and 2 go on with a count of
    // heritable properties.
    return std::move(b.Append(Path(14, 4)).I32(1));
}

TEST(Event, EveryVersionIsReadToItsLastByte) {
    struct Case {
        int version;
        Bytes tail;
        bool limited;
    };
    // Version 0 adds nothing to the head. Version 1 adds the count 8 and eight pairs of flag and
    // value, with no limited flag after them. Version 2 adds a count, here 1, that many pairs, and
    // then the limited flag.
    const Case cases[] = {
        {0, Bytes(), true},
        {1,
         std::move(Bytes()
                       .I32(8)
                       .Bool(true)
                       .F32(9.0f)
                       .Bool(false)
                       .F32(1.0f)
                       .Bool(false)
                       .F32(1.0f)
                       .Bool(false)
                       .F32(1.0f)
                       .Bool(false)
                       .F32(1.0f)
                       .Bool(false)
                       .F32(1.0f)
                       .Bool(false)
                       .F32(1.0f)
                       .Bool(true)
                       .F32(3.0f)),
         true},
        {2, std::move(Bytes().I32(1).Bool(true).F32(9.0f).Bool(false)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const Bytes bytes = std::move(EventHead(c.version).Append(c.tail));
        EVENT event;
        // Values that differ from the defaults are planted before reading. For versions 0 and 1
        // the reader must replace limited with true itself, because those records do not store it.
        event.heritable[0] = {true, 5.0f};
        event.limited = false;
        const auto end = item_bytes::Read(bytes.bytes(), event);
        EXPECT_EQ(end.position, bytes.size());
        EXPECT_FALSE(end.damaged);
        // The version in memory becomes 2 whichever version was stored.
        EXPECT_EQ(event.version, 2);
        EXPECT_FALSE(event.on);
        EXPECT_EQ(event.kind, kEventCollision);
        EXPECT_EQ(event.operands[0].id, 11u);
        EXPECT_EQ(event.operands[0].index, 1);
        EXPECT_EQ(event.operands[0].leading, 0);
        EXPECT_EQ(event.operands[2].id, 13u);
        EXPECT_EQ(event.collision_factor, 0.5f);
        EXPECT_EQ(event.wind_factor, 0.75f);
        EXPECT_EQ(event.magnet, (MAGNET_PROPERTIES{2, 300, 40.0f, 60.0f}));
        EXPECT_EQ(event.target.id, 14u);
        EXPECT_EQ(event.spawn_kind, 1);
        EXPECT_EQ(event.limited, c.limited);
        if (c.version == 0) {
            EXPECT_EQ(event.heritable[0], (HERITABLE_PROPERTY{false, 0.0f})) << "the defaults, not what was there";
            // Defaults depend on the slot: slot 0 falls back to 0.0, while slot 7 falls back to
            // 1.0.
            EXPECT_EQ(event.heritable[7], (HERITABLE_PROPERTY{false, 1.0f}));
        } else {
            EXPECT_EQ(event.heritable[0], (HERITABLE_PROPERTY{true, 9.0f}));
        }
        if (c.version == 1) {
            EXPECT_EQ(event.heritable[7], (HERITABLE_PROPERTY{true, 3.0f}));
        }
        if (c.version == 2) {
            EXPECT_EQ(event.heritable[1], (HERITABLE_PROPERTY{false, 1.0f})) << "one property stored";
        }
    }
}

// A count above eight is tolerated and the surplus is dropped, whereas a negative or huge count
// marks the stream as damaged.
TEST(Event, KeepsEightHeritablePropertiesAndRefusesImpossibleCounts) {
    Bytes ten = EventHead(2);
    ten.I32(10);
    // Pair i holds the value i, so slot 7 must end up with 7.0. Pairs 8 and 9 have no slot, but
    // must still be consumed to reach the limited flag behind them.
    for (int i = 0; i < 10; ++i) {
        ten.Bool(true).F32(static_cast<float>(i));
    }
    ten.Bool(true);
    EVENT event;
    auto end = item_bytes::Read(ten.bytes(), event);
    EXPECT_EQ(end.position, ten.size());
    EXPECT_FALSE(end.damaged);
    EXPECT_EQ(event.heritable[7].value, 7.0f);
    EXPECT_TRUE(event.limited) << "the two extra properties were read past";

    for (int count : {-1, 100000}) {
        SCOPED_TRACE(count);
        const Bytes bad = std::move(EventHead(2).I32(count).Bool(true).F32(1.0f));
        end = item_bytes::Read(bad.bytes(), event);
        EXPECT_TRUE(end.damaged);
    }

    // The record breaks off inside the first operand: version, on flag and kind, then a path whose
    // folder count is -4.
    const Bytes bad_path = std::move(Bytes().I32(2).Bool(true).I32(0).I32(0).U32(1).I32(0).Text("").I32(-4));
    end = item_bytes::Read(bad_path.bytes(), event);
    EXPECT_TRUE(end.damaged) << "a negative folder count";
}

// Compares the two events rather than the two byte sequences, since the head's leading path
// numbers are not kept by reading.
TEST(Event, WhatIsWrittenReadsBackEqual) {
    const Bytes bytes = std::move(EventHead(2).I32(8));
    Bytes full = bytes;
    // Flags alternate and values rise by 0.5, so slot 3 holds false and 1.5. A value stored behind
    // a false flag must survive the round trip too.
    for (int i = 0; i < 8; ++i) {
        full.Bool(i % 2 == 0).F32(static_cast<float>(i) * 0.5f);
    }
    full.Bool(false);
    EVENT event;
    item_bytes::Read(full.bytes(), event);
    const auto written = item_bytes::Write(event);
    EVENT again;
    EXPECT_EQ(item_bytes::Read(written, again).position, written.size());
    EXPECT_EQ(again, event);
    EXPECT_FALSE(again.limited);
}

TEST(Event, TheKindDecidesTheActions) {
    // The row is the event kind and its entries are the permitted actions in GetAction order. Kind
    // 5, for instance, permits action 3 alone.
    const std::vector<std::vector<int>> allowed = {{0}, {0, 4}, {0}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5}, {3}};
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        EVENT event;
        event.kind = kind;
        ASSERT_EQ(event.GetActionCount(), static_cast<int>(allowed[static_cast<size_t>(kind)].size()));
        for (int i = 0; i < event.GetActionCount(); ++i) {
            EXPECT_EQ(event.GetAction(i), allowed[static_cast<size_t>(kind)][static_cast<size_t>(i)]);
        }
        // An index one past the end answers -1 instead of reading beyond the list.
        EXPECT_EQ(event.GetAction(event.GetActionCount()), -1);
    }
    EVENT other;
    other.kind = 6;
    EXPECT_EQ(other.GetActionCount(), 0);
    other.kind = -1;
    EXPECT_EQ(other.GetActionCount(), 0);

    struct Change {
        int from_kind;
        int action;
        int to_kind;
        int expected;
    };
    // An action that the new kind permits is kept; otherwise the first permitted one replaces it.
    // Going from kind 4 to 3 turns action 5 into 0, and going from 0 to 5 turns 0 into 3. Kind 7
    // permits nothing, so the action becomes -1.
    const Change changes[] = {
        {4, 5, 3, 0}, {3, 5, 4, 5}, {0, 0, 5, 3}, {3, 3, 5, 3}, {4, 2, 1, 0}, {1, 4, 3, 4}, {3, 2, 7, -1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(testing::Message() << c.from_kind << " -> " << c.to_kind);
        EVENT event;
        event.kind = c.from_kind;
        event.action = c.action;
        event.SetEvent(c.to_kind);
        EXPECT_EQ(event.kind, c.to_kind);
        EXPECT_EQ(event.action, c.expected);
    }
    EVENT same;
    // Action 5 is not in the row for kind 3, yet it stays: setting the same kind again does not
    // correct the action.
    same.kind = 3;
    same.action = 5;
    same.SetEvent(3);
    EXPECT_EQ(same.action, 5) << "no change of kind, no change of action";
}

TEST(Event, FactorsMagnetsAndOperandsFollowKindAndAction) {
    EVENT event;
    event.kind = kEventCollision;
    event.action = kActionScaled;
    event.operands = {CTreePath(), CTreePath(), CTreePath()};
    event.operands[0].id = 1;
    event.operands[1].id = 2;
    event.operands[2].id = 3;
    event.operands[1].index = 7;
    event.SetFactor(0.5f);
    EXPECT_TRUE(event.IsFactor());
    EXPECT_EQ(event.GetFactor(), 0.5f);
    EXPECT_EQ(event.collision_factor, 0.5f);
    EXPECT_EQ(event.GetMagnetProperties(), nullptr);
    EXPECT_EQ(event.GetOperandID(), 1u);

    // SetFactor writes to the member that belongs to the current kind, so kind must be set first.
    // The operand accessors follow the same choice: slot 0 for collision, 1 for wind, 2 for
    // magnet.
    event.kind = kEventWind;
    event.SetFactor(2.0f);
    EXPECT_EQ(event.wind_factor, 2.0f);
    EXPECT_EQ(event.GetOperandID(), 2u);
    EXPECT_EQ(event.GetOperandIndex(), 7);

    event.kind = kEventMagnet;
    EXPECT_FALSE(event.IsFactor());
    EXPECT_EQ(event.GetFactor(), 0.0f);
    // The result points into the event itself, so it must not outlive the event.
    EXPECT_EQ(event.GetMagnetProperties(), &event.magnet);
    EXPECT_EQ(event.GetOperandID(), 3u);

    event.kind = kEventDestruction;
    event.action = kActionBirthInEmitter;
    event.target.id = 44;
    EXPECT_FALSE(event.IsPathToOperand());
    EXPECT_EQ(event.GetOperandID(), 0u);
    EXPECT_EQ(event.GetOperandIndex(), -1);
    EXPECT_EQ(event.GetEmitterID(), 44u);
    EXPECT_TRUE(event.IsDirectionForEmitter());
    // The target id is still 44, but GetEmitterID reports it for kActionBirthInEmitter and answers
    // 0 for kActionBirth.
    event.action = kActionBirth;
    EXPECT_EQ(event.GetEmitterID(), 0u);
    EXPECT_TRUE(event.IsDirectionForEmitter());
}

TEST(Event, TheHostsActionRecord) {
    EVENT collision;
    collision.kind = kEventCollision;
    collision.action = kActionScaled;
    collision.collision_factor = 0.5f;
    collision.spawn_kind = 3;
    // This property is switched on, yet the inherited values below must all be -1, because the
    // action is not a birth.
    collision.heritable[2] = {true, 4.0f};
    KYREL_ACTION out;
    collision.To_KYREL_ACTION(&out);
    EXPECT_EQ(out.event, 3);
    EXPECT_EQ(out.source, 0);
    EXPECT_EQ(out.action, 3);
    EXPECT_EQ(out.factor, 0.5f);
    EXPECT_EQ(out.magnet_source_type, -1);
    EXPECT_EQ(out.magnet_kind, 0);
    EXPECT_EQ(out.magnet_radius, 0);
    EXPECT_EQ(out.magnet_centre_strength, 0.0f);
    EXPECT_EQ(out.magnet_radius_strength, 0.0f);
    EXPECT_EQ(out.spawn_emitter, 0);
    EXPECT_EQ(out.spawn_type, -1);
    EXPECT_EQ(out.spawn_kind, 0) << "no birth, no spawn kind";
    for (float value : out.inherited) {
        EXPECT_EQ(value, -1.0f);
    }

    EVENT magnet;
    magnet.kind = kEventMagnet;
    magnet.action = kActionScaled;
    // The same output record is reused without clearing, so the conversion has to overwrite what
    // the previous event left: the factor goes from 0.5 to 0 here, and the radius from 9999 to 0
    // in the birth case.
    magnet.To_KYREL_ACTION(&out);
    EXPECT_EQ(out.factor, 0.0f);
    EXPECT_EQ(out.magnet_radius, 9999);
    EXPECT_EQ(out.magnet_centre_strength, 100.0f);

    EVENT birth;
    birth.kind = kEventMagnet;
    birth.action = kActionBirth;
    birth.spawn_kind = 3;
    birth.heritable[0] = {true, 0.25f};
    birth.heritable[5] = {true, 6.0f};
    birth.To_KYREL_ACTION(&out);
    EXPECT_EQ(out.magnet_radius, 0);
    EXPECT_EQ(out.spawn_kind, 3);
    EXPECT_EQ(out.inherited[0], 0.25f);
    // Slot 1 was not switched on, so -1 stands for "not inherited"; enabled slots pass their value
    // through.
    EXPECT_EQ(out.inherited[1], -1.0f);
    EXPECT_EQ(out.inherited[5], 6.0f);
}

TEST(EventList, ReadsItsEventsAndEndsAtVersionZero) {
    const Bytes bytes = std::move(Bytes().I32(3).I32(1).I32(2).Append(EventHead(0)).Append(EventHead(0)));
    CEventList list;
    // This event must be replaced, not added to: the count after reading is 2, not 3.
    list.Add();
    auto end = item_bytes::Read(bytes.bytes(), list);
    EXPECT_EQ(end.position, bytes.size());
    EXPECT_EQ(list.version, 0);
    EXPECT_EQ(list.current, 1);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.events[1].target.id, 14u);

    // The list still holds two events from the first read. A refused count must leave it empty,
    // not with the old contents.
    const Bytes bad = std::move(Bytes().I32(0).I32(0).I32(50000).Append(EventHead(0)));
    end = item_bytes::Read(bad.bytes(), list);
    EXPECT_TRUE(end.damaged);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.current, 0);
}

TEST(EventList, EveryCutEndsCleanly) {
    const Bytes bytes =
        std::move(Bytes().I32(0).I32(0).I32(2).Append(EventHead(2)).I32(0).Bool(true).Append(EventHead(1)).I32(0));
    // Offers the reader the first length bytes, from none up to one short of the record, and
    // requires that it does not move past them. A version 2 and a version 1 event place the cuts
    // in both layouts.
    for (size_t length = 0; length < bytes.size(); ++length) {
        CEventList list;
        const auto end = item_bytes::Read(bytes.bytes(), list, length);
        ASSERT_LE(end.position, length);
    }
}

}  // namespace
}  // namespace Quenvaro
