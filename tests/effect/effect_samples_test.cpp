// The sample effects of an independent writer: every header, index and section the container reads ends
// exactly where the manifest says, and the index lists every entry with its kind and record offset.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "effect/effect_file.h"
#include "effect/record_stream.h"
#include "foundation/result_codes.h"
#include "sample_manifest.h"

namespace Quenvaro {
namespace {

using testing::JsonValue;

/// The folder or entry at a manifest path ("//a/b", attached entries "//a+b"), or null.
EmitterAT* FindByPath(EmAT& index, const std::string& path) {
    // Splits at the first plus: "//a+b" looks up "//a" and then searches its attached entries for
    // "b". The holder's path has no plus left, so the recursion goes one level deep.
    const size_t plus = path.find('+');
    if (plus != std::string::npos) {
        EmitterAT* holder = FindByPath(index, path.substr(0, plus));
        const std::string name = path.substr(plus + 1);
        // A holder that was not found skips the loop and gives null like an unknown name.
        for (int i = 0; holder != nullptr && i < holder->GetAttachedCount(); ++i) {
            if (holder->GetAttached(i)->name == name.c_str()) {
                return holder->GetAttached(i);
            }
        }
        return nullptr;
    }
    // Handled apart because GetAT returns null for a path without a name.
    if (path == "//") {
        return &index;
    }
    if (EmitterAT* entry = index.GetAT(path.c_str())) {
        return entry;
    }
    // GetAT does not return folders, so a miss is tried as one: "//a/b" becomes "a/b/". The path
    // must have at least its two leading slashes, since substr throws beyond the end of the
    // string.
    return index.FindPath((path.substr(2) + "/").c_str());
}

TEST(Samples, SectionsEndWhereTheManifestSays) {
    const std::optional<std::string> dir = testing::SampleDir();
    if (!dir) {
        GTEST_SKIP() << "KYREL_SAMPLE_DIR is not set";
    }
    const JsonValue manifest = testing::ReadManifest(*dir);
    // An empty manifest would run the loop zero times and pass without checking anything.
    ASSERT_FALSE(manifest.members.empty());
    for (const auto& [name, sample] : manifest.members) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = testing::ReadWholeFile(*dir + "/" + name);
        ASSERT_EQ(bytes.size(), sample.U32("size"));
        CKyrelStreamMemory stream;
        stream.Open(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), kStreamRead);
        const JsonValue& sections = *sample.Find("sections");
        // A section missing from the manifest counts as 0 to 0. The header must then hold offset 0
        // for it, and the loop over the readers skips it.
        auto span = [&](const char* section) -> std::pair<uint32_t, uint32_t> {
            const JsonValue* found = sections.Find(section);
            return found ? std::make_pair(found->U32("start"), found->U32("end")) : std::make_pair(0u, 0u);
        };

        PrefixFile header;
        {
            // The scope ends this record before others are laid over the same stream; the header
            // stays, for its offsets are compared next.
            CRecordStream record(stream, 0);
            header.Serialize(record);
            EXPECT_TRUE(record.IsWhole());
            EXPECT_EQ(record.GetPosition(), span("header").second);
        }
        EXPECT_EQ(header.GetID(), sample.U32("file_id"));
        const std::map<std::string, uint32_t> offsets = {
            {"index", header.index_offset},
            {"physics", header.physics_offset},
            {"cameras", header.camera_offset},
            {"textures", header.texture_offset},
            {"materials", header.materials_offset},
            {"shaders", header.shader_offset},
            {"meshes", header.meshes_offset},
            {"background_pictures", header.background_pictures_offset},
            {"background_meshes", header.background_meshes_offset},
            {"second_pictures", header.second_pictures_offset},
        };
        for (const auto& [section, offset] : offsets) {
            SCOPED_TRACE(section);
            EXPECT_EQ(offset, span(section.c_str()).first);
        }

        // Each section the container reads, read by itself to its end.
        const std::map<std::string, std::function<void(CKyrelStream&)>> readers = {
            {"index",
             [](CKyrelStream& s) {
                 // The index is its own parent, as the root of a tree must be.
                 EmAT index;
                 index.Serialize(s, &index);
             }},
            {"physics", [](CKyrelStream& s) { CPhysicFileData().Serialize(s); }},
            {"cameras", [](CKyrelStream& s) { CCameraFileData().Serialize(s); }},
            {"shaders", [](CKyrelStream& s) { CShaderLibrary().Serialize(s); }},
            {"textures", [](CKyrelStream& s) { CPictureManager().Serialize(s); }},
            {"materials", [](CKyrelStream& s) { CMaterialManager().Serialize(s); }},
            {"meshes", [](CKyrelStream& s) { CMeshManager().Serialize(s); }},
            {"background_pictures", [](CKyrelStream& s) { CPictureManager().Serialize(s); }},
            {"background_meshes", [](CKyrelStream& s) { CMeshManager().Serialize(s); }},
            {"second_pictures", [](CKyrelStream& s) { CPictureManager().Serialize(s); }},
        };
        // Each reader starts on a fresh object at the section's own offset, so an error in one
        // section cannot shift the start of the next.
        for (const auto& [section, read] : readers) {
            const auto [start, end] = span(section.c_str());
            if (start == 0) {
                continue;
            }
            SCOPED_TRACE(section);
            CRecordStream record(stream, start);
            read(record);
            EXPECT_TRUE(record.IsWhole());
            // Stopping early or late both fail here, even where the record itself counts as whole.
            EXPECT_EQ(record.GetPosition(), end);
        }

        // Declared before the file that is given its address, so it is destroyed after it.
        CQfxManager cache;
        CKyrelFile file(&cache);
        // The section reads left the stream wherever the last one ended, and the container is to
        // be opened from its header.
        stream.SetPosition(0);
        ASSERT_EQ(file.OpenStream(&stream, true), kResultSuccess);
        for (const JsonValue& entry : sample.Find("entries")->items) {
            const std::string path = entry.Text("path");
            SCOPED_TRACE(path);
            EmitterAT* found = FindByPath(file.GetIndex(), path);
            // The checks below dereference the result. A failed ASSERT leaves the whole test, so
            // later entries and samples go unchecked.
            ASSERT_NE(found, nullptr);
            // The manifest marks folders by kind 0. The reader goes by the flag stored before each
            // child, so this compares two separate sources.
            const bool folder = entry.U32("kind") == 0;
            EXPECT_EQ(found->IsFolder(), folder);
            EXPECT_EQ(found->kind, static_cast<int>(entry.U32("kind")));
            EXPECT_EQ(found->offset, entry.U32("start"));
            EXPECT_EQ(found->name, entry.Text("name").c_str());
            // Compared for folders only, since an entry counts as animated whatever the manifest
            // says. A folder without the field is passed over.
            if (const JsonValue* animated = entry.Find("animated"); animated && folder) {
                EXPECT_EQ(found->IsAnimate(), animated->boolean);
            }
        }
    }
}

}  // namespace
}  // namespace Quenvaro
