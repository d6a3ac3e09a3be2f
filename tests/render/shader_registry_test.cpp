/*
 * Exercises the shader registry on its own and through a merge group: texts are registered under
 * consecutive indices, each new one is queued as a change, and programs are read back by index.
 * Draining the queue consumes it, so each check of announcements sees just what was registered
 * since the previous drain.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/shader_merge.h"
#include "render/shader_merge_fixture.h"

namespace Quenvaro {
namespace {

using testing::MergeGroup;

// Reads changes until the registry stops returning success, which also leaves the queue empty for
// the next call. The emitter value 77 is a marker set once before the loop, so a write to that
// field by any call would show.
std::vector<int> Announced(CShaderManager& registry) {
    std::vector<int> indices;
    KYREL_CHANGE_ATLAS change{};
    change.emitter = 77;
    while (registry.GetNextChange(&change) == KYREL_RESULT_SUCCESS) {
        EXPECT_EQ(change.type, KYREL_CHANGE_SHADER_PROGRAM);
        // Only the type and index belong to the change; the rest of the host's record is left alone.
        EXPECT_EQ(change.emitter, 77);
        indices.push_back(change.index);
    }
    return indices;
}

TEST(ShaderRegistry, TextIsRegisteredOnceAndAnnouncedOnce) {
    CShaderManager registry;
    EXPECT_EQ(registry.Add("a", 0, nullptr, kShaderStageVertex), 0);
    EXPECT_EQ(registry.Add("b", 0, nullptr, kShaderStagePixel), 1);
    EXPECT_EQ(Announced(registry), (std::vector<int>{0, 1}));
    // A known text gives back its existing index even though the stage differs; the first
    // registration's stage stays, as the check on program 0 below confirms.
    EXPECT_EQ(registry.Add("a", 0, nullptr, kShaderStagePixel), 0);
    // Texts equal up to their length are still different programs.
    EXPECT_EQ(registry.Add("ab", 0, nullptr, kShaderStageVertex), 2);
    EXPECT_EQ(Announced(registry), std::vector<int>{2});
    EXPECT_EQ(registry.GetProgram(0)->stage, kShaderStageVertex);
    EXPECT_EQ(registry.GetCount(), 3);
}

TEST(ShaderRegistry, CapacityGrowsByAQuarter) {
    CShaderManager registry;
    // Entry i is the capacity after i + 1 registrations. A full registry adds a quarter of its
    // capacity in whole numbers: 10 + 2 = 12, 12 + 3 = 15, 15 + 3 = 18, 18 + 4 = 22.
    const std::vector<int> expected{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 12, 12, 15, 15, 15, 18, 18, 18, 22};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(registry.Add(std::to_string(i).c_str(), 0, nullptr, 0), static_cast<int>(i));
        EXPECT_EQ(registry.GetCapacity(), expected[i]) << "after registration " << i + 1;
    }
    // Every program keeps its text through the growth.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(registry.GetProgram(static_cast<int>(i))->text.c_str(), std::to_string(i).c_str());
    }
    // Nothing was drained earlier, so all 19 announcements must have outlasted the growth too.
    EXPECT_EQ(Announced(registry).size(), expected.size());
}

TEST(ShaderRegistry, DescribesProgramsAndRefusesOtherIndices) {
    MergeGroup group;
    group.Add("OUT.pos=IN.pos;\r\n", "OUT.color=float4(1,1,1,1);\r\n");
    group.Add("OUT.pos=IN.pos*2;\r\n", "OUT.color=float4(1,1,1,1);\r\n");
    group.VertexShader(0).comment = "first";
    group.VertexShader(1).comment = "second";
    ASSERT_TRUE(group.Merge());
    // One merge of new programs: two announcements with consecutive indices.
    EXPECT_EQ(Announced(group.registry), (std::vector<int>{0, 1}));

    KYREL_SHADER shader{};
    ASSERT_EQ(group.registry.GetShader(0, &shader), KYREL_RESULT_SUCCESS);
    EXPECT_STREQ(shader.names, "1. vs0\r\n2. vs1");
    EXPECT_STREQ(shader.comments, "1. first\r\n2. second");
    // The string is built from the reported length, so a wrong length fails here as well as a
    // wrong text.
    EXPECT_EQ(std::string(shader.text, static_cast<size_t>(shader.length)), group.VertexText());
    EXPECT_EQ(shader.stage, kShaderStageVertex);
    EXPECT_EQ(shader.profile_name, nullptr);
    EXPECT_EQ(shader.profile_options, nullptr);
    EXPECT_EQ(shader.profile_language, -1);
    ASSERT_EQ(group.registry.GetShader(1, &shader), KYREL_RESULT_SUCCESS);
    // Both pixel texts are identical, yet each source shader is still listed.
    EXPECT_STREQ(shader.names, "1. ps0\r\n2. ps1");
    EXPECT_EQ(shader.stage, kShaderStagePixel);

    // With two programs registered, 2 is the first index past the end.
    for (int index : {-1, 2, 1000}) {
        // Every field starts with a value other than the expected one, so a refused call has to
        // reset them all. Language -2 marks the refusal, while a program without a profile reports
        // -1.
        shader = KYREL_SHADER{"x", "x", "x", 5, 0, "x", "x", 0};
        EXPECT_EQ(group.registry.GetShader(index, &shader), KYREL_RESULT_ERROR);
        EXPECT_EQ(shader.names, nullptr);
        EXPECT_EQ(shader.comments, nullptr);
        EXPECT_EQ(shader.text, nullptr);
        EXPECT_EQ(shader.length, 0);
        EXPECT_EQ(shader.stage, -1);
        EXPECT_EQ(shader.profile_name, nullptr);
        EXPECT_EQ(shader.profile_options, nullptr);
        EXPECT_EQ(shader.profile_language, -2);
    }

    // The same group merged again produces the same texts: same indices, nothing announced.
    ASSERT_TRUE(group.Merge());
    EXPECT_EQ(group.Pass(1).vertex_program, 0);
    EXPECT_EQ(group.Pass(1).pixel_program, 1);
    EXPECT_TRUE(Announced(group.registry).empty());
}

}  // namespace
}  // namespace Quenvaro
