#pragma once

// The pieces every birth loop shares, and the loop of the shapes that place along a birth angle. Only the
// shapes' own sources include this: it is how they give birth, not part of what they offer.

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "foundation/random.h"
#include "shapes/birth_loop.h"
#include "shapes/shape_base.h"

namespace Quenvaro::birth {

/// A quarter turn, the unit of stored elevations.
inline constexpr double kQuarterTurn = 1.5707963267948966;
/// A full turn, as the float the undirected births draw over.
inline constexpr float kFullTurnf = 6.2831855f;
/// Directions are measured a quarter turn on from the position angle; inward births add half a turn.
inline constexpr float kDirectionOffset = 90.0f;
inline constexpr float kHalfTurnDegrees = 180.0f;
inline constexpr float kInwardOffset = 270.0f;

/// The inside and outside switches of a shape, as one mode.
enum DirectionMode : int {
    kNeitherWay = 0,
    kInwardOnly = 1,
    kOutwardOnly = 2,
    kBothWays = 3,
};

/// Counts and step counts come from files: a negative one is none.
inline int64_t NotNegative(int value) {
    return value < 0 ? 0 : value;
}

/// a x b for a, b >= 0, cut to `cap` (itself >= 0) so that file values cannot overflow it. Cutting to the
/// particle limit changes nothing: a loop never makes more than the limit in one call.
inline int64_t CappedProduct(int64_t a, int64_t b, int64_t cap) {
    if (a == 0 || b == 0) {
        return 0;
    }
    if (a > cap / b) {
        return cap;
    }
    return std::min(a * b, cap);
}

/// A loop's result, which counts refused particles too and so can pass what an int holds over many parents.
inline int CreatedResult(int64_t created) {
    return static_cast<int>(std::min<int64_t>(created, INT32_MAX));
}

/// The first direction angle of a newborn, in radians, from degrees: the product in double, rounded, then
/// divided in float.
inline float DirectionRadians(float degrees) {
    return static_cast<float>(static_cast<double>(degrees) * kPi) / kHalfTurnDegrees;
}

/// A bound of a stored elevation range in radians, as the map, tree and grid loops turn it once per call.
inline float ElevationRadians(float quarter_turns) {
    return static_cast<float>(static_cast<double>(quarter_turns) * kQuarterTurn);
}

/// The particles of one call's parents: the parent set's live particles in order, or, for a root type, one
/// parent that stands for none.
class ParentWalk {
public:
    ParentWalk(CBirthSink& set, const BIRTH_PARAMETERS& params) : set_(set), params_(params) {}

    int Count() const { return params_.has_parent_set ? std::max(params_.parent_count, 0) : 1; }
    /// The parent at `position`; a root type's stands at the origin and is never detached.
    BIRTH_PARENT Get(int position) const {
        return params_.has_parent_set ? set_.GetBirthParent(position) : BIRTH_PARENT{};
    }
    /// Prepares a parent's direction for its children when the type asks for that.
    void PrepareDirection(const BIRTH_PARENT& parent) const {
        if (params_.has_parent_set && params_.parent_direction) {
            set_.PrepareParentDirection(parent.index);
        }
    }

private:
    CBirthSink& set_;
    const BIRTH_PARAMETERS& params_;
};

/// The end of every birth: y turned over for a template drawn in 3-D, the move to the parent (or the
/// attachment to it), then the alignment, which may refuse the particle; an accepted one is stepped by the
/// rest of the step, or listed, and recorded as created.
inline void FinishBirth(CBirthSink& set, const BIRTH_PARAMETERS& params, int index, BIRTH_RECORD& record,
                        const BIRTH_PARENT& parent, bool note_parent, unsigned int advance, float step_factor) {
    if (params.drawn_in_3d) {
        record.position.y = -record.position.y;
    }
    float px = 0.0f;
    float py = 0.0f;
    float pz = 0.0f;
    if (params.has_parent_set) {
        record.note_parent = note_parent;
        record.parent = parent.index;
        px = parent.x;
        py = parent.y;
        pz = parent.z;
        if (params.attach_to_parent) {
            record.attached = true;
        } else {
            record.position.x += px;
            record.position.y += py;
            record.position.z += pz;
        }
    }
    set.SetBirthRecord(index, record);
    if (!set.AlignNewParticle(index, px, py, pz)) {
        set.RefuseNewParticle(index);
        return;
    }
    if (advance != 0) {
        set.UpdateNewParticle(index, advance, step_factor);
    } else {
        set.AddParticleToAliveList(static_cast<unsigned int>(index));
    }
    set.AddParticleToCreatedCopyList(index);
}

/// The birth loop of the shapes that place along a birth angle: even or random angles and elevations, the
/// direction each newborn moves in, the shape's placement, the parent and the alignment. `Shape` is the
/// concrete shape, so that its placements are called directly; the base class gives the general form.
template <class Shape>
int SharedBirthLoop(Shape& shape, CBirthSink& set, const BIRTH_PARAMETERS& params, int count_argument,
                    unsigned int advance, float step_factor) {
    BIRTH_COUNTERS& counters = set.GetBirthCounters();
    const bool in_3d = params.birth_shape_3d;
    const int64_t count = NotNegative(count_argument);
    const int64_t limit = std::max<int64_t>(params.particle_limit, 0);
    const int64_t angle_steps = NotNegative(params.angle_step_count);
    const int64_t elevation_steps = in_3d ? NotNegative(params.elevation_step_count) : 0;
    const float direction_min = params.direction_min;
    const float direction_max = params.direction_max;
    const float elevation_min = params.elevation_min;
    const float elevation_max = params.elevation_max;
    const bool inside = shape.IsInside();
    const bool outside = shape.IsOutside();
    const int mode = (inside ? kInwardOnly : 0) + (outside ? kOutwardOnly : 0);

    CORRECT_PARAMS correct;
    correct.size_a = params.size_a;
    correct.size_b = params.size_b;
    correct.depth = in_3d ? shape.GetDepth() : 0.0f;
    const int spread = static_cast<int>(std::min<int64_t>(count, INT32_MAX));
    correct.spread_count = angle_steps == 0 || (in_3d && elevation_steps == 0) ? spread : 0;
    correct.elevation_step_count = static_cast<int>(elevation_steps);
    correct.directed = params.directed;

    // With both ways, every step is taken twice, once inwards and once outwards.
    const int64_t both_ways = mode == kBothWays ? 2 : 1;
    int64_t angle_cycle = 0;
    float angle_step = 0.0f;
    float angle_base = 0.0f;
    int64_t n = count;
    if (angle_steps != 0) {
        angle_cycle = angle_steps * both_ways;
        angle_step = (direction_max - direction_min) / static_cast<float>(angle_cycle);
        angle_base = direction_min;
        n = CappedProduct(count, angle_cycle, limit);
    }
    int64_t elevation_cycle = 0;
    float elevation_step = 0.0f;
    float elevation_base = 0.0f;
    if (elevation_steps != 0) {
        elevation_cycle = elevation_steps * both_ways;
        if (elevation_steps > 1) {
            elevation_step = (elevation_max - elevation_min) / static_cast<float>(elevation_cycle - 1);
        }
        elevation_base = elevation_min;
        n = CappedProduct(n, elevation_cycle, limit);
    }
    const bool draws_own_angle = !params.directed && shape.IsDirection();

    const ParentWalk parents(set, params);
    const int parent_count = parents.Count();
    int64_t created = 0;
    for (int position = 0; position < parent_count; ++position) {
        const int64_t emitter_count = set.GetEmitterParticleCount();
        if (emitter_count + n > limit) {
            n = limit - emitter_count;
            if (n < 1) {
                return CreatedResult(created);
            }
        }
        const BIRTH_PARENT parent = parents.Get(position);
        if (parent.detached) {
            continue;
        }
        parents.PrepareDirection(parent);

        for (int64_t made = 0; made < n; ++made) {
            const int index = set.AddNewParticle();

            float angle = 0.0f;
            float direction = 0.0f;
            if (angle_steps != 0) {
                ++counters.angle;
                const uint64_t s = counters.angle % static_cast<uint64_t>(angle_cycle);
                uint64_t r = 0;
                if (elevation_steps != 0) {
                    if (s == static_cast<uint64_t>(angle_cycle - 1)) {
                        ++counters.elevation;
                    }
                    r = counters.elevation;
                }
                angle = static_cast<float>(s) * angle_step + angle_base;
                if (mode == kNeitherWay) {
                    direction = GetRndFloat(direction_min, direction_max) + kDirectionOffset;
                } else {
                    direction = angle + kDirectionOffset;
                    if (inside && (!outside || (r + s) % 2 == 0)) {
                        direction += kHalfTurnDegrees;
                    }
                }
            } else {
                angle = GetRndFloat(direction_min, direction_max);
                if (mode == kNeitherWay) {
                    direction = GetRndFloat(direction_min, direction_max) + kDirectionOffset;
                } else if (mode == kInwardOnly) {
                    direction = angle + kInwardOffset;
                } else {
                    direction = angle + kDirectionOffset;
                    if (mode == kBothWays && elevation_steps != 0 && counters.elevation % 2 == 0) {
                        direction += kHalfTurnDegrees;
                    }
                }
            }
            float position_angle = angle * M_PI_180f;

            BIRTH_RECORD record;
            float placement_elevation = 0.0f;
            if (in_3d) {
                float position_elevation = 0.0f;
                float direction_elevation = 0.0f;
                if (elevation_steps != 0) {
                    uint64_t c = 1;
                    if (angle_steps != 0) {
                        c = counters.angle;
                    } else {
                        ++counters.elevation;
                    }
                    const uint64_t s2 = counters.elevation % static_cast<uint64_t>(elevation_cycle);
                    const float e = static_cast<float>(s2) * elevation_step + elevation_base;
                    position_elevation = e;
                    if (mode == kNeitherWay) {
                        direction_elevation = GetRndFloat(elevation_min, elevation_max);
                    } else {
                        direction_elevation = e;
                        if (inside && (!outside || (c + s2) % 2 == 0)) {
                            direction_elevation = -direction_elevation;
                        }
                    }
                } else {
                    const float e1 = GetRndFloat(elevation_min, elevation_max);
                    if (mode == kNeitherWay) {
                        position_elevation = GetRndFloat(elevation_min, elevation_max);
                        direction_elevation = e1;
                    } else {
                        position_elevation = e1;
                        direction_elevation = e1;
                        if (mode == kInwardOnly || (mode == kBothWays && angle_steps != 0 && counters.angle % 2 == 0)) {
                            direction_elevation = -direction_elevation;
                        }
                    }
                }
                record.elevation = static_cast<float>(direction_elevation * kQuarterTurn);
                placement_elevation = static_cast<float>(-(position_elevation * kQuarterTurn));
            }
            // Both are drawn in 2-D too, so that a shape's draws do not depend on where it is shown.
            if (draws_own_angle) {
                position_angle = GetRndFloat(0.0f, kFullTurnf);
                placement_elevation = GetRndFloat(-kFullTurnf, kFullTurnf);
            }
            if constexpr (std::is_same_v<Shape, CEmiterTypeLib>) {
                if (in_3d) {
                    shape.CorrectCoordinates3D(correct, record.position, position_angle, placement_elevation);
                } else {
                    shape.CorrectCoordinates2D(correct, record.position, position_angle);
                }
            } else if (in_3d) {
                shape.Shape::CorrectCoordinates3D(correct, record.position, position_angle, placement_elevation);
            } else {
                shape.Shape::CorrectCoordinates2D(correct, record.position, position_angle);
            }
            record.direction = DirectionRadians(direction);
            FinishBirth(set, params, index, record, parent, true, advance, step_factor);
        }
        created += n;
    }
    return CreatedResult(created);
}

/// The shared loop with the set's parameters of this call.
template <class Shape>
int SharedBirthLoop(Shape& shape, CBirthSink& set, int count, unsigned int advance, float step_factor) {
    BIRTH_PARAMETERS params;
    set.GetBirthParameters(params);
    return SharedBirthLoop(shape, set, params, count, advance, step_factor);
}

}  // namespace Quenvaro::birth
