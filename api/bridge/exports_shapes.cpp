// New birth shapes from the host at run time: a density map made from its pixels, or a model made from its
// triangles, for an emitter template or one of its particle types.

#include <kyrel/kyrel.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "bridge/bridge_emitter.h"
#include "bridge/emitter_access.h"
#include "bridge/export_guard.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "models/triangle.h"
#include "shapes/density_map.h"
#include "shapes/image_shape.h"
#include "shapes/model_shape.h"
#include "shapes/shape_holder.h"

using namespace Quenvaro;

namespace {

/// The pixel layouts the host may hand over: one grey byte, or red, green and blue bytes.
constexpr int kFormatGrey = 1;
constexpr int kFormatRgb = 3;
/// The emitter itself rather than one of its particle types.
constexpr int kEmitterLevel = -1;
/// Below this brightness a pixel gives no births, from it on it gives the densest.
constexpr int kBirthThreshold = 32;
constexpr int kFullByte = 255;
/// The fresh size curve: 100 per cent on the value line, no turn on the interval line.
constexpr float kFullScale = 100.0f;
constexpr float kNoTurn = 0.0f;

struct ShapeTarget {
    CParticleSystemLib* system = nullptr;
    CEmiterLib* holder = nullptr;
};

/// The holder whose shape the host replaces: a particle emitter's template's own for type -1, else that
/// particle type's. Null holder for a bad handle, a folder, a picture, text or model emitter, a type out of
/// range and a type without a holder.
ShapeTarget FindTarget(int handle, int type) {
    CKyrelEmitter* emitter = FindEmitter(handle);
    if (emitter == nullptr || emitter->particle_system == nullptr ||
        emitter->GetEmitterTypeAdditional() != CKyrelEmitter::kParticleEmitter) {
        return {};
    }
    CParticleSystemLib* system = emitter->particle_system;
    if (type == kEmitterLevel) {
        return {system, system->shape_holder.get()};
    }
    if (type < 0 || type >= system->GetParticlesCount()) {
        return {};
    }
    CParticlesLib* particles = system->GetParticles(type);
    return {system, particles != nullptr ? particles->shape_holder.get() : nullptr};
}

/// Makes a fresh shape of `shape_id` current unless it is already, starting it at full scale and no turn,
/// and points every loaded emitter of the template at the new shape's size curve.
void MakeCurrent(const ShapeTarget& target, int type, unsigned int shape_id) {
    CEmiterTypeLib* current = target.holder->GetCurrent();
    if (current != nullptr && current->GetID() == shape_id) {
        return;
    }
    // Slots are kept in id order, so the id is the slot.
    target.holder->SetEmiterTypeIndex(static_cast<int>(shape_id));
    CEmiterTypeLib* fresh = target.holder->GetCurrent();
    if (fresh == nullptr) {
        return;
    }
    if (type == kEmitterLevel) {
        target.system->current_shape = target.holder->GetCurrentIndex();
    } else {
        target.system->GetParticles(type)->own_current_shape = target.holder->GetCurrentIndex();
    }
    CParamIntervalLib& size = fresh->GetSizeCurve();
    size.CreatePointArray(1);
    size.GetPoints()[0].point.y = kFullScale;
    size.GetIntervalPoints()[0].point.y = kNoTurn;
    size.CreateBeziers();
    GetApiData().GetBridgeEmitter()->ForEach(
        [&](int, CKyrelEmitter& emitter) { emitter.RebindShapeSize(target.system, type); });
}

/// The brightness of pixel (x, y): the grey byte, or the largest of red, green and blue.
int Brightness(const uint8_t* pixel, int format) {
    return format == kFormatGrey ? pixel[0] : std::max({pixel[0], pixel[1], pixel[2]});
}

}  // namespace

KYREL_API int Kyrel_ChangeImage(int emitter, int type, int width, int height, const void* pixels, int format) {
    return Guarded(kResultError, [&] {
        const ShapeTarget target = FindTarget(emitter, type);
        if (target.holder == nullptr || width < 0 || height < 0 || pixels == nullptr ||
            (format != kFormatGrey && format != kFormatRgb)) {
            return kResultError;
        }
        const uint64_t cells = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
        // A map that large could not be drawn from; refused before anything changes.
        if (cells > EmiterImageSupportLib::kMostCells) {
            return kResultError;
        }
        const CEmiterTypeLib* current = target.holder->GetCurrent();
        if (current == nullptr || (current->GetID() != kImageShape && current->GetID() != kTextShape)) {
            MakeCurrent(target, type, kImageShape);
        }
        auto* shape = dynamic_cast<CEmiterTypeImageLib*>(target.holder->GetCurrent());
        if (shape == nullptr) {
            return kResultError;
        }

        const auto* bytes = static_cast<const uint8_t*>(pixels);
        const size_t pixel_size = static_cast<size_t>(format);
        const size_t row_size = static_cast<size_t>(width) * pixel_size;
        const auto pixel_at = [&](int x, int y) {
            return bytes + static_cast<size_t>(y) * row_size + static_cast<size_t>(x) * pixel_size;
        };

        shape->ClearArrays();
        // The new map is centred: it is the whole picture.
        shape->picture_width = 0;
        shape->picture_height = 0;
        shape->x_offset = 0;
        shape->y_offset = 0;
        if (shape->use_colours && cells != 0) {
            std::vector<uint32_t> colours(static_cast<size_t>(cells));
            for (int x = 0; x < width; ++x) {
                for (int y = 0; y < height; ++y) {
                    const uint8_t* pixel = pixel_at(x, y);
                    const uint32_t red = pixel[0];
                    const uint32_t green = format == kFormatGrey ? pixel[0] : pixel[1];
                    const uint32_t blue = format == kFormatGrey ? pixel[0] : pixel[2];
                    colours[static_cast<size_t>(x) * static_cast<size_t>(height) + static_cast<size_t>(y)] =
                        red | green << 8 | blue << 16;
                }
            }
            shape->SetColours(height, std::move(colours));
        }

        auto map = std::make_unique<EmiterImageSupportLib>();
        if (map->SetSize(width, height)) {
            for (int x = 0; x < width; ++x) {
                std::span<unsigned char> line = map->GetLine(x);
                for (int y = 0; y < height; ++y) {
                    const int v = Brightness(pixel_at(x, y), format);
                    // Bright pixels give births: by their brightness with the switch, all alike without.
                    const int cell = shape->inverted_intensity ? kFullByte - v : (v < kBirthThreshold ? kFullByte : 0);
                    line[static_cast<size_t>(y)] = static_cast<unsigned char>(cell);
                }
            }
        }
        map->CreateArrays();
        map->CreateSort(shape->inverted_intensity);
        shape->SetMap(std::move(map));
        return kResultSuccess;
    });
}

KYREL_API int Kyrel_ChangeModel(int emitter, int type, int count, const KYREL_TRIANGLE* triangles) {
    return Guarded(kResultError, [&] {
        if (count < 1 || triangles == nullptr) {
            return kResultError;
        }
        const ShapeTarget target = FindTarget(emitter, type);
        if (target.holder == nullptr) {
            return kResultError;
        }
        MakeCurrent(target, type, kModelShape);
        auto* shape = dynamic_cast<CEmiterTypeModelLib*>(target.holder->GetCurrent());
        if (shape == nullptr) {
            return kResultError;
        }
        std::vector<MTriangle> copy(static_cast<size_t>(count));
        for (size_t i = 0; i < copy.size(); ++i) {
            const KYREL_TRIANGLE& host = triangles[i];
            const KYREL_POSITION* corners[] = {&host.a, &host.b, &host.c};
            for (size_t k = 0; k < std::size(corners); ++k) {
                const KYREL_POSITION converted = AxisIn(*corners[k]);
                copy[i].corners[k] = CPointVector3(converted.x, converted.y, converted.z);
            }
        }
        shape->ChangeModel(copy);
        return kResultSuccess;
    });
}
