#pragma once

#include <array>

#include "animation/bezier_point_set.h"

namespace Quenvaro {

class CKeyPosition;

/// The question put to a positioner, and its answer.
struct BEZIER_DATA {
    const CKeyPosition* first = nullptr;
    const CKeyPosition* second = nullptr;
    int frame = 0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool is_3d = false;
    float curved_coef = 1.0f;
};

/// Travels the Bezier path between two position keys at an even speed along its length. The segment is
/// sampled once, relative to the first key, and kept with the cumulative share of its length at each
/// sample; the samples are rebuilt only when the keys, the 3D flag or the coefficient change.
class CBezierPositioner : public CPset {
public:
    static constexpr int kSegmentCount = kCurvedSampleCount - 1;
    static constexpr int kLastSegment = kSegmentCount - 1;

    CBezierPositioner() : CPset(false) {}

    /// Builds the samples for the keys of `data`, unless they are already built for them.
    void Create(const BEZIER_DATA* data);
    /// Fills the result of `data` with the point of the path at its frame; answers the segment index + 1.
    int GetPosition(BEZIER_DATA* data);

    /// The segment the last search ended on; searches start from it.
    int GetCursor() const { return cursor_; }
    /// Starts the next search at `segment`, kept within the segments.
    void SetCursor(int segment);

private:
    void Build(const BEZIER_DATA* data);
    bool MatchesSnapshot(const BEZIER_DATA* data) const;

    // The second key as the samples were built for it: its first handle and its position.
    double second_in_x_ = 0.0;
    double second_in_y_ = 0.0;
    double second_x_ = 0.0;
    double second_y_ = 0.0;
    double second_in_z_ = 0.0;
    double second_z_ = 0.0;
    std::array<float, kSegmentCount> fractions_{};
    int cursor_ = 0;
    bool built_ = false;
    // A path of no length has no share of it to travel; it stays on the first key.
    bool degenerate_ = false;
};

}  // namespace Quenvaro
