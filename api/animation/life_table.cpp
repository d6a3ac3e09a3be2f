#include "animation/life_table.h"

#include <cmath>
#include <cstdint>

#include "animation/curve_kinds.h"
#include "foundation/numeric.h"

namespace Quenvaro {

namespace {

// The trail opacity of a table that tabulates nothing.
constexpr float kOpaqueTrail = 1.0f;
constexpr float kFullVisibility = 1.0f;

int ActivityOf(const CParamLib* curve) {
    return curve == nullptr ? 0 : curve->GetActivity();
}

constexpr int kThirdLineBit = 4;

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Table values

void CLifeTableValues::ResetValues() {
    enabled_ = true;
    constant_ = true;
    constant_value_ = 0.0f;
    samples_.clear();
    folded_.clear();
    lookup_ = &constant_value_;
    last_position_ = 0;
}

void CLifeTableValues::CopyValues(const CLifeTableValues& other) {
    particles_ = other.particles_;
    enabled_ = other.enabled_;
    constant_ = other.constant_;
    constant_value_ = other.constant_value_;
    samples_ = other.samples_;
}

void CLifeTableValues::Fold(float x_scale) {
    folded_.clear();
    if (constant_ || samples_.empty()) {
        lookup_ = &constant_value_;
        last_position_ = 0;
        return;
    }
    // A scale from a file that is not a positive number would make indices negative or endless.
    if (!(x_scale > 0.0f) || !std::isfinite(x_scale)) {
        x_scale = 1.0f;
    }
    const size_t count = samples_.size();
    last_position_ = static_cast<unsigned>(count - 1);
    if (x_scale == 1.0f) {
        lookup_ = samples_.data();
        return;
    }
    folded_.resize(count);
    for (size_t position = 0; position < count; ++position) {
        const int64_t scaled = TruncateToInt64(static_cast<float>(position) / x_scale);
        folded_[position] = samples_[static_cast<size_t>(scaled) % count];
    }
    lookup_ = folded_.data();
}

// ---------------------------------------------------------------------------------------------------------------
// Line tables

template <class Line>
float CCompilatorLifeTable<Line>::CurveXScale() const {
    return this->owner_ == nullptr ? 1.0f : this->owner_->GetXScale();
}

template <class Line>
void CCompilatorLifeTable<Line>::Compilation() {
    // The cursor starts again from the first point: a line left from an earlier compilation may belong to
    // points that are gone.
    this->Clear();
    this->SetPosition();
    ResetValues();
    CParamLib* curve = this->owner_;
    if (curve == nullptr) {
        enabled_ = false;
        Fold(1.0f);
        return;
    }
    enabled_ = curve->IsEnabled();
    if (enabled_) {
        const int n = particles_ == nullptr ? 0 : particles_->sample_count;
        constant_ = n >= 2 ? curve->IsParamConst() : true;
        if (!constant_) {
            samples_.resize(static_cast<size_t>(n) + 1);
            FillSamples(n);
            samples_[n] = samples_[n - 1];
        } else {
            constant_value_ = curve->GetParamConst();
            curve->CorrectCompilatorY(constant_value_);
        }
    }
    curve->MarkCompiled();
    EndCompilation();
    Fold(CurveXScale());
}

template <class Line>
void CCompilatorLifeTable<Line>::FillSamples(int n) {
    CParamLib* curve = this->owner_;
    const float step = 100.0f / (static_cast<float>(n) - 1.0f);
    int k = 0;
    // The first samples go through the sampler until the curve's shared rebuild check has settled: a
    // rebuild it orders moves the cursor, and must happen at the same sample as it would point by point.
    // Once the curve is marked compiled nothing in here clears the mark, so later checks order nothing.
    for (; k < n && (k == 0 || !curve->IsCompiled()); ++k) {
        samples_[k] = this->GetY(static_cast<float>(k) * step);
    }
    // From here a sample inside the current sample line is the sampler's own line arithmetic; only a sample
    // that leaves the line goes back through the sampler, which walks the cursor on.
    for (; k < n; ++k) {
        const float x = static_cast<float>(k) * step;
        if (x < this->x0_ || x > this->x1_) {
            samples_[k] = this->GetY(x);
            continue;
        }
        float y = (x - this->x0_) * this->slope_ + this->y0_;
        curve->CorrectCompilatorY(y);
        samples_[k] = y;
    }
}

template <class Line>
void CCompilatorLifeTable<Line>::EndCompilation() {
    const double value = constant_value_;
    if (constant_ && value >= kNeutralLow && value <= kNeutralHigh) {
        enabled_ = false;
    }
}

template <class Line>
void CCompilatorLifeTable<Line>::Copy(const CLifeTableValues& other) {
    if (&other == this) {
        return;
    }
    this->Clear();
    CopyValues(other);
    Fold(CurveXScale());
}

template class CCompilatorLifeTable<CCompilator1>;
template class CCompilatorLifeTable<CCompilator2>;
template class CCompilatorLifeTable<CCompilator3>;

void CCompilatorArrayVisible::EndCompilation() {
    if (!enabled_) {
        constant_ = true;
        constant_value_ = kFullVisibility;
    }
}

void CCompilatorArrayTrailAlpha::Compilation() {
    CCompilatorArray::Compilation();
    if (samples_.empty()) {
        constant_ = true;
        samples_.assign(1, kOpaqueTrail);
        Fold(CurveXScale());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Range tables

void CCompilatorArrayInterval::SetOwner(CParamLib* curve) {
    CCompilatorArray::SetOwner(curve);
    interval_.SetOwner(curve);
}

void CCompilatorArrayInterval::SetParticles(const LifeTableSource* particles) {
    CCompilatorArray::SetParticles(particles);
    interval_.SetParticles(particles);
}

void CCompilatorArrayInterval::Compilation() {
    const int activity = ActivityOf(owner_);
    if ((activity & CParamIntervalLib::kValueLineBit) != 0) {
        CCompilatorArray::Compilation();
        if ((activity & CParamIntervalLib::kIntervalLineBit) == 0) {
            interval_.Copy(*this);
        }
    }
    if ((activity & CParamIntervalLib::kIntervalLineBit) != 0) {
        owner_->ClearCompiled();
        interval_.Compilation();
        if ((activity & CParamIntervalLib::kValueLineBit) == 0) {
            Copy(interval_);
        }
    }
}

void CCompilatorArray3N::SetOwner(CParamLib* curve) {
    CCompilatorArrayInterval::SetOwner(curve);
    third_.SetOwner(curve);
}

void CCompilatorArray3N::SetParticles(const LifeTableSource* particles) {
    CCompilatorArrayInterval::SetParticles(particles);
    third_.SetParticles(particles);
}

void CCompilatorArray3N::Compilation() {
    CCompilatorArrayInterval::Compilation();
    const int activity = ActivityOf(owner_);
    if ((activity & kThirdLineBit) == 0) {
        const bool interval_only = (activity & CParamIntervalLib::kBothLines) == CParamIntervalLib::kIntervalLineBit;
        third_.Copy(interval_only ? static_cast<const CLifeTableValues&>(interval_) : *this);
        return;
    }
    owner_->ClearCompiled();
    third_.Compilation();
    if ((activity & CParamIntervalLib::kIntervalLineBit) == 0) {
        interval_.Copy(third_);
    }
    if ((activity & CParamIntervalLib::kValueLineBit) == 0) {
        Copy(third_);
    }
}

}  // namespace Quenvaro
