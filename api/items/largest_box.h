#pragma once

namespace Quenvaro {

class CKyrelStream;

/// The largest bounding box the authoring tool measured for an item; a live emitter starts with it.
struct BBOX_MAX {
    /// The six bounds become 0.
    void Clear();
    /// Reads the box and widens it by the stored margin; each minimum ends at most its maximum. Writing stores
    /// the bounds as they are, with the measuring settings before them zero and no margin.
    void Serialize(CKyrelStream& stream);

    /// Not stored.
    int leading = 0;
    float min_x = 0.0f;
    float max_x = 0.0f;
    float min_y = 0.0f;
    float max_y = 0.0f;
    float min_z = 0.0f;
    float max_z = 0.0f;
};

}  // namespace Quenvaro
