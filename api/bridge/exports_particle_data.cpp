// Particles by descriptor: the host's value, position, radius and properties of one particle, and its
// detaching and destruction, without a lock.

#include <kyrel/kyrel.h>

#include "bridge/emitter_access.h"
#include "bridge/export_guard.h"
#include "effect/particle_type.h"
#include "foundation/numeric.h"
#include "particles/event_queue.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"

using namespace Quenvaro;

namespace {

/// The particle a descriptor names, resolved.
struct NamedParticle {
    CKyrelEmitter* emitter = nullptr;
    CDimension* set = nullptr;
    // The slot indexes main and also the optional per-particle arrays of the set, such as weight,
    // spin or user_data, each of which may be empty.
    int slot = 0;
    // This points into the set's main vector, so it holds only while that vector is not resized. A
    // NamedParticle is therefore resolved afresh in each call and not kept.
    PARTICLE_MAIN* particle = nullptr;
};

/// Resolves a descriptor. A slot that never held a particle (its total life is 0) names none; the slot of a
/// dead particle stays readable, since hosts read it on its destruction event.
bool Resolve(uint32_t descriptor, NamedParticle& named) {
    int handle = 0;
    int type = 0;
    int slot = 0;
    FromParticleDescriptor(descriptor, handle, type, slot);
    CKyrelEmitter* emitter = FindEmitter(handle);
    CDimensionSystem* sets = emitter != nullptr ? emitter->GetDimensionSystem() : nullptr;
    CDimension* set = sets != nullptr ? sets->GetDimension(type) : nullptr;
    // The slot has to lie inside both the set's capacity and the records that main really holds,
    // because the descriptor comes from the host and main is indexed unchecked just below.
    if (set == nullptr || slot < 0 || slot >= set->GetCapacity() || slot >= static_cast<int>(set->main.size())) {
        return false;
    }
    PARTICLE_MAIN& particle = set->main[static_cast<size_t>(slot)];
    // Refusing a total life of 0 also protects LifePoint, which divides by it.
    if (particle.TotalLife() == 0) {
        return false;
    }
    named = {emitter, set, slot, &particle};
    return true;
}

/// The emitter's scale in world units: times the folder's for a folder's child.
float WorldScale(const CKyrelEmitter& emitter) {
    // One level of parent is applied: an emitter of scale 2 in a folder of scale 0.5 gives 1.
    return emitter.parent != nullptr ? emitter.scale * emitter.parent->scale : emitter.scale;
}

// Has to run before anything is read through render_position, or the result would show the emitter
// where it was before its last change. WorldPosition and Kyrel_ParticleGetRadius both call it
// first.
void RefreshPlacement(CKyrelEmitter& emitter) {
    if (emitter.render_position_dirty) {
        emitter.RefreshRenderPosition();
    }
}

/// The particle's world position in the library's axes.
KYREL_POSITION WorldPosition(const NamedParticle& named) {
    RefreshPlacement(*named.emitter);
    const PARTICLE_MAIN& particle = *named.particle;
    const std::vector<CPointVector3>& offsets = named.set->emitter_offset;
    // The offset is handed on as a pointer to the x of this slot's vector, or as null when the set
    // keeps no offsets.
    const float* offset = offsets.empty() ? nullptr : &offsets[static_cast<size_t>(named.slot)].x;
    KYREL_POSITION world{particle.x, particle.y, particle.z};
    // Without a placement the particle's own coordinates are returned unchanged.
    if (const RENDER_POSITION* placement = named.set->render_position) {
        placement->GetParticlePosition(&particle, particle.IsWorldPlaced(), offset, &world);
    }
    return world;
}

/// The particle's point of life on its type's per-life tables. It is worked out in the step's own precision
/// and order: where the two disagreed by one point, a value set here would be read back by the step off its
/// curve.
int LifePoint(const NamedParticle& named) {
    const PARTICLE_MAIN& particle = *named.particle;
    // With 200 life points, a total life of 50 and 20 left, this is 2, lived is -40 and percent is
    // 60, so the point is 120. A particle with its full life left is at point 0, and one with none
    // left is at point 200.
    const float points_per_percent = static_cast<float>(named.set->life_points) * 0.01f;
    const float lived = static_cast<float>(static_cast<double>(particle.life_left) * -100.0 / particle.TotalLife());
    const float percent = 100.0f + lived;
    return TruncateToInt(points_per_percent * percent);
}

template <class Table>
float Sample(const Table* table, int point) {
    // A missing table counts as a factor of 1, so the stored base value is then the property's
    // value, both when reading and when storing.
    return table != nullptr ? table->GetYFromArray(point) : 1.0f;
}

// Most properties are a stored base value times the table's sample at the particle's present point
// of life: a speed of 4 with a sample of 0.5 reads 2. Angle and size are read straight from the
// particle. SetProperty is the inverse, so a property added here needs its counterpart there.
float GetProperty(const NamedParticle& named, int property) {
    const CDimension& set = *named.set;
    const PARTICLE_MAIN& particle = *named.particle;
    const size_t slot = static_cast<size_t>(named.slot);
    const int point = LifePoint(named);
    switch (property) {
        case KYREL_PROPERTY_ANGLE:
            return particle.angle;
        case KYREL_PROPERTY_SIZE:
            return particle.size;
        case KYREL_PROPERTY_VELOCITY:
            return particle.speed * Sample(set.velocity_table, point);
        case KYREL_PROPERTY_WEIGHT:
            // An empty array means the type has no such property; it reads as a plain 0 and the
            // table is not consulted.
            return set.weight.empty() ? 0.0f : set.weight[slot] * Sample(set.weight_table, point);
        case KYREL_PROPERTY_SPIN:
            return set.spin.empty() ? 0.0f : set.spin[slot] * Sample(set.spin_table, point);
        case KYREL_PROPERTY_ANGULAR_VELOCITY:
            return set.angular_velocity.empty()
                       ? 0.0f
                       : set.angular_velocity[slot].speed * Sample(set.angular_velocity_table, point);
        case KYREL_PROPERTY_MOTION_RANDOMNESS:
            return set.motion_rand.empty()
                       ? 0.0f
                       : set.motion_rand[slot].base_amplitude * Sample(set.motion_randomness_table, point);
        case KYREL_PROPERTY_VISIBILITY:
            // The default here is 100 and not 0, so particles of a type without a visibility array
            // do not read as invisible.
            return set.visibility.empty() ? 100.0f : set.visibility[slot] * Sample(set.visibility_table, point);
        default:
            return 0.0f;
    }
}

/// Stores `value` over the property's per-life sample, so that the property reads `value` now; a sample of 0
/// could give it no value, and stores nothing.
template <class Table, class Store>
void StoreOverSample(const Table* table, int point, float value, Store&& store) {
    const float sample = Sample(table, point);
    if (sample != 0.0f) {
        // With a sample of 0.5, a value of 6 is stored as 12 and reads back as 6. The curve goes
        // on working afterwards: once the sample falls to 0.25, the same particle reads 3.
        store(value / sample);
    }
}

void SetProperty(const NamedParticle& named, int property, float value) {
    CDimension& set = *named.set;
    PARTICLE_MAIN& particle = *named.particle;
    const size_t slot = static_cast<size_t>(named.slot);
    const int point = LifePoint(named);
    switch (property) {
        case KYREL_PROPERTY_ANGLE:
            particle.angle = value;
            break;
        case KYREL_PROPERTY_SIZE:
            particle.size = value;
            // Where the set keeps base sizes, both places get the same value, so they agree after
            // the call.
            if (!set.base_size.empty()) {
                set.base_size[slot] = value;
            }
            break;
        case KYREL_PROPERTY_VELOCITY:
            // Speed lies in the particle record itself, so unlike the cases below there is no
            // array to create first.
            StoreOverSample(set.velocity_table, point, value, [&](float stored) { particle.speed = stored; });
            break;
        case KYREL_PROPERTY_WEIGHT:
            // The array is created on first use and before the store, which indexes it by slot. It
            // is created even if the sample turns out to be 0 and nothing is stored. Spin, angular
            // velocity, motion randomness and visibility follow the same order.
            if (set.weight.empty()) {
                set.CreateWeightArray();
            }
            StoreOverSample(set.weight_table, point, value, [&](float stored) { set.weight[slot] = stored; });
            break;
        case KYREL_PROPERTY_SPIN:
            if (set.spin.empty()) {
                set.CreateSpinArray();
            }
            StoreOverSample(set.spin_table, point, value, [&](float stored) { set.spin[slot] = stored; });
            break;
        case KYREL_PROPERTY_ANGULAR_VELOCITY:
            if (set.angular_velocity.empty()) {
                set.CreateAngularVelocityArray();
            }
            // Only the speed of the record changes; its other members keep their values.
            StoreOverSample(set.angular_velocity_table, point, value,
                            [&](float stored) { set.angular_velocity[slot].speed = stored; });
            break;
        case KYREL_PROPERTY_MOTION_RANDOMNESS:
            if (set.motion_rand.empty()) {
                set.CreateMotionRandArray();
            }
            StoreOverSample(set.motion_randomness_table, point, value, [&](float stored) {
                // The whole record is replaced here: the value fills the two middle members, and
                // the first and last go back to 0.
                set.motion_rand[slot] = {0.0f, stored, stored, 0.0f};
            });
            break;
        case KYREL_PROPERTY_VISIBILITY:
            if (set.visibility.empty()) {
                set.CreateVisibleArray();
            }
            StoreOverSample(set.visibility_table, point, value, [&](float stored) { set.visibility[slot] = stored; });
            break;
        default:
            break;
    }
}

/// Runs `body` on the particle a descriptor names; nothing when it names none.
template <class Body>
void WithParticle(uint32_t descriptor, Body&& body) {
    // The body gets a const reference, yet may change the particle and its set through the
    // pointers inside. Nothing is returned, so calls that owe the host a value resolve the
    // descriptor themselves.
    NamedParticle named;
    if (Resolve(descriptor, named)) {
        body(named);
    }
}

}  // namespace

extern "C" {

KYREL_API void* Kyrel_ParticleGetData(uint32_t particle) {
    // Both the typed null and the explicit return type are needed: the lambda returns nullptr in
    // one place and a void* in the other, from which no single type can be deduced.
    return Guarded(static_cast<void*>(nullptr), [&]() -> void* {
        NamedParticle named;
        // Null is the answer for an unknown particle, for a set without user data and for a stored
        // null alike.
        if (!Resolve(particle, named) || named.set->user_data.empty()) {
            return nullptr;
        }
        return named.set->user_data[static_cast<size_t>(named.slot)];
    });
}

KYREL_API void Kyrel_ParticleSetData(uint32_t particle, void* value) {
    Guarded([&] {
        WithParticle(particle, [&](const NamedParticle& named) {
            // The user array appears with the first value set on any particle of the set, even if
            // that value is null.
            if (named.set->user_data.empty()) {
                named.set->CreateUserArray();
            }
            named.set->user_data[static_cast<size_t>(named.slot)] = value;
        });
    });
}

KYREL_API void Kyrel_ParticleGetPosition(uint32_t particle, KYREL_POSITION* out) {
    Guarded([&] {
        if (out == nullptr) {
            return;
        }
        *out = KYREL_POSITION{};
        // The output is zero by now, so a descriptor that names no particle gives the origin and
        // not what the host had there before.
        WithParticle(particle, [&](const NamedParticle& named) {
            *out = WorldPosition(named);
            AxisOut(out);
        });
    });
}

KYREL_API void Kyrel_ParticleSetPosition(uint32_t particle, const KYREL_POSITION* position) {
    Guarded([&] {
        if (position == nullptr) {
            return;
        }
        WithParticle(particle, [&](const NamedParticle& named) {
            // Both positions are in the library's axes, so they can be subtracted. The particle is
            // moved by the difference, which spares working the placement backwards.
            const KYREL_POSITION current = WorldPosition(named);
            const KYREL_POSITION wanted = AxisIn(*position);
            PARTICLE_MAIN& moved = *named.particle;
            // A world-placed particle is in world units already; any other is in its emitter's.
            const float scale = moved.IsWorldPlaced() ? 1.0f : WorldScale(*named.emitter);
            // At scale 0 no local move could change the world position, and the division below
            // would give infinities, so the particle stays as it is.
            if (scale == 0.0f) {
                return;
            }
            // With a scale of 2, going from world x 10 to 16 adds 3 to the local x.
            moved.x += (wanted.x - current.x) / scale;
            moved.y += (wanted.y - current.y) / scale;
            moved.z += (wanted.z - current.z) / scale;
            // A copy made at birth would show the particle where it was until its next step.
            named.set->DeleteParticleFromCreatedCopyList(&moved);
        });
    });
}

KYREL_API float Kyrel_ParticleGetRadius(uint32_t particle) {
    return Guarded(0.0f, [&] {
        NamedParticle named;
        if (!Resolve(particle, named)) {
            return 0.0f;
        }
        RefreshPlacement(*named.emitter);
        const RENDER_POSITION* placement = named.set->render_position;
        // The scale is taken from the placement just refreshed; a set without one uses 1.
        const float scale = placement != nullptr ? placement->scale : 1.0f;
        const PARTICLE_MAIN& found = *named.particle;
        return named.set->particles->collision_radius.GetRadius(found.size, found.size_factor, scale);
    });
}

KYREL_API void Kyrel_ParticleDetaching(uint32_t particle) {
    Guarded([&] {
        WithParticle(particle, [&](const NamedParticle& named) {
            PARTICLE_MAIN& freed = *named.particle;
            // This makes a second call harmless: the size would otherwise be multiplied by the
            // scale again.
            if (freed.IsWorldPlaced()) {
                return;
            }
            // The world position has to be taken before the flags below are set, since
            // WorldPosition asks the particle whether it is world-placed and would then take its
            // local coordinates for world ones.
            const KYREL_POSITION world = WorldPosition(named);
            CDimension& set = *named.set;
            if (freed.parent != nullptr) {
                set.DetachChildParticle(named.slot, !set.child_position.empty());
            }
            // The flags share a field with the total life, so they are added with OR and the life
            // itself is kept.
            freed.total_life |= kLifeReleased | kLifeWorldPlaced;
            freed.x = world.x;
            freed.y = world.y;
            freed.z = world.z;
            // The size leaves the emitter's units together with the position: 5 under a scale of 2
            // becomes 10.
            freed.size *= WorldScale(*named.emitter);
            const size_t slot = static_cast<size_t>(named.slot);
            // These are base values, so at 0 the property stays 0 whatever its table says later.
            // Motion randomness and visibility are left alone.
            if (!set.angular_velocity.empty()) {
                set.angular_velocity[slot].speed = 0.0f;
            }
            if (!set.weight.empty()) {
                set.weight[slot] = 0.0f;
            }
            if (!set.spin.empty()) {
                set.spin[slot] = 0.0f;
            }
            freed.speed = 0.0f;
        });
    });
}

KYREL_API void Kyrel_ParticleDestruction(uint32_t particle) {
    Guarded([&] {
        WithParticle(particle, [](const NamedParticle& named) {
            // The particle is only marked and its remaining life emptied; its slot is not cleared
            // here. The total life stays, so the descriptor still resolves and the host can go on
            // reading the particle.
            named.particle->total_life |= kLifeReleased;
            named.particle->life_left = 0;
        });
    });
}

KYREL_API void Kyrel_ParticleSetProperty(uint32_t particle, int property, float value) {
    Guarded([&] { WithParticle(particle, [&](const NamedParticle& named) { SetProperty(named, property, value); }); });
}

KYREL_API void Kyrel_ParticleSetProperties(uint32_t particle, int count, const int* properties, const float* values) {
    Guarded([&] {
        if (properties == nullptr || values == nullptr) {
            return;
        }
        WithParticle(particle, [&](const NamedParticle& named) {
            // The descriptor is resolved once for the whole batch. Entries are applied in order,
            // so a later entry for the same property wins, and a count of 0 or less changes
            // nothing. Both arrays need at least count elements.
            for (int i = 0; i < count; ++i) {
                SetProperty(named, properties[i], values[i]);
            }
        });
    });
}

KYREL_API float Kyrel_ParticleGetProperty(uint32_t particle, int property) {
    return Guarded(0.0f, [&] {
        NamedParticle named;
        return Resolve(particle, named) ? GetProperty(named, property) : 0.0f;
    });
}

KYREL_API void Kyrel_ParticleGetProperties(uint32_t particle, int count, const int* properties, float* out) {
    Guarded([&] {
        if (properties == nullptr || out == nullptr) {
            return;
        }
        NamedParticle named;
        const bool found = Resolve(particle, named);
        for (int i = 0; i < count; ++i) {
            // All count entries are written even when no particle is found, so the host never
            // reads leftovers from its own array.
            out[i] = found ? GetProperty(named, properties[i]) : 0.0f;
        }
    });
}

}  // extern "C"
