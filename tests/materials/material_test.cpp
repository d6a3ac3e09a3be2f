/*
 * Checks how a material and a list of materials are read from bytes, written back, copied and
 * edited. Serialized forms are put together with the material_bytes helpers and go through
 * track_bytes::Read, whose result tells the position reached and whether the data was damaged. The
 * layer tests fill a material through CreateFromTexture, which appends one layer per call. The
 * manager tests hand over owned materials and look them up by ID, name, address or position.
 */
#include "materials/material.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "materials/material_bytes.h"
#include "materials/material_manager.h"
#include "materials/track_material.h"
#include "resources/picture_list.h"

namespace Quenvaro {
namespace {

using namespace material_bytes;

// The timeline that the reading tests share. Its one layer sits in part 2, so a reader that loses
// its place inside the layer shows up as a wrong part_index.
Bytes OneLayerTimeline() {
    LayerFields layer;
    layer.data.part = 2;
    return TimelineMaterial({LayerEntry(layer)});
}

TEST(Material, EveryVersionIsReadToItsLastByte) {
    struct Case {
        int version;
        int carried_word;
        bool percent_units;
    };
    // Versions 0 and 1 predate the percent-units flag, which then reads false though a new material has it.
    const Case cases[] = {{0, 0, false}, {1, 9, false}, {2, 9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const Bytes bytes = Material(c.version, 17, "glow", OneLayerTimeline(), true, false);
        CMaterial material;
        // The flag starts out true, so finding it false afterwards shows that reading set it, for
        // the old versions that lack it as well as for version 2, which stores false here.
        EXPECT_TRUE(material.percent_units);
        const auto end = track_bytes::Read(bytes.bytes(), material);
        // In a list the next material begins where this one ends, so the position must be exact:
        // one field too many or too few would shift all that follows.
        EXPECT_EQ(end.position, bytes.size());
        EXPECT_FALSE(end.damaged);
        EXPECT_EQ(material.version, 2);
        EXPECT_EQ(material.id, 17u);
        EXPECT_EQ(material.name, "glow");
        EXPECT_EQ(material.carried_width, 64.0f);
        EXPECT_EQ(material.carried_height, 32.0f);
        EXPECT_EQ(material.carried_count, 12);
        EXPECT_EQ(material.carried_word, c.carried_word);
        EXPECT_TRUE(material.single_frame_type);
        EXPECT_EQ(material.percent_units, c.percent_units);
        ASSERT_EQ(material.GetLayerCount(), 1);
        EXPECT_EQ(material.GetData(0)->part_index, 2);
        EXPECT_EQ(material.GetData(1), nullptr);
        EXPECT_EQ(material.GetPictureList(1), nullptr);
    }
    // The round trip uses version 2 because that is the version a material has after any of the
    // reads above.
    const Bytes current = Material(2, 3, "m", OneLayerTimeline(), false, true);
    CMaterial material;
    track_bytes::Read(current.bytes(), material);
    EXPECT_TRUE(material.percent_units);
    EXPECT_EQ(track_bytes::Write(material), current.bytes());
}

TEST(Material, CopyTakesAllButTheFirstCarriedWord) {
    CMaterial source;
    source.name = "s";
    source.id = 4;
    source.carried_word = 8;
    source.carried_count = 60;
    source.single_frame_type = true;
    source.percent_units = false;
    source.CreateFromTexture(nullptr);
    // CreateFromTexture has just cleared both, so they are set again for the copy to have
    // something to take.
    source.name = "s";
    source.id = 4;
    CMaterial copy;
    copy = source;
    EXPECT_EQ(copy.name, "s");
    EXPECT_EQ(copy.id, 4u);
    // The target keeps its own 0 instead of taking the source's 8.
    EXPECT_EQ(copy.carried_word, 0);
    EXPECT_EQ(copy.carried_count, 60);
    EXPECT_TRUE(copy.single_frame_type);
    EXPECT_FALSE(copy.percent_units);
    ASSERT_EQ(copy.GetLayerCount(), 1);
    // The copy holds a layer object of its own, so changing a layer of one material leaves the
    // other alone.
    EXPECT_NE(copy.GetLayer(0), source.GetLayer(0));

    // Making a layer from pictures forgets name and ID, and copies the pictures.
    CPictureListLib pictures;
    pictures.InsertFromFiler(std::make_unique<Filer>(), -1);
    copy.CreateFromTexture(&pictures);
    EXPECT_EQ(copy.name, "");
    EXPECT_EQ(copy.id, CMaterial::kNoId);
    ASSERT_EQ(copy.GetLayerCount(), 2);
    EXPECT_EQ(copy.GetLayer(1)->GetPictureCount(), 1);
    EXPECT_EQ(pictures.GetOwnCount(), 1);
}

// With a bound of 8, 5 is reported once though two layers use it, 9 is too large, 1 belongs to the
// layer disabled below and -3 is negative. That leaves 2 and 5, in ascending order although 5 came
// first.
TEST(Material, UsedPartsAreTheHeadsPartsBelowTheBound) {
    CMaterial material;
    const int parts[] = {5, 2, 5, 9, 1, -3};
    for (int part : parts) {
        CPictureListLib pictures;
        pictures.InsertFromFiler(std::make_unique<Filer>(), -1);
        material.CreateFromTexture(&pictures)->data.part_index = part;
    }
    material.GetLayer(4)->enabled = false;
    int out[8] = {};
    ASSERT_EQ(material.GetUsedParts(8, out), 2);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 5);
}

TEST(MaterialManager, ListIsReadToItsLastByte) {
    Bytes bytes;
    bytes.I32(3).I32(2).Append(Material(2, 0, "a", OneLayerTimeline())).Append(Material(1, 5, "b", OneLayerTimeline()));
    CMaterialManager manager;
    const auto end = track_bytes::Read(bytes.bytes(), manager);
    EXPECT_EQ(end.position, bytes.size());
    EXPECT_FALSE(end.damaged);
    // The leading word of 3 is read past but not kept as the version.
    EXPECT_EQ(manager.version, 0);
    ASSERT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.GetMaterial(5)->name, "b");
    EXPECT_EQ(manager.GetMaterialByName("a")->id, 0u);
    // GetMaterial goes by ID, not by position: position 1 holds ID 5, so ID 1 finds nothing.
    EXPECT_EQ(manager.GetMaterial(1), nullptr);
    EXPECT_EQ(manager.GetIndexByAddress(manager.GetMaterial(5)), 1);

    Bytes empty;
    empty.I32(0).I32(0);
    // The same manager is read into again, so a count of 0 also shows that the two earlier
    // materials were dropped.
    EXPECT_EQ(track_bytes::Read(empty.bytes(), manager).position, 8u);
    EXPECT_EQ(manager.GetCount(), 0);

    // The smallest materials there are, of the oldest form without layers, fill the stream exactly: the count
    // check before reading must let them through.
    Bytes smallest;
    smallest.I32(0)
        .I32(2)
        .Append(Material(0, 1, "", TimelineMaterial({})))
        .Append(Material(0, 2, "", TimelineMaterial({})));
    const auto end_smallest = track_bytes::Read(smallest.bytes(), manager);
    EXPECT_EQ(end_smallest.position, smallest.size());
    EXPECT_FALSE(end_smallest.damaged);
    EXPECT_EQ(manager.GetCount(), 2);
}

TEST(MaterialManager, AbsurdCountsAreRefusedWithoutAllocating) {
    // One material follows each count. The large counts ask for more than those bytes can hold,
    // the others are negative. The list must stay empty, without even the one material that could
    // have been read.
    for (int count : {-1, INT32_MIN, 1000000, INT32_MAX}) {
        SCOPED_TRACE(count);
        Bytes bytes;
        bytes.I32(0).I32(count).Append(Material(2, 0, "a", OneLayerTimeline()));
        CMaterialManager manager;
        const auto end = track_bytes::Read(bytes.bytes(), manager);
        EXPECT_TRUE(end.damaged);
        EXPECT_EQ(manager.GetCount(), 0);
    }
}

TEST(MaterialManager, TruncatedListsEndCleanly) {
    Bytes bytes;
    bytes.I32(0).I32(2).Append(Material(2, 0, "a", OneLayerTimeline())).Append(Material(0, 1, "b", OneLayerTimeline()));
    // Each length short of the whole list is tried, so the cut falls at every possible byte.
    // Reading must stop within the given length and may keep whatever materials it reached, up to
    // the two announced.
    for (size_t length = 0; length < bytes.size(); ++length) {
        CMaterialManager manager;
        const auto end = track_bytes::Read(bytes.bytes(), manager, length);
        EXPECT_LE(end.position, length);
        EXPECT_LE(manager.GetCount(), 2);
    }
}

TEST(MaterialManager, AddTakesTheSmallestFreeId) {
    struct Case {
        std::vector<uint32_t> ids;
        uint32_t added;
    };
    // A gap is filled before the numbers go on: 0, 1, 3 gives 2, and 1, 2 gives 0. Without a gap
    // the next number follows, so 0, 1 gives 2, and an empty list starts at 0.
    const Case cases[] = {{{0, 1, 3}, 2}, {{1, 2}, 0}, {{}, 0}, {{0, 1}, 2}};
    for (const Case& c : cases) {
        CMaterialManager manager;
        for (uint32_t id : c.ids) {
            auto material = std::make_unique<CMaterial>();
            material->id = id;
            manager.Add(std::move(material));
        }
        // Add numbers each material, so the IDs are set again afterwards.
        for (size_t i = 0; i < c.ids.size(); ++i) {
            manager.GetAt(static_cast<int>(i))->id = c.ids[i];
        }
        EXPECT_EQ(manager.Add(std::make_unique<CMaterial>()), c.added);
        // The new material goes to the end of the list, even when its ID fills a gap further down.
        EXPECT_EQ(manager.GetAt(manager.GetCount() - 1)->id, c.added);
    }
}

TEST(MaterialManager, RemovingKeepsOrDeletesTheMaterial) {
    CMaterialManager manager;
    manager.Add(std::make_unique<CMaterial>());
    manager.Add(std::make_unique<CMaterial>());
    manager.Add(std::make_unique<CMaterial>());
    CMaterial* middle = manager.GetAt(1);
    // Ownership passes to the caller. The returned pointer must be kept, or the material is
    // deleted at the end of the statement.
    std::unique_ptr<CMaterial> kept = manager.DeleteByIndexButSaveIt(1);
    EXPECT_EQ(kept.get(), middle);
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.GetIndexByAddress(middle), -1);
    // Two materials remain at positions 0 and 1, so 2 is out of range and gives an empty pointer.
    EXPECT_EQ(manager.DeleteByIndexButSaveIt(2), nullptr);
    manager.DeleteByIndex(0);
    manager.DeleteByIndex(-1);
    ASSERT_EQ(manager.GetCount(), 1);
    // The material left is the third one added, still with ID 2: removal moves positions but does
    // not renumber, and position -1 removed nothing.
    EXPECT_EQ(manager.GetAt(0)->id, 2u);
}

}  // namespace
}  // namespace Quenvaro
