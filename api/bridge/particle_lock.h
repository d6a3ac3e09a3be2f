#pragma once

namespace Quenvaro {

class CDimension;
class CKyrelEmitter;
class CParticlesLib;

/// The host's particle-type lock: the one particle type of one emitter that the host walks and changes.
/// There is at most one; the emitter's own locker holds the walk.
struct ParticleLock {
    CKyrelEmitter* emitter = nullptr;
    CParticlesLib* particles = nullptr;
    CDimension* dimension = nullptr;

    bool IsHeld() const { return emitter != nullptr; }
    /// Whether the lock is held on `target` or on one of its children.
    bool IsHeldOn(const CKyrelEmitter* target) const;
    /// Forgets the lock without ending the emitter's walk: its emitter is going away.
    void Forget();
};

ParticleLock& GetParticleLock();

}  // namespace Quenvaro
