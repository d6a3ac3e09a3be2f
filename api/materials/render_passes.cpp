/*
 * Groups passes into the parts they are drawn for and works out which parts are opaque. A part
 * holds only indices into a pass list, so opacity detection must get the list those indices refer
 * to, and must run again when passes or blendings change. Parts stay in order of appearance, while
 * a sorted list of index and slot pairs finds them by part index.
 */
#include "materials/render_passes.h"

#include <algorithm>

#include "materials/render_state_names.h"
#include "materials/track_material.h"

namespace Quenvaro {

CTrackMaterial* PASS::GetHead() const {
    return layers.empty() ? nullptr : layers.front().layer->GetFirstTexture();
}

// One "Opacity" layer settles the answer at once, whatever else is blended: "Normal" with
// "Opacity" is opaque, "Normal" with "Mask" is not, and "Mask" alone is. A part without layers
// counts as opaque.
void PART::DetectOpacity(const std::vector<PASS>& all_passes) {
    const Blending& blending = Blending::GetInstance();
    bool any_blended = false;
    for (int pass : passes) {
        for (const PASS_LAYER& entry : all_passes.at(static_cast<size_t>(pass)).layers) {
            const BLEND_DATA& mode = blending.Entry(entry.layer->data.blending);
            if (!mode.blended && mode.mode == kBlendOpacity) {
                opaque = true;
                return;
            }
            any_blended = any_blended || mode.blended;
        }
    }
    opaque = !any_blended;
}

RENDER_DATA& RENDER_DATA::operator=(const RENDER_DATA& other) {
    // Without this check, self-assignment would clear the parts before copying them.
    if (this == &other) {
        return *this;
    }
    parts_.clear();
    for (const std::unique_ptr<PART>& part : other.parts_) {
        // Each part is copied into an object of its own, but its pass indices still refer to the
        // same positions in a pass list.
        parts_.push_back(std::make_unique<PART>(*part));
    }
    max_part_index_ = other.max_part_index_;
    slot_of_part_ = other.slot_of_part_;
    shader_params_ = other.shader_params_;
    has_opaque = other.has_opaque;
    has_transparent = other.has_transparent;
    return *this;
}

void RENDER_DATA::Clear() {
    parts_.clear();
    max_part_index_ = -1;
    slot_of_part_.clear();
    shader_params_.clear();
    has_opaque = false;
    has_transparent = false;
}

PART& RENDER_DATA::TakePart(int part_index) {
    // Slots are never negative, so a pair with slot 0 sorts at or before the entry for this index.
    auto place = std::lower_bound(slot_of_part_.begin(), slot_of_part_.end(), std::pair{part_index, 0});
    if (place != slot_of_part_.end() && place->first == part_index) {
        return *parts_[static_cast<size_t>(place->second)];
    }
    // The slot is the part count before the append, so this must come first. Taking part 7 and
    // then 3 leaves the pairs (3, 1) and (7, 0).
    slot_of_part_.insert(place, {part_index, GetPartCount()});
    parts_.push_back(std::make_unique<PART>(part_index));
    max_part_index_ = std::max(max_part_index_, part_index);
    return *parts_.back();
}

void RENDER_DATA::DetectOpacityAndAlpha(const std::vector<PASS>& all_passes) {
    has_opaque = false;
    has_transparent = false;
    for (const std::unique_ptr<PART>& part : parts_) {
        part->DetectOpacity(all_passes);
        has_opaque = has_opaque || part->opaque;
        has_transparent = has_transparent || !part->opaque;
    }
}

PART* RENDER_DATA::GetPartAt(int slot) const {
    if (slot < 0 || slot >= GetPartCount()) {
        return nullptr;
    }
    return parts_[static_cast<size_t>(slot)].get();
}

PART* RENDER_DATA::GetPart(int part_index) const {
    auto place = std::lower_bound(slot_of_part_.begin(), slot_of_part_.end(), std::pair{part_index, 0});
    if (place == slot_of_part_.end() || place->first != part_index) {
        return nullptr;
    }
    return parts_[static_cast<size_t>(place->second)].get();
}

// Each parameter is kept once, and its position holds until `Clear` or an assignment.
int RENDER_DATA::AddShaderParam(uint32_t param) {
    auto found = std::find(shader_params_.begin(), shader_params_.end(), param);
    if (found != shader_params_.end()) {
        return static_cast<int>(found - shader_params_.begin());
    }
    shader_params_.push_back(param);
    return GetShaderParamCount() - 1;
}

}  // namespace Quenvaro
