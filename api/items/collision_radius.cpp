/*
 * Works out the radius a particle collides with from its size, the factor of its second axis and
 * the drawing scale, and resets, stores and compares the settings behind it; a second small record
 * holds a 3D pivot. `Serialize` passes the fields to one `Transfer` call, so the order of the
 * arguments is the layout of the record.
 */
#include "items/collision_radius.h"

#include <algorithm>

#include "foundation/stream.h"

namespace Quenvaro {

namespace {

// Defaults of the values the library only stores.
constexpr int kDefaultInt = 100;
constexpr int kDefaultLastInt = 7;
constexpr int kDefaultPivotFifth = 50;

}  // namespace

void PHYSIC_RADIUS::Clear() {
    leading = 0;
    radius_factor = 0.05f;
    mode = kSmaller;
    flag = true;
    first_int = kDefaultInt;
    first_float = 0.0f;
    hundreds = {kDefaultInt, kDefaultInt, kDefaultInt};
    floats = {0.0f, 0.0f, 0.0f};
    last_int = kDefaultLastInt;
}

void PHYSIC_RADIUS::Serialize(CKyrelStream& stream) {
    stream.Transfer(leading, radius_factor, mode, flag, first_int, first_float, hundreds[0], hundreds[1], hundreds[2],
                    floats[0], floats[1], floats[2], last_int);
}

bool PHYSIC_RADIUS::operator==(const PHYSIC_RADIUS& other) const {
    return radius_factor == other.radius_factor && mode == other.mode && flag == other.flag &&
           first_int == other.first_int && first_float == other.first_float && hundreds[0] == other.hundreds[0] &&
           hundreds[1] == other.hundreds[1] && floats == other.floats && last_int == other.last_int;
}

float PHYSIC_RADIUS::GetRadius(float size, float second_size_factor, float scale) const {
    const float first = size * radius_factor;
    float radius = first;
    // A factor of exactly 1 makes both radii equal, so the mode is not consulted. With size 100,
    // radius factor 0.05 and second factor 0.5 the radii are 5 and 2.5, which gives 2.5 for
    // `kSmaller`, 5 for `kLarger` and 3.75 for other modes, before `scale` is applied.
    if (second_size_factor != 1.0f) {
        const float second = second_size_factor * size * radius_factor;
        switch (mode) {
            case kSmaller:
                radius = std::min(first, second);
                break;
            case kLarger:
                radius = std::max(first, second);
                break;
            default:
                radius = (first + second) * 0.5f;
                break;
        }
    }
    return radius * scale;
}

void PIVOT_3D::Clear() {
    x = 0;
    y = 0;
    z = 0;
    fifth = kDefaultPivotFifth;
    sixth = kDefaultLastInt;
}

void PIVOT_3D::Serialize(CKyrelStream& stream) {
    stream.Transfer(leading, x, y, z, fifth);
}

}  // namespace Quenvaro
