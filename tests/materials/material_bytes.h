#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "animation/track_bytes.h"

namespace Quenvaro::material_bytes {

using track_bytes::Bytes;

// Records of materials and their layers packed by hand, field after field, after their stored layouts.

/// A picture file record of the current form: a frame when `source_width` is not -1, bytes when given.
struct PictureFields {
    std::string file_name = "spark.png";
    std::string name = "spark";
    std::string path = "fx/";
    std::vector<unsigned char> data;
    int source_width = -1;
    int source_height = -1;
    int offset_x = -1;
    int offset_y = -1;
    int width = -1;
    int height = -1;
    int alpha = 2;
    /// The ten checksum words: length, byte sum, eight stepped sums.
    std::vector<uint32_t> checksum = std::vector<uint32_t>(10, 0);
};

inline Bytes PictureRecord(const PictureFields& p) {
    Bytes b;
    b.Text(p.file_name).Text("").U32(0x95746712).U32(5).Text(p.name).Text("").Text(p.path);
    b.U32(static_cast<uint32_t>(p.data.size()));
    for (unsigned char byte : p.data) {
        b.U8(byte);
    }
    b.I32(p.source_width).I32(p.source_height).I32(p.offset_x).I32(p.offset_y).I32(p.width).I32(p.height);
    b.U32(p.source_width == -1 ? 0xFFFFFFFF : 18).I32(2).I32(p.alpha).I32(9);
    for (uint32_t word : p.checksum) {
        b.U32(word);
    }
    return b;
}

/// A frame rectangle stored behind a list whose pictures travel without their bytes.
struct Rectangle {
    float left, top, right, bottom;
    int width = -1;
    int height = -1;
};

/// A picture list in the form a layer stores it: state, ID, the pictures, and the rectangles when given.
inline Bytes PictureList(int id, const std::vector<PictureFields>& pictures, const std::vector<Rectangle>& rects = {}) {
    Bytes b;
    b.I32(0).I32(id).I32(static_cast<int>(pictures.size()));
    for (const PictureFields& p : pictures) {
        b.Append(PictureRecord(p));
    }
    for (const Rectangle& r : rects) {
        b.F32(r.left).F32(r.top).F32(r.right).F32(r.bottom).I32(r.width).I32(r.height);
    }
    return b;
}

struct DataFields {
    int part = 0;
    bool mirror_h = false;
    bool mirror_v = false;
    bool random_mirror = false;
    bool random_start = false;
    int pass_value = 0;
    float rate_min = 3.0f;
    float rate_max = 3.0f;
    bool rate_range = false;
    bool over_life = false;
    int blending = 0;
    uint32_t technique = 0;
    uint32_t vertex_shader = 0;
    uint32_t pixel_shader = 0;
    bool blend_typed = true;
    std::vector<int> stage = {0, 0, 4, 1, 2, 4, 1, 2};
    bool normals = false;
};

/// The settings of a layer in their stored order, which is not the order they are declared in.
inline Bytes PictureData(const DataFields& d) {
    Bytes b;
    b.I32(0).I32(d.part).Bool(d.mirror_h).Bool(d.mirror_v).Bool(d.random_mirror).Bool(d.random_start);
    b.I32(d.pass_value).F32(d.rate_min).F32(d.rate_max).Bool(d.rate_range).Bool(d.over_life).I32(d.blending);
    b.U32(d.technique).U32(d.vertex_shader).U32(d.pixel_shader).Bool(d.blend_typed);
    for (int value : d.stage) {
        b.I32(value);
    }
    return std::move(b.Bool(d.normals));
}

struct LayerFields {
    uint32_t track_id = 1;
    std::string name = "layer";
    Bytes pictures = PictureList(-1, {});
    DataFields data;
    int multitexture = -1;
    int texture_coord = -1;
    bool life_time_uv = false;
};

/// A timeline entry of a texture layer: kind, resource, the track record and the layer's own fields.
inline Bytes LayerEntry(const LayerFields& l, int kind = kTrackMaterial) {
    Bytes b;
    b.I32(kind).U32(0xFFFFFFFF);
    b.Append(track_bytes::TrackRecord({kTrackMaterial, l.track_id, l.name}));
    b.Append(l.pictures).Append(PictureData(l.data));
    return std::move(b.I32(l.multitexture).I32(l.texture_coord).Bool(l.life_time_uv));
}

/// A material timeline holding the given entries: its own word and flag, then the timeline record.
inline Bytes TimelineMaterial(const std::vector<Bytes>& entries, bool item_material = false, int frame_rate = 30,
                              double length = 5.0) {
    Bytes b;
    b.U32(0).Bool(item_material);
    b.U32(1).I32(720).I32(576).F64(1.0).I32(frame_rate).F64(0.0).F64(length).F64(0.0);
    b.I32(static_cast<int>(entries.size()));
    for (const Bytes& entry : entries) {
        b.Append(entry);
    }
    b.F64(0.0).F64(30.0).F64(0.0).F64(0.0).Bool(false);
    return std::move(b.I32(-1000000).I32(-1000000).I32(-1000000).I32(-1000000));
}

/// A material record of `version` (0 to 2), whose older forms lack their last settings.
inline Bytes Material(int version, uint32_t id, const std::string& name, const Bytes& timeline,
                      bool single_frame = false, bool percent_units = true) {
    Bytes b;
    b.I32(version).U32(id).Text(name).F32(64.0f).F32(32.0f).I32(12).Bool(single_frame);
    if (version >= 1) {
        b.I32(9);
    }
    if (version >= 2) {
        b.Bool(percent_units);
    }
    return std::move(b.Append(timeline));
}

}  // namespace Quenvaro::material_bytes
