#pragma once

namespace Quenvaro {

struct KYREL_TEXTURE;

/// A layer that mirrors its pictures at random lists each picture once more per mirror variant, after the
/// pictures themselves: `group` holds `count` records, of which the first `pictures` are packed. Every variant
/// takes the place of its picture, with its rectangle mirrored: variant 1 horizontally (vertically when the
/// layer mirrors only vertically), variant 2 vertically, variant 3 both ways.
void CopyMirrorVariants(KYREL_TEXTURE* group, int count, int pictures, bool layer_mirrors_horizontally);

}  // namespace Quenvaro
