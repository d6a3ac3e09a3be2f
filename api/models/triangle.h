#pragma once

#include <array>

#include "foundation/vector.h"

namespace Quenvaro {

class CKyrelStream;

/// One triangle of an attribute set: the indices of its corners into the data the face list belongs to.
struct MESH_FACE {
    std::array<int, 3> corners{};

    void Serialize(CKyrelStream& stream);
    bool operator==(const MESH_FACE&) const = default;
};

/// A triangle by its three corners.
struct MTriangle {
    std::array<CPointVector3, 3> corners{};

    /// The area by Heron's formula in double; exactly 0 for a degenerate or collinear triangle.
    double GetSquare() const;
    void Serialize(CKyrelStream& stream);
    bool operator==(const MTriangle&) const = default;
};

}  // namespace Quenvaro
