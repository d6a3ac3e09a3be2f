#pragma once

namespace Quenvaro {

class CGraphics;
class CParticlesLib;

/// Gives the particle type of a template made from a picture, text, video or model item its look from the
/// item, and answers whether it got something to show.
///
/// A picture, text or video item: the type owns a material of one layer showing the item's pictures, built
/// for an item, mirrored as the item says; the layer's pictures are found in the loading file's textures and
/// take the item's frame rectangles. A model item: the type takes over the model's material, no longer one
/// built for an item, and a copy of its meshes, found in the loading file's meshes.
bool CreateMaterialForParticles(CGraphics& item, CParticlesLib& type);

}  // namespace Quenvaro
