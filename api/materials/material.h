#pragma once

#include <cstdint>

#include "foundation/kyrel_string.h"
#include "materials/timeline_material.h"

namespace Quenvaro {

class CKyrelStream;
class CPictureListLib;
class CTrackMaterial;
struct KYREL_TEXTURE;
struct PICTURE_DATA;

/// A named description of how a particle type is textured and drawn: its texture layers, with the passes
/// and parts built from them, and a few settings.
class CMaterial {
public:
    /// The record version written, and held after every read or write.
    static constexpr int kCurrentVersion = 2;
    /// The ID of a material that belongs to no material list.
    static constexpr uint32_t kNoId = 0xFFFFFFFF;
    static constexpr int kFrameRate = 30;

    CMaterial();
    CMaterial(const CMaterial& other) : CMaterial() { *this = other; }
    /// Copies name, ID, layers and settings; the first carried word stays.
    CMaterial& operator=(const CMaterial& other);

    /// Forgets name and ID; the layers stay.
    void Clear();
    /// Reads or writes the material record. Older records lack the first carried word (version 0) and the
    /// percent-units flag (versions 0 and 1), which then reads as false.
    void Serialize(CKyrelStream& stream);
    /// Forgets name and ID and appends a new layer showing a copy of `pictures` (no pictures for null).
    CTrackMaterial* CreateFromTexture(const CPictureListLib* pictures);

    int GetLayerCount() const { return timeline.GetLayerCount(); }
    /// The layer at `layer`, or null.
    CTrackMaterial* GetLayer(int layer) const { return timeline.GetLayer(layer); }
    /// The layer's own picture list, or null without the layer.
    CPictureListLib* GetPictureList(int layer) const;
    /// The layer's settings, or null without the layer.
    PICTURE_DATA* GetData(int layer) const;
    /// The layer's frame count; 0 without the layer.
    int GetTextureMainCount(int layer) const;
    /// The layer's frame record; -2 without the layer or the frame.
    int GetTextureMain(int layer, int frame, KYREL_TEXTURE* record) const;
    /// The part indices below `max` of the layers that head passes, ascending and each once, into `out` (which
    /// holds `max` entries); answers how many.
    int GetUsedParts(int max, int* out) const;

    int version = kCurrentVersion;
    CKyrelString name;
    uint32_t id = kNoId;
    CTimelineMaterial timeline;
    /// Four settings carried in the record for the authoring tool; nothing here reads them.
    int carried_word = 0;
    float carried_width = 100.0f;
    float carried_height = 100.0f;
    int carried_count = 25;
    /// Every layer's frames share atlas pages with opaque frames.
    bool single_frame_type = false;
    /// The texture-coordinate animation moves anchor and position in per cent of the frame, not in pixels.
    bool percent_units = true;
};

}  // namespace Quenvaro
