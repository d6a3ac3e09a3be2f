#pragma once

#include <kyrel/kyrel.h>

#include "foundation/vector.h"

namespace Quenvaro {

class CKyrelStream;

/// The view an effect's author had of an item or emitter: a camera orbiting its target at a distance, by a
/// pitch and a yaw. It gives a 3D emitter its default view; a 2D view looks straight at the plane.
class Camera {
public:
    static constexpr float kDefaultPitch = -0.5235988f;
    static constexpr float kDefaultYaw = 0.7853982f;
    static constexpr float kDefaultDistance = -840.0f;
    /// The perspective value at which the eye sits at the camera's distance.
    static constexpr int kUnitPerspective = 403;
    /// Where a 2D view's eye sits, relative to its target.
    static constexpr CPointVector3 k2dEye{0.0f, 0.0f, 1600.0f};
    /// A right angle and a little more: the pitch stays within this of level.
    static constexpr float kPitchLimit = 1.5807964f;

    Camera() = default;
    virtual ~Camera() = default;

    void Clear();
    /// Distance, pitch and yaw, in that order.
    void Serialize(CKyrelStream& stream);

    /// The eye relative to the target for a perspective value: at the distance times perspective / 403.
    CPointVector3 GetCameraPosition(int perspective) const;
    /// The left-handed view matrix of the eye looking at (x, y, z).
    void GetViewMatrix(KYREL_MATRIX* out, float x, float y, float z, int perspective) const;

    // Editing.
    void Set2d(bool is_2d_view) { is_2d = is_2d_view; }
    void Move(float delta) { distance += delta; }
    void SetDistance(float new_distance) { distance = new_distance; }
    void RotateLeftRight(float angle) { yaw -= angle; }
    /// Turns the pitch, which stays within a little more than a right angle of level.
    void RotateTopBottom(float angle);
    /// How much nearer than the default distance the eye is.
    float GetScale() const;
    /// Moves the eye to the distance of a scale, keeping the side of the target it is on.
    void SetScale(float scale);

    /// Radians.
    float pitch = kDefaultPitch;
    float yaw = kDefaultYaw;
    /// Negative: the eye is on the far side of the direction the angles give.
    float distance = kDefaultDistance;
    bool is_2d = false;
};

/// The view matrix of an eye looking at `at` with `up` above it, in the left-handed convention for row
/// vectors: the basis in the columns, the eye's offsets in the last row.
void Kyrel_D3DXMatrixLookAtLH(KYREL_MATRIX* out, const CPointVector3* eye, const CPointVector3* at,
                              const CPointVector3* up);

}  // namespace Quenvaro
