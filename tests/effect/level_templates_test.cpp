/*
 * Checks how a level-of-detail variant owns its private particle system template: read from a
 * stream, copied with the table, built from a source template, and released. The fixture swaps the
 * global item part makers for each test, since reading, copying and releasing a template go
 * through them. Ownership is followed through reference_count and through pointer comparisons
 * between a variant and its copy.
 */
#include "effect/level_templates.h"

#include <gtest/gtest.h>

#include "effect/emitter_template.h"
#include "foundation/stream.h"
#include "items/item_part_makers.h"
#include "items/level_of_detail.h"
#include "materials/material_part_makers.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

class LevelTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The makers are global state, so they are saved before the two installs change them;
        // saving later would make TearDown put back the test's own makers.
        saved_ = GetItemPartMakers();
        InstallMaterialPartMakers();
        InstallTemplatePartMakers();
    }
    void TearDown() override { SetItemPartMakers(saved_); }

private:
    ItemPartMakers saved_;
};

TEST_F(LevelTemplatesTest, AVariantReadsItsOwnTemplateAndLetsItGo) {
    testing::LodTableRecord table;
    table.levels.emplace_back();
    table.levels[0].distance = 400.0f;
    table.levels[0].variants.emplace_back();
    table.levels[0].variants[0].own_template = testing::TemplateRecord::Fountain(0x51, "far");
    const std::vector<uint8_t> bytes = testing::Written([&](testing::ByteWriter& out) { WriteLodTable(out, table); });

    CKyrelStreamMemory stream;
    stream.Open(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), kStreamRead);
    CLODs levels;
    levels.Serialize(stream);
    // The position must match the packed length exactly, so a template record read too short or
    // too long shows here even if the fields look right.
    EXPECT_EQ(stream.GetPosition(), bytes.size());
    EXPECT_FALSE(stream.IsDamaged());
    ASSERT_EQ(levels.GetCount(), 1);
    ASSERT_EQ(levels.levels[0].GetCount(), 1);
    auto* own = dynamic_cast<CParticleSystemLib*>(levels.levels[0].variants[0].own_template);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->name, "far");
    EXPECT_EQ(own->GetParticlesCount(), 1);
    EXPECT_EQ(own->reference_count, 1);

    // A copy of the table owns a copy of the template.
    CLODs copy = levels;
    auto* copied = dynamic_cast<CParticleSystemLib*>(copy.levels[0].variants[0].own_template);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, own);
    EXPECT_EQ(copied->GetParticlesCount(), 1);
    EXPECT_EQ(copied->reference_count, 1);

    // A binder that still holds the template keeps it alive past the variant.
    ++own->reference_count;
    // The count was raised from 1 to 2 above, and Clear gives back the variant's share, so own can
    // still be read. The release below gives back the reference added by hand, after which own
    // must not be used.
    levels.Clear();
    EXPECT_EQ(own->reference_count, 1);
    GetItemPartMakers().release_template(own);
}

TEST_F(LevelTemplatesTest, AParameterVariantCopiesTheTypesCurvesSwitchedOff) {
    CParticleSystemLib source;
    CParticlesLib* first = source.AddParticles(-1);
    first->id = 71;
    first->GetParam(CParticlesLib::kSize)->AddPoint(50.0f, 20.0f, -1);
    source.AddParticles(-1)->id = 72;

    LOD_VARIANT variant;
    CreateLevelTemplate(variant, source);
    auto* own = static_cast<CParticleSystemLib*>(variant.own_template);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->reference_count, 1);
    for (int i = 0; i < CParticleSystemLib::kParamCount; ++i) {
        // Not every emitter parameter index has a curve, so a null result is skipped.
        if (CParamLib* curve = own->GetParam(i)) {
            EXPECT_FALSE(curve->IsEnabled()) << "emitter parameter " << i;
        }
    }
    ASSERT_EQ(own->GetParticlesCount(), 2);
    EXPECT_EQ(own->GetParticles(0)->id, 71u);
    EXPECT_EQ(own->GetParticles(1)->id, 72u);
    CParamLib* size = own->GetParticles(0)->GetParam(CParticlesLib::kSize);
    EXPECT_FALSE(size->IsEnabled());
    // The count is compared with the source's curve and not with a fixed number, so the check does
    // not depend on how many points a new size curve starts with.
    EXPECT_EQ(size->GetPointCount(), first->GetParam(CParticlesLib::kSize)->GetPointCount());
    EXPECT_TRUE(first->GetParam(CParticlesLib::kSize)->IsEnabled()) << "the source's curve is left on";

    // Index 0 puts the new type in front of 71 and 72, whereas -1 in the source above appended.
    CParticlesLib* added = AddParticlesToLevelTemplate(variant, 0, *first);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(own->GetParticles(0), added);
    EXPECT_FALSE(added->GetParam(CParticlesLib::kLife)->IsEnabled());

    // A variant that has no template of its own gives null, and no template is made for it.
    LOD_VARIANT without;
    EXPECT_EQ(AddParticlesToLevelTemplate(without, -1, *first), nullptr);
}

TEST_F(LevelTemplatesTest, AParameterVariantMadeBeforeAnyMakersCanBeCopiedAndLetGo) {
    // Undoes the fixture's installs. Nothing in the test body installs template makers directly,
    // so HasTemplates at the end holds only if a call in between does.
    SetItemPartMakers(ItemPartMakers{});
    CParticleSystemLib source;
    source.AddParticles(-1);
    {
        // The inner scope destroys both the variant and its copy before the last check, so
        // releasing two separate templates is exercised too.
        LOD_VARIANT variant;
        CreateLevelTemplate(variant, source);
        const LOD_VARIANT copy = variant;
        ASSERT_NE(copy.own_template, nullptr);
        EXPECT_NE(copy.own_template, variant.own_template);
    }
    EXPECT_TRUE(GetItemPartMakers().HasTemplates());
}

}  // namespace
}  // namespace Quenvaro
