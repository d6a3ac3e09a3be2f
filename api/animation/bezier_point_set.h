#pragma once

#include <span>
#include <vector>

#include "foundation/stream.h"
#include "foundation/vector.h"

namespace Quenvaro {

/// Bounds of some samples in x and y.
struct CRectVector {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
};

/// Bounds of some samples in x, y and z.
struct CRectVector3 {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float min_z = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
    float max_z = 0.0f;
};

/// The geometry of one control point: the point and its two handles, each handle an offset from the point.
/// The z values are used by 3D point sets only.
struct PSET_DATA {
    CPointVector point{};
    CPointVector handle_in{};
    CPointVector handle_out{};
    float point_z = 0.0f;
    float handle_in_z = 0.0f;
    float handle_out_z = 0.0f;

    /// All nine floats equal as floats (a NaN equals nothing).
    bool operator==(const PSET_DATA& other) const;
    /// The six 2D floats and, for `is3D`, the three z floats; reading a 2D form zeroes the z values.
    void Serialize(CKyrelStream& stream, bool is3D);
};

/// One control point of a curve or path and, once its owner has built it, the sampled polyline of the
/// segment that runs from this point to the next. Samples are relative to the point, so a built segment
/// starts at (0, 0); the last point of a line has none. Nothing evaluates the cubic later: whoever reads
/// the segment walks these samples with straight lines.
class CPset : public PSET_DATA {
public:
    /// Samples of a curved segment.
    static constexpr int kCurvedSampleCount = 30;
    /// Samples of a straight segment.
    static constexpr int kStraightSampleCount = 2;
    /// Record sizes of the current 2D and 3D forms.
    static constexpr int kRecordSize2D = 36;
    static constexpr int kRecordSize3D = 56;

    explicit CPset(bool is3D = false);
    /// A copy takes the samples with it (the z samples only from a 3D point set).
    CPset(const CPset& other);
    CPset& operator=(const CPset& other);
    CPset(CPset&& other) noexcept = default;
    CPset& operator=(CPset&& other) noexcept = default;
    virtual ~CPset() = default;

    /// Empties the 2D geometry, the flags and the samples; the z values and the 3D flag stay.
    void Clear();
    /// Drops the samples and their bounds.
    void ClearBezier();

    /// Takes `samples` as the segment and widens the sample box by each of them.
    void CreateBezierIndirect(std::span<const CPointVector> samples);
    /// Takes the first sample-count values of `z` as the z samples and widens the z range by each.
    void CreateBezierZIndirect(std::span<const float> z);
    /// The 30-sample cubic from this point (with its handle out) towards the far control points (x1, y1)
    /// and (x2, y2), both relative to this point. The curved coefficient is not applied.
    void CreateBezier(double x1, double y1, double x2, double y2);
    void CreateBezier(double x1, double y1, double z1, double x2, double y2, double z2);
    /// The segment of a path towards `next`: the cubic through the two handles when `curved`, else the
    /// straight line; z samples too for `is3D`.
    void CreateBezierForPset(const CPset* next, bool curved, bool is3D);

    /// Reads or writes the point's record; which of the 2D and 3D forms is the point's own 3D flag.
    void Serialize(CKyrelStream& stream);

    /// Bounds of sample line `index` (samples index and index + 1; sample index alone when it is the last).
    /// An index outside the samples gives an empty box at (0, 0).
    void GetBezierRect(int index, CRectVector* rect) const;
    /// The same with the z bounds, which are 0 for a 2D point set.
    void GetBezierRect(int index, CRectVector3* rect) const;

    /// A copy of `source` with the point and both handles stretched by `sx` in x and `sy` in y.
    void CopyScale(const CPset& source, float sx, float sy);
    /// Stores a new curved coefficient, rescaling the handles so that handle times coefficient stays.
    void SetCurvedCoef(float coef);
    /// For a linked point: turns one handle opposite to the other (handle in from handle out when
    /// `inFromOut`). Answers the linked flag.
    bool LinkDirecting(bool inFromOut);
    /// The parameter (0..1) of the point of the cubic of `CreateBezier(x1, y1, x2, y2)` nearest to `p`.
    double GetNearestT(CPointVector p, double x1, double y1, double x2, double y2) const;

    int GetSampleCount() const { return static_cast<int>(samples.size()); }

    /// Pending scale of both handles; curves bake it into the handles when they build the segment.
    float curved_coef = 1.0f;
    /// The point has no handles; a segment between two linear points is straight.
    bool linear = false;
    /// The two handles are kept opposite while editing.
    bool linked = true;
    /// The segment to the next point, relative to this point.
    std::vector<CPointVector> samples;
    /// z of each sample relative to this point (3D point sets only).
    std::vector<float> z_samples;
    /// Bounds of the samples; always contains (0, 0).
    CRectVector sample_box{};
    float min_z = 0.0f;
    float max_z = 0.0f;
    /// Editor selection.
    bool selected = false;
    /// An editor mark that travels with copies of the point and nowhere else.
    bool marked = false;
    /// The point carries z values.
    bool is_3d = false;
};

/// Builds segment `index` of one line of a parameter curve. With `clip` the segment is cut to the x range
/// of its two points, its first backtrack in x is repaired, and its y is kept within 0..`maxY` of the curve.
/// The curved coefficients of the two points are baked into their handles on the way.
void CreateBezierParam(std::span<CPset> points, int index, int maxY, bool clip);

/// Distance from `p` to the segment from `a` to `b`.
double distance2piece(CPointVector p, CPointVector a, CPointVector b);

/// The segment parameter (0..1) of the point of segment `index` nearest to `p`, looked for on sample line
/// `sampleIndex` or, for -1, on all of them. The line's points are left as they were.
double GetTFromBezierParam(std::span<CPset> points, int index, int sampleIndex, CPointVector p);

}  // namespace Quenvaro
