/*
 * Checks the level-of-detail table, in which levels hold a distance and variants, and a variant
 * may own a template whose second block holds a further table. Templates are made, copied and
 * released through the functions the fixture installs, and a count of living ones shows who owns
 * what. The byte builders call each other in the same nesting, so one depth number yields a stream
 * within the limit or past it. The later tests edit, copy and sort tables directly.
 */
#include "items/level_of_detail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "items/common_block.h"
#include "items/item_bytes.h"
#include "items/item_part_makers.h"

namespace Quenvaro {
namespace {

using item_bytes::Bytes;

/// A stand-in for the emitter template: its record is the item header and the second block, which holds
/// its own level table.
class FakeTemplate : public CItem2 {
public:
    FakeTemplate() { ++alive; }
    ~FakeTemplate() override { --alive; }

    void Serialize(CKyrelStream& stream, bool skip_bodies) override {
        // The order has to match TemplateRecord, which packs the item header and then the second
        // block, with no item block between them.
        CItem::Serialize(stream, skip_bodies);
        Serialize2(stream, skip_bodies);
    }
    bool IsFolder() const override { return false; }
    bool IsParticleSystem() const override { return true; }
    int GetIcon() const override { return 0; }
    int GetIconOpened() const override { return 0; }

    // A new template counts one holder, so a single release deletes it. Tests set the count by
    // hand to act as further holders.
    int references = 1;
    static inline int alive = 0;
};

class LevelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GetItemPartMakers();
        ItemPartMakers makers = saved_;
        makers.new_template = []() -> CItem2* { return new FakeTemplate(); };
        makers.copy_template = [](const CItem2& source) -> CItem2* {
            // The copy begins with a count of its own, 1, whatever the source's count is, so
            // releasing one does not affect the other.
            auto* copy = new FakeTemplate();
            copy->name = source.name;
            copy->CopyItem2From(source);
            return copy;
        };
        makers.release_template = [](CItem2* level_template) {
            auto* fake = static_cast<FakeTemplate*>(level_template);
            // The cast holds because the templates in these tests are all created as FakeTemplate,
            // either by the makers above or by a test itself.
            if (--fake->references < 1) {
                delete fake;
            }
        };
        SetItemPartMakers(makers);
        // Starting from 0 keeps a template left over by one test from failing the next.
        FakeTemplate::alive = 0;
    }
    void TearDown() override {
        EXPECT_EQ(FakeTemplate::alive, 0) << "every own template was let go";
        SetItemPartMakers(saved_);
    }

private:
    ItemPartMakers saved_;
};

// Declared ahead because TemplateRecord and Levels call each other.
Bytes Levels(int depth);

/// A template record whose level table nests `depth` more templates.
Bytes TemplateRecord(int depth) {
    item_bytes::SecondValues second;
    second.levels = Levels(depth);
    return std::move(
        item_bytes::ItemHeader(static_cast<uint32_t>(depth), 18, "level").Append(item_bytes::SecondBlock(second)));
}

/// A table of one level whose one variant owns a template nesting `depth - 1` more; empty for depth 0.
Bytes Levels(int depth) {
    // Ends the recursion. Levels(2) holds TemplateRecord(1), which holds Levels(1), which holds
    // TemplateRecord(0) with this empty table, so depth n packs n templates.
    if (depth == 0) {
        return item_bytes::EmptyLevels();
    }
    Bytes b;
    // First the table's version, count and current index, then the level's version, distance,
    // variant count and current index. The variant follows with its version, refers_to_child,
    // fade_time, template_id and the flag that announces an own template.
    b.I32(0).I32(1).I32(0);
    b.I32(0).F32(250.0f).I32(1).I32(0);
    b.I32(0).Bool(false).F32(0.25f).U32(0x77).Bool(true).Append(TemplateRecord(depth - 1));
    return std::move(b.Bool(true).I32(9));
}

TEST_F(LevelsTest, ATableIsReadWithItsLevelsVariantsAndOwnTemplates) {
    Bytes bytes;
    // Two levels with the second one current. The first level has two variants, of which only the
    // second carries a template; the other level has none and a current index of -1.
    bytes.I32(5).I32(2).I32(1);
    bytes.I32(2).F32(300.0f).I32(2).I32(1);
    bytes.I32(0).Bool(true).F32(1.5f).U32(0x1234).Bool(false);
    bytes.I32(0).Bool(false).F32(0.5f).U32(0xFFFFFFFF).Bool(true).Append(TemplateRecord(0));
    bytes.I32(0).F32(100.0f).I32(0).I32(-1);
    bytes.Bool(true).I32(42);

    CLODs table;
    const auto end = item_bytes::Read(bytes.bytes(), table);
    EXPECT_EQ(end.position, bytes.size());
    EXPECT_FALSE(end.damaged);
    EXPECT_EQ(table.version, 0);
    EXPECT_EQ(table.current, 1);
    ASSERT_EQ(table.GetCount(), 2);
    const CLOD& far_level = table.levels[0];
    EXPECT_EQ(far_level.version, 0);
    EXPECT_EQ(far_level.distance, 300.0f);
    EXPECT_EQ(far_level.current, 1);
    ASSERT_EQ(far_level.GetCount(), 2);
    EXPECT_TRUE(far_level.variants[0].refers_to_child);
    EXPECT_EQ(far_level.variants[0].fade_time, 1.5f);
    EXPECT_EQ(far_level.variants[0].template_id, 0x1234u);
    EXPECT_EQ(far_level.variants[0].own_template, nullptr);
    ASSERT_NE(far_level.variants[1].own_template, nullptr);
    EXPECT_EQ(far_level.variants[1].own_template->name, "level");
    EXPECT_EQ(table.levels[1].GetCount(), 0);
    EXPECT_TRUE(table.trailing_flag);
    EXPECT_EQ(table.trailing_int, 42);
    // Only one variant had its template flag set, so one template was made.
    EXPECT_EQ(FakeTemplate::alive, 1);

    // Written, the own template is left out: templates have no writer.
    const auto written = item_bytes::Write(table);
    CLODs again;
    EXPECT_EQ(item_bytes::Read(written, again).position, written.size());
    EXPECT_EQ(again.levels[0].variants[1].own_template, nullptr);
    EXPECT_EQ(again.levels[0].variants[0].template_id, 0x1234u);
}

TEST_F(LevelsTest, TemplatesNestedTooDeepMarkTheStreamDamaged) {
    // The limit itself must still be readable; one step more must not be.
    for (int depth : {LOD_VARIANT::kMaxTemplateNesting, LOD_VARIANT::kMaxTemplateNesting + 1}) {
        SCOPED_TRACE(depth);
        const Bytes bytes = Levels(depth);
        CLODs table;
        const auto end = item_bytes::Read(bytes.bytes(), table);
        EXPECT_EQ(end.damaged, depth > LOD_VARIANT::kMaxTemplateNesting);
        if (!end.damaged) {
            EXPECT_EQ(end.position, bytes.size());
            // Each nesting step made one template. For the refused depth the count is left to
            // TearDown, which expects that the partly read chain was released too.
            EXPECT_EQ(FakeTemplate::alive, depth);
        }
    }
}

TEST_F(LevelsTest, WithoutTemplateMakersAnOwnTemplateCannotBeRead) {
    ItemPartMakers none;
    SetItemPartMakers(none);
    // Depth 1 is enough: its variant announces a template, and with an empty table there is no
    // maker to build it.
    const Bytes bytes = Levels(1);
    CLODs table;
    EXPECT_TRUE(item_bytes::Read(bytes.bytes(), table).damaged);
}

TEST_F(LevelsTest, ImpossibleCountsMarkTheStreamDamaged) {
    // One count is negative; the other, 268435456, is far more than the 4 bytes left after it
    // could hold.
    for (int count : {-1, 1 << 28}) {
        SCOPED_TRACE(count);
        CLODs table;
        EXPECT_TRUE(item_bytes::Read(Bytes().I32(0).I32(count).I32(0).bytes(), table).damaged);
        EXPECT_EQ(table.GetCount(), 0);
        CLOD level;
        EXPECT_TRUE(item_bytes::Read(Bytes().I32(0).F32(1.0f).I32(count).I32(0).bytes(), level).damaged);
        EXPECT_EQ(level.GetCount(), 0);
    }
}

TEST_F(LevelsTest, EveryCutEndsCleanly) {
    const Bytes bytes = Levels(3);
    // Steps of 3 cut inside 4-byte fields as well as between them. TearDown then also checks that
    // templates made before a cut were released.
    for (size_t length = 0; length < bytes.size(); length += 3) {
        CLODs table;
        ASSERT_LE(item_bytes::Read(bytes.bytes(), table, length).position, length);
    }
}

TEST_F(LevelsTest, CopiesOwnIndependentTemplates) {
    CLODs table;
    LOD_VARIANT* variant = table.Add()->Add();
    variant->fade_time = 2.0f;
    auto* own = new FakeTemplate();
    own->name = "own";
    // The variant takes the template over, so the test must not delete it.
    variant->SetSys(own);
    // Fills the source's order, without which an empty order in the copy would prove nothing.
    table.Sort(false);

    CLODs copy = table;
    EXPECT_TRUE(copy.sorted.empty()) << "the order is not copied";
    ASSERT_NE(copy.levels[0].variants[0].own_template, nullptr);
    EXPECT_NE(copy.levels[0].variants[0].own_template, own);
    EXPECT_EQ(copy.levels[0].variants[0].own_template->name, "own");
    EXPECT_EQ(copy.levels[0].variants[0].fade_time, 2.0f);
    EXPECT_EQ(FakeTemplate::alive, 2);
    // Releases the source's template only; the count falls from 2 to 1 because the copy owns the
    // other.
    table.Clear();
    EXPECT_EQ(FakeTemplate::alive, 1);
}

TEST_F(LevelsTest, TakingATemplateClearsItsLevelsAndKeepsItsCount) {
    auto* own = new FakeTemplate();
    // Gives the template a level, so that SetSys has something to clear.
    own->levels.Add();
    LOD_VARIANT variant;
    variant.SetSys(own);
    EXPECT_EQ(own->levels.GetCount(), 0);
    EXPECT_EQ(own->references, 1);
    // Acts as a second holder: Clear lowers the count from 2 to 1, and the template outlives the
    // variant's hold on it.
    own->references = 2;
    variant.Clear();
    EXPECT_EQ(FakeTemplate::alive, 1) << "one binder is left";
    own->references = 1;
    variant.SetSys(own);
    own->levels.Add();
    // Setting the template already held must not release it first: with a count of 1 that would
    // delete it while it is still needed.
    variant.SetSys(own);
    EXPECT_EQ(own->levels.GetCount(), 0) << "taken again, it is kept and its levels cleared";
    EXPECT_EQ(FakeTemplate::alive, 1);
}

TEST_F(LevelsTest, SortingOrdersByDistanceAndCanSkipEmptyLevels) {
    CLODs table;
    // Indices 0 to 4 hold 300, 100, 200, NaN and 100, which sorts to 1, 4, 2, 0, 3. NaN compares
    // false with every number, so a plain less-than would not give a valid sorting order; it needs
    // a place of its own.
    for (float distance : {300.0f, 100.0f, 200.0f, std::numeric_limits<float>::quiet_NaN(), 100.0f}) {
        CLOD* level = table.Add();
        level->distance = distance;
        // One variant each, so that no level counts as empty until index 2 is emptied below.
        level->Add();
    }
    EXPECT_EQ(table.Sort(false), 5);
    EXPECT_EQ(table.sorted, (std::vector<int>{1, 4, 2, 0, 3})) << "equal distances in table order, no number last";

    table.levels[2].variants.clear();
    table.current = 2;
    EXPECT_EQ(table.Sort(true), 4);
    EXPECT_EQ(table.sorted, (std::vector<int>{1, 4, 0, 3}));
    // Level 2 is current but was skipped as empty, so it has no place in the order.
    EXPECT_EQ(table.GetSortedCurrentLevel(), -1);
    table.current = 0;
    // The result is a place in the sorted order, not a table index: level 0 stands at place 2 of
    // 1, 4, 0, 3.
    EXPECT_EQ(table.GetSortedCurrentLevel(), 2);

    CLODs empty;
    EXPECT_EQ(empty.Sort(true), 0);
}

TEST_F(LevelsTest, DeletingRemovesTheCurrentEntry) {
    CLOD level;
    // Deleting from an empty level must do nothing.
    level.Delete();
    level.Add()->fade_time = 1.0f;
    level.Add()->fade_time = 2.0f;
    level.Add()->fade_time = 3.0f;
    level.current = 1;
    // Removes the entry with 2.0. The one with 3.0 moves down to index 1, so the current index can
    // stay.
    level.Delete();
    ASSERT_EQ(level.GetCount(), 2);
    EXPECT_EQ(level.variants[1].fade_time, 3.0f);
    EXPECT_EQ(level.current, 1);
    // Now the current entry is the last one, so the index steps back to 0. After the final entry
    // goes it becomes -1, meaning none.
    level.Delete();
    EXPECT_EQ(level.current, 0);
    level.Delete();
    EXPECT_EQ(level.GetCount(), 0);
    EXPECT_EQ(level.current, -1);
}

}  // namespace
}  // namespace Quenvaro
