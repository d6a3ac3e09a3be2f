#include "bridge/particle_lock.h"

#include "emitter/kyrel_emitter.h"
#include "particles/work_context.h"

namespace Quenvaro {

bool ParticleLock::IsHeldOn(const CKyrelEmitter* target) const {
    if (emitter == nullptr || target == nullptr) {
        return false;
    }
    return emitter == target || emitter->parent == target;
}

void ParticleLock::Forget() {
    // The work context must not keep pointing into an emitter that is deleted next.
    Context& context = GetContext();
    if (emitter != nullptr && context.active_locker == emitter->current_locker) {
        context.active_locker = nullptr;
    }
    emitter = nullptr;
    particles = nullptr;
    dimension = nullptr;
}

ParticleLock& GetParticleLock() {
    static ParticleLock lock;
    return lock;
}

}  // namespace Quenvaro
