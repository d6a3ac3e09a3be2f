// Levels of detail: a compound shows, by its distance from the camera, one variant of one level, and fades
// from the variant it showed to the new one over the new variant's fade time.

#include "emitter/emitter_levels.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "animation/param_curve.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/random.h"
#include "foundation/vector.h"
#include "items/level_of_detail.h"
#include "particles/compiled_params.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"

namespace Quenvaro {

namespace {

// Frame times arrive in milliseconds, while `fade_time` and `remaining` are in seconds: a `dt` of
// 16 takes 0.016 off a fade.
constexpr double kMillisecond = 0.001;

// Gives back one counted reference and deletes the template with the last one. Null is accepted
// because the template lists hold null for a child without a template.
void DropTemplate(CParticleSystemLib* system) {
    if (system != nullptr && --system->reference_count < 1) {
        delete system;
    }
}

/// The first-leaf template ID of the root's emitter `index`; none for an emitter without a template.
bool TemplateIdOf(CKyrelEmitter* root, int index, uint32_t& id) {
    CParticleSystemLib* system = root->GetEmitter(index)->GetParticleSystem();
    if (system == nullptr) {
        return false;
    }
    id = system->GetID();
    return true;
}

/// The variant's own template: own templates are only ever emitter templates.
CParticleSystemLib* OwnTemplateOf(const LOD_VARIANT& variant) {
    return static_cast<CParticleSystemLib*>(variant.own_template);
}

/// The first child at or after `from` whose template has `id`; -1 when none has.
int FindChild(CKyrelEmitter* root, int from, uint32_t id) {
    const int count = root->GetEmitterCount();
    for (int i = from; i < count; ++i) {
        uint32_t child_id = 0;
        if (TemplateIdOf(root, i, child_id) && child_id == id) {
            return i;
        }
    }
    return -1;
}

/// Changes `target` as the variant's curve `by` asks: switched off, scaled by its factor, or replaced.
void ApplyVariantCurve(CParamLib& target, CParamLib& by) {
    CurveEditorSettings& settings = target.EditorSettings();
    // A disabled curve wins over its other settings. The factor goes back to 1, so no earlier
    // scaling stays recorded on a curve that is off.
    if (!by.IsEnabled()) {
        target.SetEnable(false);
        settings.late_flag = false;
        settings.late_float = 1.0f;
        return;
    }
    const CurveEditorSettings& asked = by.EditorSettings();
    // The target keeps its own points here and only their heights are scaled: with a factor of
    // 0.5, a point at y = 4 ends at y = 2.
    if (asked.late_flag) {
        target.SetEnable(true);
        settings.late_flag = true;
        settings.late_float = asked.late_float;
        // A factor of 1 would leave the points as they are, so the rebuild is skipped and the
        // curve is not marked as edited.
        if (asked.late_float != 1.0f) {
            for (int line = 0; line < target.GetLineCount(); ++line) {
                for (CPset& point : target.GetArrayNPoint(line)) {
                    point.point.y *= asked.late_float;
                }
            }
            target.CreateBeziers();
            target.MarkEdited();
        }
        return;
    }
    // Neither switched off nor a factor: the variant's curve replaces the target whole, settings
    // included.
    target = by;
}

/// Points every particle set of `leaf` at the compiled curves of `compiled` and the per-life tables of
/// `tables`' particle types (the leaf's own template when null).
void PointSets(CKyrelEmitter& leaf, CCompiSystem* compiled, CParticleSystemLib* tables) {
    CDimensionSystem* sets = leaf.GetDimensionSystem();
    if (sets == nullptr || compiled == nullptr) {
        return;
    }
    sets->compi = compiled;
    // Index k means the same particle type in the leaf's sets, in the compiled system and in the
    // `tables` template, so the three must keep one order.
    for (int k = 0; k < sets->GetCount(); ++k) {
        CDimension* set = sets->GetDimension(k);
        if (set == nullptr) {
            continue;
        }
        // A type without a compiled entry leaves the set on the one it already uses.
        if (CCompi* compi = compiled->GetCompi(k)) {
            set->compi = compi;
        }
        CParticlesLib* type = tables != nullptr ? tables->GetParticles(k) : nullptr;
        set->SetRedCompi(type != nullptr ? type : set->particles);
    }
}

/// `leaf` evaluates its own curves again.
void TakeOwnCurves(CKyrelEmitter& leaf) {
    if (leaf.own_compiled == nullptr) {
        return;
    }
    // `current_compiled` does not own what it points at. It must be moved back here before a
    // variant's compiled sets are destroyed, or the leaf would evaluate freed curves.
    leaf.current_compiled = leaf.own_compiled.get();
    PointSets(leaf, leaf.current_compiled, nullptr);
}

/// The particles of an emitter that no longer shows are gone.
void ClearParticles(CKyrelEmitter& emitter) {
    if (CDimensionSystem* sets = emitter.GetDimensionSystem()) {
        sets->Restart();
    }
}

/// The fade of compiled values while a fade between two variants that start at the same child runs: the
/// evaluated values of `set` move toward those of the set the fade comes from.
void FadeCompiledValues(CCompiSystem& set, float percent) {
    // Reached through the `CCompiSystem::level_fade` hook with the set being evaluated. The owner
    // leads to the root, which holds the state of the fade.
    CKyrelEmitter* leaf = set.owner;
    if (leaf == nullptr) {
        return;
    }
    CKyrelEmitter* root = leaf->GetRoot();
    const LOD_DATA* state = root->lod_state;
    if (state == nullptr || state->remaining <= 0.0 || state->current_level == LOD_DATA::kNone) {
        return;
    }
    const LOD_VARIANT_API* current = state->Current();
    const LOD_VARIANT_API* next = state->Next();
    // Variants that start at different children fade by `level_weight` in `UpdateLevel`, so only a
    // shared first child is handled here.
    if (current == nullptr || next == nullptr || current->first_child != next->first_child) {
        return;
    }
    // Level 0 has a fade time of 0, so a return to it runs over the fade time of the variant being
    // left.
    const double fade = next->fade_time != 0.0f ? next->fade_time : current->fade_time;
    if (!(fade > 0.0)) {
        return;
    }
    CCompiSystem* old = nullptr;
    // Level 0 has no compiled sets of its own: its values come from the leaf's own curves. Every
    // later level is looked up by the leaf's position among the root's children.
    if (state->current_level == 0) {
        old = leaf->own_compiled.get();
    } else {
        for (int i = 0; i < root->GetEmitterCount(); ++i) {
            if (root->GetEmitter(i) == leaf) {
                old = current->GetSet(i);
                break;
            }
        }
    }
    // Two child variants that show the same child have no compiled sets: nothing to fade from.
    if (old == nullptr || old == &set) {
        return;
    }
    // The share passed on falls from 1 to 0 as the fade runs: with a fade of 2 s and 0.5 s
    // remaining it is 0.25.
    set.BlendFrom(*old, percent, static_cast<float>(state->remaining / fade));
}

// The hook is one static pointer shared by all compounds. Both constructors of the levels set it,
// and setting it again writes the same value.
void InstallLevelFade() {
    CCompiSystem::level_fade = &FadeCompiledValues;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Variants.

LOD_VARIANT_API::~LOD_VARIANT_API() {
    // `templates` holds plain pointers with counted references, which the vector would not give
    // back by itself.
    ClearCompiSystem();
}

// Null has two causes: an index out of range, as for every index of a child variant, or a base
// child that has no template.
CCompiSystem* LOD_VARIANT_API::GetSet(int index) const {
    return index >= 0 && index < GetSetCount() ? sets[static_cast<size_t>(index)].get() : nullptr;
}

CParticleSystemLib* LOD_VARIANT_API::GetTemplate(int index) const {
    return index >= 0 && index < static_cast<int>(templates.size()) ? templates[static_cast<size_t>(index)] : nullptr;
}

// Each child adds exactly one entry to `sets` and one to `templates`, null where there is nothing
// to compile, so that an index into either is also the child's index. `level` and `variant` are
// positions in the level table, not in `LODS_API::levels`, where unusable entries are left out.
void LOD_VARIANT_API::CreateCompiSystem(CKyrelEmitter* root, int count, int level, int variant) {
    ClearCompiSystem();
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter* leaf = root->GetEmitter(i)->GetFirstLeaf();
        CParticleSystemLib* own = leaf != nullptr ? leaf->particle_system : nullptr;
        if (own == nullptr) {
            sets.emplace_back();
            templates.push_back(nullptr);
            continue;
        }
        LOD_VARIANT* table_variant = nullptr;
        // The lookup is in this child's own table, which may be shorter than the one the levels
        // are built from. Without a match the child still gets a compiled set, from an unchanged
        // copy of its template.
        if (level >= 0 && level < own->levels.GetCount()) {
            CLOD& table_level = own->levels.levels[static_cast<size_t>(level)];
            if (variant >= 0 && variant < table_level.GetCount()) {
                table_variant = &table_level.variants[static_cast<size_t>(variant)];
            }
        }
        // The curves are changed on a copy, since the child's own template is still needed for
        // level 0 and for the other variants.
        auto* changed = new CParticleSystemLib();
        *changed = *own;
        if (table_variant != nullptr) {
            if (CParticleSystemLib* asked = OwnTemplateOf(*table_variant)) {
                // Particle types are paired by index, and those beyond the shorter list keep their
                // curves: with 3 types here and 2 in the variant, the third is unchanged.
                const int types = std::min(changed->GetParticlesCount(), asked->GetParticlesCount());
                for (int t = 0; t < types; ++t) {
                    CParticlesLib* target = changed->GetParticles(t);
                    CParticlesLib* from = asked->GetParticles(t);
                    for (int c = 0; c < CParticlesLib::kCurveCount; ++c) {
                        CParamLib* target_curve = target->GetParam(c);
                        CParamLib* from_curve = from->GetParam(c);
                        if (target_curve != nullptr && from_curve != nullptr) {
                            ApplyVariantCurve(*target_curve, *from_curve);
                        }
                    }
                }
            }
        }
        auto compiled = std::make_unique<CCompiSystem>();
        compiled->Create(leaf, changed, leaf->percent);
        sets.push_back(std::move(compiled));
        // The table's variant takes the changed template over; the levels hold a reference of their own, since
        // the table is cleared once the compound is loaded.
        ++changed->reference_count;
        if (table_variant != nullptr) {
            table_variant->SetSys(changed);
        } else {
            // No table entry took the template over, so the extra reference is undone and the one
            // left belongs to `templates`. On both paths this variant ends up with one reference
            // to give back.
            --changed->reference_count;
        }
        templates.push_back(changed);
    }
}

// The changed templates are shared with the source by reference, and only the compiled sets are
// made anew, because each is bound to a leaf. `source` must be another variant: this one's
// templates are dropped before the source's are read.
void LOD_VARIANT_API::CopyCompiSystem(const LOD_VARIANT_API& source, CKyrelEmitter* root) {
    ClearCompiSystem();
    for (int i = 0; i < static_cast<int>(source.templates.size()); ++i) {
        CParticleSystemLib* changed = source.templates[static_cast<size_t>(i)];
        CKyrelEmitter* leaf = i < root->GetEmitterCount() ? root->GetEmitter(i)->GetFirstLeaf() : nullptr;
        // A null placeholder keeps the later indices in step with the children.
        if (changed == nullptr || leaf == nullptr) {
            sets.emplace_back();
            templates.push_back(nullptr);
            continue;
        }
        ++changed->reference_count;
        auto compiled = std::make_unique<CCompiSystem>();
        compiled->Create(leaf, changed, leaf->percent);
        sets.push_back(std::move(compiled));
        templates.push_back(changed);
    }
}

void LOD_VARIANT_API::ClearCompiSystem() {
    // The samplers read the templates' curves: the sets go first.
    sets.clear();
    for (CParticleSystemLib* system : templates) {
        DropTemplate(system);
    }
    templates.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Levels.

LODS_API::LODS_API(CKyrelEmitter* root, CLODs* table) {
    InstallLevelFade();
    // `levels` stays empty, which `SetDataLOD` takes as a compound without levels of detail.
    if (table == nullptr || table->GetSortedCount() == 0) {
        return;
    }
    const int n = root->GetEmitterCount();
    // The children before the first one a variant refers to are the base children.
    int base = n;
    // The loop ends at the first child some variant refers to. With 5 children and variants that
    // refer to children 3 and 4, `base` becomes 3 and children 0 to 2 are the base. With no such
    // reference all children are base children.
    for (int i = 0; i < n && base == n; ++i) {
        uint32_t id = 0;
        if (!TemplateIdOf(root, i, id)) {
            continue;
        }
        for (int sorted : table->sorted) {
            for (const LOD_VARIANT& variant : table->levels[static_cast<size_t>(sorted)].variants) {
                if (variant.own_template == nullptr && variant.refers_to_child && variant.template_id == id) {
                    base = i;
                }
            }
        }
    }
    // A variant can be shown if it has a template of its own or if the child it refers to exists
    // at or after `base`.
    auto usable = [&](const LOD_VARIANT& variant) {
        if (OwnTemplateOf(variant) != nullptr) {
            return true;
        }
        return variant.refers_to_child && FindChild(root, base, variant.template_id) >= 0;
    };
    // The sorted order carries over to `levels`, and `SelectLevel` depends on it, since it scans
    // the thresholds from the back.
    for (int sorted : table->sorted) {
        const CLOD& table_level = table->levels[static_cast<size_t>(sorted)];
        LOD_API level;
        level.distance = table_level.distance;
        for (int v = 0; v < table_level.GetCount(); ++v) {
            const LOD_VARIANT& table_variant = table_level.variants[static_cast<size_t>(v)];
            if (!usable(table_variant)) {
                continue;
            }
            auto made = std::make_unique<LOD_VARIANT_API>();
            made->fade_time = table_variant.fade_time;
            // A parameter variant covers all base children with changed curves; a child variant
            // shows the single child it refers to. `sorted` and `v` are passed on as table
            // positions because skipped entries shift the positions in `levels`.
            if (OwnTemplateOf(table_variant) != nullptr) {
                made->first_child = 0;
                made->child_count = base;
                made->CreateCompiSystem(root, base, sorted, v);
            } else {
                made->first_child = FindChild(root, base, table_variant.template_id);
                made->child_count = 1;
            }
            level.variants.push_back(std::move(made));
        }
        // A level without a usable variant is left out, so the level before it stays shown across
        // that distance.
        if (level.variants.empty()) {
            continue;
        }
        // Level 0 is added only once there is a real level to put behind it, so the count ends at
        // 0 or at 2 and more. It keeps the defaults: distance 0, fade time 0, first child 0 and no
        // compiled sets.
        if (levels.empty()) {
            LOD_API first;
            auto own = std::make_unique<LOD_VARIANT_API>();
            own->child_count = base;
            first.variants.push_back(std::move(own));
            levels.push_back(std::move(first));
        }
        levels.push_back(std::move(level));
    }
}

// Child ranges are copied as plain indices, so the duplicate must have its children in the same
// order as the source's compound.
LODS_API::LODS_API(const LODS_API& source, CKyrelEmitter* root) {
    InstallLevelFade();
    for (const LOD_API& from : source.levels) {
        LOD_API level;
        level.distance = from.distance;
        for (const std::unique_ptr<LOD_VARIANT_API>& variant : from.variants) {
            auto made = std::make_unique<LOD_VARIANT_API>();
            made->fade_time = variant->fade_time;
            made->first_child = variant->first_child;
            made->child_count = variant->child_count;
            made->CopyCompiSystem(*variant, root);
            level.variants.push_back(std::move(made));
        }
        levels.push_back(std::move(level));
    }
}

// The object must come from `new`, and the caller must not use its pointer after giving up its
// reference.
void LODS_API::DecReference() {
    if (--reference_count == 0) {
        delete this;
    }
}

int LODS_API::SelectLevel(float distance) const {
    int level = GetLevelCount() - 1;
    // The comparison is strict, so a distance equal to a threshold reaches that level. With
    // thresholds 0, 10 and 50, a distance of 30 gives level 1 and 50 gives level 2.
    while (level >= 0 && distance < levels[static_cast<size_t>(level)].distance) {
        --level;
    }
    return level;
}

int LODS_API::SelectSubLevel(int level) const {
    if (level < 0 || level >= GetLevelCount()) {
        return 0;
    }
    const int count = levels[static_cast<size_t>(level)].GetVariantCount();
    // With no choice to make, the random generator is left untouched.
    if (count < 2) {
        return 0;
    }
    // Despite the `const`, this advances the state of `std::rand` and reseeds the library's
    // generator.
    SetRndIndex(static_cast<unsigned int>(std::rand()));
    return GetRndInt(0, count - 1);
}

LOD_VARIANT_API* LODS_API::GetVariant(int level, int variant) const {
    // The range check also covers `kNone`, which is how `Current` and `Next` come to return null
    // when no level is set.
    if (level < 0 || level >= GetLevelCount()) {
        return nullptr;
    }
    const LOD_API& at = levels[static_cast<size_t>(level)];
    return variant >= 0 && variant < at.GetVariantCount() ? at.variants[static_cast<size_t>(variant)].get() : nullptr;
}

// The caller sets `next_level` and `next_variant` first. On return either the switch is complete
// and they are `kNone` again, or `remaining` is above 0 and `UpdateLevel` has to carry the fade to
// its end.
void LODS_API::SwitchLevel(LOD_DATA* state, CKyrelEmitter* root) {
    LOD_VARIANT_API* next = state->Next();
    if (next == nullptr) {
        state->next_level = LOD_DATA::kNone;
        state->next_variant = LOD_DATA::kNone;
        return;
    }
    const int n = root->GetEmitterCount();
    // All children go off first; the steps below turn on those of the new and the old variant, so
    // a child that belongs to neither stays off.
    for (int i = 0; i < n; ++i) {
        root->GetEmitter(i)->active = false;
    }
    state->remaining = next->fade_time;
    // Only parameter variants have compiled sets, so the set count tells the two kinds apart.
    const bool parameter_variant = next->GetSetCount() > 0;
    const LOD_VARIANT_API* base = state->levels->GetVariant(0, 0);
    const LOD_VARIANT_API& range = parameter_variant && base != nullptr ? *base : *next;
    // The time the root has run since its warm-up, never below 0. Each child is placed at its own
    // warm-up time plus this: root time 5, root warm-up 2 and child warm-up 1 give 4.
    const double since_warm_up = std::max(0.0, root->time - root->warm_up_time);
    for (int i = range.first_child; i < range.first_child + range.child_count && i < n; ++i) {
        CKyrelEmitter* child = root->GetEmitter(i);
        child->active = true;
        // A new child starts invisible, and its weight is raised below or by the fade. Without
        // this it would show at full strength for the first frame of a fade.
        child->level_weight = 0.0f;
        const double t = child->warm_up_time + since_warm_up;
        child->SetUpdatePosition2(t);
        if (child->IsRestart() && t != 0.0) {
            child->UpdateInterpolation2(0.0);
        }
    }
    // Back at level 0, the leaves may still point at a parameter variant's compiled sets, so they
    // are returned to their own.
    if (!parameter_variant && state->next_level == 0) {
        for (int i = 0; i < next->child_count && i < n; ++i) {
            if (CKyrelEmitter* leaf = root->GetEmitter(i)->GetFirstLeaf()) {
                TakeOwnCurves(*leaf);
            }
        }
    } else if (parameter_variant) {
        for (int i = 0; i < next->GetSetCount() && i < n; ++i) {
            CKyrelEmitter* child = root->GetEmitter(i);
            CKyrelEmitter* leaf = child->GetFirstLeaf();
            CCompiSystem* compiled = next->GetSet(i);
            if (leaf != nullptr && compiled != nullptr) {
                leaf->current_compiled = compiled;
                PointSets(*leaf, compiled, next->GetTemplate(i));
            }
            // The base children stay at full weight because their values fade instead. If the old
            // variant shows other children, `UpdateLevel` sets the weights from its next call on.
            child->level_weight = 1.0f;
        }
    }
    LOD_VARIANT_API* current = state->Current();
    // With nothing shown before there is nothing to fade from, so the first level appears at once.
    if (current == nullptr) {
        state->remaining = 0.0;
    } else {
        // The old variant's children were switched off above with the rest. They come back at full
        // weight to be faded out, and where both variants share the base children this also undoes
        // the weight of 0.
        for (int i = current->first_child; i < current->first_child + current->child_count && i < n; ++i) {
            CKyrelEmitter* child = root->GetEmitter(i);
            child->active = true;
            child->level_weight = 1.0f;
        }
        // Level 0 brings no fade time of its own, so the time of the variant being left applies.
        if (state->next_level == 0) {
            state->remaining = current->fade_time;
        }
        if (state->remaining != 0.0) {
            return;
        }
    }
    // At once: what the old variant showed and the new one does not show goes, as at the end of a fade.
    if (current != nullptr) {
        for (int i = current->first_child; i < current->first_child + current->child_count && i < n; ++i) {
            if (!next->Shows(i)) {
                CKyrelEmitter* child = root->GetEmitter(i);
                child->active = false;
                child->level_weight = 1.0f;
                ClearParticles(*child);
            }
        }
    }
    for (int i = next->first_child; i < next->first_child + next->child_count && i < n; ++i) {
        CKyrelEmitter* child = root->GetEmitter(i);
        child->active = true;
        child->level_weight = 1.0f;
    }
    // From here the new level counts as shown, and clearing the next one lets
    // `UpdateLevelOfDetail` start another switch.
    state->current_level = state->next_level;
    state->current_variant = state->next_variant;
    state->next_level = LOD_DATA::kNone;
    state->next_variant = LOD_DATA::kNone;
}

void LODS_API::UpdateLevel(LOD_DATA* state, CKyrelEmitter* root, double dt) {
    // Only a fade under way has anything to do.
    if (state->remaining <= 0.0 || state->next_level == LOD_DATA::kNone) {
        return;
    }
    LOD_VARIANT_API* current = state->Current();
    LOD_VARIANT_API* next = state->Next();
    if (next == nullptr) {
        state->next_level = LOD_DATA::kNone;
        state->next_variant = LOD_DATA::kNone;
        state->remaining = 0.0;
        return;
    }
    // Equal first children mean that both variants show the base children, or both the same child;
    // then no child has to be hidden or reweighted.
    const bool same = current != nullptr && current->first_child == next->first_child;
    const int n = root->GetEmitterCount();
    state->remaining -= dt * kMillisecond;
    if (state->remaining <= 0.0) {
        if (!same) {
            for (int i = current != nullptr ? current->first_child : 0;
                 current != nullptr && i < current->first_child + current->child_count && i < n; ++i) {
                // A child both variants show keeps its particles; the others are switched off and
                // emptied. Their weight returns to 1, so no faded value is left for the next time
                // they show.
                if (!next->Shows(i)) {
                    CKyrelEmitter* child = root->GetEmitter(i);
                    child->active = false;
                    child->level_weight = 1.0f;
                    ClearParticles(*child);
                }
            }
            for (int i = next->first_child; i < next->first_child + next->child_count && i < n; ++i) {
                root->GetEmitter(i)->level_weight = 1.0f;
            }
        }
        state->current_level = state->next_level;
        state->current_variant = state->next_variant;
        state->next_level = LOD_DATA::kNone;
        state->next_variant = LOD_DATA::kNone;
        state->remaining = 0.0;
        return;
    }
    if (same) {
        // The compiled values fade, in the evaluation of each base child.
        return;
    }
    // This must pick the same duration that `SwitchLevel` put into `remaining`, or the weights
    // would not start at 0 and 1.
    const double fade = next->fade_time != 0.0f ? next->fade_time : (current != nullptr ? current->fade_time : 0.0f);
    // The old variant's share. With a fade of 2 s and 0.5 s remaining, w is 0.25: the old children
    // are at 0.25 and the new ones at 0.75.
    const auto w = static_cast<float>(fade > 0.0 ? state->remaining / fade : 0.0);
    for (int i = next->first_child; i < next->first_child + next->child_count && i < n; ++i) {
        root->GetEmitter(i)->level_weight = 1.0f - w;
    }
    if (current != nullptr) {
        for (int i = current->first_child; i < current->first_child + current->child_count && i < n; ++i) {
            root->GetEmitter(i)->level_weight = w;
        }
    }
}

// With no current level, the next switch completes at once instead of fading. The children's flags
// and weights are not touched here; that switch sets them.
void LOD_DATA::Restart() {
    current_level = kNone;
    current_variant = kNone;
    next_level = kNone;
    next_variant = kNone;
    remaining = 0.0;
}

LOD_VARIANT_API* LOD_DATA::Current() const {
    return levels != nullptr ? levels->GetVariant(current_level, current_variant) : nullptr;
}

LOD_VARIANT_API* LOD_DATA::Next() const {
    return levels != nullptr ? levels->GetVariant(next_level, next_variant) : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The emitter's side.

void CKyrelEmitter::SetDataLOD(CLODs* table) {
    ClearDataLOD();
    // The new levels start with one reference. `LOD_DATA` takes it over and gives it back in its
    // destructor; if there are too few levels, it is given up here, which deletes them.
    auto* made = new LODS_API(this, table);
    if (made->GetLevelCount() > 1) {
        lod_state = new LOD_DATA(made);
    } else {
        made->DecReference();
    }
    for (int i = 0; i < GetEmitterCount(); ++i) {
        if (CKyrelEmitter* leaf = GetEmitter(i)->GetFirstLeaf()) {
            if (CDimensionSystem* sets = leaf->GetDimensionSystem()) {
                // Done whether or not there are levels: each particle set starts on the tables of
                // its own particle type.
                for (CDimension* set : sets->sets) {
                    set->SetRedCompi(set->particles);
                }
            }
        }
    }
}

void CKyrelEmitter::ClearDataLOD() {
    if (lod_state == nullptr) {
        return;
    }
    // The emitters go back to their own curves and tables before the variants' go.
    for (int i = 0; i < GetEmitterCount(); ++i) {
        if (CKyrelEmitter* leaf = GetEmitter(i)->GetFirstLeaf()) {
            TakeOwnCurves(*leaf);
        }
    }
    // `lod_state` is null before the destructor runs, so nothing that looks at it meanwhile finds
    // a state being destroyed. Deleting it drops the reference to the levels.
    delete std::exchange(lod_state, nullptr);
}

void CKyrelEmitter::RestartLevels() {
    if (lod_state != nullptr) {
        lod_state->Restart();
    }
}

void CKyrelEmitter::UpdateLevelOfDetail(double dt) {
    LOD_DATA* state = lod_state;
    if (state == nullptr) {
        return;
    }
    // Distance is measured from this emitter's position to the root's copy of the camera position.
    const KP_VECTOR3& camera_position = GetRoot()->camera_copy.position;
    // In float, like every length the library takes: a distance just short of a threshold in float stays short
    // of it.
    const float distance = Length(CPointVector3(x - camera_position.x, y - camera_position.y, z - camera_position.z));
    const int level = state->levels->SelectLevel(distance);
    // Level 0 starts at distance 0, so some level is always reached; -1 would show nothing and is never chosen.
    if (level == LOD_DATA::kNone || level == state->current_level || level == state->next_level ||
        state->next_level != LOD_DATA::kNone) {
        LODS_API::UpdateLevel(state, this, dt);
        return;
    }
    // The variant is drawn only when a switch starts, so a level keeps it for as long as it is
    // shown.
    state->next_variant = state->levels->SelectSubLevel(level);
    state->next_level = level;
    LODS_API::SwitchLevel(state, this);
}

void CKyrelEmitter::ResetLevelsForWarmUp() {
    LOD_DATA* state = lod_state;
    if (state == nullptr) {
        return;
    }
    // With no current level, the switch below goes to level 0 without a fade, whatever was shown
    // before. Level 0 and its variant 0 exist whenever there is a state, since one is only made
    // for more than one level.
    state->current_level = LOD_DATA::kNone;
    state->current_variant = LOD_DATA::kNone;
    state->next_level = 0;
    state->next_variant = 0;
    state->remaining = 0.0;
    LODS_API::SwitchLevel(state, this);
}

void CKyrelEmitter::DuplicateLevels(const CKyrelEmitter& source) {
    // This emitter's own levels go before the source's are read, so `source` must be a different
    // emitter.
    ClearDataLOD();
    if (source.lod_state == nullptr || source.lod_state->levels == nullptr) {
        return;
    }
    // Only the levels are duplicated. The new state starts with no level shown, whatever the
    // source shows or fades at the time.
    lod_state = new LOD_DATA(new LODS_API(*source.lod_state->levels, this));
    for (int i = 0; i < GetEmitterCount(); ++i) {
        if (CKyrelEmitter* leaf = GetEmitter(i)->GetFirstLeaf()) {
            if (CDimensionSystem* sets = leaf->GetDimensionSystem()) {
                for (CDimension* set : sets->sets) {
                    set->SetRedCompi(set->particles);
                }
            }
        }
    }
}

}  // namespace Quenvaro
