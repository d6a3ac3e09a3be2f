/*
 * Holds the points of a parameter curve, reads and writes its versioned record, and answers its
 * values by straight lines between points. Edits go through free functions that work on one line
 * of points, while the members add the MarkEdited call that tells samplers about the change.
 * Selection and navigation reach points through GetLineCount and LineVector, so the same loops
 * serve curves with several lines. Reading accepts the older record layouts, fills in later
 * settings with defaults and then rebuilds the Bezier data.
 */
#include "animation/param_curve.h"

#include <utility>

namespace Quenvaro {

namespace {

// Record versions that brought fields in.
constexpr uint32_t kVersionMaxY = 2;
constexpr uint32_t kVersionEditorFloat = 3;
constexpr uint32_t kVersionFirstSetting = 4;
constexpr uint32_t kVersionSecondSetting = 5;
constexpr uint32_t kVersionViewSettings = 6;
constexpr uint32_t kVersionFloatSettings = 7;
constexpr uint32_t kVersionXScale = 8;
constexpr uint32_t kVersionLateSettings = 9;
constexpr uint32_t kVersionLastSetting = 10;

// The smallest stored point records: x, y and the selection in the oldest curves; six floats, the linear
// byte, linked and selected in the oldest point-set form.
constexpr uint64_t kOldPointBytes = 9;
constexpr uint64_t kPointSetMinBytes = 27;

// Handles given to a new point and to the points of the oldest records.
constexpr CPointVector kDefaultHandleIn{-10.0f, 0.0f};
constexpr CPointVector kDefaultHandleOut{10.0f, 0.0f};

constexpr float kDefaultPointY = 100.0f;
// Stands in for a zero difference between neighbouring points, so that the slope arithmetic never
// divides by zero.
constexpr double kTinyDifference = 1e-16;

void TransferPoint(CKyrelStream& stream, CKyrelPoint& point) {
    stream.Transfer(point.x, point.y);
}

void TransferVector(CKyrelStream& stream, CPointVector& vector) {
    stream.Transfer(vector.x, vector.y);
}

bool IsBitSet(int mask, int line) {
    // The bound of 31 keeps the shift out of the sign bit of a 32-bit int; a line number outside 0
    // to 30 counts as not set.
    return line >= 0 && line < 31 && (mask & (1 << line)) != 0;
}

}  // namespace

// Inserts before index, or appends when the index is negative or past the end; the line is not
// sorted by x, so the caller chooses the place. The answer points into the vector and is good only
// until the line next changes. A full line gives null.
CPset* AddPointToLine(std::vector<CPset>& line, float x, float y, int index) {
    if (static_cast<int>(line.size()) >= CParamLib::kMaxPointsPerLine) {
        return nullptr;
    }
    const int count = static_cast<int>(line.size());
    const int at = (index < 0 || index > count) ? count : index;
    CPset point(false);
    point.point = {x, y};
    point.handle_in = kDefaultHandleIn;
    point.handle_out = kDefaultHandleOut;
    return &*line.insert(line.begin() + at, point);
}

bool DeletePointFromLine(std::vector<CPset>& line, int index) {
    if (index < 0 || index >= static_cast<int>(line.size())) {
        return false;
    }
    line.erase(line.begin() + index);
    return true;
}

// Interpolates between the two points around x and ignores the handles. With points (0, 100) and
// (50, 0), x = 25 gives 100 + 25 / 50 * -100 = 50. Left of the first point the first segment is
// extended, so x = -10 gives 120; from the last point on, its y holds.
float StraightLineValue(std::span<const CPset> line, float x) {
    const size_t n = line.size();
    if (n == 0) {
        return 0.0f;
    }
    if (x >= line[n - 1].point.x) {
        return line[n - 1].point.y;
    }
    // A single point reaches here only when x lies before it, and there is no second point to draw
    // a line to.
    if (n < 2) {
        return 0.0f;
    }
    size_t i = 1;
    // Finds the first point at or beyond x. Stopping at n - 1 keeps line[i] inside the line, even
    // when x is NaN and the comparison never holds.
    while (i < n - 1 && !(line[i].point.x >= x)) {
        ++i;
    }
    const CPset& a = line[i - 1];
    const CPset& b = line[i];
    double dx = static_cast<double>(b.point.x) - a.point.x;
    double dy = static_cast<double>(b.point.y) - a.point.y;
    // When the first two of several points share an x and are asked for exactly there, this makes
    // 0 / 1e-16 = 0 and the first point's y comes out, where 0 / 0 would give NaN.
    if (dx == 0.0) {
        dx = kTinyDifference;
    }
    // A flat segment gets this tiny rise as well: halfway along a segment at y = 0 the answer is
    // 5e-17 and not exactly 0.
    if (dy == 0.0) {
        dy = kTinyDifference;
    }
    return static_cast<float>(a.point.y + (static_cast<double>(x) - a.point.x) / dx * dy);
}

// Compares y values exactly, without a tolerance. An empty line or a single point counts as
// constant.
bool IsLineConst(std::span<const CPset> line) {
    if (line.size() < 2) {
        return true;
    }
    const float c = line[0].point.y;
    for (size_t i = 1; i < line.size(); ++i) {
        const CPset& p = line[i];
        if (p.point.y != c) {
            return false;
        }
        // Handles that pull only sideways leave y unchanged, so just their y parts matter, and a
        // linear point's handles are not looked at.
        if (!p.linear && (p.handle_in.y != 0.0f || p.handle_out.y != 0.0f)) {
            return false;
        }
    }
    return true;
}

CParamLib::CParamLib() = default;

CParamLib::~CParamLib() = default;

CParamLib& CParamLib::operator=(const CParamLib& other) {
    if (this != &other) {
        CopyThroughRecord(other, false);
    }
    return *this;
}

// Copies by writing the source's record to memory and reading it back, so members outside the
// record, such as line_colors_ in the case of the base record, are not carried over. The optional
// zero adds four bytes behind the record for a Serialize that reads one int more than the source
// wrote.
void CParamLib::CopyThroughRecord(const CParamLib& source, bool append_zero_int) {
    if (&source == this) {
        return;
    }
    CKyrelStreamMemory memory;
    memory.Open(nullptr, 0, kStreamWrite);
    // Writing leaves the source as it was: its version is already the current one.
    const_cast<CParamLib&>(source).Serialize(memory);
    if (append_zero_int) {
        const int32_t zero = 0;
        memory << zero;
    }
    memory.SetMode(kStreamRead);
    Serialize(memory);
}

bool ReadCurvePoints(CKyrelStream& stream, std::vector<CPset>& line, int32_t count, bool old_form) {
    line.clear();
    // The count is checked against the smallest point size before memory is taken for it: 10
    // old-form points need at least 90 bytes. On failure the line stays empty.
    if (!stream.CanHold(count, old_form ? kOldPointBytes : kPointSetMinBytes)) {
        return false;
    }
    line.assign(static_cast<size_t>(count), CPset(false));
    for (CPset& point : line) {
        if (old_form) {
            stream >> point.point.x >> point.point.y >> point.selected;
            point.handle_in = kDefaultHandleIn;
            point.handle_out = kDefaultHandleOut;
            // The old form stores no handles or linear byte, so its points become straight ones
            // with the default handles.
            point.linear = true;
        } else {
            point.Serialize(stream);
        }
    }
    return true;
}

bool ReadCurveLine(CKyrelStream& stream, std::vector<CPset>& line, bool old_form) {
    int32_t count = 0;
    stream >> count;
    return ReadCurvePoints(stream, line, count, old_form);
}

void WriteCurveLine(CKyrelStream& stream, std::vector<CPset>& line) {
    const int32_t count = static_cast<int32_t>(line.size());
    stream << count;
    for (CPset& point : line) {
        point.Serialize(stream);
    }
}

// Both directions must keep the same field order. A new field goes at the end with a version
// constant of its own, a default set before the version checks, and a read guarded by that
// version.
void CParamLib::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        const int32_t marker = kRecordMarker;
        stream << marker << version_ << max_y_ << enabled_ << editor_float_ << editor_flag_;
        WriteCurveLine(stream, points_);
        stream << editor_.first_int << editor_.second_int;
        for (CKyrelPoint& point : editor_.points) {
            TransferPoint(stream, point);
        }
        for (CPointVector& vector : editor_.vectors) {
            TransferVector(stream, vector);
        }
        for (CKyrelPoint& point : editor_.more_points) {
            TransferPoint(stream, point);
        }
        stream << editor_.base_value << editor_.int_after_base << editor_.first_flag << editor_.second_flag
               << editor_.first_float << editor_.second_float << x_scale_ << editor_.late_flag << editor_.late_float
               << last_setting_;
        if (version_ != kCurrentVersion) {
            version_ = kCurrentVersion;
        }
        return;
    }

    // Marked before the first read, so the early returns for damaged points leave the curve marked
    // as well.
    MarkEdited();
    int32_t first = 0;
    stream >> first;
    // The first int is either the marker or, in the oldest records, already the point count. That
    // is why the other branch passes it to ReadCurvePoints instead of reading a count again.
    if (first == kRecordMarker) {
        stream >> version_;
        read_version_ = version_;
        // Fields in front of the points that a record is too old to hold keep the values the curve
        // had before.
        if (read_version_ >= kVersionMaxY) {
            stream >> max_y_;
        }
        stream >> enabled_;
        if (read_version_ >= kVersionEditorFloat) {
            stream >> editor_float_ >> editor_flag_;
        }
        if (!ReadCurveLine(stream, points_, read_version_ == 0)) {
            return;
        }
    } else {
        // The oldest records begin with the point count and hold nothing after the points.
        read_version_ = 0;
        if (!ReadCurvePoints(stream, points_, first, true)) {
            return;
        }
    }

    // Defaults come first and the version checks then overwrite what the record holds. A version 8
    // record replaces x_scale_ but leaves late_flag false, late_float 1 and last_setting_ 0.
    editor_.second_int = -1;
    editor_.points[0] = {-1, -1};
    editor_.int_after_base = 0;
    editor_.first_flag = true;
    editor_.second_flag = false;
    x_scale_ = 1.0f;
    last_setting_ = 0;
    editor_.late_flag = false;
    editor_.late_float = 1.0f;
    if (read_version_ >= kVersionFirstSetting) {
        stream >> editor_.first_int;
    }
    if (read_version_ >= kVersionSecondSetting) {
        stream >> editor_.second_int;
        TransferPoint(stream, editor_.points[0]);
    }
    if (read_version_ >= kVersionViewSettings) {
        // Point 0 arrived with version 5 and has been read above, so this starts at 1. The bytes
        // still match the writer's single loop over all the points.
        for (int i = 1; i < 4; ++i) {
            TransferPoint(stream, editor_.points[i]);
        }
        for (CPointVector& vector : editor_.vectors) {
            TransferVector(stream, vector);
        }
        for (CKyrelPoint& point : editor_.more_points) {
            TransferPoint(stream, point);
        }
        stream >> editor_.base_value >> editor_.int_after_base >> editor_.first_flag >> editor_.second_flag;
    }
    if (read_version_ >= kVersionFloatSettings) {
        stream >> editor_.first_float >> editor_.second_float;
    }
    if (read_version_ >= kVersionXScale) {
        stream >> x_scale_;
    }
    if (read_version_ >= kVersionLateSettings) {
        stream >> editor_.late_flag >> editor_.late_float;
    }
    if (read_version_ >= kVersionLastSetting) {
        stream >> last_setting_;
    }
    // Runs last because it needs both the points and max_y_. Afterwards version_ names the layout
    // the next write uses, while read_version_ still tells what was read.
    CreateBeziers();
    version_ = kCurrentVersion;
}

CPset* CParamLib::AddPoint(float x, float y, int index) {
    // Tested before MarkEdited, so a refused point does not mark the curve.
    if (GetPointCount() >= kMaxPointsPerLine) {
        return nullptr;
    }
    MarkEdited();
    return AddPointToLine(points_, x, y, index);
}

void CParamLib::DeletePoint(int index) {
    if (index < 0 || index >= GetPointCount()) {
        return;
    }
    MarkEdited();
    DeletePointFromLine(points_, index);
}

std::vector<CPset>* CParamLib::LineVector(int /*line*/) {
    return &points_;
}

void CParamLib::Select() {
    for (int line = 0; line < GetLineCount(); ++line) {
        if (std::vector<CPset>* points = LineVector(line)) {
            for (CPset& point : *points) {
                point.selected = true;
            }
        }
    }
}

void CParamLib::Unselect() {
    for (int line = 0; line < GetLineCount(); ++line) {
        if (std::vector<CPset>* points = LineVector(line)) {
            for (CPset& point : *points) {
                point.selected = false;
            }
        }
    }
}

bool CParamLib::IsSelect() {
    return GetSelectedCount() > 0;
}

// Counts over all lines, including those not in use, unlike ActivePointSequence.
int CParamLib::GetSelectedCount() {
    int count = 0;
    for (int line = 0; line < GetLineCount(); ++line) {
        if (std::vector<CPset>* points = LineVector(line)) {
            for (const CPset& point : *points) {
                count += point.selected ? 1 : 0;
            }
        }
    }
    return count;
}

CPset* CParamLib::GetFirstSelected() {
    for (int line = 0; line < GetLineCount(); ++line) {
        if (std::vector<CPset>* points = LineVector(line)) {
            for (CPset& point : *points) {
                if (point.selected) {
                    return &point;
                }
            }
        }
    }
    return nullptr;
}

void CParamLib::DeleteSelected() {
    for (int line = 0; line < GetLineCount(); ++line) {
        std::vector<CPset>* points = LineVector(line);
        if (points == nullptr) {
            continue;
        }
        // The first point of a line carries its start and is never deleted.
        for (int i = static_cast<int>(points->size()) - 1; i >= 1; --i) {
            if ((*points)[i].selected) {
                MarkEdited();
                // Going down from the last index, an erase shifts only points already visited:
                // with 3 and 5 selected, 5 goes first and 3 is still at 3.
                DeletePointFromLine(*points, i);
            }
        }
    }
}

// Starts at index 1 like DeleteSelected, so a line with only its first point selected has nothing
// to delete.
bool CParamLib::IsDeleteSelected() {
    for (int line = 0; line < GetLineCount(); ++line) {
        if (std::vector<CPset>* points = LineVector(line)) {
            for (size_t i = 1; i < points->size(); ++i) {
                if ((*points)[i].selected) {
                    return true;
                }
            }
        }
    }
    return false;
}

void CParamLib::ClearPoint() {
    for (int line = 0; line < GetLineCount(); ++line) {
        std::vector<CPset>* points = LineVector(line);
        if (points != nullptr && !points->empty()) {
            MarkEdited();
            points->clear();
        }
    }
}

void CParamLib::GetY(float x, float& low, float& high) {
    low = GetY(x);
    high = low;
}

// Lists the points of the lines whose activity bit is set, in line order.
std::vector<CParamLib::PointRef> CParamLib::ActivePointSequence() {
    std::vector<PointRef> sequence;
    const int activity = GetActivity();
    int offset = 0;
    for (int line = 0; line < GetLineCount(); ++line) {
        std::vector<CPset>* points = LineVector(line);
        const int count = points == nullptr ? 0 : static_cast<int>(points->size());
        if (IsBitSet(activity, line)) {
            for (int i = 0; i < count; ++i) {
                sequence.push_back({line, i, offset + i});
            }
        }
        offset += count;
    }
    return sequence;
}

int CParamLib::GetFirstSelectedPoint(float& x, float& y) {
    const std::vector<PointRef> sequence = ActivePointSequence();
    for (const PointRef& ref : sequence) {
        const CPset& point = (*LineVector(ref.line))[ref.index];
        if (point.selected) {
            x = point.point.x;
            y = point.point.y;
            return ref.sequence;
        }
    }
    // With nothing selected the answer is -1, yet x and y receive the first active point; they
    // stay untouched only when there is no active point.
    if (!sequence.empty()) {
        const CPset& point = (*LineVector(sequence[0].line))[sequence[0].index];
        x = point.point.x;
        y = point.point.y;
    }
    return -1;
}

int CParamLib::MoveSelection(float& x, float& y, bool forward, bool select_first_when_none) {
    const std::vector<PointRef> sequence = ActivePointSequence();
    if (sequence.empty()) {
        return -1;
    }
    const int count = static_cast<int>(sequence.size());
    int target = -1;
    for (int i = 0; i < count; ++i) {
        if ((*LineVector(sequence[i].line))[sequence[i].index].selected) {
            // Wraps at both ends: with 4 points, forward from 3 gives 0, and back from 0 gives (0
            // + 4 - 1) % 4 = 3.
            target = forward ? (i + 1) % count : (i + count - 1) % count;
            break;
        }
    }
    if (target < 0) {
        if (!select_first_when_none) {
            return -1;
        }
        // Either direction starts at the first active point when none is selected.
        target = 0;
    } else {
        Unselect();
    }
    CPset& point = (*LineVector(sequence[target].line))[sequence[target].index];
    point.selected = true;
    x = point.point.x;
    y = point.point.y;
    return sequence[target].sequence;
}

int CParamLib::SelectPreviousPoint(float& x, float& y) {
    return MoveSelection(x, y, false, true);
}

int CParamLib::SelectNextPoint(float& x, float& y) {
    return MoveSelection(x, y, true, true);
}

void CParamLib::SetEnable(bool enabled) {
    if (enabled != enabled_) {
        enabled_ = enabled;
        MarkEdited();
    }
}

// A true answer means GetParamConst holds for the whole curve; a disabled curve counts as constant
// whatever its points are.
bool CParamLib::IsParamConst() {
    return !IsEnabled() || IsLineConst(points_);
}

float CParamLib::GetParamConst() {
    if (!IsEnabled() || points_.empty()) {
        return GetConstDisabled();
    }
    // For a curve that is not constant this is merely the y of its first point, which the life
    // tables use when they have fewer than two samples.
    return points_[0].point.y;
}

void CParamLib::InitPoint() {
    if (CPset* point = AddPoint(0.0f, kDefaultPointY, -1)) {
        point->linear = true;
    }
}

void CParamLib::CreateBeziers() {
    for (int i = 0; i < GetPointCount(); ++i) {
        CreateBezierParam(points_, i, max_y_, true);
    }
}

int CParamLib::GetPointNCount(int line) const {
    // The cast is needed because LineVector is not const; only the size is read through it.
    const std::vector<CPset>* points = const_cast<CParamLib*>(this)->LineVector(line);
    return points == nullptr ? 0 : static_cast<int>(points->size());
}

CPset* CParamLib::GetPointN(int line, int index) {
    std::vector<CPset>* points = LineVector(line);
    if (points == nullptr || index < 0 || index >= static_cast<int>(points->size())) {
        return nullptr;
    }
    return &(*points)[index];
}

uint32_t CParamLib::GetColor(int /*line*/) const {
    return line_colors_[0];
}

void CParamLib::SetLineColor(int line, uint32_t color) {
    if (line >= 0 && line < static_cast<int>(line_colors_.size())) {
        line_colors_[line] = color;
    }
}

CPset* CParamLib::AddPointN(int /*line*/, float x, float y, int index) {
    return AddPoint(x, y, index);
}

void CParamLib::DeletePointN(int /*line*/, int index) {
    DeletePoint(index);
}

std::span<CPset> CParamLib::GetArrayNPoint(int line) {
    std::vector<CPset>* points = LineVector(line);
    return points == nullptr ? std::span<CPset>() : std::span<CPset>(*points);
}

float CParamLib::GetY(float x) const {
    return StraightLineValue(points_, x);
}

// Compares points as PSET_DATA, the x scale and the last setting. The enabled state, max_y_ and
// the editor settings do not count, so curves differing only there are equal.
bool CParamLib::operator==(const CParamLib& other) const {
    if (x_scale_ != other.x_scale_ || last_setting_ != other.last_setting_ || points_.size() != other.points_.size()) {
        return false;
    }
    for (size_t i = 0; i < points_.size(); ++i) {
        if (!(static_cast<const PSET_DATA&>(points_[i]) == other.points_[i])) {
            return false;
        }
    }
    return true;
}

// Each call changes state by counting down, even while the curve is compiled. From a countdown of
// 3, two calls answer false and the third may answer true; at 0 every call answers true until
// compiled_ is set.
bool CParamLib::NeedsRecompilation() {
    bool due = true;
    if (countdown_ != 0) {
        --countdown_;
        due = countdown_ == 0;
    }
    return due && !compiled_;
}

void CParamLib::SetPoints(std::vector<CPset> points) {
    MarkEdited();
    // Replacing the vector ends the validity of pointers and spans handed out for the old points.
    points_ = std::move(points);
}

}  // namespace Quenvaro
