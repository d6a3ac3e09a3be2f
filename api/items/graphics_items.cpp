/*
 * Stores the items shown as one particle and works out how many frames they have and how long they
 * last. `CGraphics::Serialize` moves the shared fields in a fixed order and ends with the virtual
 * `SerializeOwn`, where a kind adds its own. Picture and model items get their frame count from
 * the list that `GetList` returns, while a video takes it from its clip. The model item creates
 * missing parts on demand.
 */
#include "items/graphics_items.h"

#include <utility>

#include "foundation/matrix.h"
#include "items/item_part_makers.h"

namespace Quenvaro {

namespace {

/// The frames of a video clip. The clip record does not say which of its words counts them; the first is
/// taken, here alone.
int VideoClipFrameCount(const CAVILib& clip) {
    return static_cast<int>(clip.first_word);
}

/// `frames` at `frame_rate` per second. A rate that is not above 0 times nothing, so the item shows for the
/// default time rather than for ever.
double FramesDuration(int frames, float frame_rate) {
    // Written as a negation so that a NaN rate also takes the default; `frame_rate <= 0.0f` would
    // let it through to the division.
    if (!(frame_rate > 0.0f)) {
        return CGraphics::kDefaultDuration;
    }
    // 45 frames at 30 per second give 1.5 seconds.
    return frames / static_cast<double>(frame_rate);
}

}  // namespace

CGraphics::CGraphics() {
    timeline_frame_rate = static_cast<int>(kDefaultFrameRate);
}

void CGraphics::Serialize(CKyrelStream& stream, bool skip_bodies) {
    // The model item answers false here whatever the caller asks, so both common blocks below must
    // get `skip`, not `skip_bodies`.
    const bool skip = SkipsBodies(skip_bodies);
    CItem::Serialize(stream, skip);
    CItem2::Serialize(stream, skip);
    Serialize2(stream, skip);
    if (stream.IsStoring()) {
        graphics_version = kCurrentVersion;
    }
    stream.Transfer(graphics_version, is_3d, graphics_flag, colour, start, length, frame_rate, mirror_horizontally,
                    mirror_vertically, graphics_int, orientation);
    KyrelQuaternionSerialize(&orientation_quaternion, stream);
    stream.Transfer(orientation_flag);
    // When loading, the version just read decides: a version 0 record ends before these two flags,
    // and reading them would consume bytes of what follows. Storing has set version 1, so it
    // writes them.
    if (graphics_version >= kVersionWithTrailingFlags) {
        stream.Transfer(trailing_flags[0], trailing_flags[1]);
    } else if (stream.IsLoading()) {
        trailing_flags = {true, true};
    }
    graphics_version = kCurrentVersion;
    SerializeOwn(stream);
}

int CGraphicsFrames::GetFrameCount() {
    CListLib* list = GetList();
    return list != nullptr ? list->GetCount() : 0;
}

double CGraphicsFrames::GetDurationDefault() {
    const int frames = GetFrameCount();
    // A single picture or mesh has no sequence to time, so it gets 10 seconds rather than the 1/30
    // second that one frame at 30 per second would give.
    if (frames < 2) {
        return kDefaultDuration;
    }
    return FramesDuration(frames, frame_rate);
}

void CGraphicsFrames::SerializeOwn(CKyrelStream& stream) {
    stream.Transfer(current_frame);
    current_frame = 0;
}

CGraphicsImage::CGraphicsImage() {
    current_frame = 0;
    frame_rate = kDefaultFrameRate;
}

void CGraphicsImage::SerializeOwn(CKyrelStream& stream) {
    CGraphicsFrames::SerializeOwn(stream);
    stream.Transfer(image_int, size);
    image_int = 0;
}

CGraphicsModel::CGraphicsModel() {
    current_frame = 0;
    frame_rate = kDefaultFrameRate;
    is_3d = true;
    trailing_flags[0] = false;
    background_model = std::make_unique<CKyrelModel>();
    background_model->CreateMeshList();
}

CKyrelModel& CGraphicsModel::Model() {
    // The model can be replaced or reset from outside after construction, so it is made again
    // here, without a mesh list. `GetList` makes nothing and answers null in that case.
    if (!background_model) {
        background_model = std::make_unique<CKyrelModel>();
    }
    return *background_model;
}

CListLib* CGraphicsModel::GetList() {
    return background_model ? background_model->mesh_list.get() : nullptr;
}

int CGraphicsModel::GetCurrentFrame() {
    const CListLib* list = GetList();
    return list != nullptr ? list->current : 0;
}

void CGraphicsModel::SetCurrentFrame(int frame) {
    if (CListLib* list = GetList()) {
        list->SetCurrent(frame);
    }
}

CMaterial* CGraphicsModel::GetMaterial() {
    CKyrelModel& model = Model();
    if (!model.material) {
        model.CreateMaterial();
    }
    return model.material.get();
}

ItemMaterialPtr CGraphicsModel::GetMaterialWithDetaching() {
    // Called for its effect: it makes the material if there is none. After the move the model
    // holds none, so the next `GetMaterial` makes a new one.
    GetMaterial();
    return std::move(Model().material);
}

MESH_FORMAT_COLOR_LIST* CGraphicsModel::GetColorSet() {
    CKyrelModel& model = Model();
    if (!model.colour_formats) {
        model.CreateColorSetList();
    }
    return model.colour_formats.get();
}

void CGraphicsModel::SerializeOwn(CKyrelStream& stream) {
    // The base part goes first because the record holds `current_frame` ahead of `model_int`.
    CGraphicsFrames::SerializeOwn(stream);
    stream.Transfer(model_int);
    model_int = 0;
}

CGraphicsText::CGraphicsText() {
    length = CGraphicsText::GetDurationDefault();
    timeline_duration = CGraphicsText::GetDurationDefault();
    timeline_frame_rate = static_cast<int>(frame_rate);
}

void CGraphicsText::SerializeOwn(CKyrelStream& stream) {
    stream.Transfer(text_int, text, font_name, font_size, font_flags[0], font_flags[1], text_colour);
    text_int = 0;
}

int CGraphicsVideo::GetFrameCount() {
    return IsExists() ? VideoClipFrameCount(video_clip) : 0;
}

double CGraphicsVideo::GetDurationDefault() {
    const double duration = FramesDuration(GetFrameCount(), frame_rate);
    // 300 frames at 30 per second last 10 seconds: a timeline start of 4 leaves 6, while a start
    // of 12 would leave less than nothing, so the full 10 are returned.
    return duration > timeline_start ? duration - timeline_start : duration;
}

}  // namespace Quenvaro
