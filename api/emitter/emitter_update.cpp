#include <cmath>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/numeric.h"
#include "foundation/random.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

constexpr float kFullPercent = 100.0f;
constexpr double kMillisecondsPerSecond = 1000.0;
// A whole run in per cent, times the milliseconds of a second: over the creation rate and the duration, one tick.
constexpr float kPercentMilliseconds = 100000.0f;
// A sub-step factor is held between these; one that is not above 0 steps once.
constexpr float kMostSubSteps = 1000.0f;
// The most creation ticks one particle type serves in an update; a host that stalls for hours, or a rate from a damaged
// file, would otherwise make millions.
constexpr int kMostTicksPerUpdate = 100000;
// The most fixed steps one call of interpolation mode makes; time beyond them is dropped.
constexpr int64_t kMostFixedSteps = 1000;
// A fixed step counts as reached when the host's time lies this close to it, in steps.
constexpr double kStepSnap = 0.001;

// The render positions of an emitter, by the kind of particle type placed from them.
constexpr size_t kOrdinaryPosition = 0;
constexpr size_t kPathPosition = 1;
constexpr size_t kBeamOrTrailPosition = 2;

size_t RenderPositionFor(const CParticlesLib& type) {
    switch (type.type_mode) {
        case CParticlesLib::kModePath:
            return kPathPosition;
        case CParticlesLib::kModeBeam:
        case CParticlesLib::kModeTrail:
        case CParticlesLib::kModeMeshBeam:
            return kBeamOrTrailPosition;
        default:
            return kOrdinaryPosition;
    }
}

// The sub-steps of the particle sets: the template's factor, held to a sane range, unless children are born or
// interpolation mode runs, which step once.
float SubStepCount(CParticleSystemLib& system) {
    float factor = system.sub_step_factor;
    if (!(factor > 0.0f)) {
        factor = 1.0f;
    } else if (factor > kMostSubSteps) {
        factor = kMostSubSteps;
    }
    if (factor == 1.0f || system.HasChildrenParticles() || system.interpolation_mode) {
        return 1.0f;
    }
    return factor;
}

// One creation tick in per cent of the run; 0 when there are no ticks (no rate or no duration).
float CreationTick(const CParticleSystemLib& system) {
    if (system.creation_rate == 0 || system.duration == 0) {
        return 0.0f;
    }
    return kPercentMilliseconds / static_cast<float>(system.creation_rate) / static_cast<float>(system.duration);
}

// The whole particles of a tick's drawn number, the fraction carried in `remainder`; held to 0 .. `limit`.
int TickCount(float drawn, float& remainder, int limit) {
    if (!std::isfinite(drawn)) {
        return 0;
    }
    const float whole = std::trunc(drawn);
    const float carry = (drawn - whole) + remainder;
    const float carry_whole = std::trunc(carry);
    remainder = carry - carry_whole;
    const double count = static_cast<double>(whole) + static_cast<double>(carry_whole);
    if (!(count > 0.0)) {
        return 0;
    }
    const int most = limit > 0 ? limit : 0;
    return count >= most ? most : static_cast<int>(count);
}

}  // namespace

void CKyrelEmitter::BindRenderPositions() {
    CDimensionSystem* sets = particle_sets.get();
    if (sets == nullptr) {
        return;
    }
    if (render_positions[kOrdinaryPosition] == nullptr) {
        MakeRenderPosition(kOrdinaryPosition);
    }
    for (CDimension* set : sets->sets) {
        const size_t slot = set->particles != nullptr ? RenderPositionFor(*set->particles) : kOrdinaryPosition;
        if (render_positions[slot] == nullptr) {
            MakeRenderPosition(slot);
        }
        set->render_position = render_positions[slot].get();
    }
}

void CKyrelEmitter::MakeRenderPosition(size_t slot) {
    render_positions[slot] = std::make_unique<RENDER_POSITION>();
    render_positions[slot]->Clear();
    render_position_dirty = true;
}

void CKyrelEmitter::FillPlacement(EmitterFrame& frame) {
    frame.position = {x, y, z};
    CPointVector3 absolute;
    GetEmitterPositionAbsolute(&absolute);
    frame.absolute_position = {absolute.x, absolute.y, absolute.z};
    frame.scale = scale;
    frame.angle = angle;
    frame.direction = direction;
    frame.limiter = limiter;
}

void CKyrelEmitter::FillFrame() {
    CDimensionSystem* sets = particle_sets.get();
    if (sets == nullptr) {
        return;
    }
    BindRenderPositions();
    EmitterFrame& frame = sets->frame;
    FillPlacement(frame);
    frame.handle = handle;
    frame.kind = kind;
    frame.is_3d = is_3d;
    frame.interpolation_mode = IsInterpolationMode();
    frame.emitter_time = GetPositionUni();
    frame.position_percent = percent;
    frame.step_time = look_ahead_time;
    frame.previous_time = copied_time;
    frame.tint = UserTint{user_tint_strength, user_tint_bytes[0], user_tint_bytes[1], user_tint_bytes[2]};
    frame.particle_tint = ParticleTint();
    frame.visibility = opacity;
    frame.render_position = render_positions[kOrdinaryPosition].get();
    frame.active_locker = current_locker;
    frame.track = own_track.get();
    constexpr int kOrderSlots = static_cast<int>(sizeof(frame.walk_orders) / sizeof(frame.walk_orders[0]));
    for (int i = 0; i < sets->GetCount() && i < kOrderSlots; ++i) {
        CDimension* set = sets->GetDimension(i);
        frame.walk_orders[i] = GetOrderData(set->particles);
    }
}

// The colour blend word of a particle: the alpha in the low byte, then the three colour bytes in order.
uint32_t CKyrelEmitter::ParticleTint() const {
    return static_cast<uint32_t>(tint[3]) | static_cast<uint32_t>(tint[0]) << 8 | static_cast<uint32_t>(tint[1]) << 16 |
           static_cast<uint32_t>(tint[2]) << 24;
}

void CKyrelEmitter::GetEmitterPositionAbsolute(CPointVector3* out) {
    if (parent == nullptr) {
        *out = CPointVector3(x, y, z);
        return;
    }
    // A child's position is kept in world units beside its parent's; the parent's scale stretches the distance between
    // them.
    const CPointVector3 origin(parent->x, parent->y, parent->z);
    *out = origin + (CPointVector3(x, y, z) - origin) * parent->scale;
}

int CKyrelEmitter::StepSet(int index, unsigned int ms, float seconds, float sub_steps, bool release,
                           bool exchange_after_last) {
    CDimension* set = particle_sets->GetDimension(index);
    Context& context = GetContext();
    context.particle_type_index = index;
    set->first_placement = true;
    context.release_created_copies = release;
    const float whole = std::trunc(sub_steps);
    const float fraction = sub_steps - whole;
    const int whole_steps = static_cast<int>(whole);
    const int steps = whole_steps + (fraction != 0.0f ? 1 : 0);
    int left = 0;
    for (int k = 0; k < steps; ++k) {
        if (k < whole_steps) {
            left = set->Update(ms, seconds);
        } else {
            left = set->Update(TruncateToUnsigned(static_cast<float>(ms) * fraction), seconds * fraction);
        }
        // The newborns of this update join the survivors of the last step in its list; only the steps before it hand
        // their survivors on at once.
        if (k + 1 < steps || exchange_after_last) {
            set->ExchangeAliveList();
        }
    }
    context.release_created_copies = false;
    return left;
}

int CKyrelEmitter::StepAndCreate(double step_ms, double percent_step, float step_seconds, bool running) {
    CParticleSystemLib* system = particle_system;
    CDimensionSystem* sets = particle_sets.get();
    if (sets == nullptr) {
        return kDone;
    }
    const float sub_steps = SubStepCount(*system);
    const float time_factor = system->particle_time_factor;
    const int type_count = sets->GetCount();

    if (percent > kFullPercent || interrupted) {
        // ---- tail ----
        // A tail made now keeps the emitter alive for this update.
        const bool tail_pending = CreateTail(true);
        // ---- end of tail ----
        const unsigned int ms = TruncateToUnsigned(step_ms * time_factor);
        int left = 0;
        for (int i = 0; i < type_count; ++i) {
            left += StepSet(i, ms, step_seconds, sub_steps, true, true);
        }
        if (tail_pending || (left != 0 && in_interval)) {
            return kDone;
        }
        if (!interrupted) {
            RestartEmitter();
            return kDone;
        }
        if (percent > system->interval_2) {
            RestartEmitter();
        }
        return kFailed;
    }

    // ---- tail ----
    // Before the step, so that the tail's particles take this update's step like every other.
    CreateTail(false);
    // ---- end of tail ----
    const double effective = interrupted ? 0.0 : step_ms;
    const unsigned int ms = TruncateToUnsigned(effective * time_factor);
    const float start = creation_position;
    for (int i = 0; i < type_count; ++i) {
        StepSet(i, ms, step_seconds, sub_steps, percent >= start, false);
    }

    CreationRun run;
    run.tick = CreationTick(*system);
    run.start = start;
    run.effective = effective;
    run.percent_step = percent_step;
    run.step_seconds = step_seconds;
    for (int i = 0; i < type_count; ++i) {
        CParticlesLib* type = system->GetParticles(i);
        CDimension* set = sets->GetDimension(i);
        CParticlesLib* parent_type = type != nullptr ? type->GetParentParticles() : nullptr;
        if (type == nullptr || (type->born_from_parent && (parent_type != nullptr || start != 0.0f))) {
            set->ExchangeAliveList();
            continue;
        }
        if (running) {
            CreateForType(i, parent_type, *set, run);
        }
        if (set->mixer != nullptr) {
            set->mixer->Next();
        }
        set->ExchangeAliveList();
        if (GetOrderData(type) != CDimension::kWalkAliveBackwards) {
            set->interpolation_start = set->interpolation_count;
        }
    }
    if (run.locked_type >= 0) {
        EndRender(run.locked_type);
    }
    return kDone;
}

void CKyrelEmitter::CreateForType(int index, CParticlesLib* parent_type, CDimension& set, CreationRun& run) {
    CParticleSystemLib* system = particle_system;
    Context& context = GetContext();
    context.particle_type_index = index;
    set.created_this_update = 0;
    CEmiterLib* holder = parent_type != nullptr ? parent_type->shape_holder.get() : system->shape_holder.get();
    CEmiterTypeLib* shape = holder != nullptr ? holder->GetCurrent() : nullptr;
    CCompi* compi = current_compiled != nullptr ? current_compiled->GetCompi(index) : nullptr;
    creation_position = run.start;
    if (shape == nullptr || compi == nullptr || !(run.tick > 0.0f)) {
        return;
    }

    double span = run.effective;
    double span_percent = run.percent_step;
    float span_seconds = run.step_seconds;
    if (run.start == 0.0f) {
        // A run's first creation behaves as if one frame had passed.
        span = kMillisecondsPerSecond / FrameRateOf(*system) * system->update_speed;
        span_percent = span * 100.0 / system->duration;
        span_seconds = static_cast<float>(span / kMillisecondsPerSecond);
    }

    const float tick = run.tick;
    const int limit = particle_sets->particle_limit;
    bool first_of_type = true;
    bool stopped = false;
    int ticks = 0;
    while (creation_position <= percent) {
        if (++ticks > kMostTicksPerUpdate) {
            creation_position = percent;
            break;
        }
        const float at = creation_position;
        if (at + tick == at) {
            // The tick no longer moves the position: there is nothing more to create.
            break;
        }
        *current_compiled->ResultAddress(CCompiSystem::kNumberFactor) =
            current_compiled->EvaluateSingle(CCompiSystem::kNumberFactor, at);
        const ParamRange number = compi->EvaluateParam(CCompi::kNumber, at);
        // Equal ends take no draw: effects replay by their sequence of draws.
        const float drawn = number.min == number.max ? number.min : GetRndFloat(number.min, number.max);
        const int count = TickCount(drawn, set.birth_remainder, limit);
        if (count != 0) {
            if (first_of_type) {
                set.RefreshOffsetForCreationOfParticles();
                first_of_type = false;
            }
            if (run.first_of_update) {
                run.first_of_update = false;
                // A limiter that reads particle positions needs the type locked while it is born.
                if (context.current_zone->IsGetParticlePositionNeeded() &&
                    BeginRender(index, current_locker) == kDone) {
                    run.locked_type = index;
                }
            }
            if (!stopped) {
                stopped = !CreateTick(*shape, set, count, at, span, span_percent, span_seconds, run);
            }
        }
        creation_position = at + tick;
    }
}

bool CKyrelEmitter::CreateTick(CEmiterTypeLib& shape, CDimension& set, int count, float at, double span,
                               double span_percent, float span_seconds, const CreationRun& run) {
    if (particle_system->batch) {
        return shape.CreateParticles(set, count, at, 0, run.step_seconds) >= count;
    }
    // Spread births: each particle is born at its own moment of the tick and has aged since.
    const float tick = run.tick;
    for (int j = 0; j < count; ++j) {
        const float born_at = static_cast<float>(j) * tick / static_cast<float>(count + 1) + (at - tick);
        double age = 0.0;
        if (span != 0.0 && span_percent != 0.0) {
            age = (percent - born_at) * span / span_percent;
        }
        const unsigned int age_ms = TruncateToUnsigned(age);
        const float age_seconds = span != 0.0 ? static_cast<float>(span_seconds * age / span) : 0.0f;
        if (shape.CreateParticles(set, 1, born_at, age_ms, age_seconds + span_seconds) == 0) {
            return false;
        }
    }
    return true;
}

bool CKyrelEmitter::UpdateInterpolation(double dt) {
    Context& context = GetContext();
    context.events.Clear();
    // A host clock that has gone wrong moves nothing, and an infinitely negative one is no request to end a run.
    if (!std::isfinite(dt)) {
        dt = 0.0;
    }
    const double d = dt > 0.0 ? ClampedTime(dt) : 0.0;
    const bool restarting = IsRestart();
    const bool leaf = IsLeaf();
    const int count = leaf ? 1 : static_cast<int>(children.size());
    if (!leaf) {
        if (restarting) {
            time = 0.0;
            warm_up_time = 0.0;
            run_time = 0.0;
        } else {
            const double advance = GetUpdateTemp() * d;
            time += advance;
            run_time += advance;
        }
        CalculateProperties();
        SetBirthGlobal();
    }
    if (restarting) {
        for (int i = 0; i < count; ++i) {
            CKyrelEmitter* e = GetEmitter(i);
            // Magnets of other emitters follow this one: its placement must be that of the new run at once.
            if (e->magnet_link_count != 0) {
                e->interpolated_time = 0.0;
                e->time = 0.0;
                e->CalculateProperties();
            }
        }
        // ---- levels: restart ----
        RestartLevels();
        // ---- end of levels: restart ----
    }
    // ---- levels: choice ----
    UpdateLevelOfDetail(d);
    // ---- end of levels: choice ----

    int finished = 0;
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter* e = GetEmitter(i);
        if (!e->active || (e->IsRestart() && !restarting)) {
            ++finished;
            continue;
        }
        context.emitter_handle = e->handle;
        if (dt < 0.0) {
            if (e->IsRestart()) {
                ++finished;
                e->ClearParticleCount();
            }
            continue;
        }
        e->bbox_recalculate = false;
        const int result = e->UpdateInterpolation2(d);
        if (e->bbox_recalculate) {
            // Measured once the step is over, whatever number of fixed steps fell due; the period starts again.
            e->CalculateBBox();
            e->bbox_countdown = e->bbox_period - 1;
            e->bbox_recalculate = false;
        }
        if (result == kFailed || e->IsRestart()) {
            ++finished;
            e->ClearParticleCount();
        }
    }
    if (finished == count) {
        Interrupt(false);
    }
    return finished != count;
}

int CKyrelEmitter::UpdateInterpolation2(double dt) {
    if (parent == nullptr) {
        SetBirthGlobal();
    }
    int result = kDone;
    if (!IsInterpolationMode()) {
        if (particle_sets != nullptr) {
            for (CDimension* set : particle_sets->sets) {
                set->ClearInterpolation();
            }
        }
        result = Update(dt);
    } else if (particle_system == nullptr) {
        result = kFailed;
    } else if (finished && !restart_pending) {
        in_interval = true;
    } else {
        result = UpdateFixedSteps(dt);
    }
    // ---- tail ----
    // A tail is made at most once: by the update it was made for, or never.
    tail = nullptr;
    // ---- end of tail ----
    CalculateProperties();
    // Renderers blend between the times this update reached.
    FillFrame();
    return result;
}

int CKyrelEmitter::UpdateFixedSteps(double dt) {
    CParticleSystemLib* system = particle_system;
    Context& context = GetContext();
    const double frame = kMillisecondsPerSecond / FrameRateOf(*system);
    const double fixed_step = system->update_speed * frame;
    if (restart_pending) {
        RestartInterpolation();
        dt = 0.0;
    }
    double advance = ClampedTime(dt * system->update_speed);
    if (!(fixed_step > 0.0)) {
        // No speed, no steps: the emitter stands at its time.
        advance = 0.0;
    }
    if (interpolation_restart) {
        interpolation_restart = false;
        interpolation_base_time = time + advance;
        interpolated_time = interpolation_base_time;
        look_ahead_time = interpolation_base_time;
        copied_time = interpolation_base_time;
        interpolation_steps = 0;
        interpolation_last_copied = 0;
    }
    interpolated_time += advance;

    if (advance == 0.0) {
        if (restart_pending) {
            interpolation_steps = 0;
            interpolation_last_copied = 0;
            look_ahead_time = 0.0;
            copied_time = 0.0;
        }
        const int result = Update(0.0);
        CopyParticlesToInterpolation();
        return result;
    }

    const double q = (interpolated_time - interpolation_base_time) / fixed_step;
    int64_t k = TruncateToInt64(q);
    if (q - static_cast<double>(k) < kStepSnap) {
        interpolated_time = interpolation_base_time + static_cast<double>(k) * fixed_step;
    } else if (static_cast<double>(k + 1) - q < kStepSnap) {
        ++k;
        interpolated_time = interpolation_base_time + static_cast<double>(k) * fixed_step;
    }
    if (k - interpolation_steps > kMostFixedSteps) {
        k = interpolation_steps + kMostFixedSteps;
        interpolated_time = interpolation_base_time + static_cast<double>(k) * fixed_step;
    }

    int result = kDone;
    bool ran = false;
    if (interpolation_last_copied != k) {
        while (interpolation_steps < k) {
            result = Update(frame);
            ++interpolation_steps;
            ran = true;
            if (restart_pending || interpolation_restart) {
                break;
            }
        }
        CopyParticlesToInterpolation();
        interpolation_last_copied = interpolation_steps;
    }
    if (interpolation_steps != interpolation_last_copied + 1 && !ran) {
        while (interpolation_steps <= interpolation_last_copied) {
            context.interpolation_step = true;
            result = Update(frame);
            context.interpolation_step = false;
            ++interpolation_steps;
            if (restart_pending || interpolation_restart) {
                break;
            }
        }
    }
    copied_time = interpolation_base_time + interpolation_last_copied * fixed_step;
    look_ahead_time = interpolation_base_time + interpolation_steps * fixed_step;
    return result;
}

void CKyrelEmitter::RestartInterpolation() {
    if (IsLeaf() || children.empty()) {
        interpolation_restart = true;
        return;
    }
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        child->interpolation_restart = true;
    }
}

void CKyrelEmitter::CopyParticlesToInterpolation() {
    if (particle_sets != nullptr) {
        particle_sets->CopyParticlesToInterpolation();
    }
}

void CKyrelEmitter::ClearParticleCount() {
    if (!IsLeaf() || particle_sets == nullptr) {
        return;
    }
    for (CDimension* set : particle_sets->sets) {
        set->Restart();
    }
}

}  // namespace Quenvaro
