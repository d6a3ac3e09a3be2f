#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/numeric.h"
#include "foundation/random.h"
#include "materials/material.h"
#include "materials/track_material.h"
#include "models/mesh_file_record.h"
#include "models/mesh_list.h"
#include "models/model.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

constexpr float kFullPercent = 100.0f;
// The per cent that stands for "past the end": nothing is created at it.
constexpr float kPastEndPercent = 101.0f;
// Interval 2 counts as reached this close below it, and as the end of the run from this value on.
constexpr float kIntervalTolerance = 0.001f;
constexpr float kIntervalAtEnd = 99.999f;
// The frame rate that stands in for a rate of 0.
constexpr float kDefaultFrameRate = 30.0f;
constexpr double kMillisecondsPerSecond = 1000.0;
constexpr double kSecondsPerMillisecond = 0.001;
constexpr float kFullByte = 255.0f;
// Where the search for the smallest fixed step starts: any real step is shorter.
constexpr double kLongestFixedStep = 1e7;
// The tint's alpha byte follows its three colour bytes.
constexpr size_t kTintAlpha = 3;

// The per cent truncated to hundredths, as the interval tests see it.
float TruncatedPercent(float percent) {
    return std::trunc(percent * 100.0f) / 100.0f;
}

// A colour byte scaled by the tint value, truncated and held to a byte.
uint8_t ScaledByte(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= kFullByte ? static_cast<uint8_t>(kFullByte) : static_cast<uint8_t>(value);
}

// The length of a leaf's working interval in ms, 0 for an interval that does not lie within the run.
double IntervalLength(const CParticleSystemLib& system) {
    if (!(system.interval_1 >= 0.0f) || !(system.interval_2 > 0.0f)) {
        return 0.0;
    }
    return (system.interval_2 - system.interval_1) * static_cast<double>(system.duration) / 100.0;
}

// The size a model emitter shows entry `entry` of its mesh list at: the largest extent of that frame.
float GraphicsMeshSize(CParticlesLib& type, int entry) {
    const FilerMesh* record = type.meshes.GetEntry(entry);
    const MESH_MODEL* model = record != nullptr ? record->GetModel() : nullptr;
    if (model == nullptr || record->frame_index < 0 || record->frame_index >= static_cast<int>(model->frames.size())) {
        return 0.0f;
    }
    return model->frames[static_cast<size_t>(record->frame_index)].box.largest_size;
}

// The frames a layer playing `rate` frames a second has shown by a particle age of `age_ms`, counted as the
// renderer's frame choice counts them.
int64_t FramesPlayedAt(double age_ms, float rate) {
    return TruncateToInt64(age_ms * static_cast<double>(rate) * kSecondsPerMillisecond);
}

// The first whole millisecond of age at which a layer playing `rate` frames a second reaches frame `frame`,
// held below the largest life a particle can carry.
uint32_t FirstMillisecondOfFrame(int64_t frame, float rate) {
    const double limit = static_cast<double>(kTotalLifeMask);
    double age = std::ceil(static_cast<double>(frame) * kMillisecondsPerSecond / static_cast<double>(rate));
    if (!(age < limit)) {
        return kTotalLifeMask;
    }
    // The division and the renderer's product round apart by at most a millisecond either way.
    while (age > 0.0 && FramesPlayedAt(age - 1.0, rate) >= frame) {
        age -= 1.0;
    }
    while (age < limit && FramesPlayedAt(age, rate) < frame) {
        age += 1.0;
    }
    return static_cast<uint32_t>(std::min(age, limit));
}

}  // namespace

void CKyrelEmitter::StartFromBeginning() {
    Restart();
    CParticleSystemLib* system = particle_system;
    if (system == nullptr) {
        return;
    }
    if (fixed_seed) {
        SetRndIndex(static_cast<unsigned int>(system->fixed_seed));
        random_state = GetRndIndex();
        return;
    }
    // Random mode: a new seed from the C runtime, never the one drawn last.
    uint32_t seed = static_cast<uint32_t>(std::rand());
    if (seed == previous_seed) {
        ++seed;
    }
    previous_seed = seed;
    random_state = seed;
    SetRndIndex(seed);
}

int CKyrelEmitter::Update(double dt) {
    CParticleSystemLib* system = particle_system;
    if (system == nullptr) {
        return kFailed;
    }
    // A set made since the last update is placed from the start.
    BindRenderPositions();
    if (render_position_dirty) {
        RefreshRenderPosition();
    }
    if (orientation_dirty || IsCameraBehind()) {
        RefreshRenderOrientation();
    }

    double step_ms = 0.0;
    bool running = true;
    if (restart_pending) {
        // The first update of a run is 0 ms long, and it runs.
        StartFromBeginning();
    } else {
        step_ms = ClampedTime(system->update_speed * ClampedTime(dt));
        running = step_ms != 0.0;
        ++random_state;
        SetRndIndex(random_state);
    }
    // The obstacles and winds the emitter drives follow its clock from here.
    DrivePhysicControls();
    step = step_ms;

    Context& context = GetContext();
    context.active_locker = &render_locker;
    context.emitter_angle = angle;
    context.emitter_direction = direction;
    context.rectangle_clip = !system->drawn_in_3d && system->IsClipped();
    FillFrame();

    if (kind != kParticleEmitter) {
        return UpdateGraphics(step_ms);
    }
    if (finished) {
        in_interval = true;
        EndUpdate(percent);
        return kDone;
    }
    if (fixed_seed) {
        SetRndIndex(random_state);
    }

    const double effective = interrupted ? 0.0 : step_ms;
    time += effective;
    run_time += effective;
    const uint32_t duration = system->duration;
    // A run of no length has no per cent to advance.
    const double percent_step = duration == 0 ? 0.0 : effective * 100.0 / duration;
    percent = static_cast<float>(percent + percent_step);
    const float step_seconds = static_cast<float>(step_ms / kMillisecondsPerSecond);
    in_interval = false;

    float interval_1 = system->interval_1;
    float interval_2 = system->interval_2;
    bool at_end = system->at_end;
    float p = 0.0f;
    if (interrupted) {
        p = kPastEndPercent;
        interval_2 = kFullPercent;
        at_end = true;
    } else {
        p = TruncatedPercent(percent);
        if (p >= interval_2 - kIntervalTolerance) {
            if (loop_mode == CParticleSystemLib::kLoopToInterval1) {
                SetUpdatePosition2(interval_1 * static_cast<double>(duration) / 100.0);
                p = interval_1;
            } else if (loop_mode == CParticleSystemLib::kLoopHold) {
                SetPosition(interval_2 * static_cast<double>(duration) / 100.0);
                percent = duration == 0 ? 0.0f : static_cast<float>(time * 100.0 / duration);
                creation_position = percent;
                p = interval_2;
            }
        }
    }

    if (current_compiled != nullptr) {
        current_compiled->CalculateFastParams(percent);
    }

    const bool inside = p >= interval_1 && (p <= interval_2 || (interval_2 >= kIntervalAtEnd && at_end));
    if (inside) {
        in_interval = true;
        ++visible_frame_count;
    } else if (p > interval_2 && visible_frame_count <= 1 && !HasIntervalLongerThan(effective)) {
        // The whole interval fell within one step.
        finished = true;
        if (visible_frame_count != 0) {
            random_state = GetRndIndex();
            ServeBoundingBoxCountdown();
            return kDone;
        }
        in_interval = true;
    }

    birth_scratch_pointer = birth_scratch.data();
    const float tint_value =
        current_compiled != nullptr ? current_compiled->GetResult(CParticleSystemLib::kColourTakeOver) : 0.0f;
    tint[kTintAlpha] = ScaledByte(tint_value * kFullByte);
    if (tint_value > 0.0f) {
        for (int i = 0; i < 3; ++i) {
            tint[static_cast<size_t>(i)] =
                ScaledByte(static_cast<float>((template_colour >> (8 * i)) & 0xFFu) * tint_value);
        }
    }
    // Births of this update take the tint just made.
    if (particle_sets != nullptr) {
        particle_sets->frame.particle_tint = ParticleTint();
    }

    const float real_percent = percent;
    if (p > interval_2 && (interval_2 < kIntervalAtEnd || !at_end)) {
        percent = kPastEndPercent;
    }
    const int result = StepAndCreate(step_ms, percent_step, step_seconds, running);
    random_state = GetRndIndex();
    EndUpdate(real_percent);
    return result;
}

bool CKyrelEmitter::HasIntervalLongerThan(double ms) {
    if (parent == nullptr) {
        return IntervalLength(*particle_system) > ms;
    }
    const int count = parent->GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter* leaf = parent->GetEmitter(i)->GetFirstLeaf();
        if (leaf != nullptr && IntervalLength(*leaf->particle_system) > ms) {
            return true;
        }
    }
    return false;
}

void CKyrelEmitter::ServeBoundingBoxCountdown() {
    if (bbox_countdown > 0) {
        --bbox_countdown;
    } else if (bbox_period != 0) {
        bbox_recalculate = true;
    }
}

void CKyrelEmitter::EndUpdate(float real_percent) {
    ServeBoundingBoxCountdown();
    percent = real_percent;
    birth_scratch_pointer = nullptr;
}

int CKyrelEmitter::UpdateGraphics(double step_ms) {
    CParticleSystemLib* system = particle_system;
    time += step_ms;
    run_time += step_ms;
    const uint32_t duration = system->duration;
    if (duration == 0) {
        return kFailed;
    }
    percent = static_cast<float>(time * 100.0 / duration);
    const float p = std::trunc(percent * 100.0f) * 0.01f;
    const int result = p < kFullPercent ? kDone : kFailed;
    CDimension* set = particle_sets != nullptr ? particle_sets->GetDimension(0) : nullptr;
    CParticlesLib* type = system->GetParticles(0);
    if (set == nullptr || type == nullptr || !(p < kFullPercent)) {
        return result;
    }
    // Without frames there is nothing to show.
    const int frames = kind == kModel ? type->meshes.GetCount() : type->material.GetFrameCount(0);
    if (frames <= 0) {
        return result;
    }
    const double shown_for = time - start_delay * kMillisecondsPerSecond;
    set->walk_position = 0;
    if (shown_for >= 0.0) {
        ShowGraphicsFrame(*set, *type, frames, shown_for);
    }
    if (set->GetUsedCount() > 0 && set->main[0].life_left != 0 && set->next_alive.count == 0) {
        set->AddParticleToAliveList(0);
    }
    set->ExchangeAliveList();
    return kDone;
}

void CKyrelEmitter::ShowGraphicsFrame(CDimension& set, CParticlesLib& type, int frames, double shown_for) {
    CParticleSystemLib* system = particle_system;
    if (set.GetUsedCount() == 0 || set.main[0].life_left == 0) {
        Context& context = GetContext();
        context.particle_type_index = 0;
        // The one particle is born into slot 0 again, wherever the last one went.
        set.created_this_update = 0;
        set.used = 0;
        set.alive_count = 0;
        set.deleted.count = 0;
        set.interpolation_count = 0;
        birth_scratch_pointer = birth_scratch.data();
        if (CEmiterTypeLib* shape = system->shape_holder != nullptr ? system->shape_holder->GetCurrent() : nullptr) {
            shape->CreateParticles(set, 1, 0.0f, 0, 1.0f);
        }
        birth_scratch_pointer = nullptr;
        if (!set.rotation.empty()) {
            set.rotation[0].Identity();
        }
        if (set.GetUsedCount() == 0) {
            return;
        }
    }
    float rate = kDefaultFrameRate;
    if (const CMaterial* material = type.material.GetMaterial()) {
        if (const CTrackMaterial* layer = material->GetLayer(0)) {
            rate = layer->data.frame_rate_min;
        }
    }
    if (!(rate > 0.0f) || !std::isfinite(rate)) {
        rate = kDefaultFrameRate;
    }
    const int64_t frame = TruncateToInt64(shown_for / (kMillisecondsPerSecond / rate)) % frames;
    PARTICLE_MAIN& particle = set.main[0];
    // The renderer picks a particle's frame from its age in milliseconds at the layer's rate, so the one
    // particle lives one round of the frames and is as old as the first millisecond of the frame shown. Its
    // life left never reaches 0, which would free the slot.
    const uint32_t round = FirstMillisecondOfFrame(frames, rate);
    const uint32_t age = std::min(FirstMillisecondOfFrame(frame, rate), round - 1);
    particle.total_life = (particle.total_life & kLifeMarks) | round;
    particle.life_left = round - age;
    float size = 0.0f;
    if (kind == kModel) {
        size = GraphicsMeshSize(type, static_cast<int>(frame));
        if (!set.depth_size.empty()) {
            set.depth_size[0] = size;
        }
    } else if (const KYREL_TEXTURE* textures = type.material.GetTexturePtr(0)) {
        const KYREL_TEXTURE& record = textures[frame];
        size = record.scale != 0.0f ? static_cast<float>(record.frame_width) / record.scale : 0.0f;
    }
    particle.size = size;
    particle.size_factor = 1.0f;
    if (!set.interpolation.empty()) {
        PARTICLE_INTERPOLATION& copy = set.interpolation[0];
        copy.x = particle.x;
        copy.y = particle.y;
        copy.z = particle.z;
        copy.size = particle.size;
        copy.size_factor = particle.size_factor;
        copy.angle = particle.angle;
    }
    in_interval = true;
}

void CKyrelEmitter::SetUpdatePosition2(double ms) {
    CParticleSystemLib* system = particle_system;
    if (system == nullptr) {
        return;
    }
    // A jump before the first update still starts the run: the particle limit, seed and magnet events come from that
    // start, and the jump must not lose them.
    if (restart_pending) {
        StartFromBeginning();
    }
    ms = ClampedTime(ms);
    time = ms > 0.0 ? ms : 0.0;
    const double duration = system->duration;
    if (time > duration) {
        export_base = -1.0;
        percent = kFullPercent;
    } else {
        percent = duration == 0.0 ? 0.0f : static_cast<float>(time * 100.0 / duration);
    }
    creation_position = percent;
    RestartInterpolation();
    if (current_compiled != nullptr) {
        current_compiled->SetPosition(percent);
    }
    interpolation_base_time = time;
    interpolated_time = time;
    look_ahead_time = time;
    copied_time = time;
    interpolation_steps = 0;
    interpolation_last_copied = 0;
    restart_pending = false;
}

bool CKyrelEmitter::IsRestart() {
    if (IsLeaf() || children.empty()) {
        return restart_pending;
    }
    // A child that a level of detail does not show never restarts: only the children shown count, when there
    // are any.
    bool any_active = false;
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        if (child->active) {
            any_active = true;
            if (!child->IsRestart()) {
                return false;
            }
        }
    }
    if (any_active) {
        return true;
    }
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        if (!child->IsRestart()) {
            return false;
        }
    }
    return true;
}

CKyrelEmitter* CKyrelEmitter::GetMinUpdateTimeEmitter() {
    if (IsLeaf() || children.empty()) {
        return this;
    }
    CKyrelEmitter* chosen = this;
    double smallest = kLongestFixedStep;
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        CKyrelEmitter* leaf = child->GetFirstLeaf();
        if (leaf == nullptr) {
            continue;
        }
        const double step_time =
            leaf->particle_system->update_speed * kMillisecondsPerSecond / FrameRateOf(*leaf->particle_system);
        if (step_time < smallest) {
            smallest = step_time;
            chosen = child.get();
        }
    }
    return chosen;
}

float CKyrelEmitter::GetUpdateTemp() {
    CParticleSystemLib* system = GetMinUpdateTimeEmitter()->GetParticleSystem();
    return system != nullptr ? system->update_speed : 1.0f;
}

double CKyrelEmitter::GetUpdateTime() {
    CParticleSystemLib* system = GetMinUpdateTimeEmitter()->GetParticleSystem();
    return system != nullptr ? kMillisecondsPerSecond / FrameRateOf(*system) : 0.0;
}

double CKyrelEmitter::GetPositionUni() {
    return IsLeaf() && IsInterpolationMode() ? interpolated_time : time;
}

double CKyrelEmitter::GetExportPosition() {
    if (export_base == -1.0) {
        export_base = time;
        return 0.0;
    }
    return time - export_base;
}

void CKyrelEmitter::CalculateProperties() {
    CTrack* track = own_track.get();
    if (track == nullptr) {
        return;
    }
    const double t = IsLeaf() && IsInterpolationMode() ? interpolated_time : time;
    const int frame = TruncateToInt(timeline.GetFrameRate() * t * 0.001);
    const TRACK_KEYS keys = *track->GetKeys(frame, false);

    const float new_scale = static_cast<float>(keys.scale.x * 0.01);
    if (new_scale != scale) {
        scale = new_scale;
        SetStateRefreshRenderPosition();
    }
    opacity = static_cast<float>(keys.opacity * 0.01);

    const float key_x = static_cast<float>(keys.position.x);
    const float key_y = static_cast<float>(keys.position.y);
    if (!track->IsQuaternion()) {
        const float key_angle = static_cast<float>(keys.angle);
        if (!IsLeaf()) {
            x = key_x;
            y = key_y;
            z = 0.0f;
            angle = key_angle;
            return;
        }
        if (parent != nullptr && parent->is_3d) {
            PlaceFrom3dKeys(CPointVector3(key_x, -key_y, 0.0f), keys.quaternion);
            return;
        }
        float px = key_x;
        float py = key_y;
        float new_angle = key_angle;
        if (parent != nullptr) {
            // The offset turns with the parent the way a turning compound carries its children round.
            const double radians = parent->angle * (-kPi / 180.0);
            const float c = static_cast<float>(std::cos(radians));
            const float s = static_cast<float>(std::sin(radians));
            px = parent->x + key_x * c - key_y * s;
            py = parent->y + key_x * s + key_y * c;
            new_angle += parent->angle;
        }
        SetEmitterPosition(px, py, 0.0f);
        SetEmitterDirection(new_angle);
        return;
    }
    const float key_z = static_cast<float>(keys.position.z);
    if (!IsLeaf()) {
        x = key_x;
        y = key_y;
        z = key_z;
        direction = keys.quaternion;
        return;
    }
    PlaceFrom3dKeys(CPointVector3(key_x, key_y, key_z), keys.quaternion);
}

void CKyrelEmitter::PlaceFrom3dKeys(const CPointVector3& key_position, const KYREL_QUATERNION& key_direction) {
    CPointVector3 position = key_position;
    KYREL_QUATERNION new_direction = key_direction;
    if (parent != nullptr) {
        KYREL_QUATERNION parent_direction = parent->direction;
        KyrelQuaternionRotateVector(&parent_direction, &position);
        position += CPointVector3(parent->x, parent->y, parent->z);
        KyrelQuaternionMul(&new_direction, &parent_direction, &key_direction);
    }
    SetEmitterPosition(position.x, position.y, position.z);
    SetEmitterDirection(&new_direction);
}

double CKyrelEmitter::ClampedTime(double ms) {
    if (!std::isfinite(ms)) {
        return 0.0;
    }
    return ms > kLongestTime ? kLongestTime : ms;
}

double CKyrelEmitter::FrameRateOf(const CParticleSystemLib& system) {
    return system.frame_rate == 0 ? static_cast<double>(kDefaultFrameRate) : static_cast<double>(system.frame_rate);
}

}  // namespace Quenvaro
