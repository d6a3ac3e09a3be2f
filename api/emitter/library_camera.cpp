/*
 * Keeps the one library camera and turns a host position and direction into a basis in the
 * library's own axes. A host call goes through CAMERA_DATA::Set, which compares the raw host
 * values with those kept from the last build and, where they differ, has SetData convert,
 * normalise and cross them. The stamp then goes up, which tells a reader holding an older count
 * that its copy is stale.
 */
#include "emitter/library_camera.h"

#include <cmath>

#include "foundation/axis.h"

namespace Quenvaro {

namespace {

// A direction along the vertical axis is tipped this far off it before the basis is built.
constexpr float kVerticalLimit = 0.999f;
constexpr float kVerticalTip = -0.001f;
// Keeps the root of the tipped direction's length from being 0.
constexpr float kTipLengthFloor = 1.0000001e-6f;

bool SameValues(const KYREL_POSITION& a, const KYREL_POSITION& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

KP_VECTOR3 Normalised(const KP_VECTOR3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f) {
        return v;
    }
    const float reciprocal = 1.0f / length;
    return {v.x * reciprocal, v.y * reciprocal, v.z * reciprocal};
}

}  // namespace

// Built while the library loads, where an allocation that fails ends the program however it is reported.
CAMERA_DATA_GLOBAL camera_global;  // NOLINT(cert-err58-cpp)

// Leaves mode and stamp alone, so a caller that uses it directly sets both itself. `axis` indexes
// the conversion table as it is and must already be in range.
void CAMERA_DATA::SetData(const KYREL_POSITION* given_position, const KYREL_POSITION* given_direction, int axis) {
    host_position = *given_position;
    host_direction = *given_direction;
    KYREL_POSITION converted_position = *given_position;
    KYREL_POSITION converted_direction = *given_direction;
    function_correct_axis[static_cast<size_t>(axis)](&converted_position);
    function_correct_axis[static_cast<size_t>(axis)](&converted_direction);
    position = {converted_position.x, converted_position.y, converted_position.z};

    KP_VECTOR3 d = Normalised({converted_direction.x, converted_direction.y, converted_direction.z});
    // For (0, 5, 0), y becomes 1, then 0.999; root is about 0.9990005 and the result about (0,
    // 0.9999995, -0.001). The floor is close to the tip squared, which keeps the length at 1. A
    // zero direction gives a root of about 0.001 and so (0, 0, -1).
    if (d.x == 0.0f && d.z == 0.0f) {
        if (d.y == 1.0f) {
            d.y = kVerticalLimit;
        } else if (d.y == -1.0f) {
            d.y = -kVerticalLimit;
        }
        const float root = std::sqrt(d.y * d.y + d.x * d.x + kTipLengthFloor);
        d.x = d.x / root;
        d.y = d.y / root;
        d.z = kVerticalTip / root;
    }
    direction = d;

    const KP_VECTOR3 world_up(0.0f, 1.0f, 0.0f);
    // right has to come first, since up is crossed from it; a direction of +z gives right +x and
    // up +y.
    right.CrossAndNormalize(&world_up, &direction);
    up.CrossAndNormalize(&direction, &right);
}

void CAMERA_DATA::Set(const KYREL_POSITION* given_position, const KYREL_POSITION* given_direction, int new_mode,
                      int axis) {
    if (SameValues(*given_position, host_position) && SameValues(*given_direction, host_direction)) {
        if (mode != new_mode) {
            mode = new_mode;
            ++stamp;
        }
        return;
    }
    SetData(given_position, given_direction, axis);
    ++stamp;
    mode = new_mode;
}

// The first build takes the stamp from -1 to 0.
CAMERA_DATA_GLOBAL::CAMERA_DATA_GLOBAL() {
    // The start position differs from the zeroed host_position, so Set takes the rebuilding path
    // here.
    Set(&kStartPosition, &kStartDirection, KYREL_CAMERA_FOLLOW, KYREL_AXIS_pXpYpZ);
}

int GetCameraForAPI(KYREL_POSITION* position, KYREL_POSITION* direction) {
    *position = camera_global.host_position;
    *direction = camera_global.host_direction;
    return camera_global.mode;
}

void SetCameraForAPI(const KYREL_POSITION* position, const KYREL_POSITION* direction, KYREL_CAMERA_ENUM mode,
                     int axis) {
    camera_global.Set(position, direction, mode, axis);
}

}  // namespace Quenvaro
