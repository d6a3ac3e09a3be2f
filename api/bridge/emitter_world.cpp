#include "bridge/emitter_world.h"

#include "bridge/api_data.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "particles/particle_system.h"

namespace Quenvaro {

namespace {

constexpr int kNotFound = -1;

}  // namespace

void GetParticlesID_Local(CKyrelEmitter& emitter, unsigned type_id, bool magnet, const CParticleSystemLib* own,
                          int& emitter_handle, int& type_index) {
    emitter_handle = kNotFound;
    type_index = kNotFound;
    const int count = emitter.IsLeaf() ? 1 : static_cast<int>(emitter.children.size());
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter& visited = emitter.IsLeaf() ? emitter : *emitter.children[static_cast<size_t>(i)];
        CParticleSystemLib* system = visited.GetParticleSystem();
        if (system == nullptr || system->target_exclusion) {
            continue;
        }
        for (int index = 0; index < system->GetParticlesCount(); ++index) {
            CParticlesLib* type = system->GetParticles(index);
            if (type == nullptr || type->id != type_id) {
                continue;
            }
            const int refusal = magnet ? type->MaybeMagnet() : type->MaybeEmitter(own);
            if (refusal == 0) {
                emitter_handle = visited.handle;
                type_index = index;
            }
            return;
        }
    }
}

CDimensionSystem* CBridgeEmitterWorld::FindParticleSets(int handle) {
    CKyrelEmitter* emitter = GetApiData().GetBridgeEmitter()->GetEmitter(handle);
    return emitter != nullptr ? emitter->GetDimensionSystem() : nullptr;
}

void CBridgeEmitterWorld::FindParticleTypeById(CDimensionSystem* searcher, unsigned type_id, bool magnet,
                                               int& emitter_handle, int& type_index) {
    emitter_handle = kNotFound;
    type_index = kNotFound;
    if (searcher == nullptr || searcher->emitter == nullptr) {
        return;
    }
    CKyrelEmitter& own = *searcher->emitter;
    const CParticleSystemLib* own_template = searcher->particle_system;
    // A type found but not allowed to serve counts as none found: the search goes on further out.
    GetParticlesID_Local(own, type_id, magnet, own_template, emitter_handle, type_index);
    if (emitter_handle == kNotFound && own.parent != nullptr) {
        GetParticlesID_Local(*own.parent, type_id, magnet, own_template, emitter_handle, type_index);
    }
    if (emitter_handle != kNotFound) {
        return;
    }
    const bool searching_3d = own.GetRoot()->Is3d();
    GetApiData().GetBridgeEmitter()->ForEach([&](int, CKyrelEmitter& candidate) {
        if (emitter_handle != kNotFound || candidate.GetParticleSystem() == nullptr ||
            candidate.Is3d() != searching_3d) {
            return;
        }
        GetParticlesID_Local(candidate, type_id, magnet, own_template, emitter_handle, type_index);
    });
}

}  // namespace Quenvaro
