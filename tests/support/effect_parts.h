#pragma once

// Parts of effects that more than one test program builds: the settings of a busy fountain, a trail, a straight
// beam, cube meshes, and an obstacle that particles meet through their events.

#include <cstdint>

#include "support/effect_builder.h"

namespace Quenvaro::testing {

constexpr int kBeamMode = 2;
constexpr int kTrailMode = 3;
constexpr int kSortedByDistance = 3;

/// A value drawn between `low` and `high` over the whole life.
CurveRecord Range(float low, float high);

/// Random lives, sizes, spins, start angles and wobble, `low` to `high` particles at a time, and `seed` of its
/// own.
TemplateRecord& Busy(TemplateRecord& item, int seed, float low, float high);

/// A 3-D template born on a 3-D `shape`.
TemplateRecord& Solid(TemplateRecord& item, ShapeId shape);

/// Makes `type` a trail of segments 10 long, 60 at the most.
ParticleTypeRecord& MakeTrail(ParticleTypeRecord& type);

/// Gives `type` a straight path from its emitter to (x, y), reached in frame 24, laid in `pieces` pieces.
ParticleTypeRecord& StraightPath(ParticleTypeRecord& type, double x, double y, int pieces);

/// Makes `type` a shaking beam along a straight path to (160, 40) in five pieces.
ParticleTypeRecord& MakeStraightBeam(ParticleTypeRecord& type);

/// Sorts `item` by distance and draws its first type as cubes of side 4.
TemplateRecord& DrawCubes(TemplateRecord& item);

/// A path to an item of the file: its ID, its place among the file's physics objects, its name.
TreePathRecord PathTo(uint32_t id, int physics_index, const char* name);

/// A 3-D obstacle of `kind` named "ball", scaled by `scale` on every axis.
ObstacleRecord& AddBall(EffectBuilder& builder, int kind, double scale);

/// The event of a collision with `ball`, the file's first physics object.
EventRecord BounceOff(const ObstacleRecord& ball);

}  // namespace Quenvaro::testing
