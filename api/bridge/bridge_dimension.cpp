#include "bridge/bridge_dimension.h"

#include <algorithm>

#include "bridge/emitter_access.h"
#include "particles/particle_system.h"

namespace Quenvaro {

CDimensionCopy::CDimensionCopy() = default;
CDimensionCopy::~CDimensionCopy() = default;

int CBridgeDimension::CopyDimensionTo(int emitter) {
    CKyrelEmitter* source = FindEmitter(emitter);
    if (source == nullptr) {
        return kResultError;
    }
    auto snapshot = std::make_unique<CDimensionCopy>();
    const int count = source->GetEmitterCount();
    snapshot->leaves.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter& leaf = *source->GetEmitter(i);
        CDimensionCopy::Leaf& kept = snapshot->leaves[static_cast<size_t>(i)];
        if (CDimensionSystem* sets = leaf.GetDimensionSystem()) {
            kept.particles = std::make_unique<CDimensionSystem>();
            kept.particles->Copy(sets, false, 0.0f, 0.0f);
        }
        kept.angle = leaf.angle;
        kept.time = leaf.time;
    }
    return copies_.Add(std::move(snapshot));
}

int CBridgeDimension::CopyDimensionFrom(int snapshot, int emitter) {
    CDimensionCopy* copy = copies_.Get(snapshot);
    CKyrelEmitter* target = FindEmitter(emitter);
    if (copy == nullptr || target == nullptr) {
        return kResultError;
    }
    const int count = std::min(copy->GetCount(), target->GetEmitterCount());
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter& leaf = *target->GetEmitter(i);
        const CDimensionCopy::Leaf& kept = copy->leaves[static_cast<size_t>(i)];
        CDimensionSystem* sets = leaf.GetDimensionSystem();
        if (sets != nullptr && kept.particles != nullptr) {
            sets->Copy(kept.particles.get(), false, 0.0f, 0.0f);
        }
        // The angle is the emitter's own again, so it turns the emitter only, never its particles.
        const bool direction_mode = leaf.GetEmitterDirectionMode();
        leaf.SetEmitterDirectionMode(true);
        leaf.SetEmitterDirection(kept.angle);
        leaf.SetEmitterDirectionMode(direction_mode);
        leaf.SetUpdatePosition2(kept.time);
        if (sets != nullptr && leaf.IsInterpolationMode()) {
            sets->CopyParticlesToInterpolation();
        }
    }
    return kResultSuccess;
}

}  // namespace Quenvaro
