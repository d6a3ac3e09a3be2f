// The frames of a texture layer: how many there are, the record of each, which one a particle shows, and
// where the atlas builder may put them.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/numeric.h"
#include "foundation/random.h"
#include "materials/material.h"
#include "materials/track_material.h"
#include "resources/picture_list.h"

namespace Quenvaro {

namespace {

// A picture without a frame rectangle shows the whole texture, its pixel size worked out from the texture's.
constexpr CTextureFloat kWholeTexture{{0.0f, 0.0f, 1.0f, 1.0f}, -1, -1};

// Mirrored variants of the pictures, for a layer that mirrors at random: bit 0 of the variant mirrors
// horizontally, bit 1 vertically; with only one mirror flag set, variant 1 is that mirroring.
constexpr int kVariantMirrorsHorizontally = 1;
constexpr int kVariantMirrorsVertically = 2;

// Frames over life divide the life into frames one per cent longer, so that the last frame still falls
// inside the life.
constexpr double kLifeStretch = 0.01;
constexpr double kMillisecondsToSeconds = 0.001;

int64_t NonNegativeRemainder(int64_t value, int64_t divisor) {
    const int64_t remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

float Inverse(int size) {
    return size != 0 ? 1.0f / static_cast<float>(size) : 0.0f;
}

void MirrorHorizontally(KYREL_TEXTURE* record) {
    record->pivot_x = -record->pivot_x;
    std::swap(record->left, record->right);
    record->inverse_width = -record->inverse_width;
}

void MirrorVertically(KYREL_TEXTURE* record) {
    record->pivot_y = -record->pivot_y;
    std::swap(record->top, record->bottom);
    record->inverse_height = -record->inverse_height;
}

}  // namespace

bool CTrackMaterial::IsFlipRandom() const {
    return data.random_mirror && (data.mirror_horizontal || data.mirror_vertical) &&
           GetPictureCount() <= kMostPicturesForRandomMirror;
}

int CTrackMaterial::GetTextureMainCount() const {
    int count = GetPictureCount();
    if (IsFlipRandom()) {
        count *= data.mirror_horizontal ? 2 : 1;
        count *= data.mirror_vertical ? 2 : 1;
    }
    return count;
}

int CTrackMaterial::GetTextureMain(int frame, KYREL_TEXTURE* record) const {
    const int count = GetTextureMainCount();
    if (frame < 0 || frame >= count) {
        return -2;
    }
    const int pictures = GetPictureCount();
    const int picture_index = frame < pictures ? frame : frame % pictures;
    CPictureListLib* list = GetResolvedPictures();
    const Filer* found = list->GetFiler(picture_index);
    if (found == nullptr) {
        return -2;
    }
    const Filer& picture = *found;

    record->data_length = picture.GetDataSize();
    record->data = picture.data.empty() ? nullptr : picture.data.data();
    record->checksum = picture.checksum.ToInt();
    record->file_name = (picture.name.empty() ? picture.file_name : picture.name).c_str();
    record->path = picture.path.c_str();

    // The rectangles travel with the layer's own list when its pictures come without their bytes; a list
    // with fewer rectangles than pictures gives the others the whole texture.
    const std::vector<CTextureFloat>& rectangles =
        pictures_->frame_coordinates.empty() ? list->frame_coordinates : pictures_->frame_coordinates;
    const CTextureFloat& rectangle =
        static_cast<size_t>(picture_index) < rectangles.size() ? rectangles[picture_index] : kWholeTexture;
    record->left = rectangle.coordinates.left;
    record->top = rectangle.coordinates.top;
    record->right = rectangle.coordinates.right;
    record->bottom = rectangle.coordinates.bottom;
    pictures_->GetSize(record->texture_width, record->texture_height);

    int width = rectangle.width;
    int height = rectangle.height;
    if (width == -1) {
        width = TruncateToInt(static_cast<float>(record->texture_width) * (record->right - record->left));
        height = TruncateToInt(static_cast<float>(record->texture_height) * (record->bottom - record->top));
    }
    int source_width = width;
    int source_height = height;
    int offset_x = 0;
    int offset_y = 0;
    if (picture.source_size.width != -1) {
        // A trimmed picture: the frame lies inside a larger source.
        source_width = picture.source_size.width;
        source_height = picture.source_size.height;
        offset_x = picture.frame.left;
        offset_y = picture.frame.top;
        width = picture.frame.right;
        height = picture.frame.bottom;
    }
    record->frame_width = width;
    record->frame_height = height;
    record->source_width = source_width;
    record->source_height = source_height;
    record->source_offset_x = offset_x;
    record->source_offset_y = offset_y;
    record->trimmed_width = width;
    record->trimmed_height = height;
    record->copy_offset_x = offset_x;
    record->copy_offset_y = offset_y;
    record->copy_width = width;
    record->copy_height = height;
    record->scale = 1.0f;
    record->inverse_width = Inverse(source_width);
    record->inverse_height = Inverse(source_height);

    if (count <= pictures) {
        if (data.mirror_horizontal) {
            MirrorHorizontally(record);
        }
        if (data.mirror_vertical) {
            MirrorVertically(record);
        }
        return -1;
    }
    if (frame < pictures) {
        return -1;
    }
    // A variant is drawn from the data of the unmirrored frame, which the host already holds.
    record->data_length = 0;
    record->data = nullptr;
    record->checksum = 0;
    record->file_name = nullptr;
    record->path = nullptr;
    const int variant = frame / pictures;
    bool horizontal = false;
    bool vertical = false;
    if (data.mirror_horizontal && data.mirror_vertical) {
        horizontal = (variant & kVariantMirrorsHorizontally) != 0;
        vertical = (variant & kVariantMirrorsVertically) != 0;
    } else {
        horizontal = data.mirror_horizontal;
        vertical = data.mirror_vertical;
    }
    if (horizontal) {
        MirrorHorizontally(record);
    }
    if (vertical) {
        MirrorVertically(record);
    }
    return -1;
}

int CTrackMaterial::GetTextureFrame(unsigned int age_ms, unsigned int life_ms, int seed) const {
    const int total = data.total_frames;
    if (total < 2) {
        return 0;
    }
    int64_t variants = 1;
    if (IsFlipRandom()) {
        variants = int64_t{data.mirror_horizontal ? 2 : 1} * (data.mirror_vertical ? 2 : 1);
    }
    int64_t per_variant = total / variants;
    if (per_variant < 1) {
        // Frame counts set by hand may not hold whole variants; the frames are then taken as one run.
        variants = 1;
        per_variant = total;
    }
    const int64_t base = NonNegativeRemainder(seed / per_variant, variants) * per_variant;

    int64_t frame = 0;
    if (data.frames_over_life) {
        if (life_ms != 0 && data.animation_frames > 0) {
            const float frame_life = static_cast<float>(life_ms) / static_cast<float>(data.animation_frames);
            frame = TruncateToInt64(age_ms / (frame_life + kLifeStretch * frame_life));
            frame = std::clamp<int64_t>(frame, 0, per_variant - 1);
        }
    } else {
        float rate = data.frame_rate_min;
        if (data.frame_rate_min != data.frame_rate_max) {
            // The rate comes from the seed alone, so a particle keeps it for its whole life, and the draw leaves
            // the library's sequence as it was.
            const unsigned int saved = GetRndIndex();
            SetRndIndex(static_cast<unsigned int>(seed));
            rate = GetRndFloat(data.frame_rate_min, data.frame_rate_max);
            SetRndIndex(saved);
        }
        const int64_t start = data.random_start_frame ? seed : 0;
        const int64_t played = TruncateToInt64(age_ms * static_cast<double>(rate) * kMillisecondsToSeconds);
        // A stored rate can be so large that the frames played reach the end of the range, where adding the
        // start would overflow; the remainders are taken apart and then summed.
        frame = NonNegativeRemainder(
            NonNegativeRemainder(played, per_variant) + NonNegativeRemainder(start, per_variant), per_variant);
    }
    return static_cast<int>(base + frame);
}

int CTrackMaterial::GetAtlasType(const TextureUse& use, const CMaterial* material) const {
    if (use.has_meshes || HasUvAnimation()) {
        return kFrameOwnPage;
    }
    const auto* timeline = material != nullptr ? &material->timeline : dynamic_cast<CTimelineMaterial*>(GetTimeline());
    // Frames of item materials and single-type materials always go with the opaque ones.
    const bool single_type =
        (material != nullptr && material->single_frame_type) || (timeline != nullptr && timeline->item_material);
    int type = kFrameOpaque;
    if (!single_type && data.blend_typed_frames && Blending::GetInstance().Entry(data.blending).blended) {
        type = kFrameBlended;
    }
    // A texture repeated along a strip must wrap, which a shared page cannot do.
    const bool strip = use.particle_kind == TextureUse::kKindBeam || use.particle_kind == TextureUse::kKindTrail;
    if (strip && use.texture_repeat > 1.0f) {
        return kFrameOwnPage;
    }
    return type;
}

}  // namespace Quenvaro
