#pragma once

#include "shapes/shape_base.h"

namespace Quenvaro {

/// Births along a line segment: the size's first value is the length, the second the line's turn in degrees.
class CEmiterTypeLineLib final : public CEmiterTypeLib {
public:
    static constexpr uint32_t kCurrentVersion = 1;
    /// Where the emitter sits along the line, in per cent of its length: halfway by default.
    static constexpr int kDefaultCentrePercent = 50;

    explicit CEmiterTypeLineLib(CEmiterLib* owner) : CEmiterTypeLib(owner, kCurrentVersion) {}

    unsigned int GetID() const override { return kLineShape; }
    CKyrelString GetName() const override { return "Line"; }
    void Serialize(CKyrelStream& stream, bool keep) override;
    bool IsOutside() const override { return true; }
    int CreateParticles(CBirthSink& set, int count, float birth_time, unsigned int advance, float step_factor) override;
    void CorrectCoordinates2D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle) override;
    void CorrectCoordinates3D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle,
                              float elevation) override;
    std::unique_ptr<CEmiterTypeLib> Clone(CEmiterLib* owner) const override { return CloneAs(*this, owner); }

    int GetCentrePercent() const { return centre_percent_; }
    void SetCentrePercent(int centre_percent) { centre_percent_ = centre_percent; }

private:
    int centre_percent_ = kDefaultCentrePercent;
};

}  // namespace Quenvaro
