/*
 * Changes a particle's move for one step by the magnets and winds attached to its set.
 * `FindMovePhysics` resolves the attached handles into `magnet_pulls_` and `wind_pushes_`, and
 * `GetParticleMovePhysics` reads those lists for one slot at a time, so the preparation has to
 * come before the moves that rely on it. A slot feels at most one magnet and one wind, picked by
 * its number modulo the count of each. The magnet goes first and may end the move on its target,
 * which skips the wind.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "effect/emitter_template.h"
#include "particles/emitter_frame.h"
#include "particles/motion.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/render_position.h"
#include "physics/wind.h"

namespace Quenvaro {

namespace {

float LengthOf(const CPointVector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The Hamilton product a b.
KYREL_QUATERNION Product(const KYREL_QUATERNION& a, const KYREL_QUATERNION& b) {
    // The components run x, y, z, w. The product does not commute: swapping the arguments flips
    // the cross terms.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

}  // namespace

void AddMovePhysics(CDimension& set, int slot, float seconds, CPointVector3& move, float reach) {
    KYREL_POSITION position{move.x, move.y, move.z};
    set.GetParticleMovePhysics(slot, seconds, position, reach);
    move = {position.x, position.y, position.z};
}

void CDimension::FindMovePhysics() {
    EmitterWorld* world = GetEmitterWorld();
    // The lists keep their capacity: a preparation inside a step (a spawn that places a particle of this
    // set) finds the same sources and must not move what the step is reading.
    const size_t magnet_total = std::min(static_cast<size_t>(std::max(magnet_count, 0)), magnets.size());
    // The list only grows, so entries past `magnet_total` may be left from an earlier preparation;
    // a reader has to bound its index by the count as well as by the list's size.
    if (magnet_pulls_.size() < magnet_total) {
        magnet_pulls_.resize(magnet_total);
    }
    for (size_t i = 0; i < magnet_total; ++i) {
        const MAGNET_ATTACHED& attached = magnets[i];
        MAGNET_PULL& pull = magnet_pulls_[i];
        // Reset first, so that a source not found now leaves no pull from an earlier preparation
        // behind.
        pull = {};
        CDimensionSystem* sources = world != nullptr ? world->FindMagnetSource(attached.handle) : nullptr;
        const CDimension* source = sources != nullptr ? sources->GetDimension(attached.source_type) : nullptr;
        if (source == nullptr || source->render_position == nullptr) {
            continue;
        }
        // The position stays a pointer that is read at each pull, while the angle and direction
        // below are copied as they stand now.
        pull.source_position = source->render_position;
        pull.source_angle = sources->frame.angle;
        pull.source_direction = sources->frame.direction;
    }

    const size_t wind_total = std::min(static_cast<size_t>(std::max(wind_count, 0)), winds.size());
    if (wind_pushes_.size() < wind_total) {
        wind_pushes_.resize(wind_total);
    }
    for (size_t i = 0; i < wind_total; ++i) {
        const WIND_ATTACHED& attached = winds[i];
        WIND_PUSH& push = wind_pushes_[i];
        push = {};
        const CKyrelWind* wind = world != nullptr ? world->FindWind(attached.handle) : nullptr;
        if (wind == nullptr) {
            continue;
        }
        KYREL_POSITION direction;
        const float strength = wind->GetWind(&direction);
        // A wind made from a 2-D item has y pointing down, and the converted effect it blows through runs with
        // y pointing up.
        if (!wind->Is3d()) {
            direction.y = -direction.y;
        }
        push.direction = {direction.x, direction.y, direction.z};
        push.push = strength * attached.factor;
        push.present = true;
    }
}

// `move` is both input and result. `reach` stretches the pull in the first arrival test only,
// never the move itself.
void CDimension::GetParticleMovePhysics(int index, float seconds, KYREL_POSITION& move, float reach) {
    const size_t slot = static_cast<size_t>(index);
    // The smallest of the three sizes keeps the index valid in both lists, even when the count is
    // negative or the lists were prepared for fewer magnets.
    const size_t magnet_total =
        std::min({static_cast<size_t>(std::max(magnet_count, 0)), magnets.size(), magnet_pulls_.size()});
    if (magnet_total > 0 && slot < magnet.size() && magnet[slot].arrival == PARTICLE_MAGNET::kTravelling) {
        // With 3 magnets, slot 7 belongs to magnet 1; if that one has no source, the particle is
        // not handed to another.
        const size_t which = slot % magnet_total;
        const MAGNET_PULL& pull = magnet_pulls_[which];
        const MAGNET_PROPERTIES& properties = magnets[which].properties;
        PARTICLE_MAGNET& state = magnet[slot];
        if (pull.source_position != nullptr) {
            const KYREL_POSITION p = GetEventPosition(index);

            // The target was taken in the source's frame of then; the source may have turned since.
            CPointVector3 target{state.target_x, state.target_y, state.target_z};
            // `frame` holds an angle in its first entry for flat systems and a whole quaternion
            // for 3-D ones, so it must be read the way it was stored.
            if (particle_system == nullptr || !particle_system->drawn_in_3d) {
                const float turned = pull.source_angle - state.frame[0];
                if (turned != 0.0f) {
                    float s;
                    float c;
                    render_temp.GetSinCosFromAngle(turned, s, c);
                    // Both new coordinates are computed from the old ones before the assignment.
                    // With s = 1 and c = 0, (10, 0) becomes (0, 10).
                    target = {target.x * c - target.y * s, target.x * s + target.y * c, target.z};
                }
            } else {
                const KYREL_QUATERNION then{state.frame[0], state.frame[1], state.frame[2], state.frame[3]};
                const KYREL_QUATERNION q = Product(UnitConjugate(then), pull.source_direction);
                if (q.w < kNoTurnW) {
                    target = MotionMatrixOf(q).TurnRow(target);
                }
            }
            KYREL_PARTICLE_EX at{};
            at.x = target.x;
            at.y = target.y;
            at.z = target.z;
            at.parent = nullptr;
            KYREL_POSITION world_target;
            pull.source_position->GetParticlePosition(&at, &world_target);

            const CPointVector3 d{world_target.x - p.x, world_target.y - p.y, world_target.z - p.z};
            const float distance = static_cast<float>(std::sqrt(
                static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y + static_cast<double>(d.z) * d.z));
            const float radius = static_cast<float>(properties.radius);
            if (distance <= radius) {
                // The strength runs from the centre's to the radius's along the way; a magnet of radius 0 has
                // only its centre.
                float strength = properties.centre_strength;
                if (radius != 0.0f) {
                    // With 100 at the centre, 20 at radius 200 and a distance of 50, the strength
                    // is (20 - 100) * 50 / 200 + 100 = 80.
                    strength = (properties.radius_strength - properties.centre_strength) * distance / radius +
                               properties.centre_strength;
                }
                const float pull_length = strength * seconds;
                // At distance 0 the zero vector stands in for the direction, avoiding a division
                // by zero; any positive pull then counts as an arrival.
                const CPointVector3 unit =
                    distance != 0.0f ? CPointVector3{d.x / distance, d.y / distance, d.z / distance} : d;
                const CPointVector3 v = unit * pull_length;
                bool arrives = false;
                // A zero or negative strength is added as it is and can never cause an arrival; a
                // negative one pushes the particle away.
                if (!(pull_length > 0.0f)) {
                    move.x += v.x;
                    move.y += v.y;
                    move.z += v.z;
                } else if (LengthOf(v) * reach >= distance) {
                    arrives = true;
                } else {
                    const CPointVector3 current{move.x, move.y, move.z};
                    const float moved = LengthOf(current);
                    const CPointVector3 v2 = unit * pull_length * moved;
                    const float world_scale = render_position != nullptr ? render_position->scale : 1.0f;
                    // With a pull of 8, a move of 5 and scale 1, the compared value is 40: at
                    // distance 50 the pull is simply added, at distance 30 the move is redirected
                    // below.
                    if (LengthOf(v2) * world_scale < distance) {
                        move.x += v.x;
                        move.y += v.y;
                        move.z += v.z;
                    } else {
                        const float together = LengthOf(v + current);
                        if (together >= distance) {
                            arrives = true;
                        } else {
                            // The summed move keeps its length but points straight at the target,
                            // losing its sideways part.
                            move = {unit.x * together, unit.y * together, unit.z * together};
                        }
                    }
                }
                if (arrives) {
                    // The step finishes the arrival; the particle feels no wind on the way in.
                    state.arrival = PARTICLE_MAGNET::kArrivedThisUpdate;
                    move = {d.x, d.y, d.z};
                    // The target changes here from the source's frame to world coordinates; the
                    // new arrival state keeps later calls from turning it again.
                    state.target_x = world_target.x;
                    state.target_y = world_target.y;
                    state.target_z = world_target.z;
                    return;
                }
            }
        }
    }

    const size_t wind_total =
        std::min({static_cast<size_t>(std::max(wind_count, 0)), winds.size(), wind_pushes_.size()});
    if (wind_total > 0) {
        const WIND_PUSH& wind = wind_pushes_[slot % wind_total];
        if (wind.present) {
            // The push is per second: 30 over 0.1 seconds along x adds 3 to `move.x`.
            const float push = wind.push * seconds;
            move.x += wind.direction.x * push;
            move.y += wind.direction.y * push;
            move.z += wind.direction.z * push;
        }
    }
}

}  // namespace Quenvaro
