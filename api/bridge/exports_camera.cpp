// Cameras and views at the interface: the library camera.

#include <kyrel/kyrel.h>

#include "bridge/api_data.h"
#include "bridge/export_guard.h"
#include "foundation/result_codes.h"
#include "emitter/library_camera.h"

using namespace Quenvaro;

extern "C" {

KYREL_API int Kyrel_GetCamera(KYREL_CAMERA* out) {
    return Guarded(kResultError, [&] {
        if (out == nullptr) {
            return kResultError;
        }
        out->type = GetCameraForAPI(&out->position, &out->direction);
        return out->type;
    });
}

KYREL_API int Kyrel_SetCamera(const KYREL_CAMERA* camera) {
    return Guarded(kResultError, [&] {
        if (camera == nullptr || camera->type < KYREL_CAMERA_FREE || camera->type > KYREL_CAMERA_FOLLOW) {
            return kResultError;
        }
        const KYREL_POSITION& d = camera->direction;
        // Only a camera that looks at the emitter can do without a direction.
        if (camera->type != KYREL_CAMERA_TARGET && d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) {
            return kResultError;
        }
        SetCameraForAPI(&camera->position, &d, static_cast<KYREL_CAMERA_ENUM>(camera->type),
                        GetApiData().GetAxis().index);
        return kResultSuccess;
    });
}

}  // extern "C"
