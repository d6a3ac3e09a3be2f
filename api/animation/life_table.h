#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "animation/curve_sampler.h"

namespace Quenvaro {

/// What a per-life table needs of the particle type it belongs to. The particle type keeps one and hands its
/// address to its tables, which read it whenever they are compiled.
struct LifeTableSource {
    static constexpr int kDefaultSampleCount = 500;

    /// N: a table holds N + 1 values over 0..100 per cent of a life, the last repeating the one before.
    int sample_count = kDefaultSampleCount;
    /// How often the colour curve repeats over a life.
    float colour_repeat = 1.0f;
};

/// The values of a per-life table: either one constant or N + 1 samples of a curve line over a particle's
/// life. A particle reads it at its life position, trunc(N x life per cent / 100), with one indexed load:
/// the curve's x scale and the wrap at N + 1 are folded into the table when it is compiled, and a constant
/// table is a table of one value.
class CLifeTableValues {
public:
    CLifeTableValues() = default;
    CLifeTableValues(const CLifeTableValues&) = delete;
    CLifeTableValues& operator=(const CLifeTableValues&) = delete;

    /// The value at life position `position` (0 = birth, N = the end of the life); a position outside
    /// 0..N reads the end of the life.
    float GetYFromArray(int position) const {
        return lookup_[std::min(static_cast<unsigned>(position), last_position_)];
    }

    /// Whether the table applies: a disabled table (a disabled curve, or a constant factor within 2 per cent
    /// of 1) is skipped by its readers.
    bool IsEnabled() const { return enabled_; }
    bool IsConstant() const { return constant_; }
    float GetConstantValue() const { return constant_value_; }
    /// The curve's samples, N + 1 of them; empty for a constant table.
    std::span<const float> GetSamples() const { return samples_; }
    const LifeTableSource* GetParticles() const { return particles_; }

protected:
    /// Enabled, constant 0, no samples.
    void ResetValues();
    /// Takes the other table's state and samples.
    void CopyValues(const CLifeTableValues& other);
    /// Rebuilds the lookup from the samples (or the constant) for the curve's x scale.
    void Fold(float x_scale);

    const LifeTableSource* particles_ = nullptr;
    bool enabled_ = false;
    bool constant_ = true;
    float constant_value_ = 0.0f;
    std::vector<float> samples_;

private:
    std::vector<float> folded_;
    const float* lookup_ = &constant_value_;
    unsigned last_position_ = 0;
};

/// A per-life table compiled from one line of a curve, the line being the sampler's.
template <class Line>
class CCompilatorLifeTable : public Line, public CLifeTableValues {
public:
    /// Table values within this band of 1 make a constant factor table disabled.
    static constexpr double kNeutralLow = 0.98;
    static constexpr double kNeutralHigh = 1.02;

    virtual void SetParticles(const LifeTableSource* particles) { particles_ = particles; }
    /// Tabulates the curve's line over the life, or keeps its constant; the curve is compiled afterwards.
    virtual void Compilation();
    /// A constant table close to 1 becomes disabled, so that readers skip the multiplication.
    virtual void EndCompilation();
    /// Takes a compiled table of another line of the same curve; the owner stays this table's own.
    void Copy(const CLifeTableValues& other);

protected:
    float CurveXScale() const;

private:
    /// Samples the line at N points over 0..100 per cent into the first N values, exactly as N calls of
    /// `GetY` in turn would, but without the per-call checks while x stays on one sample line.
    void FillSamples(int n);
};

extern template class CCompilatorLifeTable<CCompilator1>;
extern template class CCompilatorLifeTable<CCompilator2>;
extern template class CCompilatorLifeTable<CCompilator3>;

/// The per-life table of a curve's value line.
class CCompilatorArray : public CCompilatorLifeTable<CCompilator1> {};
/// The per-life table of a range curve's interval line.
class CCompilatorArray2 : public CCompilatorLifeTable<CCompilator2> {};
/// The per-life table of line 2 of an N-line curve.
class CCompilatorArray3 : public CCompilatorLifeTable<CCompilator3> {};

/// The visibility table: where it would be skipped it holds 1.0, and it is never skipped for being close
/// to 1.
class CCompilatorArrayVisible : public CCompilatorArray {
public:
    void EndCompilation() override;
};

/// The trail opacity table.
class CCompilatorArrayTrailAlpha : public CCompilatorArray {
public:
    /// As the base; a table that tabulates nothing keeps one sample of 1.0 beside its constant.
    void Compilation() override;
};

/// The tables of both lines of a range curve, built by the curve's activity: a line not in use takes the
/// other's table.
class CCompilatorArrayInterval : public CCompilatorArray {
public:
    void SetOwner(CParamLib* curve) override;
    void SetParticles(const LifeTableSource* particles) override;
    void Compilation() override;

    /// The table of the interval line.
    const CCompilatorArray2& Interval() const { return interval_; }

protected:
    CCompilatorArray2 interval_;
};

/// The tables of three lines of an N-line curve; line 2 not in use takes the table of the value line (of
/// the interval line when only that one is in use).
class CCompilatorArray3N : public CCompilatorArrayInterval {
public:
    void SetOwner(CParamLib* curve) override;
    void SetParticles(const LifeTableSource* particles) override;
    void Compilation() override;

    /// The table of line 2.
    const CCompilatorArray3& Third() const { return third_; }

protected:
    CCompilatorArray3 third_;
};

/// The size tables of a particle type: first axis, second axis and depth.
class CCompilatorArraySize : public CCompilatorArray3N {};
/// The spin tables of a particle type.
class CCompilatorArraySpin : public CCompilatorArray3N {};

}  // namespace Quenvaro
