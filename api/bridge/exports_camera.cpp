// Cameras and views at the interface: the library camera, the view of an emitter and its orbit camera.

#include <kyrel/kyrel.h>

#include "bridge/api_data.h"
#include "bridge/emitter_access.h"
#include "bridge/export_guard.h"
#include "emitter/library_camera.h"
#include "foundation/matrix.h"
#include "foundation/numeric.h"
#include "foundation/result_codes.h"

using namespace Quenvaro;

namespace {

/// The 3D emitter behind a handle, which alone has views; null for a 2D one and a bad handle.
CKyrelEmitter* Find3dEmitter(int handle) {
    CKyrelEmitter* emitter = FindEmitter(handle);
    return emitter != nullptr && emitter->Is3d() ? emitter : nullptr;
}

/// The view matrix of the emitter's orbit camera looking at the origin from `perspective`.
KYREL_MATRIX OrbitViewMatrix(const CKyrelEmitter& emitter, int perspective) {
    KYREL_MATRIX view{};
    emitter.camera.GetViewMatrix(&view, 0.0f, 0.0f, 0.0f, perspective);
    return view;
}

}  // namespace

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

KYREL_API int Kyrel_GetView(int emitter, KYREL_VIEW* view) {
    return Guarded(kResultError, [&] {
        CKyrelEmitter* found = Find3dEmitter(emitter);
        if (found == nullptr || view == nullptr) {
            return kResultError;
        }
        const bool has_view = found->GetView(view);
        AxisOut(&view->position);
        AxisOut(&view->direction);
        AxisOut(&view->up);
        return has_view ? kResultSuccess : kResultUnsupported;
    });
}

}  // extern "C"

// These two keep the linkage their symbols have always had, with the argument types in them.

KYREL_API int Kyrel_GetViewMatrixDefault(int emitter, KYREL_MATRIX* out, float distance) {
    return Guarded(kResultError, [&] {
        CKyrelEmitter* found = Find3dEmitter(emitter);
        if (found == nullptr || out == nullptr) {
            return kResultError;
        }
        *out = OrbitViewMatrix(*found, TruncateToInt(distance * static_cast<float>(Camera::kUnitPerspective)));
        return kResultSuccess;
    });
}

KYREL_API int Kyrel_GetCameraDefault(int emitter, KYREL_CAMERA* out) {
    return Guarded(kResultError, [&] {
        CKyrelEmitter* found = Find3dEmitter(emitter);
        if (found == nullptr || out == nullptr) {
            return kResultError;
        }
        const KYREL_MATRIX view = OrbitViewMatrix(*found, Camera::kUnitPerspective);
        float rows[4][4];
        float inverse[4][4] = {};
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                rows[row][column] = view.m[row * 4 + column];
            }
        }
        Invert(rows, inverse);
        // The eye is where the inverse moves the origin; the line of sight is the view's third column.
        out->type = KYREL_CAMERA_FREE;
        out->position = {inverse[3][0], inverse[3][1], inverse[3][2]};
        out->direction = {rows[0][2], rows[1][2], rows[2][2]};
        AxisOut(&out->position);
        AxisOut(&out->direction);
        return kResultSuccess;
    });
}
