#include <cmath>
#include <cstddef>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/matrix.h"
#include "foundation/random.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

// A turn whose scalar part reaches this is too small to move anything.
constexpr float kNegligibleTurn = 0.9999999f;

bool IsFinite(float value) {
    return std::isfinite(value);
}

float QuaternionLengthSquared(const KYREL_QUATERNION& q) {
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
}

bool IsUsableQuaternion(const KYREL_QUATERNION& q) {
    const float length_squared = QuaternionLengthSquared(q);
    return IsFinite(length_squared) && length_squared > 0.0f;
}

KYREL_QUATERNION Conjugate(const KYREL_QUATERNION& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// A direction of length 0 has no orientation to turn from; it counts as no turn at all, so that the emitter ends at the
// direction it is given.
KYREL_QUATERNION UsableDirection(const KYREL_QUATERNION& q) {
    return IsUsableQuaternion(q) ? q : kIdentityQuaternion;
}

// The standard rotation matrix of q applied to a column vector.
CPointVector3 RotateColumn(const KYREL_QUATERNION& q, const CPointVector3& v) {
    const float xx = q.x * q.x;
    const float yy = q.y * q.y;
    const float zz = q.z * q.z;
    const float xy = q.x * q.y;
    const float xz = q.x * q.z;
    const float yz = q.y * q.z;
    const float xw = q.x * q.w;
    const float yw = q.y * q.w;
    const float zw = q.z * q.w;
    return {(1.0f - 2.0f * (yy + zz)) * v.x + 2.0f * (xy - zw) * v.y + 2.0f * (xz + yw) * v.z,
            2.0f * (xy + zw) * v.x + (1.0f - 2.0f * (xx + zz)) * v.y + 2.0f * (yz - xw) * v.z,
            2.0f * (xz - yw) * v.x + 2.0f * (yz + xw) * v.y + (1.0f - 2.0f * (xx + yy)) * v.z};
}

// A leaf whose own shapes are 2-D while it is shown in a 3-D scene keeps the moves of its particles in the
// emitter-offset array instead of in their positions.
bool IsFlat(CKyrelEmitter& leaf) {
    const bool scene_3d = leaf.parent != nullptr ? leaf.parent->is_3d : leaf.is_3d;
    return scene_3d && !leaf.particle_system->Is3d(false);
}

// What a move must be divided by so that the particles of `leaf` keep their world place: the emitter's scale, which
// the renderer applies to positions, or for a flat leaf the template's scale, which it applies to emitter offsets
// (the parent's scale stretches the two alike). 0 when no move can keep that place.
float StayInWorldUnit(CKyrelEmitter& leaf) {
    const float unit = IsFlat(leaf) ? leaf.particle_system->GetScale() : leaf.scale;
    return IsFinite(unit) ? unit : 0.0f;
}

bool IsTrailType(const CParticlesLib* type) {
    return type != nullptr && type->type_mode == CParticlesLib::kModeTrail;
}

// A trail's particle stays with its emitter while what it has drawn keeps its place: the trail takes the move the
// particle is spared, as a move of the particle the other way, without any cut by time.
void ShiftTrailBack(const RENDER_LOCKER& locker, const KYREL_POSITION& back) {
    CDimension& set = *locker.dimension;
    const int index = locker.particle_index;
    if (index < 0 || static_cast<size_t>(index) >= set.trails.size()) {
        return;
    }
    set.trails[static_cast<size_t>(index)].shrinking = false;
    set.UpdateParticleTrail(index, CDimension::kTrailFollowOnly, &back);
}

// The walks of moves and turns visit slots, not drawn records, and leave the host's lock as they found it: the raw-walk
// switch and the emitter's current locker, pointer and record, come back at the end.
class RawWalkScope {
public:
    explicit RawWalkScope(CKyrelEmitter& emitter)
        : context_(GetContext()),
          emitter_(emitter),
          locker_(emitter.current_locker),
          saved_locker_(*emitter.current_locker),
          saved_active_(context_.active_locker),
          saved_raw_walk_(context_.raw_walk),
          saved_locked_(emitter.locked),
          saved_iteration_(emitter.saved_iteration),
          frame_iteration_(emitter.GetDimensionSystem()->frame.iteration),
          frame_locker_(emitter.GetDimensionSystem()->frame.active_locker) {
        context_.raw_walk = true;
    }
    RawWalkScope(const RawWalkScope&) = delete;
    RawWalkScope& operator=(const RawWalkScope&) = delete;
    ~RawWalkScope() {
        emitter_.current_locker = locker_;
        *locker_ = saved_locker_;
        emitter_.locked = saved_locked_;
        emitter_.saved_iteration = saved_iteration_;
        EmitterFrame& frame = emitter_.GetDimensionSystem()->frame;
        frame.iteration = frame_iteration_;
        frame.active_locker = frame_locker_;
        context_.active_locker = saved_active_;
        context_.raw_walk = saved_raw_walk_;
    }

private:
    Context& context_;
    CKyrelEmitter& emitter_;
    RENDER_LOCKER* locker_;
    RENDER_LOCKER saved_locker_;
    RENDER_LOCKER* saved_active_;
    bool saved_raw_walk_;
    bool saved_locked_;
    KYREL_PARTICLE* saved_iteration_;
    KYREL_PARTICLE* frame_iteration_;
    RENDER_LOCKER* frame_locker_;
};

// A set's walk cursor, kept across a walk of the emitter's own so that a walk the host has open goes on.
struct WalkCursor {
    explicit WalkCursor(const CDimension& set)
        : position(set.walk_position), limit(set.walk_limit), order(set.walk_order) {}
    void Restore(CDimension& set) const {
        set.walk_position = position;
        set.walk_limit = limit;
        set.walk_order = order;
    }
    int position;
    int limit;
    int order;
};

// Visits every particle of every particle type of `leaf` through the leaf's own lock; `visit` gets the set and the
// locker that holds the particle reached.
template <class Visit>
void WalkParticles(CKyrelEmitter& leaf, Visit visit) {
    CDimensionSystem* sets = leaf.GetDimensionSystem();
    if (leaf.particle_system == nullptr || sets == nullptr) {
        return;
    }
    RawWalkScope scope(leaf);
    for (int type = 0; type < sets->GetCount(); ++type) {
        CDimension* set = sets->GetDimension(type);
        const WalkCursor cursor(*set);
        if (leaf.BeginRender(type, nullptr) != CKyrelEmitter::kDone) {
            continue;
        }
        RENDER_LOCKER* locker = leaf.current_locker;
        sets->frame.active_locker = locker;
        visit.BeginSet(*set);
        for (uintptr_t answer = set->GetNextParticle2(); answer != CDimension::kWalkEnd;
             answer = set->GetNextParticle2()) {
            if (answer == CDimension::kWalkSkip || locker->particle == nullptr) {
                continue;
            }
            visit(*set, *locker);
        }
        leaf.EndRender(type);
        cursor.Restore(*set);
    }
}

// The leaves among the emitters of `emitter`: itself for a leaf, else its children that are leaves, and the leaves of
// children that are compounds in turn.
template <class Apply>
void ForEachLeaf(CKyrelEmitter& emitter, Apply apply) {
    if (emitter.IsLeaf()) {
        apply(emitter);
        return;
    }
    for (const std::unique_ptr<CKyrelEmitter>& child : emitter.children) {
        ForEachLeaf(*child, apply);
    }
}

template <class Apply>
void ForEachEmitter(CKyrelEmitter& emitter, Apply apply) {
    if (emitter.IsLeaf()) {
        apply(emitter);
        return;
    }
    for (const std::unique_ptr<CKyrelEmitter>& child : emitter.children) {
        apply(*child);
    }
}

}  // namespace

bool CKyrelEmitter::GetEmitterPositionMode() {
    return particle_system == nullptr || particle_system->position_mode;
}

bool CKyrelEmitter::GetEmitterDirectionMode() {
    return particle_system == nullptr || particle_system->direction_mode;
}

void CKyrelEmitter::SetScale(float new_scale) {
    if (new_scale == scale) {
        return;
    }
    scale = new_scale;
    SetStateRefreshRenderPosition();
}

void CKyrelEmitter::SetEmitterPosition(float new_x, float new_y, float new_z) {
    const float dx = new_x - x;
    const float dy = new_y - y;
    const float dz = new_z - z;
    if (dx * dx + dy * dy + dz * dz == 0.0f) {
        return;
    }
    if (!IsLeaf()) {
        x = new_x;
        y = new_y;
        z = new_z;
        if (children.empty()) {
            SetStateRefreshRenderPosition();
            return;
        }
    }
    ForEachEmitter(*this, [&](CKyrelEmitter& e) {
        e.x += dx;
        e.y += dy;
        e.z += dz;
        // Particles that stay in the world are moved back in the units they are drawn at. At scale 0 every particle
        // already sits on the emitter, and no move could keep a world place.
        if (e.IsLeaf() && !e.particle_system->position_mode) {
            const float unit = StayInWorldUnit(e);
            if (unit != 0.0f) {
                e.MoveEmitterParticles(-dx / unit, -dy / unit, -dz / unit);
            }
        }
    });
    SetStateRefreshRenderPosition();
}

void CKyrelEmitter::SetEmitterPosition(float new_x, float new_y) {
    const float dx = new_x - x;
    const float dy = new_y - y;
    if (dx * dx + dy * dy == 0.0f) {
        return;
    }
    if (!IsLeaf()) {
        x = new_x;
        y = new_y;
        if (children.empty()) {
            SetStateRefreshRenderPosition();
            return;
        }
    }
    ForEachEmitter(*this, [&](CKyrelEmitter& e) {
        e.x += dx;
        e.y += dy;
        if (e.IsLeaf() && !e.particle_system->position_mode && e.scale != 0.0f && IsFinite(e.scale)) {
            e.MoveEmitterParticles(-dx / e.scale, -dy / e.scale);
        }
    });
    SetStateRefreshRenderPosition();
}

void CKyrelEmitter::SetEmitterDirection(const KYREL_QUATERNION* new_direction) {
    // A direction of length 0 names no orientation: the emitter keeps the one it has.
    if (new_direction == nullptr || !IsUsableQuaternion(*new_direction)) {
        return;
    }
    const KYREL_QUATERNION q = *new_direction;
    KYREL_QUATERNION current = UsableDirection(direction);
    KyrelQuaternionNormalize(&current);
    const KYREL_QUATERNION inverse = Conjugate(current);
    KYREL_QUATERNION change;
    KyrelQuaternionMul(&change, &inverse, &q);
    if (change.w >= kNegligibleTurn) {
        return;
    }
    const bool compound = !IsLeaf();
    if (compound) {
        direction = q;
        if (children.empty()) {
            SetStateRefreshRenderPosition();
            return;
        }
    }
    const CPointVector3 centre(x, y, z);
    ForEachEmitter(*this, [&](CKyrelEmitter& e) {
        const KYREL_QUATERNION from = UsableDirection(e.direction);
        KyrelQuaternionMul(&e.direction, &from, &change);
        if (compound) {
            const CPointVector3 turned = RotateColumn(change, CPointVector3(e.x, e.y, e.z) - centre);
            e.x = centre.x + turned.x;
            e.y = centre.y + turned.y;
            e.z = centre.z + turned.z;
        }
        if (!e.IsLeaf() || e.particle_system->direction_mode) {
            e.RotateEmitterParticles(&change);
        }
    });
    SetStateRefreshRenderPosition();
}

void CKyrelEmitter::SetEmitterDirection(float new_angle) {
    const float delta = new_angle - angle;
    if (delta == 0.0f) {
        return;
    }
    const bool compound = !IsLeaf();
    if (compound) {
        angle = new_angle;
        if (children.empty()) {
            SetStateRefreshRenderPosition();
            return;
        }
    }
    const float radians = static_cast<float>(static_cast<double>(delta) * (-kPi / 180.0));
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    ForEachEmitter(*this, [&](CKyrelEmitter& e) {
        e.angle += delta;
        if (compound) {
            const float u = e.x - x;
            const float v = e.y - y;
            e.x = x + u * c - v * s;
            e.y = y + u * s + v * c;
        }
        if (!e.IsLeaf() || e.particle_system->direction_mode) {
            e.RotateEmitterParticles(delta);
        }
    });
    SetStateRefreshRenderPosition();
}

void CKyrelEmitter::MoveEmitterParticles(float dx, float dy, float dz) {
    if (dx == 0.0f && dy == 0.0f && dz == 0.0f) {
        return;
    }
    ForEachLeaf(*this, [&](CKyrelEmitter& leaf) {
        const bool flat = IsFlat(leaf);
        struct Move {
            CKyrelEmitter& leaf;
            bool flat;
            float dx, dy, dz;
            void BeginSet(CDimension& set) {
                if (flat && set.emitter_offset.empty() && set.alive_count > 0) {
                    set.CreateOffsetEmitterArray();
                }
            }
            void operator()(CDimension& set, RENDER_LOCKER& locker) {
                // An attached particle follows its parent.
                if (locker.particle->parent != nullptr) {
                    return;
                }
                if (flat) {
                    const size_t slot = static_cast<size_t>(locker.particle_index);
                    if (slot < set.emitter_offset.size()) {
                        set.emitter_offset[slot] += CPointVector3(dx, dy, dz);
                    }
                    return;
                }
                leaf.MoveParticle(dx, dy, dz);
            }
        } move{leaf, flat, dx, dy, dz};
        WalkParticles(leaf, move);
    });
}

void CKyrelEmitter::MoveEmitterParticles(float dx, float dy) {
    if (dx == 0.0f && dy == 0.0f) {
        return;
    }
    ForEachLeaf(*this, [&](CKyrelEmitter& leaf) {
        struct Move {
            CKyrelEmitter& leaf;
            float dx, dy;
            void BeginSet(CDimension&) {}
            void operator()(CDimension&, RENDER_LOCKER& locker) {
                if (locker.particle->parent == nullptr) {
                    leaf.MoveParticle(dx, dy);
                }
            }
        } move{leaf, dx, dy};
        WalkParticles(leaf, move);
    });
}

void CKyrelEmitter::RotateEmitterParticles(float delta_angle) {
    if (delta_angle == 0.0f) {
        return;
    }
    ForEachLeaf(*this, [&](CKyrelEmitter& leaf) {
        struct Turn {
            CKyrelEmitter& leaf;
            float delta;
            void BeginSet(CDimension&) {}
            void operator()(CDimension&, RENDER_LOCKER&) { leaf.RotateParticle(delta); }
        } turn{leaf, delta_angle};
        WalkParticles(leaf, turn);
    });
}

void CKyrelEmitter::RotateEmitterParticles(const KYREL_QUATERNION* change) {
    if (change == nullptr || change->w >= kNegligibleTurn) {
        return;
    }
    ForEachLeaf(*this, [&](CKyrelEmitter& leaf) {
        struct Turn {
            CKyrelEmitter& leaf;
            const KYREL_QUATERNION* change;
            void BeginSet(CDimension&) {}
            void operator()(CDimension&, RENDER_LOCKER&) { leaf.RotateParticle(change); }
        } turn{leaf, change};
        WalkParticles(leaf, turn);
    });
}

void CKyrelEmitter::MoveParticle(float dx, float dy, float dz) {
    RENDER_LOCKER* locker = current_locker;
    if (locker == nullptr || locker->particle == nullptr || locker->dimension == nullptr) {
        return;
    }
    if (IsTrailType(locker->particles) && (particle_system == nullptr || !IsFlat(*this))) {
        ShiftTrailBack(*locker, KYREL_POSITION{-dx, -dy, -dz});
        return;
    }
    locker->dimension->DeleteParticleFromCreatedCopyList(locker->particle);
    locker->particle->x += dx;
    locker->particle->y += dy;
    locker->particle->z += dz;
    if (locker->interpolation != nullptr) {
        locker->interpolation->x += dx;
        locker->interpolation->y += dy;
        locker->interpolation->z += dz;
    }
}

void CKyrelEmitter::MoveParticle(float dx, float dy) {
    RENDER_LOCKER* locker = current_locker;
    if (locker == nullptr || locker->particle == nullptr || locker->dimension == nullptr) {
        return;
    }
    if (IsTrailType(locker->particles)) {
        ShiftTrailBack(*locker, KYREL_POSITION{-dx, -dy, 0.0f});
        return;
    }
    locker->dimension->DeleteParticleFromCreatedCopyList(locker->particle);
    locker->particle->x += dx;
    locker->particle->y += dy;
    if (locker->interpolation != nullptr) {
        locker->interpolation->x += dx;
        locker->interpolation->y += dy;
    }
}

void CKyrelEmitter::RotateParticle(float delta_angle) {
    RENDER_LOCKER* locker = current_locker;
    if (locker == nullptr || locker->particle == nullptr || locker->dimension == nullptr) {
        return;
    }
    // Whole walks turn every particle by the same angle: its sine and cosine are worked out once.
    static float cached_angle = 0.0f;
    static float cached_sine = 0.0f;
    static float cached_cosine = 1.0f;
    if (delta_angle != cached_angle) {
        const float radians = delta_angle * M_PI_180f;
        cached_angle = delta_angle;
        cached_cosine = std::cos(-radians);
        cached_sine = std::sin(-radians);
    }
    const float c = cached_cosine;
    const float s = cached_sine;
    KYREL_PARTICLE_EX* particle = locker->particle;
    locker->dimension->DeleteParticleFromCreatedCopyList(particle);
    const float px = particle->x;
    const float py = particle->y;
    particle->x = px * c - py * s;
    particle->y = px * s + py * c;
    particle->angle += delta_angle;
    particle->emitter_rotation += delta_angle;
    if (PARTICLE_INTERPOLATION* previous = locker->interpolation) {
        const float ix = previous->x;
        const float iy = previous->y;
        previous->x = ix * c - iy * s;
        previous->y = ix * s + iy * c;
        previous->angle += delta_angle;
    }
}

void CKyrelEmitter::RotateParticle(const KYREL_QUATERNION* change) {
    RENDER_LOCKER* locker = current_locker;
    if (change == nullptr || locker == nullptr || locker->particle == nullptr || locker->dimension == nullptr) {
        return;
    }
    KYREL_PARTICLE_EX* particle = locker->particle;
    CDimension* set = locker->dimension;
    set->DeleteParticleFromCreatedCopyList(particle);
    const KYREL_QUATERNION from = particle->orientation;
    KyrelQuaternionMul(&particle->orientation, &from, change);
    if (locker->particles == nullptr || !locker->particles->flags.rotate_with_emitter) {
        return;
    }
    const KYREL_MATRIX* m = set->render_temp.MatrixFromQuaternion(change);
    const float px = particle->x;
    const float py = particle->y;
    const float pz = particle->z;
    particle->x = m->m[0] * px + m->m[4] * py + m->m[8] * pz;
    particle->y = m->m[1] * px + m->m[5] * py + m->m[9] * pz;
    particle->z = m->m[2] * px + m->m[6] * py + m->m[10] * pz;
    if (PARTICLE_INTERPOLATION* previous = locker->interpolation) {
        previous->x += particle->x - px;
        previous->y += particle->y - py;
        previous->z += particle->z - pz;
    }
}

void CKyrelEmitter::SetBirthPlace(const KYREL_LIMITER* new_limiter) {
    limiter = KYREL_LIMITER{};
    if (new_limiter == nullptr || new_limiter->type == kLimiterNone) {
        return;
    }
    limiter = *new_limiter;
    switch (limiter.type) {
        case kLimiterRectangle:
            limiter.position.z = 0.0f;
            limiter.size.z = 0.0f;
            limiter.radius = 0.0f;
            break;
        case kLimiterCircle:
        case kLimiterSphere:
            limiter.size = KYREL_POSITION{0.0f, 0.0f, 0.0f};
            break;
        case kLimiterParallelepiped:
            limiter.radius = 0.0f;
            break;
        default:
            break;
    }
}

void CKyrelEmitter::SetBirthGlobal() {
    Context& context = GetContext();
    CBirthAlways* zone = context.SelectZone(limiter.type);
    if (particle_sets != nullptr) {
        FillFrame();
        zone->Init(particle_sets->frame);
        return;
    }
    EmitterFrame frame;
    FillPlacement(frame);
    zone->Init(frame);
}

}  // namespace Quenvaro
