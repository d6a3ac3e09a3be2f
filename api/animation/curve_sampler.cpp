/*
 * Evaluates a curve line by keeping the current sample line as a start, an end and a slope, so
 * that a read within it is one multiplication and one addition. GetY moves the cursor, a point
 * index and a sample index, and CalculateLine turns the cursor into those numbers, so it has to
 * run after each move and before the value is computed. The derived samplers differ only in which
 * line of the owner they supply.
 */
#include "animation/curve_sampler.h"

#include <utility>

#include "animation/curve_kinds.h"

namespace Quenvaro {

namespace {

// A sample line of no width would divide by zero.
constexpr float kNarrowLine = 0.0001f;

int SampleCount(std::span<const CPset> points, int index) {
    if (index < 0 || index >= static_cast<int>(points.size())) {
        return 0;
    }
    return points[index].GetSampleCount();
}

}  // namespace

CCompilator::~CCompilator() {
    point_index_ = 0;
    sample_index_ = 0;
}

void CCompilator::SetOwner(CParamLib* curve) {
    owner_ = curve;
    x0_ = kInvalidX;
}

void CCompilator::Clear() {
    point_index_ = 0;
    sample_index_ = 0;
}

void CCompilator::CalculateLine() {
    const std::span<const CPset> points = GetArrayPoint();
    const int n = static_cast<int>(points.size());
    if (n == 0) {
        x0_ = kInvalidX;
        x1_ = kInvalidX;
        y0_ = 0.0f;
        y1_ = 0.0f;
        slope_ = 0.0f;
        return;
    }
    if (point_index_ < 0) {
        point_index_ = 0;
        sample_index_ = 0;
    }
    // The last point starts no segment, so from there on the line is flat. The end at kInvalidX
    // keeps later reads up to that x from walking further.
    if (point_index_ >= n - 1) {
        const CPset& last = points[n - 1];
        x0_ = last.point.x;
        y0_ = last.point.y;
        y1_ = last.point.y;
        x1_ = kInvalidX;
        slope_ = 0.0f;
        return;
    }
    const CPset& p = points[point_index_];
    const int k = sample_index_;
    if (k >= 0 && k + 1 < p.GetSampleCount()) {
        // Samples are stored relative to their point: a point at x = 20 with a sample at 5 gives
        // 25.
        x0_ = p.point.x + p.samples[k].x;
        y0_ = p.point.y + p.samples[k].y;
        x1_ = p.point.x + p.samples[k + 1].x;
        y1_ = p.point.y + p.samples[k + 1].y;
    } else {
        // A segment nobody has built yet reads as the straight line to the next point.
        const CPset& next = points[point_index_ + 1];
        x0_ = p.point.x;
        y0_ = p.point.y;
        x1_ = next.point.x;
        y1_ = next.point.y;
    }
    float width = x1_ - x0_;
    if (width == 0.0f) {
        width = kNarrowLine;
    }
    slope_ = (y1_ - y0_) / width;
}

float CCompilator::GetY(float x) {
    if (owner_ == nullptr) {
        return 0.0f;
    }
    // After an edit the cursor may refer to points or samples that are gone, so it is reset and
    // its line recomputed before anything reads it.
    if (owner_->NeedsRecompilation()) {
        Clear();
        CalculateLine();
        owner_->MarkCompiled();
    }
    if (!owner_->IsEnabled()) {
        return owner_->GetConstDisabled();
    }
    const std::span<const CPset> points = GetArrayPoint();
    const int n = static_cast<int>(points.size());
    if (n == 0) {
        return owner_->GetConstDisabled();
    }
    // Going back searches by point, not by sample: with points at 0, 50 and 100, x = 30 finds
    // point 1 as the first one after it and starts at sample 0 of point 0. The forward walk below
    // then finds the sample line.
    if (x < x0_) {
        point_index_ = -1;
        int first_after = -1;
        for (int i = 0; i < n; ++i) {
            if (points[i].point.x > x) {
                first_after = i;
                break;
            }
        }
        if (first_after >= 1) {
            point_index_ = first_after - 1;
            sample_index_ = 0;
        } else {
            // Before the first point, as after the last, the line is flat at the last point's value.
            point_index_ = n - 1;
        }
        CalculateLine();
    }
    if (x > x1_) {
        for (;;) {
            bool past_last = false;
            // A segment of c samples has c - 1 lines, the last starting at c - 2. Leaving the loop
            // normally therefore guarantees that sample_index_ + 1 is still a valid sample after
            // the increment below.
            while (sample_index_ >= SampleCount(points, point_index_) - 2) {
                ++point_index_;
                if (point_index_ >= n - 1) {
                    sample_index_ = 0;
                    past_last = true;
                    break;
                }
                // Starting at -1 lets the increment land on sample 0 of the new segment; a segment
                // with fewer than two samples is passed over by the loop condition.
                sample_index_ = -1;
            }
            if (past_last) {
                break;
            }
            ++sample_index_;
            const CPset& p = points[point_index_];
            if (p.point.x + p.samples[sample_index_ + 1].x >= x) {
                break;
            }
        }
        CalculateLine();
    }
    float y = (x - x0_) * slope_ + y0_;
    owner_->CorrectCompilatorY(y);
    return y;
}

int CCompilator1::GetPointCount() const {
    return owner_ == nullptr ? 0 : owner_->GetPointCount();
}

std::span<const CPset> CCompilator1::GetArrayPoint() const {
    return owner_ == nullptr ? std::span<const CPset>() : std::as_const(*owner_).GetPoints();
}

int CCompilator2::GetPointCount() const {
    return static_cast<int>(GetArrayPoint().size());
}

std::span<const CPset> CCompilator2::GetArrayPoint() const {
    // The kind is tested before the cast below, which is valid only for a curve derived from
    // CParamIntervalLib.
    if (owner_ == nullptr || !owner_->IsInterval()) {
        return {};
    }
    return std::as_const(*static_cast<const CParamIntervalLib*>(owner_)).GetIntervalPoints();
}

int CCompilator3::GetPointCount() const {
    return owner_ == nullptr ? 0 : owner_->GetPointNCount(kLine);
}

std::span<const CPset> CCompilator3::GetArrayPoint() const {
    return owner_ == nullptr ? std::span<const CPset>() : owner_->GetArrayNPoint(kLine);
}

}  // namespace Quenvaro
