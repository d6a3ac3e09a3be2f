/*
 * Reads the curves that close a particle type's record and brings those of older versions to the
 * present form. `ReadRecord` runs it while `version` still holds the record's own number, since
 * each conversion is chosen by that number. A changed curve gets its points first and
 * `CreateBeziers` afterwards.
 */
#include <vector>

#include "effect/particle_type.h"

namespace Quenvaro {

namespace {

// The versions that changed the form or the scale of a curve.
constexpr uint32_t kLastVersionOneLineVisibility = 1;
constexpr uint32_t kLastVersionDirectionOffset = 3;
constexpr uint32_t kLastVersionOldMotionRandomness = 13;
constexpr uint32_t kLastVersionUncoefficientedLife = 14;
constexpr uint32_t kLastVersionOneLineSize = 16;
constexpr uint32_t kLastVersionIntervalSize = 23;
constexpr uint32_t kVersionTrailAlpha = 25;

/// Old direction curves held their angles a full two turns lower.
constexpr float kDirectionOffset = 720.0f;
/// Old per-life coefficient curves were stored without the coefficient curves' offset, and with this
/// editor setting in the place before their base value.
constexpr int kCoefficientEditorSetting = 160;

void AddToY(std::span<CPset> points, float offset) {
    for (CPset& point : points) {
        point.point.y += offset;
    }
}

}  // namespace

void CParticlesLib::ReadCurves(CKyrelStream& stream, bool no_textures) {
    const uint32_t v = version;
    colour_over_life.Serialize(stream);
    // A record below 25 has nothing stored here, so reading would swallow the start of `life`; the
    // curve keeps the points it had.
    if (v >= kVersionTrailAlpha) {
        trail_alpha.Serialize(stream);
    }
    life.Serialize(stream);
    number.Serialize(stream);
    size.Serialize(stream);
    velocity.Serialize(stream);
    weight.Serialize(stream);
    spin.Serialize(stream);
    angular_velocity.Serialize(stream);
    motion_randomness.Serialize(stream);

    if (v <= kLastVersionOneLineVisibility) {
        // A single line then stood for both ends of the range.
        CParamLib old_line;
        old_line.Serialize(stream);
        visibility.ClearPoint();
        visibility.SetActivity(CParamIntervalLib::kBothLines);
        visibility.SetEnable(true);
        // The span refers into `old_line`, so each line of the range gets a copy of its own. Both
        // ends are then equal: a point at 0.7 gives a range from 0.7 to 0.7.
        const std::span<CPset> points = old_line.GetPoints();
        visibility.SetPoints({points.begin(), points.end()});
        visibility.SetIntervalPoints({points.begin(), points.end()});
        visibility.CreateBeziers();
    } else {
        visibility.Serialize(stream);
    }

    if (v <= kLastVersionIntervalSize) {
        CParamIntervalLib older;
        // Version 16 reads one line through the base class, versions 17 to 23 read a whole
        // interval curve, and 24 onwards skips this branch.
        if (v <= kLastVersionOneLineSize) {
            // One line of sizes, and a second line that keeps the size.
            older.CParamLib::Serialize(stream);
            const std::span<CPset> values = older.GetPoints();
            // Copied before `InitPoint`, which works on the very points the span refers to.
            std::vector<CPset> kept(values.begin(), values.end());
            older.InitPoint();
            older.SetPoints(std::move(kept));
            older.SetActivity(CParamIntervalLib::kValueLineBit);
        } else {
            older.Serialize(stream);
        }
        size_over_life = older;
        size_over_life.CreateBeziers();
    } else {
        size_over_life.Serialize(stream);
    }

    velocity_over_life.Serialize(stream);
    weight_over_life.Serialize(stream);
    spin_over_life.Serialize(stream);
    angular_velocity_over_life.Serialize(stream);
    motion_randomness_over_life.Serialize(stream);
    if (v <= kLastVersionOldMotionRandomness) {
        // The old points are read only to move the stream past them, then replaced by the initial
        // ones.
        motion_randomness_over_life.ClearPoint();
        motion_randomness_over_life.InitPoint();
        motion_randomness_over_life.CreateBeziers();
    }
    visibility_over_life.Serialize(stream);

    shape_holder->Serialize(stream, no_textures);
    own_current_shape = shape_holder->GetCurrentIndex();

    direction_range.Serialize(stream);
    if (v <= kLastVersionDirectionOffset) {
        // Both lines move by the same amount, so the range keeps its width: 30 to 50 becomes 750
        // to 770.
        AddToY(direction_range.GetPoints(), kDirectionOffset);
        AddToY(direction_range.GetIntervalPoints(), kDirectionOffset);
        direction_range.CreateBeziers();
        direction_range.MarkEdited();
    }
    start_angle_range.Serialize(stream);
    if (v <= kLastVersionUncoefficientedLife) {
        // These curves were read further up; the shift touches only points in memory, so it can
        // wait until the stream is done.
        for (CParamCoefLib* curve :
             {&velocity_over_life, &weight_over_life, &spin_over_life, &angular_velocity_over_life}) {
            AddToY(curve->GetPoints(), CParamCoefLib::kCoefOffset);
            curve->SetBaseValue(CParamCoefLib::kCoefBase);
            curve->EditorSettings().more_points[1].y = kCoefficientEditorSetting;
            curve->CreateBeziers();
            curve->MarkEdited();
        }
    }
}

}  // namespace Quenvaro
