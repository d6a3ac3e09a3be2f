/*
 * Puts an emitter's particles aside, leaf by leaf, and gives them back later. `CopyDimensionTo`
 * stores each leaf's particle sets with their type IDs, angle and time under a new handle;
 * `CopyDimensionFrom` compares the type IDs and then restores time, angle and particles in that
 * order. The snapshot is only read, so it can be given back more than once.
 */
#include "bridge/bridge_dimension.h"

#include <algorithm>

#include "bridge/emitter_access.h"
#include "effect/particle_type.h"
#include "particles/particle_system.h"

namespace Quenvaro {

namespace {

// A set without a type still adds a 0, so that IDs and sets keep the same positions.
std::vector<uint32_t> TypeIds(CKyrelEmitter& leaf) {
    std::vector<uint32_t> ids;
    CDimensionSystem* sets = leaf.GetDimensionSystem();
    for (int i = 0; sets != nullptr && i < sets->GetCount(); ++i) {
        const CParticlesLib* type = sets->GetDimension(i)->particles;
        ids.push_back(type != nullptr ? type->id : 0u);
    }
    return ids;
}

}  // namespace

// Defined here and not in the header, where `CDimensionSystem` is only declared and could not be
// deleted.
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
        if (leaf.GetDimensionSystem() != nullptr) {
            kept.particles = std::make_unique<CDimensionSystem>();
            leaf.CopyDimensionSystemTo(kept.particles.get());
            kept.type_ids = TypeIds(leaf);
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
    int result = kResultSuccess;
    // With 3 leaves in the snapshot and 5 in the emitter, the first 3 are restored and the other 2
    // stay untouched.
    const int count = std::min(copy->GetCount(), target->GetEmitterCount());
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter& leaf = *target->GetEmitter(i);
        const CDimensionCopy::Leaf& kept = copy->leaves[static_cast<size_t>(i)];
        // Tested before anything changes, so a leaf that does not match keeps its state while the
        // following leaves are still restored. A leaf saved without particle sets passes and gets
        // only its time and angle.
        if (kept.particles != nullptr && (leaf.GetDimensionSystem() == nullptr || TypeIds(leaf) != kept.type_ids)) {
            result = kResultError;
            continue;
        }
        // The jump comes first: a start still pending would otherwise empty the sets just restored.
        leaf.SetUpdatePosition2(kept.time);
        // The turn comes before the particles: it carries round the particles that are about to go, while those
        // of the snapshot already stand as they stood at its angle.
        const bool direction_mode = leaf.GetEmitterDirectionMode();
        leaf.SetEmitterDirectionMode(true);
        leaf.SetEmitterDirection(kept.angle);
        leaf.SetEmitterDirectionMode(direction_mode);
        CDimensionSystem* sets = leaf.GetDimensionSystem();
        if (sets != nullptr && kept.particles != nullptr && !leaf.CopyDimensionSystemFrom(kept.particles.get())) {
            result = kResultError;
        }
        if (sets != nullptr && leaf.IsInterpolationMode()) {
            sets->CopyParticlesToInterpolation();
        }
    }
    return result;
}

}  // namespace Quenvaro
