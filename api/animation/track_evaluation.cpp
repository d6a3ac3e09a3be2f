/*
 * Works out a track's channels at a frame and writes them into evaluated_keys, the one buffer
 * behind every result here, so a result has to be read or copied before the next evaluation. Each
 * transform channel but opacity follows its mode: interpolated keys, the initial value times time,
 * or a value without effect. GetKeys turns the frame into time, evaluates the parent first, then
 * its own channels, and combines the two at the end. Curved positions go through cached
 * positioners, one for each path segment.
 */
#include <cmath>

#include "animation/timeline.h"
#include "animation/track.h"
#include "foundation/matrix.h"
#include "foundation/numeric.h"
#include "foundation/random.h"

namespace Quenvaro {

namespace {

/// Below this many degrees between two orientations their keys count as one orientation.
constexpr float kSameOrientationDegrees = 0.02f;
/// Turns drawn in search of an axis before a spin between equal orientations is given up.
constexpr int kSpinAxisAttempts = 16;
constexpr float kHalfTurnDegrees = 180.0f;
constexpr double kUnscaled = 100.0;
/// Curved segments kept per track, enough for every segment of the paths tracks carry.
constexpr size_t kMaxSegments = 64;
constexpr int kColourByteBits = 8;
constexpr int kColourByteMask = 0xFF;

enum class ModeAnswer { kKeys, kSpeed, kNeutral };

ModeAnswer ModeOf(const KEY_ARRAY& channel) {
    if (!channel.speed_flag || channel.mode == kChannelModeKeys) {
        return ModeAnswer::kKeys;
    }
    return channel.mode == kChannelModeSpeed ? ModeAnswer::kSpeed : ModeAnswer::kNeutral;
}

// f1 and f2 must differ, or this divides by zero; the callers pass keys on either side of the
// frame. From 10 at frame 0 to 20 at frame 10, frame 3 gives 13. The frames become double before
// they are subtracted, so far-apart ones cannot overflow an int.
double Interpolate(double a, double b, int f1, int f2, int f) {
    return a + (b - a) / (static_cast<double>(f2) - f1) * (static_cast<double>(f) - f1);
}

KeyVector Times(double time, const KeyVector& v) {
    return {time * v.x, time * v.y, time * v.z};
}

// u may lie outside 0 to 1: InterpolateOrientation uses that to carry on past the second
// orientation for extra turns. q2 comes by value because it may be negated.
KYREL_QUATERNION Slerp(const KYREL_QUATERNION& q1, KYREL_QUATERNION q2, float u) {
    float d = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    // A quaternion and its negative are the same orientation, so flipping q2 picks the shorter of
    // the two arcs.
    if (d < 0.0f) {
        d = -d;
        q2 = {-q2.x, -q2.y, -q2.z, -q2.w};
    }
    // Keys that are not quite unit quaternions give a d past 1, and equal ones no angle to divide by.
    if (!(d < 1.0f)) {
        d = 1.0f;
    }
    const double omega = std::acos(static_cast<double>(d));
    const double sine = std::sin(omega);
    if (sine == 0.0) {
        return q1;
    }
    const double a = std::sin((1.0 - u) * omega) / sine;
    const double b = std::sin(u * omega) / sine;
    return {static_cast<float>(q1.x * a + q2.x * b), static_cast<float>(q1.y * a + q2.y * b),
            static_cast<float>(q1.z * a + q2.z * b), static_cast<float>(q1.w * a + q2.w * b)};
}

double WholeTurns(int turns) {
    return static_cast<double>(kDegreesPerTurn) * turns;
}

// Two keys in quaternion mode: the orientation turns from the first key's to the second's, and spins the
// whole turns between their turn counts on the way.
void InterpolateOrientation(TRACK_KEYS& keys, const CKeyRotation& first, const CKeyRotation& second, int frame) {
    const int turns = first.GetNumber();
    const int extra_turns = second.GetNumber() - turns;
    const double f1 = first.GetFrame();
    const auto t = static_cast<float>(frame - f1) / static_cast<float>(second.GetFrame() - f1);
    KYREL_QUATERNION q1 = first.quaternion;
    KYREL_QUATERNION q2 = second.quaternion;
    const auto theta = static_cast<float>(KyrelQuaternionAngleOfRotation(&q1, &q2));

    if (theta >= kSameOrientationDegrees) {
        const float steps = kHalfTurnDegrees / theta;
        // At u = 1 the second key's orientation is reached, and each extra turn adds or takes away
        // one lot of steps. Both branches equal 1 + extra_turns * steps: with theta 60, steps is
        // 3, so 2 extra turns give a span of 7 and -1 gives -2. No extra turns give 1, a plain
        // slerp.
        const float span = extra_turns >= 0
                               ? static_cast<float>(extra_turns) * kHalfTurnDegrees / theta + 1.0f
                               : static_cast<float>(extra_turns + 1) * steps - (kHalfTurnDegrees - theta) / theta;
        const float u = t * span;
        keys.quaternion = Slerp(q1, q2, u);
        if (extra_turns == 0) {
            keys.angle = WholeTurns(turns);
        } else {
            double w = static_cast<double>(u / steps) + turns;
            if (w < 0.0) {
                // Below zero the value moves down one turn, so that its whole part is the turn it
                // lies in: -0.25 becomes -1.25, which truncates to -1 and not to 0.
                w -= 1.0;
            }
            keys.angle = static_cast<double>(kDegreesPerTurn) * w;
        }
        return;
    }
    if (extra_turns == 0) {
        keys.quaternion = q1;
        keys.angle = WholeTurns(turns);
        return;
    }

    // Equal orientations give no axis to spin about, so one is drawn: from a seed made of the key's frame and
    // the turn reached, which keeps the spin of each turn the same on every evaluation, and without
    // disturbing the sequence of draws of everything else.
    const int turn_reached = TruncateToInt(t * static_cast<float>(extra_turns));
    const unsigned int saved_state = GetRndIndex();
    // With 3 extra turns and t at 0.5, turn_reached is 1, so a first key on frame 10 seeds with
    // 11. Unsigned addition lets negative frames and turns wrap without overflow.
    SetRndIndex(static_cast<unsigned int>(first.GetFrame()) + static_cast<unsigned int>(turn_reached));
    KYREL_QUATERNION spun = q2;
    double spun_theta = 0.0;
    for (int attempt = 0; attempt < kSpinAxisAttempts && !(spun_theta > 0.0); ++attempt) {
        // One draw in each statement, x then y then z, fixes the order of the draws; as arguments
        // of one call their order would be open and the axis could change.
        const float about_x = GetRndFloat(-kHalfTurnDegrees, kHalfTurnDegrees);
        KyrelQuaternionRotateOnAngle(&spun, about_x, kRotateAboutX);
        const float about_y = GetRndFloat(-kHalfTurnDegrees, kHalfTurnDegrees);
        KyrelQuaternionRotateOnAngle(&spun, about_y, kRotateAboutY);
        const float about_z = GetRndFloat(-kHalfTurnDegrees, kHalfTurnDegrees);
        KyrelQuaternionRotateOnAngle(&spun, about_z, kRotateAboutZ);
        spun_theta = KyrelQuaternionAngleOfRotation(&q1, &spun);
    }
    SetRndIndex(saved_state);
    if (spun_theta > 0.0) {
        const auto final_theta = static_cast<float>(spun_theta);
        // There is no + 1 as in span above, because the second key has the first one's
        // orientation. With 2 extra turns and a final_theta of 90, u runs from 0 to 4.
        const float u = t * (static_cast<float>(extra_turns) * kHalfTurnDegrees / final_theta);
        keys.quaternion = Slerp(q1, spun, u);
    } else {
        keys.quaternion = q1;
    }
    keys.angle = WholeTurns(turns + turn_reached);
}

}  // namespace

void CTrack::GetInterpolationKeys(int frame, const KEY_ARRAY* channel, CKey** first, CKey** second) const {
    *first = nullptr;
    *second = nullptr;
    if (channel == nullptr) {
        return;
    }
    // With keys on frames 10 and 20, frame 15 gives both, frame 20 the later one alone and frame 5
    // the earlier one alone. Callers read a null first as a channel without keys and a null second
    // as a value to hold.
    int before = -1;
    int at = -1;
    int after = -1;
    channel->GetKeyNavigationStateByFrame(frame, before, at, after);
    if (at != -1) {
        *first = channel->GetKeyAt(at);
    } else if (before != -1) {
        *first = channel->GetKeyAt(before);
        *second = channel->GetKeyAt(after);
    } else {
        *first = channel->GetKeyAt(after);
    }
}

TRACK_KEYS* CTrack::GetKeysAnchor(int frame, double time) {
    current_frame = frame;
    KeyVector& anchor = evaluated_keys.anchor;
    switch (ModeOf(*anchor_)) {
        case ModeAnswer::kSpeed:
            anchor = Times(time, anchor_->initial);
            return &evaluated_keys;
        case ModeAnswer::kNeutral:
            anchor = {};
            return &evaluated_keys;
        case ModeAnswer::kKeys:
            break;
    }
    CKey* first = nullptr;
    CKey* second = nullptr;
    GetInterpolationKeys(frame, anchor_, &first, &second);
    if (first == nullptr) {
        anchor = anchor_->initial;
        return &evaluated_keys;
    }
    const KeyVector& a = static_cast<CKeyAnchor*>(first)->value;
    if (second == nullptr) {
        anchor.x = a.x;
        anchor.y = a.y;
        if (is_3d) {
            anchor.z = a.z;
        }
        return &evaluated_keys;
    }
    const KeyVector& b = static_cast<CKeyAnchor*>(second)->value;
    const int f1 = first->GetFrame();
    const int f2 = second->GetFrame();
    anchor.x = Interpolate(a.x, b.x, f1, f2, frame);
    anchor.y = Interpolate(a.y, b.y, f1, f2, frame);
    if (is_3d) {
        anchor.z = Interpolate(a.z, b.z, f1, f2, frame);
    }
    return &evaluated_keys;
}

TRACK_KEYS* CTrack::GetKeysPosition(int frame, double time) {
    current_frame = frame;
    switch (ModeOf(*position_)) {
        case ModeAnswer::kSpeed:
            evaluated_keys.position = Times(time, position_->initial);
            return &evaluated_keys;
        case ModeAnswer::kNeutral:
            evaluated_keys.position = {};
            return &evaluated_keys;
        case ModeAnswer::kKeys:
            break;
    }
    CKey* first = nullptr;
    CKey* second = nullptr;
    GetInterpolationKeys(frame, position_, &first, &second);
    GetPositionFromKeys(frame, static_cast<CKeyPosition*>(first), static_cast<CKeyPosition*>(second), position_->curved,
                        -1);
    return &evaluated_keys;
}

// Looks at neither the channel's mode nor current_frame, so a caller that found its own pair of
// keys can use it directly. The pointer returned is into evaluated_keys.
KeyVector* CTrack::GetPositionFromKeys(int frame, const CKeyPosition* first, const CKeyPosition* second, bool curved,
                                       int cursor) {
    KeyVector& position = evaluated_keys.position;
    if (first == nullptr) {
        position = position_->initial;
        return &position;
    }
    // Two keys on one frame enclose no time to travel in.
    if (second == nullptr || second->GetFrame() == first->GetFrame()) {
        position = first->value;
        return &position;
    }
    if (curved) {
        CBezierPositioner& positioner = PositionerFor(first);
        if (cursor != -1) {
            positioner.SetCursor(cursor);
        }
        BEZIER_DATA data;
        data.first = first;
        data.second = second;
        data.frame = frame;
        data.is_3d = is_3d;
        data.curved_coef = curved_coef;
        positioner.GetPosition(&data);
        position = {data.x, data.y, data.z};
        return &position;
    }
    const int f1 = first->GetFrame();
    const int f2 = second->GetFrame();
    position.x = Interpolate(first->value.x, second->value.x, f1, f2, frame);
    position.y = Interpolate(first->value.y, second->value.y, f1, f2, frame);
    if (is_3d) {
        position.z = Interpolate(first->value.z, second->value.z, f1, f2, frame);
    }
    return &position;
}

// Tries the segment used last, then the other kept ones, and only then makes or takes over one,
// since frames played in order tend to stay in one segment.
CBezierPositioner& CTrack::PositionerFor(const CKeyPosition* first) {
    if (last_segment_ < segments_.size() && segments_[last_segment_]->first == first) {
        return segments_[last_segment_]->positioner;
    }
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (segments_[i]->first == first) {
            last_segment_ = i;
            return segments_[i]->positioner;
        }
    }
    if (segments_.size() < kMaxSegments) {
        // Held through unique_ptr, so growing the vector moves no positioner and a reference
        // returned earlier stays good.
        segments_.push_back(std::make_unique<Segment>());
        last_segment_ = segments_.size() - 1;
    } else {
        // A segment taken over keeps its samples until its positioner finds that they are for other keys.
        last_segment_ = next_replaced_segment_;
        // Slots are taken over in turn: the 65th segment goes to slot 0, the 66th to slot 1, and
        // after slot 63 it is slot 0 again.
        next_replaced_segment_ = (next_replaced_segment_ + 1) % kMaxSegments;
    }
    segments_[last_segment_]->first = first;
    return segments_[last_segment_]->positioner;
}

// Belongs to the segment chosen last, so read it straight after the position call it concerns.
// Before the first curved position it is 0, and SetPositionCursor then does nothing.
int CTrack::GetPositionCursor() const {
    return last_segment_ < segments_.size() ? segments_[last_segment_]->positioner.GetCursor() : 0;
}

void CTrack::SetPositionCursor(int cursor) {
    if (last_segment_ < segments_.size()) {
        segments_[last_segment_]->positioner.SetCursor(cursor);
    }
}

TRACK_KEYS* CTrack::GetKeysScale(int frame, double time) {
    current_frame = frame;
    KeyVector& scale = evaluated_keys.scale;
    switch (ModeOf(*scale_)) {
        case ModeAnswer::kSpeed:
            // Leaves the switch rather than the method, so the correction by field count below
            // still applies.
            scale.x = time * scale_->initial.x;
            break;
        case ModeAnswer::kNeutral:
            scale = {kUnscaled, kUnscaled, kUnscaled};
            return &evaluated_keys;
        case ModeAnswer::kKeys: {
            CKey* first = nullptr;
            CKey* second = nullptr;
            GetInterpolationKeys(frame, scale_, &first, &second);
            if (first == nullptr) {
                scale = scale_->initial;
            } else if (second == nullptr) {
                scale = static_cast<CKeyAnchor*>(first)->value;
            } else {
                const KeyVector& a = static_cast<CKeyAnchor*>(first)->value;
                const KeyVector& b = static_cast<CKeyAnchor*>(second)->value;
                scale.x = Interpolate(a.x, b.x, first->GetFrame(), second->GetFrame(), frame);
                scale.y = Interpolate(a.y, b.y, first->GetFrame(), second->GetFrame(), frame);
            }
            break;
        }
    }
    const int fields = scale_->field_count;
    // The field count picks a correction from the table; 0, a negative count or one past the end
    // leaves the scale as computed.
    if (fields > 0 && static_cast<size_t>(fields) < function_correct_scale.size()) {
        function_correct_scale[static_cast<size_t>(fields)](&evaluated_keys);
    }
    return &evaluated_keys;
}

TRACK_KEYS* CTrack::GetKeysRotation(int frame, double time) {
    current_frame = frame;
    TRACK_KEYS& keys = evaluated_keys;
    // Both are reset first, because the branches below set only what they use: a 2D track writes
    // the angle alone and must not return an old orientation.
    keys.angle = 0.0;
    keys.quaternion = kIdentityQuaternion;
    switch (ModeOf(*rotation_)) {
        case ModeAnswer::kSpeed:
            keys.angle = time * rotation_->initial.x;
            return &keys;
        case ModeAnswer::kNeutral:
            return &keys;
        case ModeAnswer::kKeys:
            break;
    }
    const bool quaternion_mode = IsQuaternion();
    CKey* first = nullptr;
    CKey* second = nullptr;
    GetInterpolationKeys(frame, rotation_, &first, &second);
    if (first == nullptr) {
        if (quaternion_mode) {
            keys.quaternion = rotation_->initial_quaternion;
            // In quaternion mode the angle carries whole turns only, the rest being in the
            // orientation: a turn count of 1 gives 360.
            keys.angle = WholeTurns(rotation_->GetInitNumber());
        } else {
            keys.angle = rotation_->initial.x;
        }
        return &keys;
    }
    const auto& a = *static_cast<CKeyRotation*>(first);
    if (second == nullptr) {
        if (quaternion_mode) {
            keys.quaternion = a.quaternion;
            keys.angle = WholeTurns(a.GetNumber());
        } else {
            keys.angle = WholeTurns(a.GetNumber()) + a.GetAngle();
        }
        return &keys;
    }
    const auto& b = *static_cast<CKeyRotation*>(second);
    if (quaternion_mode) {
        InterpolateOrientation(keys, a, b, frame);
    } else {
        // Turn counts are part of the angles, so from 350 degrees to one turn and 10 the rotation
        // runs on from 350 to 370, with 360 halfway, and not back through 340 degrees.
        const double a1 = WholeTurns(a.GetNumber()) + a.GetAngle();
        const double a2 = WholeTurns(b.GetNumber()) + b.GetAngle();
        keys.angle = Interpolate(a1, a2, a.GetFrame(), b.GetFrame(), frame);
    }
    return &keys;
}

TRACK_KEYS* CTrack::GetKeys(int frame, bool with_parent) {
    const double time =
        timeline_ != nullptr ? timeline_->VideoFrameToFrame(frame) : frame * (1.0 / CTimeline::kDefaultFrameRate);
    TRACK_KEYS& keys = evaluated_keys;
    keys.angle = 0.0;
    keys.quaternion = kIdentityQuaternion;

    CTrack* parent = with_parent ? GetParent() : nullptr;
    KeyVector parent_position;
    KeyVector parent_scale;
    double parent_angle = 0.0;
    // One level only: the parent's own parent is not asked, and the parent's anchor, opacity and
    // colour play no part. This overwrites the parent's evaluated_keys and current_frame, so
    // pointers got from it earlier now show this frame.
    if (parent != nullptr) {
        parent->GetKeysPosition(frame, time);
        parent->GetKeysScale(frame, time);
        parent->GetKeysRotation(frame, time);
        parent_position = parent->evaluated_keys.position;
        parent_scale = parent->evaluated_keys.scale;
        parent_angle = parent->evaluated_keys.angle;
    }

    GetKeysAnchor(frame, time);
    GetKeysPosition(frame, time);
    GetKeysScale(frame, time);
    GetKeysRotation(frame, time);
    current_frame = frame;

    CKey* first = nullptr;
    CKey* second = nullptr;
    GetInterpolationKeys(frame, opacity_, &first, &second);
    if (first == nullptr) {
        keys.opacity = opacity_->initial.x;
        keys.colour = TruncateToInt(opacity_->initial.y);
    } else if (second == nullptr) {
        const auto& a = *static_cast<CKeyOpacity*>(first);
        keys.opacity = a.opacity;
        keys.colour = a.colour;
    } else {
        const auto& a = *static_cast<CKeyOpacity*>(first);
        const auto& b = *static_cast<CKeyOpacity*>(second);
        const int f1 = a.GetFrame();
        const int f2 = b.GetFrame();
        keys.opacity = Interpolate(a.opacity, b.opacity, f1, f2, frame);
        int colour = 0;
        // Each of the three low bytes is interpolated by itself, so none carries into its
        // neighbour: halfway from 0xFF0000 to 0x0000FF is 0x7F007F, 127.5 being cut to 127. Bits
        // above these are dropped.
        for (int byte = 2; byte >= 0; --byte) {
            const int shift = byte * kColourByteBits;
            const int c1 = (a.colour >> shift) & kColourByteMask;
            const int c2 = (b.colour >> shift) & kColourByteMask;
            const int c = TruncateToInt(Interpolate(c1, c2, f1, f2, frame)) & kColourByteMask;
            colour += c << shift;
        }
        keys.colour = colour;
    }

    if (parent != nullptr) {
        // Scales multiply as they stand, per cent by per cent.
        keys.position.x += parent_position.x;
        keys.position.y += parent_position.y;
        // The product is not brought back to per cent: 50 under a parent at 200 gives 10000, so
        // readers must allow for it when a parent took part.
        keys.scale.x *= parent_scale.x;
        keys.scale.y *= parent_scale.y;
        // Only the angle is passed down. The parent's quaternion is not used, and its turn does
        // not swing the child's position about it.
        keys.angle += parent_angle;
    }
    return &keys;
}

}  // namespace Quenvaro
