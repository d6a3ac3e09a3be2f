// The materials a host draws by: one record per distinct look of a pass, with the depth bits only while the
// z-buffer is in use and the combiner operations as the host is told them.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <vector>

#include "materials/render_state_names.h"
#include "render/host_materials.h"
#include "render/render_program.h"
#include "render/render_state.h"
#include "render/render_switches.h"

namespace Quenvaro {
namespace {

RENDER_STATE StateOf(int blending, std::vector<std::vector<int>> stages) {
    RENDER_STATE state;
    state.blending = blending;
    for (const std::vector<int>& s : stages) {
        RENDER_STATE_TEXTURE& stage = state.stages.emplace_back();
        stage.value_a = s[0];
        stage.value_b = s[1];
        stage.colour_operation = s[2];
        stage.colour_argument_1 = s[3];
        stage.colour_argument_2 = s[4];
        stage.alpha_operation = s[5];
        stage.alpha_argument_1 = s[6];
        stage.alpha_argument_2 = s[7];
    }
    return state;
}

uint32_t FormatOf(bool colour, int texture_sets) {
    uint32_t format = 0;
    SetVertexFormatColor(format, colour);
    SetVertexFormatTexture(format, texture_sets);
    return format;
}

class HostMaterials : public ::testing::Test {
protected:
    void TearDown() override { is_depth_enabled = true; }

    KYREL_MATERIAL Read(int index) {
        KYREL_MATERIAL material{};
        const API_KYREL_MATERIAL* found = GetAPIMaterials().Get(index);
        EXPECT_NE(found, nullptr);
        if (found != nullptr) {
            found->ToPublic(&material);
        }
        return material;
    }
};

TEST_F(HostMaterials, EqualPassesShareOneRecordAndTheFieldsFollowTheState) {
    const int before = GetAPIMaterials().GetCount();
    // Stored operations 0, 1 and 6 are reported as 0, 0 and 5; one outside the table as it is.
    const RENDER_STATE state = StateOf(kBlendMask, {{3, 4, 0, 1, 2, 6, 5, 7}, {0, 0, 1, 2, 3, -1, 1, 1}});
    RENDER_PASS first;
    first.vertex_format = FormatOf(true, 2);
    RENDER_PASS second = first;
    const int a = AddAPIMaterial(&first, &state, false, 1);
    const int b = AddAPIMaterial(&second, &state, false, 1);
    EXPECT_EQ(a, before);
    EXPECT_EQ(b, a);
    EXPECT_EQ(GetAPIMaterials().GetCount(), before + 1);
    EXPECT_EQ(first.host_material, a);
    EXPECT_EQ(first.host_material_depth, a);

    const KYREL_MATERIAL material = Read(a);
    EXPECT_EQ(material.blending, KYREL_BLEND_OPACITY);
    ASSERT_EQ(material.stage_count, 2);
    const KYREL_MATERIAL_STAGE& s0 = material.stages[0];
    EXPECT_EQ((std::vector<int>{s0.value_a, s0.value_b, s0.colour_operation, s0.colour_argument1, s0.colour_argument2,
                                s0.alpha_operation, s0.alpha_argument1, s0.alpha_argument2}),
              (std::vector<int>{3, 4, 0, 1, 2, 5, 5, 7}));
    EXPECT_EQ(material.stages[1].colour_operation, 0);
    EXPECT_EQ(material.stages[1].alpha_operation, -1);
    // "Mask" relies on alpha and is not blended: with the z-buffer in use only bit 0 is set.
    EXPECT_EQ(material.flags, KYREL_MATERIAL_NOT_ADDITIVE);
    EXPECT_EQ(material.vertex_flags, KYREL_MATERIAL_VERTEX_COLOUR);
    EXPECT_EQ(material.texture_count, 2);

    // Another vertex format is another material.
    RENDER_PASS plain;
    plain.vertex_format = FormatOf(false, 2);
    EXPECT_EQ(AddAPIMaterial(&plain, &state, false, 1), before + 1);
    EXPECT_EQ(Read(before + 1).vertex_flags, 0);
}

TEST_F(HostMaterials, DepthBitsOnlyWithTheZBufferAndADepthFreeVariantForMixedEmitters) {
    const RENDER_STATE added = StateOf(kBlendAdd, {{1, 1, 4, 1, 2, 4, 1, 2}});
    const RENDER_STATE normal = StateOf(kBlendNormal, {{1, 1, 4, 1, 2, 4, 1, 2}});
    RENDER_PASS pass;
    pass.vertex_format = FormatOf(true, 1);

    is_depth_enabled = false;
    for (const RENDER_STATE* state : {&added, &normal}) {
        for (bool depth : {false, true}) {
            const int index = AddAPIMaterial(&pass, state, depth, 2);
            EXPECT_EQ(Read(index).flags & (KYREL_MATERIAL_DEPTH_WRITE | KYREL_MATERIAL_BLENDED), 0);
            EXPECT_EQ(pass.host_material, pass.host_material_depth);
        }
    }
    EXPECT_EQ(Read(AddAPIMaterial(&pass, &added, false, 1)).flags, 0);

    is_depth_enabled = true;
    const int with_depth = AddAPIMaterial(&pass, &normal, true, 2);
    EXPECT_EQ(pass.host_material_depth, with_depth);
    EXPECT_EQ(Read(with_depth).flags,
              KYREL_MATERIAL_NOT_ADDITIVE | KYREL_MATERIAL_DEPTH_WRITE | KYREL_MATERIAL_BLENDED);
    // The variant without depth writing serves the passes drawn after the opaque ones.
    EXPECT_NE(pass.host_material, with_depth);
    EXPECT_EQ(Read(pass.host_material).flags, KYREL_MATERIAL_NOT_ADDITIVE | KYREL_MATERIAL_BLENDED);
    // One variant only: both fields name the material with depth writing.
    AddAPIMaterial(&pass, &normal, true, 1);
    EXPECT_EQ(pass.host_material, with_depth);
    EXPECT_EQ(Read(AddAPIMaterial(&pass, &added, true, 1)).flags, KYREL_MATERIAL_DEPTH_WRITE | KYREL_MATERIAL_BLENDED);

    EXPECT_EQ(GetAPIMaterials().Get(-1), nullptr);
    EXPECT_EQ(GetAPIMaterials().Get(GetAPIMaterials().GetCount()), nullptr);
}

}  // namespace
}  // namespace Quenvaro
