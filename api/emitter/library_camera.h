#pragma once

#include <kyrel/kyrel.h>

#include "foundation/vector.h"

namespace Quenvaro {

/// A camera as render preparation uses it: where it is and its basis in the library's own axes, and what the
/// host gave, from which it was built.
struct CAMERA_DATA {
    CAMERA_DATA() = default;

    /// Builds the camera from a host position and direction, converted by the axis convention `axis` (the
    /// host's current one). A straight vertical direction is tipped a little, so that right and up stay
    /// defined; a zero direction, which has none, looks along -z.
    void SetData(const KYREL_POSITION* position, const KYREL_POSITION* direction, int axis);
    /// Moves the camera, counting a change in the stamp: exactly the same position and direction rebuild
    /// nothing, and count only a new mode as a change.
    void Set(const KYREL_POSITION* position, const KYREL_POSITION* direction, int new_mode, int axis);

    int mode = KYREL_CAMERA_FREE;
    KP_VECTOR3 position;
    /// Unit length.
    KP_VECTOR3 direction;
    KP_VECTOR3 right;
    KP_VECTOR3 up;
    KYREL_POSITION host_position{};
    KYREL_POSITION host_direction{};
    /// In the library camera the change counter; in an emitter's copy the count it was built at. -1 until
    /// the first build.
    int stamp = -1;
};

/// The library camera, built at load at (0, 0, -1000) looking along +z from behind each emitter.
struct CAMERA_DATA_GLOBAL : CAMERA_DATA {
    static constexpr KYREL_POSITION kStartPosition{0.0f, 0.0f, -1000.0f};
    static constexpr KYREL_POSITION kStartDirection{0.0f, 0.0f, 1.0f};

    CAMERA_DATA_GLOBAL();
};

/// The one camera the host sets for all emitters; its stamp counts the changes, which emitters compare with
/// their own copies' to rebuild lazily.
extern CAMERA_DATA_GLOBAL camera_global;

/// Copies the position and direction the host gave into the two records and answers the mode.
int GetCameraForAPI(KYREL_POSITION* position, KYREL_POSITION* direction);
/// Sets the library camera (`CAMERA_DATA::Set`).
void SetCameraForAPI(const KYREL_POSITION* position, const KYREL_POSITION* direction, KYREL_CAMERA_ENUM mode, int axis);

}  // namespace Quenvaro
