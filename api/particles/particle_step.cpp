#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "animation/life_table.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "foundation/numeric.h"
#include "foundation/vector.h"
#include "particles/motion.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/render_position.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

// A particle that faces its motion turns towards it by at most this much per step, however long the step.
constexpr float kFacingTurnDegrees = 15.0f;
constexpr float kFullTurn = 360.0f;
constexpr float kHalfTurn = 180.0f;
// Angles within this many turns of the circle wrap by steps of a whole turn, as stored effects did; beyond it
// a step no longer changes a float, so the remainder is taken instead.
constexpr float kStepWrapLimit = 3600.0f;
// A particle clipped by the rectangle dies at its next step.
constexpr uint32_t kLastMillisecond = 1;

// `angle` wrapped into [0, 360] by whole turns. Angles the host sets can be huge or not finite: a huge one
// takes its remainder, and one that is not a number stays as it is.
float WrapStepAngle(float angle) {
    if (!std::isfinite(angle)) {
        return angle;
    }
    if (std::fabs(angle) < kStepWrapLimit) {
        while (angle > kFullTurn) {
            angle -= kFullTurn;
        }
        while (angle < 0.0f) {
            angle += kFullTurn;
        }
        return angle;
    }
    angle = std::fmod(angle, kFullTurn);
    return angle < 0.0f ? angle + kFullTurn : angle;
}

// One step of a particle that turns to face its motion: towards `target` the short way round, by at most the
// turn limit.
float TurnTowards(float current, float target) {
    if (!std::isfinite(current)) {
        return current;
    }
    current = std::fmod(current, kFullTurn);
    if (current < 0.0f) {
        current += kFullTurn;
    }
    if (target < 0.0f) {
        target += kFullTurn;
    }
    float difference = target - current;
    if (difference > kHalfTurn) {
        difference = -(kFullTurn - difference);
    } else if (difference < -kHalfTurn) {
        difference = kFullTurn + difference;
    }
    if (std::fabs(difference) <= kFacingTurnDegrees) {
        return target;
    }
    float turned = current + (difference > 0.0f ? kFacingTurnDegrees : -kFacingTurnDegrees);
    if (turned >= kFullTurn) {
        turned -= kFullTurn;
    } else if (turned < 0.0f) {
        turned += kFullTurn;
    }
    return turned;
}

float SquaredLength(const KYREL_POSITION& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// Appends to an alive list without a call while it has room.
inline void PushAlive(ParticleIndexList& list, uint32_t index) {
    if (list.count < list.Capacity()) {
        list.entries[static_cast<size_t>(list.count)] = index;
        ++list.count;
    } else {
        list.Push(index);
    }
}

}  // namespace

/// What every step of one update reads of the set, its particle type, its template and the work context,
/// gathered once per update, so that no step looks a setting up through the type or the template.
struct CDimension::StepSettings {
    /// The life point of a particle is trunc(points_per_percent x per cent of life lived).
    float points_per_percent = 0.0f;
    bool release_copies = false;
    bool interpolation_step = false;
    bool rectangle_clip = false;
    /// The capacity the pointers below were taken at: a spawn may grow the arrays.
    int capacity = 0;
    PARTICLE_MAIN* slots = nullptr;

    // Turning.
    bool align_to_motion = false;
    bool face_motion = false;
    bool rotation_3d = false;
    bool drawn_in_3d = false;
    const float* spins = nullptr;
    const CLifeTableValues* spin_curve = nullptr;

    // Size.
    const float* base_sizes = nullptr;
    const CCompilatorArraySize* size_curves = nullptr;
    float* depth_sizes = nullptr;

    bool keeps_orientation_directions = false;
    bool die_with_parent = false;
    /// The set keeps a trail per particle.
    bool keeps_trails = false;
    /// Child types with trails hang on the particles: their moves are remembered for them.
    bool offsets_trails = false;
    /// Obstacles or magnets are attached: contacts and arrivals are looked for.
    bool contacts = false;
    float clip_scale = 1.0f;
    CKyrelRect clip{};

    FreeMotion motion;
};

CDimension::StepSettings CDimension::PrepareStep(bool cached_directions) {
    StepSettings settings;
    const Context& context = GetContext();
    const CParticlesLib& type = *particles;
    settings.points_per_percent = static_cast<float>(life_points) * 0.01f;
    settings.release_copies = context.release_created_copies;
    settings.interpolation_step = context.interpolation_step;
    settings.rectangle_clip = context.rectangle_clip;
    settings.capacity = capacity;
    settings.slots = main.data();

    settings.align_to_motion = type.flags.align_to_motion;
    settings.face_motion = type.IsAlignToMotion2d();
    settings.rotation_3d = type.Is3dRotation();
    settings.drawn_in_3d = particle_system != nullptr && particle_system->drawn_in_3d;
    settings.spins = spin.empty() ? nullptr : spin.data();
    settings.spin_curve = spin_table != nullptr && spin_table->IsEnabled() ? spin_table : nullptr;

    if (!base_size.empty() && size_table != nullptr && size_table->IsEnabled()) {
        settings.base_sizes = base_size.data();
        settings.size_curves = size_table;
        settings.depth_sizes = depth_size.empty() ? nullptr : depth_size.data();
    }
    settings.keeps_orientation_directions = !orientation_direction.empty();
    settings.die_with_parent = type.die_with_parent;
    settings.keeps_trails = !trails.empty();
    settings.offsets_trails = !type.attached_trail_children.empty();
    settings.contacts = obstacle_count > 0 || magnet_count > 0;
    if (particle_system != nullptr) {
        settings.clip_scale = particle_system->GetScale();
        settings.clip = particle_system->rectangle;
    }
    settings.motion = PrepareFreeMotion(cached_directions ? &directions : nullptr);
    return settings;
}

bool CDimension::IsPlainStep(const StepSettings& settings) const {
    // The plain form moves, turns and sizes particles by their curves alone.
    return particles->type_mode == CParticlesLib::kModeParticles && parent_set == nullptr && angular_velocity.empty() &&
           motion_rand.empty() && obstacle_count == 0 && magnet_count == 0 && wind_count == 0 &&
           !settings.align_to_motion && !settings.rectangle_clip && !settings.keeps_orientation_directions &&
           particles->attached_trail_children.empty();
}

bool CDimension::KillParticle(int index, bool interpolation_step) {
    PARTICLE_MAIN& p = main[static_cast<size_t>(index)];
    if (interpolation_step && p.interpolation_index >= 0 && p.interpolation_index < interpolation_count) {
        interpolation[static_cast<size_t>(p.interpolation_index)].slot = -1;
    }
    p.life_left = 0;
    AddParticleToDeletedList(static_cast<unsigned int>(index), true);
    return false;
}

template <bool kGeneral>
[[gnu::always_inline]] inline bool CDimension::StepParticle(int index, unsigned int ms, float seconds, int& counter,
                                                            const StepSettings& settings) {
    PARTICLE_MAIN& p = settings.slots[index];
    const auto keep = [&] {
        PushAlive(next_alive, static_cast<uint32_t>(index));
        ++counter;
        return true;
    };

    // A newborn's created copy stands for it until a step releases it; true while the copy holds it.
    const auto copy_rule = [&]() {
        const uint32_t flags = p.flags;
        // Most particles have neither a copy nor a mark: there is nothing to release.
        if (flags == kNoCreatedCopy) [[likely]] {
            return false;
        }
        const bool has_copy = (flags & kCopyIndexMask) != kNoCreatedCopy;
        if ((flags & kCopiesOffHold) != 0) {
            if (settings.release_copies) {
                p.flags = flags & ~kCopiesOffHold;
                if (has_copy) {
                    DeleteParticleFromCreatedCopyList(&p);
                }
            }
            return true;
        }
        if ((flags & kCopyHandedOut) != 0) {
            if (has_copy) {
                DeleteParticleFromCreatedCopyList(&p);
            }
        } else if (settings.release_copies) {
            if ((flags & kCopyInInterpolation) == 0) {
                if (has_copy) {
                    DeleteParticleFromCreatedCopyList(&p);
                }
            } else {
                p.flags = flags & ~kCopyInInterpolation;
            }
        }
        return false;
    };

    if (p.life_left <= ms) {
        if constexpr (kGeneral) {
            if (settings.keeps_trails) {
                if (p.parent != nullptr && p.parent->life_left == 0) {
                    DetachChildParticle(index, settings.interpolation_step);
                    if (settings.die_with_parent) {
                        return KillParticle(index, settings.interpolation_step);
                    }
                }
                // The particle stays, still, until its trail has shrunk away behind it.
                constexpr KYREL_POSITION kStill{0.0f, 0.0f, 0.0f};
                UpdateParticleTrail(index, ms, &kStill);
                if (trails[static_cast<size_t>(index)].count > 0) {
                    p.life_left = kLastMillisecond;
                    copy_rule();
                    return keep();
                }
            }
        }
        return KillParticle(index, settings.interpolation_step);
    }
    p.life_left -= ms;

    if (copy_rule()) {
        return keep();
    }

    const float lived = static_cast<float>(static_cast<double>(p.life_left) * -100.0 / p.TotalLife());
    const float percent = 100.0f + lived;
    const int k = TruncateToInt(settings.points_per_percent * percent);

    KYREL_POSITION move{static_cast<float>(ms), 0.0f, 0.0f};
    if constexpr (kGeneral) {
        MoveParticle(index, k, seconds, move, settings.motion);
    } else {
        move = MoveFreely<false>(settings.motion, p, index, k, seconds);
    }
    const float first_squared = SquaredLength(move);

    if constexpr (kGeneral) {
        if (settings.contacts) {
            bool hit = false;
            if (obstacle_count > 0 && !main[static_cast<size_t>(index)].IsWorldPlaced() &&
                !CollideParticle(index, k, ms, seconds, move, counter, hit, settings.interpolation_step)) {
                return false;
            }
            if (magnet_count > 0 && static_cast<size_t>(index) < magnet.size() &&
                magnet[static_cast<size_t>(index)].arrival == PARTICLE_MAGNET::kArrivedThisUpdate) {
                magnet[static_cast<size_t>(index)].arrival = PARTICLE_MAGNET::kArrivalHandled;
                // A particle that met an obstacle on its way in arrives without doing what the magnet says.
                if (!hit && !ArriveAtMagnet(index, move, counter, settings.interpolation_step)) {
                    return false;
                }
            }
        }
    }
    // A path or a spawn may have grown the arrays.
    PARTICLE_MAIN& q = kGeneral ? main[static_cast<size_t>(index)] : p;

    if constexpr (kGeneral) {
        if (settings.keeps_trails) {
            UpdateParticleTrail(index, ms, &move);
        }
    }

    q.x += move.x;
    q.y += move.y;
    q.z += move.z;

    if constexpr (kGeneral) {
        if (settings.offsets_trails) {
            RecordTrailOffset(index, move);
        }
    }

    if constexpr (kGeneral) {
        if (settings.keeps_orientation_directions && first_squared != 0.0f) {
            orientation_direction[static_cast<size_t>(index)] = {move.x, move.y, move.z};
        }
    }

    bool spins = true;
    if constexpr (kGeneral) {
        if (settings.align_to_motion) {
            spins = false;
            if (!settings.face_motion) {
                if (settings.rotation_3d) {
                    AlignParticle(index, move);
                    spins = true;
                }
            } else if (first_squared != 0.0f) {
                const float target =
                    FacingAngle(settings.drawn_in_3d ? CPointVector{move.x, move.y} : CPointVector{move.x, -move.y});
                if (target != q.angle) {
                    q.angle = TurnTowards(q.angle, target);
                }
            }
        }
    }
    if (spins && settings.spins != nullptr) {
        float turn = settings.spins[index];
        if (settings.spin_curve != nullptr) {
            turn = turn * settings.spin_curve->GetYFromArray(k);
        }
        turn = turn * seconds;
        if (turn != 0.0f) {
            float angle = q.angle + turn;
            if (!(angle >= 0.0f && angle <= kFullTurn)) {
                angle = WrapStepAngle(angle);
            }
            q.angle = angle;
        }
    }

    if (settings.size_curves != nullptr) {
        const float base = settings.base_sizes[index];
        const float first = settings.size_curves->GetYFromArray(k);
        const float second = settings.size_curves->Interval().GetYFromArray(k);
        q.size = base * first;
        q.size_factor = first == 0.0f ? 0.0f : second / first;
        if (settings.depth_sizes != nullptr) {
            settings.depth_sizes[index] = base * settings.size_curves->Third().GetYFromArray(k);
        }
    }

    if constexpr (kGeneral) {
        if (q.parent != nullptr && q.parent->life_left == 0) {
            DetachChildParticle(index, settings.interpolation_step);
            if (settings.die_with_parent) {
                return KillParticle(index, settings.interpolation_step);
            }
        }
        if (settings.rectangle_clip) {
            float x;
            float y;
            float z;
            Particle_GetPosition(&q, x, y, z);
            const int cx = TruncateToInt(x * settings.clip_scale);
            const int cy = TruncateToInt(y * settings.clip_scale);
            if (cx < settings.clip.left || cx >= settings.clip.right || cy < settings.clip.top ||
                cy >= settings.clip.bottom) {
                q.life_left = kLastMillisecond;
            }
        }
    }
    return keep();
}

namespace {

// What a set's plain loop is compiled for: which of the optional arrays it reads, and whether its particles
// move in 3-D. Each shape has its loop, so that no particle tests what the set settled once.
enum StepShapeBit : unsigned {
    kShapeWeights = 1,
    kShapeSpins = 2,
    kShapeSizes = 4,
    kShape3d = 8,
    kShapeCount = 16,
};

// The shape of a set's step settings.
template <class Settings>
unsigned StepShapeOf(const Settings& settings) {
    return (settings.motion.weights != nullptr ? kShapeWeights : 0u) | (settings.spins != nullptr ? kShapeSpins : 0u) |
           (settings.size_curves != nullptr ? kShapeSizes : 0u) | (settings.motion.type_3d ? kShape3d : 0u);
}

// Tells the compiler what the shape fixes; the tests the inlined step makes of these settings then fold.
template <unsigned kShape, class Settings>
[[gnu::always_inline]] inline void AssumeStepShape(const Settings& settings) {
    if ((settings.motion.weights != nullptr) != ((kShape & kShapeWeights) != 0)) {
        __builtin_unreachable();
    }
    if ((settings.spins != nullptr) != ((kShape & kShapeSpins) != 0)) {
        __builtin_unreachable();
    }
    if ((settings.size_curves != nullptr) != ((kShape & kShapeSizes) != 0)) {
        __builtin_unreachable();
    }
    if (settings.motion.type_3d != ((kShape & kShape3d) != 0)) {
        __builtin_unreachable();
    }
}

}  // namespace

template <bool kGeneral>
void CDimension::StepAll(unsigned int ms, float seconds, int& counter, const StepSettings& prepared) {
    StepSettings settings = prepared;
    if constexpr (kGeneral) {
        if (settings.offsets_trails) {
            ++trail_offset_stamp_;
        }
    }
    int survivors = 0;
    // Steps the list from `start` on and answers where it stopped: at its end, or, in a loop compiled for a
    // shape, after a step that changed the shape.
    const auto walk = [&]<unsigned kShape>(int start) __attribute__((always_inline)) {
        // Copies of their own, which no particle's store can reach, let the loop keep the settings and the
        // count in registers.
        StepSettings local = settings;
        const unsigned int step_ms = ms;
        const float step_seconds = seconds;
        int stepped = 0;
        int i = start;
        // The list is read afresh at every step: particles appended to it while it is walked are stepped too.
        for (; i < alive.count; ++i) {
            if constexpr (kShape != kShapeCount) {
                AssumeStepShape<kShape>(local);
            }
            const int index = static_cast<int>(alive.entries[static_cast<size_t>(i)]);
            // A death may spawn into this set and grow its arrays, and so may a contact or an arrival of a
            // particle that lives on.
            const bool lives = StepParticle<kGeneral>(index, step_ms, step_seconds, stepped, local);
            if ((!lives || kGeneral) && capacity != local.capacity) {
                local = PrepareStep(true);
                if constexpr (kShape != kShapeCount) {
                    if (StepShapeOf(local) != kShape) {
                        ++i;
                        break;
                    }
                }
            }
        }
        survivors += stepped;
        settings = local;
        return i;
    };
    if constexpr (kGeneral) {
        walk.template operator()<kShapeCount>(0);
    } else {
        const unsigned shape = StepShapeOf(settings);
        int stopped = 0;
        [&]<unsigned... kShapes>(std::integer_sequence<unsigned, kShapes...>) {
            static_cast<void>(
                ((shape == kShapes ? (stopped = walk.template operator()<kShapes>(0), true) : false) || ...));
        }
        (std::make_integer_sequence<unsigned, kShapeCount>{});
        // A spawn that made the set keep another array finishes the update in the loop that tests each.
        walk.template operator()<kShapeCount>(stopped);
    }
    counter += survivors;
    if constexpr (kGeneral) {
        // The children follow their parents once the whole set has moved: one pass over them, not one per
        // parent.
        if (settings.offsets_trails) {
            OffsetAttachedTrails();
        }
    }
}

int CDimension::StepAliveParticles(unsigned int ms, float seconds) {
    int counter = 0;
    if (alive.count == 0) {
        return counter;
    }
    StepSettings settings = PrepareStep(true);
    death_births_ = 0;
    // Each slot goes at most once on the next alive list or on the deleted list, so storage for every slot,
    // kept beyond what the lists count as their capacity, lets them grow by their own rule without
    // allocating in a steady update.
    const size_t slots = static_cast<size_t>(capacity);
    for (ParticleIndexList* list : {&next_alive, &deleted, &alive}) {
        if (list->entries.capacity() < slots) {
            list->entries.reserve(slots);
        }
    }
    if (IsPlainStep(settings)) {
        StepAll<false>(ms, seconds, counter, settings);
    } else {
        StepAll<true>(ms, seconds, counter, settings);
    }
    // What the deaths gave birth to in this emitter lives on as the survivors do.
    counter += death_births_;
    death_births_ = 0;
    return counter;
}

bool CDimension::UpdateParticle(int index, unsigned int advance, float step_factor, int& counter) {
    death_births_ = 0;
    const StepSettings settings = PrepareStep(false);
    if (settings.offsets_trails) {
        ++trail_offset_stamp_;
    }
    const bool lives = StepParticle<true>(index, advance, step_factor, counter, settings);
    if (settings.offsets_trails) {
        OffsetAttachedTrails();
    }
    counter += death_births_;
    death_births_ = 0;
    return lives;
}

void CDimension::AlignParticle(int index, const KYREL_POSITION& move) {
    if (move.x == 0.0f && move.y == 0.0f && move.z == 0.0f) {
        return;
    }
    PARTICLE_MAIN& p = main[static_cast<size_t>(index)];
    if (particle_system == nullptr || !particle_system->drawn_in_3d) {
        p.angle = FacingAngle({move.x, -move.y});
        return;
    }
    if (particles->Is3dRotation()) {
        if (static_cast<size_t>(index) < rotation.size()) {
            CPointVector3 axis{move.x, move.y, move.z};
            axis *= 1.0f / Length(axis);
            rotation[static_cast<size_t>(index)].axis = axis;
        }
        return;
    }
    if (particles->IsKeepAngle()) {
        p.angle = 0.0f;
        return;
    }
    p.angle = FacingAngle({move.x, move.y});
}

void CDimension::DetachChildParticle(int index, bool interpolation_step) {
    PARTICLE_MAIN& p = main[static_cast<size_t>(index)];
    float x;
    float y;
    float z;
    Particle_GetPosition(&p, x, y, z);
    p.x = x;
    p.y = y;
    p.z = z;
    if (interpolation_step && p.interpolation_index >= 0 && p.interpolation_index < interpolation_count) {
        PARTICLE_INTERPOLATION& copy = interpolation[static_cast<size_t>(p.interpolation_index)];
        copy.x = x;
        copy.y = y;
        copy.z = z;
    }
    p.parent = nullptr;
}

}  // namespace Quenvaro
