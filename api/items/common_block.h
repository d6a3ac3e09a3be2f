#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <cstdint>
#include <memory>

#include "animation/timeline.h"
#include "animation/track.h"
#include "foundation/stream.h"
#include "foundation/vector.h"
#include "foundation/video_clip.h"
#include "items/item.h"
#include "items/item_model.h"
#include "items/item_records.h"
#include "items/largest_box.h"
#include "items/level_of_detail.h"
#include "items/orbit_camera.h"
#include "items/user_variables.h"
#include "resources/picture_list.h"

namespace Quenvaro {

/// Where an item's background picture sits: its size and its centre, in pixels.
struct PictureFrame {
    int width = 0;
    int height = 0;
    int centre_x = 0;
    int centre_y = 0;
};

/// What every tree item shares beyond its header: where it starts in 2D and 3D, its timeline and the two
/// tracks that move it, its view camera, tail settings, user variables, level-of-detail table, largest
/// bounding box, an optional background model and picture, and a video clip. It is stored in two blocks, the
/// item block (`Serialize`) and the second block (`Serialize2`).
///
/// `skip_bodies`, false at run time, leaves the picture list, the video clip and the leading picture-file
/// record of the second block out of both records.
class CItem2 : public CItem {
public:
    static constexpr int kItemBlockVersion = 7;
    static constexpr int kSecondBlockVersion = 4;
    /// Stands in the second block, after its version, when the camera and its flag follow.
    static constexpr int32_t kSecondBlockMarker = 0x1F433B2;
    /// The camera of an item that names none.
    static constexpr uint32_t kNoCamera = 0xFFFFFFFF;
    /// The sorting mode of records that store none, and of version 3 records that store true.
    static constexpr int kDefaultSortingMode = 3;
    static constexpr CKyrelRect kDefaultRectangle{-100, -100, 100, 100};
    /// What `InitTimeline` takes for a frame rate of 0 and a duration of 0.
    static constexpr int kDefaultFrameRate = 30;
    static constexpr double kDefaultDuration = 10.0;
    /// The frame size every item's timeline gets.
    static constexpr int kTimelineFrameSide = 5000;

    CItem2();
    ~CItem2() override;

    int GetIcon() const override = 0;
    int GetIconOpened() const override = 0;

    /// The values a new item starts with; the background rectangle keeps its first colour and second flag.
    void ClearValues();
    /// Deletes both tracks; a live emitter has taken them over.
    void DeleteTrack();
    /// Deletes the background model and zeroes the model settings.
    void ClearBackgroundModel();

    /// The item block (current version 7).
    void Serialize(CKyrelStream& stream, bool skip_bodies) override;
    /// The second block (current version 4).
    void Serialize2(CKyrelStream& stream, bool skip_bodies);

    /// Sets up a timeline for the item's time: its frame rate (30 when the item has none) and duration (10
    /// seconds when none), both written back into the item.
    void InitTimeline(CTimeline* target);
    /// Keeps the start values and the tracks' first keys in step: with `from_tracks` the tracks' values at
    /// frame 0 give the start values (in 3D the 3D track gives the scale), otherwise the start values
    /// become the tracks' initial values.
    void InitCTrackAndCItem2(bool from_tracks, bool is3d);

    /// Makes this item's common blocks an independent copy of `source`'s: every stored field, the tracks, the
    /// timeline, the picture list, the video clip, the background model, the user variables and the
    /// level-of-detail table. The header (name, ID, versions) is left to the caller.
    void CopyItem2From(const CItem2& source);

    int item_block_version = kItemBlockVersion;
    int second_block_version = kSecondBlockVersion;
    CKyrelPoint start_position_2d;
    CPointVector3 start_position_3d;
    Camera view_camera;
    /// The particle sorting mode of the emitters made from the item.
    int sorting_mode = 0;
    CKyrelRect rectangle = kDefaultRectangle;
    /// 1.0 is 100 per cent.
    float start_scale_2d = 1.0f;
    /// The background picture's scale.
    float picture_scale = 1.0f;
    bool block_flag = false;
    int icon_index = kIconNone;
    CAVILib video_clip;
    CPictureListLib picture_list;
    uint32_t block_word = 0;
    CBackgroundRectangle background_rectangle;
    PictureFrame picture_frame;
    /// The model of a model item, or a background model.
    std::unique_ptr<CKyrelModel> background_model;
    std::array<int, 3> model_settings{};
    /// Degrees.
    float start_angle_2d = 0.0f;
    KYREL_QUATERNION start_rotation_3d = {0.0f, 0.0f, 0.0f, 1.0f};
    /// Seconds; 0 stands for 10.
    double timeline_duration = 0.0;
    /// 0 stands for 30.
    int timeline_frame_rate = 0;
    /// Seconds.
    double timeline_start = 0.0;
    float block_float = 1.0f;
    std::array<float, 2> block_float_pair{0.5f, 0.5f};
    CTimeline timeline;
    TailEmitterConfig tail_settings;
    CMetaList user_variables;
    TL_CONF timeline_view;
    /// A camera of the file (an index the file's cameras are found by), or none.
    uint32_t camera = kNoCamera;
    bool camera_flag = true;
    BBOX_MAX largest_box;
    CLODs levels;
    /// Whether the item's emitters draw their particle types in pass order.
    bool pass_order = false;
    /// The tracks that move the item in 2D and in 3D, on its timeline; null once a live emitter has taken
    /// them over.
    std::unique_ptr<CTrack> track_2d;
    std::unique_ptr<CTrack> track_3d;

protected:
    /// Replaces both tracks with new ones of a kind, the second in 3D.
    template <class Track>
    void MakeTracks() {
        track_2d = std::make_unique<Track>(&timeline);
        track_3d = std::make_unique<Track>(&timeline);
        track_3d->is_3d = true;
    }

private:
    void ReadBlock(CKyrelStream& stream, bool skip_bodies);
    void WriteBlock(CKyrelStream& stream, bool skip_bodies);
    /// Moves a track's record; an item without the track reads into a track that is then dropped, and writes
    /// a new one's record.
    void TransferTrack(CKyrelStream& stream, std::unique_ptr<CTrack>& track, bool is_3d);
};

}  // namespace Quenvaro
