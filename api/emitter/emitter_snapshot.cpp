#include <vector>

#include "emitter/kyrel_emitter.h"
#include "foundation/stream.h"
#include "particles/particle_system.h"

namespace Quenvaro {

namespace {

/// Keeps the physics objects an emitter lets go of registered for as long as it lives.
class ReleaseHeld {
public:
    explicit ReleaseHeld(CKyrelEmitter& emitter) : emitter_(emitter) { emitter_.particle_set_load = false; }
    ReleaseHeld(const ReleaseHeld&) = delete;
    ReleaseHeld& operator=(const ReleaseHeld&) = delete;
    ~ReleaseHeld() { emitter_.particle_set_load = true; }

private:
    CKyrelEmitter& emitter_;
};

}  // namespace

void CKyrelEmitter::CopyDimensionSystemTo(CDimensionSystem* target) {
    if (particle_sets == nullptr || target == nullptr) {
        return;
    }
    target->Copy(particle_sets.get(), true, 0.0f, 0.0f);
}

bool CKyrelEmitter::CopyDimensionSystemFrom(CDimensionSystem* source) {
    CDimensionSystem* own = particle_sets.get();
    if (own == nullptr || source == nullptr || source == own || source->GetCount() != own->GetCount()) {
        return false;
    }
    // The particles go through the snapshot stream: the copy may come from another emitter of the same
    // effect, which may be gone with its template by now, so nothing of it but its particles is touched, and
    // the sets, bound to this emitter's template, check what they take as they do for a saved state.
    std::vector<CDimension*> linked_for_the_copy;
    for (int i = 0; i < own->GetCount(); ++i) {
        CDimension& from = *source->GetDimension(i);
        const CDimension* own_parent = own->GetDimension(i)->parent_set;
        if (from.parent_set == nullptr && own_parent != nullptr) {
            // A parent type that follows its child was not linked in the copy: its particles hang on nothing,
            // but the record still has the parent slots the sets expect.
            from.parent_set = source->GetDimension(own->IndexOf(own_parent));
            linked_for_the_copy.push_back(&from);
        }
    }
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    source->SaveToStream(stream, false);
    for (CDimension* from : linked_for_the_copy) {
        from->parent_set = nullptr;
    }
    stream.ChangeMode(kStreamRead);
    // The obstacles and winds the old particles held stay registered while the sets empty: the rebuilt events
    // take the same objects up again, with whatever the host has done to them.
    bool taken = false;
    {
        ReleaseHeld keep(*this);
        taken = own->LoadFromStream(stream, false);
    }
    // Emptying the sets turned the file's events and attachments off; they come back as after a state load.
    RebuildParticleEvents();
    RestartInterpolation();
    return taken;
}

}  // namespace Quenvaro
