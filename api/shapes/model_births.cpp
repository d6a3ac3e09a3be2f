#include <cmath>
#include <cstdint>

#include "foundation/random.h"
#include "shapes/model_shape.h"
#include "shapes/shared_birth_loop.h"

namespace Quenvaro {

int CEmiterTypeModelLib::CreateParticles(CBirthSink& set, int count, float /*birth_time*/, unsigned int advance,
                                         float step_factor) {
    if (sampler_ == nullptr) {
        return 0;
    }
    BIRTH_PARAMETERS params;
    set.GetBirthParameters(params);
    const float elevation_min = birth::ElevationRadians(params.elevation_min);
    const float elevation_max = birth::ElevationRadians(params.elevation_max);
    const int64_t limit = params.particle_limit;
    const int64_t per_parent = birth::NotNegative(count);

    // The model is scaled by the first size (per cent) and turned about the vertical by the second (degrees).
    const float scale = params.size_a * 0.01f;
    const float turn = static_cast<float>(params.size_b * kPi) / 180.0f;
    const auto sin_turn = static_cast<float>(std::sin(static_cast<double>(turn)));
    const auto cos_turn = static_cast<float>(std::cos(static_cast<double>(turn)));

    const birth::ParentWalk parents(set, params);
    const int parent_count = parents.Count();
    int64_t created = 0;
    for (int position = 0; position < parent_count; ++position) {
        const BIRTH_PARENT parent = parents.Get(position);
        if (parent.detached) {
            continue;
        }
        parents.PrepareDirection(parent);
        for (int64_t made = 0; made < per_parent; ++made) {
            // A full emitter skips the particle but not the rest: a newborn stepped at birth may die and
            // make room again.
            if (set.GetEmitterParticleCount() >= limit) {
                continue;
            }
            const CPointVector3 point = sampler_->SelectPosition();
            const float fx = point.x * scale;
            const float fy = point.y * scale;
            const float fz = point.z * scale;
            const int index = set.AddNewParticle();

            BIRTH_RECORD record;
            record.position.x = cos_turn * fx + sin_turn * fz;
            record.position.y = -fy;
            record.position.z = fz * cos_turn - fx * sin_turn;
            record.elevation = GetRndFloat(elevation_min, elevation_max);
            record.direction = birth::DirectionRadians(GetRndFloat(params.direction_min, params.direction_max) +
                                                       birth::kDirectionOffset);
            ++created;
            // The model's births leave the work context's parent as it was.
            birth::FinishBirth(set, params, index, record, parent, false, advance, step_factor);
        }
    }
    return birth::CreatedResult(created);
}

}  // namespace Quenvaro
