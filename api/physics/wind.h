#pragma once

#include <kyrel/kyrel.h>

#include <memory>

#include "physics/physic_base.h"

namespace Quenvaro {

/// A wind: a direction that pushes particles, and its strength.
class CKyrelWind final : public CPhysicBase {
public:
    CKyrelWind(const KYREL_POSITION* direction, float strength);
    /// Direction, strength and find data of `source`; no references, neither mark, no animation.
    explicit CKyrelWind(const CKyrelWind* source);
    ~CKyrelWind() override;

    /// As the base, then destroys an object made from events in its registry once its last reference goes,
    /// unless `emitter` is reading its state back.
    bool DecReferences(CKyrelEmitter* emitter) override;
    /// Direction and strength from the rotation keys of the timeline's first track.
    void UpdatePhysicData() override;

    /// A copy as the copying constructor makes it, with its own copy of an animation.
    std::unique_ptr<CKyrelWind> Duplicate() const;

    void SetWind(const KYREL_POSITION* new_direction, float new_strength);
    /// Writes the direction; answers the strength.
    float GetWind(KYREL_POSITION* out) const;

    KYREL_POSITION direction{0.0f, 0.0f, 0.0f};
    float strength = 0.0f;
};

/// A wind's description from a wind item's evaluated rotation keys: in 3D the +y axis turned by the inverse
/// of `rotation`; in 2D (cos a, -sin a, 0) with a = `angle` + 90 degrees, so that 0 degrees blows along -y.
void Fill_KYREL_WIND(KYREL_WIND* out, bool is_3d, float strength, float angle, const KYREL_QUATERNION* rotation);

}  // namespace Quenvaro
