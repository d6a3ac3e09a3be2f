#include "materials/track_material.h"

#include "animation/key_array.h"
#include "animation/timeline.h"
#include "resources/picture_list.h"

namespace Quenvaro {

namespace {

// A list read with its frame rectangles behind it: pictures of its own that travel without their bytes.
bool CarriesFrameCoordinates(const CPictureListLib& list) {
    return !list.IsIntoManager() && !list.records.empty() && list.records.front()->data.empty();
}

}  // namespace

CTrackMaterial::CTrackMaterial(CTimeline* timeline) : CTrack(timeline), pictures_(std::make_unique<CPictureListLib>()) {
    content_kind = kContentMaterial;
    // The channels animate the texture coordinates; they loop over the material's time and keep reading
    // their keys (the speed flag alone changes nothing while the mode stays at keys).
    const double period = timeline != nullptr ? timeline->settings.length : kDefaultEndTime;
    for (int channel = 0; channel < kTrackChannelCount; ++channel) {
        if (KEY_ARRAY* keys = Channel(channel)) {
            keys->period = period;
            keys->speed_flag = true;
        }
    }
}

CTrackMaterial::~CTrackMaterial() = default;

CKyrelString CTrackMaterial::GetTitle() const {
    if (const Filer* first = pictures_->GetFiler(0)) {
        return first->file_name;
    }
    return name;
}

void CTrackMaterial::Serialize(CKyrelStream& stream) {
    CTrack::Serialize(stream);
    pictures_->SerializeAPI(stream);
    if (stream.IsStoring() && CarriesFrameCoordinates(*pictures_)) {
        // The reader takes the frame rectangles of such a list from behind it, so they are written there, one per
        // picture; a picture without one gets the whole texture, as when its frame is asked for.
        for (size_t i = 0; i < pictures_->records.size(); ++i) {
            CTextureFloat rectangle{{0.0f, 0.0f, 1.0f, 1.0f}, -1, -1};
            if (i < pictures_->frame_coordinates.size()) {
                rectangle = pictures_->frame_coordinates[i];
            }
            rectangle.Serialize(stream);
        }
    }
    data.Serialize(stream);
    stream.Transfer(multitexture_index, texture_coord_index, life_time_uv);
    if (stream.IsLoading()) {
        first_multitexture = nullptr;
        first_texture_coord = nullptr;
        uv_needs_compilation = true;
    }
}

CPictureListLib* CTrackMaterial::GetResolvedPictures() const {
    // Layer lists refer into a picture manager, whose lists are picture lists.
    if (auto* resolved = dynamic_cast<CPictureListLib*>(pictures_->GetThis())) {
        return resolved;
    }
    return pictures_.get();
}

std::unique_ptr<CPictureListLib> CTrackMaterial::ReplacePictureList(std::unique_ptr<CPictureListLib> list) {
    if (!list) {
        list = std::make_unique<CPictureListLib>();
    }
    pictures_.swap(list);
    return list;
}

int CTrackMaterial::GetPictureCount() const {
    return pictures_->GetCount();
}

CTrackMaterial* CTrackMaterial::GetFirstTextureCoord() {
    return !HasTextureCoordGroup() || first_texture_coord == nullptr ? this : first_texture_coord;
}

bool CTrackMaterial::HasShaders() const {
    return data.technique_id != 0 && data.vertex_shader_id != 0 && data.pixel_shader_id != 0;
}

bool CTrackMaterial::IsAlpha() const {
    if (!HasMultitextureGroup() || GetTimeline() == nullptr) {
        return pictures_->IsAlpha();
    }
    const CTimeline& timeline = *GetTimeline();
    for (int i = 0; i < timeline.GetTrackCount(); ++i) {
        const auto* layer = dynamic_cast<const CTrackMaterial*>(timeline.GetTrack(i));
        if (layer != nullptr && layer->multitexture_index == multitexture_index && layer->pictures_->IsAlpha()) {
            return true;
        }
    }
    return false;
}

bool CTrackMaterial::CorrectBlendingForOpacity() {
    if (!Blending::GetInstance().Entry(data.blending).uses_alpha || IsAlpha()) {
        return false;
    }
    data.blending = kBlendOpacity;
    return true;
}

}  // namespace Quenvaro
