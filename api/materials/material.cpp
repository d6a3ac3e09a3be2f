/*
 * Copies a material, moves it through a stream, builds one from pictures and answers questions
 * about its layers. The layers live in the timeline, so each query by index looks the layer up
 * there first and falls back to null, 0 or -2 when it is missing. Copying, reading and building
 * from pictures start by resetting name and ID.
 */
#include "materials/material.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/stream.h"
#include "materials/track_material.h"
#include "resources/picture_list.h"

namespace Quenvaro {

namespace {

// The first record versions that store the first carried word and the percent-units flag.
constexpr int kVersionWithCarriedWord = 1;
constexpr int kVersionWithPercentUnits = 2;

}  // namespace

CMaterial::CMaterial() {
    timeline.settings.frame_rate = kFrameRate;
}

CMaterial& CMaterial::operator=(const CMaterial& other) {
    if (this == &other) {
        return *this;
    }
    Clear();
    name = other.name;
    id = other.id;
    timeline = other.timeline;
    carried_width = other.carried_width;
    carried_height = other.carried_height;
    carried_count = other.carried_count;
    single_frame_type = other.single_frame_type;
    percent_units = other.percent_units;
    return *this;
}

void CMaterial::Clear() {
    name = "";
    id = kNoId;
}

void CMaterial::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        version = kCurrentVersion;
    } else {
        Clear();
    }
    // The version travels first because the checks below depend on it when reading. A version 1
    // record supplies the carried word but no percent-units flag, which then becomes false
    // although a new material starts with true.
    stream.Transfer(version, id, name, carried_width, carried_height, carried_count, single_frame_type);
    if (stream.IsStoring() || version >= kVersionWithCarriedWord) {
        stream.Transfer(carried_word);
    }
    if (stream.IsStoring() || version >= kVersionWithPercentUnits) {
        stream.Transfer(percent_units);
    } else {
        // Such records come from before the setting, when positions were always in pixels.
        percent_units = false;
    }
    timeline.Serialize(stream);
    version = kCurrentVersion;
}

CTrackMaterial* CMaterial::CreateFromTexture(const CPictureListLib* pictures) {
    // The layers survive this call, so a material that already has two ends up with three.
    Clear();
    auto layer = std::make_unique<CTrackMaterial>(&timeline);
    if (pictures != nullptr) {
        layer->GetPictureList() = *pictures;
    }
    return timeline.AddLayer(std::move(layer), -1);
}

CPictureListLib* CMaterial::GetPictureList(int layer) const {
    const CTrackMaterial* found = GetLayer(layer);
    return found != nullptr ? &found->GetPictureList() : nullptr;
}

PICTURE_DATA* CMaterial::GetData(int layer) const {
    CTrackMaterial* found = GetLayer(layer);
    return found != nullptr ? &found->data : nullptr;
}

int CMaterial::GetTextureMainCount(int layer) const {
    const CTrackMaterial* found = GetLayer(layer);
    return found != nullptr ? found->GetTextureMainCount() : 0;
}

int CMaterial::GetTextureMain(int layer, int frame, KYREL_TEXTURE* record) const {
    const CTrackMaterial* found = GetLayer(layer);
    return found != nullptr ? found->GetTextureMain(frame, record) : -2;
}

int CMaterial::GetUsedParts(int max, int* out) const {
    std::vector<int> used;
    for (int i = 0; i < GetLayerCount(); ++i) {
        const CTrackMaterial& layer = *GetLayer(i);
        const bool heads_pass =
            timeline.IsActive(layer) && layer.IsFirstTexture() && (layer.GetPictureCount() > 0 || layer.HasShaders());
        const int part = layer.data.part_index;
        if (heads_pass && part >= 0 && part < max) {
            used.push_back(part);
        }
    }
    // unique drops only neighbouring repeats, so the sort must come first. With max 4 and parts 2,
    // 0, 2, 5 the loop keeps 2, 0, 2; out receives 0, 2 and the answer is 2. The kept values are
    // distinct and lie in 0 to max - 1, so they fit the max entries of out.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    std::copy(used.begin(), used.end(), out);
    return static_cast<int>(used.size());
}

}  // namespace Quenvaro
