// Effect files as a host sees them: opening by path, from memory and from a stream, one file per ID, folders,
// searches and static atlases.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "../effect/sample_manifest.h"
#include "../support/test_bytes.h"

namespace {

using Quenvaro::test_bytes::ByteWriter;

/// A small effect file packed by hand: header and index only. The root holds folder "A" (holding entry "E"
/// and folder "B") and entry "F".
struct MiniEffect {
    uint32_t id = 1;
    std::string version = "3.31 (release)";
    // When false, the index offset in the header stays zero and no folder tree follows, which
    // RefusalsSayWhy expects to be refused as unsupported.
    bool index = true;
    bool has_textures = true;
    std::string atlas_name;
    // File name and width of each sheet; Bytes() writes half the width as the height, so
    // {"sheet2.png", 128} comes back as 128 by 64.
    std::vector<std::pair<std::string, int>> atlases;

    std::vector<uint8_t> Bytes() const {
        ByteWriter out;
        out.U32(0x05554942).Text(version).U32(9).Bool(true).Bool(has_textures).I32(0);
        // The place of the offset is noted before its zero is written, because the tree starts
        // after fields of varying length (version, atlas names) and its position is known only
        // once they are out.
        const uint32_t index_at = out.Position();
        out.U32(0).U32(0);                              // index offset, first identity
        out.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);  // textures, materials, shaders, meshes, backgrounds
        out.U32(0).U32(0);                              // second pictures, second identity
        out.Bool(false).Text(atlas_name).I32(static_cast<int>(atlases.size()));
        for (const auto& [name, size] : atlases) {
            out.Text(name).I32(size).I32(size / 2);
        }
        // The ID in this field decides whether two opens mean the same file, so tests that need
        // several files open at once must give each its own.
        out.Bool(true).U32(id);
        if (index) {
            out.PatchU32(index_at, out.Position());
            // The tree is written depth first. Each child is preceded by a flag, false for a
            // folder and true for an entry, and each folder is ended by one 0xFFFFFFFF after its
            // last child. The two in a row after "B" end "B" and then "A"; the last one ends the
            // root.
            Folder(out, "", 2);
            out.Bool(false);
            Folder(out, "A", 2);
            out.Bool(true);
            Entry(out, "E", 1);
            out.Bool(false);
            Folder(out, "B", 0);
            out.U32(0xFFFFFFFF);
            out.U32(0xFFFFFFFF);
            out.Bool(true);
            Entry(out, "F", 2);
            out.U32(0xFFFFFFFF);
        }
        return out.Take();
    }

    // The record that folders and emitters share. Kind 0 marks a folder; "E" and "F" use 1 and 2
    // and are both listed as emitters.
    static void Entry(ByteWriter& out, const std::string& name, int kind) {
        out.Text(name).U32(0xFFFFFFFF).I32(2).I32(kind).U32(1000).I32(0);
    }
    // A folder is an entry of kind 0 with its own fields behind it. The child count must match the
    // children the caller writes next, and the caller also writes the closing 0xFFFFFFFF, since
    // the children come in between.
    static void Folder(ByteWriter& out, const std::string& name, int children) {
        Entry(out, name, 0);
        out.I32(0x1B4DA8).U32(1).Bool(false).Bool(false).I32(children);
    }
};

// Open files and handles belong to the library, not to a test, so everything is destroyed on both
// sides of each test. Tests that expect the first handle to be 1 rely on this.
class HostFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Kyrel_DestroyAll();
        // The process ID in the name keeps test programs that run side by side out of each other's
        // files.
        dir_ = std::filesystem::temp_directory_path() / ("kyrel_host_files_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        Kyrel_DestroyAll();
        std::filesystem::remove_all(dir_);
    }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::filesystem::path path = dir_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is handed to an open.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    std::filesystem::path dir_;
};

// Runs one search to its end in the current folder and gives the names in the order found, folders
// marked by a trailing slash. A search that cannot start gives an empty list.
std::vector<std::string> Listing(int file, int mode) {
    std::vector<std::string> names;
    KYREL_FIND_DATA search{};
    for (const char* name = Kyrel_FindFirst(file, &search, mode); name; name = Kyrel_FindNext(file, &search)) {
        names.push_back(std::string(name) + (search.type == KYREL_ENTRY_FOLDER ? "/" : ""));
    }
    return names;
}

TEST_F(HostFiles, OneFilePerId) {
    const std::string path = Write("effect.kyr", MiniEffect{}.Bytes());
    const int file = Kyrel_OpenFile(path.c_str());
    ASSERT_GE(file, 1);
    EXPECT_EQ(Kyrel_OpenFile(path.c_str()), file);
    // Another file with the same ID, under another path, gives the open one.
    const std::string copy = Write("copy.kyr", MiniEffect{}.Bytes());
    EXPECT_EQ(Kyrel_OpenFile(copy.c_str()), file);
    const std::vector<uint8_t> image = MiniEffect{}.Bytes();
    EXPECT_EQ(Kyrel_OpenFileInMemory(image.data()), file);
    // The name stays that of the first open; neither the copy's path nor the memory image replaced
    // it.
    EXPECT_STREQ(Kyrel_GetFileName(file), "effect.kyr");

    // Closing it once closes it.
    EXPECT_EQ(Kyrel_CloseFile(file), KYREL_RESULT_SUCCESS);
    // Four opens gave this handle and a single close ended it: opens are not counted. A null name
    // is how the tests recognise a handle with no file, as an open file without a name answers an
    // empty string.
    EXPECT_EQ(Kyrel_GetFileName(file), nullptr);
    EXPECT_EQ(Kyrel_CloseFile(file), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_CloseFile(0), KYREL_RESULT_ERROR);
}

TEST_F(HostFiles, RefusalsSayWhy) {
    EXPECT_EQ(Kyrel_OpenFile((dir_ / "missing").string().c_str()), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_OpenFile(nullptr), KYREL_RESULT_ERROR);
    // Eight bytes that do not begin with the number MiniEffect writes first: not an effect file at
    // all, hence an error rather than "unsupported".
    EXPECT_EQ(Kyrel_OpenFile(Write("text", {'h', 'e', 'l', 'l', 'o', '!', '!', '!'}).c_str()), KYREL_RESULT_ERROR);
    MiniEffect old;
    // Just the version text differs from a file that opens, so the refusal can come from nothing
    // else.
    old.version = "1.17 (release)";
    EXPECT_EQ(Kyrel_OpenFile(Write("old", old.Bytes()).c_str()), KYREL_RESULT_UNSUPPORTED);
    MiniEffect no_index;
    no_index.index = false;
    EXPECT_EQ(Kyrel_OpenFile(Write("no_index", no_index.Bytes()).c_str()), KYREL_RESULT_UNSUPPORTED);
    EXPECT_EQ(Kyrel_OpenFileInMemory(nullptr), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_OpenStream(0), KYREL_RESULT_ERROR);
    // Nothing was registered: the next file gets the first handle.
    EXPECT_EQ(Kyrel_OpenFile(Write("good", MiniEffect{}.Bytes()).c_str()), 1);
}

// Each road is closed before the next is tried. With the ID still open, the memory road would
// merely return the existing handle and the stream road would be refused.
TEST_F(HostFiles, ThreeRoadsInGiveTheSameFile) {
    const std::vector<uint8_t> bytes = MiniEffect{}.Bytes();
    const std::string path = Write("roads.kyr", bytes);

    const int by_path = Kyrel_OpenFile(path.c_str());
    ASSERT_GE(by_path, 1);
    const std::vector<std::string> expected = Listing(by_path, 0);
    EXPECT_EQ(expected, (std::vector<std::string>{"A/", "F"}));
    Kyrel_CloseFile(by_path);

    // The open takes a bare pointer and no length, so the buffer has to hold a complete file
    // image.
    const int by_memory = Kyrel_OpenFileInMemory(bytes.data());
    ASSERT_GE(by_memory, 1);
    EXPECT_EQ(Listing(by_memory, 0), expected);
    EXPECT_STREQ(Kyrel_GetFileName(by_memory), "");
    Kyrel_CloseFile(by_memory);

    const int stream = Kyrel_StreamOpenFile(path.c_str(), KYREL_STREAM_READ);
    ASSERT_GE(stream, 1);
    const int by_stream = Kyrel_OpenStream(stream);
    ASSERT_GE(by_stream, 1);
    EXPECT_EQ(Listing(by_stream, 0), expected);
    EXPECT_STREQ(Kyrel_GetFileName(by_stream), "roads.kyr");
    // Closing the file closes the host's stream, which stays registered.
    EXPECT_EQ(Kyrel_CloseFile(by_stream), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_StreamGetMode(stream), KYREL_STREAM_READ);
    // The name is gone with the closed stream while the mode above still answers; the handle
    // remains the host's to release, which is why the close below succeeds.
    EXPECT_EQ(Kyrel_StreamGetFileName(stream), nullptr);
    EXPECT_EQ(Kyrel_StreamClose(stream), KYREL_RESULT_SUCCESS);
}

// Opening by path or from memory returns the handle already open for an ID; opening from a stream
// answers an error instead.
TEST_F(HostFiles, AStreamOfAnOpenIdIsRefusedAndClosed) {
    const std::vector<uint8_t> bytes = MiniEffect{}.Bytes();
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    ASSERT_GE(file, 1);
    std::vector<uint8_t> copy = bytes;
    const int stream = Kyrel_StreamOpenMemory(copy.data(), static_cast<uint32_t>(copy.size()), KYREL_STREAM_READ);
    EXPECT_EQ(Kyrel_OpenStream(stream), KYREL_RESULT_ERROR);
    // Length zero together with a mode that still answers shows a stream that was closed but keeps
    // its handle.
    EXPECT_EQ(Kyrel_StreamGetLength(stream), 0u);
    EXPECT_EQ(Kyrel_StreamGetMode(stream), KYREL_STREAM_READ);

    // A stream that serves a file is taken from it by the next open, which answers -2 for the same ID; the
    // file it served reads on without it.
    MiniEffect other;
    other.id = 2;
    std::vector<uint8_t> other_bytes = other.Bytes();
    const int shared = Kyrel_StreamOpenMemory(other_bytes.data(), static_cast<uint32_t>(other_bytes.size()), 0);
    const int second = Kyrel_OpenStream(shared);
    ASSERT_GE(second, 1);
    // Rewound so that the next open reads from the header again; the refusal then comes from the
    // ID being open and not from a wrong position.
    Kyrel_StreamSetPosition(shared, 0);
    EXPECT_EQ(Kyrel_OpenStream(shared), KYREL_RESULT_ERROR);
    EXPECT_EQ(Listing(second, 0), (std::vector<std::string>{"A/", "F"}));
    EXPECT_EQ(Kyrel_StreamClose(shared), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_CloseFile(second), KYREL_RESULT_SUCCESS);
}

TEST_F(HostFiles, FoldersAndSearches) {
    const int file = Kyrel_OpenFile(Write("tree.kyr", MiniEffect{}.Bytes()).c_str());
    ASSERT_GE(file, 1);
    EXPECT_STREQ(Kyrel_GetCurrentFolder(file), "//");
    EXPECT_EQ(Listing(file, KYREL_SEARCH_FOLDERS), (std::vector<std::string>{"A/"}));
    EXPECT_EQ(Listing(file, KYREL_SEARCH_EMITTERS), (std::vector<std::string>{"F"}));
    EXPECT_EQ(Kyrel_SetCurrentFolder(file, "A"), KYREL_RESULT_SUCCESS);
    EXPECT_STREQ(Kyrel_GetCurrentFolder(file), "//A/");
    EXPECT_EQ(Listing(file, KYREL_SEARCH_ALL), (std::vector<std::string>{"E", "B/"}));
    // The literal spells \\A\B: backslashes serve as separators too, and a leading pair starts
    // from the root, so the path works although the current folder is "//A/".
    EXPECT_EQ(Kyrel_SetCurrentFolder(file, "\\\\A\\B"), KYREL_RESULT_SUCCESS);
    EXPECT_STREQ(Kyrel_GetCurrentFolder(file), "//A/B/");
    EXPECT_EQ(Kyrel_SetCurrentFolder(file, "missing"), KYREL_RESULT_ERROR);
    EXPECT_STREQ(Kyrel_GetCurrentFolder(file), "//A/B/");
    // Up from "//A/B/" to "//A/". The step after it goes to the root, which has no parent, so a
    // further ".." is an error.
    EXPECT_EQ(Kyrel_SetCurrentFolder(file, ".."), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_SetCurrentFolder(file, "//"), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_SetCurrentFolder(file, ".."), KYREL_RESULT_ERROR);
    // No path at all selects the root, from anywhere.
    ASSERT_EQ(Kyrel_SetCurrentFolder(file, "A/B"), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_SetCurrentFolder(file, nullptr), KYREL_RESULT_SUCCESS);
    EXPECT_STREQ(Kyrel_GetCurrentFolder(file), "//");

    KYREL_FIND_DATA search{};
    // 4 is not one of the search modes, so no search starts.
    EXPECT_EQ(Kyrel_FindFirst(file, &search, 4), nullptr);
    EXPECT_EQ(Kyrel_FindFirst(file, nullptr, 0), nullptr);
    ASSERT_STREQ(Kyrel_FindFirst(file, &search, 0), "A");
    EXPECT_EQ(search.type, KYREL_ENTRY_FOLDER);
    EXPECT_FALSE(search.animated);
    EXPECT_EQ(search.mode, KYREL_SEARCH_ALL);
    ASSERT_STREQ(Kyrel_FindNext(file, &search), "F");
    EXPECT_EQ(search.type, KYREL_ENTRY_EMITTER);
    EXPECT_TRUE(search.animated);
    EXPECT_EQ(Kyrel_FindNext(file, &search), nullptr);
    EXPECT_EQ(search.type, KYREL_ENTRY_NONE);

    // A search record of one file means nothing to another.
    MiniEffect other;
    other.id = 9;
    const int second = Kyrel_OpenFile(Write("other.kyr", other.Bytes()).c_str());
    ASSERT_NE(second, file);
    ASSERT_STREQ(Kyrel_FindFirst(file, &search, 0), "A");
    // The second file has the same tree, so "F" would be next there as well; null shows that the
    // record is tied to the file that began the search.
    EXPECT_EQ(Kyrel_FindNext(second, &search), nullptr);
}

TEST_F(HostFiles, StaticAtlases) {
    MiniEffect effect;
    effect.id = 44;
    effect.atlas_name = "sheet";
    effect.atlases = {{"sheet1.png", 256}, {"sheet2.png", 128}};
    const int file = Kyrel_OpenFile(Write("atlas.kyr", effect.Bytes()).c_str());
    ASSERT_GE(file, 1);
    // The has_textures flag is still true in these bytes, so the answer comes from the static
    // atlases. Below, "plain" has the flag and no atlases and answers true, and "bare" answers
    // false by its flag alone.
    EXPECT_FALSE(Kyrel_HasTextures(file));
    ASSERT_EQ(Kyrel_GetStaticAtlasCount(file), 2);
    KYREL_STATIC_ATLAS atlas{};
    ASSERT_EQ(Kyrel_GetStaticAtlas(file, 1, &atlas), KYREL_RESULT_SUCCESS);
    EXPECT_STREQ(atlas.name, "sheet2.png");
    EXPECT_STREQ(atlas.atlas_name, "sheet");
    EXPECT_EQ(atlas.width, 128);
    EXPECT_EQ(atlas.height, 64);
    // The ID stored in the file, not the handle it was opened under.
    EXPECT_EQ(atlas.file_id, 44u);
    // Two atlases make 0 and 1 the valid indices; 2 is the first past the end.
    EXPECT_EQ(Kyrel_GetStaticAtlas(file, 2, &atlas), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetStaticAtlas(file, -1, &atlas), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetStaticAtlas(file, 0, nullptr), KYREL_RESULT_ERROR);

    MiniEffect plain;
    const int second = Kyrel_OpenFile(Write("plain.kyr", plain.Bytes()).c_str());
    EXPECT_TRUE(Kyrel_HasTextures(second));
    EXPECT_EQ(Kyrel_GetStaticAtlasCount(second), 0);
    MiniEffect bare;
    bare.id = 3;
    bare.has_textures = false;
    EXPECT_FALSE(Kyrel_HasTextures(Kyrel_OpenFile(Write("bare.kyr", bare.Bytes()).c_str())));
}

TEST_F(HostFiles, HandlesAreReusedAndBadOnesReachNothing) {
    int handles[3];
    for (int i = 0; i < 3; ++i) {
        MiniEffect effect;
        // With equal IDs the second and third opens would return handle 1 again instead of 2 and
        // 3.
        effect.id = 100 + static_cast<uint32_t>(i);
        handles[i] = Kyrel_OpenFile(Write("h" + std::to_string(i), effect.Bytes()).c_str());
        EXPECT_EQ(handles[i], i + 1);
    }
    EXPECT_EQ(Kyrel_CloseFile(1), KYREL_RESULT_SUCCESS);
    MiniEffect fourth;
    fourth.id = 200;
    // Handles 2 and 3 are still open, so the new file takes the freed 1 rather than 4.
    EXPECT_EQ(Kyrel_OpenFile(Write("h4", fourth.Bytes()).c_str()), 1);

    KYREL_FIND_DATA search{};
    KYREL_STATIC_ATLAS atlas{};
    // Zero, a negative, and two numbers beyond the handles 1 to 3 in use.
    for (const int bad : {0, -1, 10, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Kyrel_CloseFile(bad), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetCurrentFolder(bad), nullptr);
        EXPECT_EQ(Kyrel_SetCurrentFolder(bad, "//"), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_FindFirst(bad, &search, 0), nullptr);
        EXPECT_EQ(Kyrel_FindNext(bad, &search), nullptr);
        EXPECT_EQ(Kyrel_GetFileName(bad), nullptr);
        EXPECT_FALSE(Kyrel_HasTextures(bad));
        EXPECT_EQ(Kyrel_GetStaticAtlasCount(bad), 0);
        EXPECT_EQ(Kyrel_GetStaticAtlas(bad, 0, &atlas), KYREL_RESULT_ERROR);
    }

    Kyrel_CloseAllFiles();
    EXPECT_EQ(Kyrel_GetFileName(2), nullptr);
    const int reopened = Kyrel_OpenFile(Write("again", MiniEffect{}.Bytes()).c_str());
    EXPECT_EQ(reopened, 1);
    Kyrel_DestroyAll();
    EXPECT_EQ(Kyrel_CloseFile(reopened), KYREL_RESULT_ERROR);
}

// -------------------------------------------------------------------------------------------------------------
// The samples of an independent writer.

/// The folders and entries below the current folder, as paths like the manifest's ("//a/b").
void Walk(int file, const std::string& path, std::set<std::pair<std::string, bool>>& found) {
    // The listing is finished before any descent, because a search reads the file's current folder
    // and the recursion below changes it.
    std::vector<std::pair<std::string, bool>> children;
    KYREL_FIND_DATA search{};
    for (const char* name = Kyrel_FindFirst(file, &search, 0); name; name = Kyrel_FindNext(file, &search)) {
        children.emplace_back(name, search.type == KYREL_ENTRY_FOLDER);
    }
    for (const auto& [name, is_folder] : children) {
        // The path always ends in a slash: "//" and "A" give "//A", and the recursion continues
        // with "//A/".
        const std::string child = path + name;
        found.emplace(child, is_folder);
        if (is_folder) {
            ASSERT_EQ(Kyrel_SetCurrentFolder(file, child.c_str()), KYREL_RESULT_SUCCESS);
            Walk(file, child + "/", found);
            // Going back up leaves the current folder where this call found it. The next walk over
            // the same handle depends on that, since its first search lists whatever folder is
            // current.
            ASSERT_EQ(Kyrel_SetCurrentFolder(file, ".."), KYREL_RESULT_SUCCESS);
        }
    }
}

TEST_F(HostFiles, SamplesOpenByEveryRoadAndListTheirManifest) {
    const std::optional<std::string> dir = Quenvaro::testing::SampleDir();
    if (!dir) {
        GTEST_SKIP() << "KYREL_SAMPLE_DIR is not set";
    }
    const Quenvaro::testing::JsonValue manifest = Quenvaro::testing::ReadManifest(*dir);
    ASSERT_FALSE(manifest.members.empty());
    for (const auto& [name, sample] : manifest.members) {
        SCOPED_TRACE(name);
        std::set<std::pair<std::string, bool>> expected;
        for (const auto& entry : sample.Find("entries")->items) {
            const std::string path = entry.Text("path");
            // The walk never reports the root itself, so it is left out. Paths with a '+' are left
            // out too, so the comparison below also requires that the searches do not list them.
            if (path != "//" && path.find('+') == std::string::npos) {
                expected.emplace(path, entry.U32("kind") == 0);
            }
        }
        const std::string path = *dir + "/" + name;
        const std::vector<uint8_t> bytes = Quenvaro::testing::ReadWholeFile(path);
        const int stream = Kyrel_StreamOpenFile(path.c_str(), KYREL_STREAM_READ);
        // A braced list is evaluated from left to right, so the path opens first, the memory image
        // then gets the same handle, and the stream comes last and is refused.
        const int roads[] = {Kyrel_OpenFile(path.c_str()), Kyrel_OpenFileInMemory(bytes.data()),
                             Kyrel_OpenStream(stream)};
        for (int road = 0; road < 3; ++road) {
            SCOPED_TRACE(road);
            const int file = roads[road];
            // The stream road opens while the first file is open: a file of the same ID, refused with -2.
            if (road == 2) {
                EXPECT_EQ(file, KYREL_RESULT_ERROR);
                continue;
            }
            ASSERT_EQ(file, roads[0]);
            std::set<std::pair<std::string, bool>> found;
            Walk(file, "//", found);
            EXPECT_EQ(found, expected);
            // This holds for the memory road too, as its handle is the file opened by path.
            EXPECT_EQ(Kyrel_GetFileName(file), name);
        }
        ASSERT_EQ(Kyrel_CloseFile(roads[0]), KYREL_RESULT_SUCCESS);
        // Each road alone.
        const int by_memory = Kyrel_OpenFileInMemory(bytes.data());
        ASSERT_GE(by_memory, 1);
        std::set<std::pair<std::string, bool>> found;
        Walk(by_memory, "//", found);
        EXPECT_EQ(found, expected);
        Kyrel_CloseFile(by_memory);
        // A new stream is needed because the refused open closed the earlier one.
        const int fresh = Kyrel_StreamOpenFile(path.c_str(), KYREL_STREAM_READ);
        const int by_stream = Kyrel_OpenStream(fresh);
        ASSERT_GE(by_stream, 1);
        // Entries left from the memory walk would hide any that the stream road failed to list.
        found.clear();
        Walk(by_stream, "//", found);
        EXPECT_EQ(found, expected);
        Kyrel_CloseFile(by_stream);
        // Closing a file closes its stream but leaves the handle registered, so the two stream
        // handles of each sample are released here.
        Kyrel_StreamCloseAll();
    }
}

}  // namespace
