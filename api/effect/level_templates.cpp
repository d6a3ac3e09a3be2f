/*
 * Registers how item code makes, copies and releases emitter templates, and builds the
 * switched-off template that a level variant owns. The new template mirrors the source's particle
 * types in order and by ID, so a type can be matched with its counterpart. The makers have to be
 * in place before a variant holds a template.
 */
#include "effect/level_templates.h"

#include "effect/emitter_template.h"
#include "items/item_part_makers.h"
#include "items/level_of_detail.h"

namespace Quenvaro {

void InstallTemplatePartMakers() {
    ItemPartMakers makers = GetItemPartMakers();
    makers.new_template = []() -> CItem2* { return new CParticleSystemLib(); };
    makers.copy_template = [](const CItem2& source) -> CItem2* {
        auto* copy = new CParticleSystemLib();
        // Own templates are made by these makers alone, so the source is a template.
        *copy = static_cast<const CParticleSystemLib&>(source);
        return copy;
    };
    makers.release_template = [](CItem2* level_template) {
        auto* released = static_cast<CParticleSystemLib*>(level_template);
        // A count of 2 drops to 1 and the template lives on; a count of 1 drops to 0 and it is
        // deleted.
        if (--released->reference_count < 1) {
            delete released;
        }
    };
    SetItemPartMakers(makers);
}

void CreateLevelTemplate(LOD_VARIANT& variant, CParticleSystemLib& source) {
    // The variant lets go of its template, and copies it, through the makers: they must be there before it
    // holds one.
    if (!GetItemPartMakers().HasTemplates()) {
        InstallTemplatePartMakers();
    }
    auto* own = new CParticleSystemLib();
    for (int i = 0; i < CParticleSystemLib::kParamCount; ++i) {
        if (CParamLib* curve = own->GetParam(i)) {
            curve->SetEnable(false);
        }
    }
    // Must precede the loop: AddParticlesToLevelTemplate reaches the new template through the
    // variant and would otherwise answer null, which the loop dereferences.
    variant.SetSys(own);
    for (int i = 0; i < source.GetParticlesCount(); ++i) {
        CParticlesLib* type = source.GetParticles(i);
        AddParticlesToLevelTemplate(variant, -1, *type)->id = type->id;
    }
}

CParticlesLib* AddParticlesToLevelTemplate(LOD_VARIANT& variant, int index, CParticlesLib& type) {
    auto* own = static_cast<CParticleSystemLib*>(variant.own_template);
    if (own == nullptr) {
        return nullptr;
    }
    CParticlesLib* added = own->AddParticles(index);
    for (int i = 0; i < CParticlesLib::kCurveCount; ++i) {
        CParamLib* target = added->GetParam(i);
        const CParamLib* curve = type.GetParam(i);
        if (target != nullptr && curve != nullptr) {
            *target = *curve;
            // Follows the assignment, because the copied curve may arrive switched on.
            target->SetEnable(false);
        }
    }
    return added;
}

}  // namespace Quenvaro
