// Particle types found by ID across the registered emitters.

#include "bridge/emitter_world.h"

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include "bridge/api_data.h"
#include "effect/emitter_template.h"
#include "emitter/kyrel_emitter.h"
#include "particles/particle_system.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::TemplateRecord;

// Loads three emitters from one file and searches for type IDs on behalf of the first.
// FindParticleTypeById answers through two out parameters, the emitter's handle and the type's
// index, and sets the handle to -1 when nothing fits. The searches cover a type of the searcher's
// own, one held by another emitter, one barred by its template's late start and one that does not
// exist.
TEST(EmitterWorld, FindsTypesInTheSearchersEmitterFirstThenInAnyOther) {
    Kyrel_DestroyAll();
    EffectBuilder builder;
    // The assignment replaces the whole added record, so the type's ID has to be set after it.
    TemplateRecord& plain = builder.AddTemplate("plain") = TemplateRecord::Fountain(builder.NextId(), "plain");
    plain.ParticleType(0).type_id = 50;
    // The types of a template that starts later than its beginning serve no other template.
    TemplateRecord& late = builder.AddTemplate("late") = TemplateRecord::Fountain(builder.NextId(), "late");
    late.ParticleType(0).type_id = 60;
    late.interval_1 = 10.0f;
    const std::vector<uint8_t> bytes = builder.Build();
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    const int fountain = Kyrel_LoadEmitter(file, "fountain");
    const int other = Kyrel_LoadEmitter(file, "plain");
    ASSERT_GE(fountain, 1);
    ASSERT_GE(other, 1);
    // Loaded so that its type is missed because of the late start and not because the emitter is
    // absent.
    ASSERT_GE(Kyrel_LoadEmitter(file, "late"), 1);
    CBridgeEmitter& emitters = *GetApiData().GetBridgeEmitter();
    CDimensionSystem* searcher = emitters.GetEmitter(fountain)->GetDimensionSystem();
    ASSERT_NE(searcher, nullptr);
    const unsigned spray = builder.Template(0).ParticleType(0).type_id;
    EmitterWorld& world = *GetEmitterWorld();

    int handle = 0;
    int type = 0;
    world.FindParticleTypeById(searcher, spray, false, handle, type);
    EXPECT_EQ(handle, fountain);
    EXPECT_EQ(type, 0);
    world.FindParticleTypeById(searcher, 50, false, handle, type);
    EXPECT_EQ(handle, other);
    EXPECT_EQ(type, 0);
    world.FindParticleTypeById(searcher, 50, true, handle, type);
    EXPECT_EQ(handle, other);
    // The late start bars the type for magnet searches as well as ordinary ones.
    for (bool magnet : {false, true}) {
        world.FindParticleTypeById(searcher, 60, magnet, handle, type);
        EXPECT_EQ(handle, -1);
        EXPECT_EQ(type, -1);
    }
    world.FindParticleTypeById(searcher, 999, false, handle, type);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(world.FindParticleSets(fountain), searcher);
    EXPECT_EQ(world.FindParticleSets(0), nullptr);
    Kyrel_DestroyAll();
}

}  // namespace
}  // namespace Quenvaro
