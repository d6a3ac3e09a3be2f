#pragma once

#include <memory>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "particles/compiled_params.h"
#include "particles/particle_system.h"
#include "particles/render_locker.h"
#include "particles/work_context.h"

namespace Quenvaro::testing {

/// A live set of particle types without an emitter: a template, compiled ranges the test sets by hand, and
/// the particle sets bound to them. Every range starts as a single value, so births take no random draws.
class ParticleSetFixture {
public:
    /// `types` particle types; type i has type i - 1 as its attached parent when `chained`.
    explicit ParticleSetFixture(int types = 1, bool chained = false, int kind = kParticleEmitterKind) {
        for (int i = 0; i < types; ++i) {
            CParticlesLib* type = owner_template.AddParticles(-1);
            type->id = static_cast<uint32_t>(100 + i);
            if (chained && i > 0) {
                type->parent_id = static_cast<uint32_t>(100 + i - 1);
                type->has_parent = true;
            }
            type->size_over_life.InitPoint();
            type->size_table.Compilation();
            type->colour_table.Compilation();
            type->visibility_table.Compilation();
            compi_system.types.push_back(std::make_unique<CCompi>());
            CCompi& compi = *compi_system.types.back();
            compi.particle_type = type;
            compi.evaluated[CCompi::kLife] = {2.0f, 2.0f};
            compi.evaluated[CCompi::kSize] = {10.0f, 10.0f};
            compi.evaluated[CCompi::kVelocity] = {1.0f, 1.0f};
        }
        compi_system.results[CParticleSystemLib::kColourTakeOverFactor] = 1.0f;
        Bind(kind);
    }

    /// Binds the sets again, after a change of the template or of the types.
    void Bind(int kind = kParticleEmitterKind) {
        sets.Create(nullptr, &owner_template, &compi_system, kind);
        sets.frame.handle = 7;
        sets.frame.iteration = &iteration;
        sets.Restart();
    }

    CDimension& Set(int index = 0) { return *sets.GetDimension(index); }
    CCompi& Compi(int index = 0) { return *compi_system.types[static_cast<size_t>(index)]; }
    CParticlesLib& Type(int index = 0) { return *owner_template.GetParticles(index); }

    /// Kills the particle in `slot` as the step does.
    void Kill(int slot, int index = 0) {
        Set(index).main[static_cast<size_t>(slot)].life_left = 0;
        Set(index).AddParticleToDeletedList(static_cast<unsigned>(slot), true);
    }

    Context context;
    CParticleSystemLib owner_template;
    CCompiSystem compi_system;
    CDimensionSystem sets;
    KYREL_PARTICLE iteration{};
};

}  // namespace Quenvaro::testing
