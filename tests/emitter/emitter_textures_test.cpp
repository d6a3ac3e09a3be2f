// The textures of the locked particle type as the host reads and renumbers them, and the stamp that voids the
// render preparations of an emitter's tree.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "emitter/live_emitter.h"
#include "materials/texture_record.h"
#include "particles/particle_system.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;

TEST(EmitterTextures, ReadAndRenumberTheFramesOfTheLockedTypeOnly) {
    LiveEmitter live{EffectBuilder()};
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& emitter = live.emitter;
    KYREL_TEXTURE record;
    record.file_name = nullptr;

    // Nothing is locked: nothing to read and nothing written.
    EXPECT_EQ(emitter.GetTexture(0, 0, &record), -2);
    EXPECT_EQ(record.file_name, nullptr);
    EXPECT_EQ(emitter.GetTextureCount(0), 0);
    EXPECT_EQ(emitter.GetTextureID(0, 0), 0u);
    emitter.SetTextureID(9, 0, 0);
    KYREL_TEXTURE* frame = emitter.GetParticleSystem()->GetParticles(0)->GetTexturePtr(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->atlas_index, 9);

    // The fountain's one type draws one picture.
    ASSERT_EQ(emitter.BeginRender(0, nullptr), CKyrelEmitter::kDone);
    EXPECT_EQ(emitter.GetTextureCount(0), 1);
    EXPECT_EQ(emitter.GetTextureCount(1), 0);
    EXPECT_EQ(emitter.GetTexture(0, 0, &record), -1);
    ASSERT_NE(record.file_name, nullptr);
    EXPECT_STREQ(record.file_name, "dot.png");
    EXPECT_EQ(emitter.GetTexture(0, 1, &record), -2);
    EXPECT_EQ(emitter.GetTexture(1, 0, &record), -2);
    EXPECT_EQ(emitter.GetTexture(0, 0, nullptr), -2);

    emitter.SetTextureID(7, 0, 0);
    EXPECT_EQ(frame->atlas_index, 7);
    EXPECT_EQ(emitter.GetTextureID(0, 0), 7u);
    // Frames and groups the type does not have are left alone.
    for (auto [texture, index] : {std::pair{0, 1}, std::pair{0, -1}, std::pair{1, 0}, std::pair{-1, 0}}) {
        emitter.SetTextureID(3, texture, index);
        EXPECT_EQ(emitter.GetTextureID(texture, index), 0u);
    }
    EXPECT_EQ(frame->atlas_index, 7);
    EXPECT_EQ(emitter.GetTextureFrame(), 0);
    emitter.EndRender(0);
}

TEST(EmitterTextures, VoidingAPreparationReachesTheWholeTreeAndNoOtherEmitter) {
    CKyrelEmitter root;
    root.children.push_back(std::make_unique<CKyrelEmitter>());
    CKyrelEmitter& child = *root.children.back();
    child.parent = &root;
    child.children.push_back(std::make_unique<CKyrelEmitter>());
    CKyrelEmitter& grandchild = *child.children.back();
    grandchild.parent = &child;
    CKyrelEmitter other;
    // Every emitter starts with a stamp of its own, so one loaded under a reused handle is not taken for the
    // one prepared before.
    EXPECT_NE(root.render_generation, child.render_generation);
    EXPECT_NE(other.render_generation, grandchild.render_generation);

    auto stamps = [&] {
        return std::vector<uint64_t>{root.render_generation, child.render_generation, grandchild.render_generation,
                                     other.render_generation};
    };
    const std::vector<uint64_t> before = stamps();
    child.InvalidateRenderPreparation();
    const std::vector<uint64_t> after = stamps();
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);
    EXPECT_EQ(after[3], before[3]);
}

}  // namespace
}  // namespace Quenvaro
