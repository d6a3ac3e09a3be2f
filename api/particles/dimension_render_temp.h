#pragma once

#include <kyrel/kyrel.h>

#include "foundation/matrix.h"
#include "foundation/vector.h"

namespace Quenvaro {

/// The rotation scratch every particle set keeps for itself: the sine and cosine of the last angle asked for,
/// and what the quad builders cache about the set's orientation, so that a whole walk reuses them.
struct DIMENSION_RENDER_TEMP {
    /// The sine and cosine of -`degrees` (in radians by the fast functions), worked out again only when the
    /// angle differs from the one asked for last.
    void GetSinCosFromAngle(float degrees, float& s, float& c);

    float cached_angle = 0.0f;
    float cached_sine = 0.0f;
    float cached_cosine = 1.0f;

    /// How the set's quads face, and how they stand in a 3-D scene; -1 until render placement sets them.
    int orientation_index = -1;
    int scene_index = -1;
    KYREL_QUATERNION orientation = kIdentityQuaternion;
    CPointVector3 orientation_axis{0.0f, 0.0f, 0.0f};
    /// The quaternion of the last particle whose matrix is cached; its x is 100 to mean none.
    KYREL_QUATERNION last_particle_quaternion{100.0f, 0.0f, 0.0f, 0.0f};
    KYREL_MATRIX rotation = kIdentityMatrix;
    /// The quaternion `rotation` was made from.
    KYREL_QUATERNION product = kIdentityQuaternion;
    CPointVector3 camera_direction{0.0f, 0.0f, 1.0f};
    /// The set's direction vector, as render placement leaves it.
    CPointVector3 direction{};

    /// The rotation matrix of `q` (row vectors: x' = m0 x + m4 y + m8 z), made again only when q's vector
    /// part differs from the one it was made from last.
    KYREL_MATRIX* MatrixFromQuaternion(const KYREL_QUATERNION* q);
};

}  // namespace Quenvaro
