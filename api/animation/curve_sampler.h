#pragma once

#include <span>

#include "animation/param_curve.h"

namespace Quenvaro {

/// Evaluates one line of a curve along its samples, with a cursor: it remembers the sample line it used last,
/// walks forward from it while x grows, restarts from the first point only when x goes back, and extends the
/// curve flat beyond its last point. A call costs a constant while x moves by less than a sample line.
///
/// A sampler and its curve belong to one thread: the cursor and the curve's shared rebuild state change on
/// every call.
class CCompilator {
public:
    /// A start x that marks the cursor as invalid: every x below it restarts the search.
    static constexpr float kInvalidX = 32000.0f;

    CCompilator() = default;
    CCompilator(const CCompilator&) = delete;
    CCompilator& operator=(const CCompilator&) = delete;
    virtual ~CCompilator();

    /// Binds the sampler to `curve` (not owned) and invalidates the cursor.
    virtual void SetOwner(CParamLib* curve);
    /// Puts the cursor on the first sample line of the first point; its line is recomputed by the next
    /// `CalculateLine`.
    virtual void Clear();
    virtual int GetPointCount() const = 0;
    /// The line this sampler reads; empty for a line the curve does not have.
    virtual std::span<const CPset> GetArrayPoint() const = 0;

    /// The corrected value of the line at x. A disabled curve gives its disabled constant uncorrected, and so
    /// does a line without points.
    float GetY(float x);
    /// Recomputes the current sample line from the cursor.
    void CalculateLine();
    /// Invalidates the cursor, so that the next `GetY` starts again from the first point.
    void SetPosition() { x0_ = kInvalidX; }

    CParamLib* GetOwner() const { return owner_; }

protected:
    CParamLib* owner_ = nullptr;
    /// The point whose segment holds the current sample line; the last point or beyond means the flat line
    /// after the curve.
    int point_index_ = 0;
    /// The first sample of the current sample line within its segment.
    int sample_index_ = 0;
    float x0_ = 0.0f;
    float y0_ = 0.0f;
    float x1_ = 0.0f;
    float y1_ = 0.0f;
    float slope_ = 0.0f;
};

/// Reads the value line.
class CCompilator1 : public CCompilator {
public:
    int GetPointCount() const override;
    std::span<const CPset> GetArrayPoint() const override;
};

/// Reads the interval line of a range curve.
class CCompilator2 : public CCompilator {
public:
    int GetPointCount() const override;
    std::span<const CPset> GetArrayPoint() const override;
};

/// Reads line 2 of an N-line curve.
class CCompilator3 : public CCompilator {
public:
    static constexpr int kLine = 2;

    int GetPointCount() const override;
    std::span<const CPset> GetArrayPoint() const override;
};

}  // namespace Quenvaro
