#include "items/largest_box.h"

#include <cstdint>
#include <utility>

#include "foundation/stream.h"

namespace Quenvaro {

namespace {

// The settings of the measurement that found the box, stored before it.
struct MeasureSettings {
    int32_t first = 0;
    int32_t second = 0;
    double duration = 0.0;
    bool first_flag = false;
    bool second_flag = false;
    int32_t third = 0;
    int32_t fourth = 0;
};

void Widen(float& minimum, float& maximum, float margin) {
    if (minimum > maximum) {
        std::swap(minimum, maximum);
    }
    minimum -= margin;
    maximum += margin;
    // A negative margin narrows the box; one that narrows it past nothing leaves it at its centre, so that
    // the bounds never cross.
    if (minimum > maximum) {
        minimum = maximum = (minimum + maximum) * 0.5f;
    }
}

}  // namespace

void BBOX_MAX::Clear() {
    min_x = max_x = min_y = max_y = min_z = max_z = 0.0f;
}

void BBOX_MAX::Serialize(CKyrelStream& stream) {
    MeasureSettings settings;
    float margin = 0.0f;
    stream.Transfer(settings.first, settings.second, settings.duration, settings.first_flag, settings.second_flag,
                    settings.third, settings.fourth);
    stream.Transfer(min_x, max_x, min_y, max_y, min_z, max_z, margin);
    if (stream.IsLoading()) {
        Widen(min_x, max_x, margin);
        Widen(min_y, max_y, margin);
        Widen(min_z, max_z, margin);
    }
}

}  // namespace Quenvaro
