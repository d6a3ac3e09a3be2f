/*
 * Checks emitters with children, and single ones, for what Duplicate passes on, what Stop leaves
 * behind and how times follow from the templates. Effects come either from an in-memory file that
 * OpenEffect builds and loads, or from BareTemplate, which needs no file. Emitters share templates
 * by reference count, so the tests reach into a template through one emitter and read the result
 * through another, or through the compound that holds it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effect/effect_file.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "items/graphics_items.h"
#include "particles/particle_system.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;

// The file reads from the stream, which was opened on the bytes. Declared in this order, the
// members are destroyed in reverse: file first, bytes last.
struct OpenEffect {
    std::vector<uint8_t> bytes;
    CKyrelStreamMemory stream;
    CKyrelFile file;

    explicit OpenEffect(const EffectBuilder& builder) : bytes(builder.Build()) {
        stream.Open(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), kStreamRead);
        EXPECT_EQ(file.OpenStream(&stream, true), -1);
    }

    // Load answers -1 on success, as OpenStream does above. The caller owns the emitter.
    std::unique_ptr<CKyrelEmitter> Load(const char* path) {
        auto emitter = std::make_unique<CKyrelEmitter>();
        EXPECT_EQ(emitter->Load(&file, path, false), -1);
        return emitter;
    }
};

// Returns a template with one particle type and a count of 0, as no emitter holds it yet. The
// caller must hand it to an emitter through SetParticleSystem or AddEmitter.
CParticleSystemLib* BareTemplate() {
    auto* system = new CParticleSystemLib();
    system->AddParticles(-1);
    system->reference_count = 0;
    return system;
}

TEST(EmitterFolder, ADuplicateSharesTheTemplatesAndOutlivesItsSource) {
    EffectBuilder builder;
    testing::FolderRecord& folder = builder.AddFolder("A");
    folder.AddTemplate("one", builder.NextId()).Duration(1000);
    folder.AddTemplate("two", builder.NextId()).Duration(2000);
    OpenEffect effect(builder);
    std::unique_ptr<CKyrelEmitter> source = effect.Load("A");
    ASSERT_EQ(source->children.size(), 2u);
    CParticleSystemLib* second = source->children[1]->particle_system;
    // One emitter holds the template, so this is the base from which the duplicate raises the
    // count to 2.
    EXPECT_EQ(second->reference_count, 1);

    CKyrelEmitter copy;
    copy.Duplicate(source.get());
    ASSERT_EQ(copy.children.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(copy.children[i]->particle_system, source->children[i]->particle_system);
        EXPECT_EQ(copy.children[i]->parent, &copy);
        EXPECT_EQ(copy.children[i]->name, source->children[i]->name);
    }
    EXPECT_EQ(second->reference_count, 2);
    EXPECT_TRUE(copy.restart_pending);
    EXPECT_EQ(copy.file, source->file);

    // The raw pointer `second` may still be read after this only because the copy holds the
    // remaining reference.
    source.reset();
    EXPECT_EQ(second->reference_count, 1);
    EXPECT_EQ(copy.children[1]->GetDuration(), 2000.0);
    // The template keeps its tracks for every later binding.
    EXPECT_NE(second->track_2d, nullptr);
    EXPECT_NE(second->track_3d, nullptr);
}

TEST(EmitterFolder, ADuplicateKeepsTheHostTintAndItsSeedMode) {
    CKyrelEmitter source;
    source.SetParticleSystem(BareTemplate());
    source.user_tint_on = 1;
    // Only the highest colour byte is set, so a reversed byte order would show. The 50 percent
    // must arrive as a strength of 0.5.
    source.user_tint_colour = 0xFF0000;
    source.user_tint_percent = 50.0f;
    source.SetUserTintData();
    source.random_state = 1234;

    CKyrelEmitter copy;
    copy.Duplicate(&source);
    EXPECT_EQ(copy.user_tint_on, 1);
    EXPECT_FLOAT_EQ(copy.user_tint_strength, 0.5f);
    // Low byte first: the byte called red holds the colour's low byte.
    EXPECT_EQ(copy.user_tint_bytes, (std::array<uint8_t, 3>{0x00, 0x00, 0xFF}));
    EXPECT_TRUE(copy.fixed_seed);
    EXPECT_EQ(copy.random_state, 1234u);

    source.fixed_seed = false;
    CKyrelEmitter drawn;
    // Seeding with the same number twice makes std::rand() repeat its first value, which shows
    // that the duplicate took exactly that draw as its state.
    std::srand(7);
    drawn.Duplicate(&source);
    EXPECT_FALSE(drawn.fixed_seed);
    std::srand(7);
    EXPECT_EQ(drawn.random_state, static_cast<uint32_t>(std::rand()));
}

TEST(EmitterFolder, AnItemEmitterAndItsDuplicateShowTheItemsPresets) {
    CGraphicsImage item;
    item.colour = 0x00FF00;
    CKyrelEmitter source;
    ASSERT_NE(source.CreateFromGraphics(&item), nullptr);
    EXPECT_EQ(source.kind, CKyrelEmitter::kPicture);
    CKyrelEmitter copy;
    copy.Duplicate(&source);
    // The same expectations run on both emitters, so a preset that the duplicate loses fails under
    // the "copy" trace.
    for (CKyrelEmitter* emitter : {&source, &copy}) {
        SCOPED_TRACE(emitter == &source ? "source" : "copy");
        EXPECT_EQ(emitter->kind, CKyrelEmitter::kPicture);
        EXPECT_EQ(emitter->user_tint_on, 1);
        EXPECT_FLOAT_EQ(emitter->user_tint_strength, 1.0f);
        EXPECT_EQ(emitter->user_tint_bytes, (std::array<uint8_t, 3>{0x00, 0xFF, 0x00}));
        CCompiSystem& compiled = *emitter->GetCompiSystem();
        const CCompi& type = *compiled.GetCompi(0);
        EXPECT_FLOAT_EQ(type.Range(CCompi::kLife).min, 10.0f);
        EXPECT_FLOAT_EQ(type.Range(CCompi::kSize).max, 100.0f);
        EXPECT_FLOAT_EQ(type.Range(CCompi::kVisibility).min, 100.0f);
        EXPECT_FLOAT_EQ(type.Range(CCompi::kVelocity).max, 0.0f);
        EXPECT_FLOAT_EQ(compiled.shape_size_result[1], 1500.0f);
        EXPECT_FLOAT_EQ(compiled.GetResult(4), 1.0f);
        EXPECT_FLOAT_EQ(compiled.GetResult(5), 10.0f);
        EXPECT_FLOAT_EQ(compiled.GetResult(7), 100.0f);
        EXPECT_FLOAT_EQ(compiled.GetResult(13), 0.0f);
        EXPECT_TRUE(emitter->GetParticleSystem()->GetParticles(0)->single_particle);
    }
}

TEST(EmitterFolder, StopAsksForARestartAndEmptiesTheSets) {
    CKyrelEmitter compound;
    compound.AddEmitter(BareTemplate());
    compound.AddEmitter(BareTemplate());
    // Restart clears the children's flags first, so the ones found set below can only come from
    // Stop.
    compound.Restart();
    for (const auto& child : compound.children) {
        EXPECT_FALSE(child->restart_pending);
    }
    compound.Interrupt(true);
    compound.Stop();
    EXPECT_TRUE(compound.restart_pending);
    for (const auto& child : compound.children) {
        EXPECT_TRUE(child->restart_pending);
        EXPECT_FALSE(child->interrupted);
        EXPECT_EQ(child->GetDimensionSystem()->GetDimension(0)->alive_count, 0);
    }
}

TEST(EmitterFolder, DurationsAndIntervalsFollowTheTemplates) {
    CKyrelEmitter compound;
    CKyrelEmitter* fast = compound.AddEmitter(BareTemplate());
    CKyrelEmitter* slow = compound.AddEmitter(BareTemplate());
    CParticleSystemLib& a = *fast->particle_system;
    a.duration = 10000;
    a.update_speed = 2.0f;
    a.interval_1 = 20.0f;
    a.interval_2 = 80.0f;
    CParticleSystemLib& b = *slow->particle_system;
    b.duration = 8000;
    b.interval_1 = 50.0f;

    // In ms: a runs 5000 at its speed, working from 1000 to 4000; b runs 8000, from 4000 to its end.
    EXPECT_DOUBLE_EQ(fast->GetStartTime(), 1000.0);
    EXPECT_DOUBLE_EQ(fast->GetDurationTime(), 3000.0);
    // Interval 2 is given in the template's own time, 80 percent of 10000, and is not divided by
    // the speed of 2 as the start and duration are.
    EXPECT_DOUBLE_EQ(fast->GetInterval2(), 8000.0);
    EXPECT_DOUBLE_EQ(compound.GetStartTime(), 1000.0);
    // From the earliest start to the latest end: 8000 - 1000.
    EXPECT_DOUBLE_EQ(compound.GetDurationTime(), 7000.0);
    EXPECT_DOUBLE_EQ(compound.GetDurationOfEmitter(), 8000.0);
    // The compound's bounds are percentages of its 8000 ms: 1000 / 8000 is 12.5, and b's end at
    // 8000 is 100.
    EXPECT_DOUBLE_EQ(compound.GetMinInterval(), 12.5);
    EXPECT_DOUBLE_EQ(compound.GetMaxInterval(), 100.0);
    // Measured from interval 1 with the attached flag.
    compound.attached = true;
    // With each start counted as zero, a works for 3000 and b for 4000. The longer one gives 4000,
    // which is 50 percent of 8000.
    EXPECT_DOUBLE_EQ(compound.GetDurationTime(), 4000.0);
    EXPECT_DOUBLE_EQ(compound.GetMinInterval(), 0.0);
    EXPECT_DOUBLE_EQ(compound.GetMaxInterval(), 50.0);

    // The setter takes template time as well: 2500 of 10000 is 25 percent, whatever the speed.
    fast->SetInterval1(2500.0);
    EXPECT_FLOAT_EQ(a.interval_1, 25.0f);
    // The window is now 2500 to 8000 in template time. Its start belongs to it, and 9000 lies past
    // its end.
    fast->time = 2000.0;
    EXPECT_FALSE(fast->InInterval2());
    fast->time = 2500.0;
    EXPECT_TRUE(fast->InInterval2());
    fast->time = 9000.0;
    EXPECT_FALSE(fast->InInterval2());
    // An interval that runs to the end of the template does not close, even far beyond 8000. This
    // child alone keeps the compound in its interval, as the fast one has left.
    slow->time = 99999.0;
    EXPECT_TRUE(slow->InInterval2());
    EXPECT_TRUE(compound.InInterval());
}

}  // namespace
}  // namespace Quenvaro
