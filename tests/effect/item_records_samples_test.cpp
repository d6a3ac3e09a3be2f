// The sample effects of an independent writer: every template and folder record ends exactly where the
// manifest says, read with the file's materials, meshes and textures in place, and holds what it lists.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "effect/emitter_template.h"
#include "effect/folder.h"
#include "effect/level_templates.h"
#include "effect/record_load_context.h"
#include "effect/sample_manifest.h"
#include "materials/material_manager.h"
#include "materials/material_part_makers.h"
#include "models/mesh_manager.h"
#include "resources/picture_list.h"
#include "shaders/shader_library.h"

namespace Quenvaro {
namespace {

using testing::JsonValue;

/// The sections of one sample that item records link to.
struct SampleSections {
    // The context points at the managers in this same object, so it must stay in place and outlive
    // any scope that installs the context.
    CMaterialManager materials;
    CMeshManager meshes;
    CPictureManager textures;
    std::shared_ptr<CShaderLibrary> shaders = std::make_shared<CShaderLibrary>();
    RecordLoadContext context;

    SampleSections(CKyrelStream& stream, const JsonValue& sections) {
        const auto read = [&](const char* section, auto&& reader) {
            // A sample may lack a section; its manager then stays empty but is still put into the
            // context.
            if (const JsonValue* span = sections.Find(section)) {
                // Each section is found by its own start, so the order in the file does not matter
                // and one section's end cannot shift the next.
                stream.SetPosition(span->U32("start"));
                reader(stream);
            }
        };
        read("materials", [&](CKyrelStream& s) { materials.Serialize(s); });
        read("meshes", [&](CKyrelStream& s) { meshes.Serialize(s); });
        read("textures", [&](CKyrelStream& s) { textures.Serialize(s); });
        read("shaders", [&](CKyrelStream& s) { shaders->Serialize(s); });
        context.materials = &materials;
        context.meshes = &meshes;
        context.textures = &textures;
        context.shader_library = shaders;
    }
};

TEST(Samples, TemplateAndFolderRecordsEndWhereTheManifestSays) {
    const std::optional<std::string> dir = testing::SampleDir();
    if (!dir) {
        GTEST_SKIP() << "KYREL_SAMPLE_DIR is not set";
    }
    // Both sets of makers are installed before any stream is read, so that the records find them
    // in place.
    InstallMaterialPartMakers();
    InstallTemplatePartMakers();
    const JsonValue manifest = testing::ReadManifest(*dir);
    // With an empty manifest the loop would check nothing and the test would pass.
    ASSERT_FALSE(manifest.members.empty());
    int templates = 0;
    for (const auto& [file, sample] : manifest.members) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> bytes = testing::ReadWholeFile(*dir + "/" + file);
        CKyrelStreamMemory stream;
        // Opened over the bytes of the vector above, which is declared first and so outlives the
        // stream.
        stream.Open(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), kStreamRead);
        SampleSections sections(stream, *sample.Find("sections"));
        // Declared after the sections, so it is destroyed before the managers its context points
        // to. Each sample gets a context of its own.
        ScopedRecordLoadContext installed(sections.context);
        for (const JsonValue& entry : sample.Find("entries")->items) {
            const std::string kind = entry.Text("class");
            if (kind != "Template" && kind != "Folder") {
                continue;
            }
            SCOPED_TRACE(entry.Text("path"));
            // Going to the listed start each time keeps a record that ended wrongly from upsetting
            // the entries after it.
            stream.SetPosition(entry.U32("start"));
            // Old item headers carry no ID.
            uint32_t first_word = 0;
            // Copied from the raw bytes, which leaves the stream position alone and works at any
            // alignment.
            std::memcpy(&first_word, bytes.data() + entry.U32("start"), sizeof first_word);
            // Only a header that begins with the marker stores an ID. For the others the item must
            // read as 0, whatever the manifest lists.
            const uint32_t id = first_word == CItem::kHeaderMarker ? entry.U32("id") : 0;
            if (kind == "Folder") {
                CFolder folder;
                folder.Serialize(stream, false);
                EXPECT_FALSE(stream.IsDamaged());
                EXPECT_EQ(stream.GetPosition(), entry.U32("end"));
                EXPECT_EQ(folder.id, id);
                // The manifest may omit this field, and then nothing is compared; particle_types
                // and dimensions below work the same way.
                if (const JsonValue* animated = entry.Find("animated")) {
                    EXPECT_EQ(folder.animated, animated->boolean);
                }
                continue;
            }
            ++templates;
            CParticleSystemLib item;
            item.Serialize(stream, false);
            EXPECT_FALSE(stream.IsDamaged());
            EXPECT_EQ(stream.GetPosition(), entry.U32("end"));
            EXPECT_EQ(item.id, id);
            EXPECT_EQ(item.name, entry.Text("name").c_str());
            EXPECT_EQ(item.duration, entry.U32("duration_ms"));
            if (const JsonValue* types = entry.Find("particle_types")) {
                // Fatal because the loop indexes both lists by the item's count. A mismatch ends
                // the whole test, so later samples are not read.
                ASSERT_EQ(item.GetParticlesCount(), static_cast<int>(types->items.size()));
                for (int i = 0; i < item.GetParticlesCount(); ++i) {
                    EXPECT_EQ(item.GetParticles(i)->name, types->items[static_cast<size_t>(i)].text.c_str());
                }
            }
            if (const JsonValue* dimensions = entry.Find("dimensions")) {
                // The manifest gives the dimensions as a number: 3 must match a true Is3d, and any
                // other number a false one.
                EXPECT_EQ(item.Is3d(true), dimensions->number == 3.0);
            }
        }
    }
    // Samples holding folders alone would otherwise pass without a single template having been
    // read.
    EXPECT_GT(templates, 0);
}

}  // namespace
}  // namespace Quenvaro
