#include "animation/curve_kinds.h"

#include <algorithm>
#include <utility>

namespace Quenvaro {

namespace {

constexpr float kDefaultPointY = 100.0f;
// A stored line of an N-line curve holds at least its point count.
constexpr uint64_t kLineMinBytes = 4;

bool IsLineActive(int activity, int line) {
    return line >= 0 && line < 31 && (activity & (1 << line)) != 0;
}

// Every point at y = c, and flat handles on every point that is not linear; the first point included.
bool IsLineFlatAt(std::span<const CPset> line, float c) {
    for (const CPset& p : line) {
        if (p.point.y != c) {
            return false;
        }
        // Equal heights are not enough: a raised handle on a curved point bends the segment away
        // from c between two points. A line without points passes the whole test.
        if (!p.linear && (p.handle_in.y != 0.0f || p.handle_out.y != 0.0f)) {
            return false;
        }
    }
    return true;
}

void BuildLine(std::vector<CPset>& line, int max_y) {
    for (int i = 0; i < static_cast<int>(line.size()); ++i) {
        CreateBezierParam(line, i, max_y, true);
    }
}

// AddPointN is virtual, so the curve's own kind resolves the line number. It gives null for a full
// line or one that an N-line curve does not have, and then nothing is marked.
void AddLinearDefault(CParamLib& curve, int line) {
    if (CPset* point = curve.AddPointN(line, 0.0f, kDefaultPointY, -1)) {
        point->linear = true;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Coefficient curve

CParamCoefLib::CParamCoefLib() {
    SetBaseValue(kCoefBase);
}

CParamCoefLib& CParamCoefLib::operator=(const CParamCoefLib& other) {
    CopyThroughRecord(other, false);
    return *this;
}

// ---------------------------------------------------------------------------------------------------------------
// Interval curve

CParamIntervalLib::CParamIntervalLib() = default;

CParamIntervalLib& CParamIntervalLib::operator=(const CParamIntervalLib& other) {
    CopyThroughRecord(other, false);
    return *this;
}

void CParamIntervalLib::Serialize(CKyrelStream& stream) {
    CParamLib::Serialize(stream);
    if (stream.IsStoring()) {
        WriteCurveLine(stream, interval_points_);
        stream << activity_;
        return;
    }
    MarkEdited();
    // A line that cannot be read ends the load here: activity_ keeps its former value and no
    // segments are built.
    if (!ReadCurveLine(stream, interval_points_, read_version_ == 0)) {
        return;
    }
    stream >> activity_;
    CreateBeziers();
}

// The mask is compared whole, not bit by bit: any value other than 1 and 3, 0 included, reads the
// interval line alone.
void CParamIntervalLib::GetYWithoutCorrecting(float x, float& low, float& high) {
    if (activity_ == kValueLineBit) {
        low = GetY(x);
        high = low;
    } else if (activity_ == kBothLines) {
        low = GetY(x);
        high = GetIntervalY(x);
    } else {
        low = GetIntervalY(x);
        high = low;
    }
}

void CParamIntervalLib::GetY(float x, float& low, float& high) {
    GetYWithoutCorrecting(x, low, high);
    // The lines may cross, so either can be the lower one: a value line at 80 and an interval line
    // at 30 give 30 to 80.
    if (low > high) {
        std::swap(low, high);
    }
}

void CParamIntervalLib::SetEnable(bool enabled) {
    CParamLib::SetEnable(enabled);
    if (link_ != nullptr) {
        link_->ClearCompiled();
    }
}

// Constant means that one number describes the curve, not that the range stays the same: a value
// line flat at 50 with an interval line flat at 80 gives false, and both at 50 give true. An
// active interval line without points sets no condition.
bool CParamIntervalLib::IsParamConst() {
    if (!IsEnabled()) {
        return true;
    }
    const bool value_line = (activity_ & kValueLineBit) != 0;
    if (value_line && !IsLineConst(points_)) {
        return false;
    }
    if ((activity_ & kIntervalLineBit) == 0 || interval_points_.empty()) {
        return true;
    }
    const float c = interval_points_[0].point.y;
    if (value_line && !points_.empty() && points_[0].point.y != c) {
        return false;
    }
    return IsLineFlatAt(std::span<const CPset>(interval_points_).subspan(1), c);
}

// Looks at the first point of a single line, so the result stands for the whole curve only when
// IsParamConst is true. An active value line takes precedence over the interval line.
float CParamIntervalLib::GetParamConst() {
    if (!IsEnabled()) {
        return GetConstDisabled();
    }
    const std::vector<CPset>& line = (activity_ & kValueLineBit) != 0 ? points_ : interval_points_;
    return line.empty() ? GetConstDisabled() : line[0].point.y;
}

void CParamIntervalLib::InitPoint() {
    ClearPoint();
    AddLinearDefault(*this, 0);
    AddLinearDefault(*this, 1);
}

void CParamIntervalLib::CreateBeziers() {
    CParamLib::CreateBeziers();
    BuildLine(interval_points_, max_y_);
}

uint32_t CParamIntervalLib::GetColor(int line) const {
    return line == 0 ? line_colors_[0] : line_colors_[1];
}

// Every number but 0 leads to the interval line, so the result is never null here, unlike in the
// N-line override.
std::vector<CPset>* CParamIntervalLib::LineVector(int line) {
    return line == 0 ? &points_ : &interval_points_;
}

CPset* CParamIntervalLib::AddPointN(int line, float x, float y, int index) {
    return line == 0 ? AddPoint(x, y, index) : AddPointInterval(x, y, index);
}

void CParamIntervalLib::DeletePointN(int line, int index) {
    if (line == 0) {
        DeletePoint(index);
    } else {
        DeletePointInterval(index);
    }
}

CPset* CParamIntervalLib::AddPointInterval(float x, float y, int index) {
    if (GetIntervalPointCount() >= kMaxPointsPerLine) {
        return nullptr;
    }
    MarkEdited();
    return AddPointToLine(interval_points_, x, y, index);
}

void CParamIntervalLib::DeletePointInterval(int index) {
    // Tested before MarkEdited, so a bad index does not count as an edit.
    if (index < 0 || index >= GetIntervalPointCount()) {
        return;
    }
    MarkEdited();
    DeletePointFromLine(interval_points_, index);
}

void CParamIntervalLib::CreatePointArray(int count) {
    // A count of -5 becomes 0 and one above the limit becomes the limit, which also keeps the cast
    // to an unsigned size from wrapping.
    const size_t points = static_cast<size_t>(std::clamp(count, 0, kMaxPointsPerLine));
    MarkEdited();
    points_.assign(points, CPset(false));
    interval_points_.assign(points, CPset(false));
}

void CParamIntervalLib::CreatePointIntervalArray(int count) {
    MarkEdited();
    interval_points_.clear();
    // This reserves capacity only: the line has no points until they are added, and indexing it
    // before that is invalid.
    interval_points_.reserve(static_cast<size_t>(std::clamp(count, 0, kMaxPointsPerLine)));
}

void CParamIntervalLib::SetActivity(int activity) {
    activity_ = activity;
    MarkEdited();
    if ((activity & kValueLineBit) == 0) {
        for (CPset& point : points_) {
            point.selected = false;
        }
    }
    if ((activity & kIntervalLineBit) == 0) {
        for (CPset& point : interval_points_) {
            point.selected = false;
        }
    }
}

float CParamIntervalLib::GetIntervalY(float x) const {
    return StraightLineValue(interval_points_, x);
}

void CParamIntervalLib::SetIntervalPoints(std::vector<CPset> points) {
    MarkEdited();
    interval_points_ = std::move(points);
}

bool CParamIntervalLib::operator==(const CParamIntervalLib& other) const {
    if (!CParamLib::operator==(other) || interval_points_.size() != other.interval_points_.size()) {
        return false;
    }
    for (size_t i = 0; i < interval_points_.size(); ++i) {
        // The cast selects the comparison of the base part, so whatever CPset adds to PSET_DATA
        // does not make two curves differ.
        if (!(static_cast<const PSET_DATA&>(interval_points_[i]) == other.interval_points_[i])) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Min-max curve

CParamMinMax& CParamMinMax::operator=(const CParamMinMax& other) {
    CopyThroughRecord(other, false);
    return *this;
}

void CParamMinMax::Serialize(CKyrelStream& stream) {
    CParamIntervalLib::Serialize(stream);
    // The two limits follow the range record, and one call serves both directions, which keeps the
    // order the same for reading and writing.
    stream.Transfer(min, max);
}

// ---------------------------------------------------------------------------------------------------------------
// N-line curve

CParamNLib::CParamNLib() {
    InitN(kDefaultLineCount);
}

CParamNLib& CParamNLib::operator=(const CParamIntervalLib& source) {
    if (&source == this) {
        return *this;
    }
    // The copy may replace line_count_, so the curve's own count has to be saved first.
    const int own_count = line_count_;
    // An interval source has no line count of its own: the 0 behind its record stands in for one.
    CopyThroughRecord(source, true);
    // With 3 lines of its own and a source of 4, the copy leaves 4 and InitN(3) replaces the
    // further lines with one empty line. With equal counts InitN returns at once and the copied
    // lines stay.
    if (own_count >= 1) {
        InitN(own_count);
    }
    return *this;
}

CParamNLib& CParamNLib::operator=(const CParamNLib& source) {
    // The cast selects the overload above; without it this operator would call itself without end.
    return operator=(static_cast<const CParamIntervalLib&>(source));
}

void CParamNLib::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        CParamIntervalLib::Serialize(stream);
        const int32_t count = line_count_;
        stream << count;
        for (int line = 2; line < line_count_; ++line) {
            WriteCurveLine(stream, extra_lines_[line - 2]);
        }
        return;
    }
    // Clearing first keeps the base load from rebuilding old further lines, and the count of 0
    // makes InitN below start afresh even when the stored count equals the former one.
    ClearN();
    CParamIntervalLib::Serialize(stream);
    if (stream.IsDamaged()) {
        return;
    }
    int32_t count = 0;
    stream >> count;
    if (count < 0) {
        stream.MarkDamaged();
        return;
    }
    // Tested before InitN allocates, so a damaged count cannot demand a huge array: a count of
    // 1000 means 998 further lines, at least 3992 bytes.
    if (count > 2 && !stream.CanHold(count - 2, kLineMinBytes)) {
        return;
    }
    // A stored 0 equals the cleared count, so InitN does nothing and the curve stays without a
    // line count; a stored 1 becomes 2.
    InitN(count);
    for (int line = 2; line < line_count_; ++line) {
        if (!ReadCurveLine(stream, extra_lines_[line - 2], false)) {
            return;
        }
    }
    // The build during the base load came before the further lines were read, so they get their
    // segments here.
    CreateBeziers();
}

bool CParamNLib::IsParamConst() {
    if (!IsEnabled()) {
        return true;
    }
    // The first active line supplies the height that all active lines must share. With no line
    // active the loop rejects nothing and the curve counts as constant.
    const float c = GetParamConst();
    for (int line = 0; line < line_count_; ++line) {
        if (IsLineActive(activity_, line) && !IsLineFlatAt(GetArrayNPoint(line), c)) {
            return false;
        }
    }
    if ((activity_ & kValueLineBit) != 0) {
        return IsLineConst(points_);
    }
    return true;
}

float CParamNLib::GetParamConst() {
    if (!IsEnabled() || line_count_ < 1) {
        return GetConstDisabled();
    }
    // The lowest active line decides, even if it has no points; later lines are not tried.
    for (int line = 0; line < line_count_; ++line) {
        if (IsLineActive(activity_, line)) {
            const std::span<CPset> points = GetArrayNPoint(line);
            return points.empty() ? GetConstDisabled() : points[0].point.y;
        }
    }
    return GetConstDisabled();
}

void CParamNLib::InitPoint() {
    ClearPoint();
    for (int line = 0; line < line_count_; ++line) {
        AddLinearDefault(*this, line);
    }
}

void CParamNLib::CreateBeziers() {
    // Lines 0 and 1 are built even while the curve has no line count, so that a curve read with a count of 0
    // still evaluates along its segments.
    CParamIntervalLib::CreateBeziers();
    for (std::vector<CPset>& line : extra_lines_) {
        BuildLine(line, max_y_);
    }
}

uint32_t CParamNLib::GetColor(int line) const {
    if (line == 0 || line == 1) {
        return line_colors_[line];
    }
    if (line >= 2 && line < line_count_) {
        return extra_colors_[line - 2];
    }
    return 0;
}

std::vector<CPset>* CParamNLib::LineVector(int line) {
    if (line == 0) {
        return &points_;
    }
    if (line == 1) {
        return &interval_points_;
    }
    if (line >= 2 && line < line_count_) {
        return &extra_lines_[line - 2];
    }
    return nullptr;
}

CPset* CParamNLib::AddPointN(int line, float x, float y, int index) {
    std::vector<CPset>* points = LineVector(line);
    if (points == nullptr || static_cast<int>(points->size()) >= kMaxPointsPerLine) {
        return nullptr;
    }
    MarkEdited();
    return AddPointToLine(*points, x, y, index);
}

void CParamNLib::DeletePointN(int line, int index) {
    std::vector<CPset>* points = LineVector(line);
    if (points == nullptr || index < 0 || index >= static_cast<int>(points->size())) {
        return;
    }
    MarkEdited();
    DeletePointFromLine(*points, index);
}

int CParamNLib::SelectPreviousPoint(float& x, float& y) {
    return MoveSelection(x, y, false, false);
}

int CParamNLib::SelectNextPoint(float& x, float& y) {
    return MoveSelection(x, y, true, false);
}

void CParamNLib::InitN(int count) {
    // An unchanged count keeps the points of the further lines; any other count empties them all,
    // even those that exist both before and after.
    if (count == line_count_) {
        return;
    }
    const int lines = count < kDefaultLineCount ? 2 : count;
    extra_lines_.assign(static_cast<size_t>(lines - 2), {});
    extra_colors_.resize(static_cast<size_t>(lines - 2));
    constexpr int kColors = static_cast<int>(std::size(color_param_init));
    for (int line = 2; line < lines; ++line) {
        extra_colors_[line - 2] = color_param_init[(line - 2) % kColors];
    }
    line_count_ = lines;
}

void CParamNLib::ClearN() {
    extra_lines_.clear();
    extra_colors_.clear();
    line_count_ = 0;
}

int CParamNLib::GetFirstPointIndexForLine(int line) const {
    int first = 0;
    for (int k = 0; k < line && k < line_count_; ++k) {
        first += GetPointNCount(k);
    }
    return first;
}

}  // namespace Quenvaro
