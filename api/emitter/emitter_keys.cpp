// The own track's keys as the host edits them, the rebinding a replaced birth shape needs, and the small
// services of the interface that the library itself never calls.

#include <memory>

#include "animation/key.h"
#include "animation/key_array.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "particles/compiled_params.h"
#include "shapes/shape_holder.h"

namespace Quenvaro {

namespace {

// Host keys carry milliseconds, while the timeline's frame conversions work in seconds.
constexpr double kMillisecondsPerSecond = 1000.0;

// The host's kinds leave out the anchor, the own track's first channel.
constexpr int kFirstHostChannel = kChannelPosition;

// The axes callback converts in place, so it is given a copy and the host's key stays as it was.
KeyVector VectorIn(const KYREL_POSITION& host, const CKyrelEmitter::HostAxes& axes) {
    KYREL_POSITION converted = host;
    axes.in(&converted);
    return {converted.x, converted.y, converted.z};
}

// The reverse of VectorIn. The values are narrowed to float first, because the callback works on
// the host's type.
KYREL_POSITION VectorOut(const KeyVector& vector, const CKyrelEmitter::HostAxes& axes) {
    KYREL_POSITION out{static_cast<float>(vector.x), static_cast<float>(vector.y), static_cast<float>(vector.z)};
    axes.out(&out);
    return out;
}

// Of a quaternion only the axis part changes axes; w is the same in every convention.
KYREL_QUATERNION QuaternionIn(const KYREL_QUATERNION& host, const CKyrelEmitter::HostAxes& axes) {
    KYREL_POSITION axis{host.x, host.y, host.z};
    axes.in(&axis);
    return {axis.x, axis.y, axis.z, host.w};
}

// Undoes QuaternionIn by passing the axis part through the outward conversion.
KYREL_QUATERNION QuaternionOut(const KYREL_QUATERNION& library, const CKyrelEmitter::HostAxes& axes) {
    KYREL_POSITION axis{library.x, library.y, library.z};
    axes.out(&axis);
    return {axis.x, axis.y, axis.z, library.w};
}

// The shape-size sampler of one compiled set, bound anew to the curve it should follow.
void Rebind(CCompiSystem& compiled, CParticleSystemLib& system, int type, float percent) {
    // A negative type means the emitter's own birth shape; other values pick a particle type. In
    // both cases the owner is set first, the curve is compiled from it and the sampler is then
    // moved to the current percentage.
    if (type < 0) {
        compiled.shape_size.SetOwner(system.GetParam(CParticleSystemLib::kShapeSize));
        compiled.shape_size.Compilation();
        compiled.shape_size.SetPosition(percent);
        // Both indices are renewed together so that the sampler is recorded as belonging to the
        // shape now in use; -1 stands for no shape holder.
        compiled.current_shape = system.shape_holder != nullptr ? system.shape_holder->GetCurrentIndex() : -1;
        compiled.shape_size_index = compiled.current_shape;
        return;
    }
    CCompi* compi = compiled.GetCompi(type);
    // This compiled system has no set for the type, or one tied to no particle type, so there is
    // no sampler to bind.
    if (compi == nullptr || compi->particle_type == nullptr) {
        return;
    }
    CParticlesLib& particles = *compi->particle_type;
    compi->shape_size.SetOwner(particles.GetParam(CParticlesLib::kOwnShapeSize));
    compi->shape_size.Compilation();
    compi->shape_size.SetPosition(percent);
    compi->own_shape = particles.shape_holder != nullptr ? particles.shape_holder->GetCurrentIndex() : -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Keys.

KEY_ARRAY* CKyrelEmitter::GetKeyArray_ForAPI(int kind) {
    // Maps the host's kind to a channel by skipping the anchor, so kind 0 is the position channel.
    // A kind out of range or a missing track gives null, and the other key methods rely on that as
    // their check.
    if (kind < 0 || kind >= kKeyKindCount || own_track == nullptr) {
        return nullptr;
    }
    return own_track->Channel(kind + kFirstHostChannel);
}

// Builds a loose key that the caller owns; it is not put into the channel here. Null comes back
// when there is no host key or the kind has no channel.
std::unique_ptr<CKey> CKyrelEmitter::GetKeyFrom_KYREL_KEY_ForAPI(int kind, const KYREL_KEY* key, const HostAxes& axes) {
    if (key == nullptr || GetKeyArray_ForAPI(kind) == nullptr) {
        return nullptr;
    }
    std::unique_ptr<CKey> made;
    switch (kind) {
        case kKeyKindPosition: {
            auto position = std::make_unique<CKeyPosition>();
            KYREL_KEY_To_KeyPosition(key, position.get(), axes);
            made = std::move(position);
            break;
        }
        case kKeyKindScale: {
            // Evaluation completes z from y, so the two values are all a scale key needs.
            auto scale = std::make_unique<CKeyScale>();
            scale->value.x = key->scale;
            scale->value.y = key->scale;
            made = std::move(scale);
            break;
        }
        case kKeyKindRotation: {
            auto rotation = std::make_unique<CKeyRotation>();
            // The number of whole turns is kept beside the quaternion, because a quaternion
            // describes an orientation and cannot tell one full turn from none.
            rotation->SetNumber(key->turns);
            const KYREL_QUATERNION turned = QuaternionIn(key->rotation, axes);
            rotation->SetQuaternion(&turned);
            made = std::move(rotation);
            break;
        }
        default: {
            // Kinds out of range were turned away at the top, so what reaches this branch is an
            // opacity key. Its colour is set to white because no colour is read from the host key.
            auto opacity = std::make_unique<CKeyOpacity>();
            opacity->opacity = key->opacity;
            opacity->colour = CKeyOpacity::kWhite;
            made = std::move(opacity);
            break;
        }
    }
    // A host time of 1500 becomes 1.5 seconds before the timeline turns it into its own frame
    // number.
    made->SetFrame(timeline.FrameToVideoFrame(key->time / kMillisecondsPerSecond));
    return made;
}

// Fills in the fields that belong to the kind, plus the time. The rest of the output keeps its old
// content, and a missing key leaves it wholly untouched, so the caller should clear the structure
// beforehand.
void CKyrelEmitter::Fill_KYREL_KEY_FromKey_ForAPI(int kind, int index, KYREL_KEY* out, const HostAxes& axes) {
    KEY_ARRAY* channel = GetKeyArray_ForAPI(kind);
    CKey* key = channel != nullptr ? channel->GetKeyAt(index) : nullptr;
    if (key == nullptr || out == nullptr) {
        return;
    }
    switch (kind) {
        case kKeyKindPosition:
            if (const auto* position = dynamic_cast<const CKeyPosition*>(key)) {
                KeyPosition_To_KYREL_KEY(position, out, axes);
            }
            break;
        case kKeyKindScale:
            if (const auto* scale = dynamic_cast<const CKeyAnchor*>(key)) {
                // Reading x is enough for keys made from the host, since one scale was written to
                // both x and y.
                out->scale = static_cast<float>(scale->value.x);
            }
            break;
        case kKeyKindRotation:
            if (const auto* rotation = dynamic_cast<const CKeyRotation*>(key)) {
                out->turns = rotation->GetNumber();
                out->rotation = QuaternionOut(rotation->quaternion, axes);
            }
            break;
        default:
            if (const auto* opacity = dynamic_cast<const CKeyOpacity*>(key)) {
                out->opacity = static_cast<float>(opacity->opacity);
            }
            break;
    }
    // The way back from frames to milliseconds: 1.5 seconds from the timeline is reported as 1500.
    out->time = timeline.VideoFrameToFrame(key->GetFrame()) * kMillisecondsPerSecond;
}

void CKyrelEmitter::KYREL_KEY_To_KeyPosition(const KYREL_KEY* key, CKeyPosition* out, const HostAxes& axes) {
    // The point and both handles go through the same axis conversion, so the curve keeps its form
    // in the library's axes. The incoming handle becomes the first one and the outgoing handle the
    // second.
    out->value = VectorIn(key->position, axes);
    const KeyVector first = VectorIn(key->handle_in, axes);
    const KeyVector second = VectorIn(key->handle_out, axes);
    out->SetXYZ1(first.x, first.y, first.z);
    out->SetXYZ2(second.x, second.y, second.z);
}

void CKyrelEmitter::KeyPosition_To_KYREL_KEY(const CKeyPosition* key, KYREL_KEY* out, const HostAxes& axes) {
    // Must keep the same pairing of handles as KYREL_KEY_To_KeyPosition, or a key read and written
    // back would have its curve reversed at that point.
    out->position = VectorOut(key->value, axes);
    out->handle_in = VectorOut(key->first_handle, axes);
    out->handle_out = VectorOut(key->second_handle, axes);
}

// ---------------------------------------------------------------------------------------------------------
// A birth shape replaced at run time.

void CKyrelEmitter::RebindShapeSize(CParticleSystemLib* system, int type) {
    // The samplers point into the shape that held the size curve; that shape is gone, so every set compiled
    // for the template follows the new one before it evaluates again.
    if (system != nullptr && particle_system == system) {
        CCompiSystem* own = own_compiled.get();
        // The current set is often a candidate for being the emitter's own set; when the two are
        // the same, the second entry is null so that it is not bound twice.
        for (CCompiSystem* compiled : {own, current_compiled != own ? current_compiled : nullptr}) {
            // A compiled set made for another template keeps its samplers, as its curves were not
            // replaced.
            if (compiled != nullptr && compiled->owner_template == system) {
                Rebind(*compiled, *system, type, percent);
            }
        }
    }
    // The call goes down the whole tree even when this emitter uses another template, because a
    // descendant may use the one whose shape changed.
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        if (child != nullptr) {
            child->RebindShapeSize(system, type);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Small services of the interface.

bool CKyrelEmitter::IsFrozenUpdate() {
    // One finished emitter is enough for true, even while others are still running.
    const int count = GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        if (GetEmitter(i)->finished) {
            return true;
        }
    }
    return false;
}

CKyrelPoint CKyrelEmitter::GetPivot() {
    // The pivot belongs to the particle type being walked, so without a locker that holds
    // particles the answer is a default point.
    if (particle_system == nullptr || current_locker == nullptr || current_locker->particles == nullptr) {
        return {};
    }
    return current_locker->particles->texture_pivot;
}

bool CKyrelEmitter::IsRect() {
    return particle_system != nullptr && particle_system->clip;
}

// Points into the template itself, so a write through it changes the template, and the pointer
// must not outlive it. It is returned whether or not clipping is on, which IsRect tells.
CKyrelRect* CKyrelEmitter::GetRect() {
    return particle_system != nullptr ? &particle_system->rectangle : nullptr;
}

}  // namespace Quenvaro
