#pragma once

#include <cstdint>
#include <vector>

#include "animation/param_curve.h"

namespace Quenvaro {

/// A one-line curve stored with an offset of 1600: its sampled y becomes (y - 1600) / 100.
class CParamCoefLib : public CParamLib {
public:
    static constexpr int kCoefBase = -1600;
    static constexpr float kCoefOffset = 1600.0f;

    CParamCoefLib();
    CParamCoefLib& operator=(const CParamCoefLib& other);
    void CorrectCompilatorY(float& y) override { y = (y - kCoefOffset) * 0.01f; }
};

/// A curve that describes a range: a value line and an interval line, and a particle takes a value between the
/// active ones. The activity mask says which lines are in use: 1 the value line, 2 the interval line, 3 both.
/// Sampled values are used as they are.
class CParamIntervalLib : public CParamLib {
public:
    static constexpr int kValueLineBit = 1;
    static constexpr int kIntervalLineBit = 2;
    static constexpr int kBothLines = kValueLineBit | kIntervalLineBit;

    CParamIntervalLib();
    CParamIntervalLib& operator=(const CParamIntervalLib& other);

    using CParamLib::GetY;

    bool IsInterval() const override { return true; }
    void Serialize(CKyrelStream& stream) override;
    /// The values of the active lines at x, the smaller first.
    void GetY(float x, float& low, float& high) override;
    /// The same without putting the smaller first.
    void GetYWithoutCorrecting(float x, float& low, float& high);
    /// Also clears the compiled flag of the linked curve, whether or not the state changed.
    void SetEnable(bool enabled) override;
    bool IsParamConst() override;
    float GetParamConst() override;
    float GetConstDisabled() override { return 0.0f; }
    /// Both lines become the single linear point (0, 100).
    void InitPoint() override;
    void CreateBeziers() override;
    void CorrectCompilatorY(float& /*y*/) override {}
    int GetActivity() const override { return activity_; }
    int GetLineCount() const override { return 2; }
    uint32_t GetColor(int line) const override;
    CPset* AddPointN(int line, float x, float y, int index) override;
    void DeletePointN(int line, int index) override;

    /// `AddPoint` on the interval line.
    virtual CPset* AddPointInterval(float x, float y, int index);
    virtual void DeletePointInterval(int index);

    /// Both lines become `count` default points (zero geometry, curved); at most 100 per line.
    void CreatePointArray(int count);
    /// Empties the interval line.
    void CreatePointIntervalArray(int count);
    /// Sets the active lines and unselects the points of the lines that are not.
    void SetActivity(int activity);
    /// The straight-line value of the interval line.
    float GetIntervalY(float x) const;

    int GetIntervalPointCount() const { return static_cast<int>(interval_points_.size()); }
    std::span<CPset> GetIntervalPoints() { return interval_points_; }
    std::span<const CPset> GetIntervalPoints() const { return interval_points_; }
    /// Replaces the interval line; the caller rebuilds the segments.
    void SetIntervalPoints(std::vector<CPset> points);

    /// The base comparison and the interval line's geometry; the activity is not compared.
    bool operator==(const CParamIntervalLib& other) const;

protected:
    std::vector<CPset>* LineVector(int line) override;

    std::vector<CPset> interval_points_;
    int activity_ = kBothLines;
};

/// A range curve whose sampled y (per cent) maps onto min..max.
class CParamMinMax : public CParamIntervalLib {
public:
    CParamMinMax() = default;
    CParamMinMax& operator=(const CParamMinMax& other);

    bool IsMinMax() const override { return true; }
    void Serialize(CKyrelStream& stream) override;
    void CorrectCompilatorY(float& y) override { y = min + (max - min) * y * 0.01f; }

    float min = 0.0f;
    float max = 0.0f;
};

/// A range curve with N lines (2 or more once initialised): the value line, the interval line and lines
/// 2..N-1 of its own. Activity bit 1 << k marks line k as in use.
class CParamNLib : public CParamIntervalLib {
public:
    static constexpr int kDefaultLineCount = 3;

    CParamNLib();
    /// Keeps its own line count: the source's lines 0 and 1 always come over, its further lines only when it
    /// has as many lines as this curve.
    CParamNLib& operator=(const CParamIntervalLib& source);
    CParamNLib& operator=(const CParamNLib& source);

    void Serialize(CKyrelStream& stream) override;
    bool IsParamConst() override;
    float GetParamConst() override;
    /// Every line becomes the single linear point (0, 100).
    void InitPoint() override;
    void CreateBeziers() override;
    int GetLineCount() const override { return line_count_; }
    uint32_t GetColor(int line) const override;
    CPset* AddPointN(int line, float x, float y, int index) override;
    void DeletePointN(int line, int index) override;
    int SelectPreviousPoint(float& x, float& y) override;
    int SelectNextPoint(float& x, float& y) override;

    /// Gives the curve `count` lines (2 when fewer than 3 are asked for); lines 2 and on start empty. Nothing
    /// happens when the count is already `count`.
    void InitN(int count);
    /// Drops lines 2 and on and the line count (0).
    void ClearN();
    /// The sequence number of the first point of `line` among the points of all lines.
    int GetFirstPointIndexForLine(int line) const;

protected:
    std::vector<CPset>* LineVector(int line) override;

    int line_count_ = 0;
    std::vector<std::vector<CPset>> extra_lines_;
    std::vector<uint32_t> extra_colors_;
};

/// An N-line curve whose sampled y is in per cent.
class CParamNCoefLib : public CParamNLib {
public:
    CParamNCoefLib() = default;
    CParamNCoefLib& operator=(const CParamIntervalLib& source) {
        CParamNLib::operator=(source);
        return *this;
    }
    CParamNCoefLib& operator=(const CParamNCoefLib& source) {
        CParamNLib::operator=(source);
        return *this;
    }
    void CorrectCompilatorY(float& y) override { y = y * 0.01f; }
};

/// Editor colours of lines 2 and on of an N-line curve, in turn.
inline constexpr uint32_t color_param_init[] = {0x415D, 0xFFFF80, 0x80E080, 0x4080E0};

}  // namespace Quenvaro
