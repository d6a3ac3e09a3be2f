/*
 * Checks the fixed tables of blending modes, texture addressing and filters, and the stored form
 * of a filter record. The tables are shared instances reached through GetInstance, though a
 * blending table can also be made separately and refilled. Entry takes a position, while Find
 * takes an ID and answers -1 when no entry has it.
 */
#include "materials/render_state_names.h"

#include <gtest/gtest.h>

#include <string>

#include "animation/track_bytes.h"

namespace Quenvaro {
namespace {

TEST(RenderStateNames, BlendingTableHoldsTheFourModes) {
    const Blending& table = Blending::GetInstance();
    EXPECT_EQ(&table, &Blending::GetInstance());
    ASSERT_EQ(table.GetCount(), 4);
    struct Row {
        const char* name;
        bool blended;
        bool uses_alpha;
    };
    const Row rows[] = {{"Normal", true, true}, {"Add", true, false}, {"Opacity", false, false}, {"Mask", false, true}};
    // Number and mode both equal the position, so the order of the rows is part of what is
    // checked: moving an entry would change what a stored index means.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const BLEND_DATA& entry = table.Entry(i);
        EXPECT_EQ(entry.name, rows[i].name);
        EXPECT_EQ(entry.number, i);
        EXPECT_EQ(entry.mode, i);
        EXPECT_EQ(entry.blended, rows[i].blended);
        EXPECT_EQ(entry.uses_alpha, rows[i].uses_alpha);
    }
    // A stored index the table does not have reads as the first mode.
    EXPECT_EQ(&table.Entry(4), &table.Entry(0));
    EXPECT_EQ(&table.Entry(-1), &table.Entry(0));

    // A table of its own, emptied and refilled; the emptied one answers what a new entry holds.
    Blending own;
    own.Clear();
    EXPECT_EQ(own.GetCount(), 0);
    // With no first entry left to fall back on, Entry must still return something readable at any
    // index.
    EXPECT_EQ(own.Entry(2).name, "");
    EXPECT_EQ(own.Entry(2).number, 0);
    EXPECT_TRUE(own.Entry(2).blended);
    EXPECT_TRUE(own.Entry(2).uses_alpha);
    own.CreateStandardBlending();
    EXPECT_EQ(own.GetCount(), 4);
    EXPECT_EQ(own.Entry(3).name, "Mask");
}

TEST(RenderStateNames, AddressingAndFiltersAreFoundById) {
    const Taddress& address = Taddress::GetInstance();
    EXPECT_EQ(address.GetCount(), 4);
    EXPECT_EQ(address.Find(2), 2);
    EXPECT_EQ(address.GetName(2), "Clamp");
    EXPECT_EQ(address.GetName(3), "Border");
    EXPECT_EQ(address.Find(4), -1);

    const Tfilter& filter = Tfilter::GetInstance();
    EXPECT_EQ(filter.GetCount(), 6);
    EXPECT_EQ(filter.Find(5), 5);
    EXPECT_EQ(filter.Entry(5).name, "GAUSSIANQUAD");
    EXPECT_EQ(filter.Entry(3).name, "ANISOTROPIC");
    EXPECT_EQ(filter.Entry(3).second_word, 3);
    // A search does not fall back to the first entry as Blending's Entry does, so callers have to
    // handle -1.
    EXPECT_EQ(filter.Find(7), -1);
}

TEST(RenderStateNames, FilterRecordStoresFirstNameSecondId) {
    // The three numbers differ, so two fields swapped in writing or reading cannot go unnoticed.
    // The ID comes last, after the second word.
    FILTER_DATA filter;
    filter.first_word = 7;
    filter.name = "LINEAR";
    filter.second_word = 2;
    filter.id = 9;
    track_bytes::Bytes expected;
    expected.I32(7).Text("LINEAR").I32(2).I32(9);
    EXPECT_EQ(track_bytes::Write(filter), expected.bytes());

    FILTER_DATA back;
    const auto end = track_bytes::Read(expected.bytes(), back);
    EXPECT_EQ(end.position, expected.size());
    EXPECT_EQ(back.first_word, 7);
    EXPECT_EQ(back.name, "LINEAR");
    EXPECT_EQ(back.second_word, 2);
    EXPECT_EQ(back.id, 9);
}

}  // namespace
}  // namespace Quenvaro
