/*
 * Resets, stores, loads and copies the state that tree items share, and moves start values between
 * an item and its two tracks. `Serialize` hands the item block to `ReadBlock` or `WriteBlock` by
 * the stream's direction, while `Serialize2` handles both directions of the second block itself.
 * Loading first puts defaults into many fields, then reads the groups of fields that the stored
 * version has. The order of the transfers is the record format, so the reading and the writing
 * side must change together. Either track may be null, and the methods here that use the tracks
 * allow for that.
 */
#include "items/common_block.h"

#include "animation/track_kinds.h"
#include "foundation/matrix.h"
#include "foundation/numeric.h"
#include "resources/file_record.h"

namespace Quenvaro {

namespace {

// Versions of the item block that first store each group of fields.
constexpr int kBlockWithView = 1;
constexpr int kBlockWithTracks = 2;
/// Version 3 stores the sorting mode as a bool, later versions as an int.
constexpr int kBlockWithSortingFlag = 3;
constexpr int kBlockWithTail = 5;
constexpr int kBlockWithFrameCoordinates = 6;
constexpr int kBlockWithDroppedFlag = 7;

// Versions of the second block.
constexpr int kSecondWithVariables = 1;
constexpr int kSecondWithTimelineView = 2;
constexpr int kSecondWithModel = 3;
constexpr int kSecondWithPassOrder = 4;

/// The colour, as a number, that `InitCTrackAndCItem2` gives the 2D track: every bit of the word set.
constexpr double kFullColour = 4294967295.0;

void TransferFrame(CKyrelStream& stream, PictureFrame& frame) {
    stream.Transfer(frame.width, frame.height, frame.centre_x, frame.centre_y);
}

void TransferPosition(CKyrelStream& stream, CPointVector3& position) {
    stream.Transfer(position.x, position.y, position.z);
}

// A copy of a track of any kind, through its record.
std::unique_ptr<CTrack> CopyTrack(const CTrack* source, CTimeline* timeline) {
    if (source == nullptr) {
        return nullptr;
    }
    // The copy is created on the timeline passed in, not on the source's. When the factory gives
    // no track for this type, an empty track takes its place, so a source that is not null yields
    // a copy that is not null.
    std::unique_ptr<CTrack> copy = CTrack::CreateTrack(source->GetType(), source->resource_id, timeline);
    if (!copy) {
        copy = std::make_unique<CTrackEmpty>(timeline);
    }
    CKyrelStreamMemory buffer;
    buffer.Open(nullptr, 0, kStreamWrite);
    // `Serialize` serves reading and writing alike and so is not const; the buffer is in write
    // mode here, which makes this call the saving one. The switch to reading has to come between
    // the two calls, so that the copy loads what the source has just stored.
    const_cast<CTrack*>(source)->Serialize(buffer);
    buffer.ChangeMode(kStreamRead);
    copy->Serialize(buffer);
    return copy;
}

}  // namespace

CItem2::CItem2() {
    MakeTracks<CTrackEmpty>();
    ClearValues();
}

CItem2::~CItem2() = default;

// Tracks, pictures, video clip, background model, tail settings, user variables and levels are not
// touched here; a caller that wants those emptied has to do it separately.
void CItem2::ClearValues() {
    icon_index = kIconNone;
    block_flag = false;
    block_word = 0;
    // Unlike the rectangle's own reset, the item's keeps its second flag as well as its first colour.
    background_rectangle.first_flag = false;
    background_rectangle.first_int = CBackgroundRectangle::kDefaultSide;
    background_rectangle.second_int = CBackgroundRectangle::kDefaultSide;
    background_rectangle.second_colour = CBackgroundRectangle::kDefaultSecondColour;
    background_rectangle.third_colour = CBackgroundRectangle::kDefaultThirdColour;
    start_position_2d = {};
    start_position_3d = {};
    rectangle = kDefaultRectangle;
    start_scale_2d = 1.0f;
    picture_scale = 1.0f;
    start_angle_2d = 0.0f;
    start_rotation_3d = kIdentityQuaternion;
    timeline_duration = 0.0;
    timeline_frame_rate = 0;
    timeline_start = 0.0;
    block_float = 1.0f;
    block_float_pair = {0.5f, 0.5f};
    // A new item starts with mode 0, whereas `ReadBlock` starts from `kDefaultSortingMode`, which
    // is 3, for records too old to hold a mode.
    sorting_mode = 0;
    picture_frame = {};
    camera = kNoCamera;
    camera_flag = true;
}

void CItem2::DeleteTrack() {
    track_2d.reset();
    track_3d.reset();
}

void CItem2::ClearBackgroundModel() {
    background_model.reset();
    model_settings = {};
}

void CItem2::TransferTrack(CKyrelStream& stream, std::unique_ptr<CTrack>& track, bool is_3d) {
    if (track) {
        track->Serialize(stream);
        return;
    }
    CTrackEmpty stand_in(&timeline);
    stand_in.is_3d = is_3d;
    stand_in.Serialize(stream);
}

void CItem2::Serialize(CKyrelStream& stream, bool skip_bodies) {
    if (stream.IsStoring()) {
        WriteBlock(stream, skip_bodies);
    } else {
        ReadBlock(stream, skip_bodies);
    }
    // Whatever version was read, the fields now have their current meaning, and `WriteBlock`
    // stores the current version number with them.
    item_block_version = kItemBlockVersion;
}

void CItem2::ReadBlock(CKyrelStream& stream, bool skip_bodies) {
    // These defaults go in before the version is known. Without them, loading an old record into
    // an item already in use would leave the earlier values in fields the record does not have.
    sorting_mode = kDefaultSortingMode;
    start_position_3d = {};
    start_angle_2d = 0.0f;
    start_rotation_3d = kIdentityQuaternion;
    timeline_duration = 0.0;
    timeline_frame_rate = 0;
    timeline_start = 0.0;
    block_float = 1.0f;
    block_float_pair = {0.5f, 0.5f};
    // Records below version 2 hold no tracks, so the existing ones are emptied here rather than
    // keeping their old keys.
    for (CTrack* track : {track_2d.get(), track_3d.get()}) {
        if (track != nullptr) {
            track->Clear();
        }
    }

    int v = 0;
    stream.Transfer(v);
    // The tail settings need a reset only when the record has none; from version 5 on they are
    // read further down.
    if (v < kBlockWithTail) {
        tail_settings.Clear();
    }
    // This group and the picture frame are in records of every version, so they are read without a
    // test.
    stream.Transfer(start_position_2d, rectangle, start_scale_2d, picture_scale, block_flag, icon_index, block_word);
    TransferFrame(stream, picture_frame);
    if (v >= kBlockWithView) {
        view_camera.Serialize(stream);
        TransferPosition(stream, start_position_3d);
    }
    if (v >= kBlockWithTracks) {
        stream.Transfer(start_angle_2d);
        KyrelQuaternionSerialize(&start_rotation_3d, stream);
        stream.Transfer(timeline_duration, timeline_frame_rate, timeline_start, block_float, block_float_pair[0],
                        block_float_pair[1]);
        TransferTrack(stream, track_2d, false);
        TransferTrack(stream, track_3d, true);
    }
    // Version 3 needs a branch of its own because its field is a bool: true becomes 3 and false
    // becomes 0. A version 2 record reads nothing here and keeps the 3 set at the top, and a
    // version 4 record that holds 1 gives 1.
    if (v == kBlockWithSortingFlag) {
        bool sorted = false;
        stream.Transfer(sorted);
        sorting_mode = sorted ? kDefaultSortingMode : 0;
    } else if (v > kBlockWithSortingFlag) {
        stream.Transfer(sorting_mode);
    }
    if (v >= kBlockWithTail) {
        tail_settings.Serialize(stream);
    }
    // The value of this flag is not kept, but it has to be read, or the background rectangle would
    // start at the wrong place in the stream.
    if (v >= kBlockWithDroppedFlag) {
        bool dropped = false;
        stream.Transfer(dropped);
    }
    background_rectangle.Serialize(stream);
    if (!skip_bodies) {
        // Older records store the picture list in the form `Serialize` reads, not the one
        // `SerializeAPI` reads. It goes into a local list that is thrown away, and reading it
        // moves the stream on to the video clip.
        if (v >= kBlockWithFrameCoordinates) {
            picture_list.SerializeAPI(stream);
        } else {
            CPictureListLib dropped;
            dropped.Serialize(stream);
        }
        video_clip.Serialize(stream);
    }

    // A list of pictures of their own belongs to picture items, and to text items, which are drawn from its
    // ID; other items keep only an own list that carries no picture bytes.
    const bool carries_pictures =
        picture_list.IsIntoManager() || (!picture_list.records.empty() && !picture_list.records.front()->data.empty());
    // This test is outside the `skip_bodies` branch, so it also applies to a list the item held
    // before the load. The emptiness check in the condition above must stay ahead of `front()`,
    // which needs at least one record.
    if (!IsPicture() && !IsText() && carries_pictures) {
        picture_list.Clear();
    }
}

void CItem2::WriteBlock(CKyrelStream& stream, bool skip_bodies) {
    // Writing can change the item itself: without pictures the frame goes back to zeros, and the
    // scale to 1 unless a background model or a named video clip is there too. With `skip_bodies`
    // the list is not stored, so its being empty does not count and both fields stay.
    if (!skip_bodies && picture_list.GetCount() == 0) {
        picture_frame = {};
        if (!background_model && video_clip.first_text.empty()) {
            picture_scale = 1.0f;
        }
    }
    int v = kItemBlockVersion;
    stream.Transfer(v, start_position_2d, rectangle, start_scale_2d, picture_scale, block_flag, icon_index, block_word);
    TransferFrame(stream, picture_frame);
    view_camera.Serialize(stream);
    TransferPosition(stream, start_position_3d);
    stream.Transfer(start_angle_2d);
    KyrelQuaternionSerialize(&start_rotation_3d, stream);
    stream.Transfer(timeline_duration, timeline_frame_rate, timeline_start, block_float, block_float_pair[0],
                    block_float_pair[1]);
    TransferTrack(stream, track_2d, false);
    TransferTrack(stream, track_3d, true);
    // The current layout has a place for this flag, so a constant false fills it; `ReadBlock`
    // reads and discards it.
    bool dropped = false;
    stream.Transfer(sorting_mode);
    tail_settings.Serialize(stream);
    stream.Transfer(dropped);
    background_rectangle.Serialize(stream);
    if (!skip_bodies) {
        picture_list.SerializeAPI(stream);
        video_clip.Serialize(stream);
    }
}

void CItem2::Serialize2(CKyrelStream& stream, bool skip_bodies) {
    // This record comes ahead of the block's version. It goes through a local object, so nothing
    // read from it reaches the item, and writing stores a newly made one.
    if (!skip_bodies) {
        Filer picture_file;
        picture_file.Serialize(stream);
    }
    if (stream.IsStoring()) {
        second_block_version = kSecondBlockVersion;
        int32_t marker = kSecondBlockMarker;
        bool has_model = background_model != nullptr;
        stream.Transfer(second_block_version, marker, camera, camera_flag, model_settings[0], model_settings[1],
                        model_settings[2]);
        user_variables.Serialize(stream);
        timeline_view.Serialize(stream);
        largest_box.Serialize(stream);
        stream.Transfer(has_model);
        if (has_model) {
            background_model->Serialize(stream);
        }
        levels.Serialize(stream);
        stream.Transfer(pass_order);
        return;
    }

    int v = 0;
    stream.Transfer(v);
    camera = kNoCamera;
    camera_flag = true;
    int first = 0;
    stream.Transfer(first);
    // The number after the version tells two layouts apart. If it is the marker, the camera, its
    // flag and the first model setting follow. Otherwise the number is itself the first model
    // setting: a 7 there goes into `model_settings[0]`, and the camera stays `kNoCamera` with its
    // flag true.
    if (first == kSecondBlockMarker) {
        stream.Transfer(camera, camera_flag, model_settings[0]);
    } else {
        model_settings[0] = first;
    }
    stream.Transfer(model_settings[1], model_settings[2]);

    // From here on the fields get their defaults first, because each group below is read only if
    // the stored version reaches it. A version 1 record, for example, fills the user variables and
    // leaves the levels empty and `pass_order` false.
    user_variables.Clear();
    timeline_view.second = TL_CONF::kDefaultSecond;
    largest_box.Clear();
    levels.Clear();
    pass_order = false;
    if (v >= kSecondWithVariables) {
        user_variables.Serialize(stream);
    }
    if (v >= kSecondWithTimelineView) {
        timeline_view.Serialize(stream);
    }
    if (v >= kSecondWithModel) {
        largest_box.Serialize(stream);
        bool has_model = false;
        stream.Transfer(has_model);
        if (has_model) {
            if (!background_model) {
                background_model = std::make_unique<CKyrelModel>();
            }
            background_model->Serialize(stream);
            // The model is read whatever the kind of item, since the levels come after it in the
            // stream. An item that is not a graphics item then drops it, and the model settings
            // read above go back to zero with it.
            if (!IsGraphics()) {
                ClearBackgroundModel();
            }
        }
        levels.Serialize(stream);
    }
    if (v >= kSecondWithPassOrder) {
        stream.Transfer(pass_order);
    }
    second_block_version = kSecondBlockVersion;
}

// `target` must not be null. An item with rate 0 and duration 0 comes out holding 30 and 10, so a
// later save stores those numbers instead of the zeros; the target gets rate 30, length 10 and an
// interval from 0 to 10.
void CItem2::InitTimeline(CTimeline* target) {
    if (timeline_frame_rate == 0) {
        timeline_frame_rate = kDefaultFrameRate;
    }
    if (timeline_duration == 0.0) {
        timeline_duration = kDefaultDuration;
    }
    TIMELINE_SETTINGS& settings = target->settings;
    settings.width = kTimelineFrameSide;
    settings.height = kTimelineFrameSide;
    settings.pixel_ratio = 1.0;
    settings.frame_rate = timeline_frame_rate;
    settings.start = 0.0;
    settings.length = timeline_duration;
    // The item's start time is passed on as extra time, while the timeline's own start stays 0.
    settings.extra_time = timeline_start;
    target->interval_start = 0.0;
    target->interval_end = timeline_duration;
}

void CItem2::InitCTrackAndCItem2(bool from_tracks, bool is3d) {
    constexpr double kPerCent = 100.0;
    if (from_tracks) {
        if (track_2d) {
            const TRACK_KEYS* keys = track_2d->GetKeys(0, false);
            start_position_2d = {TruncateToInt(keys->position.x), TruncateToInt(keys->position.y)};
            start_angle_2d = static_cast<float>(keys->angle);
            // Tracks hold scale in per cent and the item holds a factor, so a key of 150 becomes
            // 1.5. Only the x part is used.
            start_scale_2d = static_cast<float>(keys->scale.x / kPerCent);
        }
        if (track_3d) {
            const TRACK_KEYS* keys = track_3d->GetKeys(0, false);
            start_position_3d = {static_cast<float>(keys->position.x), static_cast<float>(keys->position.y),
                                 static_cast<float>(keys->position.z)};
            start_rotation_3d = keys->quaternion;
            // This has to come after the 2D track's part, because it overwrites the scale taken
            // there.
            if (is3d) {
                start_scale_2d = static_cast<float>(keys->scale.x / kPerCent);
            }
        }
        return;
    }
    // The way back from factor to per cent: 1.5 becomes 150, written to all three axes of both
    // tracks. Each channel is tested for null before it is used.
    const double scale = start_scale_2d * kPerCent;
    if (track_2d) {
        if (KEY_ARRAY* position = track_2d->PositionChannel()) {
            position->initial.x = start_position_2d.x;
            position->initial.y = start_position_2d.y;
        }
        if (KEY_ARRAY* channel = track_2d->ScaleChannel()) {
            channel->initial = {scale, scale, scale};
        }
        if (KEY_ARRAY* opacity = track_2d->OpacityChannel()) {
            opacity->initial.x = CKeyOpacity::kDefaultOpacity;
            opacity->initial.y = kFullColour;
        }
    }
    if (track_3d) {
        if (KEY_ARRAY* position = track_3d->PositionChannel()) {
            position->initial = {start_position_3d.x, start_position_3d.y, start_position_3d.z};
        }
        if (KEY_ARRAY* channel = track_3d->ScaleChannel()) {
            channel->initial = {scale, scale, scale};
        }
    }
}

void CItem2::CopyItem2From(const CItem2& source) {
    // The fields are copied one by one, so a field added to the class needs a line here too, or
    // copies will keep their old value for it.
    if (this == &source) {
        return;
    }
    item_block_version = source.item_block_version;
    second_block_version = source.second_block_version;
    start_position_2d = source.start_position_2d;
    start_position_3d = source.start_position_3d;
    view_camera = source.view_camera;
    sorting_mode = source.sorting_mode;
    rectangle = source.rectangle;
    start_scale_2d = source.start_scale_2d;
    picture_scale = source.picture_scale;
    block_flag = source.block_flag;
    icon_index = source.icon_index;
    video_clip = source.video_clip;
    picture_list = source.picture_list;
    block_word = source.block_word;
    background_rectangle = source.background_rectangle;
    picture_frame = source.picture_frame;
    // The item is the sole owner of its model, so the copy gets a new one; a source without a
    // model clears the one held here.
    background_model = source.background_model ? std::make_unique<CKyrelModel>(*source.background_model) : nullptr;
    model_settings = source.model_settings;
    start_angle_2d = source.start_angle_2d;
    start_rotation_3d = source.start_rotation_3d;
    timeline_duration = source.timeline_duration;
    timeline_frame_rate = source.timeline_frame_rate;
    timeline_start = source.timeline_start;
    block_float = source.block_float;
    block_float_pair = source.block_float_pair;
    timeline = source.timeline;
    tail_settings = source.tail_settings;
    user_variables = source.user_variables;
    timeline_view = source.timeline_view;
    camera = source.camera;
    camera_flag = source.camera_flag;
    largest_box = source.largest_box;
    levels = source.levels;
    pass_order = source.pass_order;
    // The new tracks are given this item's timeline, so they do not depend on the source staying
    // alive. The timeline's contents were copied above, before the tracks are built on it.
    track_2d = CopyTrack(source.track_2d.get(), &timeline);
    track_3d = CopyTrack(source.track_3d.get(), &timeline);
}

}  // namespace Quenvaro
