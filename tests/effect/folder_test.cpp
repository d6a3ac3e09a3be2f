/*
 * Packs folder records by hand, reads them back through CFolder::Serialize, and checks where the
 * read stops, what the folder then holds and whether the stream counts as damaged. FolderBytes
 * makes the bytes and ReadFolder runs the read, keeping the folder beside the state the stream
 * ended in; a test sets the packer's fields before it calls Pack. The Folder tests use no stream:
 * they walk, edit and query a small Tree built in memory. Tests share no objects, so each can run
 * alone.
 */
#include <gtest/gtest.h>

#include "effect/emitter_template.h"
#include "effect/folder.h"
#include "items/camera_item.h"
#include "items/graphics_items.h"
#include "items/physics_items.h"
#include "support/effect_builder.h"
#include "support/test_bytes.h"

namespace Quenvaro::testing {
namespace {

using test_bytes::ReadEnd;
using test_bytes::ReadWith;

/// A folder record packed by hand: the header, then either the bare child count of the oldest form or the
/// marker, the version, the blocks that version stores, the two flags and the count; then the children, each
/// its type byte and its record as the effect builder writes it.
struct FolderBytes {
    // False packs the oldest form: the count follows the header directly, and version, common and
    // animated are then not written at all.
    bool marker = true;
    uint32_t version = 4;
    bool animated = true;
    ItemBlockRecord common;
    std::vector<ItemRecord> children;
    /// A count stored in place of the number of children.
    std::optional<int32_t> stored_count;
    /// A type byte stored in place of the last child's.
    std::optional<uint8_t> last_type;

    // The values differ from what a folder has when its record lacks the block, so a skipped block
    // shows up: icon 5 against -1, for example.
    FolderBytes() {
        common.icon = 5;
        common.sorting_mode = 1;
        common.x = 5;
        common.y = 6;
        common.picture_scale = 2.0f;
        common.placement = {1, 2, 3, 4};
    }

    std::vector<uint8_t> Pack() const {
        ByteWriter out;
        // The words 2 and 9 come back as the folder's sub_version and id, which the tests check.
        out.U32(0xFFFFFFFF).U32(0).U32(2).U32(9).U32(0).Text("folder").Bool(false);
        // Only the number is replaced; the loop below still writes the real children, so count and
        // content can be made to disagree.
        const int32_t count = stored_count.value_or(static_cast<int32_t>(children.size()));
        if (marker) {
            out.I32(0x1B4DA8).U32(version);
            // Versions from 5 up are packed like version 1, with neither block. Version 9
            // therefore gives layout 1 and goes straight to the flags, while version 4 writes both
            // blocks.
            const uint32_t layout = version >= 5 ? 1 : version;
            if (layout >= 2) {
                WriteItemBlock(out, common);
            }
            if (layout >= 3) {
                WriteSecondBlock(out, common);
            }
            // The second flag is stored as true in every marked form, so a false second_flag after
            // reading means the flags were never reached.
            out.Bool(animated).Bool(true);
        }
        out.I32(count);
        for (size_t i = 0; i < children.size(); ++i) {
            const bool last = i + 1 == children.size();
            // last_type changes the type byte alone; the child's record still follows it. With no
            // children it has no effect.
            out.U8(last && last_type ? *last_type : children[i].ChildType());
            WriteItem(out, children[i]);
        }
        return out.Take();
    }
};

// The folder is read in place because its children keep a pointer to it as their parent; moving or
// copying this object would leave those pointers on the old address.
struct ReadFolder {
    CFolder folder;
    ReadEnd end;

    explicit ReadFolder(const std::vector<uint8_t>& bytes) {
        end = ReadWith(bytes, [&](CKyrelStream& stream) { folder.Serialize(stream, false); });
    }
};

// Clearing the types leaves a template without particle types, which keeps the child record short.
// Template(1) is named "t1".
TemplateRecord Template(uint32_t id, bool is_3d = false) {
    TemplateRecord item = TemplateRecord::Fountain(id, "t" + std::to_string(id));
    item.is_3d = is_3d;
    item.types.clear();
    return item;
}

TEST(FolderRecord, EveryFormReadsToItsLastByte) {
    struct Case {
        bool marker;
        uint32_t version;
        bool item_block;
        bool second_block;
        bool flags;
    };
    // Each row gives the stored form, then which parts the reader should find in it. Versions 5
    // and 9 expect the same as version 1: flags but no blocks.
    for (const Case& c :
         {Case{false, 0, false, false, false}, Case{true, 1, false, false, true}, Case{true, 2, true, false, true},
          Case{true, 3, true, true, true}, Case{true, 4, true, true, true}, Case{true, 5, false, false, true},
          Case{true, 9, false, false, true}}) {
        SCOPED_TRACE(::testing::Message() << c.marker << " " << c.version);
        FolderBytes packed;
        packed.marker = c.marker;
        packed.version = c.version;
        // The camera travels in the second block, so 4 is expected for versions 3 and 4 only; the
        // other forms leave 0xFFFFFFFF.
        packed.common.camera = 4;
        packed.children.emplace_back(Template(1));
        const std::vector<uint8_t> bytes = packed.Pack();
        ReadFolder read(bytes);
        ASSERT_FALSE(read.end.damaged);
        // Stopping exactly at the end shows that no stored block was skipped and no absent one was
        // read. It is fatal because the field checks below mean nothing after a misaligned read.
        ASSERT_EQ(read.end.position, bytes.size());
        // A folder holds version 4 after reading, whichever form it came from, even a stored 9.
        EXPECT_EQ(read.folder.folder_version, 4u);
        EXPECT_EQ(read.folder.sub_version, 2u);
        EXPECT_EQ(read.folder.id, 9u);
        EXPECT_EQ(read.folder.icon_index, c.item_block ? 5 : -1);
        EXPECT_EQ(read.folder.camera, c.second_block ? 4u : 0xFFFFFFFFu);
        EXPECT_EQ(read.folder.animated, c.flags);
        EXPECT_EQ(read.folder.second_flag, c.flags);
        ASSERT_EQ(read.folder.GetChildCount(), 1);
        EXPECT_TRUE(read.folder.GetChild(0)->IsParticleSystem());
        EXPECT_EQ(read.folder.GetChild(0)->parent, &read.folder);
    }
}

// Every child type makes its own kind of item, and each is read to its end.
TEST(FolderRecord, ChildTypesMakeTheirItems) {
    FolderBytes packed;
    packed.children.emplace_back(Template(1));
    // A folder inside the folder must end on its own last byte, or the type byte of the next child
    // would be taken from the wrong place.
    FolderRecord inner;
    inner.name = "inner";
    inner.children.emplace_back(Template(2));
    packed.children.emplace_back(inner);
    packed.children.emplace_back(ObstacleRecord{});
    packed.children.emplace_back(WindRecord{});
    packed.children.emplace_back(CameraItemRecord{});
    // These four follow five other children, which makes nine in all and puts the graphics kinds
    // at indexes 5 to 8 in this order.
    for (int kind : {kGraphicsPicture, kGraphicsVideo, kGraphicsText, kGraphicsModel}) {
        packed.children.emplace_back(GraphicsRecord::Make(kind, 10 + static_cast<uint32_t>(kind), "g"));
    }
    const std::vector<uint8_t> bytes = packed.Pack();
    ReadFolder read(bytes);
    ASSERT_FALSE(read.end.damaged);
    ASSERT_EQ(read.end.position, bytes.size());
    ASSERT_EQ(read.folder.GetChildCount(), 9);
    const CFolder& f = read.folder;
    EXPECT_TRUE(f.GetChild(0)->IsParticleSystem());
    EXPECT_TRUE(f.GetChild(1)->IsFolder());
    EXPECT_TRUE(f.GetChild(2)->IsObstacle());
    EXPECT_TRUE(f.GetChild(3)->IsWind());
    EXPECT_TRUE(f.GetChild(4)->IsCamera());
    EXPECT_TRUE(f.GetChild(5)->IsPicture());
    EXPECT_TRUE(f.GetChild(6)->IsVideo());
    EXPECT_TRUE(f.GetChild(7)->IsText());
    EXPECT_TRUE(f.GetChild(8)->IsModel());
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(f.GetChild(i)->parent, &f);
    }
    // The grandchild points to the inner folder, not to the outer one whose read created it.
    EXPECT_EQ(static_cast<CFolder*>(f.GetChild(1))->GetChild(0)->parent, f.GetChild(1));
}

// Up to version 3 an animated folder hands its sorting mode to its templates.
TEST(FolderRecord, OldAnimatedFoldersShareTheirSortingMode) {
    struct Case {
        uint32_t version;
        bool animated;
        int expected;
    };
    // The packed folder has sorting mode 1 and the template starts at 0. A 1 on the template can
    // thus only come from the folder, and just the first row, version 3 and animated, hands it
    // down.
    for (const Case& c : {Case{3, true, 1}, Case{4, true, 0}, Case{3, false, 0}}) {
        SCOPED_TRACE(c.version);
        FolderBytes packed;
        packed.version = c.version;
        packed.animated = c.animated;
        packed.children.emplace_back(Template(1));
        ReadFolder read(packed.Pack());
        EXPECT_EQ(static_cast<CParticleSystemLib*>(read.folder.GetChild(0))->sorting_mode, c.expected);
    }
}

TEST(FolderRecord, StartValuesAndPictureOfTheFolder) {
    // With children the start values come from the folder's tracks; without, they stay as stored.
    for (bool with_child : {false, true}) {
        FolderBytes packed;
        if (with_child) {
            packed.children.emplace_back(Template(1));
        }
        ReadFolder read(packed.Pack());
        // The record stores x 5 and y 6 in both rounds. Without a child they survive; with one,
        // the folder's tracks replace them and give 0.
        EXPECT_EQ(read.folder.start_position_2d.x, with_child ? 0 : 5);
        EXPECT_EQ(read.folder.start_position_2d.y, with_child ? 0 : 6);
    }
    // A folder that is not animated has no background picture.
    for (bool animated : {false, true}) {
        FolderBytes packed;
        packed.animated = animated;
        ReadFolder read(packed.Pack());
        // Both rounds pack the same block with scale 2 and placement 1, 2, 3, 4, so the zeros are
        // the reader's doing. Width is the first placement number and centre_y the last.
        EXPECT_EQ(read.folder.picture_scale, animated ? 2.0f : 0.0f);
        EXPECT_EQ(read.folder.picture_frame.width, animated ? 1 : 0);
        EXPECT_EQ(read.folder.picture_frame.centre_y, animated ? 4 : 0);
    }
}

TEST(FolderRecord, DamagedRecordsEndTheFolder) {
    // A type byte that names no item.
    {
        FolderBytes packed;
        packed.children.emplace_back(Template(1));
        packed.children.emplace_back(Template(2));
        packed.last_type = 9;
        ReadFolder read(packed.Pack());
        EXPECT_TRUE(read.end.damaged);
        // The first child, read before the bad type byte, stays in the folder; the second is not
        // added.
        EXPECT_EQ(read.folder.GetChildCount(), 1);
    }
    // Counts that are negative or more than the stream holds.
    for (int32_t count : {-1, 1 << 30}) {
        FolderBytes packed;
        packed.stored_count = count;
        ReadFolder read(packed.Pack());
        EXPECT_TRUE(read.end.damaged);
        EXPECT_EQ(read.folder.GetChildCount(), 0);
    }
    // Folders nested far deeper than any effect damage the stream; shallow ones are read whole.
    const auto nested = [](int depth) {
        ByteWriter out;
        for (int i = 0; i < depth; ++i) {
            // Each level uses the short header and the oldest form, with one child that is again a
            // folder. The line after the loop closes the chain with a childless one, so depth 200
            // makes 201 folders.
            out.U32(0).Text("f").Bool(false).I32(1).U8(CFolder::kChildFolder);
        }
        out.U32(0).Text("f").Bool(false).I32(0);
        return out.Take();
    };
    {
        const std::vector<uint8_t> bytes = nested(200);
        ReadFolder read(bytes);
        EXPECT_FALSE(read.end.damaged);
        EXPECT_EQ(read.end.position, bytes.size());
    }
    {
        ReadFolder read(nested(100000));
        // Only the damage is checked for the deep chain; where the read gives up is left open.
        EXPECT_TRUE(read.end.damaged);
    }
}

TEST(FolderRecord, TruncatedRecordsEndCleanly) {
    FolderBytes packed;
    packed.children.emplace_back(Template(1));
    packed.children.emplace_back(ObstacleRecord{});
    const std::vector<uint8_t> bytes = packed.Pack();
    // Every cut within the first 200 bytes is tried, then every ninth: 199, 200, 209, 218. The
    // full length is never reached, as whole records are covered above.
    for (size_t length = 0; length < bytes.size(); length += length < 200 ? 1 : 9) {
        CFolder folder;
        const ReadEnd end = ReadWith(
            bytes, [&](CKyrelStream& stream) { folder.Serialize(stream, false); }, length);
        // A read may stop early but must not claim bytes beyond the cut. The damage flag is not
        // checked here.
        ASSERT_LE(end.position, length);
    }
}

/// A tree built by hand: root { a(template), sub { b(template), wind }, empty {}, c(template) }.
struct Tree {
    // Owns every item below it. The pointers that follow only observe, so one is valid just as
    // long as its item stays in the tree or is held by the test.
    CFolder root;
    CParticleSystemLib* a;
    CFolder* sub;
    CParticleSystemLib* b;
    CItem* wind;
    CFolder* empty;
    CParticleSystemLib* c;

    Tree() {
        a = Add<CParticleSystemLib>(root);
        sub = Add<CFolder>(root);
        b = Add<CParticleSystemLib>(*sub);
        wind = Add<CWind>(*sub);
        empty = Add<CFolder>(root);
        c = Add<CParticleSystemLib>(root);
    }

    template <class Item>
    static Item* Add(CFolder& folder) {
        auto item = std::make_unique<Item>();
        // Taken before the move, which leaves the unique_ptr null. The index -1 appends, so
        // children keep the order of the Add calls.
        Item* added = item.get();
        folder.AddItem(std::move(item), -1);
        return added;
    }
};

TEST(Folder, WalksInPreOrder) {
    Tree tree;
    std::vector<CItem*> templates;
    // The next call takes no argument because the folder remembers where its walk stands; a new
    // walk has to begin with the first call.
    for (CParticleSystemLib* t = tree.root.GetFirstParticleSystem(); t != nullptr;
         t = tree.root.GetNextParticleSystem()) {
        templates.push_back(t);
    }
    EXPECT_EQ(templates, (std::vector<CItem*>{tree.a, tree.b, tree.c}));
    std::vector<CItem*> objects;
    for (CItem* item = tree.root.GetFirstObject(); item != nullptr; item = tree.root.GetNextObject()) {
        objects.push_back(item);
    }
    // The folders sub and empty are passed over, but the walk still enters sub and finds the wind
    // there.
    EXPECT_EQ(objects, (std::vector<CItem*>{tree.a, tree.b, tree.wind, tree.c}));
    // A walk of a subfolder stays inside it.
    EXPECT_EQ(tree.sub->GetFirstParticleSystem(), tree.b);
    EXPECT_EQ(tree.sub->GetNextParticleSystem(), nullptr);
    EXPECT_EQ(CFolder::GetNextItem(tree.a), tree.sub);
    EXPECT_EQ(CFolder::GetNextItem(tree.c), nullptr);
    EXPECT_EQ(CFolder::GetNextItem(&tree.root), nullptr);
}

TEST(Folder, EditsTheChildList) {
    Tree tree;
    CFolder& root = tree.root;
    EXPECT_EQ(root.GetItemIndex(tree.empty), 2);
    // The children go from a, sub, empty, c to a, empty, sub, c. Moving the first one up or the
    // last one down is refused.
    EXPECT_TRUE(root.ToUp(2));
    EXPECT_EQ(root.GetItemIndex(tree.empty), 1);
    EXPECT_FALSE(root.ToUp(0));
    EXPECT_FALSE(root.ToDown(3));
    EXPECT_TRUE(root.ToDown(0));
    EXPECT_EQ(root.GetChild(0), tree.empty);
    // Swaps the child at the index with the next one: empty, a, sub, c becomes a, empty, sub, c.
    root.Exchange(0);
    EXPECT_EQ(root.GetChild(0), tree.a);
    // Ownership passes to the caller, so c survives its removal and can be put back at the front.
    std::unique_ptr<CItem> taken = root.DeleteItemButSaveIt(3);
    EXPECT_EQ(taken.get(), tree.c);
    EXPECT_EQ(root.AddItem(std::move(taken), 0), 0);
    EXPECT_EQ(root.GetChild(0), tree.c);
    // An index past the end appends, and the result is the place actually used: 4, after four
    // children.
    EXPECT_EQ(root.AddItem(std::make_unique<CFolder>(), 99), 4);
    root.DeleteItem(4);
    // An index out of range is ignored, so the count stays at 4.
    root.DeleteItem(-1);
    EXPECT_EQ(root.GetChildCount(), 4);
    // Only direct children are searched; b lies inside sub.
    EXPECT_EQ(root.GetItemIndex(tree.b), -1);
}

TEST(Folder, IconsAndThreeD) {
    Tree tree;
    EXPECT_EQ(tree.root.GetIcon(), 0);
    EXPECT_EQ(tree.root.GetIconOpened(), 1);
    tree.root.SetAnimation(true);
    EXPECT_EQ(tree.root.GetIcon(), 2);
    EXPECT_EQ(tree.root.GetIconOpened(), 3);
    // An icon set on the folder wins over the animation's pair, and the opened icon is the next
    // number: 6 and 7.
    tree.root.icon_index = 6;
    EXPECT_EQ(tree.root.GetIcon(), 6);
    EXPECT_EQ(tree.root.GetIconOpened(), 7);

    tree.a->icon_index = 4;
    tree.b->icon_index = 8;
    // The offset reaches nested items but skips those without an icon: 4 becomes 14, 8 becomes 18,
    // and -1 stays.
    tree.root.OffsetIconIndex(10);
    EXPECT_EQ(tree.a->icon_index, 14);
    EXPECT_EQ(tree.b->icon_index, 18);
    EXPECT_EQ(tree.c->icon_index, -1);
    std::vector<CItem*> items;
    std::vector<int> icons;
    // With the limit 15, b at 18 is listed, while a at 14 is not and loses its icon, going back to
    // -1.
    tree.root.CollectIconToList(items, icons, 15);
    EXPECT_EQ(items, (std::vector<CItem*>{tree.b}));
    EXPECT_EQ(icons, (std::vector<int>{18}));
    EXPECT_EQ(tree.a->icon_index, -1);

    EXPECT_FALSE(tree.root.Is3d());
    // One template deep in the tree is enough: b makes sub and root 3D, and the childless folder
    // stays 2D.
    tree.b->target_exclusion = true;
    EXPECT_TRUE(tree.root.Is3d());
    EXPECT_TRUE(tree.sub->Is3d());
    EXPECT_FALSE(tree.empty->Is3d());
}

}  // namespace
}  // namespace Quenvaro::testing
