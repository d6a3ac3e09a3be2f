/*
 * Lets the host create, read, change, copy and destroy obstacles and winds, each known to it by an
 * integer handle. A call looks its object up in the obstacle or wind bridge held by the API data
 * and works on it inside Guarded. Positions, directions and triangle corners pass through AxisIn
 * on their way to the library and through AxisOut on their way back, so what the bridges hold is
 * in the library's axes. Obstacle shapes take one more step, ConvertShapeIn, which works on a
 * copy. The triangles handed back to the host lie in a buffer shared by all obstacles.
 */
#include <kyrel/kyrel.h>

#include <vector>

#include "animation/timeline.h"
#include "animation/track.h"
#include "bridge/api_data.h"
#include "bridge/bridge_physics.h"
#include "bridge/emitter_access.h"
#include "bridge/export_guard.h"
#include "foundation/result_codes.h"
#include "physics/obstacle_shape.h"

using namespace Quenvaro;

namespace {

// The bridge is dereferenced without a test, so the API data must already have it; the same holds
// for Winds.
CBridgeObstacle& Obstacles() {
    return *GetApiData().GetBridgeObstacle();
}

CBridgeWind& Winds() {
    return *GetApiData().GetBridgeWind();
}

/// The host's description with its triangles copied and converted into the library's axes; the host's record
/// and array are left as they are. The copy's array lives in `triangles`.
KYREL_OBSTACLE ConvertShapeIn(const KYREL_OBSTACLE& shape, std::vector<KYREL_TRIANGLE>& triangles) {
    // This copies the record alone: its triangle pointer still leads to the host's array until it
    // is replaced below.
    KYREL_OBSTACLE copy = shape;
    // Only a triangle list has triangles to convert; a sphere's host need not have set its count or array.
    if (shape.type == KYREL_OBSTACLE_TRIANGLES && shape.triangle_count > 0 && shape.triangles != nullptr) {
        triangles.assign(shape.triangles, shape.triangles + shape.triangle_count);
        for (KYREL_TRIANGLE& triangle : triangles) {
            triangle.a = AxisIn(triangle.a);
            triangle.b = AxisIn(triangle.b);
            triangle.c = AxisIn(triangle.c);
        }
        // The pointer is taken once the vector has its final size. The caller must keep the vector
        // alive, and must not grow it, for as long as it uses the returned record.
        copy.triangles = triangles.data();
    }
    return copy;
}

}  // namespace

extern "C" {

KYREL_API int Kyrel_CreateObstacle(const KYREL_OBSTACLE* shape, const KYREL_POSITION* position, int cell) {
    return Guarded(kResultError, [&] {
        if (shape == nullptr || position == nullptr || !IsObstacleCellAllowed(cell)) {
            return kResultError;
        }
        // Declared here and not inside the helper, so that the converted triangles outlive the
        // CreateObstacle call that reads them.
        std::vector<KYREL_TRIANGLE> triangles;
        const KYREL_OBSTACLE copy = ConvertShapeIn(*shape, triangles);
        const KYREL_POSITION place = AxisIn(*position);
        const int handle = Obstacles().CreateObstacle(&copy, &place, cell);
        // Obstacle handles start at 1; anything lower means that nothing was created.
        if (handle < 1) {
            return kResultError;
        }
        Obstacles().GetObstacle(handle)->is_3d = true;
        return handle;
    });
}

KYREL_API int Kyrel_GetObstacleData(int obstacle, KYREL_OBSTACLE* out) {
    return Guarded(kResultError, [&] {
        CKyrelObstacle* object = Obstacles().GetObstacle(obstacle);
        if (object == nullptr || out == nullptr) {
            return kResultError;
        }
        // Cleared before the shape is looked at, so a sphere reports no triangles and a triangle
        // list reports a radius of 0.
        out->radius = 0.0f;
        out->triangle_count = 0;
        out->triangles = nullptr;
        const CObstacleObject* shape = object->GetShape();
        if (shape == nullptr) {
            // An obstacle without a shape is no error; the type in the host's record then keeps
            // whatever it held.
            return kResultSuccess;
        }
        out->type = shape->GetType();
        if (out->type == KYREL_OBSTACLE_SPHERE) {
            // The cast relies on GetType alone, so a shape that reports itself as a sphere has to
            // be a CObstacleSphere.
            out->radius = static_cast<const CObstacleSphere*>(shape)->radius;
        } else if (out->type == KYREL_OBSTACLE_TRIANGLES) {
            const int count = shape->GetPartCount();
            // The host receives a pointer into this buffer and does not own it. The next read of a
            // triangle list, even from another obstacle, overwrites or moves it, so the host has
            // to copy what it wants to keep.
            std::vector<KYREL_TRIANGLE>& copy = Obstacles().triangles_out;
            copy.assign(static_cast<size_t>(count), KYREL_TRIANGLE{});
            for (int i = 0; i < count; ++i) {
                KYREL_TRIANGLE& triangle = copy[static_cast<size_t>(i)];
                shape->GetPart(i, &triangle);
                AxisOut(&triangle.a);
                AxisOut(&triangle.b);
                AxisOut(&triangle.c);
            }
            out->triangle_count = count;
            // An empty list is given as null, since data() of an empty vector need not be null.
            out->triangles = count > 0 ? copy.data() : nullptr;
        }
        return kResultSuccess;
    });
}

KYREL_API int Kyrel_SetObstacleData(int obstacle, const KYREL_OBSTACLE* shape, int cell) {
    return Guarded(kResultError, [&] {
        CKyrelObstacle* object = Obstacles().GetObstacle(obstacle);
        if (object == nullptr || shape == nullptr || !IsObstacleCellAllowed(cell)) {
            return kResultError;
        }
        std::vector<KYREL_TRIANGLE> triangles;
        const KYREL_OBSTACLE copy = ConvertShapeIn(*shape, triangles);
        // The new shape is made before the obstacle is touched, so if that fails the obstacle
        // keeps its old one. The position is not changed either way.
        CObstacleObject* made = CreateObstacleParam(&copy, cell);
        if (made == nullptr) {
            return kResultError;
        }
        object->SetObstacle(made);
        return kResultSuccess;
    });
}

KYREL_API int Kyrel_GetObstaclePosition(int obstacle, KYREL_POSITION* out) {
    return Guarded(kResultError, [&] {
        if (out == nullptr) {
            return kResultError;
        }
        *out = KYREL_POSITION{};
        // The output is already zero here, so an unknown handle leaves the origin in it along with
        // the error.
        const CKyrelObstacle* object = Obstacles().GetObstacle(obstacle);
        if (object == nullptr) {
            return kResultError;
        }
        *out = object->position;
        AxisOut(out);
        return kResultSuccess;
    });
}

KYREL_API int Kyrel_SetObstaclePosition(int obstacle, const KYREL_POSITION* position) {
    return Guarded(kResultError, [&] {
        CKyrelObstacle* object = Obstacles().GetObstacle(obstacle);
        if (object == nullptr || position == nullptr) {
            return kResultError;
        }
        const KYREL_POSITION place = AxisIn(*position);
        // An animated obstacle keeps following its path, from the new place.
        if (const TIMELINE_PHYSIC_DATA* data = object->GetTimelineData(); data != nullptr && data->timeline) {
            if (CTrack* track = data->GetFirstTrack()) {
                // The track is shifted by the distance from the old position, so this has to come
                // before the assignment below: from x 2 to x 5 it moves by 3, while with the
                // position already replaced it would move by 0.
                track->Offset(place.x - object->position.x, place.y - object->position.y, place.z - object->position.z);
            }
        }
        object->position = place;
        return kResultSuccess;
    });
}

KYREL_API int Kyrel_CreateWind(const KYREL_WIND* data) {
    return Guarded(kResultError, [&] {
        if (data == nullptr) {
            return kResultError;
        }
        const KYREL_POSITION direction = AxisIn(KYREL_POSITION{data->x, data->y, data->z});
        // Only the direction depends on the axes; the velocity is a plain number and goes through
        // as given.
        const KYREL_WIND copy{direction.x, direction.y, direction.z, data->velocity};
        const int handle = Winds().CreateWind(&copy);
        Winds().GetWind(handle)->is_3d = true;
        return handle;
    });
}

KYREL_API int Kyrel_GetWindData(int wind, KYREL_WIND* out) {
    return Guarded(kResultError, [&] {
        const CKyrelWind* object = Winds().GetWind(wind);
        if (object == nullptr || out == nullptr) {
            return kResultError;
        }
        KYREL_POSITION direction;
        // One call yields both parts: the velocity is returned and the direction is written to the
        // argument, to be converted afterwards.
        out->velocity = object->GetWind(&direction);
        AxisOut(&direction);
        out->x = direction.x;
        out->y = direction.y;
        out->z = direction.z;
        return kResultSuccess;
    });
}

KYREL_API int Kyrel_SetWindData(int wind, const KYREL_WIND* data) {
    return Guarded(kResultError, [&] {
        CKyrelWind* object = Winds().GetWind(wind);
        if (object == nullptr || data == nullptr) {
            return kResultError;
        }
        // The host's values replace the animation for good.
        object->DestroyTimelineData();
        const KYREL_POSITION direction = AxisIn(KYREL_POSITION{data->x, data->y, data->z});
        object->SetWind(&direction, data->velocity);
        return kResultSuccess;
    });
}

KYREL_API int Kyrel_DestroyPhysicObject(int kind, int handle) {
    return Guarded(kResultError, [&] {
        // The kind chooses the bridge in which the handle is looked up, so the host has to pass
        // the kind the handle was created as.
        switch (kind) {
            case KYREL_PHYSIC_OBSTACLE:
                return Obstacles().DestroyObstacle(handle);
            case KYREL_PHYSIC_WIND:
                return Winds().DestroyWind(handle);
            default:
                return kResultError;
        }
    });
}

KYREL_API int Kyrel_DestroyAllPhysicObjects(int kind) {
    return Guarded(kResultError, [&] {
        switch (kind) {
            case KYREL_PHYSIC_OBSTACLE:
                Obstacles().DestroyAllObstacle();
                // Success is reported whether or not there was anything to destroy.
                return kResultSuccess;
            case KYREL_PHYSIC_WIND:
                Winds().DestroyAllWind();
                return kResultSuccess;
            default:
                return kResultError;
        }
    });
}

KYREL_API int Kyrel_DuplicatePhysicObject(int kind, int handle) {
    // An unknown kind answers 0, which is no obstacle's handle, where the two destroying calls
    // answer with an error code.
    constexpr int kNoCopy = 0;
    return Guarded(kResultError, [&] {
        switch (kind) {
            case KYREL_PHYSIC_OBSTACLE:
                return Obstacles().DuplicateObstacle(handle);
            case KYREL_PHYSIC_WIND:
                return Winds().DuplicateWind(handle);
            default:
                return kNoCopy;
        }
    });
}

}  // extern "C"
