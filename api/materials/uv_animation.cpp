/*
 * Turns the position, anchor, rotation and scale key arrays of a layer into a chain of step
 * functions, then runs that chain to produce texture coordinates for a quad or for indexed
 * vertices. Compilation stores constants, speeds or sample tables in the layer's channels and
 * appends the matching steps. Each TransformUV call copies the constants into the work record,
 * runs the position step, lays the coordinates out about the frame's centre, lets the other steps
 * turn and scale them, and adds the anchor last. The steps share nothing but that record and the
 * layer it points to, so BeginTransform has to come first.
 */
#include "materials/uv_animation.h"

#include <algorithm>

#include "animation/key_array.h"
#include "animation/timeline.h"
#include "foundation/fast_trig.h"
#include "foundation/numeric.h"
#include "foundation/random.h"
#include "materials/material.h"
#include "materials/texture_record.h"
#include "materials/track_material.h"

namespace Quenvaro {

namespace {

constexpr float kMillisecondsToSeconds = 0.001f;
constexpr float kPerCent = 0.01f;
constexpr double kUnscaledPerCent = 100.0;
/// Stored scales are doubles and become factors in double.
constexpr double kPerCentOfStored = 0.01;
/// A stored scale of 0 would make the texture infinitely small; it counts as the smallest scale an author can
/// mean.
constexpr double kSmallestPerCent = 0.01;
/// A frame without pixels counts as one pixel wide and high when an anchor is given in pixels.
constexpr float kSmallestFrameSize = 1.0f;
/// A speed of scaling at the very start counts as one millisecond in, so the factors stay finite.
constexpr uint32_t kEarliestScaleTime = 1u;
/// Loop periods are rounded up by this much before they are cut to whole milliseconds, so that a period
/// stored as 1.999999 seconds still gives 2000 ms.
constexpr double kPeriodRounding = 1e-5;
constexpr double kSecondsToMilliseconds = 1000.0;
/// No real texture animation loops for longer than an hour; a stored period beyond that would only make the
/// sample table as large as the file says.
constexpr uint32_t kLongestPeriod = 3600u * 1000u;
/// A frame rate the file sets can make any loop take too many samples; beyond this many the table is cut, and
/// the lookup spreads the samples it has over the loop.
constexpr uint64_t kMostSamples = 1u << 16;
// Floats per sample. The stride given to SampleAt must be the one PrepareSamples sized the table
// with, or a lookup lands in the middle of another sample.
constexpr int kPairStride = 2;
constexpr int kAngleStride = 1;

float Radians(double degrees) {
    return static_cast<float>(degrees * kPi / 180.0);
}

/// The per-cent factor of a stored scale: 200 per cent draws the texture twice as large, so its coordinates
/// shrink by half.
float ScaleFactor(double per_cent) {
    // A stored 0 becomes 0.01, which gives a factor of 1 / 0.0001 = 10000 instead of a division by
    // zero; 50 gives 2. A negative scale passes through, so -100 gives -1 and flips the
    // coordinates about the centre.
    if (per_cent == 0.0) {
        per_cent = kSmallestPerCent;
    }
    return static_cast<float>(1.0 / (per_cent * kPerCentOfStored));
}

// The sign of the inverse size carries the mirroring, so code that takes its magnitude would lose
// it; zero counts as not mirrored.
bool IsMirroredU(const KYREL_TEXTURE& texture) {
    return texture.inverse_width < 0.0f;
}

bool IsMirroredV(const KYREL_TEXTURE& texture) {
    return texture.inverse_height < 0.0f;
}

float SizeU(const TRANSFORM_UV* record) {
    return record->frame_width;
}

float SizeV(const TRANSFORM_UV* record) {
    return record->frame_height;
}

// Flips the anchor separately on each mirrored axis, so 0.25 becomes -0.25 there. It changes the
// sign in place and must therefore run once per computed anchor, as the two callers do right after
// writing it.
void MirrorAnchor(TRANSFORM_UV* record) {
    if (IsMirroredU(*record->texture)) {
        record->anchor_u = -record->anchor_u;
    }
    if (IsMirroredV(*record->texture)) {
        record->anchor_v = -record->anchor_v;
    }
}

// Only an exact 0 is replaced, which keeps the division in AnchorInPixels finite.
float NonZeroSize(float size) {
    return size == 0.0f ? kSmallestFrameSize : size;
}

// Converts pixels to a fraction of the frame: an anchor of 64 on a frame 256 wide gives 0.25, or
// -0.25 when that axis is mirrored.
void AnchorInPixels(TRANSFORM_UV* record) {
    record->anchor_u = record->anchor_value_u / NonZeroSize(SizeU(record));
    record->anchor_v = record->anchor_value_v / NonZeroSize(SizeV(record));
    MirrorAnchor(record);
}

void AnchorInPerCent(TRANSFORM_UV* record) {
    record->anchor_u = record->anchor_value_u * kPerCent;
    record->anchor_v = record->anchor_value_v * kPerCent;
    MirrorAnchor(record);
}

void PositionAsIs(TRANSFORM_UV* record) {
    record->position_u = record->position_value_u;
    record->position_v = record->position_value_v;
}

// The result is in pixels, like that of PositionAsIs, because TransformUV multiplies it by the
// inverse size afterwards: 50 per cent of a frame 256 wide gives 128.
void PositionInPerCent(TRANSFORM_UV* record) {
    record->position_u = record->position_value_u * SizeU(record) * kPerCent;
    record->position_v = record->position_value_v * SizeV(record) * kPerCent;
}

float Elapsed(const TRANSFORM_UV* record) {
    return static_cast<float>(record->time) * kMillisecondsToSeconds;
}

// Distance is speed times seconds, without wrapping: 20 a second at 1500 ms gives 30. The outputs
// are the record's own value fields, so the constant that BeginTransform put there is overwritten.
void SpeedPair(const UV_CHANNEL& channel, const TRANSFORM_UV* record, float& u, float& v) {
    u = channel.speed[0] * static_cast<float>(record->time) * kMillisecondsToSeconds;
    v = channel.speed[1] * static_cast<float>(record->time) * kMillisecondsToSeconds;
}

void SamplePair(const UV_CHANNEL& channel, const TRANSFORM_UV* record, float& u, float& v) {
    const float* sample = channel.SampleAt(record->time, kPairStride);
    u = sample[0];
    v = sample[1];
}

/// How a channel's key array animates it, as its mode and its keys say.
enum class ChannelForm {
    kNone,
    kConstant,
    kSpeed,
    kSampled,
};

// The form decides whether x and y mean anything: for a sampled channel they stay 0, as the values
// come later from the table.
struct ChannelReading {
    ChannelForm form = ChannelForm::kNone;
    /// The constant or the speeds, as stored.
    double x = 0.0;
    double y = 0.0;
};

/// The settings of the key array `keys`; `first_key` gives the stored value of its first key.
template <class FirstKey>
ChannelReading ReadChannel(const KEY_ARRAY& keys, FirstKey first_key) {
    ChannelReading reading;
    // With the speed flag set and a mode other than keys, the mode alone decides and the keys are
    // ignored. A mode that is neither speed nor constant leaves the form at none, so no step is
    // added.
    if (keys.speed_flag && keys.mode != kChannelModeKeys) {
        if (keys.mode == kChannelModeSpeed) {
            reading.form = ChannelForm::kSpeed;
            reading.x = keys.initial.x;
            reading.y = keys.initial.y;
        } else if (keys.mode == kChannelModeConstant) {
            // Only the position has a step in this mode: a zero offset that keeps its slot.
            reading.form = ChannelForm::kConstant;
        }
        return reading;
    }
    // Interpolation needs two keys; a single key or none can be answered by one constant, which
    // saves the table.
    if (keys.GetKeyCount() >= 2) {
        reading.form = ChannelForm::kSampled;
        return reading;
    }
    reading.form = ChannelForm::kConstant;
    // One key replaces the initial value completely. Without keys the initial value is the
    // constant.
    if (keys.GetKeyCount() == 1) {
        first_key(*keys.GetKeyAt(0), reading);
    } else {
        reading.x = keys.initial.x;
        reading.y = keys.initial.y;
    }
    return reading;
}

// The cast is unchecked, so this reader may be given only to arrays whose keys are CKeyAnchor:
// position, anchor and scale in Compilation.
void FirstKeyValue(const CKey& key, ChannelReading& reading) {
    const auto& value = static_cast<const CKeyAnchor&>(key).value;
    reading.x = value.x;
    reading.y = value.y;
}

// The rotation's counterpart of FirstKeyValue. It leaves y at 0, since an angle uses only x.
void FirstKeyAngle(const CKey& key, ChannelReading& reading) {
    reading.x = static_cast<const CKeyRotation&>(key).angle;
}

/// Sets up the samples of a channel looping over `loop_seconds`, `frame_rate` samples a second and one more
/// for the end of the loop.
void PrepareSamples(UV_CHANNEL& channel, double loop_seconds, int frame_rate, int stride) {
    // For a stored 1.999999 the sum is 2.000009 seconds, or 2000.009 ms, which truncates to 2000.
    const double milliseconds = (loop_seconds + kPeriodRounding) * kSecondsToMilliseconds;
    channel.period = std::min(TruncateToUnsigned(milliseconds), kLongestPeriod);
    // The product is taken in 64 bits, as the longest period times a high frame rate exceeds 32. A
    // 2000 ms loop at 30 frames a second gives 2000 * 30 / 1000 + 1 = 61 samples. A negative rate
    // counts as 0, and the added 1 keeps at least one sample, which SampleAt relies on.
    const uint64_t count =
        std::min(uint64_t{channel.period} * static_cast<uint64_t>(std::max(frame_rate, 0)) / 1000u + 1u, kMostSamples);
    channel.sample_count = static_cast<int>(count);
    channel.table.assign(static_cast<size_t>(count) * static_cast<size_t>(stride), 0.0f);
}

// Recognises a position step by its function address. A new position step must be added here;
// otherwise RunOffsetStep would leave it to run after the layout, when its offset is no longer
// read.
bool IsPositionStep(CTrackMaterial::UvStep step) {
    return step == TransformUV_Position_Const || step == TransformUV_Position_Const_P ||
           step == TransformUV_Position_Speed || step == TransformUV_Position_Speed_P ||
           step == TransformUV_Position_Timeline || step == TransformUV_Position_Timeline_P;
}

}  // namespace

const float* UV_CHANNEL::SampleAt(uint32_t time, int stride) const {
    uint32_t index = 0;
    if (period != 0) {
        const auto count = static_cast<uint32_t>(sample_count);
        // Maps the time within the loop to a sample in proportion. With a period of 1000 and 31
        // samples, 500 ms gives 15500 / 1000 = 15 and 999 ms gives 30, so the end sample is
        // reached as well. There is no blending between neighbours.
        index = ((time % period) * count) / period;
        // The product wraps for the longest loops; the sample stays one of the table's.
        if (index >= count) {
            index = count - 1u;
        }
    }
    return table.data() + static_cast<size_t>(index) * static_cast<size_t>(stride);
}

// Works on position_value as BeginTransform copied it from the channel's constant, so there is
// nothing to look up here.
void TransformUV_Position_Const(TRANSFORM_UV* record) {
    PositionAsIs(record);
}

void TransformUV_Position_Const_P(TRANSFORM_UV* record) {
    PositionInPerCent(record);
}

void TransformUV_Position_Speed(TRANSFORM_UV* record) {
    // The speed result must be in position_value before the unit conversion on the next line reads
    // it.
    SpeedPair(record->layer->uv_position, record, record->position_value_u, record->position_value_v);
    PositionAsIs(record);
}

void TransformUV_Position_Speed_P(TRANSFORM_UV* record) {
    SpeedPair(record->layer->uv_position, record, record->position_value_u, record->position_value_v);
    PositionInPerCent(record);
}

void TransformUV_Position_Timeline(TRANSFORM_UV* record) {
    SamplePair(record->layer->uv_position, record, record->position_value_u, record->position_value_v);
    PositionAsIs(record);
}

void TransformUV_Position_Timeline_P(TRANSFORM_UV* record) {
    SamplePair(record->layer->uv_position, record, record->position_value_u, record->position_value_v);
    PositionInPerCent(record);
}

void TransformUV_Anchor_Const(TRANSFORM_UV* record) {
    AnchorInPixels(record);
}

void TransformUV_Anchor_Const_P(TRANSFORM_UV* record) {
    AnchorInPerCent(record);
}

void TransformUV_Anchor_Speed(TRANSFORM_UV* record) {
    // The general step only refreshes anchor_value; the conversion after it turns that into the
    // anchor, so the two cannot change places.
    TransformUV_Anchor_Speed_General(record);
    AnchorInPixels(record);
}

void TransformUV_Anchor_Speed_P(TRANSFORM_UV* record) {
    TransformUV_Anchor_Speed_General(record);
    AnchorInPerCent(record);
}

void TransformUV_Anchor_Timeline(TRANSFORM_UV* record) {
    TransformUV_Anchor_Timeline_General(record);
    AnchorInPixels(record);
}

void TransformUV_Anchor_Timeline_P(TRANSFORM_UV* record) {
    TransformUV_Anchor_Timeline_General(record);
    AnchorInPerCent(record);
}

void TransformUV_Anchor_Speed_General(TRANSFORM_UV* record) {
    SpeedPair(record->layer->uv_anchor, record, record->anchor_value_u, record->anchor_value_v);
}

void TransformUV_Anchor_Timeline_General(TRANSFORM_UV* record) {
    SamplePair(record->layer->uv_anchor, record, record->anchor_value_u, record->anchor_value_v);
}

void TransformUV_Rotate_Const(TRANSFORM_UV* record) {
    // Goes through the pointer set by TransformUV, so the same step serves the quad and the
    // indexed form.
    record->rotate_apply(record, record->rotation);
}

void TransformUV_Rotate_Speed(TRANSFORM_UV* record) {
    // The channel's speed is already in radians: 90 degrees a second is stored as about 1.5708, so
    // 2000 ms gives about 3.1416. The angle keeps growing and is not reduced to one turn.
    record->rotation = Elapsed(record) * record->layer->uv_rotation.speed[0];
    record->rotate_apply(record, record->rotation);
}

void TransformUV_Rotate_Timeline(TRANSFORM_UV* record) {
    // The table holds radians, converted while it was filled, so the sample is used as it is.
    record->rotation = *record->layer->uv_rotation.SampleAt(record->time, kAngleStride);
    record->rotate_apply(record, record->rotation);
}

void TransformUV_Scale_Const(TRANSFORM_UV* record) {
    record->scale_apply(record, record->scale_u, record->scale_v);
}

void TransformUV_Scale_Speed(TRANSFORM_UV* record) {
    // The factors fall with the time elapsed; at the very start they would be unbounded.
    const uint32_t time = std::max(record->time, kEarliestScaleTime);
    const float elapsed = static_cast<float>(time) * kMillisecondsToSeconds;
    record->scale_u = record->layer->uv_scale.speed[0] / elapsed;
    record->scale_v = record->layer->uv_scale.speed[1] / elapsed;
    record->scale_apply(record, record->scale_u, record->scale_v);
}

void TransformUV_Scale_Timeline(TRANSFORM_UV* record) {
    SamplePair(record->layer->uv_scale, record, record->scale_u, record->scale_v);
    record->scale_apply(record, record->scale_u, record->scale_v);
}

// Multiplies about the origin. TransformUV lays the corners out with the frame's centre at 0,
// which is what makes the texture scale about its middle and not about a corner.
void TransformUV_Scale(TRANSFORM_UV* record, float factor_u, float factor_v) {
    for (UV_POINT& corner : record->rect.corners) {
        corner.u *= factor_u;
        corner.v *= factor_v;
    }
}

void TransformUV_Scale__ArrayIndex(TRANSFORM_UV* record, float factor_u, float factor_v) {
    // The indices must be distinct: a vertex listed twice would be scaled twice, and the turn and
    // the final anchor shift would likewise be applied to it twice.
    for (int i = 0; i < record->index_count; ++i) {
        CPointVector& point = record->output[record->indices[i]];
        point.x *= factor_u;
        point.y *= factor_v;
    }
}

void TransformUV_Scale__Triangle(TRANSFORM_UV* record, float factor_u, float factor_v) {
    for (size_t i = 0; i < 3; ++i) {
        record->rect.corners[i].u *= factor_u;
        record->rect.corners[i].v *= factor_v;
    }
}

namespace {

/// Takes the turn's cosine and sine from the record, recomputing them only for a new angle. A frame mirrored on
/// one axis turns the other way.
void PrepareTurn(TRANSFORM_UV* record, float angle) {
    // Mirroring both axes equals half a turn and leaves the sense of rotation unchanged, so the
    // angle is negated only when exactly one axis is mirrored.
    if (IsMirroredU(*record->texture) != IsMirroredV(*record->texture)) {
        angle = -angle;
    }
    // A new record starts with angle 0, cosine 1 and sine 0, which agree with each other, so an
    // angle of 0 needs no computation. The comparison uses the angle after the mirror correction;
    // cached_angle, cosine and sine must change together.
    if (angle != record->cached_angle) {
        record->cached_angle = angle;
        record->cosine = cosf_fast(angle);
        record->sine = sinf_fast(angle);
    }
}

// Reads the cosine and sine that PrepareTurn left in the record. Both results are computed before
// either is stored, since v needs the old u. A quarter turn takes (1, 0) to about (0, -1).
void Turn(const TRANSFORM_UV* record, float& u, float& v) {
    const float turned_u = u * record->cosine + v * record->sine;
    const float turned_v = v * record->cosine - u * record->sine;
    u = turned_u;
    v = turned_v;
}

}  // namespace

void TransformUV_Rotate(TRANSFORM_UV* record, float angle) {
    PrepareTurn(record, angle);
    for (UV_POINT& corner : record->rect.corners) {
        Turn(record, corner.u, corner.v);
    }
}

void TransformUV_Rotate__ArrayIndex(TRANSFORM_UV* record, float angle) {
    PrepareTurn(record, angle);
    for (int i = 0; i < record->index_count; ++i) {
        CPointVector& point = record->output[record->indices[i]];
        Turn(record, point.x, point.y);
    }
}

void CTrackMaterial::ClearProperties() {
    uv_steps.fill(nullptr);
    uv_anchor = UV_CHANNEL{};
    uv_position = UV_CHANNEL{};
    uv_scale = UV_CHANNEL{};
    uv_rotation = UV_CHANNEL{};
    // Compilation sets this back to zero before it reads the anchor channel, so the half remains
    // only where ClearProperties runs by itself.
    uv_anchor.constant = {0.5f, 0.5f};
}

void CTrackMaterial::Compilation(const CMaterial* material) {
    // The tables and steps of the last compilation stay in use until the flag is set again.
    if (!uv_needs_compilation) {
        return;
    }
    uv_needs_compilation = false;
    // Without a material, positions and anchors are taken in pixels. The unit is built into the
    // chosen step, so the material is not consulted again while drawing.
    const bool per_cent = material != nullptr && material->percent_units;
    ClearProperties();
    const int frame_rate = GetTimeline() != nullptr ? GetTimeline()->GetFrameRate() : CMaterial::kFrameRate;
    size_t slot = 0;
    // Fills the slots without gaps, which RunSteps needs because it stops at the first null. The
    // order of the calls below is the order of execution: position, anchor, rotation, scale.
    const auto append = [&](UvStep step) { uv_steps[slot++] = step; };
    const auto sample = [&](UV_CHANNEL& channel, const KEY_ARRAY& keys, int stride) {
        PrepareSamples(channel, keys.period, frame_rate, stride);
    };

    // The position comes first because RunOffsetStep looks for it in slot 0 only. Its step is
    // added even for a zero offset; position_active remembers whether it would move anything.
    bool position_active = false;
    const ChannelReading position = ReadChannel(*PositionChannel(), FirstKeyValue);
    switch (position.form) {
        case ChannelForm::kSpeed:
            uv_position.speed = {static_cast<float>(position.x), static_cast<float>(position.y)};
            position_active = position.x != 0.0 || position.y != 0.0;
            append(per_cent ? TransformUV_Position_Speed_P : TransformUV_Position_Speed);
            break;
        case ChannelForm::kConstant:
            uv_position.constant = {static_cast<float>(position.x), static_cast<float>(position.y)};
            position_active = position.x != 0.0 || position.y != 0.0;
            append(per_cent ? TransformUV_Position_Const_P : TransformUV_Position_Const);
            break;
        case ChannelForm::kSampled:
            sample(uv_position, *PositionChannel(), kPairStride);
            // The table is still all zeros here, so a sampled position counts as active whatever
            // its keys hold.
            position_active = true;
            append(per_cent ? TransformUV_Position_Timeline_P : TransformUV_Position_Timeline);
            break;
        case ChannelForm::kNone:
            break;
    }

    uv_anchor.constant = {0.0f, 0.0f};
    ChannelReading anchor = ReadChannel(*AnchorChannel(), FirstKeyValue);
    if (AnchorChannel()->speed_flag && AnchorChannel()->mode == kChannelModeConstant) {
        anchor.form = ChannelForm::kNone;
    }
    switch (anchor.form) {
        case ChannelForm::kSpeed:
            // A zero anchor needs no step, because BeginTransform already starts the record with
            // an anchor of 0.
            if (anchor.x != 0.0 || anchor.y != 0.0) {
                uv_anchor.speed = {static_cast<float>(anchor.x), static_cast<float>(anchor.y)};
                append(per_cent ? TransformUV_Anchor_Speed_P : TransformUV_Anchor_Speed);
            }
            break;
        case ChannelForm::kConstant:
            if (anchor.x != 0.0 || anchor.y != 0.0) {
                uv_anchor.constant = {static_cast<float>(anchor.x), static_cast<float>(anchor.y)};
                append(per_cent ? TransformUV_Anchor_Const_P : TransformUV_Anchor_Const);
            }
            break;
        case ChannelForm::kSampled:
            sample(uv_anchor, *AnchorChannel(), kPairStride);
            append(per_cent ? TransformUV_Anchor_Timeline_P : TransformUV_Anchor_Timeline);
            break;
        case ChannelForm::kNone:
            break;
    }

    ChannelReading rotation = ReadChannel(*RotationChannel(), FirstKeyAngle);
    if (RotationChannel()->speed_flag && RotationChannel()->mode == kChannelModeConstant) {
        rotation.form = ChannelForm::kNone;
    }
    switch (rotation.form) {
        case ChannelForm::kSpeed:
            if (rotation.x != 0.0) {
                uv_rotation.speed[0] = Radians(rotation.x);
                append(TransformUV_Rotate_Speed);
            }
            break;
        case ChannelForm::kConstant:
            if (rotation.x != 0.0) {
                uv_rotation.constant[0] = Radians(rotation.x);
                append(TransformUV_Rotate_Const);
            }
            break;
        case ChannelForm::kSampled:
            sample(uv_rotation, *RotationChannel(), kAngleStride);
            append(TransformUV_Rotate_Timeline);
            break;
        case ChannelForm::kNone:
            break;
    }

    ChannelReading scale = ReadChannel(*ScaleChannel(), FirstKeyValue);
    // ReadChannel answers this mode with the constant 0, 0. For the scale that would not be
    // neutral: ScaleFactor would make it a factor of 10000, so the form is set to none and the
    // texture keeps its size.
    if (ScaleChannel()->speed_flag && ScaleChannel()->mode == kChannelModeConstant) {
        scale.form = ChannelForm::kNone;
    }
    // 100 per cent on both axes is a factor of 1 and needs no step; 100 on one axis only still
    // gets one.
    const bool unscaled = scale.x == kUnscaledPerCent && scale.y == kUnscaledPerCent;
    switch (scale.form) {
        case ChannelForm::kSpeed:
            if (!unscaled) {
                uv_scale.speed = {static_cast<float>(scale.x), static_cast<float>(scale.y)};
                append(TransformUV_Scale_Speed);
            }
            break;
        case ChannelForm::kConstant:
            if (!unscaled) {
                uv_scale.constant = {ScaleFactor(scale.x), ScaleFactor(scale.y)};
                append(TransformUV_Scale_Const);
            }
            break;
        case ChannelForm::kSampled:
            sample(uv_scale, *ScaleChannel(), kPairStride);
            append(TransformUV_Scale_Timeline);
            break;
        case ChannelForm::kNone:
            break;
    }

    // A lone position step that moves nothing is dropped, leaving an empty chain. Returning before
    // the tables are filled loses nothing: a sampled position is active, and another sampled
    // channel would have raised the slot count above 1.
    if (slot == 1 && IsPositionStep(uv_steps[0]) && !position_active) {
        uv_steps.fill(nullptr);
        return;
    }
    // Unsampled channels have a count of 0, so the loop does not run at all when every channel is
    // constant, driven by speed or absent.
    const int samples =
        std::max({uv_anchor.sample_count, uv_position.sample_count, uv_scale.sample_count, uv_rotation.sample_count});
    for (int frame = 0; frame < samples; ++frame) {
        const TRACK_KEYS& keys = *GetKeys(frame, false);
        const auto at = [frame](UV_CHANNEL& channel, int stride) {
            return channel.table.data() + static_cast<size_t>(frame) * static_cast<size_t>(stride);
        };
        // Channels can loop over different periods, so each stops at its own count. With 31 anchor
        // samples and 61 rotation samples, frames 31 to 60 write the rotation only; without the
        // checks the shorter table would be overrun.
        if (frame < uv_anchor.sample_count) {
            float* entry = at(uv_anchor, kPairStride);
            entry[0] = static_cast<float>(keys.anchor.x);
            entry[1] = static_cast<float>(keys.anchor.y);
        }
        if (frame < uv_position.sample_count) {
            float* entry = at(uv_position, kPairStride);
            entry[0] = static_cast<float>(keys.position.x);
            entry[1] = static_cast<float>(keys.position.y);
        }
        if (frame < uv_scale.sample_count) {
            float* entry = at(uv_scale, kPairStride);
            // Stored as finished factors, so TransformUV_Scale_Timeline multiplies by them without
            // converting.
            entry[0] = ScaleFactor(keys.scale.x);
            entry[1] = ScaleFactor(keys.scale.y);
        }
        if (frame < uv_rotation.sample_count) {
            *at(uv_rotation, kAngleStride) = Radians(keys.angle);
        }
    }
}

namespace {

/// Starts a call: the layer's constants, the form's apply functions, no anchor and no offset yet.
void BeginTransform(TRANSFORM_UV* record, const CTrackMaterial& layer, uint32_t time, const KYREL_TEXTURE* texture) {
    // The record borrows the layer and the texture, which must both outlive the steps; the texture
    // is read here and may not be null. The cached angle, cosine and sine are deliberately left
    // alone, so a record used again with the same angle skips the trigonometry.
    record->layer = &layer;
    record->time = time;
    record->anchor_value_u = layer.uv_anchor.constant[0];
    record->anchor_value_v = layer.uv_anchor.constant[1];
    record->position_value_u = layer.uv_position.constant[0];
    record->position_value_v = layer.uv_position.constant[1];
    record->scale_u = layer.uv_scale.constant[0];
    record->scale_v = layer.uv_scale.constant[1];
    record->rotation = layer.uv_rotation.constant[0];
    record->anchor_u = 0.0f;
    record->anchor_v = 0.0f;
    record->position_u = 0.0f;
    record->position_v = 0.0f;
    record->texture = texture;
    record->frame_width = static_cast<float>(texture->source_width);
    record->frame_height = static_cast<float>(texture->source_height);
}

/// The position step runs before the coordinates are laid out, since it moves them; every other step works
/// on the laid-out coordinates, so a chain without a position step runs whole afterwards.
size_t RunOffsetStep(const std::array<CTrackMaterial::UvStep, CTrackMaterial::kUvChainSlots>& steps,
                     TRANSFORM_UV* record) {
    if (steps[0] != nullptr && IsPositionStep(steps[0])) {
        steps[0](record);
        // Tells RunSteps to begin at slot 1, so that the position step does not run a second time.
        return 1;
    }
    return 0;
}

void RunSteps(const std::array<CTrackMaterial::UvStep, CTrackMaterial::kUvChainSlots>& steps, size_t first,
              TRANSFORM_UV* record) {
    // The size check matters for a full chain, which has no null to end it.
    for (size_t i = first; i < steps.size() && steps[i] != nullptr; ++i) {
        steps[i](record);
    }
}

constexpr float kHalf = 0.5f;

}  // namespace

void CTrackMaterial::TransformUV(TRANSFORM_UV* record, uint32_t time, UV_RECT* out,
                                 const KYREL_TEXTURE* texture) const {
    BeginTransform(record, *this, time, texture);
    record->scale_apply = TransformUV_Scale;
    record->rotate_apply = TransformUV_Rotate;
    const size_t next = RunOffsetStep(uv_steps, record);
    const float w = record->frame_width;
    const float h = record->frame_height;
    // Lays the frame out about 0, shifted against the offset. With a width of 64, an inverse of
    // 1/64 and a position of 16, left is (-32 - 16) / 64 = -0.75 and right is 0.25. A negative
    // inverse swaps the signs and so mirrors the quad without a separate branch.
    const float left = (-kHalf * w - record->position_u) * texture->inverse_width;
    const float right = (kHalf * w - record->position_u) * texture->inverse_width;
    const float top = (-kHalf * h - record->position_v) * texture->inverse_height;
    const float bottom = (kHalf * h - record->position_v) * texture->inverse_height;
    record->rect.corners = {UV_POINT{left, top}, UV_POINT{right, top}, UV_POINT{right, bottom}, UV_POINT{left, bottom}};
    RunSteps(uv_steps, next, record);
    // Moves the centre from 0 back to 0.5 once all turns and scales are done. In the example
    // above, the corners end at -0.25 and 0.75 when no anchor is set.
    record->anchor_u += kHalf;
    record->anchor_v += kHalf;
    for (size_t i = 0; i < out->corners.size(); ++i) {
        out->corners[i].u = record->rect.corners[i].u + record->anchor_u;
        out->corners[i].v = record->rect.corners[i].v + record->anchor_v;
    }
}

void CTrackMaterial::TransformUV(TRANSFORM_UV* record, uint32_t time, int count, const int* indices,
                                 const CPointVector* in, CPointVector* out, const KYREL_TEXTURE* texture) const {
    BeginTransform(record, *this, time, texture);
    record->scale_apply = TransformUV_Scale__ArrayIndex;
    record->rotate_apply = TransformUV_Rotate__ArrayIndex;
    record->index_count = count;
    record->indices = indices;
    record->output = out;
    const size_t next = RunOffsetStep(uv_steps, record);
    // Combines the offset and the shift to the centre in one subtraction. A position of 16 with an
    // inverse of 1/64 gives 0.75, so an input of 1 becomes 0.25, the same as the quad's right
    // edge.
    const float offset_u = record->position_u * texture->inverse_width + kHalf;
    const float offset_v = record->position_v * texture->inverse_height + kHalf;
    const bool mirrored_u = texture->left > texture->right;
    const bool mirrored_v = texture->top > texture->bottom;
    for (int i = 0; i < count; ++i) {
        // Only the listed vertices are read and written, at the same index in both arrays, so each
        // must reach up to the largest index. The steps that follow work on the output and leave a
        // separate input untouched.
        const CPointVector& from = in[indices[i]];
        CPointVector& to = out[indices[i]];
        to.x = (mirrored_u ? 1.0f - from.x : from.x) - offset_u;
        to.y = (mirrored_v ? 1.0f - from.y : from.y) - offset_v;
    }
    RunSteps(uv_steps, next, record);
    record->anchor_u += kHalf;
    record->anchor_v += kHalf;
    for (int i = 0; i < count; ++i) {
        CPointVector& to = out[indices[i]];
        to.x += record->anchor_u;
        to.y += record->anchor_v;
    }
}

}  // namespace Quenvaro
