/*
 * Fills a template that already holds a particle type from a picture, text or model item:
 * orientation, material, clock and name are taken over, and the type becomes a single particle.
 * Without a type at index 0 nothing changes.
 */
#include "effect/emitter_template.h"
#include "effect/graphics_material.h"
#include "foundation/numeric.h"
#include "items/graphics_items.h"
#include "materials/material.h"
#include "materials/picture_data.h"

namespace Quenvaro {

void CParticleSystemLib::InitFromGraphics(CGraphics& item) {
    CParticlesLib* type = GetParticles(0);
    if (type == nullptr) {
        return;
    }
    if (item.IsUsedOrientation() && item.orientation_flag) {
        type->orientation = item.orientation;
        type->orientation_quaternion = item.orientation_quaternion;
        type->turns_with_emitter = item.orientation_flag;
    }
    const bool made = CreateMaterialForParticles(item, *type);
    const double start = item.start;
    double length = item.length;
    if (length == 0.0) {
        length = item.GetDurationDefault();
    }
    // Item times are in seconds: a start of 2 and a length of 3 give a duration of 5000.
    duration = TruncateToUnsigned((start + length) * 1000.0);
    type->single_particle = true;
    if (made) {
        CMaterial* look = type->material.GetMaterial();
        if (PICTURE_DATA* data = look != nullptr ? look->GetData(0) : nullptr) {
            data->frame_rate_min = item.frame_rate;
            data->frame_rate_max = item.frame_rate;
        }
    }
    // The start becomes interval 1: 2 s of 5 s gives 40 per cent. The test keeps a zero sum from
    // being divided by.
    interval_1 = start + length != 0.0 ? static_cast<float>(start * 100.0 / (start + length)) : 0.0f;
    timeline_start = item.timeline_start;
    name = item.name;
    position_and_direction_mode = true;
}

}  // namespace Quenvaro
