/*
 * Fills in the settings of effect records for tests, writing into the caller's record and handing
 * the same reference back so that calls can be chained. The template helpers work on particle type
 * 0, while the trail, path and beam helpers take whichever type they are given. A collision is
 * built in two steps: the obstacle is added to the builder first, then its ID and name go into the
 * event.
 */
#include "support/effect_parts.h"

namespace Quenvaro::testing {

CurveRecord Range(float low, float high) {
    return CurveRecord::MinMax(low, high, 0.0f, 100.0f);
}

TemplateRecord& Busy(TemplateRecord& item, int seed, float low, float high) {
    item.seed = seed;
    item.params[2] = CurveRecord::Interval(0.0f, 360.0f);
    ParticleTypeRecord& drops = item.ParticleType(0);
    drops.curves[kNumber] = Range(low, high);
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

ParticleTypeRecord& MakeTrail(ParticleTypeRecord& type) {
    type.Mode(kTrailMode);
    type.trail.values[0] = 10.0f;
    type.trail.values[1] = 60.0f;
    return type;
}

// Leaves the mode alone, so the caller picks it. Only the end key gets a frame and a position
// here; the start key keeps its defaults.
ParticleTypeRecord& StraightPath(ParticleTypeRecord& type, double x, double y, int pieces) {
    KeyRecord start;
    KeyRecord end;
    end.frame = 24;
    end.xyz = {x, y, 0.0};
    type.path = KeyArrayRecord::Path({start, end});
    type.path->curved = false;
    type.beam_config.first_int = pieces;
    return type;
}

ParticleTypeRecord& MakeStraightBeam(ParticleTypeRecord& type) {
    StraightPath(type.Mode(kBeamMode), 160.0, 40.0, 5);
    type.beam_config.first_flag = true;
    type.beam.noise = true;
    return type;
}

TemplateRecord& DrawCubes(TemplateRecord& item) {
    item.common.sorting_mode = kSortedByDistance;
    MeshEntryRecord cube;
    cube.file.file_name = "cube.mesh";
    cube.file.name = "cube.mesh";
    cube.model = MeshModelRecord::Cube(4.0f);
    cube.frame = 0;
    // Assignment replaces the whole list, so the type ends up with exactly one mesh, whatever it
    // held before.
    item.ParticleType(0).meshes.entries = {cube};
    item.ParticleType(0).meshes.materials = {{0, 0}};
    return item;
}

TreePathRecord PathTo(uint32_t id, int physics_index, const char* name) {
    TreePathRecord path;
    path.id = id;
    path.index = physics_index;
    path.name = name;
    return path;
}

ObstacleRecord& AddBall(EffectBuilder& builder, int kind, double scale) {
    ObstacleRecord& ball = builder.AddObstacle("ball");
    ball.is_3d = true;
    ball.obstacle_kind = kind;
    ball.common.track_3d.is_3d = true;
    ball.common.track_3d.Channel(kKeyScale).initial = {scale, scale, scale};
    return ball;
}

EventRecord BounceOff(const ObstacleRecord& ball) {
    EventRecord bounce;
    bounce.kind = kEventCollision;
    // The index is fixed at 0, so the event fits only a ball that comes first among the physics
    // objects.
    bounce.operands[0] = PathTo(ball.id, 0, ball.name.c_str());
    return bounce;
}

}  // namespace Quenvaro::testing
