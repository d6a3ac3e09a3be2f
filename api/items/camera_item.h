#pragma once

#include "items/common_block.h"

namespace Quenvaro {

/// A camera of an effect's tree: a view an author set up, which the host can look through. Its tracks are
/// camera tracks; the 3D one animates the view: the eye in its position, the field of view (degrees) in its
/// scale's x, the target in its anchor, the roll in its angle and the aspect per cent in its opacity.
class CCamera : public CItem2 {
public:
    /// The ID of a camera that has none of its own.
    static constexpr uint32_t kNoCameraID = 0xFFFFFFFF;
    static constexpr float kDefaultNear = 1.0f;
    static constexpr float kDefaultFar = 1000000.0f;
    static constexpr int kDefaultWidth = 1024;
    static constexpr int kDefaultHeight = 768;
    /// The field of view a new camera starts with, in radians; its track holds it in degrees (27).
    static constexpr float kDefaultFieldOfView = 0.4712389f;

    CCamera();

    /// The item header, the two common blocks, then the camera's own fields; the version is 0 afterwards.
    void Serialize(CKyrelStream& stream, bool skip_bodies) override;
    bool IsFolder() const override { return false; }
    bool IsCamera() const override { return true; }
    int GetIcon() const override { return kIconCamera; }
    int GetIconOpened() const override { return GetIcon(); }

    int camera_version = 0;
    uint32_t camera_id = kNoCameraID;
    float near_plane = kDefaultNear;
    float far_plane = kDefaultFar;
    /// Whether the view shows the effect's background.
    bool background = false;
    /// Of the viewport, in pixels.
    int width = kDefaultWidth;
    int height = kDefaultHeight;
};

}  // namespace Quenvaro
