/*
 * Answers the atlas builder's questions about registered emitters, each by handle, and passes its
 * rebuild and delete requests on to them. Each call looks the emitter up afresh through `Find`,
 * and those about one leaf go through `FindLeaf`, so nothing is remembered between calls. A handle
 * or index that leads nowhere gives false, 0 or null instead of an error. `InstallAtlasEmitters`
 * hands the one view object to the texture list.
 */
#include "bridge/atlas_emitter_view.h"

#include "bridge/api_data.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"

namespace Quenvaro {

namespace {

// The texture list is given this object's address, so it has static storage and not the lifetime
// of a registry.
CAtlasEmitterView atlas_emitter_view;

}  // namespace

CKyrelEmitter* CAtlasEmitterView::Find(int handle) const {
    const CBridgeEmitter* registry = GetApiData().GetBridgeEmitter();
    return registry != nullptr ? registry->GetEmitter(handle) : nullptr;
}

// A leaf emitter counts as its own leaf 0. A folder with 3 children takes 0 to 2, and 3 gives
// null.
CKyrelEmitter* CAtlasEmitterView::FindLeaf(int handle, int leaf) const {
    CKyrelEmitter* emitter = Find(handle);
    if (emitter == nullptr || leaf < 0) {
        return nullptr;
    }
    if (emitter->IsLeaf()) {
        return leaf == 0 ? emitter : nullptr;
    }
    if (leaf >= static_cast<int>(emitter->children.size())) {
        return nullptr;
    }
    return emitter->children[static_cast<size_t>(leaf)].get();
}

// Appends to `out` without emptying it. Children have handles of their own in the registry, so
// they are left out by their parent.
void CAtlasEmitterView::GetTopLevelHandles(std::vector<int>& out) const {
    const CBridgeEmitter* registry = GetApiData().GetBridgeEmitter();
    if (registry == nullptr) {
        return;
    }
    registry->ForEach([&](int handle, const CKyrelEmitter& emitter) {
        if (emitter.parent == nullptr) {
            out.push_back(handle);
        }
    });
}

bool CAtlasEmitterView::Exists(int handle) const {
    return Find(handle) != nullptr;
}

// False for a child and for an unknown handle alike; `Exists` tells the two apart.
bool CAtlasEmitterView::IsTopLevel(int handle) const {
    const CKyrelEmitter* emitter = Find(handle);
    return emitter != nullptr && emitter->parent == nullptr;
}

bool CAtlasEmitterView::IsFolder(int handle) const {
    const CKyrelEmitter* emitter = Find(handle);
    return emitter != nullptr && !emitter->IsLeaf();
}

uint32_t CAtlasEmitterView::GetFileId(int handle) const {
    const CKyrelEmitter* emitter = Find(handle);
    return emitter != nullptr ? static_cast<uint32_t>(emitter->id_addend) : 0;
}

bool CAtlasEmitterView::HasStaticAtlas(int handle) const {
    const CKyrelEmitter* emitter = Find(handle);
    return emitter != nullptr && emitter->static_atlas;
}

int CAtlasEmitterView::GetLeafCount(int handle) const {
    const CKyrelEmitter* emitter = Find(handle);
    if (emitter == nullptr) {
        return 0;
    }
    // Counts the way `FindLeaf` indexes, so every index below this count is accepted there.
    return emitter->IsLeaf() ? 1 : static_cast<int>(emitter->children.size());
}

const void* CAtlasEmitterView::GetTemplate(int handle, int leaf) const {
    CKyrelEmitter* emitter = FindLeaf(handle, leaf);
    return emitter != nullptr ? emitter->GetParticleSystem() : nullptr;
}

// 0 also stands for a bad handle, a bad leaf and a leaf without a particle system.
int CAtlasEmitterView::GetTemplateReferences(int handle, int leaf) const {
    CKyrelEmitter* emitter = FindLeaf(handle, leaf);
    const CParticleSystemLib* system = emitter != nullptr ? emitter->GetParticleSystem() : nullptr;
    return system != nullptr ? system->reference_count : 0;
}

int CAtlasEmitterView::GetParticleTypeCount(int handle, int leaf) const {
    CKyrelEmitter* emitter = FindLeaf(handle, leaf);
    const CParticleSystemLib* system = emitter != nullptr ? emitter->GetParticleSystem() : nullptr;
    return system != nullptr ? system->GetParticlesCount() : 0;
}

CMaterialLink* CAtlasEmitterView::GetMaterialLink(int handle, int leaf, int type) const {
    CKyrelEmitter* emitter = FindLeaf(handle, leaf);
    CParticleSystemLib* system = emitter != nullptr ? emitter->GetParticleSystem() : nullptr;
    if (system == nullptr || type < 0 || type >= system->GetParticlesCount()) {
        return nullptr;
    }
    // The link lies inside the particle type, so the pointer is good only as long as that type
    // lives.
    CParticlesLib* particles = system->GetParticles(type);
    return particles != nullptr ? &particles->material : nullptr;
}

void CAtlasEmitterView::RebuildRenderPrograms(int handle) {
    if (CKyrelEmitter* emitter = Find(handle)) {
        // Built programs are rebuilt in place, so that duplicates sharing them follow; unbuilt ones are built.
        emitter->RebuildRenderChanges();
        emitter->CreateRenderChanges();
    }
}

void CAtlasEmitterView::DeleteAtlas(int page) {
    // The emitters are gathered first and handed over in one call, so no atlas is deleted while
    // the registry is being walked.
    std::vector<CKyrelEmitter*> top_level;
    if (const CBridgeEmitter* registry = GetApiData().GetBridgeEmitter()) {
        registry->ForEach([&](int, CKyrelEmitter& emitter) {
            if (emitter.parent == nullptr) {
                top_level.push_back(&emitter);
            }
        });
    }
    CKyrelEmitter::DeleteAtlasOnce(top_level, page);
}

void InstallAtlasEmitters() {
    SetAtlasEmitters(&atlas_emitter_view);
}

}  // namespace Quenvaro
