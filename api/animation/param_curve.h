#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "animation/bezier_point_set.h"
#include "foundation/kyrel_string.h"
#include "foundation/stream.h"
#include "foundation/vector.h"

namespace Quenvaro {

/// View settings of the authoring tool that travel with every curve record. The library stores and copies
/// them; only the base value (added to evaluated values by the emitter's factor rule) is used at run time.
/// They are named by where they sit in the record.
struct CurveEditorSettings {
    int first_int = 1;
    int second_int = -1;
    std::array<CKyrelPoint, 4> points{CKyrelPoint{-1, -1}, CKyrelPoint{}, CKyrelPoint{}, CKyrelPoint{}};
    std::array<CPointVector, 3> vectors{};
    std::array<CKyrelPoint, 2> more_points{};
    int base_value = 0;
    int int_after_base = 0;
    bool first_flag = true;
    bool second_flag = false;
    float first_float = 0.5f;
    float second_float = 0.5f;
    bool late_flag = false;
    float late_float = 1.0f;
};

/// A curve of y over x drawn in the authoring tool: an animated quantity of an effect over the emitter's time
/// or over a particle's life (x in per cent). This base kind has one line of point sets, in ascending x; the
/// kinds add lines and change how a sampled y becomes the parameter's value (`CorrectCompilatorY`).
///
/// Every sampler and per-life table of the curve shares its compiled flag and countdown: an edit clears the
/// flag and zeroes the countdown, and the first reader whose check passes rebuilds (`NeedsRecompilation`).
class CParamLib {
public:
    static constexpr uint32_t kCurrentVersion = 10;
    /// First word of every record since version 1; a record without it is a version-0 record.
    static constexpr int32_t kRecordMarker = 0x6289FE31;
    static constexpr int kMaxPointsPerLine = 100;
    static constexpr int kDefaultMaxY = 100000;
    /// Readers that find the compiled flag set wait this many checks before they look again.
    static constexpr int kRecompileDelay = 5;

    CParamLib();
    CParamLib(const CParamLib&) = delete;
    /// Copies exactly what the record carries: the source writes its record and this curve reads it, each
    /// through its own kind, so a copy between kinds goes through the source's writer and this reader.
    CParamLib& operator=(const CParamLib& other);
    virtual ~CParamLib();

    virtual bool IsInterval() const { return false; }
    virtual bool IsMinMax() const { return false; }
    virtual bool IsColor() const { return false; }
    virtual bool IsRed() const { return false; }
    virtual bool IsUsedInversion() const { return false; }

    /// Adds a curved point with the handles (-10, 0) and (10, 0) at `index` (-1, or any index outside the
    /// line, appends). Null, and no change, once the line holds 100 points. The pointer lives until the next
    /// edit of the line; the caller rebuilds the segments (`CreateBeziers`) when it needs them.
    virtual CPset* AddPoint(float x, float y, int index);
    /// Removes point `index`; an index outside the line is ignored.
    virtual void DeletePoint(int index);
    virtual void Serialize(CKyrelStream& stream);

    virtual void Select();
    virtual void Unselect();
    virtual bool IsSelect();
    virtual int GetSelectedCount();
    /// The first selected point, or null.
    virtual CPset* GetFirstSelected();
    /// Deletes every selected point but the first point of each line.
    virtual void DeleteSelected();
    virtual bool IsDeleteSelected();
    /// Empties every line.
    virtual void ClearPoint();
    virtual void GetY(float x, float& low, float& high);
    /// The index of the first selected point of the active lines, counting the points of all lines in one
    /// sequence, or -1; x and y of that point, or of the first point of the first active line.
    virtual int GetFirstSelectedPoint(float& x, float& y);
    /// Moves the selection one point back along the active lines, wrapping around; with nothing selected
    /// selects the first point. Answers the new point's index, x and y.
    virtual int SelectPreviousPoint(float& x, float& y);
    virtual int SelectNextPoint(float& x, float& y);
    virtual bool IsShowRepeateInterval() { return true; }
    virtual bool IsShowHasChildren() { return false; }
    virtual bool IsEnabled() const { return enabled_; }
    virtual void SetEnable(bool enabled);
    /// Whether the curve gives one value everywhere (disabled, or flat along its active lines).
    virtual bool IsParamConst();
    /// That value, uncorrected: the disabled constant, or the y of the first point.
    virtual float GetParamConst();
    /// The value of a disabled curve (and of a line that has no points).
    virtual float GetConstDisabled() { return 100.0f; }
    /// Gives the curve its default: the linear point (0, 100).
    virtual void InitPoint();
    virtual CKyrelString GetHelp() { return {}; }
    virtual int GetGeneratorType() { return 0; }
    /// Builds the segments of every line.
    virtual void CreateBeziers();
    /// Turns a sampled y into the parameter's value.
    virtual void CorrectCompilatorY(float& y) { y = y * 0.01f; }
    /// Which lines are in use: bit 1 the value line, bit 2 the interval line, bit 4 line 2 and so on.
    virtual int GetActivity() const { return 1; }
    virtual int GetLineCount() const { return 1; }
    virtual int GetLineCountUniversal() const { return GetLineCount(); }
    virtual int GetPointNCount(int line) const;
    virtual CPset* GetPointN(int line, int index);
    virtual uint32_t GetColor(int line) const;
    virtual CPset* AddPointN(int line, float x, float y, int index);
    virtual void DeletePointN(int line, int index);
    /// The points of a line; empty for a line the curve does not have.
    virtual std::span<CPset> GetArrayNPoint(int line);

    /// The straight-line value of the value line at x (no Bezier): the last point's y from its x on, the
    /// first segment extended before the first point, 0 without points.
    float GetY(float x) const;

    /// Same x scale, last setting and point geometry; max y, the enabled state and the settings are not
    /// compared.
    bool operator==(const CParamLib& other) const;
    bool operator!=(const CParamLib& other) const { return !(*this == other); }

    /// The shared rebuild check of the curve's readers: counts the countdown down, and answers true when it
    /// was or has just become 0 while the compiled flag is clear. The reader rebuilds, then calls
    /// `MarkCompiled`.
    bool NeedsRecompilation();
    void MarkCompiled() {
        compiled_ = true;
        countdown_ = kRecompileDelay;
    }
    /// What every edit does: the next reader rebuilds at once.
    void MarkEdited() {
        compiled_ = false;
        countdown_ = 0;
    }
    /// Clears only the flag, so a reader whose countdown still runs rebuilds when it ends.
    void ClearCompiled() { compiled_ = false; }
    bool IsCompiled() const { return compiled_; }
    int GetCountdown() const { return countdown_; }

    int GetPointCount() const { return static_cast<int>(points_.size()); }
    std::span<CPset> GetPoints() { return points_; }
    std::span<const CPset> GetPoints() const { return points_; }
    /// Replaces the value line; the caller rebuilds the segments.
    void SetPoints(std::vector<CPset> points);

    uint32_t GetVersion() const { return version_; }
    uint32_t GetReadVersion() const { return read_version_; }
    int GetMaxY() const { return max_y_; }
    void SetMaxY(int max_y) { max_y_ = max_y; }
    float GetXScale() const { return x_scale_; }
    /// The per-life tables fold the scale in when they are compiled, so a new one is an edit.
    void SetXScale(float x_scale) {
        x_scale_ = x_scale;
        MarkEdited();
    }
    int GetLastSetting() const { return last_setting_; }
    int GetBaseValue() const { return editor_.base_value; }
    void SetBaseValue(int base_value) { editor_.base_value = base_value; }
    CurveEditorSettings& EditorSettings() { return editor_; }
    const CurveEditorSettings& EditorSettings() const { return editor_; }
    float GetEditorFloat() const { return editor_float_; }
    bool GetEditorFlag() const { return editor_flag_; }
    /// The curve whose compiled flag an interval curve clears whenever its enabled state is set.
    CParamLib* GetLink() const { return link_; }
    void SetLink(CParamLib* link) { link_ = link; }
    void SetLineColor(int line, uint32_t color);

    CKyrelString name;
    CKyrelString second_name;
    /// Not stored; editor state.
    bool first_view_flag = true;
    bool second_view_flag = false;

protected:
    /// The line vector behind a line number, or null for a line the curve does not have.
    virtual std::vector<CPset>* LineVector(int line);

    /// A point of an active line: its line, its index there and its number among the points of all lines.
    struct PointRef {
        int line;
        int index;
        int sequence;
    };
    std::vector<PointRef> ActivePointSequence();
    int MoveSelection(float& x, float& y, bool forward, bool select_first_when_none);
    /// Copies through the record into this curve; with `append_zero_int` an int 0 follows the source's record.
    void CopyThroughRecord(const CParamLib& source, bool append_zero_int);

    std::vector<CPset> points_;
    uint32_t version_ = kCurrentVersion;
    uint32_t read_version_ = kCurrentVersion;
    int max_y_ = kDefaultMaxY;
    float x_scale_ = 1.0f;
    int last_setting_ = 0;
    bool compiled_ = false;
    int countdown_ = 0;
    bool enabled_ = true;
    CParamLib* link_ = nullptr;
    float editor_float_ = 1.0f;
    bool editor_flag_ = true;
    CurveEditorSettings editor_;
    std::array<uint32_t, 2> line_colors_{};
};

/// Reads a stored point count and that many point records into `line`, which is replaced; the oldest curves
/// (`old_form`) hold each point as x, y and its selection. False, with the stream marked damaged and the line
/// empty, for a count the rest of the stream cannot hold.
bool ReadCurveLine(CKyrelStream& stream, std::vector<CPset>& line, bool old_form);
bool ReadCurvePoints(CKyrelStream& stream, std::vector<CPset>& line, int32_t count, bool old_form);
/// Writes the point count and the point records of `line`.
void WriteCurveLine(CKyrelStream& stream, std::vector<CPset>& line);

/// Shared line editing of all kinds: a point added to or deleted from one line vector.
CPset* AddPointToLine(std::vector<CPset>& line, float x, float y, int index);
bool DeletePointFromLine(std::vector<CPset>& line, int index);
/// The straight-line value of one line at x, by the rule of `CParamLib::GetY`.
float StraightLineValue(std::span<const CPset> line, float x);
/// The base constant test on one line: fewer than two points, or every later point at the first one's y
/// with flat handles unless linear.
bool IsLineConst(std::span<const CPset> line);

}  // namespace Quenvaro
