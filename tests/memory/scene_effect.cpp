#include "memory/scene_effect.h"

#include "support/effect_builder.h"
#include "support/effect_parts.h"

namespace memory_scene {

namespace {

using namespace Quenvaro::testing;

constexpr int kMapSide = 8;

/// A busy fountain, two to four particles at a time.
TemplateRecord& Busy(TemplateRecord& item, int seed) {
    return Quenvaro::testing::Busy(item, seed, 2.0f, 4.0f);
}

}  // namespace

std::vector<uint8_t> SceneBytes() {
    EffectBuilder builder;
    builder.Root().children.clear();

    // The file's own obstacle and wind, which the drops meet through their events.
    ObstacleRecord& ball = AddBall(builder, 1, 20.0);
    ball.common.track_3d.Channel(kKeyPosition).initial = {0.0, 60.0, 0.0};
    WindRecord& gust = builder.AddWind("gust");
    gust.is_3d = true;
    gust.common.track_3d.is_3d = true;
    gust.common.track_3d.Channel(kKeyScale).initial = {6.0, 6.0, 6.0};

    FolderRecord& scene = builder.AddFolder("scene");

    // Drops with sparks born on them and smoke born beside them, bouncing off the ball and blown by the gust.
    TemplateRecord& drops = Solid(Busy(scene.AddTemplate("drops", builder.NextId()), 31), kPoint);
    ParticleTypeRecord& drop = drops.ParticleType(0).Velocity(120.0f, 160.0f);
    EventRecord bounce = BounceOff(ball);
    EventRecord blown;
    blown.kind = kEventFive;
    blown.operands[1] = PathTo(gust.id, 1, "gust");
    drop.events.events = {bounce, blown};
    drops.AddParticleType("sparks").Number(1.0f).Life(0.2f, 0.4f).Size(2.0f, 4.0f).Parent(drops.ParticleType(0));
    drops.AddParticleType("smoke").Number(0.5f).Life(0.5f, 0.7f).Parent(drops.ParticleType(0), false);
    // Born only where the host's actions burst a drop.
    drops.AddParticleType("splash").Number(0.0f).Life(0.2f, 0.3f).Size(2.0f, 3.0f);

    MakeTrail(Busy(scene.AddTemplate("trails", builder.NextId()), 32).ParticleType(0));
    MakeStraightBeam(Busy(scene.AddTemplate("beams", builder.NextId()), 33).ParticleType(0));
    DrawCubes(Solid(Busy(scene.AddTemplate("meshes", builder.NextId()), 34), kSquare));

    // Born on the lit cells of a packed density map, coloured from its packed colours.
    ShapeRecord& image = Busy(scene.AddTemplate("image", builder.NextId()), 35).Shape(kImage).CurrentShape();
    DensityMapRecord map;
    map.width = kMapSide;
    map.height = kMapSide;
    for (int cell = 0; cell < kMapSide * kMapSide; ++cell) {
        map.cells.push_back(static_cast<uint8_t>(cell % 3 == 0 ? 255 : 0));
        image.colours.push_back(0x00FF8000u + static_cast<uint32_t>(cell));
    }
    image.map = map;
    image.use_colours = true;
    image.picture_width = kMapSide;
    image.picture_height = kMapSide;
    return builder.Build();
}

}  // namespace memory_scene
