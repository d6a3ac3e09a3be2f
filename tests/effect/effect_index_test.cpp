/*
 * Packs effect indexes byte by byte, reads them with EmAT::Serialize and checks the resulting
 * tree, its path lookups, its searches and what it writes back. IndexBytes appends records in
 * stream order, so a test must call its methods in the order the reader consumes them: a folder,
 * its children, then the folder's end. Read runs the reader over those bytes and leaves the tree,
 * the end position and the damage flag in a ReadIndex. Most lookup and search tests share the
 * small tree of SmallIndex, while tests of old layouts, attached entries and bad counts pack their
 * own.
 */
#include "effect/effect_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::ByteWriter;

// Stands after the name, where the oldest entry layout has its offset, and so tells a versioned
// entry from an old one.
constexpr uint32_t kEntryMarker = 0xFFFFFFFF;
// Stands where the old folder layout has its child count. Any other value there is taken as that
// count.
constexpr int32_t kFolderMarker = 0x1B4DA8;

/// Index records packed as the layout stores them.
struct IndexBytes {
    ByteWriter out;

    // Writes only the number of attached entries. The caller must append that many entries
    // straight after, or the reader takes the next record's bytes for them.
    IndexBytes& Entry(const std::string& name, int kind, uint32_t offset, int attached = 0) {
        out.Text(name).U32(kEntryMarker).I32(2).I32(kind).U32(offset).I32(attached);
        return *this;
    }
    // Nothing but name and offset: the reader has to supply kind, version and an empty attached
    // list itself.
    IndexBytes& OldEntry(const std::string& name, uint32_t offset) {
        out.Text(name).U32(offset);
        return *this;
    }
    /// A folder's own entry and folder part, up to its children.
    IndexBytes& Folder(const std::string& name, int children, bool animate = false, bool second = false, int kind = 0) {
        // The child count is written as given and not checked against what follows, which lets the
        // damage tests claim children that are not there. A well-formed folder needs one Child
        // call and one record per child, then EndFolder.
        Entry(name, kind, 1000);
        out.I32(kFolderMarker).U32(1).Bool(animate).Bool(second).I32(children);
        return *this;
    }
    // The camera word comes after the last child, so nested folders close innermost first. The
    // default is also the value a folder without a stored camera ends up with.
    IndexBytes& EndFolder(uint32_t camera = 0xFFFFFFFF) {
        out.U32(camera);
        return *this;
    }
    // Precedes each child record: true for an entry, false for a folder. The root has no such flag
    // because nothing holds it.
    IndexBytes& Child(bool is_entry) {
        out.Bool(is_entry);
        return *this;
    }
    std::vector<uint8_t> Take() { return out.Take(); }
};

// Filled in place and passed by reference, because the root's parent and current folder point at
// the index member itself; a copy would still point at the first one.
struct ReadIndex {
    EmAT index;
    uint32_t position = 0;
    bool damaged = false;
};

// Copies position and damage out before the stream goes. The index is passed as its own parent,
// which makes the root the top of the tree.
void Read(ReadIndex& read, const std::vector<uint8_t>& bytes) {
    CKyrelStreamMemory stream;
    stream.Open(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), kStreamRead);
    read.index.Serialize(stream, &read.index);
    read.position = stream.GetPosition();
    read.damaged = stream.IsDamaged();
}

/// The root holds folder A (holding entry E, an animated folder C and entry G of kind 3) and entry F.
std::vector<uint8_t> SmallIndex() {
    IndexBytes b;
    b.Folder("", 2);
    b.Child(false).Folder("A", 3);
    b.Child(true).Entry("E", 1, 500);
    // C closes before G is added, so G becomes A's third child and 77 belongs to C alone.
    b.Child(false).Folder("C", 0, true).EndFolder(77);
    b.Child(true).Entry("G", 3, 600);
    b.EndFolder();
    b.Child(true).Entry("F", 2, 700);
    b.EndFolder();
    return b.Take();
}

TEST(EmAT, ReadsTheTreeToItsLastByte) {
    const std::vector<uint8_t> bytes = SmallIndex();
    ReadIndex read;
    Read(read, bytes);
    EmAT& index = read.index;
    EXPECT_FALSE(read.damaged);
    // Reaching the exact size shows that the root's camera word, the last four bytes, was consumed
    // too.
    EXPECT_EQ(read.position, bytes.size());
    ASSERT_EQ(index.GetChildCount(), 2);
    // The root is its own parent, so a walk upwards must stop at the folder whose parent is
    // itself; waiting for null would never end.
    EXPECT_EQ(index.parent, &index);
    EXPECT_EQ(index.GetCurrent(), &index);
    auto* a = static_cast<FolderAT*>(index.GetChild(0));
    ASSERT_TRUE(a->IsFolder());
    EXPECT_EQ(a->parent, &index);
    ASSERT_EQ(a->GetChildCount(), 3);
    EXPECT_EQ(a->GetChild(0)->offset, 500u);
    EXPECT_EQ(a->GetChild(0)->parent, a);
    EXPECT_EQ(a->GetChild(2)->kind, 3);
    auto* c = static_cast<FolderAT*>(a->GetChild(1));
    EXPECT_EQ(c->camera_id, 77u);
    EXPECT_TRUE(c->IsAnimate());
    EXPECT_EQ(c->parent, a);
    EXPECT_EQ(index.GetChild(1)->offset, 700u);
    EXPECT_EQ(index.GetChild(1)->kind, 2);
}

// GetAT resolves a relative path from the current folder and a path with leading slashes from the
// root, and takes either kind of slash.
TEST(EmAT, PathsFindEntriesButNeverFolders) {
    ReadIndex read;
    Read(read, SmallIndex());
    EmAT& index = read.index;
    EmitterAT* e = static_cast<FolderAT*>(index.GetChild(0))->GetChild(0);
    EmitterAT* f = index.GetChild(1);
    struct Case {
        const char* path;
        EmitterAT* found;
    };
    // The root is current here, so relative and absolute forms agree. "E" gives null because a
    // lookup does not descend into folders by itself, "A/C" because C is a folder, and "A/"
    // because no name follows the slash.
    const Case from_root[] = {{"F", f},      {"//F", f},      {"/F", f},        {"A/E", e},       {"A\\E", e},
                              {"//A/E", e},  {"\\\\A\\E", e}, {"A", nullptr},   {"A/C", nullptr}, {"//", nullptr},
                              {"", nullptr}, {"E", nullptr},  {"B/E", nullptr}, {"A/", nullptr},  {nullptr, nullptr}};
    for (const Case& c : from_root) {
        SCOPED_TRACE(c.path ? c.path : "null");
        EXPECT_EQ(index.GetAT(c.path), c.found);
    }

    ASSERT_TRUE(index.SetCurrentFolder("A"));
    EXPECT_STREQ(index.GetCurrentFolder(), "//A/");
    EXPECT_EQ(index.GetAT("E"), e);
    // A relative name is not retried from the root: F is only found from A when its path starts
    // there.
    EXPECT_EQ(index.GetAT("F"), nullptr);
    EXPECT_EQ(index.GetAT("//F"), f);
    ASSERT_TRUE(index.SetCurrentFolder("C"));
    EXPECT_STREQ(index.GetCurrentFolder(), "//A/C/");
    // Two steps lead from //A/C/ over //A/ to //. The third is refused although the root has
    // itself as parent.
    EXPECT_TRUE(index.SetCurrentFolder(".."));
    EXPECT_TRUE(index.SetCurrentFolder(".."));
    EXPECT_STREQ(index.GetCurrentFolder(), "//");
    EXPECT_FALSE(index.SetCurrentFolder(".."));
}

TEST(EmAT, SettingTheCurrentFolder) {
    ReadIndex read;
    Read(read, SmallIndex());
    EmAT& index = read.index;
    // The current folder is compared after refused steps as well, so a path that fails must leave
    // it as it was.
    struct Case {
        const char* path;
        bool accepted;
        const char* current;
    };
    // Each step starts where the one before left the index.
    const Case steps[] = {
        {"A/C", true, "//A/C/"},    {"", true, "//A/C/"},       {"missing", false, "//A/C/"}, {"//", true, "//"},
        {"A\\C\\", true, "//A/C/"}, {nullptr, true, "//"},      {"C", false, "//"},           {"//A", true, "//A/"},
        {"F", false, "//A/"},       {"//A/C/", true, "//A/C/"}, {"..", true, "//A/"},
    };
    // An empty path succeeds and stays put, while null succeeds and returns to the root. "C" fails
    // from the root since it lies in A, and "F" fails because it is an entry.
    for (const Case& step : steps) {
        SCOPED_TRACE(step.path ? step.path : "null");
        EXPECT_EQ(index.SetCurrentFolder(step.path), step.accepted);
        EXPECT_STREQ(index.GetCurrentFolder(), step.current);
    }
}

TEST(EmAT, FoldersOfTheSameNameAreAllTried) {
    IndexBytes b;
    b.Folder("", 2);
    // The first A is empty, so a lookup that settled for the first match would never reach B.
    b.Child(false).Folder("A", 0).EndFolder();
    b.Child(false).Folder("A", 1).Child(false).Folder("B", 1).Child(true).Entry("X", 1, 9).EndFolder().EndFolder();
    b.EndFolder();
    ReadIndex read;
    Read(read, b.Take());
    EXPECT_TRUE(read.index.SetCurrentFolder("A/B"));
    // Both folders are called A, so the path text could not tell them apart; the parent pointer
    // shows the second was used.
    EXPECT_EQ(read.index.GetCurrent()->parent, read.index.GetChild(1));
    EXPECT_NE(read.index.GetAT("//A/B/X"), nullptr);
}

TEST(EmAT, SearchesWalkTheCurrentFolderInFileOrder) {
    ReadIndex read;
    Read(read, SmallIndex());
    EmAT& index = read.index;
    index.SetCurrentFolder("A");
    // Collects a whole search as text: a slash marks a folder, a star an animated item. Mode 0 and
    // KYREL_SEARCH_ALL must give the same list.
    auto names = [&](int mode) {
        std::vector<std::string> found;
        KYREL_FIND_DATA search{};
        for (const char* name = index.FindFirst(&search, mode); name; name = index.FindNext(&search)) {
            found.push_back(std::string(name) + (search.type == KYREL_ENTRY_FOLDER ? "/" : "") +
                            (search.animated ? "*" : ""));
        }
        // The call that returns null also clears type and name in the record, so the end of a
        // search can be seen from the record alone.
        EXPECT_EQ(search.type, KYREL_ENTRY_NONE);
        EXPECT_EQ(search.name, nullptr);
        return found;
    };
    // A folder reports its animate flag as stored, an entry always counts as animated.
    EXPECT_EQ(names(0), (std::vector<std::string>{"E*", "C/*", "G*"}));
    EXPECT_EQ(names(KYREL_SEARCH_ALL), (std::vector<std::string>{"E*", "C/*", "G*"}));
    EXPECT_EQ(names(KYREL_SEARCH_FOLDERS), (std::vector<std::string>{"C/*"}));
    EXPECT_EQ(names(KYREL_SEARCH_EMITTERS), (std::vector<std::string>{"E*", "G*"}));
    index.SetCurrentFolder("//");
    EXPECT_EQ(names(0), (std::vector<std::string>{"A/", "F*"}));

    KYREL_FIND_DATA untouched{};
    // 7 is a value that no search here reports, so finding it afterwards proves that a refused
    // mode leaves the record unwritten.
    untouched.type = 7;
    EXPECT_EQ(index.FindFirst(&untouched, 4), nullptr);
    EXPECT_EQ(index.FindFirst(&untouched, -1), nullptr);
    EXPECT_EQ(untouched.type, 7);

    // The cursor searches of the index itself.
    EXPECT_STREQ(index.FindFirstFolder(), "A");
    EXPECT_EQ(index.FindNextFolder(), nullptr);
    EXPECT_STREQ(index.FindFirstEmitter(), "F");
    EXPECT_EQ(index.FindNextEmitter(), nullptr);
}

TEST(EmAT, SearchRecordsThatNameNoFolderOfTheIndexFindNothing) {
    ReadIndex read;
    ReadIndex other;
    Read(read, SmallIndex());
    Read(other, SmallIndex());
    KYREL_FIND_DATA search{};
    ASSERT_STREQ(read.index.FindFirst(&search, 0), "A");

    // Both indexes have the same shape, so only the folder's address can show that this record
    // belongs to the other one.
    KYREL_FIND_DATA foreign = search;
    EXPECT_EQ(other.index.FindNext(&foreign), nullptr);
    int not_a_folder = 0;
    KYREL_FIND_DATA bogus = search;
    // The address has to be compared with the index's own folders and not followed, since reading
    // an int as a folder is undefined behaviour.
    bogus.folder = &not_a_folder;
    EXPECT_EQ(read.index.FindNext(&bogus), nullptr);
    KYREL_FIND_DATA below = search;
    below.index = -2;
    EXPECT_EQ(read.index.FindNext(&below), nullptr);
    KYREL_FIND_DATA beyond = search;
    // The largest int: adding one to step on would overflow, so the range must be checked before
    // the step.
    beyond.index = 0x7FFFFFFF;
    EXPECT_EQ(read.index.FindNext(&beyond), nullptr);
    // A search of a folder other than the current one carries on where it was.
    read.index.SetCurrentFolder("A");
    EXPECT_STREQ(read.index.FindNext(&search), "F");
}

// Kind normally is 0 for folders, but here an entry has 0 and a folder has 1. Lookup, folder
// change and search must all go by the flag before the record.
TEST(EmAT, TheIsEntryFlagAloneMakesAFolder) {
    IndexBytes b;
    b.Folder("", 2);
    b.Child(true).Entry("kind zero", 0, 11);
    b.Child(false).Folder("kind one", 0, false, false, 1).EndFolder();
    b.EndFolder();
    ReadIndex read;
    Read(read, b.Take());
    ASSERT_FALSE(read.damaged);
    EmitterAT* entry = read.index.GetAT("kind zero");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, 0);
    EXPECT_FALSE(read.index.SetCurrentFolder("kind zero"));
    EXPECT_EQ(read.index.GetAT("kind one"), nullptr);
    EXPECT_TRUE(read.index.SetCurrentFolder("kind one"));
    KYREL_FIND_DATA search{};
    read.index.SetCurrentFolder("//");
    read.index.FindFirst(&search, KYREL_SEARCH_EMITTERS);
    EXPECT_STREQ(search.name, "kind zero");
    EXPECT_EQ(read.index.FindNext(&search), nullptr);
}

TEST(EmAT, OldLayoutsStillRead) {
    IndexBytes b;
    // The root in the old folder layout: its child count where the marker stands, no flags, no camera.
    b.Entry("", 0, 80);
    // This layout ends with the last child, so the root gets no EndFolder; one more word would
    // leave the position four bytes short of the size.
    b.out.I32(3);
    b.Child(true).OldEntry("old", 1234);
    // A version-1 entry stores no attached entries.
    b.Child(true);
    b.out.Text("v1").U32(kEntryMarker).I32(1).I32(4).U32(55);
    // A folder whose own entry is in the oldest layout, then its current folder part.
    b.Child(false).OldEntry("oldfolder", 99);
    b.out.I32(kFolderMarker).U32(1).Bool(true).Bool(true).I32(0);
    // Closes "oldfolder", not the root.
    b.EndFolder(5);
    const std::vector<uint8_t> bytes = b.Take();
    ReadIndex read;
    Read(read, bytes);
    EXPECT_FALSE(read.damaged);
    EXPECT_EQ(read.position, bytes.size());
    EmAT& index = read.index;
    ASSERT_EQ(index.GetChildCount(), 3);
    EXPECT_EQ(index.camera_id, 0xFFFFFFFFu);
    EXPECT_FALSE(index.animate);
    EmitterAT* old = index.GetAT("old");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->offset, 1234u);
    // The oldest layout stores no kind: an entry gets 1, and a folder gets 0, as checked below.
    EXPECT_EQ(old->kind, 1);
    // Reading raises the version to 2, whatever was stored.
    EXPECT_EQ(old->version, 2);
    EXPECT_EQ(index.GetAT("v1")->kind, 4);
    EXPECT_EQ(index.GetAT("v1")->version, 2);
    auto* folder = static_cast<FolderAT*>(index.GetChild(2));
    EXPECT_EQ(folder->kind, 0);
    EXPECT_EQ(folder->offset, 99u);
    EXPECT_TRUE(folder->second_flag);
    EXPECT_EQ(folder->camera_id, 5u);
    EXPECT_EQ(folder->folder_version, 1u);

    // Written back, the old records come out in the current layout and read as they did.
    CKyrelStreamMemory out;
    out.Open(nullptr, 0, kStreamWrite);
    index.Serialize(out, nullptr);
    const std::vector<uint8_t> written(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    ReadIndex again;
    Read(again, written);
    EXPECT_FALSE(again.damaged);
    EXPECT_EQ(again.position, written.size());
    ASSERT_NE(again.index.GetAT("old"), nullptr);
    EXPECT_EQ(again.index.GetAT("old")->offset, 1234u);
    EXPECT_EQ(again.index.GetAT("v1")->kind, 4);
    ASSERT_EQ(again.index.GetChildCount(), 3);
    EXPECT_EQ(static_cast<FolderAT*>(again.index.GetChild(2))->camera_id, 5u);
}

TEST(EmAT, AttachedEntriesAreFullEntries) {
    IndexBytes b;
    b.Folder("", 1);
    b.Child(true).Entry("pair", 1, 10, 2);
    // Attached entries follow their holder depth first. "nearer" uses up the count of 1 on "near",
    // so "far" is the second entry of "pair".
    b.Entry("near", 1, 20, 1).Entry("nearer", 1, 25);
    b.Entry("far", 2, 30);
    b.EndFolder();
    ReadIndex read;
    Read(read, b.Take());
    EmitterAT* pair = read.index.GetAT("pair");
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(pair->GetAttachedCount(), 2);
    EXPECT_EQ(pair->GetAttached(0)->name, "near");
    EXPECT_EQ(pair->GetAttached(0)->GetAttached(0)->offset, 25u);
    EXPECT_EQ(pair->GetAttached(1)->kind, 2);
    EXPECT_EQ(pair->GetAttached(2), nullptr);
    // Attached entries are not children of the folder.
    EXPECT_EQ(read.index.GetAT("near"), nullptr);
}

// Byte equality holds because SmallIndex uses current layouts throughout; old records would come
// back longer.
TEST(EmAT, WritesWhatItReads) {
    const std::vector<uint8_t> bytes = SmallIndex();
    ReadIndex read;
    Read(read, bytes);
    CKyrelStreamMemory out;
    out.Open(nullptr, 0, kStreamWrite);
    read.index.Serialize(out, nullptr);
    ASSERT_EQ(out.GetLength(), bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetLength()), bytes);
}

TEST(EmAT, AbsurdCountsAndDeepNestingAreDamage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        IndexBytes b;
        b.Folder("", -1).EndFolder();
        cases.push_back({"negative child count", b.Take()});
    }
    {
        IndexBytes b;
        b.Folder("", 0x7FFFFFFF).Child(true).Entry("x", 1, 1).EndFolder();
        cases.push_back({"child count beyond the stream", b.Take()});
    }
    {
        IndexBytes b;
        b.Entry("", 0, 0);
        // Not the folder marker, so it is read as an old-layout child count of -3.
        b.out.I32(-3);
        cases.push_back({"negative old-layout count", b.Take()});
    }
    {
        IndexBytes b;
        b.Folder("", 1).Child(true).Entry("x", 1, 1, 1000000).EndFolder();
        cases.push_back({"attached count beyond the stream", b.Take()});
    }
    {
        IndexBytes b;
        b.Folder("", 1).Child(true).Entry("x", 1, 1, -1).EndFolder();
        cases.push_back({"negative attached count", b.Take()});
    }
    {
        // The root and 256 folders inside one another.
        IndexBytes b;
        b.Folder("", 1);
        for (int depth = 0; depth < EmitterAT::kMaxNesting; ++depth) {
            b.Child(false).Folder("d", 1);
        }
        cases.push_back({"folders nested too deep", b.Take()});
    }
    {
        IndexBytes b;
        b.Folder("", 1).Child(true);
        // With a limit of 256 this loop adds 255 entries and the line after it one more: 256 below
        // the root, one level too many. The record is otherwise complete, so depth alone damages
        // it.
        for (int depth = 1; depth < EmitterAT::kMaxNesting; ++depth) {
            b.Entry("a", 1, 1, 1);
        }
        b.Entry("a", 1, 1, 0);
        b.EndFolder();
        cases.push_back({"attached entries nested too deep", b.Take()});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadIndex read;
        Read(read, c.bytes);
        EXPECT_TRUE(read.damaged);
    }

    // Exactly the deepest nesting allowed reads.
    IndexBytes b;
    b.Folder("", 1).Child(true);
    // One entry fewer than the damaged case: 254 here and one after, which with the root makes 256
    // levels.
    for (int depth = 2; depth < EmitterAT::kMaxNesting; ++depth) {
        b.Entry("a", 1, 1, 1);
    }
    b.Entry("a", 1, 1, 0);
    b.EndFolder();
    ReadIndex read;
    Read(read, b.Take());
    EXPECT_FALSE(read.damaged);
}

TEST(EmAT, EveryCutOfAnIndexReadsWithoutHarm) {
    const std::vector<uint8_t> bytes = SmallIndex();
    for (size_t size = 0; size < bytes.size(); ++size) {
        ReadIndex read;
        Read(read, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(size)));
        // The root announces two children, so a cut may lose some but must not add any.
        EXPECT_LE(read.index.GetChildCount(), 2);
        EXPECT_EQ(read.index.GetCurrent(), &read.index);
    }
}

TEST(EmAT, ReadingAgainStartsFromTheRoot) {
    ReadIndex read;
    Read(read, SmallIndex());
    read.index.SetCurrentFolder("A/C");
    read.index.FindFirstFolder();
    Read(read, SmallIndex());
    EXPECT_STREQ(read.index.GetCurrentFolder(), "//");
    // The root does hold folder A, so null means that no search is under way, not that a cursor
    // waits before the first child.
    EXPECT_EQ(read.index.FindNextFolder(), nullptr);
}

}  // namespace
}  // namespace Quenvaro
