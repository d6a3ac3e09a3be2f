/*
 * Works out the list of changes that takes the host from one render state to the next, and edits
 * such lists afterwards. Create writes the general changes first and the texture bindings as one
 * run at the end, described by a start index and a count. The other methods rely on that layout:
 * insertions before the run move its start, and trimming the run lowers its count. Each kind
 * passes the host's filter before it is recorded, so a list may lack kinds that did change.
 */
#include <algorithm>

#include "materials/render_state_names.h"
#include "render/render_state.h"
#include "render/render_switches.h"

namespace Quenvaro {

namespace {

// "Mask" is drawn as "Opacity" by the host: a change between the two is no change.
int ReportedBlending(int blending) {
    return blending == kBlendMask ? kBlendOpacity : blending;
}

void Add(RENDER_STATES_CHANGES& list, int kind, int value, int stage) {
    if (IsChangeReported(kind)) {
        list.AddChange() = {kind, value, stage};
    }
}

// The combiner changes of one stage, each only where it differs from `from`; without `from` all of them.
template <typename Emit>
void CombinerChanges(const RENDER_STATE_TEXTURE* from, const RENDER_STATE_TEXTURE& to, Emit&& emit) {
    // Without an earlier stage there is nothing to compare, so even arguments the operation
    // ignores are emitted and the stage is fully defined.
    const bool all = from == nullptr;
    if (all || from->colour_operation != to.colour_operation) {
        emit(kChangeColourOperation, ConvertTextureOperation(to.colour_operation));
    }
    // An argument the new operation ignores needs no change.
    if (all || (from->colour_argument_1 != to.colour_argument_1 && to.colour_operation != 1)) {
        emit(kChangeColourArgument1, to.colour_argument_1);
    }
    if (all || (from->colour_argument_2 != to.colour_argument_2 && to.colour_operation != 0)) {
        emit(kChangeColourArgument2, to.colour_argument_2);
    }
    if (all || from->alpha_operation != to.alpha_operation) {
        emit(kChangeAlphaOperation, ConvertTextureOperation(to.alpha_operation));
    }
    if (all || (from->alpha_argument_1 != to.alpha_argument_1 && to.alpha_operation != 1)) {
        emit(kChangeAlphaArgument1, to.alpha_argument_1);
    }
    if (all || (from->alpha_argument_2 != to.alpha_argument_2 && to.alpha_operation != 0)) {
        emit(kChangeAlphaArgument2, to.alpha_argument_2);
    }
}

// Where the texture run begins: the start, or the end of the list when there is no run.
int TextureRunBegin(const RENDER_STATES_CHANGES& list) {
    // The start index is not relied on when the count is 0; the end of the list is the place where
    // a run would begin.
    return list.texture_count == 0 ? list.GetCount() : list.texture_start;
}

}  // namespace

void RENDER_STATES_CHANGES::Clear() {
    changes.clear();
    textures.clear();
    texture_start = 0;
    texture_count = 0;
}

RENDER_CHANGE& RENDER_STATES_CHANGES::AddChange() {
    changes.push_back(RENDER_CHANGE{});
    return changes.back();
}

// The position must not lie inside the texture run, because the run's start is moved on by one
// whatever the position. The returned reference is valid only until the next record is added, so
// callers fill it at once.
RENDER_CHANGE& RENDER_STATES_CHANGES::InsertChange(int position) {
    if (position < 0 || position >= GetCount()) {
        RENDER_CHANGE& added = AddChange();
        // Without texture changes the run starts at the end, and must stay there.
        if (texture_count == 0) {
            texture_start = GetCount();
        }
        return added;
    }
    changes.insert(changes.begin() + position, RENDER_CHANGE{});
    ++texture_start;
    return changes[static_cast<size_t>(position)];
}

const RENDER_TEXTURE_ENTRY* RENDER_STATES_CHANGES::GetTextureEntry(int stage) const {
    if (stage < 0 || stage >= static_cast<int>(textures.size())) {
        return nullptr;
    }
    return &textures[static_cast<size_t>(stage)];
}

void RENDER_STATES_CHANGES::Create(const RENDER_STATE* from, const RENDER_STATE* to, int limit) {
    Clear();
    if (is_depth_enabled && from->depth_write != to->depth_write) {
        // A negative value means depth was not set up yet, so the depth test is reported ahead of
        // depth writing. From -2 to 1 gives test 1 and write 1; from -1 the test is 0.
        if (from->depth_write < 0) {
            Add(*this, kChangeDepthTest, from->depth_write == RENDER_STATE::kDepthInitial ? 1 : 0, -1);
        }
        Add(*this, kChangeDepthWrite, to->depth_write != 0 ? 1 : 0, -1);
    }
    if (from->not_opacity != to->not_opacity) {
        if (from->not_opacity == RENDER_STATE::kUnset) {
            Add(*this, kChangeOpacityUnset, -1, -1);
        }
        Add(*this, kChangeOpacity, to->not_opacity != 0 ? 1 : 0, -1);
    }
    if (ReportedBlending(from->blending) != ReportedBlending(to->blending)) {
        Add(*this, kChangeBlending, ReportedBlending(to->blending), -1);
    }

    const int n = to->GetStageCount();
    // Stages from e on are left out, and those from c on have no predecessor. With 4 new stages, 1
    // old one and a limit of 2, e is 2 and c is 1: stage 0 is compared and stage 1 is reported in
    // full.
    const int e = limit != 0 && n > limit ? limit : n;
    const int p = from->GetStageCount();
    const int c = std::min(e, p);
    const auto& to_stages = to->stages;
    const auto& from_stages = from->stages;

    if (n != p && IsChangeReported(kChangeStageCount)) {
        AddChange() = {kChangeStageCount, n, -1};
        // The first stage the old state did not use is switched on with its operation; a shrinking count
        // has no such stage.
        if (limit != 0 && p != 0 && p <= limit && p < n) {
            Add(*this, kChangeColourOperation,
                ConvertTextureOperation(to_stages[static_cast<size_t>(p)].colour_operation), p);
        }
    }

    for (int s = 0; s < e; ++s) {
        const RENDER_STATE_TEXTURE& next = to_stages[static_cast<size_t>(s)];
        const RENDER_STATE_TEXTURE* previous = s < c ? &from_stages[static_cast<size_t>(s)] : nullptr;
        if (previous == nullptr || previous->value_a != next.value_a) {
            Add(*this, kChangeValueA, next.value_a, s);
        }
        if (previous == nullptr || previous->value_b != next.value_b) {
            Add(*this, kChangeValueB, next.value_b, s);
        }
    }
    // A state with a technique leaves its combiner fields unset, so there is nothing to report for
    // them.
    if (to->technique_id == 0) {
        for (int s = 0; s < e; ++s) {
            const RENDER_STATE_TEXTURE* previous = s < c ? &from_stages[static_cast<size_t>(s)] : nullptr;
            CombinerChanges(previous, to_stages[static_cast<size_t>(s)],
                            [&](int kind, int value) { Add(*this, kind, value, s); });
        }
    }

    // Taken after all other changes are in the list, and set even when no binding follows, so that
    // it then equals the list's length.
    texture_start = GetCount();
    if (IsChangeReported(kChangeTexture) && n != 0) {
        for (int s = 0; s < e; ++s) {
            // Bindings are not compared with the old state here; CorrectTextureData drops the
            // repeated ones. A stage that varies gets -1.
            AddChange() = {kChangeTexture, to_stages[static_cast<size_t>(s)].GetAtlas(), s};
        }
        texture_count = e;
        // Holds all stages, also those beyond the limit, so there can be more entries than
        // bindings. Only the texture part of each stage is copied.
        textures.assign(to_stages.begin(), to_stages.end());
    }
}

void RENDER_STATES_CHANGES::AddChangesForMaximalTextures(const RENDER_STATE* widest, int limit, int widest_count) {
    // Only stages the widest state has can be set up from it.
    const int m = std::min(std::max(widest->GetStageCount(), widest_count), widest->GetStageCount());
    if (m <= limit) {
        return;
    }
    const auto& stages = widest->stages;

    if (widest->technique_id == 0) {
        // The combiner records go in front of the stage-count change if there is one, otherwise in
        // front of the texture run.
        int position = TextureRunBegin(*this);
        for (int i = 0; i < GetCount(); ++i) {
            if (changes[static_cast<size_t>(i)].kind == kChangeStageCount) {
                position = i;
                break;
            }
        }
        for (int s = limit; s < m; ++s) {
            CombinerChanges(nullptr, stages[static_cast<size_t>(s)], [&](int kind, int value) {
                if (IsChangeReported(kind)) {
                    // The position stays fixed, so each record lands before the one inserted
                    // previously and the block reads backwards, from the last stage to the first.
                    InsertChange(position) = {kind, value, s};
                }
            });
        }
    }

    if (IsChangeReported(kChangeValueA) || IsChangeReported(kChangeValueB)) {
        const int begin = TextureRunBegin(*this);
        int position = -1;
        for (int i = 0; i < begin; ++i) {
            const int kind = changes[static_cast<size_t>(i)].kind;
            if (kind == kChangeValueA || kind == kChangeValueB) {
                // The search does not stop at the first hit, so the new values follow the last
                // value change already listed.
                position = i + 1;
            }
        }
        if (position < 0) {
            position = std::max(begin - 1, 0);
        }
        for (int s = limit; s < m; ++s) {
            const RENDER_STATE_TEXTURE& stage = stages[static_cast<size_t>(s)];
            if (IsChangeReported(kChangeValueA)) {
                // Here the position advances with each record, which keeps the stages in rising
                // order with value A before value B.
                InsertChange(position++) = {kChangeValueA, stage.value_a, s};
            }
            if (IsChangeReported(kChangeValueB)) {
                InsertChange(position++) = {kChangeValueB, stage.value_b, s};
            }
        }
    }

    if (IsChangeReported(kChangeTexture) && texture_count < m) {
        // Entries are kept by stage: those the run binds stay, the rest are filled from the widest state.
        textures.resize(static_cast<size_t>(m));
        // Has to run before the loop below raises the count, which serves here as the number of
        // stages already bound.
        for (int s = texture_count; s < m; ++s) {
            textures[static_cast<size_t>(s)] = RENDER_TEXTURE_ENTRY{};
        }
        if (texture_count == 0) {
            texture_start = GetCount();
        }
        for (int s = limit; s < m; ++s) {
            const RENDER_TEXTURE_ENTRY& entry = stages[static_cast<size_t>(s)];
            textures[static_cast<size_t>(s)] = entry;
            // A stage that varies is bound per particle when its pass is drawn.
            if (!entry.varies) {
                // Appending extends the run only because the run is the last thing in the list.
                AddChange() = {kChangeTexture, entry.GetAtlas(), s};
                ++texture_count;
            }
        }
    }
}

void RENDER_STATES_CHANGES::CorrectTextureData(const RENDER_STATES_CHANGES* previous) {
    const int end = texture_start + texture_count;
    // Kept records are moved down within the run, and the write index never passes the read index.
    // For a run of 3 from index 4 whose middle binding is dropped, the others end at 4 and 5, one
    // record is erased and the count becomes 2.
    int written = texture_start;
    for (int i = texture_start; i < end; ++i) {
        RENDER_CHANGE change = changes[static_cast<size_t>(i)];
        if (change.kind != kChangeTexture) {
            continue;
        }
        const RENDER_TEXTURE_ENTRY* mine = GetTextureEntry(change.stage);
        const RENDER_TEXTURE_ENTRY* bound = previous != nullptr ? previous->GetTextureEntry(change.stage) : nullptr;
        if (mine != nullptr && bound != nullptr && mine->texture != nullptr && bound->texture != nullptr &&
            !mine->varies && !bound->varies && mine->texture->atlas_index == bound->texture->atlas_index) {
            continue;  // already bound
        }
        // The page is read through the texture pointer now, so it replaces whatever page number
        // was recorded when the list was made.
        change.value = mine != nullptr ? mine->GetAtlas() : -1;
        changes[static_cast<size_t>(written++)] = change;
    }
    changes.erase(changes.begin() + written, changes.begin() + end);
    texture_count = written - texture_start;
}

void RENDER_STATES_CHANGES::DeleteAtlas(int atlas) {
    for (int i = texture_start; i < texture_start + texture_count; ++i) {
        RENDER_CHANGE& change = changes[static_cast<size_t>(i)];
        // If page 2 goes, a binding of 5 becomes 4, while 1 and the -1 of a stage without a fixed
        // page stay as they are.
        if (change.kind == kChangeTexture && change.value > atlas) {
            --change.value;
        }
    }
}

void RENDER_STATES_CHANGES::CopyHalf(const RENDER_STATES_CHANGES* other) {
    // Copy assignment keeps the capacity, so the walk's scratch list stops allocating once it is large enough.
    textures = other->textures;
    changes = other->changes;
    // The run is described by indices and not by pointers, so they hold for the copied array as
    // well.
    texture_start = other->texture_start;
    texture_count = other->texture_count;
}

}  // namespace Quenvaro
