#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "foundation/random.h"
#include "foundation/vector.h"
#include "particles/emitter_frame.h"
#include "particles/motion.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/render_position.h"
#include "particles/work_context.h"
#include "physics/collision_info.h"
#include "physics/obstacle.h"
#include "physics/obstacle_shape.h"
#include "physics/triangle_geometry.h"

// What obstacles and magnets do to a particle in its step: the answer to a contact (bounce, stop, destroy,
// the way out of an obstacle, the report and the spawn), and the arrival at a magnet.

namespace Quenvaro {

namespace {

// A contact whose move meets the element at this angle or less is a face contact: the shape's own
// reflection stands.
constexpr float kFaceContactAngle = 90.0f;
// A sum of contact normals this short points nowhere; the particle goes back the way it came.
constexpr float kShortestNormalSum = 0.001f;
// A stopped particle is asked for one more move at this speed: its angles come from that move.
constexpr float kStopProbeSpeed = 100.0f;
// A particle that arrives exactly at its target leaves it in a direction drawn from this cube.
constexpr float kArrivalDrawRange = 100.0f;
// The draw above gives up after this many all-zero vectors, which no working generator produces.
constexpr int kArrivalDraws = 1000;

// A stopped particle no longer turns, falls or spins.
void StillTurnsAndFalls(CDimension& set, size_t slot) {
    if (slot < set.angular_velocity.size()) {
        set.angular_velocity[slot].speed = 0.0f;
    }
    if (slot < set.weight.size()) {
        set.weight[slot] = 0.0f;
    }
    if (slot < set.spin.size()) {
        set.spin[slot] = 0.0f;
    }
}

bool IsZero(const KYREL_POSITION& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

float LengthOf(const CPointVector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

CPointVector3 Divided(const CPointVector3& v, float length) {
    return {v.x / length, v.y / length, v.z / length};
}

// The angles of a particle that leaves a contact along `v`, in the convention its type moves by: a 3-D type by
// heading and elevation in the emitter's frame, a flat one by its heading alone, whose y turns over in a
// template drawn in 3-D. An obstacle is 3-D whatever the type that meets it.
void TakeLeavingAngles(PARTICLE_MAIN& p, const CPointVector3& v, bool type_3d, bool flip_y, const Context& context) {
    if (type_3d) {
        const MotionMatrix r = MotionMatrixOf(UnitQuaternion(context.emitter_direction));
        const CPointVector3 w{Dot(r.rows[0], v), Dot(r.rows[1], v), Dot(r.rows[2], v)};
        GetDirections3D(w.x, w.z, w.y, p.direction1, p.direction2);
        return;
    }
    const double turn = context.emitter_angle * (kPi / 180.0);
    if (flip_y) {
        p.direction1 = static_cast<float>(GetPolarAngle({-v.x, -v.y}) + turn - kPi / 2.0);
    } else {
        p.direction1 = static_cast<float>(GetPolarAngle({-v.x, v.y}) - turn - kPi / 2.0);
    }
}

}  // namespace

void CDimension::TakeLeavingDirection(int index, const CPointVector3& leaving) {
    const bool drawn_in_3d = particle_system != nullptr && particle_system->drawn_in_3d;
    TakeLeavingAngles(main[static_cast<size_t>(index)], leaving, particles->flags.shape_3d, drawn_in_3d, GetContext());
}

void CDimension::UnlinkInterpolation(int index) {
    const int ring = main[static_cast<size_t>(index)].interpolation_index;
    if (ring >= 0 && ring < interpolation_count) {
        interpolation[static_cast<size_t>(ring)].slot = -1;
    }
}

bool CDimension::SpawnFromStep(CDimension* target, int index, const KYREL_POSITION& position,
                               const ACTION_EMITTER& action, const KYREL_POSITION& direction,
                               const KYREL_POSITION& reverse, bool dies, int& counter) {
    // A particle that dies of the contact makes room for what it gives birth to in its own set, under the
    // set's own limit; the room is given back whatever the spawn did.
    const bool makes_room = dies && target == this;
    if (makes_room) {
        --alive_count;
    }
    const int slot = target->CreateParticleEvent(this, index, &position, &action, &direction, &reverse);
    if (makes_room) {
        ++alive_count;
    }
    const bool born = slot >= 0;
    // A particle born in this set is on its next alive list: it lives on into the next update. So does one
    // that a dying particle leaves in another set of this emitter, where no step of this update counts it:
    // uncounted, an emitter past its end would stop with it still to live.
    if (born && (target == this || (dies && target->system == system))) {
        ++counter;
    }
    return born;
}

bool CDimension::CollideParticle(int index, int frame, unsigned int ms, float seconds, KYREL_POSITION& move,
                                 int& counter, bool& hit, bool interpolation_step) {
    if (render_position == nullptr) {
        return true;
    }
    const size_t slot = static_cast<size_t>(index);
    Context& context = GetContext();
    const RENDER_POSITION& placement = *render_position;
    const float world_scale = placement.scale;

    KYREL_POSITION start;
    KYREL_POSITION world_move{move.x * world_scale, move.y * world_scale, move.z * world_scale};
    float radius = 0.0f;
    {
        PARTICLE_MAIN& p = main[slot];
        radius = particles->collision_radius.GetRadius(p.size, p.size_factor, world_scale);
        placement.GetParticlePosition(&p, &start);
        if (p.parent != nullptr) {
            // An attached particle moves with its parent too: its move in the world is measured.
            if (child_position.size() <= slot) {
                CreateChildPositionForObstacleArray(render_position);
            }
            if (slot < child_position.size()) {
                const float x = p.x;
                const float y = p.y;
                const float z = p.z;
                p.x = x + move.x;
                p.y = y + move.y;
                p.z = z + move.z;
                KYREL_POSITION moved;
                placement.GetParticlePosition(&p, &moved);
                p.x = x;
                p.y = y;
                p.z = z;
                CPointVector3& before = child_position[slot];
                world_move = {moved.x - before.x, moved.y - before.y, moved.z - before.z};
                before = {moved.x, moved.y, moved.z};
            }
        }
    }
    if (IsZero(world_move)) {
        return true;
    }

    PHYSIC_ATTACHED* attachment = TestCollision(&start, &world_move, radius, true);
    if (attachment == nullptr) {
        main[slot].total_life &= ~kLifeTouching;
        return true;
    }
    hit = true;
    EmitterWorld* world = GetEmitterWorld();
    CKyrelObstacle* obstacle = world != nullptr ? world->FindObstacle(attachment->handle) : nullptr;
    CObstacleObject* shape = obstacle != nullptr ? obstacle->GetShape() : nullptr;
    const bool shape_3d = shape != nullptr && shape->Is3d();
    const bool drawn_in_3d = particle_system != nullptr && particle_system->drawn_in_3d;
    COLLISION_INFO& info = context.collision;
    const KYREL_POSITION saved_move = move;

    // Edge and vertex contacts that the move reaches from outside the element: the shape's reflection is
    // made again about the sum of their normals.
    bool reflects = false;
    CPointVector3 normal;
    if (drawn_in_3d) {
        bool face = false;
        for (int i = 0; i < info.count; ++i) {
            const COLLISION_ELEMENT& element = info.Element(i);
            if (element.kind == kContactFace || element.angle <= kFaceContactAngle) {
                face = true;
            }
        }
        if (!face && info.count > 0) {
            const TRIANGLE_ELEMENT first = info.Element(0).Triangle();
            GetTriangleNormal(&first, &normal, info.Element(0).kind);
            for (int i = 1; i < info.count; ++i) {
                const TRIANGLE_ELEMENT triangle = info.Element(i).Triangle();
                CPointVector3 next;
                GetTriangleNormal(&triangle, &next, info.Element(i).kind);
                normal += next;
                if (LengthOf(normal) <= kShortestNormalSum) {
                    normal = {-world_move.x, -world_move.y, -world_move.z};
                }
                normal = Normalized(normal);
            }
            reflects = true;
        }
    } else if (info.count == 1 && info.Element(0).kind != kContactFace && info.Element(0).angle > kFaceContactAngle) {
        normal = Normalized(info.Element(0).points[1] - info.Element(0).points[0]);
        reflects = true;
    }
    if (reflects && shape != nullptr) {
        const KYREL_SEGMENT sweep{start, {start.x + world_move.x, start.y + world_move.y, start.z + world_move.z}};
        shape->SelectReflectVector(&sweep, &normal);
        const CPointVector3 reflected = shape->info.direction;
        const CPointVector3 saved_hit = info.hit;
        const CPointVector3 saved_direction = info.direction;
        const float saved_fraction = info.fraction;
        const bool saved_started = info.started_in_contact;
        // The way out along the new direction is tried: where it is blocked at once, the merged direction
        // stays.
        const float length = LengthOf({world_move.x, world_move.y, world_move.z});
        const KYREL_POSITION from = ToPosition(saved_hit);
        const KYREL_POSITION out = ToPosition(reflected * length);
        const bool blocked = TestCollision(&from, &out, radius, true) != nullptr && info.fraction == 0.0f;
        info.direction = blocked ? saved_direction : reflected;
        info.hit = saved_hit;
        info.fraction = saved_fraction;
        info.started_in_contact = saved_started;
    }

    const bool resting = attachment->factor <= 0.0f;
    if (attachment->report) {
        PARTICLE_MAIN& p = main[slot];
        bool raise = true;
        if (resting) {
            // Resting on the obstacle is one contact, not one per step.
            if ((p.total_life & kLifeTouching) != 0) {
                raise = false;
            } else if (!attachment->IsSpawn()) {
                p.total_life |= kLifeTouching;
            }
        }
        if (raise) {
            const KYREL_POSITION positions[3] = {GetEventPosition(index), ToPosition(info.hit),
                                                 ToPosition(info.direction)};
            RaiseEvent(KYREL_EVENT_COLLISION, index, positions);
        }
    }

    // The spawn of the contact, once the response has put the particle where it spawns from: where the move
    // met the obstacle, which for a stopped particle is where it now stands.
    const auto spawn = [&](bool dies, bool stopped) {
        if (!attachment->IsSpawn()) {
            return;
        }
        PARTICLE_MAIN& p = main[slot];
        if (resting) {
            if ((p.total_life & kLifeTouching) != 0) {
                return;
            }
            p.total_life |= kLifeTouching;
        }
        CDimension* target = attachment->GetDimension(this);
        if (target == nullptr) {
            return;
        }
        KYREL_POSITION position{p.x, p.y, p.z};
        if (p.parent != nullptr) {
            Particle_GetPosition(&p, position.x, position.y, position.z);
        } else if (!stopped) {
            position.x += saved_move.x * info.fraction;
            position.y += saved_move.y * info.fraction;
            position.z += saved_move.z * info.fraction;
        }
        const KYREL_POSITION leaving = ToPosition(info.direction);
        SpawnFromStep(target, index, position, attachment->Spawn(), saved_move, leaving, dies, counter);
    };

    if (attachment->destroy) {
        spawn(true, false);
        PARTICLE_MAIN& p = main[slot];
        p.total_life |= kLifeReleased;
        UnlinkInterpolation(index);
        p.life_left = 0;
        p.x = info.hit.x;
        p.y = info.hit.y;
        p.z = info.hit.z;
        AddParticleToDeletedList(static_cast<unsigned int>(index), true);
        return false;
    }

    if (attachment->stop) {
        if (main[slot].parent != nullptr) {
            DetachChildParticle(index, interpolation_step);
        }
        {
            PARTICLE_MAIN& p = main[slot];
            p.total_life |= kLifeWorldPlaced | kLifeReleased;
            p.x = info.hit.x;
            p.y = info.hit.y;
            p.z = info.hit.z;
            p.size *= placement.second_scale;
            StillTurnsAndFalls(*this, slot);
            p.speed = kStopProbeSpeed;
        }
        KYREL_POSITION probe{static_cast<float>(ms), 0.0f, 0.0f};
        GetParticleMove(index, frame, seconds, probe);
        PARTICLE_MAIN& p = main[slot];
        p.speed = 0.0f;
        if (shape_3d) {
            GetDirections3D(probe.y, probe.z, -probe.x, p.direction1, p.direction2);
        } else {
            p.direction1 = static_cast<float>(GetPolarAngle({-probe.x, probe.y}));
        }
        move = {0.0f, 0.0f, 0.0f};
        spawn(false, true);
        return true;
    }

    if (!resting) {
        move = {move.x * info.fraction, move.y * info.fraction, move.z * info.fraction};
        if (main[slot].parent != nullptr) {
            DetachChildParticle(index, interpolation_step);
        }
        TakeLeavingDirection(index, info.direction);
        main[slot].speed *= attachment->factor;
    }
    spawn(false, false);

    if (!resting) {
        PARTICLE_MAIN* p = &main[slot];
        if (info.started_in_contact) {
            RandomMoveInObstacle(p, radius, world_move, false, world_scale, move);
        } else if (!IsZero(move)) {
            p->total_life &= ~kLifeTouching;
        } else if ((p->total_life & kLifeTouching) == 0) {
            p->total_life |= kLifeTouching;
        } else {
            RandomMoveInObstacle(p, radius, world_move, true, world_scale, move);
        }
    }
    return true;
}

bool CDimension::ArriveAtMagnet(int index, KYREL_POSITION& move, int& counter, bool interpolation_step) {
    const size_t total = std::min(static_cast<size_t>(std::max(magnet_count, 0)), magnets.size());
    if (total == 0) {
        return true;
    }
    const size_t slot = static_cast<size_t>(index);
    const MAGNET_ATTACHED& attached = magnets[slot % total];
    const CPointVector3 target{magnet[slot].target_x, magnet[slot].target_y, magnet[slot].target_z};

    const KYREL_POSITION here = GetEventPosition(index);
    CPointVector3 d{target.x - here.x, target.y - here.y, target.z - here.z};
    for (int draw = 0; d.x == 0.0f && d.y == 0.0f && d.z == 0.0f; ++draw) {
        if (draw == kArrivalDraws) {
            d = {0.0f, 1.0f, 0.0f};
            break;
        }
        d.x = GetRndFloat(0.0f, kArrivalDrawRange);
        d.y = GetRndFloat(0.0f, kArrivalDrawRange);
        d.z = GetRndFloat(0.0f, kArrivalDrawRange);
    }
    d = Divided(d, LengthOf(d));
    const KYREL_POSITION along = ToPosition(d);
    const KYREL_POSITION against{-d.x, -d.y, -d.z};

    if (attached.report) {
        // The report tells where the particle is once this step's move is made.
        PARTICLE_MAIN& p = main[slot];
        const float x = p.x;
        const float y = p.y;
        const float z = p.z;
        p.x = x + move.x;
        p.y = y + move.y;
        p.z = z + move.z;
        KYREL_POSITION positions[2];
        positions[1] = GetEventPosition(index);
        p.x = x;
        p.y = y;
        p.z = z;
        positions[0] = GetEventPosition(index);
        RaiseEvent(KYREL_EVENT_MAGNET, index, positions);
    }

    if (attached.stop && !attached.destroy) {
        PARTICLE_MAIN& p = main[slot];
        // A stopped particle stays at the target in the world, whatever its parent does.
        p.parent = nullptr;
        p.total_life |= kLifeWorldPlaced | kLifeReleased;
        p.x = target.x;
        p.y = target.y;
        p.z = target.z;
        if (render_position != nullptr) {
            p.size *= render_position->second_scale;
        }
        p.speed = 0.0f;
        StillTurnsAndFalls(*this, slot);
        if (Frame().is_3d) {
            GetDirections3D(d.y, d.z, -d.x, p.direction1, p.direction2);
        } else {
            p.direction1 = static_cast<float>(GetPolarAngle({-d.x, d.y}));
        }
        move = {0.0f, 0.0f, 0.0f};
    }

    // The birth in the magnet's own set, at the target as that set's emitter sees it, happens only where the
    // magnet has that action.
    if (attached.second_spawn.particle_type == MAGNET_ATTACHED::kSourceSetSpawn) {
        EmitterWorld* world = GetEmitterWorld();
        CDimensionSystem* sources = world != nullptr ? world->FindMagnetSource(attached.handle) : nullptr;
        CDimension* source = sources != nullptr ? sources->GetDimension(attached.source_type) : nullptr;
        if (source != nullptr && source->render_position != nullptr) {
            const RENDER_POSITION& at = *source->render_position;
            const CPointVector3 origin{at.origin_x + at.offset_x, at.origin_y + at.offset_y, at.origin_z + at.offset_z};
            CPointVector3 local = target - origin;
            if (at.scale != 0.0f) {
                local = Divided(local, at.scale);
            }
            Context& context = GetContext();
            CBirthAlways* const kept_zone = context.current_zone;
            const float kept_angle = context.emitter_angle;
            const KYREL_QUATERNION kept_direction = context.emitter_direction;
            const uint32_t kept_placed = main[slot].total_life & kLifeWorldPlaced;
            context.current_zone = &context.birth_always;
            context.emitter_angle = 0.0f;
            context.emitter_direction = {0.0f, 0.0f, 0.0f, 1.0f};
            main[slot].total_life &= ~kLifeWorldPlaced;
            SpawnFromStep(source, index, ToPosition(local), attached.second_spawn, along, against, attached.destroy,
                          counter);
            main[slot].total_life |= kept_placed;
            context.current_zone = kept_zone;
            context.emitter_angle = kept_angle;
            context.emitter_direction = kept_direction;
        }
    }
    if (attached.IsSpawn()) {
        CDimension* spawn_target = attached.GetDimension(this);
        if (spawn_target != nullptr) {
            KYREL_POSITION position;
            Particle_GetPosition(&main[slot], position.x, position.y, position.z);
            position.x += move.x;
            position.y += move.y;
            position.z += move.z;
            SpawnFromStep(spawn_target, index, position, attached.Spawn(), along, against, attached.destroy, counter);
        }
    }

    if (attached.destroy) {
        main[slot].total_life |= kLifeReleased;
        UnlinkInterpolation(index);
        return KillParticle(index, interpolation_step);
    }
    return true;
}

}  // namespace Quenvaro
