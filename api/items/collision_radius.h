#pragma once

#include <array>

namespace Quenvaro {

class CKyrelStream;

/// How big a particle of a type is when it meets an obstacle. Fields whose use the library does not know are
/// named by their place.
struct PHYSIC_RADIUS {
    enum Mode : int {
        kSmaller = 0,
        kLarger = 1,
        /// Any other value takes the mean of the two.
    };

    PHYSIC_RADIUS() { Clear(); }
    /// Every default, the leading int too.
    void Clear();
    /// The thirteen fields in order, both ways.
    void Serialize(CKyrelStream& stream);
    /// Every field but the leading int and the last of the three hundreds.
    bool operator==(const PHYSIC_RADIUS& other) const;
    bool operator!=(const PHYSIC_RADIUS& other) const { return !(*this == other); }

    /// The radius of a particle of `size` whose second axis is `second_size_factor` times the first, drawn at
    /// `scale`: the smaller, the larger or the mean of the two axes' radii, by the mode; one axis when the
    /// particle is square.
    float GetRadius(float size, float second_size_factor, float scale) const;

    int leading;
    /// The radius is the particle's size times this.
    float radius_factor;
    int mode;
    bool flag;
    int first_int;
    float first_float;
    std::array<int, 3> hundreds;
    std::array<float, 3> floats;
    int last_int;
};

/// A particle type's 3D pivot: the offset its meshes turn about.
struct PIVOT_3D {
    PIVOT_3D() {
        leading = 0;
        Clear();
    }
    /// Every default but the leading int.
    void Clear();
    /// The leading int, the pivot and the next int; the last int is not stored.
    void Serialize(CKyrelStream& stream);

    int leading;
    int x;
    int y;
    int z;
    int fifth;
    int sixth;
};

}  // namespace Quenvaro
