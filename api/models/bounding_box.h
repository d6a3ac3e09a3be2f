#pragma once

#include "models/triangle.h"

namespace Quenvaro {

/// An axis-aligned box with the extents the emitter's bounds are built from.
struct MESH_BBOX {
    /// The corners of `box`.
    static constexpr int kMinimum = 0;
    static constexpr int kCentre = 1;
    static constexpr int kMaximum = 2;

    CPointVector3& Minimum() { return box.corners[kMinimum]; }
    CPointVector3& Maximum() { return box.corners[kMaximum]; }
    const CPointVector3& Minimum() const { return box.corners[kMinimum]; }
    const CPointVector3& Centre() const { return box.corners[kCentre]; }
    const CPointVector3& Maximum() const { return box.corners[kMaximum]; }

    /// Works out the centre, the sizes and the relative size from the minimum and maximum; `padding` is added
    /// to the size on every axis.
    void DeriveFromExtremes(float padding);
    void Serialize(CKyrelStream& stream);
    bool operator==(const MESH_BBOX&) const = default;

    int version = 0;
    /// Minimum, centre and maximum.
    MTriangle box;
    /// The greatest of the three sizes.
    float largest_size = 0.0f;
    CPointVector3 size;
    /// The size divided by the largest size.
    CPointVector3 relative_size;
};

}  // namespace Quenvaro
