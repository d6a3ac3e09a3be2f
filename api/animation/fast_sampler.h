#pragma once

#include "animation/curve_sampler.h"

namespace Quenvaro {

/// The sampler a live emitter evaluates one curve line with, once per update, at a slowly rising position.
class CFastCompilator {
public:
    CFastCompilator() = default;
    CFastCompilator(const CFastCompilator&) = delete;
    CFastCompilator& operator=(const CFastCompilator&) = delete;
    virtual ~CFastCompilator();

    virtual void SetOwner(CParamLib* curve) { value_line_.SetOwner(curve); }
    virtual void Compilation() {}
    /// Puts the cursor back; the position is not used.
    virtual void SetPosition(float position);

    /// The value line at `position`.
    float GetY(float position) { return value_line_.GetY(position); }
    CParamLib* GetOwner() const { return value_line_.GetOwner(); }
    CCompilator1& ValueLine() { return value_line_; }

protected:
    CCompilator1 value_line_;
};

/// A sampler of both lines of a range curve.
class CFastCompilator2 : public CFastCompilator {
public:
    void SetOwner(CParamLib* curve) override;
    void SetPosition(float position) override;

    /// The range of the active lines at `position`, by the curve's activity: the value line gives `min`, the
    /// interval line `max`, a missing line takes the other's value. With both lines active the two are put in
    /// order; the answer is true when they had to be exchanged, and true when only the value line is active.
    /// With neither line active `max` takes whatever `min` held.
    bool GetParamPairs(float position, float& min, float& max);

    /// The interval line at `position`.
    float GetIntervalY(float position) { return interval_line_.GetY(position); }
    CCompilator2& IntervalLine() { return interval_line_; }

protected:
    CCompilator2 interval_line_;
};

/// The pair sampler of one particle parameter, with the emitter-level factor it is multiplied by and the
/// factor and addition the host sets.
class CFastCompilatorMinMax : public CFastCompilator2 {
public:
    /// A float result of the emitter's compiled set; null until the set binds it.
    const float* emitter_factor = nullptr;
    float addition = 0.0f;
    float factor = 1.0f;
};

/// A two-line curve of the emitter.
class CFastCompilatorEmitter : public CFastCompilator2 {};

}  // namespace Quenvaro
