#include "emitter/emitter_tail.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "animation/track.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"
#include "shapes/shape_base.h"
#include "shapes/shape_holder.h"

namespace Quenvaro {

namespace {

// The tail settings of the particles that were there before the move.
constexpr int kSpreadAlongTail = 0;
constexpr int kDeleteExisting = 1;
constexpr int kMoveWithEmitter = 2;
constexpr int kKeepUnlessFollowing = 4;

constexpr float kFullPercent = 100.0f;
// Tail counts grow with the length of the move; beyond this no emitter could hold them anyway.
constexpr double kMostTailParticles = 10000000.0;

// A count worked out in floating point, held to 0 .. kMostTailParticles (nothing for a value that is no number).
int ClampCount(double value) {
    if (!(value > 0.0)) {
        return 0;
    }
    return value >= kMostTailParticles ? static_cast<int>(kMostTailParticles) : static_cast<int>(value);
}

bool IsPercent(float value) {
    return value >= 0.0f && value <= kFullPercent;
}

template <class Apply>
void ForEachEmitterOf(CKyrelEmitter& emitter, Apply apply) {
    if (emitter.IsLeaf()) {
        apply(emitter);
        return;
    }
    for (const std::unique_ptr<CKyrelEmitter>& child : emitter.children) {
        apply(*child);
    }
}

template <class Apply>
void ForEachLeafOf(CKyrelEmitter& emitter, Apply apply) {
    if (emitter.IsLeaf()) {
        apply(emitter);
        return;
    }
    for (const std::unique_ptr<CKyrelEmitter>& child : emitter.children) {
        ForEachLeafOf(*child, apply);
    }
}

// A leaf whose own shapes are 2-D while it is shown in a 3-D scene keeps the moves of its particles in the
// emitter-offset array.
bool IsFlat(CKyrelEmitter& leaf) {
    const bool scene_3d = leaf.parent != nullptr ? leaf.parent->is_3d : leaf.is_3d;
    return scene_3d && !leaf.particle_system->Is3d(false);
}

// The particles keep their world place while the emitter moves away from them, moved back in the units they are
// drawn at: a flat leaf's offsets at the template's scale. At scale 0 every particle sits on the emitter, and no
// move could keep a place.
void KeepInWorld(CKyrelEmitter& e, const CPointVector3& offset) {
    const float unit = e.IsLeaf() && IsFlat(e) ? e.particle_system->GetScale() : e.scale;
    if (unit == 0.0f || !std::isfinite(unit)) {
        return;
    }
    if (e.is_3d) {
        e.MoveEmitterParticles(offset.x / unit, offset.y / unit, offset.z / unit);
    } else {
        e.MoveEmitterParticles(offset.x / unit, offset.y / unit);
    }
}

TAIL::Type TailOfType(const KYREL_TAIL& setting, float move_length) {
    TAIL::Type t;
    const float k = setting.distance_unit > 0.0f ? move_length / setting.distance_unit : 1.0f;
    t.particle_factor = setting.particle_factor * k;
    t.particle_count = ClampCount(static_cast<double>(static_cast<float>(setting.particle_count) * k));
    t.step = setting.step;
    t.random_placement = setting.random_placement;
    t.after_the_end = setting.after_the_end;
    t.without_parent = setting.without_parent;
    t.along_the_tail = setting.along_the_tail;
    t.age_from = std::fmin(setting.age_from, setting.age_to);
    t.age_to = std::fmax(setting.age_from, setting.age_to);
    if (!IsPercent(t.age_from)) {
        t.age_from = 0.0f;
    }
    if (!IsPercent(t.age_to)) {
        t.age_to = 0.0f;
    }
    t.curve_position = IsPercent(setting.curve_position) ? setting.curve_position : TAIL::kNoCurvePosition;
    t.size_at_head = setting.size_at_head >= 0.0f ? setting.size_at_head : 0.0f;
    t.size_at_end = setting.size_at_end >= 0.0f ? setting.size_at_end : 0.0f;
    return t;
}

}  // namespace

TAIL::TAIL(const CPointVector3* old_at, const CPointVector3* new_at, int type_count)
    : old_position(*old_at), new_position(*new_at), types(static_cast<size_t>(type_count > 0 ? type_count : 0)) {}

TAIL::~TAIL() = default;

CKyrelEmitter::TailHooks CKyrelEmitter::tail_hooks;

void CKyrelEmitter::TailDeleter::operator()(TAIL* pending) const {
    delete pending;
}

void CKyrelEmitter::MoveTail(CPointVector3 position) {
    const CPointVector3 old(x, y, is_3d ? z : 0.0f);
    const CPointVector3 d = old - position;
    if (!IsLeaf() && children.empty()) {
        return;
    }
    const float move_length = Length(d);
    const CPointVector3 origin;
    ForEachEmitterOf(*this, [&](CKyrelEmitter& e) {
        e.tail = nullptr;
        CKyrelEmitter* first = e.GetFirstLeaf();
        CParticleSystemLib* system = first != nullptr ? first->particle_system : nullptr;
        const int count = system != nullptr ? system->GetParticlesCount() : 0;
        if (count == 0) {
            return;
        }
        e.tail.reset(new TAIL(&d, &origin, count));
        for (int i = 0; i < count; ++i) {
            const CParticlesLib* type = system->GetParticles(i);
            if (type != nullptr) {
                e.tail->types[static_cast<size_t>(i)] = TailOfType(type->tail, move_length);
            }
        }
    });

    UpdateInterpolation(0.0);
    // A leaf the update passed over (inactive, finished) would make its tail at some later update.
    ForEachEmitterOf(*this, [](CKyrelEmitter& e) { e.tail = nullptr; });

    ForEachEmitterOf(*this, [&](CKyrelEmitter& e) {
        CKyrelEmitter* first = e.GetFirstLeaf();
        const int count =
            first != nullptr && first->particle_system != nullptr ? first->particle_system->GetParticlesCount() : 0;
        for (int i = 0; i < count; ++i) {
            e.MoveTailForExistingParticles(i, d);
        }
    });

    // The particles that stay behind were dealt with above: the emitter's own move carries every other.
    std::vector<std::pair<CParticleSystemLib*, bool>> modes;
    ForEachEmitterOf(*this, [&](CKyrelEmitter& e) {
        if (e.IsLeaf()) {
            modes.emplace_back(e.particle_system, e.particle_system->position_mode);
            e.particle_system->position_mode = true;
        }
    });
    const CPointVector3 move = position - old;
    if (CTrack* track = GetTrack()) {
        track->Offset(move.x, move.y, is_3d ? move.z : 0.0f);
    }
    if (is_3d) {
        SetEmitterPosition(position.x, position.y, position.z);
    } else {
        SetEmitterPosition(position.x, position.y);
    }
    // Backwards, so that a template two leaves share gets the mode it had before the first.
    for (auto it = modes.rbegin(); it != modes.rend(); ++it) {
        it->first->position_mode = it->second;
    }
}

bool CKyrelEmitter::CreateTail(bool after_end) {
    CParticleSystemLib* system = particle_system;
    CDimensionSystem* sets = particle_sets.get();
    if (tail == nullptr || system == nullptr || sets == nullptr) {
        return false;
    }
    const TAIL& pending = *tail;
    const bool flat = IsFlat(*this);
    const int saved_limit = sets->particle_limit;
    sets->particle_limit = CDimensionSystem::kTailParticleLimit;
    const CPointVector3 way = pending.new_position - pending.old_position;
    const float length = Length(way);
    const CPointVector3 toward_old =
        length > 0.0f ? (pending.old_position - pending.new_position) * (1.0f / length) : CPointVector3();
    int64_t made_total = 0;
    const int count = std::min({static_cast<int>(pending.types.size()), sets->GetCount(), system->GetParticlesCount()});
    for (int i = 0; i < count; ++i) {
        const TAIL::Type& t = pending.types[static_cast<size_t>(i)];
        if (after_end && !t.after_the_end) {
            continue;
        }
        CParticlesLib* type = system->GetParticles(i);
        CDimension* set = sets->GetDimension(i);
        CParticlesLib* parent_type = type->GetParentParticles();
        CEmiterLib* holder = parent_type != nullptr ? parent_type->shape_holder.get() : system->shape_holder.get();
        CEmiterTypeLib* shape = holder != nullptr ? holder->GetCurrent() : nullptr;
        CCompi* compi = current_compiled != nullptr ? current_compiled->GetCompi(i) : nullptr;
        const bool curve_given = t.curve_position != TAIL::kNoCurvePosition;
        const float at = curve_given ? t.curve_position : creation_position;
        TailPlacement& placement = set->tail;

        const int saved_numbering = set->type_limit;
        set->type_limit = 0;
        int c = 0;
        if (t.particle_count == 0) {
            if (compi != nullptr) {
                *current_compiled->ResultAddress(CCompiSystem::kNumberFactor) =
                    current_compiled->EvaluateSingle(CCompiSystem::kNumberFactor, creation_position);
                const ParamRange number = compi->EvaluateParam(CCompi::kNumber, at);
                // In the curve's own float arithmetic: a factor of 0.7 on a number of 10 makes 7, not 6.
                const float middle = number.min == number.max ? number.min : (number.min + number.max) / 2.0f;
                c = ClampCount(static_cast<double>(middle * t.particle_factor));
            }
        } else {
            c = t.particle_count;
            placement.countdown = c;
            placement.total = c + 1;
            set->type_limit = set->alive_count + c;
        }
        if (c < 1 || shape == nullptr) {
            set->type_limit = saved_numbering;
            if (set->mixer != nullptr) {
                set->mixer->Next();
            }
            continue;
        }
        if (flat && set->emitter_offset.empty()) {
            set->CreateOffsetEmitterArray();
        }
        placement.keep_offsets = flat;
        // Without compiled values there is nothing to read the curves into, and nothing to put back.
        const bool recompile = curve_given && current_compiled != nullptr;
        if (recompile) {
            current_compiled->CalculateFastParams(t.curve_position);
        }

        placement.length = length;
        placement.offset = way;
        placement.step_vector = toward_old;
        bool cycle = !(t.step > 0.0f);
        if (!t.random_placement || t.step != 0.0f) {
            if (t.random_placement) {
                cycle = true;
            }
            placement.mode = TailPlacement::kInOrder;
            double positions = c;
            if (t.particle_count == 0 && !t.without_parent) {
                const int angle_steps =
                    parent_type != nullptr ? parent_type->own_angle_step_count : system->angle_step_count;
                const int elevation_steps =
                    parent_type != nullptr ? parent_type->own_elevation_step_count : system->elevation_step_count;
                const double both_ways = shape->IsInside() && shape->IsOutside() ? 2.0 : 1.0;
                if (angle_steps != 0) {
                    positions *= angle_steps * both_ways;
                }
                if (is_3d && elevation_steps != 0) {
                    positions *= elevation_steps * both_ways;
                }
                if (parent_type != nullptr) {
                    cycle = false;
                }
            }
            int m = std::max(ClampCount(positions), 1);
            double spacing = 0.0;
            if (!(t.step > 0.0f)) {
                spacing = static_cast<double>(length / static_cast<float>(m));
            } else {
                spacing = t.step;
                // In float, as the settings are: a step of 0.1 fits ten times into a way of 1.
                m = std::max(ClampCount(static_cast<double>(length / t.step)), 1);
            }
            placement.step = spacing;
            placement.countdown = m;
            placement.total = m + 1;
        } else {
            placement.mode = TailPlacement::kRandom;
            placement.step = 0.0;
        }
        placement.switch_to_random = cycle;
        placement.elapsed_from = t.age_from;
        placement.elapsed_to = t.age_to;
        placement.direction_from_tail = t.along_the_tail;
        placement.size_at_head = t.size_at_head;
        placement.size_at_end = t.size_at_end;

        // Born as if the type had no parent: on the template's shape, at random birth angles.
        CDimension* saved_parent_set = set->parent_set;
        const int saved_angle_steps = system->angle_step_count;
        const int saved_elevation_steps = system->elevation_step_count;
        if (t.without_parent) {
            set->parent_set = nullptr;
            system->angle_step_count = 0;
            system->elevation_step_count = 0;
        }

        BeginRender(i, current_locker);
        // Tail particles give no birth of their own while they are made.
        std::vector<PARTICLES_CHILD_FOR_CREATION> children_aside = std::move(type->children_for_creation);
        type->children_for_creation.clear();
        set->birth_counters = {};
        set->created_this_update = 0;
        const int alive_before = set->alive_count;
        shape->CreateParticles(*set, c, at, 0, 1.0f);
        const int made = std::max(set->alive_count - alive_before, 0);
        type->children_for_creation = std::move(children_aside);
        EndRender(i);

        set->parent_set = saved_parent_set;
        system->angle_step_count = saved_angle_steps;
        system->elevation_step_count = saved_elevation_steps;
        // The tail's particles are not held against the limits; each lowers them again when it dies.
        set->type_limit = saved_numbering == 0 ? 0 : saved_numbering + made;
        if (recompile) {
            current_compiled->CalculateFastParams(percent);
        }
        placement.mode = TailPlacement::kNone;
        made_total += made;
        if (set->mixer != nullptr) {
            set->mixer->Next();
        }
    }
    sets->particle_limit = static_cast<int>(std::min<int64_t>(saved_limit + made_total, INT32_MAX));
    return made_total > 0;
}

void CKyrelEmitter::MoveTailForExistingParticles(int type, CPointVector3 offset) {
    CKyrelEmitter* first = GetFirstLeaf();
    CParticleSystemLib* first_template = first != nullptr ? first->particle_system : nullptr;
    CParticlesLib* particles = first_template != nullptr ? first_template->GetParticles(type) : nullptr;
    if (particles == nullptr) {
        return;
    }
    const int rule = particles->tail.existing_particles;
    const bool position_mode = !IsLeaf() || particle_system->position_mode;
    if (rule == kMoveWithEmitter || (rule == kKeepUnlessFollowing && position_mode)) {
        return;
    }
    const bool keep_in_world = rule != kDeleteExisting && rule != kSpreadAlongTail;
    if (!IsLeaf()) {
        if (keep_in_world) {
            KeepInWorld(*this, offset);
        }
        return;
    }
    CDimensionSystem* sets = particle_sets.get();
    CDimension* set = sets != nullptr ? sets->GetDimension(type) : nullptr;
    if (set == nullptr) {
        return;
    }
    // Narrowed to the one type, so that the walks below reach only its particles: the other types follow rules
    // of their own.
    sets->ChooseAloneDimensionTemporary(set);
    particle_system->ChooseAloneParticlesTemporary(particles);
    if (keep_in_world) {
        KeepInWorld(*this, offset);
    } else if (rule == kDeleteExisting) {
        // Particles a tail placed stay, as the raw walk passes over them.
        for (int i = 0; i < set->used; ++i) {
            PARTICLE_MAIN& p = set->main[static_cast<size_t>(i)];
            if (p.life_left == 0 || p.IsWorldPlaced()) {
                continue;
            }
            p.life_left = 0;
            p.colour = 0;
            if (p.interpolation_index >= 0 && static_cast<size_t>(p.interpolation_index) < set->interpolation.size()) {
                set->interpolation[static_cast<size_t>(p.interpolation_index)].slot = -1;
            }
        }
    } else if (tail_hooks.spread != nullptr) {
        CPointVector3 absolute;
        GetEmitterPositionAbsolute(&absolute);
        const int spread = tail_hooks.spread(*this, absolute - offset, IsFlat(*this));
        if (spread > 0) {
            if (set->type_limit != 0) {
                set->type_limit += spread;
            }
            sets->particle_limit += spread;
        }
    }
    particle_system->RestoreParticlesAfterChooseAlone();
    sets->RestoreDimensionAfterChooseAlone();
}

void CKyrelEmitter::DestroyTail() {
    ForEachLeafOf(*this, [](CKyrelEmitter& leaf) {
        if (CDimensionSystem* sets = leaf.GetDimensionSystem()) {
            for (CDimension* set : sets->sets) {
                set->DestroyTail();
            }
        }
    });
}

}  // namespace Quenvaro
