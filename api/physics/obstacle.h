#pragma once

#include <kyrel/kyrel.h>

#include <memory>

#include "physics/physic_base.h"

namespace Quenvaro {

class CObstacleObject;

/// A shape that particles collide with, placed at a position. Copies of an obstacle share one shape, counted
/// in the shape itself, which goes with the last obstacle that holds it.
class CKyrelObstacle final : public CPhysicBase {
public:
    /// At `position`, taking over the reference that `shape` (null for none) comes with.
    CKyrelObstacle(const KYREL_POSITION* position, CObstacleObject* shape);
    CKyrelObstacle(const CKyrelObstacle&) = delete;
    CKyrelObstacle& operator=(const CKyrelObstacle&) = delete;
    ~CKyrelObstacle() override;

    /// As the base, then destroys an object made from events in its registry once its last reference goes,
    /// unless `emitter` is reading its state back.
    bool DecReferences(CKyrelEmitter* emitter) override;
    /// Position from the timeline's first track.
    void UpdatePhysicData() override;

    /// A new obstacle on the same shape at the same position, with its own copy of an animation; attached to
    /// nothing, with neither mark (the caller sets them).
    std::unique_ptr<CKyrelObstacle> Duplicate() const;

    /// Replaces the shape, taking over the reference it comes with; the old one goes when no other obstacle
    /// holds it.
    void SetObstacle(CObstacleObject* shape);
    CObstacleObject* GetShape() const { return shape_; }
    /// The shape's box moved by the position; zeroed without a shape.
    void GetBBox(KYREL_BBOX* out) const;

    KYREL_POSITION position{0.0f, 0.0f, 0.0f};

private:
    CObstacleObject* shape_ = nullptr;
};

/// Shapes of an effect file's obstacle item (its `kind`).
enum ObstacleItemKind : int {
    kObstacleItemSphere = 0,
    kObstacleItemRectangle = 1,
    kObstacleItemBox = 2,
};

/// The most triangles an item's shape has: a box.
inline constexpr int kObstacleItemTriangleCount = 12;

/// Describes the shape of an obstacle item of `kind` measuring width x height x depth, turned by `rotation`
/// (corners turned by its inverse), into `out`; nothing with `make` false, and the type left for an unknown
/// kind. A triangle list points into one table of the library, valid until the next call.
void Fill_KYREL_OBSTACLE(KYREL_OBSTACLE* out, int kind, bool make, float width, float height, float depth, float unused,
                         const KYREL_QUATERNION* rotation);

}  // namespace Quenvaro
