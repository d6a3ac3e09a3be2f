/*
 * Places a newborn particle, gives it its heading and start angle, and decides whether it is kept.
 * AlignNewParticle works in a fixed order: tail place or parent direction, orientation, the
 * emitter's turn, the creation offset, the clip and zone tests, and last the magnet target and the
 * children. TakeMagnetTarget finds its target by running a trial birth through the source's shape,
 * with a refusing zone set in the shared Context. CreateChildrenOnParticle also bears through a
 * shape, while `alive` is swapped for a list of one. Both borrow state that the shape's code
 * reads, so what they swap or narrow must be put back after the call.
 */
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
#include "particles/render_position.h"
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
    // Direct calls to GetRndFloat in this file are not interchangeable with this helper: swapping
    // one for the other changes the number of draws whenever the bounds are equal, and with it
    // every later random value of a replayed effect.
    return low == high ? low : GetRndFloat(low, high);
}

bool IsZero(const KYREL_POSITION& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

}  // namespace

// The parent's compiled range wins over the one of the set's own system. With neither at hand the
// bounds come from a default-constructed ParamRange.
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

// Expects the shape to have filled in the slot's position, directions, size and life already. The
// point (px, py, pz) is the centre of the emitter's turn for a particle whose place is not
// relative. Returns false, with `life_left` at zero, when the clip rectangle or the current zone
// refuses the birth; a refused particle gets no magnet target, no children and no interpolation
// entry.
bool CDimension::AlignNewParticle(int index, float px, float py, float pz) {
    Context& context = GetContext();
    CParticlesLib& type = *particles;
    // Two separate flags steer the work: whether the template is drawn in 3-D and whether this
    // type's shape is 3-D. They can differ, so each step below tests the one it depends on.
    const bool drawn_in_3d = particle_system != nullptr && particle_system->drawn_in_3d;
    const bool type_3d = type.flags.shape_3d;
    CParticlesLib* parent_type = type.GetParentParticles();
    const size_t slot = static_cast<size_t>(index);

    // No magnet pulls while the first move is worked out.
    const int saved_magnet_count = magnet_count;
    // The saved count goes back after the clip and zone tests and before either return, so no exit
    // may be added in between without restoring it.
    magnet_count = 0;
    // Slots are reused, so the whole word is overwritten: the copy index becomes "none" and the
    // three marks above it are cleared together.
    main[slot].flags = kNoCreatedCopy;
    if (slot < emitter_offset.size()) {
        emitter_offset[slot] = {};
    }

    // Direction, and the angle offset of the parent's direction.
    float offset_degrees = 0.0f;
    CPointVector3 tail_offset;
    // A tail particle takes its place from the tail and is in world units from then on, so it
    // skips the parent's direction here and the emitter's turn further down.
    const bool on_tail = tail.mode == TailPlacement::kInOrder || tail.mode == TailPlacement::kRandom;
    if (!on_tail) {
        if (type.IsDirectionFollowsParent()) {
            PARTICLE_MAIN& p = main[slot];
            if (!type_3d) {
                p.direction1 += context.parent_direction_angle;
            } else {
                // In 3-D the two angles cannot simply be added to, so they become a vector, the
                // vector is turned, and the angles are read back from the result.
                const CPointVector3 v = DirectionOfAngles3D(p.direction1, p.direction2) * kParentDirectionLength;
                // The vector is multiplied as a row, so the first index of the matrix runs over x,
                // y and z of the input. The fourth row and column are left out, because a
                // direction has no position to shift.
                const float(&m)[4][4] = context.parent_direction_matrix;
                const float x = m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z;
                const float y = m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z;
                const float z = m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z;
                GetDirections3D(-x, -z, y, p.direction1, p.direction2);
            }
            // Kept aside because the start angle is chosen later; only the branch that draws from
            // the start angle range adds it.
            offset_degrees = static_cast<float>(context.parent_direction_angle * M_PI_180);
        }
    } else {
        // The distance from the tail's head, in the same units as `tail.length`.
        float t = 0.0f;
        if (tail.mode == TailPlacement::kRandom) {
            t = GetRndFloat(0.0f, tail.length);
        } else {
            // Walks the tail from the head outwards. With a total of 5, a countdown of 5 and a
            // step of 2, successive births get 0, 2, 4, 6 and 8.
            t = static_cast<float>(static_cast<double>(tail.total - tail.countdown) * tail.step);
            --tail.countdown;
            if (tail.countdown <= 0) {
                if (tail.switch_to_random) {
                    tail.mode = TailPlacement::kRandom;
                } else {
                    // A new pass starts one step away from the head, since the countdown restarts
                    // at one less than the total: in the example above it gives 2, 4, 6, 8 and
                    // leaves out 0.
                    tail.countdown = tail.total - 1;
                }
            }
        }
        tail_offset = tail.step_vector * t;
        CPointVector3 place;
        // The place has to be asked for before the lines below overwrite the coordinates and set
        // the world mark, because both change what the stored position means.
        GetParticlePosition(index, &place);
        PARTICLE_MAIN& p = main[slot];
        p.x = place.x + tail_offset.x + tail.offset.x;
        p.y = place.y + tail_offset.y + tail.offset.y;
        // The tail's extra offset counts in depth only for a template drawn in 3-D; the step along
        // the tail counts in both cases.
        p.z = drawn_in_3d ? place.z + tail_offset.z + tail.offset.z : place.z + tail_offset.z;

        const float elapsed = Draw(tail.elapsed_from, tail.elapsed_to);
        // The elapsed share is a percentage of the total life: 2000 ms with 25 drawn leaves 2000 *
        // 75 * 0.01 = 1500 ms. At 100 nothing would remain, and the floor of 1 ms below keeps the
        // slot in use.
        const float left = static_cast<float>(p.TotalLife()) * (100.0f - elapsed) * 0.01f;
        p.life_left = std::max(TruncateToUnsigned(left), kShortestTailLife);
        // The mark shares its word with the total life, so it is added with an OR after the life
        // has been read through its mask.
        p.total_life |= kLifeWorldPlaced;

        // Two zero sizes mean that the tail sets no size of its own; the size given at birth is
        // then kept and only scaled by the template's scale.
        if (tail.size_at_head != 0.0f || tail.size_at_end != 0.0f) {
            float size = tail.size_at_head;
            if (tail.size_at_head != tail.size_at_end && tail.length != 0.0f) {
                // Linear from head to end: with 10 at the head, 2 at the end and a length of 40, a
                // distance of 10 gives 10 + 10 * (2 - 10) / 40 = 8. A zero length would divide by
                // zero, so it keeps the head size.
                size = tail.size_at_head + t * (tail.size_at_end - tail.size_at_head) / tail.length;
            }
            p.size = size;
            // The per-slot side arrays may be shorter than the set or empty, so each access is
            // guarded by the slot; the same test recurs below for the rotation and orientation
            // arrays.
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
        // The tail place moves into the offset array and the particle's own coordinates start
        // again at zero, so the place must not be counted in both. The heading is then left as it
        // was, even if the tail is set to give one.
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
        // A tail particle has its own world place, so the link to a parent particle is cut.
        p.parent = nullptr;
    }

    // The emitter's frame at birth.
    {
        // A 2-D type in a template drawn in 3-D stores both forms, the angle and the quaternion.
        // The turn of the birth place below reads the stored angle back for 2-D types.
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
    // Same choice of source as for the first range: the parent type, else the template, else
    // zeros. Both ranges must come from the same owner.
    const std::array<float, 2> second_range = parent_type != nullptr       ? parent_type->second_orientation_range
                                              : particle_system != nullptr ? particle_system->second_orientation_range
                                                                           : std::array<float, 2>{0.0f, 0.0f};
    const bool rotation_3d = type.Is3dRotation();
    if (!type.flags.align_to_motion_at_birth) {
        // The order of the draws is fixed: the angle, then the elevation, then the turn about the
        // axis. Reordering them would change replayed effects.
        if (rotation_3d) {
            float low;
            float high;
            GetStartAngleRange(low, high);
            const float angle = Draw(low, high);
            // The range is in quarter turns, so a drawn 0.5 becomes an elevation of 45 degrees.
            const float elevation = GetRndFloat(first_range[0], first_range[1]) * kHalfPiRadians;
            const float heading = (angle + kQuarterTurnDegrees) * M_PI_180f;
            CPointVector3 axis = DirectionOfAngles3D(heading, elevation);
            // Brought to unit length for use as a rotation axis; the test avoids dividing by a
            // zero length.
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
            // The turn lives in the rotation entry for 3-D rotation, so the flat angle is zeroed
            // to keep a value from birth out of it.
            main[slot].angle = 0.0f;
        } else if (type.flags.random_integer_angle) {
            int angle = type.random_angle_low;
            // Equal or reversed bounds take the low value without a draw.
            if (type.random_angle_low < type.random_angle_high) {
                angle = GetRndInt(type.random_angle_low, type.random_angle_high);
            }
            // The remainder keeps the sign of the value: 725 becomes 5, while -90 stays -90.
            main[slot].angle = static_cast<float>(angle % static_cast<int>(kFullTurnDegrees));
        } else if (!type.IsKeepAngle()) {
            // A type that keeps its angle skips this branch, so the angle it came in with stands.
            float low;
            float high;
            GetStartAngleRange(low, high);
            main[slot].angle = Draw(low, high) + offset_degrees;
        }
        if (slot < orientation_direction.size()) {
            // The first move serves as the reference direction. A particle that does not move at
            // the start has none, so its heading is used instead.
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
            // On a tail the particle faces back along the tail towards its head, opposite to the
            // offset that placed it. At the head itself the offset is zero and the fallback below
            // takes over.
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
            // Drawn after AlignParticle, so this value has the last word on the turn about the
            // axis.
            rotation[slot].angle = GetRndFloat(second_range[0], second_range[1]);
        }
    }

    // The emitter's turn of the birth place.
    if (!on_tail) {
        PARTICLE_MAIN& p = main[slot];
        // A relative place is measured from the origin of its emitter or parent particle and turns
        // about zero. Otherwise the place already contains the birth point, and only the part
        // beyond it may turn.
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
                    // A quarter turn (c = 0, s = 1) takes (10, 0) to (0, 10). Both inputs are
                    // copied first because `p.x` is overwritten before `p.y` is worked out.
                    p.x = x * c - y * s;
                    p.y = x * s + y * c;
                } else {
                    const float dx = p.x - px;
                    const float dy = p.y - py;
                    // With the birth point at (5, 5) and the particle at (15, 5), a quarter turn
                    // works on (10, 0) and gives (5, 15).
                    p.x = px + dx * c - dy * s;
                    p.y = py + dx * s + dy * c;
                }
                // Types aligned to their motion have had their angle set by that motion above, so
                // the emitter's turn is not added for them.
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
        // Added after the turn, so the offset does not rotate with the emitter. Tail particles get
        // it as well.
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
        // The rectangle is compared with scaled whole coordinates: at scale 2, an x of 10.7 is
        // tested as 21. Left and top edges belong to the rectangle, right and bottom edges do not.
        const float scale = particle_system->GetScale();
        const CKyrelRect& clip = particle_system->rectangle;
        const int cx = TruncateToInt(x * scale);
        const int cy = TruncateToInt(y * scale);
        kept = cx >= clip.left && cx < clip.right && cy >= clip.top && cy < clip.bottom;
    }
    // The zone is asked only about particles the clip has let through, and with the final
    // position, since a zone may record that position as TakeMagnetTarget relies on.
    if (kept && context.current_zone != nullptr) {
        kept = context.current_zone->IsBirth(this, index);
    }
    magnet_count = saved_magnet_count;
    if (!kept) {
        main[slot].life_left = 0;
        return false;
    }

    // One ring entry, whether the particle is spawned into a set with a ring or born in interpolation mode:
    // two would draw it twice.
    const bool spawned = spawn_placement;
    if (spawned) {
        ParticleToInterpolation(index);
    }
    if (magnet_count > 0) {
        TakeMagnetTarget(index);
    }
    CreateChildrenOnParticle(index);
    if (!spawned && Frame().interpolation_mode) {
        ParticleToInterpolation(index);
    }
    return true;
}

namespace {

constexpr float kFullCircle = 360.0f;
constexpr float kHalfCircle = 180.0f;
// A magnet of kind 1 or 2 whose source sits exactly at the particle aims anywhere in this cube.
constexpr float kMagnetAimRange = 100.0f;
// Beyond this many even directions the nearest one is worked out rather than searched for.
constexpr int kMostSearchedSteps = 4096;

// Any other value narrows nothing, and the trial birth then uses the source's whole direction and
// elevation ranges.
enum MagnetKind : int {
    // The target is one of the source's even directions, or anywhere in its range.
    kMagnetAnyDirection = 0,
    // The source gives birth towards the particle, or away from it.
    kMagnetTowardsParticle = 1,
    kMagnetAwayFromParticle = 2,
};

// The remainder takes the sign of its input, so negative results are lifted by a full circle: -30
// becomes 330 and 750 becomes 30.
float ReducedDegrees(float degrees) {
    float reduced = std::fmod(degrees, kFullCircle);
    if (reduced < 0.0f) {
        reduced += kFullCircle;
    }
    return reduced;
}

// How far apart two directions are on the circle, 0..180 degrees.
float CircleGap(float a, float b) {
    // For 350 and 10 the reduced difference is 340, which is over half a circle, so the gap is 360
    // - 340 = 20.
    const float gap = ReducedDegrees(a - b);
    return gap > kHalfCircle ? kFullCircle - gap : gap;
}

// Of the `steps` even directions from `low` across (`high` - `low`), the one nearest to `wanted` on the circle;
// the first of equally near ones.
float NearestEvenDirection(float low, float high, int steps, float wanted) {
    const float step = (high - low) / static_cast<float>(steps);
    if (steps > kMostSearchedSteps && step != 0.0f) {
        const double turns = std::floor(static_cast<double>(ReducedDegrees(wanted - low)) / step + 0.5);
        const double k = std::fmod(turns, static_cast<double>(steps));
        return low + static_cast<float>(k < 0.0 ? k + steps : k) * step;
    }
    float best = low;
    float best_gap = CircleGap(low, wanted);
    // The upper bound is no candidate, because on a full circle it coincides with the lower one.
    // For 0 to 360 in 4 steps the candidates are 0, 90, 180 and 270, and a wanted 350 picks 0 with
    // a gap of 10.
    for (int k = 1; k < steps; ++k) {
        const float candidate = low + static_cast<float>(k) * (high - low) / static_cast<float>(steps);
        const float gap = CircleGap(candidate, wanted);
        if (gap < best_gap) {
            best = candidate;
            best_gap = gap;
        }
    }
    return best;
}

// The direction of a range nearest to `wanted` (0..360): `wanted` itself inside the range, else the bound
// nearer across the wrap.
float NearestInRange(float low, float high, float wanted) {
    const float width = high - low;
    if (width >= kFullCircle) {
        return wanted;
    }
    // The range is moved so that it starts at or below `wanted`. For 350 to 370 and a wanted 5 the
    // base becomes -10 and the end 10, so 5 lies inside.
    float base = ReducedDegrees(low);
    if (base > wanted) {
        base -= kFullCircle;
    }
    if (wanted <= base + width) {
        return wanted;
    }
    // Outside the range both ways round are measured. With the range -10 to 10 and a wanted 20,
    // the end is 10 away and the start 330, so the end wins. The result may be negative.
    const float past_end = wanted - (base + width);
    const float before_start = base + kFullCircle - wanted;
    return past_end <= before_start ? base + width : base;
}

// Of the `steps` even elevations from `low` to `high` (both included), the one nearest to `wanted`.
float NearestEvenElevation(float low, float high, int steps, float wanted) {
    // A single elevation has no gap to share out, and the division by `steps - 1` would be by
    // zero.
    if (steps < 2) {
        return low;
    }
    const float step = (high - low) / static_cast<float>(steps - 1);
    if (steps > kMostSearchedSteps && step != 0.0f) {
        const double k =
            std::clamp(std::floor(static_cast<double>(wanted - low) / step + 0.5), 0.0, static_cast<double>(steps - 1));
        return low + static_cast<float>(k) * step;
    }
    float best = low;
    float best_gap = std::fabs(low - wanted);
    for (int k = 1; k < steps; ++k) {
        const float candidate = low + static_cast<float>(k) * (high - low) / static_cast<float>(steps - 1);
        const float gap = std::fabs(candidate - wanted);
        if (gap < best_gap) {
            best = candidate;
            best_gap = gap;
        }
    }
    return best;
}

}  // namespace

// Leaves without a new target when no magnet is attached, the slot lies outside the array, or the
// source, its template, its compiled data or its shape cannot be found.
void CDimension::TakeMagnetTarget(int index) {
    // The count can be lower than the list, since AlignNewParticle sets it to zero for a while, so
    // the smaller of the two limits the choice.
    const size_t total = std::min(static_cast<size_t>(std::max(magnet_count, 0)), magnets.size());
    const size_t slot = static_cast<size_t>(index);
    if (total == 0) {
        return;
    }
    // A magnet attached while the set held no slot found no array to make; the first particle it pulls
    // makes it, and from then on it grows with the set.
    if (magnet.empty()) {
        CreateMagnetArray();
    }
    if (slot >= magnet.size()) {
        return;
    }
    // Reset before the source is looked up, so that a reused slot loses the arrival state of its
    // last particle even if the lookup then gives up.
    magnet[slot].arrival = PARTICLE_MAGNET::kTravelling;
    // Particles are shared out over the magnets by slot: with three magnets, slot 5 goes to the
    // record at index 2.
    const MAGNET_ATTACHED& attached = magnets[slot % total];
    EmitterWorld* world = GetEmitterWorld();
    CDimensionSystem* sources = world != nullptr ? world->FindMagnetSource(attached.handle) : nullptr;
    CDimension* source = sources != nullptr ? sources->GetDimension(attached.source_type) : nullptr;
    if (source == nullptr || source->particles == nullptr || sources->particle_system == nullptr ||
        sources->compi == nullptr) {
        return;
    }
    CParticlesLib& source_type = *source->particles;
    CParticleSystemLib& source_template = *sources->particle_system;
    CCompiSystem& source_compi = *sources->compi;
    CParticlesLib* source_parent = source_type.GetParentParticles();
    CEmiterLib* holder =
        source_parent != nullptr ? source_parent->shape_holder.get() : source_template.shape_holder.get();
    CEmiterTypeLib* shape = holder != nullptr ? holder->GetCurrent() : nullptr;
    if (shape == nullptr) {
        return;
    }
    const EmitterFrame& source_frame = sources->frame;
    const bool source_3d = source_template.drawn_in_3d;
    const int kind = attached.properties.kind;
    const bool inside = shape->IsInside();
    const bool outside = shape->IsOutside();
    // The count is 2 only when the shape bears both inside and outside; the number of even
    // directions is then doubled, so 8 become 16.
    const int n = inside ? 1 + (outside ? 1 : 0) : 1;
    const int c1 = source_template.angle_step_count;
    const int c2 = source_template.elevation_step_count;
    const ParamRange kept_directions = source_compi.direction;
    const std::array<float, 2> kept_elevations = source_template.elevation_range;
    const float lo = kept_directions.min;
    const float hi = kept_directions.max;
    const float lo2 = kept_elevations[0];
    const float hi2 = kept_elevations[1];

    // The source's birth is narrowed to the direction that sends it towards this particle, or to one of its
    // even directions.
    bool narrows_direction = false;
    bool narrows_elevation = false;
    float direction = lo;
    float elevation = lo2;
    if (kind == kMagnetAnyDirection) {
        if (c1 != 0) {
            const int steps = n * c1;
            const int k = GetRndInt(0, steps - 1);
            direction = lo + static_cast<float>(k) * (hi - lo) / static_cast<float>(steps);
            narrows_direction = true;
        }
        if (source_3d && c2 != 0) {
            const int k2 = GetRndInt(0, c2 - 1);
            const float step2 = c2 < 2 ? 0.0f : (hi2 - lo2) / static_cast<float>(n * c2 - 1);
            elevation = lo2 + static_cast<float>(k2) * step2;
            narrows_elevation = true;
        }
    } else if (kind == kMagnetTowardsParticle || kind == kMagnetAwayFromParticle) {
        // The direction runs between the particle and the source's emitter. The rendered place,
        // origin plus offset, is preferred, and the frame's position stands in when the set has no
        // render position.
        const KYREL_POSITION here = GetEventPosition(index);
        const RENDER_POSITION* at = source->render_position;
        const CPointVector3 emitter_place =
            at != nullptr
                ? CPointVector3{at->origin_x + at->offset_x, at->origin_y + at->offset_y, at->origin_z + at->offset_z}
                : CPointVector3{source_frame.position.x, source_frame.position.y, source_frame.position.z};
        CPointVector3 d =
            kind == kMagnetTowardsParticle
                ? CPointVector3{here.x - emitter_place.x, here.y - emitter_place.y, here.z - emitter_place.z}
                : CPointVector3{emitter_place.x - here.x, emitter_place.y - here.y, emitter_place.z - here.z};
        // Only an exact zero vector is replaced, as it has no direction to measure. The three
        // draws happen in this case alone.
        if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) {
            d.x = GetRndFloat(-kMagnetAimRange, kMagnetAimRange);
            d.y = GetRndFloat(-kMagnetAimRange, kMagnetAimRange);
            d.z = GetRndFloat(-kMagnetAimRange, kMagnetAimRange);
        }
        // Into the source emitter's own frame, where its directions are measured.
        float wanted = 0.0f;
        float wanted_elevation = 0.0f;
        if (!source_3d) {
            if (source_frame.angle != 0.0f) {
                float s;
                float c;
                // The negative angle undoes the source's turn, because the directions it is
                // compared with are stored before that turn is applied.
                render_temp.GetSinCosFromAngle(-source_frame.angle, s, c);
                d = {d.x * c - d.y * s, d.x * s + d.y * c, d.z};
            }
            wanted = static_cast<float>(GetPolarAngle({d.x, -d.y}) * M_PI_180);
        } else {
            // The conjugate of a unit quaternion is its inverse, so turning by it takes the vector
            // back out of the source's rotation.
            const KYREL_QUATERNION back = UnitConjugate(source_frame.direction);
            if (back.w < kNoTurnW) {
                d = MotionMatrixOf(back).TurnRow(d);
            }
            float heading;
            GetDirections3D(d.z, -d.x, d.y, heading, wanted_elevation);
            wanted = static_cast<float>(heading * M_PI_180);
        }
        wanted = ReducedDegrees(wanted);
        // Without a step count the whole range is open and the wanted direction is clamped to it;
        // with one, the nearest of the even directions is taken.
        direction = c1 == 0 ? NearestInRange(lo, hi, wanted) : NearestEvenDirection(lo, hi, n * c1, wanted);
        narrows_direction = true;
        if (source_3d) {
            // The template's elevations are in quarter turns.
            const float quarter_turns = wanted_elevation / kHalfPiRadians;
            // The range may be stored with its bounds reversed, and std::clamp needs the lower one
            // first.
            elevation = c2 == 0 ? std::clamp(quarter_turns, std::min(lo2, hi2), std::max(lo2, hi2))
                                : NearestEvenElevation(lo2, hi2, n * c2, quarter_turns);
            narrows_elevation = true;
        }
    }

    // One birth of the source, recorded by the zone that refuses it: it raises no event, takes no slot for
    // good and counts against no limit.
    Context& context = GetContext();
    // Copies of everything the trial birth changes. Every early return lies above this point; one
    // added between here and the restoring block would leave the source altered for its real
    // births.
    CBirthAlways* const kept_zone = context.current_zone;
    const float kept_angle = context.emitter_angle;
    const KYREL_QUATERNION kept_direction = context.emitter_direction;
    PARTICLE_MAIN* const kept_parent = context.parent_particle;
    const bool kept_follows = source_type.parent_direction;
    const int kept_tail = source->tail.mode;
    const int kept_limit = sources->particle_limit;
    const int kept_type_limit = source->type_limit;
    const bool kept_events = source->creation_events;
    context.current_zone = &context.birth_never;
    // Cleared first, so that a trial birth which never reaches the zone leaves a zero target and
    // not the position recorded for an earlier particle.
    context.birth_never.x = 0.0f;
    context.birth_never.y = 0.0f;
    context.birth_never.z = 0.0f;
    context.emitter_angle = source_frame.angle;
    context.emitter_direction = source_frame.direction;
    source_type.parent_direction = false;
    source->tail.mode = TailPlacement::kNone;
    sources->particle_limit = CDimensionSystem::kTailParticleLimit;
    source->type_limit = 0;
    source->creation_events = false;
    shape->SetInside(false);
    shape->SetOutside(false);
    // The narrowed ranges below already hold the chosen direction and elevation, so the step
    // counts, read into `c1` and `c2` earlier, are taken out of play for the trial.
    source_template.angle_step_count = 0;
    source_template.elevation_step_count = 0;
    if (narrows_direction) {
        // Equal bounds pin the birth to one direction.
        source_compi.direction = {direction, direction};
    }
    if (narrows_elevation) {
        source_template.elevation_range = {elevation, elevation};
    }

    shape->CreateParticles(*source, 1, static_cast<float>(source_frame.position_percent), 0, 1.0f);

    source_compi.direction = kept_directions;
    source_template.elevation_range = kept_elevations;
    source_template.angle_step_count = c1;
    source_template.elevation_step_count = c2;
    shape->SetInside(inside);
    shape->SetOutside(outside);
    source->creation_events = kept_events;
    source->type_limit = kept_type_limit;
    sources->particle_limit = kept_limit;
    source->tail.mode = kept_tail;
    source_type.parent_direction = kept_follows;
    context.parent_particle = kept_parent;
    context.emitter_direction = kept_direction;
    context.emitter_angle = kept_angle;
    context.current_zone = kept_zone;

    // The source may be this very set, whose arrays the trial birth can have grown.
    PARTICLE_MAGNET& state = magnet[slot];
    state.target_x = context.birth_never.x;
    state.target_y = context.birth_never.y;
    state.target_z = context.birth_never.z;
    // This set's own template chooses the form of the stored frame, not the source's, so code
    // reading `frame` has to branch on the same flag.
    if (particle_system != nullptr && particle_system->drawn_in_3d) {
        const KYREL_QUATERNION& q = source_frame.direction;
        state.frame[0] = q.x;
        state.frame[1] = q.y;
        state.frame[2] = q.z;
        state.frame[3] = q.w;
    } else {
        state.frame[0] = source_frame.angle;
        state.frame[1] = 0.0f;
        state.frame[2] = 0.0f;
        state.frame[3] = 0.0f;
    }
}

// Bears each listed child type on this one particle, through the shape of the particle's own type.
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
        // Written as a negated test so that a NaN count is skipped along with zero and negative
        // ones.
        if (!(count > 0.0f)) {
            continue;
        }
        int number = TruncateToInt(count);
        const float fraction = count - static_cast<float>(number);
        // The fraction becomes the chance of one more child: a count of 2.3 gives 2 children, or 3
        // in about three of ten births. The draw is made for whole counts too.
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
        // After the swap `lone_parent_` holds the real list, so nothing may touch it until the
        // second swap. This set takes no births meanwhile, because a bearing target is skipped
        // above.
        std::swap(alive, lone_parent_);
        const int saved_tail_mode = target->tail.mode;
        // The children are placed by the shape and not on the target's own tail; its mode is put
        // back right after the birth.
        target->tail.mode = TailPlacement::kNone;
        shape->CreateParticles(*target, number, 0.0f, 0, 1.0f);
        target->tail.mode = saved_tail_mode;
        std::swap(alive, lone_parent_);
    }
    bearing_children_ = false;
}

}  // namespace Quenvaro
