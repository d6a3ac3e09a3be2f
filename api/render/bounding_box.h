#pragma once

#include <kyrel/kyrel.h>

namespace Quenvaro {

class CKyrelEmitter;

/// The extent of every vertex `emitter` draws now, in the library's axes: of its own particle types for a
/// leaf, of its active children's for a compound. False, with `box` untouched, when nothing is drawn. The
/// quads, ribbon pieces and meshes are placed exactly as drawing places them.
bool MeasureDrawnExtent(CKyrelEmitter& emitter, KYREL_BBOX& box);

/// Lets emitters measure their boxes (`CKyrelEmitter::bounding_box_hooks`); idempotent.
void InstallBoundingBoxes();

}  // namespace Quenvaro
