// The walk that cuts a filled index array into portions: runs of drawing steps with one host material and no
// state change between them, each handed out with the changes the host applies before drawing it.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "emitter/kyrel_emitter.h"
#include "materials/track_material.h"
#include "particles/particle.h"
#include "particles/particle_set.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"
#include "render/render_state.h"
#include "render/render_switches.h"

namespace Quenvaro {

namespace {

// The material before the first portion: unlike any real one and unlike "none" (-1).
constexpr int kMaterialBeforeFirst = -2;
// A step with another material never joins a portion, however few changes it has.
constexpr int kMaterialChangeWeight = 1000;
// The drawn-first request as the depth records of the first portion carry it.
constexpr int kDepthOn = 1;
constexpr int kDepthOff = 0;

int IndicesPerRecord(const RENDER_LOCKER& group) {
    return group.mesh_group ? KYREL_PARTICLE_SORT_3D::kIndicesPerRecord : KYREL_PARTICLE_SORT_2D::kIndicesPerRecord;
}

int PassCountOf(const RENDER_LOCKER& group) {
    // A group draws at least once, even through a part that lost its passes.
    const int passes = group.render_part != nullptr ? group.render_part->GetPassCount() : 0;
    return passes > 0 ? passes : 1;
}

int PartIndexOf(const RENDER_LOCKER& group) {
    return group.render_part != nullptr ? group.render_part->global_index : -1;
}

// The program's changes into part `to` from part `from` (from nothing with `from` equal to the part count);
// the empty list for parts the program does not have.
RENDER_STATES_CHANGES* PartTransition(CParticleSorter& sorter, int to, int from) {
    CRenderChanges& program = *sorter.program;
    const int parts = program.GetPartCount();
    RENDER_STATES_CHANGES* list = nullptr;
    if (to >= 0 && to < parts && from >= 0 && from <= parts &&
        static_cast<size_t>(to) < program.part_transitions.size() &&
        static_cast<size_t>(from) < program.part_transitions[static_cast<size_t>(to)].size()) {
        list = program.GetPartTransition(to, from);
    }
    return list != nullptr ? list : &sorter.empty_changes;
}

// The program's changes for stepping to pass `pass` of part `part`.
RENDER_STATES_CHANGES* PassTransition(CParticleSorter& sorter, int part, int pass) {
    CRenderChanges& program = *sorter.program;
    RENDER_STATES_CHANGES* list = nullptr;
    if (part >= 0 && static_cast<size_t>(part) < program.pass_transitions.size() && pass >= 0 &&
        static_cast<size_t>(pass) < program.pass_transitions[static_cast<size_t>(part)].size()) {
        list = program.GetPassTransition(part, pass);
    }
    return list != nullptr ? list : &sorter.empty_changes;
}

}  // namespace

void CParticleSorter::ResetPortions() {
    portion_function = nullptr;
    portion_position = -1;
    first_portion_pending = false;
    first_index = 0;
    change_cursor = 0;
    reported_changes = nullptr;
    prepared_changes = nullptr;
    run_length = 0;
    run_end = 0;
    previous_material = -1;
    current_material = -1;
}

void CParticleSorter::RestartPortions() {
    first_portion_pending = true;
    first_index = 0;
    change_cursor = 0;
    reported_changes = nullptr;
    prepared_changes = nullptr;
}

void CParticleSorter::SelectPortionFunction() {
    const bool pass_order = emitter != nullptr && emitter->item_flag != 0;
    const bool single = program != nullptr && program->single_portion;
    portion_function = pass_order && !single ? &CParticleSorter::GetPortionPass : &CParticleSorter::GetPortion;
}

namespace {

// The group of the record at `position`.
const RENDER_LOCKER& GroupAt(const CParticleSorter& sorter, int position) {
    return sorter.groups[static_cast<size_t>(sorter.sorted[static_cast<size_t>(position)]->group)];
}

// The pass the walk stands on, or null.
const RENDER_PASS* CurrentPass(const CParticleSorter& sorter) {
    const RENDER_PART* part = sorter.groups[static_cast<size_t>(sorter.current_group)].render_part;
    if (part == nullptr || sorter.current_pass >= part->GetPassCount()) {
        return nullptr;
    }
    return &part->passes[static_cast<size_t>(sorter.current_pass)];
}

// The page of the frame that the particle at the walk's place shows on a stage whose frames lie on several
// pages; the stored value when the particle or the frame cannot be found.
int ParticleAtlas(const CParticleSorter& sorter, const RENDER_TEXTURE_ENTRY& entry, int stage, int stored) {
    if (entry.texture == nullptr || entry.frame_count < 1) {
        return stored;
    }
    const KYREL_PARTICLE_SORT_BASE& record = *sorter.sorted[static_cast<size_t>(sorter.portion_position)];
    const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(record.group)];
    const RENDER_PASS* pass = CurrentPass(sorter);
    const CTrackMaterial* layer = pass != nullptr && stage >= 0 && stage < pass->GetStageCount()
                                      ? pass->stages[static_cast<size_t>(stage)].layer
                                      : nullptr;
    int frame = 0;
    // The particle is read through its set at this moment: an update since the gathering may have moved the
    // set's arrays.
    const CDimension* set = group.dimension;
    if (layer != nullptr && set != nullptr && record.particle_index >= 0 &&
        static_cast<size_t>(record.particle_index) < set->main.size()) {
        const PARTICLE_MAIN& particle = set->main[static_cast<size_t>(record.particle_index)];
        const uint32_t life = particle.TotalLife();
        const uint32_t age = life - particle.life_left;
        // The same seed the gathering chose the particle's quad frame with, so the page bound is the one
        // its coordinates lie on.
        const int seed = static_cast<int>(life + static_cast<uint32_t>(record.particle_index));
        frame = layer->GetTextureFrame(age, life, seed);
    }
    // A frame the group does not have is drawn with the group's first one, whose coordinates the fill
    // writes then: the page bound must be the one they lie on.
    if (frame < 0 || frame >= entry.frame_count) {
        frame = 0;
    }
    return entry.texture[frame].atlas_index;
}

// A list that starts from the state before anything is drawn leads with its depth records: the depth test
// (reported only from there) and the depth writing. The depth test tells the host whether this preparation
// draws some groups first, with depth on, and every such list says the same: the copies of the initial
// transitions that a program built without the texture-change optimisation steps through must not switch
// the test back on halfway. Only the list the walk starts with has its depth writing set that way too; a
// copy keeps its part's own, as the difference the optimised program steps through would report it.
void SetDepthRecords(RENDER_STATES_CHANGES& list, bool drawn_first, bool with_depth_write) {
    if (!is_depth_enabled || list.changes.empty()) {
        return;
    }
    const int depth = drawn_first ? kDepthOn : kDepthOff;
    size_t next = 0;
    if (list.changes[0].kind == kChangeDepthTest) {
        list.changes[0].value = depth;
        next = 1;
    }
    // With the depth test filtered out the depth writing leads the list.
    if (with_depth_write && next < list.changes.size() && list.changes[next].kind == kChangeDepthWrite) {
        list.changes[next].value = depth;
    }
}

}  // namespace

int CParticleSorter::PrepareRenderStates() {
    RENDER_STATES_CHANGES* list = prepared_changes;
    if (list == nullptr) {
        list = &empty_changes;
        prepared_changes = list;
    }
    SetDepthRecords(*list, drawn_first_requested, false);
    int removed = 0;
    if (list->texture_count > 0) {
        // The host may still be reading this very list for the portion before: it goes on reading a copy.
        if (list == reported_changes) {
            scratch_changes.CopyHalf(list);
            reported_changes = &scratch_changes;
        }
        const int end = list->texture_start + list->texture_count;
        for (int i = list->texture_start; i < end && i < list->GetCount(); ++i) {
            RENDER_CHANGE& change = list->changes[static_cast<size_t>(i)];
            const int stage = change.stage;
            const RENDER_TEXTURE_ENTRY* entry = list->GetTextureEntry(stage);
            const int value =
                entry != nullptr && entry->varies ? ParticleAtlas(*this, *entry, stage, change.value) : change.value;
            const bool known_stage = stage >= 0 && static_cast<size_t>(stage) < last_texture.size();
            if (changes_optimize && known_stage && last_texture[static_cast<size_t>(stage)] == value) {
                change.kind = kChangeCancelled;
                ++removed;
                continue;
            }
            change.kind = kChangeTexture;
            change.value = value;
            if (known_stage) {
                last_texture[static_cast<size_t>(stage)] = value;
            }
        }
    }
    const RENDER_PASS* pass = CurrentPass(*this);
    current_material = -1;
    if (pass != nullptr) {
        current_material = drawn_first_requested ? pass->host_material_depth : pass->host_material;
    }
    return (current_material - previous_material) * kMaterialChangeWeight + list->GetCount() - removed;
}

namespace {

// The first portion's part: the walk stands on the first record with the initial transition of its part.
// False when there is nothing to walk.
bool StartWalk(CParticleSorter& sorter) {
    sorter.first_portion_pending = false;
    // A lock taken before the first portion ends nothing: the walk starts here.
    sorter.lock_stamp = CKyrelEmitter::render_lock_stamp;
    if (sorter.program == nullptr || sorter.sorted_count < 1 || sorter.group_count < 1) {
        return false;
    }
    sorter.portion_position = 0;
    sorter.current_pass = 0;
    sorter.current_group = sorter.sorted[0]->group;
    sorter.current_part = PartIndexOf(GroupAt(sorter, 0));
    sorter.prepared_changes = PartTransition(sorter, sorter.current_part, sorter.program->GetPartCount());
    sorter.reported_changes = nullptr;
    sorter.previous_material = kMaterialBeforeFirst;
    sorter.PrepareRenderStates();
    sorter.previous_material = sorter.current_material;
    RENDER_STATES_CHANGES* initial = sorter.prepared_changes;
    SetDepthRecords(*initial, sorter.drawn_first_requested, true);
    sorter.reported_changes = initial;
    sorter.prepared_changes = nullptr;
    return true;
}

// Ends the walk: the host is told no portion is left until the next layout.
int EndWalk(CParticleSorter& sorter) {
    sorter.reported_changes = &sorter.empty_changes;
    sorter.prepared_changes = &sorter.empty_changes;
    sorter.portion_position = -1;
    return 0;
}

// Steps onto the record at the walk's place after a group change or a new record: the transition into its
// part from the part drawn before.
void EnterRecord(CParticleSorter& sorter) {
    const int previous_part = sorter.current_part;
    sorter.current_group = sorter.sorted[static_cast<size_t>(sorter.portion_position)]->group;
    sorter.current_part = PartIndexOf(sorter.groups[static_cast<size_t>(sorter.current_group)]);
    sorter.prepared_changes = PartTransition(sorter, sorter.current_part, previous_part);
}

int TotalIndices(const CParticleSorter& sorter) {
    int total = 0;
    for (int g = 0; g < sorter.group_count; ++g) {
        const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(g)];
        total += group.record_count * IndicesPerRecord(group) * PassCountOf(group);
    }
    return total;
}

// The part every walk shares before it steps: the first portion, the end, and a lock that ended the walk.
// Answers true when the walk goes on with the portion's steps.
bool BeginPortion(CParticleSorter& sorter) {
    sorter.change_cursor = 0;
    if (sorter.first_portion_pending) {
        return StartWalk(sorter);
    }
    sorter.previous_material = sorter.current_material;
    // The list settled for this portion is the one its changes are read from, whether or not the host read
    // the last one to its end.
    if (sorter.prepared_changes != nullptr) {
        sorter.reported_changes = sorter.prepared_changes;
    }
    if (sorter.lock_stamp != CKyrelEmitter::render_lock_stamp) {
        sorter.portion_position = -1;
    }
    if (sorter.portion_position < 0 || sorter.portion_position >= sorter.sorted_count) {
        EndWalk(sorter);
        return false;
    }
    return true;
}

}  // namespace

int CParticleSorter::GetPortion() {
    const bool first = first_portion_pending;
    if (!BeginPortion(*this)) {
        return 0;
    }
    if (first && program->single_portion) {
        portion_position = sorted_count;
        return TotalIndices(*this);
    }
    int sum = 0;
    for (;;) {
        const RENDER_LOCKER& group = groups[static_cast<size_t>(current_group)];
        sum += IndicesPerRecord(group);
        ++current_pass;
        if (current_pass >= PassCountOf(group)) {
            current_pass = 0;
            ++portion_position;
            if (portion_position >= sorted_count) {
                return sum;
            }
            EnterRecord(*this);
        } else {
            prepared_changes = PassTransition(*this, current_part, current_pass);
        }
        if (PrepareRenderStates() != 0) {
            return sum;
        }
    }
}

int CParticleSorter::GetPortionPass() {
    if (!BeginPortion(*this)) {
        return 0;
    }
    int sum = 0;
    for (;;) {
        const RENDER_LOCKER& group = groups[static_cast<size_t>(current_group)];
        if (current_pass == 0) {
            // The run of consecutive records of this group, drawn once per pass.
            run_end = portion_position + 1;
            while (run_end < sorted_count && sorted[static_cast<size_t>(run_end)]->group == current_group) {
                ++run_end;
            }
            run_length = run_end - portion_position;
        }
        sum += run_length * IndicesPerRecord(group);
        ++current_pass;
        if (current_pass >= PassCountOf(group)) {
            current_pass = 0;
            portion_position = run_end;
            if (portion_position >= sorted_count) {
                return sum;
            }
            EnterRecord(*this);
        } else {
            prepared_changes = PassTransition(*this, current_part, current_pass);
        }
        if (PrepareRenderStates() != 0) {
            return sum;
        }
    }
}

int CParticleSorter::GetNextRenderState(KYREL_RENDER_STATE* out) {
    const RENDER_STATES_CHANGES* list = reported_changes;
    if (!filled || list == nullptr || out == nullptr) {
        return -2;
    }
    while (change_cursor < list->GetCount()) {
        const RENDER_CHANGE& change = list->changes[static_cast<size_t>(change_cursor++)];
        if (change.kind == kChangeCancelled) {
            continue;
        }
        out->kind = change.kind;
        out->value = change.value;
        out->stage = change.stage;
        return -1;
    }
    return -2;
}

int CParticleSorter::GetVertices(KYREL_PORTION* out) {
    if (!filled || portion_function == nullptr || out == nullptr) {
        return -2;
    }
    const int count = (this->*portion_function)();
    out->first = first_index;
    out->count = count;
    out->material = count > 0 ? previous_material : -1;
    first_index += count;
    return count > 0 ? -1 : -2;
}

}  // namespace Quenvaro
