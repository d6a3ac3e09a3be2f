/*
 * Runs the tree side of an emitter: it gathers children from templates and folders, copies one
 * emitter into another, resets the clocks and answers questions about length, view and shape. A
 * leaf works on its own template, while a compound passes resets and flags to its direct children
 * and works out its times from their templates. Intervals are stored on the template as
 * percentages of its duration, and the timing methods turn them into times and back. A restart
 * comes in two strengths: one marks it as pending and clears the clocks, the other also restarts
 * the template and the particle sets. In a copy the template is bound first, because binding
 * changes settings that are then overwritten from the source.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "animation/key_array.h"
#include "effect/emitter_template.h"
#include "effect/folder.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/matrix.h"
#include "foundation/random.h"
#include "items/graphics_items.h"
#include "materials/texture_record.h"
#include "particles/particle_system.h"

namespace Quenvaro {

// GetView asks this hook first when the emitter has a camera index. While it is null, or when it
// returns false, the built-in views are used.
CameraViewProvider camera_view_provider = nullptr;

namespace {

/// The largest interval and start figure an empty compound starts from.
constexpr double kNoStart = 1e7;
// An interval that ends at exactly this percentage is treated as open-ended by InInterval2.
constexpr float kWholeDuration = 100.0f;

/// The default view of an emitter converted to 3D without a camera of its own.
constexpr KYREL_POSITION kConvertedEye{0.0f, 0.0f, -840.0f};
constexpr float kOrbitFieldOfView = 0.4712389f;
constexpr float kOrbitAspect = 4.0f / 3.0f;
// 1024 by 768 has the same 4:3 ratio as kOrbitAspect, so the size and the aspect have to change
// together.
constexpr int kOrbitViewportWidth = 1024;
constexpr int kOrbitViewportHeight = 768;
constexpr float kDefaultNearPlane = 1.0f;
constexpr float kDefaultFarPlane = 1000000.0f;

// The divisor that turns a template's duration into playing time: a duration of 1000 at speed 2
// plays for 500.
double SpeedOf(const CParticleSystemLib& system) {
    return system.update_speed;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Children.

CKyrelEmitter* CKyrelEmitter::AddEmitter(CParticleSystemLib* system) {
    // The raw pointer is taken before the move, which empties the unique_ptr. The template is
    // bound last, when the child already has its parent and its place in the list. A null system
    // leaves the child unbound, which Duplicate relies on.
    auto child = std::make_unique<CKyrelEmitter>();
    child->parent = this;
    CKyrelEmitter* added = child.get();
    children.reserve(children.size() + 1);
    children.push_back(std::move(child));
    if (system != nullptr) {
        added->SetParticleSystem(system);
    }
    return added;
}

// Takes ownership of the child, so the caller must not delete it afterwards. The returned pointer
// is the same one and lives as long as its entry in the list.
CKyrelEmitter* CKyrelEmitter::AddEmitter(CKyrelEmitter* child) {
    if (child == nullptr) {
        return nullptr;
    }
    // Ours from the start, so that a child the list has no room for goes rather than leaks.
    std::unique_ptr<CKyrelEmitter> owned(child);
    // Growing first means the push_back has no allocation left to fail: the list either stays as
    // it was or holds the child.
    children.reserve(children.size() + 1);
    children.push_back(std::move(owned));
    child->parent = this;
    return child;
}

// Flattens the folder: items of nested folders become direct children of this emitter, and the
// nesting itself is not kept. A null folder adds nothing.
void CKyrelEmitter::AddFolder(CFolder* folder) {
    if (folder == nullptr) {
        return;
    }
    // Read again at each level of the recursion, so graphics in a nested folder are compared with
    // that folder and not with the outermost one.
    const bool folder_3d = folder->Is3d();
    for (const std::unique_ptr<CItem>& item : folder->children) {
        if (item->IsFolder()) {
            AddFolder(static_cast<CFolder*>(item.get()));
        } else if (item->IsParticleSystem()) {
            AddEmitter(static_cast<CParticleSystemLib*>(item.get()));
        } else if (item->IsGraphics()) {
            auto* graphics = static_cast<CGraphics*>(item.get());
            // Graphics whose dimension differs from their folder's are left out; particle systems
            // are added whatever their dimension.
            if (graphics->is_3d == folder_3d) {
                auto made = std::make_unique<CKyrelEmitter>();
                made->CreateFromGraphics(graphics);
                // The release hands ownership to the overload that takes an emitter, which wraps
                // the pointer again at once.
                AddEmitter(made.release());
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Duplication.

void CKyrelEmitter::Duplicate(CKyrelEmitter* source) {
    // Copying an emitter into itself would append to the child list while the loop below walks it,
    // so that case ends here along with null.
    if (source == nullptr || source == this) {
        return;
    }
    // Duplicate2 leaves children out, so the source's direct children are copied one by one below
    // and the copying goes one level deep.
    Duplicate2(source);
    if (!source->IsLeaf()) {
        file = source->file;
        for (const std::unique_ptr<CKyrelEmitter>& source_child : source->children) {
            // The cast picks the template overload, since a bare nullptr fits both. The child
            // starts unbound because Duplicate2 binds it to its source's template.
            CKyrelEmitter* child = AddEmitter(static_cast<CParticleSystemLib*>(nullptr));
            child->Duplicate2(source_child.get());
            child->parent = this;
        }
    }
    CreateMixer();
    // The source's level table was cleared when it was loaded: the levels come from its level state, and the
    // duplicate compiles them for its own children, so it does not need the source to stay.
    DuplicateLevels(*source);
}

// Copies one emitter without its children. The order counts: the binding comes before the settings
// it may change, and CalculateProperties runs after the placement, the track and the timeline have
// been copied.
void CKyrelEmitter::Duplicate2(CKyrelEmitter* source) {
    if (source == nullptr || source == this) {
        return;
    }
    active = true;
    level_weight = 1.0f;
    kind = source->kind;
    // A duplicate draws from the same static pages as its source; without the flag an atlas build would pack
    // the shared frames onto dynamic pages and lose their binding.
    static_atlas = source->static_atlas;
    start_delay = source->start_delay;
    // The copy does not take over the source's progress: its clock is reset and a restart is left
    // pending. CopyAnimatePosition is the way to carry progress across.
    restart_pending = true;
    ResetClock();
    render_locker.Clear();
    // The locker pointer must name the copy's own locker. Taking over the source's pointer would
    // let a lock on one emitter show up in the other.
    current_locker = &render_locker;
    bbox_value = 0;
    // A duplicate gets the file's events as its source got them when it was first bound.
    events_3d = source->events_3d;
    if (source->particle_system != nullptr) {
        SetParticleSystem(source->particle_system);
    }
    // After the binding, which turns the host's tint off: a duplicate keeps the source's tint.
    user_tint_on = source->user_tint_on;
    user_tint_colour = source->user_tint_colour;
    user_tint_percent = source->user_tint_percent;
    SetUserTintData();
    if (kind != kParticleEmitter && kind != kCompoundOfAttached) {
        PresetGraphicsParticle();
    }
    is_3d = source->is_3d;
    // The sets keep their own copy of the dimension flag in their frame, so it has to be written
    // together with the emitter's.
    if (particle_sets != nullptr) {
        particle_sets->frame.is_3d = is_3d;
    }
    // Goes through the setter because the mode is kept on the template and a change there must
    // also restart the interpolation.
    if (source->IsInterpolationMode()) {
        SetInterpolationMode(true);
    }
    fixed_seed = source->fixed_seed;
    random_state = source->random_state;
    // With a fixed seed the copy keeps the source's random state and draws the same sequence.
    // Otherwise it gets a new state, so that source and copy do not run in step. The index is
    // derived from the state and must follow it.
    if (!fixed_seed) {
        random_state = static_cast<uint32_t>(std::rand());
        SetRndIndex(random_state);
    }
    loop_mode = source->loop_mode;
    x = source->x;
    y = source->y;
    z = source->z;
    angle = source->angle;
    scale = source->scale;
    camera = source->camera;
    camera_state = source->camera_state;
    camera_state_byte = source->camera_state_byte;
    id_addend = source->id_addend;
    name = source->name;
    cached_id = source->cached_id;
    bbox_period = source->bbox_period;
    bbox_countdown = source->bbox_countdown;
    bbox_recalculate = source->bbox_recalculate;
    bbox_valid = source->bbox_valid;
    bbox = source->bbox;
    sorting_mode = source->sorting_mode;
    camera_index = source->camera_index;
    converted_to_3d = source->converted_to_3d;
    largest_box = source->largest_box;
    direction = source->direction;
    limiter = source->limiter;
    item_factor = source->item_factor;
    pictures = source->pictures;
    picture_scale = source->picture_scale;
    picture_frame = source->picture_frame;
    variables = source->variables;
    title = source->title;

    // The track is copied before the timeline is filled, because the timeline has to refer to this
    // emitter's own track. For that reason the timeline is copied field by field, then cleared and
    // given own_track.
    CopyTrack(source->own_track.get());
    timeline.version = source->timeline.version;
    timeline.settings = source->timeline.settings;
    timeline.interval_start = source->timeline.interval_start;
    timeline.interval_end = source->timeline.interval_end;
    timeline.current_time = source->timeline.current_time;
    timeline.mark_time = source->timeline.mark_time;
    timeline.interest_flag = source->timeline.interest_flag;
    timeline.interest_rect = source->timeline.interest_rect;
    timeline.Clear();
    timeline.AddTrack(own_track.get(), -1);
    attached = source->attached;

    if (particle_sets != nullptr && source->particle_sets != nullptr) {
        // The two emitters may hold different numbers of sets, so only the indices both have are
        // copied.
        const int count = std::min(particle_sets->GetCount(), source->particle_sets->GetCount());
        for (int i = 0; i < count; ++i) {
            CDimension* set = particle_sets->GetDimension(i);
            CDimension* from = source->particle_sets->GetDimension(i);
            if (set->path_keys && from->path_keys) {
                set->path_keys->CopyKeyArray(from->path_keys.get());
            }
            // Comes after the key copy, so that the beam path is refreshed with the copied path
            // keys in place.
            if (set->beam_path != nullptr) {
                set->RefreshBeamPath();
            }
        }
    }
    RestartInterpolation();
    CalculateProperties();
    // The copy's mesh beams are laid on its own sets when they are first asked for.
    beam_path_points = source->beam_path_points;
    beam_path_length = source->beam_path_length;
    beam_path_reversed.clear();
    beam_path_reversed_made = false;
    beam_objects.clear();
    uniforms = source->uniforms;
    uniform_cursor = source->uniform_cursor;
    uniform_last = source->uniform_last;
    diagram_constants = source->diagram_constants;
    // The copied diagram uniforms name the copy's own values, not the source's.
    BindUniformAddresses();
    // Made now if the source has none yet, so that both follow every later rebuild of the one program.
    source->MakeRenderPrograms();
    render_changes = source->render_changes;
    render_changes_post = source->render_changes_post;
    diagram_time = -1.0;
    file = source->file;
}

// ---------------------------------------------------------------------------------------------------------
// Restart, stop and interrupt.

double CKyrelEmitter::RestartEmitter() {
    // Marks a restart without carrying it out: flags are raised and clocks cleared, but the
    // template and the particle sets are not touched. The return value is a constant and reports
    // nothing about the outcome.
    restart_pending = true;
    interpolation_restart = true;
    interrupted = false;
    percent = 0.0f;
    time = 0.0;
    export_base = -1.0;
    run_time = 0.0;
    warm_up_time = 0.0;
    creation_position = 0.0f;
    visible_frame_count = 0;
    return -1.0;
}

// A leaf restarts itself completely. A compound clears its own clocks and recalculates its
// properties first, then restarts its direct children.
void CKyrelEmitter::Restart() {
    if (IsLeaf()) {
        Restart2();
        return;
    }
    percent = 0.0f;
    time = 0.0;
    export_base = -1.0;
    in_interval = false;
    finished = false;
    creation_position = 0.0f;
    visible_frame_count = 0;
    warm_up_time = 0.0;
    run_time = 0.0;
    CalculateProperties();
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        child->Restart2();
    }
}

// Carries the restart out at once and so withdraws a pending one. An emitter without a template
// just has its clocks and flags cleared before the magnet event is made.
void CKyrelEmitter::Restart2() {
    restart_pending = false;
    percent = 0.0f;
    time = 0.0;
    angle = 0.0f;
    creation_position = 0.0f;
    visible_frame_count = 0;
    warm_up_time = 0.0;
    run_time = 0.0;
    export_base = -1.0;
    in_interval = false;
    finished = false;
    if (particle_system != nullptr) {
        particle_system->Restart();
        // The compiled parameters go back to position 0 before CalculateProperties runs below, so
        // that the properties do not come from the place where the last run ended.
        if (current_compiled != nullptr) {
            current_compiled->SetPosition(0.0f);
        }
        if (particle_sets != nullptr) {
            particle_sets->Restart();
        }
        // The seed is read from the template again at each restart, which makes each run repeat
        // the same random sequence. Without a fixed seed the state is left where the last run
        // brought it.
        if (fixed_seed) {
            random_state = static_cast<uint32_t>(particle_system->fixed_seed);
            SetRndIndex(random_state);
        }
        step = 0.0;
        CalculateProperties();
    }
    tail = nullptr;
    CreateMagnetEvent();
}

void CKyrelEmitter::Stop() {
    // Stopping remakes the particle arrays that a preparation reads.
    InvalidateRenderPreparation();
    RestartEmitter();
    const int count = GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter* emitter = GetEmitter(i);
        // This emitter was already reset above, so if the walk meets it the reset is skipped, but
        // its particle sets are still stopped.
        if (emitter != this) {
            emitter->RestartEmitter();
        }
        if (emitter->particle_sets != nullptr) {
            emitter->particle_sets->Stop();
        }
    }
}

// Sets or lifts the flag on this emitter and its direct children without touching clocks or
// particles. RestartEmitter also clears it, for the one emitter it is called on.
void CKyrelEmitter::Interrupt(bool interrupt) {
    interrupted = interrupt;
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        child->interrupted = interrupt;
    }
}

// Moves the clock alone: percent and run_time keep their values, and no particles are advanced
// here.
void CKyrelEmitter::SetPosition(double ms) {
    time = ms;
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        child->time = ms;
    }
}

// Takes over the clocks and progress flags so that this emitter stands at the same moment as the
// source. Particles and random state are not copied, and neither is the progress of children.
void CKyrelEmitter::CopyAnimatePosition(CKyrelEmitter* source) {
    if (source == nullptr) {
        return;
    }
    restart_pending = source->restart_pending;
    interpolation_restart = source->interpolation_restart;
    percent = source->percent;
    time = source->time;
    export_base = source->export_base;
    run_time = source->run_time;
    warm_up_time = source->warm_up_time;
    creation_position = source->creation_position;
    visible_frame_count = source->visible_frame_count;
    finished = source->finished;
    in_interval = source->in_interval;
}

void CKyrelEmitter::CopyAnimatePosition2(CKyrelEmitter* source) {
    CopyAnimatePosition(source);
}

// ---------------------------------------------------------------------------------------------------------
// Durations and intervals.

double CKyrelEmitter::GetDuration() {
    // The template's duration as stored, without regard to speed; GetDurationOfEmitter divides by
    // the speed. Without a template the answer is 0.
    return particle_system != nullptr ? static_cast<double>(particle_system->duration) : 0.0;
}

// Turns the end percentage into a time on the unscaled duration: 75 percent of 2000 gives 1500.
double CKyrelEmitter::GetInterval2() {
    if (particle_system == nullptr) {
        return 0.0;
    }
    return particle_system->interval_2 * GetDuration() / 100.0;
}

// The earliest start among the emitters, in playing time. A duration of 2000 at speed 2 with a
// start of 25 percent gives 1000 * 25 / 100 = 250. If no emitter has a template, kNoStart itself
// comes back, so callers must expect that large figure.
double CKyrelEmitter::GetStartTime() {
    double start = kNoStart;
    const int count = GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        CParticleSystemLib* system = GetEmitter(i)->GetParticleSystem();
        if (system == nullptr) {
            continue;
        }
        const double at = (system->duration / SpeedOf(*system)) * system->interval_1 / 100.0;
        start = std::min(start, at);
    }
    return start;
}

// The playing time actually covered. Take two children of length 1000 with intervals 20 to 60 and
// 50 to 100. Attached, their spans are 400 and 500, so the result is 500. Otherwise the ends 600
// and 1000 are measured from the earliest start at 200, which gives 800.
double CKyrelEmitter::GetDurationTime() {
    const int count = GetEmitterCount();
    if (!IsLeaf() && children.empty()) {
        return 0.0;
    }
    double longest = 0.0;
    const double start = GetStartTime();
    for (int i = 0; i < count; ++i) {
        CParticleSystemLib* system = GetEmitter(i)->GetParticleSystem();
        if (system == nullptr) {
            continue;
        }
        const double length = system->duration / SpeedOf(*system);
        const double value = !IsLeaf() && attached ? length * (system->interval_2 - system->interval_1) / 100.0
                                                   : length * system->interval_2 / 100.0 - start;
        longest = std::max(longest, value);
    }
    return longest;
}

void CKyrelEmitter::SetInterval1(double ms) {
    // The reverse of the percentage reading: 500 on a duration of 2000 is stored as 25. Speed
    // plays no part, and a duration of zero leaves the interval unchanged because there is nothing
    // to divide by.
    if (particle_system != nullptr && particle_system->duration != 0) {
        particle_system->SetInterval1(static_cast<float>(ms * 100.0 / particle_system->duration));
    }
}

void CKyrelEmitter::SetInterval2(double ms) {
    if (particle_system != nullptr && particle_system->duration != 0) {
        particle_system->SetInterval2(static_cast<float>(ms * 100.0 / particle_system->duration));
    }
}

// Both ends belong to the interval: a duration of 2000 with 10 to 50 percent covers 200 to 1000
// inclusive. An end of exactly 100 percent has no upper limit, so a time beyond the duration still
// counts as inside.
bool CKyrelEmitter::InInterval2() {
    if (particle_system == nullptr) {
        return false;
    }
    const double duration = GetDuration();
    const double from = particle_system->interval_1 * duration / 100.0;
    const double to = particle_system->interval_2 * duration / 100.0;
    if (time < from) {
        return false;
    }
    return time <= to || particle_system->interval_2 == kWholeDuration;
}

// One leaf inside its interval is enough. A compound met in the walk is not tested, and an empty
// compound gives false.
bool CKyrelEmitter::InInterval() {
    const int count = GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter* emitter = GetEmitter(i);
        if (emitter->IsLeaf() && emitter->InInterval2()) {
            return true;
        }
    }
    return false;
}

// The longest full playing time, with intervals ignored. GetMinInterval and GetMaxInterval use it
// as their 100 percent.
double CKyrelEmitter::GetDurationOfEmitter() {
    double longest = 0.0;
    const int count = GetEmitterCount();
    if (!IsLeaf() && children.empty()) {
        return 0.0;
    }
    for (int i = 0; i < count; ++i) {
        if (CParticleSystemLib* system = GetEmitter(i)->GetParticleSystem()) {
            longest = std::max(longest, system->duration / SpeedOf(*system));
        }
    }
    return longest;
}

// With a template this is its own start percentage. A compound gives its earliest start as a
// percentage of its longest child: children playing 1000 and 2000 that start at 50 and 10 percent
// begin at 500 and 200, and 200 of 2000 is 10.
double CKyrelEmitter::GetMinInterval() {
    if (particle_system != nullptr) {
        return particle_system->interval_1;
    }
    const double whole = GetDurationOfEmitter();
    // Nothing here has a playing time, so a percentage of it would divide by zero.
    if (whole == 0.0) {
        return 0.0;
    }
    double earliest = kNoStart;
    // Attached children are counted from the beginning of the compound, whatever their own start
    // percentages are.
    if (attached) {
        earliest = 0.0;
    } else {
        for (const std::unique_ptr<CKyrelEmitter>& child : children) {
            CParticleSystemLib* system = child->GetParticleSystem();
            if (system == nullptr) {
                continue;
            }
            const double at = system->interval_1 / 100.0 * system->duration / SpeedOf(*system);
            earliest = std::min(earliest, at);
            // A start at zero settles the answer, so the remaining children are not looked at.
            if (at == 0.0) {
                break;
            }
        }
    }
    return earliest * 100.0 / whole;
}

// The counterpart of GetMinInterval on the same scale. Children playing 1000 and 2000 that end at
// 100 and 75 percent finish at 1000 and 1500, which gives 75.
double CKyrelEmitter::GetMaxInterval() {
    if (particle_system != nullptr) {
        return particle_system->interval_2;
    }
    const double whole = GetDurationOfEmitter();
    if (whole == 0.0) {
        return 0.0;
    }
    double latest = 0.0;
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        CParticleSystemLib* system = child->GetParticleSystem();
        if (system == nullptr) {
            continue;
        }
        // Attached children count with the length of their interval, not its end: 10 to 75 percent
        // of 2000 adds 1300 instead of 1500.
        const double span = attached ? system->interval_2 - system->interval_1 : system->interval_2;
        latest = std::max(latest, span / 100.0 * system->duration / SpeedOf(*system));
    }
    return latest * 100.0 / whole;
}

// ---------------------------------------------------------------------------------------------------------
// Modes.

void CKyrelEmitter::SetInterpolationMode(bool on) {
    // The mode sits on the templates. Emitters whose template already has the wanted mode are
    // passed over, so a repeated call does not restart their interpolation.
    const int count = GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter* emitter = GetEmitter(i);
        CParticleSystemLib* system = emitter->GetParticleSystem();
        if (system != nullptr && system->interpolation_mode != on) {
            system->interpolation_mode = on;
            emitter->RestartInterpolation();
        }
    }
}

bool CKyrelEmitter::IsInterpolationMode() {
    CParticleSystemLib* system = GetParticleSystem();
    return system != nullptr && system->interpolation_mode;
}

void CKyrelEmitter::SetEmitterPositionMode(bool on) {
    if (particle_system != nullptr) {
        particle_system->position_mode = on;
    }
}

void CKyrelEmitter::SetEmitterDirectionMode(bool on) {
    if (particle_system != nullptr) {
        particle_system->direction_mode = on;
    }
}

void CKyrelEmitter::SetUpdateTemp(float speed) {
    // Writes the speed that the timing methods divide by, so playing times change with it while
    // the stored duration and percentages stay the same.
    if (particle_system != nullptr) {
        particle_system->update_speed = speed;
    }
}

// The rate belongs to the one emitter GetMinUpdateTimeEmitter picks, not to an average over the
// children.
double CKyrelEmitter::GetUpdateFPS() {
    CParticleSystemLib* system = GetMinUpdateTimeEmitter()->GetParticleSystem();
    return system != nullptr ? static_cast<double>(system->frame_rate) : 0.0;
}

// Derives the values used for tinting and must run again after the host's colour, percentage or
// switch changes. A percentage of 50 becomes 0.5, and the colour is split from its lowest byte up:
// 0x112233 gives 0x33, 0x22, 0x11. Switched off, the strength is 0 and the old bytes stay.
void CKyrelEmitter::SetUserTintData() {
    if (user_tint_on == 1) {
        user_tint_strength = user_tint_percent / 100.0f;
        user_tint_bytes = {static_cast<uint8_t>(user_tint_colour & 0xFFu),
                           static_cast<uint8_t>((user_tint_colour >> 8) & 0xFFu),
                           static_cast<uint8_t>((user_tint_colour >> 16) & 0xFFu)};
    } else {
        user_tint_strength = 0.0f;
    }
}

void CKyrelEmitter::ResetVisibleFrameCount() {
    visible_frame_count = 0;
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        child->visible_frame_count = 0;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Accessors of the template.

void CKyrelEmitter::GetEmitterPosition(int& x_out, int& y_out) {
    // The outputs are written before the template is checked, so the caller gets 0, 0 and not
    // stale values when there is none.
    x_out = 0;
    y_out = 0;
    if (particle_system != nullptr) {
        x_out = particle_system->start_position_2d.x;
        y_out = particle_system->start_position_2d.y;
    }
}

void CKyrelEmitter::SetEmitterPosition(int x_in, int y_in) {
    if (particle_system != nullptr) {
        particle_system->start_position_2d = {x_in, y_in};
    }
}

uint32_t CKyrelEmitter::GetBackgroundColor() {
    return particle_system != nullptr ? particle_system->background_rectangle.first_colour : 0;
}

const Filer* CKyrelEmitter::GetBackgroundImage() {
    return particle_system != nullptr ? particle_system->picture_list.GetFiler(0) : nullptr;
}

float CKyrelEmitter::GetBackgroundImageScale() {
    return particle_system != nullptr ? particle_system->picture_scale : 1.0f;
}

void CKyrelEmitter::GetBackgroundImagePosition(int& x_out, int& y_out) {
    x_out = 0;
    y_out = 0;
    if (particle_system != nullptr) {
        x_out = particle_system->picture_frame.centre_x;
        y_out = particle_system->picture_frame.centre_y;
    }
}

int CKyrelEmitter::GetEmitterType() {
    // The result -2 covers a missing template, a missing shape holder and a holder without a
    // current shape.
    if (particle_system == nullptr || !particle_system->shape_holder) {
        return -2;
    }
    const CEmiterTypeLib* shape = particle_system->shape_holder->GetCurrent();
    return shape != nullptr ? static_cast<int>(shape->GetID()) : -2;
}

int CKyrelEmitter::GetEmitterType(int type) {
    CParticlesLib* particles = particle_system != nullptr ? particle_system->GetParticles(type) : nullptr;
    // A particle type without children also gives -2, even when its holder has a current shape.
    if (particles == nullptr || !particles->shape_holder || !particles->HasChildren()) {
        return -2;
    }
    const CEmiterTypeLib* shape = particles->shape_holder->GetCurrent();
    return shape != nullptr ? static_cast<int>(shape->GetID()) : -2;
}

int CKyrelEmitter::GetVariableCount() {
    return variables.GetCount();
}

// False means that the index has no variable or that there is nowhere to write. The value is
// converted for the emitter's current percentage, so the same index can give other values as the
// effect plays.
bool CKyrelEmitter::GetVariable(int index, KYREL_VARIABLE* out) {
    CMeta* variable = variables.Get(index);
    if (variable == nullptr || out == nullptr) {
        return false;
    }
    variable->ToAPI(out, percent);
    return true;
}

int CKyrelEmitter::GetParticlesVariableCount() {
    // The answer belongs to the particle type being walked, which the locker names. Outside a lock
    // no type is current and the count is 0.
    CParticlesLib* type = particle_system != nullptr && current_locker != nullptr && current_locker->IsLocked()
                              ? particle_system->GetParticles(current_locker->type_index)
                              : nullptr;
    return type != nullptr ? type->variables.GetCount() : 0;
}

bool CKyrelEmitter::GetParticlesVariable(int index, KYREL_VARIABLE* out) {
    // Uses the same locked type as GetParticlesVariableCount, so an index is valid just for the
    // lock under which the count was read.
    CParticlesLib* type = particle_system != nullptr && current_locker != nullptr && current_locker->IsLocked()
                              ? particle_system->GetParticles(current_locker->type_index)
                              : nullptr;
    CMeta* variable = type != nullptr ? type->variables.Get(index) : nullptr;
    if (variable == nullptr || out == nullptr) {
        return false;
    }
    variable->ToAPI(out, percent);
    return true;
}

// Tries the host's camera, then the fixed view of a converted emitter, then the orbit camera. The
// orbit view is written out in full but returns false, so false does not mean that nothing was
// filled in; with a null output it does.
bool CKyrelEmitter::GetView(KYREL_VIEW* out) {
    if (out == nullptr) {
        return false;
    }
    if (camera_index != 0 && camera_view_provider != nullptr) {
        bool background_size = false;
        // The provider takes its time in seconds: a run_time of 2500 is passed as 2.5.
        if (camera_view_provider(camera_index, out, run_time * 0.001, background_size)) {
            // When the provider asks for the background's size, its own width and height are
            // replaced by the picture's. A picture scale of zero keeps what the provider wrote.
            if (background_size && picture_scale != 0.0f) {
                out->width = picture_frame[0];
                out->height = picture_frame[1];
            }
            return true;
        }
    }
    // Shared by both built-in views, and it replaces whatever a provider that returned false may
    // have left in these fields.
    out->up = {0.0f, 1.0f, 0.0f};
    out->near_plane = kDefaultNearPlane;
    out->far_plane = kDefaultFarPlane;
    if (converted_to_3d) {
        // The eye sits on the negative z axis and looks along positive z, so it faces the origin.
        out->position = kConvertedEye;
        out->direction = {0.0f, 0.0f, 1.0f};
        out->field_of_view = 0.0f;
        out->aspect = 0.0f;
        out->width = 0;
        out->height = 0;
        return true;
    }
    // The eye and the line of sight of the orbit camera, out of its view matrix's inverse.
    KYREL_MATRIX view{};
    camera.GetViewMatrix(&view, 0.0f, 0.0f, 0.0f, Camera::kUnitPerspective);
    float in[4][4];
    float inverse[4][4];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // The view matrix is flat and stored row by row: row 3, column 1 is element 13.
            in[row][column] = view.m[row * 4 + column];
        }
    }
    Invert(in, inverse);
    // The matrix keeps its translation in the last row, so row 3 of the inverse is the eye and row
    // 2 the direction of sight.
    out->position = {inverse[3][0], inverse[3][1], inverse[3][2]};
    out->direction = {inverse[2][0], inverse[2][1], inverse[2][2]};
    out->field_of_view = kOrbitFieldOfView;
    out->aspect = kOrbitAspect;
    out->width = kOrbitViewportWidth;
    out->height = kOrbitViewportHeight;
    return false;
}

}  // namespace Quenvaro
