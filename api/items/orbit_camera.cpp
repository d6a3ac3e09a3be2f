/*
 * Places an eye on an orbit around a target and turns it into a left-handed view matrix. The eye
 * is worked out relative to the target, then shifted by it and handed to the look-at function. The
 * stream carries the distance and the two angles but not the 2D flag.
 */
#include "items/orbit_camera.h"

#include <cmath>

#include "foundation/stream.h"

namespace Quenvaro {

namespace {

// A zero vector has no direction and stays zero, so that a degenerate view gives zeros rather than NaNs.
CPointVector3 Normalised(const CPointVector3& v) {
    const float length = Length(v);
    if (length == 0.0f) {
        return v;
    }
    return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

void Camera::Clear() {
    pitch = kDefaultPitch;
    yaw = kDefaultYaw;
    distance = kDefaultDistance;
    is_2d = false;
}

void Camera::Serialize(CKyrelStream& stream) {
    stream.Transfer(distance, pitch, yaw);
}

CPointVector3 Camera::GetCameraPosition(int perspective) const {
    if (is_2d) {
        return k2dEye;
    }
    // With perspective 403 and the default distance the radius is -840; the sine of the default
    // pitch is about -0.5, so the eye stands about 420 above the target.
    const double radius = static_cast<double>(perspective) / kUnitPerspective * distance;
    const double level = radius * std::cos(static_cast<double>(pitch));
    return {static_cast<float>(level * std::cos(static_cast<double>(yaw))),
            static_cast<float>(radius * std::sin(static_cast<double>(pitch))),
            static_cast<float>(level * std::sin(static_cast<double>(yaw)))};
}

void Camera::GetViewMatrix(KYREL_MATRIX* out, float x, float y, float z, int perspective) const {
    const CPointVector3 target{x, y, z};
    const CPointVector3 eye = GetCameraPosition(perspective) + target;
    // The 2D eye looks along negative z. Turning up over keeps the view's x axis on +x and puts
    // its y axis on -y.
    const CPointVector3 up{0.0f, is_2d ? -1.0f : 1.0f, 0.0f};
    Kyrel_D3DXMatrixLookAtLH(out, &eye, &target, &up);
}

void Camera::RotateTopBottom(float angle) {
    pitch += angle;
    if (pitch < -kPitchLimit) {
        pitch = -kPitchLimit;
    } else if (pitch > kPitchLimit) {
        pitch = kPitchLimit;
    }
}

float Camera::GetScale() const {
    return std::fabs(kDefaultDistance / distance);
}

void Camera::SetScale(float scale) {
    const float v = kDefaultDistance / scale;
    const bool opposite = (distance < 0.0f && v > 0.0f) || (distance > 0.0f && v < 0.0f);
    // Scale 2 gives -420; an eye at +840 has the other sign and so goes to +420.
    distance = opposite ? -v : v;
}

void Kyrel_D3DXMatrixLookAtLH(KYREL_MATRIX* out, const CPointVector3* eye, const CPointVector3* at,
                              const CPointVector3* up) {
    const CPointVector3 z = Normalised(*at - *eye);
    const CPointVector3 x = Normalised(Cross(*up, z));
    const CPointVector3 y = Normalised(Cross(z, x));
    float* m = out->m;
    m[0] = x.x;
    m[1] = y.x;
    m[2] = z.x;
    m[3] = 0.0f;
    m[4] = x.y;
    m[5] = y.y;
    m[6] = z.y;
    m[7] = 0.0f;
    m[8] = x.z;
    m[9] = y.z;
    m[10] = z.z;
    m[11] = 0.0f;
    // A row vector p comes out as its dot product with each axis minus the eye's, which puts the
    // eye itself at the origin.
    m[12] = -Dot(x, *eye);
    m[13] = -Dot(y, *eye);
    m[14] = -Dot(z, *eye);
    m[15] = 1.0f;
}

}  // namespace Quenvaro
