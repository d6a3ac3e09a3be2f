/*
 * Fills in the records of mirrored pictures from the records of the pictures they repeat, so that
 * they need no room of their own on a page. It has to run after the pictures have their final
 * page, size and coordinates, since these are copied as they stand.
 */
#include "atlas/mirror_variants.h"

#include <utility>

#include "materials/texture_record.h"

namespace Quenvaro {

namespace {

enum MirrorVariant : int {
    kVariantFirst = 1,
    kVariantVertical = 2,
    kVariantBoth = 3,
};

}  // namespace

void CopyMirrorVariants(KYREL_TEXTURE* group, int count, int pictures, bool layer_mirrors_horizontally) {
    if (group == nullptr || pictures < 1) {
        return;
    }
    // The remainder names the picture and the quotient the variant: with 4 pictures, position 9
    // copies picture 1 as variant 2 and swaps top and bottom. Pictures are only read, so a
    // repeated call gives the same result.
    for (int position = pictures; position < count; ++position) {
        const KYREL_TEXTURE& picture = group[position % pictures];
        KYREL_TEXTURE& variant = group[position];
        variant.atlas_index = picture.atlas_index;
        variant.source_offset_x = picture.source_offset_x;
        variant.source_offset_y = picture.source_offset_y;
        variant.source_width = picture.source_width;
        variant.source_height = picture.source_height;
        variant.frame_width = picture.frame_width;
        variant.frame_height = picture.frame_height;
        variant.trimmed_width = picture.trimmed_width;
        variant.trimmed_height = picture.trimmed_height;
        variant.texture_width = picture.texture_width;
        variant.texture_height = picture.texture_height;
        variant.scale = picture.scale;
        variant.left = picture.left;
        variant.top = picture.top;
        variant.right = picture.right;
        variant.bottom = picture.bottom;
        const int kind = position / pictures;
        const bool horizontal = kind == kVariantBoth || (kind == kVariantFirst && layer_mirrors_horizontally);
        const bool vertical =
            kind == kVariantBoth || kind == kVariantVertical || (kind == kVariantFirst && !layer_mirrors_horizontally);
        if (horizontal) {
            std::swap(variant.left, variant.right);
        }
        if (vertical) {
            std::swap(variant.top, variant.bottom);
        }
    }
}

}  // namespace Quenvaro
