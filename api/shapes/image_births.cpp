#include <cmath>
#include <cstdint>

#include "foundation/random.h"
#include "shapes/image_shape.h"
#include "shapes/shared_birth_loop.h"

namespace Quenvaro {

namespace {

/// A cell's colour (red low) in the byte order of the emitter's tint, which the particle's tint word takes
/// over as it stands: blue first, red third, so that a red cell is drawn red.
uint32_t CellTint(uint32_t colour) {
    constexpr uint32_t kByte = 0xFFu;
    constexpr uint32_t kGreen = kByte << 8;
    return ((colour >> 16) & kByte) | (colour & kGreen) | ((colour & kByte) << 16);
}

}  // namespace

int CEmiterTypeImageLib::CreateParticles(CBirthSink& set, int count, float /*birth_time*/, unsigned int advance,
                                         float step_factor) {
    if (map_ == nullptr) {
        return 0;
    }
    BIRTH_PARAMETERS params;
    set.GetBirthParameters(params);
    const bool in_3d = params.birth_shape_3d;
    const float elevation_min = birth::ElevationRadians(params.elevation_min);
    const float elevation_max = birth::ElevationRadians(params.elevation_max);
    const int64_t limit = params.particle_limit;
    const int64_t per_parent = birth::NotNegative(count);
    const bool tint_by_cell = use_colours && HasColours();

    // The picture is centred on the emitter, scaled by the first size (per cent) and turned by the second
    // (degrees); the map's cells sit at its offset within the picture.
    const int width = picture_width != 0 ? picture_width : map_->GetWidth();
    const int height = picture_width != 0 ? picture_height : map_->GetHeight();
    const float scale = params.size_a / 100.0f;
    const float half_width = static_cast<float>(width) * scale * 0.5f;
    const float half_height = static_cast<float>(height) * scale * 0.5f;
    const float turn = static_cast<float>(params.size_b * kPi) / 180.0f;
    const double cos_turn = std::cos(static_cast<double>(turn));
    const double sin_turn = std::sin(static_cast<double>(turn));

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
            const uint64_t cell = map_->SelectPosition();
            const int32_t xi = EmiterImageSupportLib::PositionX(cell);
            const int32_t yi = EmiterImageSupportLib::PositionY(cell);
            if (xi == EmiterImageSupportLib::kEmptyMapX) {
                break;
            }
            const float column = static_cast<float>(static_cast<int64_t>(xi) + x_offset);
            const float line = static_cast<float>(static_cast<int64_t>(yi) + y_offset);
            const int index = set.AddNewParticle();

            const float dx = column * scale - half_width;
            const float dy = line * scale - half_height;
            BIRTH_RECORD record;
            record.position.x = static_cast<float>(dx * cos_turn + sin_turn * dy);
            record.position.y = static_cast<float>(cos_turn * dy - dx * sin_turn);
            if (in_3d) {
                // The picture stands in the ground plane.
                record.position.z = -record.position.y;
                record.position.y = 0.0f;
                record.elevation = GetRndFloat(elevation_min, elevation_max);
            }
            record.direction = birth::DirectionRadians(GetRndFloat(params.direction_min, params.direction_max) +
                                                       birth::kDirectionOffset);
            if (tint_by_cell) {
                record.use_tint_colour = true;
                record.tint_colour = CellTint(GetColour(xi, yi));
            }
            ++created;
            birth::FinishBirth(set, params, index, record, parent, true, advance, step_factor);
        }
    }
    return birth::CreatedResult(created);
}

}  // namespace Quenvaro
