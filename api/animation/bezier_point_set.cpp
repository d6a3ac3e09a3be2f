/*
 * Turns control points with handles into short polylines and answers geometric questions about
 * them. The builders evaluate a cubic relative to the segment's first point and hand the result to
 * CreateBezierIndirect, which replaces samples and bounds together; z samples come second, because
 * that step drops them. CreateBezierParam is the variant that first bakes pending coefficients
 * into the handles and can cut the samples to an x range and limit y. Samples are derived data
 * outside the stored record, so a loaded point has to be built before its segment is read.
 */
#include "animation/bezier_point_set.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "foundation/random.h"

namespace Quenvaro {

namespace {

// The byte that tells the current point record from the older one, whose byte at this place is the linear
// flag itself.
constexpr uint8_t kPointFormMarker = 127;

// A curve's segment may grow by one sample while its right edge is cut.
constexpr int kParamSampleRoom = CPset::kCurvedSampleCount + 1;

// Differences that would divide by zero when a sample line is cut are taken as this instead.
constexpr float kFlatDifference = 0.001f;
constexpr double kTinyDifference = 1e-16;

// Chords and passes of the nearest-point search along a cubic.
constexpr int kNearestChords = 29;
constexpr int kNearestPasses = 5;

// The curve starts at the origin, so the term with u cubed drops out. At t = 0 the result is 0 and
// at t = 1 it is p3. With p1 = 0, p2 = 10, p3 = 10 and t = 0.5 it is 0 + 3.75 + 1.25 = 5.
double CubicTerm(double t, double p1, double p2, double p3) {
    const double u = 1.0 - t;
    return 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
}

double SampleParameter(int k) {
    return static_cast<double>(k) / static_cast<double>(CPset::kCurvedSampleCount - 1);
}

float OrFlat(float difference) {
    return difference == 0.0f ? kFlatDifference : difference;
}

void Widen(float value, float& low, float& high) {
    if (value < low) {
        low = value;
    } else if (value > high) {
        high = value;
    }
}

double PointDistance(CPointVector a, CPointVector b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Distance from p to the infinite line through a and b, and the parameter of the foot point along a-b.
double LineDistance(CPointVector p, CPointVector a, CPointVector b, double* foot) {
    double dx = static_cast<double>(b.x) - a.x;
    double dy = static_cast<double>(b.y) - a.y;
    // With both differences nonzero, length2 stays above zero even when a and b coincide, so
    // neither division below divides by zero.
    if (dx == 0.0) {
        dx = kTinyDifference;
    }
    if (dy == 0.0) {
        dy = kTinyDifference;
    }
    const double px = static_cast<double>(p.x) - a.x;
    const double py = static_cast<double>(p.y) - a.y;
    const double length2 = dx * dx + dy * dy;
    if (foot != nullptr) {
        *foot = (px * dx + py * dy) / length2;
    }
    return std::fabs(dy * px - dx * py) / std::sqrt(length2);
}

// Multiplies the handles by the pending coefficient so that what is stored is what is drawn.
void BakeCurvedCoef(CPset& point) {
    // The coefficient goes back to 1 at the end, so baking a point for both its neighbouring
    // segments scales the handles once.
    if (point.curved_coef == 1.0f) {
        return;
    }
    const float coef = point.curved_coef;
    point.handle_in = point.handle_in * coef;
    point.handle_out = point.handle_out * coef;
    if (point.is_3d) {
        point.handle_in_z *= coef;
        point.handle_out_z *= coef;
    }
    point.curved_coef = 1.0f;
}

}  // namespace

bool PSET_DATA::operator==(const PSET_DATA& other) const {
    return point.x == other.point.x && point.y == other.point.y && handle_in.x == other.handle_in.x &&
           handle_in.y == other.handle_in.y && handle_out.x == other.handle_out.x &&
           handle_out.y == other.handle_out.y && point_z == other.point_z && handle_in_z == other.handle_in_z &&
           handle_out_z == other.handle_out_z;
}

void PSET_DATA::Serialize(CKyrelStream& stream, bool is3D) {
    stream.Transfer(point.x, point.y, handle_in.x, handle_in.y, handle_out.x, handle_out.y);
    if (is3D) {
        stream.Transfer(point_z, handle_in_z, handle_out_z);
    } else if (stream.IsLoading()) {
        point_z = 0.0f;
        handle_in_z = 0.0f;
        handle_out_z = 0.0f;
    }
}

CPset::CPset(bool is3D) : is_3d(is3D) {}

CPset::CPset(const CPset& other) : PSET_DATA(other) {
    *this = other;
}

CPset& CPset::operator=(const CPset& other) {
    // Without this test a self-assignment would lose its samples, because ClearBezier() empties
    // them before they are copied.
    if (this == &other) {
        return *this;
    }
    ClearBezier();
    static_cast<PSET_DATA&>(*this) = other;
    is_3d = other.is_3d;
    curved_coef = other.curved_coef;
    linear = other.linear;
    linked = other.linked;
    samples = other.samples;
    if (is_3d && !other.samples.empty()) {
        z_samples = other.z_samples;
    }
    sample_box = other.sample_box;
    min_z = other.min_z;
    max_z = other.max_z;
    selected = other.selected;
    marked = other.marked;
    return *this;
}

void CPset::Clear() {
    point = {};
    handle_in = {};
    handle_out = {};
    curved_coef = 1.0f;
    linear = false;
    linked = true;
    selected = false;
    marked = false;
    ClearBezier();
}

void CPset::ClearBezier() {
    sample_box = {};
    min_z = 0.0f;
    max_z = 0.0f;
    samples.clear();
    z_samples.clear();
}

// The input must not view this point's own samples, as they are cleared before the copy.
void CPset::CreateBezierIndirect(std::span<const CPointVector> new_samples) {
    ClearBezier();
    samples.assign(new_samples.begin(), new_samples.end());
    for (const CPointVector& sample : samples) {
        Widen(sample.x, sample_box.min_x, sample_box.max_x);
        Widen(sample.y, sample_box.min_y, sample_box.max_y);
    }
}

void CPset::CreateBezierZIndirect(std::span<const float> z) {
    if (samples.empty()) {
        return;
    }
    const size_t count = std::min(samples.size(), z.size());
    z_samples.assign(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(count));
    // Pads with zeros so that an index valid in samples is valid in z_samples: 30 samples and 10 z
    // values give 10 copied and 20 zeros.
    z_samples.resize(samples.size(), 0.0f);
    for (float value : z_samples) {
        Widen(value, min_z, max_z);
    }
}

void CPset::CreateBezier(double x1, double y1, double x2, double y2) {
    std::array<CPointVector, kCurvedSampleCount> built;
    for (int k = 0; k < kCurvedSampleCount; ++k) {
        const double t = SampleParameter(k);
        built[k] = {static_cast<float>(CubicTerm(t, handle_out.x, x1, x2)),
                    static_cast<float>(CubicTerm(t, handle_out.y, y1, y2))};
    }
    CreateBezierIndirect(built);
}

void CPset::CreateBezier(double x1, double y1, double z1, double x2, double y2, double z2) {
    CreateBezier(x1, y1, x2, y2);
    std::array<float, kCurvedSampleCount> built_z;
    for (int k = 0; k < kCurvedSampleCount; ++k) {
        built_z[k] = static_cast<float>(CubicTerm(SampleParameter(k), handle_out_z, z1, z2));
    }
    CreateBezierZIndirect(built_z);
}

void CPset::CreateBezierForPset(const CPset* next, bool curved, bool is3D) {
    if (next == nullptr) {
        ClearBezier();
        return;
    }
    const CPointVector d = next->point - point;
    const float dz = next->point_z - point_z;
    if (!curved) {
        const std::array<CPointVector, kStraightSampleCount> line = {CPointVector{}, d};
        CreateBezierIndirect(line);
        if (is3D) {
            const std::array<float, kStraightSampleCount> line_z = {0.0f, dz};
            CreateBezierZIndirect(line_z);
        }
        return;
    }
    // The handles are taken as they are: a path's coefficient is the caller's to apply.
    if (is3D) {
        // The next point's handle is an offset from that point; adding d makes it relative to this
        // one. With the next point 100 to the right and its handle at -20, the control x is 80.
        CreateBezier(static_cast<double>(next->handle_in.x) + d.x, static_cast<double>(next->handle_in.y) + d.y,
                     static_cast<double>(next->handle_in_z) + dz, d.x, d.y, dz);
    } else {
        CreateBezier(static_cast<double>(next->handle_in.x) + d.x, static_cast<double>(next->handle_in.y) + d.y, d.x,
                     d.y);
    }
}

// The stream does not say whether a record holds z, so is_3d must already match the data when
// loading. In 2D the geometry takes 24 bytes and the fields here 12, which makes 36; in 3D three z
// floats and two z bounds add 20, which makes 56.
void CPset::Serialize(CKyrelStream& stream) {
    PSET_DATA::Serialize(stream, is_3d);
    if (stream.IsStoring()) {
        const uint8_t form = kPointFormMarker;
        const uint32_t reserved = 0;
        stream << form << reserved << curved_coef << linear << linked << selected;
        if (is_3d) {
            stream << min_z << max_z;
        }
        return;
    }
    uint8_t form = 0;
    // The first byte decides the layout. After the marker come a reserved word, the coefficient
    // and the linear flag. Any other value is itself the linear flag, and curved_coef then keeps
    // the value the object had.
    if (stream.Read(&form, sizeof(form)) == sizeof(form)) {
        if (form == kPointFormMarker) {
            uint32_t reserved = 0;
            stream >> reserved >> curved_coef >> linear;
        } else {
            linear = form != 0;
        }
    }
    stream >> linked >> selected;
    if (is_3d) {
        stream >> min_z >> max_z;
    } else {
        min_z = 0.0f;
        max_z = 0.0f;
    }
}

void CPset::GetBezierRect(int index, CRectVector* rect) const {
    *rect = {};
    const int count = GetSampleCount();
    if (index < 0 || index >= count) {
        return;
    }
    const CPointVector& a = samples[index];
    const CPointVector& b = index + 1 < count ? samples[index + 1] : a;
    *rect = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void CPset::GetBezierRect(int index, CRectVector3* rect) const {
    CRectVector flat;
    GetBezierRect(index, &flat);
    *rect = {flat.min_x, flat.min_y, 0.0f, flat.max_x, flat.max_y, 0.0f};
    const int count = static_cast<int>(z_samples.size());
    if (!is_3d || index < 0 || index >= count) {
        return;
    }
    const float a = z_samples[index];
    const float b = index + 1 < count ? z_samples[index + 1] : a;
    rect->min_z = std::min(a, b);
    rect->max_z = std::max(a, b);
}

void CPset::CopyScale(const CPset& source, float sx, float sy) {
    *this = source;
    point.x *= sx;
    handle_in.x *= sx;
    handle_out.x *= sx;
    point.y *= sy;
    handle_in.y *= sy;
    handle_out.y *= sy;
}

void CPset::SetCurvedCoef(float coef) {
    // A coefficient of 0 (or one that is not a number) would leave handles that no later coefficient restores.
    if (coef == curved_coef || coef == 0.0f || !std::isfinite(coef)) {
        return;
    }
    // The product of handle and coefficient must not change. A handle of 6 at coefficient 2, set
    // to 4, gives ratio 0.5 and handle 3: 3 * 4 equals 6 * 2.
    const float ratio = curved_coef / coef;
    handle_in = handle_in * ratio;
    handle_out = handle_out * ratio;
    if (is_3d) {
        handle_in_z *= ratio;
        handle_out_z *= ratio;
    }
    curved_coef = coef;
}

// In 3D the target keeps its own length and only its direction changes; in 2D it takes the
// source's length as well. An unlinked point is left untouched.
bool CPset::LinkDirecting(bool inFromOut) {
    if (!linked) {
        return linked;
    }
    CPointVector& target = inFromOut ? handle_in : handle_out;
    const CPointVector source = inFromOut ? handle_out : handle_in;
    if (is_3d) {
        float& target_z = inFromOut ? handle_in_z : handle_out_z;
        const float source_z = inFromOut ? handle_out_z : handle_in_z;
        const float source_length = Length({source.x, source.y, source_z});
        if (source_length == 0.0f) {
            return linked;
        }
        // The minus sign turns the direction round. Source (3, 0, 4) has length 5, so a target of
        // length 10 gets scale -2 and becomes (-6, 0, -8).
        const float scale = -Length({target.x, target.y, target_z}) / source_length;
        target = source * scale;
        target_z = source_z * scale;
        return linked;
    }
    const double angle = GetPolarAngle(source) + kPi;
    const double radius = GetPolarRadius(source);
    target = {static_cast<float>(std::cos(angle) * radius), static_cast<float>(std::sin(angle) * radius)};
    return linked;
}

// Cuts the range of t into 29 chords, keeps the one nearest to p and repeats inside it. Five
// passes shrink the range to 1 / 29^5, about 5e-8, and its middle is returned. The first pass
// therefore decides which bend of the curve is found. p is relative to this point.
double CPset::GetNearestT(CPointVector p, double x1, double y1, double x2, double y2) const {
    auto at = [&](double t) {
        return CPointVector{static_cast<float>(CubicTerm(t, handle_out.x, x1, x2)),
                            static_cast<float>(CubicTerm(t, handle_out.y, y1, y2))};
    };
    double low = 0.0;
    double high = 1.0;
    for (int pass = 0; pass < kNearestPasses; ++pass) {
        const double step = (high - low) / kNearestChords;
        double best = 0.0;
        int best_chord = 0;
        for (int chord = 0; chord < kNearestChords; ++chord) {
            const double t0 = low + step * chord;
            const double distance = distance2piece(p, at(t0), at(t0 + step));
            if (chord == 0 || distance < best) {
                best = distance;
                best_chord = chord;
            }
        }
        low = low + step * best_chord;
        high = low + step;
    }
    return (low + high) * 0.5;
}

// Works in stages on a local array: sample, cut right, cut left, bridge, limit y, store. The order
// matters: the bridge needs the cuts made first, as they leave the last sample at the segment's
// largest x. An index outside points is ignored.
void CreateBezierParam(std::span<CPset> points, int index, int maxY, bool clip) {
    const int count = static_cast<int>(points.size());
    if (index < 0 || index >= count) {
        return;
    }
    CPset& a = points[index];
    if (index == count - 1) {
        a.ClearBezier();
        return;
    }
    CPset& b = points[index + 1];
    const float dx = b.point.x - a.point.x;
    const float dy = b.point.y - a.point.y;
    // Two linear ends give a straight line that is stored before any cutting, so clip and maxY
    // have no effect on it.
    if (a.linear && b.linear) {
        const std::array<CPointVector, CPset::kStraightSampleCount> line = {CPointVector{}, CPointVector{dx, dy}};
        a.CreateBezierIndirect(line);
        return;
    }
    CPointVector h1{};
    if (!a.linear) {
        BakeCurvedCoef(a);
        h1 = a.handle_out;
    }
    CPointVector h2{};
    if (!b.linear) {
        BakeCurvedCoef(b);
        h2 = b.handle_in;
    }

    std::array<CPointVector, kParamSampleRoom> s{};
    int n = CPset::kCurvedSampleCount;
    for (int k = 0; k < n; ++k) {
        const double t = SampleParameter(k);
        s[k] = {static_cast<float>(CubicTerm(t, h1.x, static_cast<double>(dx) + h2.x, dx)),
                static_cast<float>(CubicTerm(t, h1.y, static_cast<double>(dy) + h2.y, dy))};
    }
    if (!clip) {
        a.CreateBezierIndirect(std::span(s.data(), n));
        return;
    }

    // Points out of x order (or not numbers) have no x range to cut to; such a segment is left a straight line.
    if (!(dx >= 0.0f)) {
        s[1] = {dx, dy};
        n = CPset::kStraightSampleCount;
    } else {
        // Right edge: the segment ends at the next point's x.
        for (int k = 1; k < n; ++k) {
            // Sample k is the first past dx, so the line from k - 1 crosses dx there. The crossing
            // replaces sample k, and the true end point follows it. With dx = 10 and samples (8,
            // 4) and (12, 8), y is 8 - 2 / 4 * 4 = 6.
            if (s[k].x > dx) {
                const float ex = OrFlat(s[k].x - s[k - 1].x);
                const float ey = OrFlat(s[k].y - s[k - 1].y);
                s[k] = {dx, s[k].y - (s[k].x - dx) / ex * ey};
                s[k + 1] = s[CPset::kCurvedSampleCount - 1];
                n = k + 2;
                break;
            }
        }
        // Left edge: the segment starts at this point's x.
        for (int m = n - 2; m >= 1; --m) {
            // Searching from the right finds the last sample left of 0. It becomes the crossing at
            // x = 0 and moves to slot 1, behind the start point in slot 0. With n = 30 and m = 4,
            // samples 4..29 move to 1..26 and n becomes 27.
            if (s[m].x < 0.0f) {
                const float ex = OrFlat(s[m + 1].x - s[m].x);
                const float ey = OrFlat(s[m + 1].y - s[m].y);
                s[m] = {0.0f, s[m + 1].y - s[m + 1].x / ex * ey};
                if (m > 1) {
                    std::copy(s.begin() + m, s.begin() + n, s.begin() + 1);
                }
                n = n - m + 1;
                break;
            }
        }
        // The first place where the samples run back in x is bridged at the x they had reached.
        float previous_x = 0.0f;
        for (int k = 0; k < n; ++k) {
            // Sample k is the first to fall behind xp, and j the next to reach xp again. The
            // crossing at xp goes into slot j - 1 and the tail moves down to k, which leaves a
            // vertical step. With k = 10 and j = 14, slot 13 moves to 10 and n drops by 3.
            if (s[k].x < previous_x) {
                const float xp = previous_x;
                for (int j = k + 1; j < n; ++j) {
                    if (s[j].x >= xp) {
                        const float ex = OrFlat(s[j].x - s[j - 1].x);
                        const float ey = OrFlat(s[j].y - s[j - 1].y);
                        s[j - 1] = {xp, s[j].y - (s[j].x - xp) / ex * ey};
                        if (j - 1 > k) {
                            std::copy(s.begin() + (j - 1), s.begin() + n, s.begin() + k);
                        }
                        n -= j - 1 - k;
                        break;
                    }
                }
                break;
            }
            previous_x = s[k].x;
        }
    }
    // Samples are relative to the point, so the limits shift by its y: with y = 100 and maxY = 255
    // the samples stay within -100..155.
    const float low = -a.point.y;
    const float high = static_cast<float>(maxY) - a.point.y;
    for (int k = 0; k < n; ++k) {
        if (s[k].y < low) {
            s[k].y = low;
        } else if (s[k].y > high) {
            s[k].y = high;
        }
    }
    a.CreateBezierIndirect(std::span(s.data(), n));
}

double distance2piece(CPointVector p, CPointVector a, CPointVector b) {
    const bool inside_x = p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x);
    const bool inside_y = p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
    // Within the box spanned by a and b the foot of the perpendicular lies between them, so the
    // distance to the endless line is also the distance to the segment.
    if (inside_x && inside_y) {
        return LineDistance(p, a, b, nullptr);
    }
    return std::min(PointDistance(p, a), PointDistance(p, b));
}

// The segment is rebuilt uncut, since cutting moves and drops samples, and a sample's index would
// no longer tell its parameter.
double GetTFromBezierParam(std::span<CPset> points, int index, int sampleIndex, CPointVector p) {
    const int count = static_cast<int>(points.size());
    if (index < 0 || index >= count - 1) {
        return 0.0;
    }
    // The rebuild replaces this point's samples and may bake its handles, so a full copy is kept
    // and put back before returning.
    const CPset saved = points[index];
    CreateBezierParam(points, index, -1, false);
    const CPset& a = points[index];
    const CPointVector relative = p - a.point;
    const int lines = a.GetSampleCount() - 1;
    double result = 0.0;
    if (lines > 0) {
        const int first = sampleIndex == -1 ? 0 : std::clamp(sampleIndex, 0, lines - 1);
        const int last = sampleIndex == -1 ? lines - 1 : first;
        double best = 0.0;
        for (int line = first; line <= last; ++line) {
            double foot = 0.0;
            const double distance = LineDistance(relative, a.samples[line], a.samples[line + 1], &foot);
            if (line == first || distance < best) {
                best = distance;
                result = (line + foot) / lines;
            }
        }
    }
    points[index] = saved;
    return result;
}

}  // namespace Quenvaro
