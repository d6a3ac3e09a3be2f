// Merged shader programs as a host meets them: announced through the change queue, once each and ahead of the
// atlas changes, and drawn from arrays whose texture coordinates are packed.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../effect/sample_manifest.h"
#include "support/effect_builder.h"

namespace {

namespace builder = Quenvaro::testing;

using Change = std::pair<int, int>;  // kind, index

// Everything the queue holds now, in the order the host receives it.
std::vector<Change> Drain() {
    std::vector<Change> changes;
    KYREL_CHANGE_ATLAS change{};
    while (Kyrel_GetNextAtlasChange(&change) == KYREL_RESULT_SUCCESS) {
        changes.emplace_back(change.type, change.index);
    }
    return changes;
}

std::vector<int> ProgramsIn(const std::vector<Change>& changes) {
    std::vector<int> programs;
    for (const auto& [kind, index] : changes) {
        if (kind == KYREL_CHANGE_SHADER_PROGRAM) {
            programs.push_back(index);
        }
    }
    return programs;
}

// Prepares and fills the emitter's arrays as a host does; answers the start record.
KYREL_RENDERING_START Draw(int emitter) {
    KYREL_RENDERING_START start{};
    void* context = Kyrel_PrepareRenderArrays(emitter, &start, 16, KYREL_COLOUR_ABGR, true);
    EXPECT_NE(context, nullptr);
    std::vector<std::vector<uint8_t>> memory;
    for (int i = 0; i < start.arrays; ++i) {
        KYREL_ARRAY_INFO info{};
        EXPECT_EQ(Kyrel_GetRenderArrayData(context, i, &info), KYREL_RESULT_SUCCESS);
        memory.emplace_back(static_cast<size_t>(info.end) * static_cast<size_t>(info.element_size));
        EXPECT_EQ(Kyrel_SetRenderArrayData(context, i, memory.back().data(), 0, 0), KYREL_RESULT_SUCCESS);
    }
    if (start.arrays > 0) {
        EXPECT_EQ(Kyrel_FillRenderArrays(context), KYREL_RESULT_SUCCESS);
    }
    return start;
}

// The builder's fountain, its spray drawn with a technique whose vertex code no other effect has.
std::vector<uint8_t> TechniqueFountain() {
    builder::EffectBuilder effect;
    constexpr uint32_t kTechnique = 9100;
    constexpr uint32_t kVertex = 9101;
    constexpr uint32_t kPixel = 9102;
    builder::ShaderRecord vertex;
    vertex.header.id = kVertex;
    vertex.texts = {
        {0, 1, "OUT.pos=IN.pos;\r\nOUT.color=IN.color;\r\nOUT.uv0=IN.uv0;\r\nfloat host_fade=IN.p_life;\r\n"}};
    vertex.parameters = {{0, 2, ""}};
    builder::ShaderRecord pixel;
    pixel.header.id = kPixel;
    pixel.shader_kind = 1;
    pixel.texts = {{0, 1, "OUT.color=tex2D(tex0,IN.uv0)*IN.color;\r\n"}};
    builder::TechniqueRecord technique;
    technique.header.id = kTechnique;
    technique.vertex_shader = kVertex;
    technique.pixel_shader = kPixel;
    effect.Shaders().shaders.children = {{vertex, {}}, {pixel, {}}, {technique, {}}};
    builder::MaterialRecord material =
        builder::MaterialRecord::WithLayer(0xFFFFFFFF, "merged", builder::PictureListRecord::Referring(0));
    material.layers[0].data.technique_id = kTechnique;
    material.layers[0].data.vertex_shader_id = kVertex;
    material.layers[0].data.pixel_shader_id = kPixel;
    effect.Template(0).ParticleType(0).OwnMaterial(material);
    return effect.Build();
}

TEST(ShaderHost, EachNewProgramIsAnnouncedOnceAheadOfTheAtlasChanges) {
    Kyrel_DestroyAll();
    Drain();
    const std::vector<uint8_t> bytes = TechniqueFountain();
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    ASSERT_GE(file, 1);
    const int first = Kyrel_LoadEmitter(file, "fountain");
    const int second = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(first, 1);
    ASSERT_GE(second, 1);
    for (int emitter : {first, second}) {
        Kyrel_Update(emitter, 500.0);
        const KYREL_RENDERING_START start = Draw(emitter);
        EXPECT_GT(start.particles, 0);
        EXPECT_NE(start.format.flags & KYREL_VERTEX_PACKED_TEXTURE, 0u);
    }
    // Packing the frames rebuilds the emitters' programs: the same texts, which are not announced again.
    EXPECT_GT(Kyrel_CreateAtlases(256, 256, 1, 0.1f), 0.0f);

    const std::vector<Change> changes = Drain();
    ASSERT_GE(changes.size(), 3u);
    // The vertex program, then the pixel program, and only then the pages.
    EXPECT_EQ(changes[0].first, KYREL_CHANGE_SHADER_PROGRAM);
    EXPECT_EQ(changes[1].first, KYREL_CHANGE_SHADER_PROGRAM);
    EXPECT_EQ(changes[1].second, changes[0].second + 1);
    EXPECT_EQ(ProgramsIn(changes).size(), 2u);
    EXPECT_EQ(changes[2].first, KYREL_CHANGE_CREATE_PAGE);

    // Another emitter, and the same effect after a teardown, merge the same texts: nothing new to announce.
    const int third = Kyrel_LoadEmitter(file, "fountain");
    Kyrel_Update(third, 500.0);
    Draw(third);
    EXPECT_TRUE(ProgramsIn(Drain()).empty());
    Kyrel_DestroyAll();
    const int reopened = Kyrel_OpenFileInMemory(bytes.data());
    const int again = Kyrel_LoadEmitter(reopened, "fountain");
    Kyrel_Update(again, 500.0);
    Draw(again);
    EXPECT_TRUE(ProgramsIn(Drain()).empty());
    Kyrel_DestroyAll();
}

TEST(ShaderHost, TheShaderSampleDrawsAsItsManifestSays) {
    const std::optional<std::string> dir = Quenvaro::testing::SampleDir();
    if (!dir) {
        GTEST_SKIP() << "KYREL_SAMPLE_DIR is not set";
    }
    const Quenvaro::testing::JsonValue manifest = Quenvaro::testing::ReadManifest(*dir);
    const Quenvaro::testing::JsonValue* sample = manifest.Find("shaders.kyr");
    ASSERT_NE(sample, nullptr);
    Kyrel_DestroyAll();
    Drain();
    const int file = Kyrel_OpenFile((*dir + "/shaders.kyr").c_str());
    ASSERT_GE(file, 1);

    auto play = [&](const char* path) {
        const int emitter = Kyrel_LoadEmitter(file, path);
        EXPECT_GE(emitter, 1) << path;
        for (int frame = 0; frame < 20; ++frame) {
            Kyrel_Update(emitter, 40.0);
        }
        return Draw(emitter);
    };

    // Two particle types, one merged pair of programs between them.
    const KYREL_RENDERING_START merged = play("//merged");
    EXPECT_GT(merged.particles, 0);
    EXPECT_NE(merged.format.flags & KYREL_VERTEX_PACKED_TEXTURE, 0u);
    const std::vector<int> merged_programs = ProgramsIn(Drain());
    ASSERT_EQ(merged_programs.size(), 2u);
    EXPECT_EQ(merged_programs[1], merged_programs[0] + 1);

    // A single technique makes a pair of its own.
    const KYREL_RENDERING_START single = play("//single");
    EXPECT_GT(single.particles, 0);
    EXPECT_NE(single.format.flags & KYREL_VERTEX_PACKED_TEXTURE, 0u);
    const std::vector<int> single_programs = ProgramsIn(Drain());
    ASSERT_EQ(single_programs.size(), 2u);
    EXPECT_GT(single_programs[0], merged_programs[1]);

    // One pass of two texture stages: four vertices a particle, and two stages for the host to set up.
    const KYREL_RENDERING_START stages = play("//two stages");
    EXPECT_GT(stages.particles, 0);
    EXPECT_EQ(stages.stages, 2);
    EXPECT_EQ(stages.vertices, 4 * stages.particles);
    Kyrel_DestroyAll();
}

}  // namespace
