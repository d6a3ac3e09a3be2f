/*
 * Builds shader libraries as raw bytes, reads them into CShaderFolder trees, and checks the trees
 * by walking, searching, editing and writing them back. The expected record layout lives in the
 * byte builders, so a change to the format must be made there as well as in the reader. A folder
 * remembers how far its walk has come, so GetFirstItem has to start a walk before GetNextItem can
 * go on with it.
 */
#include "shaders/shader_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shaders/shader.h"
#include "shaders/shader_bytes.h"
#include "shaders/shader_value.h"
#include "shaders/technique.h"

namespace Quenvaro {
namespace {

using namespace shader_bytes;

// shaders/
//   a (shader 1)
//   inner/
//     b (shader 2)
//     deeper/ c (technique 2)
//   empty/
//   d (value 2)
Bytes Library() {
    // A child is a folder flag, a kind and the record itself. Kind 1 is a technique and 2 a value;
    // ID 2 is given out three times on purpose, for the lookup test.
    return Folder(
        "shaders",
        {ShaderChild("a", 1, 0),
         FolderChild("inner", {ShaderChild("b", 2, 1), FolderChild("deeper", {{false, 1, Technique("c", 2, 1, 2)}})}),
         FolderChild("empty", {}),
         {false, 2, FloatValue("d", 2, kTypeFloat, {0.5f})}});
}

// The walk goes down into sub-folders but yields only their items, so Library() gives a, b, c, d
// and neither "inner" nor "empty". The position is kept in the folder, which is why it is taken by
// non-const reference.
std::vector<std::string> WalkNames(CShaderFolder& folder) {
    std::vector<std::string> names;
    for (CShaderBaseItem* item = folder.GetFirstItem(); item != nullptr; item = folder.GetNextItem()) {
        names.emplace_back(item->name.c_str());
    }
    return names;
}

TEST(ShaderFolder, LibraryIsReadToItsLastByteAndWrittenBack) {
    const Bytes bytes = Library();
    CShaderFolder folder;
    const auto end = ReadTree(bytes, folder);
    EXPECT_EQ(end.position, bytes.size());
    EXPECT_FALSE(end.damaged);
    EXPECT_EQ(folder.name, "shaders");
    ASSERT_EQ(folder.GetCount(), 4);
    EXPECT_TRUE(folder.GetChild(1)->IsFolder());
    EXPECT_EQ(folder.GetChild(1)->GetShaderParent(), &folder);
    EXPECT_EQ(folder.GetChild(1)->GetType(), -1);
    EXPECT_EQ(folder.GetChild(3)->GetType(), kShaderItemValue);
    EXPECT_EQ(WalkNames(folder), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(WriteTree(folder), bytes.bytes());
}

TEST(ShaderFolder, LookupsWalkDepthFirstAndKeepToTheirClass) {
    CShaderFolder folder;
    ReadTree(Library(), folder);
    // ID 2 is a shader in a sub-folder, a technique deeper still and a value after them: depth first, the shader.
    EXPECT_EQ(folder.FindItem(2)->name, "b");
    EXPECT_EQ(folder.FindShader(2)->name, "b");
    EXPECT_EQ(folder.FindTechnique(2)->name, "c");
    EXPECT_EQ(folder.FindValue(2)->name, "d");
    EXPECT_EQ(folder.FindTechnique(1), nullptr);  // ID 1 is a shader only
    EXPECT_EQ(folder.FindItem(3), nullptr);
    EXPECT_EQ(folder.FindItem(0), nullptr);

    // A lookup in the middle of a walk does not move it.
    EXPECT_EQ(folder.GetFirstItem()->name, "a");
    folder.FindItem(2);
    EXPECT_EQ(folder.GetNextItem()->name, "b");

    // The same ID resolves differently by what is asked for: GetValue looks among values and finds
    // d, GetFunction among shaders and finds b, and GetAddress takes the first item of any class,
    // also b.
    VARIABLE_ID reference{2};
    EXPECT_EQ(reference.GetValue(&folder)->name, "d");
    EXPECT_EQ(reference.GetFunction(&folder)->name, "b");
    EXPECT_EQ(VARIABLE_ID{2}.GetAddress(&folder)->name, "b");
    VARIABLE_ID missing{7};
    EXPECT_EQ(missing.GetAddress(&folder), nullptr);
    EXPECT_EQ(missing.GetValue(nullptr), nullptr);

    // Folders are not items: a tree of nothing but folders has no first item, and none of them
    // answers to ID 0.
    CShaderFolder hollow;
    ReadTree(Folder("", {FolderChild("x", {FolderChild("y", {})}), FolderChild("z", {})}), hollow);
    EXPECT_EQ(hollow.GetFirstItem(), nullptr);
    EXPECT_EQ(hollow.FindItem(0), nullptr);

    // ID 0 is still an ordinary ID, found as soon as an item carries it.
    CShaderFolder zero;
    ReadTree(Folder("", {ShaderChild("zero", 0, 0)}), zero);
    EXPECT_EQ(zero.FindItem(0)->name, "zero");
}

TEST(ShaderFolder, RecordsThatMakeNoSenseDamageTheStream) {
    struct Case {
        const char* what;
        Bytes bytes;
        // How many children the folder holds after the failure. Reading stops at the bad record,
        // so "unknown kind" keeps a and never reaches b, while a value of unknown type is already
        // in the folder when its data fails.
        int children;
    };
    const Case cases[] = {
        {"unknown kind", Folder("", {ShaderChild("a", 1, 0), {false, 3, Bytes()}, ShaderChild("b", 2, 0)}), 1},
        {"negative kind", Folder("", {{false, -1, Bytes()}}), 0},
        {"negative count", std::move(Header("").U32(0).I32(-2)), 0},
        {"count beyond the stream", std::move(Header("").U32(0).I32(1000)), 0},
        {"unknown value type", Folder("", {{false, 2, FloatValue("v", 1, 11, {})}}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CShaderFolder folder;
        const auto end = ReadTree(c.bytes, folder);
        EXPECT_TRUE(end.damaged);
        EXPECT_EQ(folder.GetCount(), c.children);
    }
}

// Gives depth folders in all, the leaf being the first: Nested(3) is f, f, leaf, with shader 1 in
// the leaf.
Bytes Nested(int depth) {
    Bytes inner = Folder("leaf", {ShaderChild("s", 1, 0)});
    for (int i = 1; i < depth; ++i) {
        inner = Folder("f", {{true, -1, inner}});
    }
    return inner;
}

TEST(ShaderFolder, NestingIsCappedFarAboveAnyLibrary) {
    CShaderFolder deep;
    auto end = ReadTree(Nested(CShaderFolder::kMaxDepth), deep);
    EXPECT_FALSE(end.damaged);
    EXPECT_EQ(deep.FindItem(1)->name, "s");

    CShaderFolder deeper;
    end = ReadTree(Nested(CShaderFolder::kMaxDepth + 1), deeper);
    EXPECT_TRUE(end.damaged);
    EXPECT_EQ(deeper.FindItem(1), nullptr);
}

TEST(ShaderFolder, TruncatedLibrariesEndCleanly) {
    const Bytes bytes = Library();
    // Cuts the library at each length short of the whole. The reader must not pass the cut, and
    // whatever tree it has built by then must still be walkable.
    for (size_t length = 0; length < bytes.size(); ++length) {
        CShaderFolder folder;
        const auto end = ReadTree(bytes, folder, length);
        EXPECT_LE(end.position, length);
        WalkNames(folder);
    }
}

TEST(ShaderFolder, EditingChildrenAndPaths) {
    CShaderFolder top;
    top.name = "top";
    auto inner_owned = std::make_unique<CShaderFolder>();
    inner_owned->name = "inner";
    // The folder takes over the unique_ptr, so a plain pointer is fetched before each move. It is
    // good only while the item stays in the tree.
    CShaderFolder* inner = inner_owned.get();
    EXPECT_EQ(top.AddItem(std::move(inner_owned), -1), 0);
    auto value = std::make_unique<CValue>();
    value->name = "v";
    CValue* v = value.get();
    inner->AddItem(std::move(value), -1);
    auto unnamed = std::make_unique<CShaderFolder>();
    CShaderFolder* nameless = unnamed.get();
    // Index 0 puts the nameless folder before v, which moves to index 1; -1 appends, and the 5
    // below is past the end of an empty folder yet still adds w.
    inner->AddItem(std::move(unnamed), 0);
    auto w_owned = std::make_unique<CValue>();
    w_owned->name = "w";
    CValue* w = w_owned.get();
    nameless->AddItem(std::move(w_owned), 5);

    EXPECT_EQ(CShaderFolder::GetPath(v), "top/inner/v");
    EXPECT_EQ(CShaderFolder::GetPath(w), "top/inner/w");  // a folder without a name adds nothing
    EXPECT_STREQ(v->GetPath(), "inner/v");                // the top folder is never part of a value's path
    EXPECT_STREQ(w->GetPath(), "inner//w");
    EXPECT_EQ(inner->GetItemIndex(v), 1);
    // GetItemIndex knows direct children only, and v is a grandchild of top.
    EXPECT_EQ(top.GetItemIndex(v), -1);
    // The static GetNextItem gives the next sibling, and null for the last child or a folder
    // without a parent.
    EXPECT_EQ(CShaderFolder::GetNextItem(nameless), v);
    EXPECT_EQ(CShaderFolder::GetNextItem(v), nullptr);
    EXPECT_EQ(CShaderFolder::GetNextItem(&top), nullptr);

    EXPECT_FALSE(inner->ToUp(0));
    EXPECT_FALSE(inner->ToDown(1));
    EXPECT_TRUE(inner->ToUp(1));
    EXPECT_EQ(inner->GetItemIndex(v), 0);
    EXPECT_TRUE(inner->ToDown(0));
    // Swaps children 0 and 1, so v comes first again and the nameless folder is the one deleted at
    // index 1. Its pointer and w are not to be used after that.
    inner->Exchange(0);
    EXPECT_EQ(inner->GetItemIndex(v), 0);
    inner->Exchange(1);  // no child after the last: nothing happens
    inner->DeleteItem(1);
    inner->DeleteItem(4);
    EXPECT_EQ(inner->GetCount(), 1);
    EXPECT_EQ(top.FindValue(0), v);
}

}  // namespace
}  // namespace Quenvaro
