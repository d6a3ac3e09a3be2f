#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "foundation/numeric.h"
#include "foundation/random.h"
#include "foundation/vector.h"
#include "particles/compiled_params.h"
#include "particles/emitter_frame.h"
#include "particles/limiter_zones.h"
#include "particles/motion.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"
#include "shapes/shape_base.h"
#include "shapes/shape_holder.h"

namespace Quenvaro {

namespace {

// A direction turned by the parent's matrix is measured at this length.
constexpr float kParentDirectionLength = 100.0f;
constexpr float kFullTurnDegrees = 360.0f;
constexpr float kQuarterTurnDegrees = 90.0f;
// Orientation ranges are stored in quarter turns.
constexpr float kHalfPiRadians = static_cast<float>(kPi / 2.0);
// A tail particle has at least this much life left, so that it never looks like a free slot.
constexpr uint32_t kShortestTailLife = 1;

// A value from [low, high]; no draw when the two are equal, since effects replay by their sequence of draws.
float Draw(float low, float high) {
    return low == high ? low : GetRndFloat(low, high);
}

bool IsZero(const KYREL_POSITION& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

}  // namespace

void CDimension::GetStartAngleRange(float& low, float& high) const {
    // A type born on another type's particles takes the range compiled for its parent type.
    ParamRange range;
    if (compi != nullptr && compi->parent != nullptr) {
        range = compi->parent->start_angle;
    } else if (system != nullptr && system->compi != nullptr) {
        range = system->compi->start_angle;
    }
    low = range.min;
    high = range.max;
}

bool CDimension::AlignNewParticle(int index, float px, float py, float pz) {
    Context& context = GetContext();
    CParticlesLib& type = *particles;
    const bool drawn_in_3d = particle_system != nullptr && particle_system->drawn_in_3d;
    const bool type_3d = type.flags.shape_3d;
    CParticlesLib* parent_type = type.GetParentParticles();
    const size_t slot = static_cast<size_t>(index);

    // No magnet pulls while the first move is worked out.
    const int saved_magnet_count = magnet_count;
    magnet_count = 0;
    main[slot].flags = kNoCreatedCopy;
    if (slot < emitter_offset.size()) {
        emitter_offset[slot] = {};
    }

    // Direction, and the angle offset of the parent's direction.
    float offset_degrees = 0.0f;
    CPointVector3 tail_offset;
    const bool on_tail = tail.mode == TailPlacement::kInOrder || tail.mode == TailPlacement::kRandom;
    if (!on_tail) {
        if (type.IsDirectionFollowsParent()) {
            PARTICLE_MAIN& p = main[slot];
            if (!type_3d) {
                p.direction1 += context.parent_direction_angle;
            } else {
                const CPointVector3 v = DirectionOfAngles3D(p.direction1, p.direction2) * kParentDirectionLength;
                const float(&m)[4][4] = context.parent_direction_matrix;
                const float x = m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z;
                const float y = m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z;
                const float z = m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z;
                GetDirections3D(-x, -z, y, p.direction1, p.direction2);
            }
            offset_degrees = static_cast<float>(context.parent_direction_angle * M_PI_180);
        }
    } else {
        float t = 0.0f;
        if (tail.mode == TailPlacement::kRandom) {
            t = GetRndFloat(0.0f, tail.length);
        } else {
            t = static_cast<float>(static_cast<double>(tail.total - tail.countdown) * tail.step);
            --tail.countdown;
            if (tail.countdown <= 0) {
                if (tail.switch_to_random) {
                    tail.mode = TailPlacement::kRandom;
                } else {
                    tail.countdown = tail.total - 1;
                }
            }
        }
        tail_offset = tail.step_vector * t;
        CPointVector3 place;
        GetParticlePosition(index, &place);
        PARTICLE_MAIN& p = main[slot];
        p.x = place.x + tail_offset.x + tail.offset.x;
        p.y = place.y + tail_offset.y + tail.offset.y;
        p.z = drawn_in_3d ? place.z + tail_offset.z + tail.offset.z : place.z + tail_offset.z;

        const float elapsed = Draw(tail.elapsed_from, tail.elapsed_to);
        const float left = static_cast<float>(p.TotalLife()) * (100.0f - elapsed) * 0.01f;
        p.life_left = std::max(TruncateToUnsigned(left), kShortestTailLife);
        p.total_life |= kLifeWorldPlaced;

        if (tail.size_at_head != 0.0f || tail.size_at_end != 0.0f) {
            float size = tail.size_at_head;
            if (tail.size_at_head != tail.size_at_end && tail.length != 0.0f) {
                size = tail.size_at_head + t * (tail.size_at_end - tail.size_at_head) / tail.length;
            }
            p.size = size;
            if (slot < base_size.size()) {
                base_size[slot] = size;
            }
        } else {
            const float scale = particle_system != nullptr ? particle_system->GetScale() : 1.0f;
            p.size *= scale;
            if (slot < base_size.size()) {
                base_size[slot] *= scale;
            }
        }
        if (tail.keep_offsets && slot < emitter_offset.size()) {
            emitter_offset[slot] = {p.x, p.y, p.z};
            p.x = 0.0f;
            p.y = 0.0f;
            p.z = 0.0f;
        } else if (tail.direction_from_tail) {
            if (drawn_in_3d) {
                GetDirections3D(-tail_offset.x, -tail_offset.z, -tail_offset.y, p.direction1, p.direction2);
            } else {
                p.direction1 = static_cast<float>(GetPolarAngle({tail_offset.x, -tail_offset.y}) - kPi / 2.0);
            }
        }
        p.parent = nullptr;
    }

    // The emitter's frame at birth.
    {
        PARTICLE_MAIN& p = main[slot];
        if (!type_3d) {
            p.emitter_rotation = context.emitter_angle;
        }
        if (type_3d || drawn_in_3d) {
            p.orientation = context.emitter_direction;
        }
    }

    // Start angle and orientation.
    const std::array<float, 2> first_range = parent_type != nullptr       ? parent_type->first_orientation_range
                                             : particle_system != nullptr ? particle_system->first_orientation_range
                                                                          : std::array<float, 2>{0.0f, 0.0f};
    const std::array<float, 2> second_range = parent_type != nullptr       ? parent_type->second_orientation_range
                                              : particle_system != nullptr ? particle_system->second_orientation_range
                                                                           : std::array<float, 2>{0.0f, 0.0f};
    const bool rotation_3d = type.Is3dRotation();
    if (!type.flags.align_to_motion_at_birth) {
        if (rotation_3d) {
            float low;
            float high;
            GetStartAngleRange(low, high);
            const float angle = Draw(low, high);
            const float elevation = GetRndFloat(first_range[0], first_range[1]) * kHalfPiRadians;
            const float heading = (angle + kQuarterTurnDegrees) * M_PI_180f;
            CPointVector3 axis = DirectionOfAngles3D(heading, elevation);
            const float length = Length(axis);
            if (length > 0.0f) {
                axis *= 1.0f / length;
            }
            float turn = 0.0f;
            if (type.flags.random_integer_angle) {
                turn =
                    GetRndFloat(static_cast<float>(type.random_angle_low), static_cast<float>(type.random_angle_high));
            } else {
                turn = GetRndFloat(second_range[0], second_range[1]);
            }
            if (slot < rotation.size()) {
                rotation[slot].axis = axis;
                rotation[slot].angle = turn;
            }
            main[slot].angle = 0.0f;
        } else if (type.flags.random_integer_angle) {
            int angle = type.random_angle_low;
            if (type.random_angle_low < type.random_angle_high) {
                angle = GetRndInt(type.random_angle_low, type.random_angle_high);
            }
            main[slot].angle = static_cast<float>(angle % static_cast<int>(kFullTurnDegrees));
        } else if (!type.IsKeepAngle()) {
            float low;
            float high;
            GetStartAngleRange(low, high);
            main[slot].angle = Draw(low, high) + offset_degrees;
        }
        if (slot < orientation_direction.size()) {
            KYREL_POSITION first = GetParticleMoveFirst(index);
            if (IsZero(first)) {
                GetParticleDirectionFirst(index, first);
            }
            orientation_direction[slot] = {first.x, first.y, first.z};
        }
    } else if (rotation_3d || !type_3d) {
        KYREL_POSITION first;
        if (!on_tail) {
            first = GetParticleMoveFirst(index);
        } else {
            first = {-tail_offset.x, -tail_offset.y, -tail_offset.z};
        }
        if (IsZero(first)) {
            GetParticleDirectionFirst(index, first);
        }
        if (slot < orientation_direction.size()) {
            orientation_direction[slot] = {first.x, first.y, first.z};
        }
        AlignParticle(index, first);
        if (rotation_3d && slot < rotation.size()) {
            rotation[slot].angle = GetRndFloat(second_range[0], second_range[1]);
        }
    }

    // The emitter's turn of the birth place.
    if (!on_tail) {
        PARTICLE_MAIN& p = main[slot];
        const bool relative = parent_type == nullptr || p.parent != nullptr;
        if (!type_3d) {
            const float turn = p.emitter_rotation;
            if (turn != 0.0f) {
                float s;
                float c;
                render_temp.GetSinCosFromAngle(turn, s, c);
                if (relative) {
                    const float x = p.x;
                    const float y = p.y;
                    p.x = x * c - y * s;
                    p.y = x * s + y * c;
                } else {
                    const float dx = p.x - px;
                    const float dy = p.y - py;
                    p.x = px + dx * c - dy * s;
                    p.y = py + dx * s + dy * c;
                }
                if (!type.flags.align_to_motion_at_birth) {
                    p.angle += turn;
                }
            }
        } else if (context.emitter_direction.w < kNoTurnW) {
            const MotionMatrix& m = motion_matrices.Get(context.emitter_direction);
            if (relative) {
                const CPointVector3 turned = m.TurnRow({p.x, p.y, p.z});
                p.x = turned.x;
                p.y = turned.y;
                p.z = turned.z;
            } else {
                const CPointVector3 turned = m.TurnRow({p.x - px, p.y - py, p.z - pz});
                p.x = px + turned.x;
                p.y = py + turned.y;
                p.z = pz + turned.z;
            }
        }
    }

    {
        PARTICLE_MAIN& p = main[slot];
        p.x += creation_offset.x;
        p.y += creation_offset.y;
        p.z += creation_offset.z;
    }

    bool kept = true;
    if (particle_system != nullptr && particle_system->IsClipped()) {
        float x;
        float y;
        float z;
        Particle_GetPosition(&main[slot], x, y, z);
        const float scale = particle_system->GetScale();
        const CKyrelRect& clip = particle_system->rectangle;
        const int cx = TruncateToInt(x * scale);
        const int cy = TruncateToInt(y * scale);
        kept = cx >= clip.left && cx < clip.right && cy >= clip.top && cy < clip.bottom;
    }
    if (kept && context.current_zone != nullptr) {
        kept = context.current_zone->IsBirth(this, index);
    }
    magnet_count = saved_magnet_count;
    if (!kept) {
        main[slot].life_left = 0;
        return false;
    }

    if (spawn_placement) {
        ParticleToInterpolation(index);
    }
    // A particle of a type with magnets takes its magnet's target here, once magnets are attached.
    CreateChildrenOnParticle(index);
    if (Frame().interpolation_mode) {
        ParticleToInterpolation(index);
    }
    return true;
}

void CDimension::CreateChildrenOnParticle(int index) {
    CParticlesLib& type = *particles;
    if (type.children_for_creation.empty() || system == nullptr || type.shape_holder == nullptr) {
        return;
    }
    // The render locks that a limiter zone needs for its positions are the emitter's to take; the zones of
    // this library read particles without them.
    first_placement = false;
    // A file can make a type its own child, or close a ring of types, and then every birth would bear the
    // next without end. A set that is bearing children takes no births from its descendants.
    bearing_children_ = true;
    for (const PARTICLES_CHILD_FOR_CREATION& child : type.children_for_creation) {
        const float count = Draw(child.minimum_count, child.maximum_count);
        if (!(count > 0.0f)) {
            continue;
        }
        int number = TruncateToInt(count);
        const float fraction = count - static_cast<float>(number);
        if (fraction > GetRndFloat(0.0f, 1.0f)) {
            ++number;
        }
        CDimension* target = system->GetDimension(child.index);
        CEmiterTypeLib* shape = type.shape_holder->GetCurrent();
        if (target == nullptr || target->bearing_children_ || shape == nullptr || number <= 0) {
            continue;
        }
        // The children see this particle as the only live one of their parent set.
        lone_parent_.count = 0;
        lone_parent_.Push(static_cast<uint32_t>(index));
        std::swap(alive, lone_parent_);
        const int saved_tail_mode = target->tail.mode;
        target->tail.mode = TailPlacement::kNone;
        shape->CreateParticles(*target, number, 0.0f, 0, 1.0f);
        target->tail.mode = saved_tail_mode;
        std::swap(alive, lone_parent_);
    }
    bearing_children_ = false;
}

}  // namespace Quenvaro
