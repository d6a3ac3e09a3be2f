#pragma once

#include <string>

#include "support/test_bytes.h"

namespace Quenvaro::testing {

/// Choices that bend the packed model out of shape in ways a single spoiled field cannot.
struct ModelShape {
    /// The UV set of the parted object covers one face of its part, not two.
    bool short_uv_part = false;
    /// The vertex set of the parted object has no render part for the object's part.
    bool missing_vertex_part = false;
    /// The material stores 19 slots, the last of them present.
    bool extra_slots = false;
};

inline void PackBox(test_bytes::ByteWriter& bytes, float base) {
    bytes.I32(0).F32(base + 3).F32(base + 1).F32(base + 2).F32(base + 3).F32(0.25f).F32(0.5f).F32(1.0f);
    for (int i = 0; i < 9; ++i) {
        bytes.F32(base + static_cast<float>(i));
    }
}

inline void PackRenderPart(test_bytes::ByteWriter& bytes, const std::string& mark, std::initializer_list<int> corners,
                           std::initializer_list<int> map) {
    bytes.I32(5).Mark(mark + " face count").I32(static_cast<int>(corners.size() / 3));
    int i = 0;
    for (const int corner : corners) {
        if (i++ == 0) {
            bytes.Mark(mark + " corner");
        }
        bytes.I32(corner);
    }
    bytes.Mark(mark + " map count").I32(static_cast<int>(map.size()));
    i = 0;
    for (const int entry : map) {
        if (i++ == 0) {
            bytes.Mark(mark + " map");
        }
        bytes.I32(entry);
    }
}

/// The header of an attribute-set record up to its owns-values flag; faces are given only for owned ones.
inline void PackSetFaces(test_bytes::ByteWriter& bytes, const std::string& mark, const std::string& name, int kind,
                         int index, int face_count, std::initializer_list<int> corners) {
    bytes.I32(6).Text(name).Mark(mark + " kind").I32(kind).Mark(mark + " index").I32(index);
    bytes.Mark(mark + " face count").I32(face_count);
    int i = 0;
    for (const int corner : corners) {
        if (i++ == 0) {
            bytes.Mark(mark + " corner");
        }
        bytes.I32(corner);
    }
}

inline void PackTextureInfo(test_bytes::ByteWriter& bytes) {
    bytes.I32(1).Text("diffuse").Text("map.png").I32(77).F32(0.5f).I32(1).I32(2).I32(3).Bool(true).Bool(false);
    for (int i = 0; i < 13; ++i) {
        bytes.F32(static_cast<float>(i) * 0.5f);
    }
    bytes.I32(8).Text("extra");
    for (int i = 0; i < 6; ++i) {
        bytes.I32(10 + i);
    }
}

/// A model of two objects that uses every way a set can share: an object without parts whose UV set shares
/// the faces of its vertex set, whose normal set shares the model's sequential faces and whose colour set the
/// model's colours; and an object with one part, whose sets all have render parts, so that the faces of its
/// vertex set are dropped before its UV set would share them.
inline test_bytes::ByteWriter PackModel(const ModelShape& shape = {}) {
    test_bytes::ByteWriter bytes;
    bytes.I32(3);                                                                // version
    bytes.Mark("faces count").I32(2).I32(0).I32(1).I32(2).I32(3).I32(4).I32(5);  // shared faces
    bytes.Mark("positions count").I32(4);
    for (int i = 0; i < 4; ++i) {
        bytes.F32(static_cast<float>(i)).F32(static_cast<float>(i * 2)).F32(-1.0f);
    }
    bytes.I32(6);  // UVs
    for (int i = 0; i < 6; ++i) {
        bytes.F32(static_cast<float>(i) / 8.0f).F32(1.0f - static_cast<float>(i) / 8.0f);
    }
    bytes.I32(0);                                           // normals
    bytes.I32(1).F32(1.0f).F32(0.0f).F32(0.0f).F32(-1.0f);  // tangents
    bytes.I32(0);                                           // binormals
    bytes.I32(2).U32(0xFF0000FFu).U32(0xFFFFFFFFu);         // colours
    bytes.I32(2);                                           // frames
    bytes.I32(4).I32(0).I32(1);
    PackBox(bytes, 10.0f);
    bytes.I32(4).Mark("frame 1 first").I32(1).Mark("frame 1 count").I32(1);
    PackBox(bytes, 20.0f);
    for (int i = 0; i < 7; ++i) {
        bytes.I32(9);  // greatest set counts, as an authoring tool may have left them
    }
    bytes.I32(2);  // objects

    // The object without parts.
    bytes.I32(1).Text("plain").I32(0);
    bytes.Mark("A vertex sets").I32(1);
    PackSetFaces(bytes, "A vertex", "pos", 0, -1, 2, {0, 1, 2, 2, 1, 3});
    bytes.Bool(true).I32(0).Bool(false).I32(4);
    for (int i = 0; i < 4; ++i) {
        bytes.F32(static_cast<float>(i)).F32(0.0f).F32(static_cast<float>(-i));
    }
    bytes.I32(1);
    PackSetFaces(bytes, "A uv", "uv", 1, 0, 2, {});
    bytes.Bool(false).I32(0).Bool(false).I32(4);
    bytes.I32(1);
    PackSetFaces(bytes, "A normal", "n", 2, -1, 2, {});
    bytes.Bool(true).I32(0).Bool(true).I32(6);
    for (int i = 0; i < 6; ++i) {
        bytes.F32(0.0f).F32(0.0f).F32(i % 2 == 0 ? 1.0f : -1.0f);
    }
    bytes.I32(0).I32(0);  // tangents, binormals
    bytes.I32(1);
    PackSetFaces(bytes, "A colour", "rgba", 0, -1, 2, {0, 0, 0, 1, 1, 1});
    bytes.Bool(false).I32(0).Bool(false).Mark("A colour value count").I32(2);
    bytes.I32(1).I32(2).Text("groups").Mark("A masks count").I32(3).I32(1).I32(2).I32(4).Bool(true);
    bytes.I32(0);                                      // material map
    bytes.I32(0);                                      // part compilations
    bytes.I32(1).I32(3).I32(42).I32(2).I32(0).I32(0);  // merged objects
    PackBox(bytes, 30.0f);

    // The object with one part.
    bytes.I32(1).Text("parted").I32(1).I32(2).I32(0).I32(2).I32(0).I32(1);
    bytes.I32(1);
    PackSetFaces(bytes, "B vertex", "pos", 0, -1, 2, {0, 1, 2, 0, 2, 3});
    bytes.Bool(true);
    if (shape.missing_vertex_part) {
        bytes.I32(0);
    } else {
        bytes.I32(1);
        PackRenderPart(bytes, "B vertex part", {0, 1, 2, 0, 2, 3}, {0, 1, 2, 3});
    }
    bytes.Bool(false).I32(4);
    for (int i = 0; i < 4; ++i) {
        bytes.F32(static_cast<float>(i)).F32(static_cast<float>(i)).F32(1.0f);
    }
    bytes.I32(1);
    PackSetFaces(bytes, "B uv", "uv", 1, 0, 2, {});
    bytes.Bool(false).I32(1);
    if (shape.short_uv_part) {
        PackRenderPart(bytes, "B uv part", {0, 1, 2}, {2, 3, 4});
    } else {
        PackRenderPart(bytes, "B uv part", {0, 1, 2, 0, 2, 3}, {2, 3, 4, 5});
    }
    bytes.Bool(false).I32(6);
    bytes.I32(0);  // normals
    bytes.I32(1);
    PackSetFaces(bytes, "B tangent", "t", 2, -1, 2, {});
    bytes.Bool(false).I32(1);
    PackRenderPart(bytes, "B tangent part", {0, 0, 0, 0, 0, 0}, {0});
    bytes.Bool(false).Mark("B tangent value count").I32(1);
    bytes.I32(0);  // binormals
    bytes.I32(1);
    PackSetFaces(bytes, "B colour", "rgba", 0, -1, 0, {});
    bytes.Bool(true).I32(1);
    PackRenderPart(bytes, "B colour part", {0, 0, 0, 0, 0, 0}, {0});
    bytes.Bool(true).I32(1).U32(0xFF00FF00u);
    bytes.I32(0);                                        // smoothing sets
    bytes.I32(2).I32(0).Mark("B material map").I32(-1);  // material map
    bytes.I32(0).I32(0);                                 // part compilations, merged
    PackBox(bytes, 40.0f);

    bytes.I32(1);  // materials
    bytes.I32(2).Text("steel").Mark("slot count").I32(shape.extra_slots ? 19 : 17);
    for (int slot = 0; slot < (shape.extra_slots ? 19 : 17); ++slot) {
        const bool present = slot == 3 || slot == 18;
        bytes.Bool(present);
        if (present) {
            bytes.I32(1).I32(1).I32(1).Mark(slot == 3 ? "infos count" : "extra infos").I32(1);
            PackTextureInfo(bytes);
        }
    }
    return bytes;
}

}  // namespace Quenvaro::testing
