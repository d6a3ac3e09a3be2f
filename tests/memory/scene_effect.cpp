#include "memory/scene_effect.h"

#include "support/effect_builder.h"

namespace memory_scene {

namespace {

using namespace Quenvaro::testing;

constexpr int kTrailMode = 3;
constexpr int kBeamMode = 2;
constexpr int kSortedByDistance = 3;
constexpr int kMapSide = 8;

CurveRecord Range(float low, float high) {
    return CurveRecord::MinMax(low, high, 0.0f, 100.0f);
}

/// A fountain with random lives, sizes, spins and wobble, each template its own seed.
TemplateRecord& Busy(TemplateRecord& item, int seed) {
    item.seed = seed;
    item.params[2] = CurveRecord::Interval(0.0f, 360.0f);
    ParticleTypeRecord& drops = item.ParticleType(0);
    drops.curves[kNumber] = Range(2.0f, 4.0f);
    drops.curves[kLife] = Range(0.6f, 1.4f);
    drops.curves[kSize] = Range(6.0f, 14.0f);
    drops.curves[kSpin] = Range(-90.0f, 270.0f);
    drops.curves[kMotionRandomness] = CurveRecord::Interval(10.0f, 30.0f);
    return item;
}

TemplateRecord& Solid(TemplateRecord& item, ShapeId shape) {
    item.Is3d().Shape(shape).CurrentShape().is_3d = true;
    return item;
}

TreePathRecord PathTo(uint32_t id, int physics_index, const char* name) {
    TreePathRecord path;
    path.id = id;
    path.index = physics_index;
    path.name = name;
    return path;
}

}  // namespace

std::vector<uint8_t> SceneBytes() {
    EffectBuilder builder;
    builder.Root().children.clear();

    // The file's own obstacle and wind, which the drops meet through their events.
    ObstacleRecord& ball = builder.AddObstacle("ball");
    ball.is_3d = true;
    ball.obstacle_kind = 1;
    ball.common.track_3d.is_3d = true;
    ball.common.track_3d.Channel(kKeyScale).initial = {20.0, 20.0, 20.0};
    ball.common.track_3d.Channel(kKeyPosition).initial = {0.0, 60.0, 0.0};
    WindRecord& gust = builder.AddWind("gust");
    gust.is_3d = true;
    gust.common.track_3d.is_3d = true;
    gust.common.track_3d.Channel(kKeyScale).initial = {6.0, 6.0, 6.0};

    FolderRecord& scene = builder.AddFolder("scene");

    // Drops with sparks born on them and smoke born beside them, bouncing off the ball and blown by the gust.
    TemplateRecord& drops = Solid(Busy(scene.AddTemplate("drops", builder.NextId()), 31), kPoint);
    ParticleTypeRecord& drop = drops.ParticleType(0).Velocity(120.0f, 160.0f);
    EventRecord bounce;
    bounce.kind = kEventCollision;
    bounce.operands[0] = PathTo(ball.id, 0, "ball");
    EventRecord blown;
    blown.kind = kEventFive;
    blown.operands[1] = PathTo(gust.id, 1, "gust");
    drop.events.events = {bounce, blown};
    drops.AddParticleType("sparks").Number(1.0f).Life(0.2f, 0.4f).Size(2.0f, 4.0f).Parent(drops.ParticleType(0));
    drops.AddParticleType("smoke").Number(0.5f).Life(0.5f, 0.7f).Parent(drops.ParticleType(0), false);
    // Born only where the host's actions burst a drop.
    drops.AddParticleType("splash").Number(0.0f).Life(0.2f, 0.3f).Size(2.0f, 3.0f);

    ParticleTypeRecord& trail = Busy(scene.AddTemplate("trails", builder.NextId()), 32).ParticleType(0);
    trail.Mode(kTrailMode);
    trail.trail.values[0] = 10.0f;
    trail.trail.values[1] = 60.0f;

    ParticleTypeRecord& beam = Busy(scene.AddTemplate("beams", builder.NextId()), 33).ParticleType(0);
    beam.Mode(kBeamMode);
    KeyRecord start;
    KeyRecord end;
    end.frame = 24;
    end.xyz = {160.0, 40.0, 0.0};
    beam.path = KeyArrayRecord::Path({start, end});
    beam.path->curved = false;
    beam.beam_config.first_int = 5;
    beam.beam_config.first_flag = true;
    beam.beam.noise = true;

    TemplateRecord& meshes = Solid(Busy(scene.AddTemplate("meshes", builder.NextId()), 34), kSquare);
    meshes.common.sorting_mode = kSortedByDistance;
    MeshEntryRecord cube;
    cube.file.file_name = "cube.mesh";
    cube.file.name = "cube.mesh";
    cube.model = MeshModelRecord::Cube(4.0f);
    cube.frame = 0;
    meshes.ParticleType(0).meshes.entries = {cube};
    meshes.ParticleType(0).meshes.materials = {{0, 0}};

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
