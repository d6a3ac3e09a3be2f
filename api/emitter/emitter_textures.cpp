// The textures of the locked particle type as the host sees them, and the stamp by which a render preparation
// knows whether the emitter it drew is still the one it drew.

#include <cstdint>
#include <memory>

#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "materials/material.h"
#include "materials/material_link.h"
#include "materials/texture_record.h"

namespace Quenvaro {

namespace {

// The particle type of the current locker, when the emitter has a template and a type is locked.
CParticlesLib* LockedType(CKyrelEmitter& emitter) {
    if (emitter.particle_system == nullptr || emitter.current_locker == nullptr) {
        return nullptr;
    }
    return emitter.current_locker->particles;
}

// Frame `frame` of texture group `texture` of the locked type, or null.
KYREL_TEXTURE* FrameRecord(CKyrelEmitter& emitter, int texture, int frame) {
    CParticlesLib* type = LockedType(emitter);
    if (type == nullptr || frame < 0 || frame >= type->material.GetFrameCount(texture)) {
        return nullptr;
    }
    KYREL_TEXTURE* first = type->material.GetTexturePtr(texture);
    return first != nullptr ? first + frame : nullptr;
}

}  // namespace

int CKyrelEmitter::GetTexture(int layer, int frame, KYREL_TEXTURE* out) {
    CParticlesLib* type = LockedType(*this);
    const CMaterial* material = type != nullptr ? type->material.GetMaterial() : nullptr;
    if (material == nullptr || out == nullptr) {
        return -2;
    }
    return material->GetTextureMain(layer, frame, out);
}

int CKyrelEmitter::GetTextureCount(int layer) {
    CParticlesLib* type = LockedType(*this);
    const CMaterial* material = type != nullptr ? type->material.GetMaterial() : nullptr;
    return material != nullptr ? material->GetTextureMainCount(layer) : 0;
}

unsigned int CKyrelEmitter::GetTextureID(int texture, int frame) {
    const KYREL_TEXTURE* record = FrameRecord(*this, texture, frame);
    return record != nullptr ? static_cast<unsigned int>(record->atlas_index) : 0u;
}

void CKyrelEmitter::SetTextureID(unsigned int id, int texture, int frame) {
    KYREL_TEXTURE* record = FrameRecord(*this, texture, frame);
    if (record != nullptr) {
        record->atlas_index = static_cast<int>(id);
    }
}

void CKyrelEmitter::InvalidateRenderPreparation() {
    // A folder's preparation gathers its leaves, so a leaf that changes voids what was prepared of the
    // folder, and a folder that changes has changed its leaves.
    for (CKyrelEmitter* emitter = parent; emitter != nullptr; emitter = emitter->parent) {
        emitter->render_generation = NextRenderGeneration();
    }
    InvalidateRenderPreparationOfTree();
}

void CKyrelEmitter::InvalidateRenderPreparationOfTree() {
    render_generation = NextRenderGeneration();
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        child->InvalidateRenderPreparationOfTree();
    }
}

uint64_t CKyrelEmitter::NextRenderGeneration() {
    // 64 bits never wrap in practice; 0 is left for "never prepared".
    static uint64_t last = 0;
    return ++last;
}

}  // namespace Quenvaro
