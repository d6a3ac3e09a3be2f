// Ordering the sorted list before the index array is written: depth decisions, sort layers, the distance sort,
// the drawn-first partition and the mix merge.

#include <algorithm>
#include <span>

#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "materials/material.h"
#include "materials/render_passes.h"
#include "particles/particle_set.h"
#include "render/particle_sorter.h"
#include "render/render_switches.h"

namespace Quenvaro {

namespace {

// The group's material part: what decides whether it is opaque.
const PART* GroupPart(const RENDER_LOCKER& group, bool second) {
    return group.material != nullptr ? group.material->timeline.GetPart(group.material_part, second) : nullptr;
}

int ModeOf(const RENDER_LOCKER& group) {
    return group.emitter != nullptr ? group.emitter->GetSortingMode() : kSortNone;
}

// A preparation starts without layers, so layers left over mean that an earlier fill of this preparation may
// have sorted the list. Every fill sorts from the gathering order: its order then depends only on the camera,
// the modes and the switches of that fill, never on the fills before it.
void RestoreGatheringOrder(CParticleSorter& sorter) {
    for (int g = 0; g < sorter.group_count; ++g) {
        const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(g)];
        const size_t block = group.mesh_group ? sorter.triangles.size() : sorter.quads.size();
        if (group.first_sorted < 0 || group.first_record < 0 ||
            group.first_sorted + group.record_count > sorter.sorted_count ||
            static_cast<size_t>(group.first_record) + static_cast<size_t>(group.record_count) > block) {
            continue;
        }
        KYREL_PARTICLE_SORT_BASE** out = sorter.sorted.data() + group.first_sorted;
        for (int i = 0; i < group.record_count; ++i) {
            const size_t record = static_cast<size_t>(group.first_record) + static_cast<size_t>(i);
            out[i] = group.mesh_group ? static_cast<KYREL_PARTICLE_SORT_BASE*>(&sorter.triangles[record])
                                      : &sorter.quads[record];
        }
    }
}

}  // namespace

void SORTER_MIX_LEVEL::SetLevels(int n) {
    if (n > capacity()) {
        entries = std::vector<Entry>(static_cast<size_t>(n));
    }
}

SORTER_MIX_EMITTER* CParticleSorter::AddMixEmitter() {
    mix_emitters.push_back(std::make_unique<SORTER_MIX_EMITTER>());
    return mix_emitters.back().get();
}

bool CParticleSorter::StoresNegatedDistance(int group) const {
    const SORT_LAYER* layer = groups[static_cast<size_t>(group)].sort_layer;
    return layer == nullptr || layer->mode != kSortDistance;
}

void CParticleSorter::PrepareSortLayers() {
    if (layer_count > 0) {
        RestoreGatheringOrder(*this);
    }
    drawn_first_requested = false;
    drawn_first_count = 0;
    const auto group_span = std::span(groups.data(), static_cast<size_t>(group_count));
    bool any_transparent = false;
    for (RENDER_LOCKER& group : group_span) {
        // Both flags are decided afresh: a switch or a mode may have changed since the last fill.
        group.sorted = IsDistanceSort(ModeOf(group));
        group.unsorted = false;
        if (!is_depth_enabled) {
            // Without a depth buffer everything blends, and what is not sorted by distance is drawn first.
            group.unsorted = !group.sorted;
            any_transparent = true;
            continue;
        }
        const PART* part = GroupPart(group, second_program);
        const bool opaque = part != nullptr && part->opaque;
        if (opaque && group.sorted) {
            group.unsorted = true;
            group.sorted = false;
            drawn_first_requested = true;
        }
        any_transparent = any_transparent || !opaque;
    }

    // A layer is a run of groups whose emitters share a mode. It is built whole before the groups point into
    // it, since the list may grow.
    layer_count = 0;
    int previous_mode = 0;
    for (int g = 0; g < group_count; ++g) {
        const RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
        const int mode = ModeOf(group);
        if (g > 0 && mode == previous_mode) {
            layers[static_cast<size_t>(layer_count - 1)].count += group.record_count;
        } else {
            if (static_cast<size_t>(layer_count) == layers.size()) {
                layers.emplace_back();
            }
            layers[static_cast<size_t>(layer_count++)] = {group.first_sorted, group.record_count, mode, group.emitter};
        }
        previous_mode = mode;
    }
    {
        int layer = -1;
        for (int g = 0; g < group_count; ++g) {
            RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
            if (g == 0 || ModeOf(group) != ModeOf(groups[static_cast<size_t>(g - 1)])) {
                ++layer;
            }
            group.sort_layer = &layers[static_cast<size_t>(layer)];
        }
    }

    if (emitter == nullptr || !emitter->Is3d() || layer_count == 0) {
        return;
    }
    if (layer_count == 1) {
        // Everything opaque is drawn with depth: no order is needed.
        SORT_LAYER& only = layers[0];
        if (!any_transparent && IsDistanceSort(only.mode)) {
            only.mode = kSortNone;
        }
        return;
    }
    if (!drawn_first_requested) {
        for (const RENDER_LOCKER& group : group_span) {
            if (!group.sorted) {
                group.sort_layer->mode = kSortNone;
            }
        }
        return;
    }
    for (RENDER_LOCKER& group : group_span) {
        if (!group.sorted && IsDistanceSort(group.sort_layer->mode)) {
            group.sorted = true;
        }
    }
    drawn_first_requested = false;
}

void CParticleSorter::SortLayers() {
    if (layer_count == 1) {
        if (layers[0].mode != kSortNone) {
            SortParticles(0.0f, 0.0f, 0.0f, &layers[0], drawn_first_requested);
        }
        return;
    }
    for (int i = 0; i < layer_count; ++i) {
        SORT_LAYER& layer = layers[static_cast<size_t>(i)];
        if (layer.mode != kSortNone) {
            SortParticles(0.0f, 0.0f, 0.0f, &layer, false);
        }
    }
}

void CParticleSorter::SortParticles(float, float, float, SORT_LAYER* layer, bool drawn_first) {
    if (layer == nullptr) {
        return;
    }
    if (IsDistanceSort(layer->mode)) {
        int first = layer->first;
        const int end = layer->first + layer->count;
        if (drawn_first) {
            OpacityParticlesToStart();
            first = drawn_first_count;
        }
        first = std::max(first, 0);
        if (end > first && end <= sorted_count) {
            radix.Sort(end - first, sorted.data() + first);
        }
        return;
    }
    if (IsMixSort(layer->mode)) {
        MixLayer(*layer, layer->mode == kSortMixReversed);
    }
}

void CParticleSorter::OpacityParticlesToStart() {
    const int length = sorted_count;
    if (length < 2) {
        return;
    }
    auto drawn_first = [&](int position) {
        return groups[static_cast<size_t>(sorted[static_cast<size_t>(position)]->group)].unsorted;
    };
    int i = 0;
    int j = length - 1;
    for (;;) {
        while (i < length && drawn_first(i)) {
            ++i;
        }
        while (j >= 0 && !drawn_first(j)) {
            --j;
        }
        if (i >= j) {
            break;
        }
        std::swap(sorted[static_cast<size_t>(i)], sorted[static_cast<size_t>(j)]);
    }
    drawn_first_count = i;
}

void CParticleSorter::BuildMixLevels(CKyrelEmitter& leaf, int first_group) {
    const int level_total = static_cast<int>(leaf.mixer_levels.size());
    if (!IsMixSort(leaf.GetSortingMode()) || level_total == 0 || first_group >= group_count) {
        return;
    }
    if (static_cast<size_t>(mix_emitters_in_use) == mix_emitters.size()) {
        AddMixEmitter();
    }
    SORTER_MIX_EMITTER& mix = *mix_emitters[static_cast<size_t>(mix_emitters_in_use++)];
    mix.emitter = &leaf;
    mix.level_count = level_total;
    if (mix.levels.size() < static_cast<size_t>(level_total)) {
        mix.levels.resize(static_cast<size_t>(level_total));
    }
    // The level of a group is the mixer its particle set numbers with; ribbon and mesh groups are not mixed.
    auto level_of = [&](const RENDER_LOCKER& group) {
        if (group.mesh_group || group.dimension == nullptr || group.dimension->mixer == nullptr ||
            (group.particles != nullptr && (group.particles->type_mode == CParticlesLib::kModeTrail ||
                                            group.particles->type_mode == CParticlesLib::kModeBeam))) {
            return -1;
        }
        const CMixer* mixer = group.dimension->mixer;
        const CMixer* levels = leaf.mixer_levels.data();
        return mixer >= levels && mixer < levels + level_total ? static_cast<int>(mixer - levels) : -1;
    };
    for (int l = 0; l < level_total; ++l) {
        SORTER_MIX_LEVEL& level = mix.levels[static_cast<size_t>(l)];
        int count = 0;
        for (int g = first_group; g < group_count; ++g) {
            count += level_of(groups[static_cast<size_t>(g)]) == l ? 1 : 0;
        }
        level.SetLevels(count);
        level.count = 0;
        for (int g = first_group; g < group_count; ++g) {
            const RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
            if (level_of(group) == l) {
                level.entries[static_cast<size_t>(level.count++)] = {group.record_count, 0, g};
            }
        }
    }
}

// The records of each level's particle types are merged by their mixers' numbers, smallest first, and take the
// places in the list that those records held; everything else stays where it is.
void CParticleSorter::MixLayer(const SORT_LAYER& layer, bool reversed) {
    for (int m = 0; m < mix_emitters_in_use; ++m) {
        SORTER_MIX_EMITTER& mix = *mix_emitters[static_cast<size_t>(m)];
        for (int l = 0; l < mix.level_count; ++l) {
            SORTER_MIX_LEVEL& level = mix.levels[static_cast<size_t>(l)];
            // Only the types whose groups lie in this layer take part; the level itself is kept for the next
            // fill of the same preparation. Each type's records are read from its own block of quad records,
            // which no sort reorders, so the merge never depends on what the list holds.
            mix_entries_.clear();
            for (int e = 0; e < level.count; ++e) {
                SORTER_MIX_LEVEL::Entry entry = level.entries[static_cast<size_t>(e)];
                const RENDER_LOCKER& group = groups[static_cast<size_t>(entry.group)];
                if (group.sort_layer != &layer || group.mesh_group || group.first_sorted < 0 ||
                    group.first_record < 0 || entry.remaining <= 0 ||
                    group.first_sorted + entry.remaining > sorted_count ||
                    group.first_record + entry.remaining > quad_count) {
                    continue;
                }
                entry.next = group.first_record;
                mix_entries_.push_back(entry);
            }
            int n = static_cast<int>(mix_entries_.size());
            if (n < 2) {
                continue;
            }
            mix_positions_.clear();
            int total = 0;
            for (const SORTER_MIX_LEVEL::Entry& entry : mix_entries_) {
                const int first = groups[static_cast<size_t>(entry.group)].first_sorted;
                for (int k = 0; k < entry.remaining; ++k) {
                    mix_positions_.push_back(first + k);
                }
                total += entry.remaining;
            }
            std::sort(mix_positions_.begin(), mix_positions_.end());
            mix_scratch_.clear();
            auto order_at = [&](int record) { return quads[static_cast<size_t>(record)].mix_order; };
            while (n > 1) {
                int pick = 0;
                for (int e = 1; e < n; ++e) {
                    if (order_at(mix_entries_[static_cast<size_t>(e)].next) <
                        order_at(mix_entries_[static_cast<size_t>(pick)].next)) {
                        pick = e;
                    }
                }
                SORTER_MIX_LEVEL::Entry& chosen = mix_entries_[static_cast<size_t>(pick)];
                mix_scratch_.push_back(&quads[static_cast<size_t>(chosen.next++)]);
                if (--chosen.remaining == 0) {
                    chosen = mix_entries_[static_cast<size_t>(n - 1)];
                    --n;
                }
            }
            const SORTER_MIX_LEVEL::Entry& last = mix_entries_[0];
            for (int k = 0; k < last.remaining; ++k) {
                mix_scratch_.push_back(&quads[static_cast<size_t>(last.next) + static_cast<size_t>(k)]);
            }
            if (reversed) {
                std::reverse(mix_scratch_.begin(), mix_scratch_.end());
            }
            for (int i = 0; i < total; ++i) {
                sorted[static_cast<size_t>(mix_positions_[static_cast<size_t>(i)])] =
                    mix_scratch_[static_cast<size_t>(i)];
            }
        }
    }
}

}  // namespace Quenvaro
