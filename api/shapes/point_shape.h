#pragma once

#include "shapes/shape_base.h"

namespace Quenvaro {

/// Births at one point: the size's two values are the point's offsets, each stored plus 1500.
class CEmiterTypePointLib final : public CEmiterTypeLib {
public:
    static constexpr uint32_t kCurrentVersion = 1;
    /// Both offsets are stored with this added, so that the curves stay positive.
    static constexpr float kOffsetBase = 1500.0f;
    /// The first records stored the offsets from a base of 250; reading one moves its curve to the present base.
    static constexpr float kOldOffsetShift = 1250.0f;

    explicit CEmiterTypePointLib(CEmiterLib* owner) : CEmiterTypeLib(owner, kCurrentVersion) {}

    unsigned int GetID() const override { return kPointShape; }
    CKyrelString GetName() const override { return "Point"; }
    void Serialize(CKyrelStream& stream, bool keep) override;
    bool IsOutside() const override { return true; }
    int CreateParticles(CBirthSink& set, int count, float birth_time, unsigned int advance, float step_factor) override;
    void CorrectCoordinates2D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle) override;
    void CorrectCoordinates3D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle,
                              float elevation) override;
    bool IsChangeHeightZ() const override { return false; }
    /// The point of the circle of radius a at `angle` degrees.
    CPointVector GetXY(float angle, float a, float b) const override;
    std::unique_ptr<CEmiterTypeLib> Clone(CEmiterLib* owner) const override { return CloneAs(*this, owner); }
};

}  // namespace Quenvaro
