#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <cstdint>

#include "items/common_block.h"

namespace Quenvaro {

class CListLib;

/// Item kinds as `GetType` answers them for the items shown as one particle.
enum GraphicsType : int {
    kGraphicsPicture = 2,
    kGraphicsText = 3,
    kGraphicsModel = 4,
    kGraphicsVideo = 5,
};

/// An item of an effect's tree that is not a particle system but is shown as one: a single particle with a
/// picture sequence, a text, a 3D model or a video, over a stretch of time. A live emitter turns it into a
/// template of one particle type, which takes its look from the item.
class CGraphics : public CItem2 {
public:
    static constexpr int kCurrentVersion = 1;
    /// The first version that stores the two trailing flags.
    static constexpr int kVersionWithTrailingFlags = 1;
    static constexpr uint32_t kDefaultColour = 0xFFFFFF;
    static constexpr float kDefaultFrameRate = 30.0f;
    static constexpr int kDefaultOrientation = 4;
    /// Seconds an item shows when it has nothing to time it by.
    static constexpr double kDefaultDuration = 10.0;

    CGraphics();

    /// The item header, the two common blocks, then this part; the version is 1 afterwards.
    void Serialize(CKyrelStream& stream, bool skip_bodies) override;
    bool IsFolder() const override { return false; }
    bool IsGraphics() const override { return true; }
    int GetIconOpened() const override { return GetIcon(); }

    /// Whether there is anything to show.
    virtual bool IsExists() = 0;
    virtual bool IsUsedFrames() const = 0;
    virtual int GetFrameCount() = 0;
    virtual bool IsUsedOrientation() const { return true; }
    virtual bool IsUsedAPI() const { return true; }
    virtual bool IsUsedLOD() const = 0;
    virtual bool IsUsedFile() const { return true; }
    /// Seconds the frames run when the item's length is 0.
    virtual double GetDurationDefault() = 0;

    int graphics_version = kCurrentVersion;
    /// Whether the particle is drawn in 3D.
    bool is_3d = false;
    bool graphics_flag = false;
    /// The particle's colour.
    uint32_t colour = kDefaultColour;
    /// Seconds before the frames begin.
    double start = 0.0;
    /// Seconds the frames run; 0 for `GetDurationDefault`.
    double length = 0.0;
    /// Frames per second.
    float frame_rate = kDefaultFrameRate;
    /// The texture layer's mirroring.
    bool mirror_horizontally = false;
    bool mirror_vertically = false;
    int graphics_int = 0;
    int orientation = kDefaultOrientation;
    KYREL_QUATERNION orientation_quaternion = {0.0f, 0.0f, 0.0f, 1.0f};
    /// The particle type takes the orientation above.
    bool orientation_flag = true;
    std::array<bool, 2> trailing_flags{true, true};
    /// Not stored.
    bool last_flag = true;

protected:
    /// The fields after the common blocks that each kind stores.
    virtual void SerializeOwn(CKyrelStream&) {}
    /// The model item's parts are always read and written whole.
    virtual bool SkipsBodies(bool skip_bodies) const { return skip_bodies; }
};

/// A graphics item whose frames are entries of a list: pictures or meshes.
class CGraphicsFrames : public CGraphics {
public:
    bool IsUsedFrames() const override { return true; }
    /// The number of entries of the list; 0 without one.
    int GetFrameCount() override;
    bool IsExists() override { return GetFrameCount() > 0; }
    /// 10 seconds without a list or with fewer than two frames, else the frames at the frame rate.
    double GetDurationDefault() override;

    virtual int GetCurrentFrame() = 0;
    virtual void SetCurrentFrame(int frame) = 0;
    virtual CListLib* GetList() = 0;

    /// Moves through the record; 0 afterwards.
    int current_frame = 0;

protected:
    void SerializeOwn(CKyrelStream& stream) override;
};

/// A picture sequence: its frames are the item's picture list.
class CGraphicsImage : public CGraphicsFrames {
public:
    CGraphicsImage();

    bool IsPicture() const override { return true; }
    int GetType() const override { return kGraphicsPicture; }
    int GetIcon() const override { return kIconPicture; }
    bool IsUsedLOD() const override { return true; }
    int GetCurrentFrame() override { return picture_list.current; }
    void SetCurrentFrame(int frame) override { picture_list.SetCurrent(frame); }
    CListLib* GetList() override { return &picture_list; }

    /// Moves through the record; 0 afterwards.
    int image_int = 0;
    CKyrelSize size{};

protected:
    void SerializeOwn(CKyrelStream& stream) override;
};

/// A 3D model: its frames are the meshes of the item's model, which it always has after construction.
class CGraphicsModel : public CGraphicsFrames {
public:
    CGraphicsModel();

    bool IsModel() const override { return true; }
    int GetType() const override { return kGraphicsModel; }
    int GetIcon() const override { return kIconModel; }
    bool IsUsedLOD() const override { return true; }
    bool IsUsedOrientation() const override { return false; }
    /// The current index of the mesh list; 0 without one.
    int GetCurrentFrame() override;
    void SetCurrentFrame(int frame) override;
    CListLib* GetList() override;

    /// The model's material, made (as built for an item) when it has none; null while no material maker is
    /// installed.
    CMaterial* GetMaterial();
    /// The same, and the model lets go of it: the caller owns it.
    ItemMaterialPtr GetMaterialWithDetaching();
    /// The model's vertex colour formats, made when it has none.
    MESH_FORMAT_COLOR_LIST* GetColorSet();

    /// Moves through the record; 0 afterwards.
    int model_int = 0;

protected:
    void SerializeOwn(CKyrelStream& stream) override;
    bool SkipsBodies(bool) const override { return false; }

private:
    CKyrelModel& Model();
};

/// A line of text drawn as one particle. It is drawn from its picture list like a picture item.
class CGraphicsText : public CGraphics {
public:
    static constexpr const char* kDefaultFont = "Arial";
    static constexpr int kDefaultFontSize = 50;
    static constexpr uint32_t kDefaultTextColour = 0xFFFFFFFF;

    CGraphicsText();

    bool IsText() const override { return true; }
    int GetType() const override { return kGraphicsText; }
    int GetIcon() const override { return kIconText; }
    bool IsUsedFrames() const override { return false; }
    bool IsUsedLOD() const override { return true; }
    bool IsUsedFile() const override { return false; }
    /// One frame while there is a text.
    int GetFrameCount() override { return text.empty() ? 0 : 1; }
    bool IsExists() override { return !text.empty(); }
    double GetDurationDefault() override { return kDefaultDuration; }

    /// Moves through the record; 0 afterwards.
    int text_int = 0;
    CKyrelString text;
    CKyrelString font_name{kDefaultFont};
    int font_size = kDefaultFontSize;
    std::array<bool, 2> font_flags{false, false};
    uint32_t text_colour = kDefaultTextColour;

protected:
    void SerializeOwn(CKyrelStream& stream) override;
};

/// A video: the item's video clip.
class CGraphicsVideo : public CGraphics {
public:
    bool IsVideo() const override { return true; }
    int GetType() const override { return kGraphicsVideo; }
    int GetIcon() const override { return kIconVideo; }
    bool IsUsedFrames() const override { return false; }
    bool IsUsedLOD() const override { return false; }
    bool IsUsedAPI() const override { return false; }
    /// The clip's frames, while it names a video.
    int GetFrameCount() override;
    /// Whether the clip names a video.
    bool IsExists() override { return !video_clip.first_text.empty(); }
    /// The frames at the frame rate, less the item's timeline start when that leaves something.
    double GetDurationDefault() override;
};

}  // namespace Quenvaro
