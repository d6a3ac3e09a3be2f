#pragma once

#include <kyrel/kyrel.h>

#include <cstddef>
#include <vector>

#include "foundation/vector.h"
#include "physics/triangle_geometry.h"

namespace Quenvaro {

/// The hit fraction of a record that has no hit yet.
inline constexpr float kNoHitFraction = 32000.0f;

/// What a hit element was part of.
enum HitElementType : int {
    kHitSphere = 0,
    kHitSegment = 1,
    kHitTriangle = 2,
};

/// One element a sweep touched.
struct COLLISION_ELEMENT {
    int type = kHitSphere;
    /// Triangle: A, B, C; segment: A, B in the first two.
    CPointVector3 points[3];
    /// The unit normal of a hit triangle.
    CPointVector3 normal;
    /// Degrees between the move and its projection on the element.
    float angle = 0.0f;
    /// A `TriangleContact`.
    int kind = kContactFace;
    /// Set on the second copy of a 2-D face contact.
    bool duplicate = false;
    /// The unit direction the particle leaves this element in.
    CPointVector3 direction;

    /// A triangle element's corners and normal as a triangle (its box is not kept).
    TRIANGLE_ELEMENT Triangle() const;
};

/// The first contact of a swept sphere with one shape, or, in the work context, with everything the
/// particle is attached to.
class COLLISION_INFO {
public:
    static constexpr int kFirstCapacity = 2;

    COLLISION_INFO();
    COLLISION_INFO(const COLLISION_INFO&) = default;
    COLLISION_INFO& operator=(const COLLISION_INFO&) = default;
    virtual ~COLLISION_INFO() = default;

    /// A new sweep: no elements, no hit, not started in contact. Hit point and direction keep stale values.
    void Reset();
    /// Makes room for `count` elements without losing the first ones.
    void Reserve(int count);
    /// Appends an element and answers it; the record grows by exactly one when full.
    COLLISION_ELEMENT& AddElement();
    COLLISION_ELEMENT& Element(int index) { return elements[static_cast<size_t>(index)]; }
    const COLLISION_ELEMENT& Element(int index) const { return elements[static_cast<size_t>(index)]; }
    bool HasHit() const { return count > 0 && fraction != kNoHitFraction; }

    /// Merges one shape's answer for `sweep` into this record. Contacts more than one unit apart along the
    /// move are distinct, and the nearer one wins; closer ones become one contact with the elements of both
    /// and a leaving direction made from all of them. True when this record took the other's hit.
    bool Combine(const COLLISION_INFO* other, const KYREL_SEGMENT* sweep);

    /// The particle's centre at the moment of contact, in world units.
    CPointVector3 hit;
    /// The unit direction the particle leaves the contact in.
    CPointVector3 direction;
    /// The part of the move covered before the contact, 0..1; `kNoHitFraction` for no hit.
    float fraction = kNoHitFraction;
    /// The particle touched the element at the start and moves away from it (reported only when asked for).
    bool started_in_contact = false;
    int count = 0;
    /// `count` elements, then capacity kept for the next sweep.
    std::vector<COLLISION_ELEMENT> elements;

private:
    void CopyFrom(const COLLISION_INFO& other);
};

}  // namespace Quenvaro
