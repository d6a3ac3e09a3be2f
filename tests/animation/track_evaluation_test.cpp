/*
 * Checks what a track yields at a frame: position, scale, rotation, opacity and colour, worked out
 * from the keys or initial values of its channels. The tests fill the channels of a track, call
 * GetKeys or one of its narrower relatives, and compare the result with hand-worked numbers or,
 * for curved paths, with ReferencePath. Results also show in the track's evaluated_keys, which
 * carry over from one call to the next; some tests plant a value there first to see whether it is
 * kept. The last test adds a parent, found through a timeline.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "animation/timeline.h"
#include "animation/track_kinds.h"
#include "foundation/random.h"

namespace Quenvaro {
namespace {

// The channel takes the key over, and the returned pointer stays good only while the key is in it.
// Both handles are always written, so leaving them out gives zero handles and a straight path, not
// the handles a new key starts with.
CKeyPosition* AddPositionKey(CTrack& track, int frame, KeyVector value, KeyVector first_handle = {},
                             KeyVector second_handle = {}) {
    auto key = std::make_unique<CKeyPosition>();
    key->SetFrame(frame);
    key->value = value;
    key->first_handle = first_handle;
    key->second_handle = second_handle;
    return static_cast<CKeyPosition*>(track.PositionChannel()->Add(std::move(key)));
}

CKeyRotation* AddRotationKey(CTrack& track, int frame, double angle, KYREL_QUATERNION q = {0, 0, 0, 1}) {
    auto key = std::make_unique<CKeyRotation>();
    key->SetFrame(frame);
    key->angle = angle;
    key->quaternion = q;
    return static_cast<CKeyRotation*>(track.RotationChannel()->Add(std::move(key)));
}

// The path between two keys, worked out apart from the positioner: the 30 samples of the cubic (as floats)
// and the point at a given share of the polyline's length, found by walking it.
struct ReferencePath {
    std::array<std::array<double, 3>, 30> samples{};
    double length = 0.0;

    // In 2D the path has no depth.
    ReferencePath(const CKeyPosition& a, const CKeyPosition& b, bool is_3d = false) {
        const double depth = is_3d ? 1.0 : 0.0;
        // Everything is measured from the first key, so that key is the origin. Its outgoing
        // handle can be used as it is, while the incoming handle of the second key is relative to
        // that key and needs the end point added.
        const double e[3] = {b.value.x - a.value.x, b.value.y - a.value.y, depth * (b.value.z - a.value.z)};
        const double p1[3] = {a.second_handle.x, a.second_handle.y, depth * a.second_handle.z};
        const double p2[3] = {e[0] + b.first_handle.x, e[1] + b.first_handle.y, e[2] + depth * b.first_handle.z};
        for (int k = 0; k < 30; ++k) {
            // Dividing by 29 puts sample 0 on the first key and sample 29 on the second, which
            // leaves 29 steps between them, numbered 0 to 28.
            const double t = k / 29.0;
            for (int c = 0; c < 3; ++c) {
                // The cubic Bernstein form without its first term: the start point is the origin,
                // so (1 - t)^3 times it is zero.
                const double v = 3 * (1 - t) * (1 - t) * t * p1[c] + 3 * (1 - t) * t * t * p2[c] + t * t * t * e[c];
                samples[static_cast<size_t>(k)][static_cast<size_t>(c)] = static_cast<float>(v);
            }
        }
        for (int k = 0; k < 29; ++k) {
            length += Step(k);
        }
    }

    double Step(int k) const {
        const auto& p = samples[static_cast<size_t>(k)];
        const auto& q = samples[static_cast<size_t>(k) + 1];
        return std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]);
    }

    std::array<double, 3> At(double share) const {
        double left = share * length;
        for (int k = 0; k < 29; ++k) {
            const double step = Step(k);
            // The last step takes whatever is left, so rounding in share * length cannot carry the
            // walk past the end. A step of no length would divide by zero, hence the test on the
            // next line.
            if (left <= step || k == 28) {
                const double w = step > 0 ? left / step : 0.0;
                const auto& p = samples[static_cast<size_t>(k)];
                const auto& q = samples[static_cast<size_t>(k) + 1];
                return {p[0] + w * (q[0] - p[0]), p[1] + w * (q[1] - p[1]), p[2] + w * (q[2] - p[2])};
            }
            left -= step;
        }
        return {};
    }
};

TEST(TrackEvaluation, StraightPositionsAndTheKeyAtAFrame) {
    CTrackEmpty track(nullptr);
    track.PositionChannel()->curved = false;
    AddPositionKey(track, 0, {0, 0, 7});
    AddPositionKey(track, 10, {100, 0, 9});
    AddPositionKey(track, 20, {100, 50, 0});
    struct Case {
        int frame;
        double x, y;
    };
    // Frames 5 and 15 lie halfway between keys, 10 is on a key, and 30 and -3 lie outside and hold
    // the nearest key. Halves are exact in binary, so the checks can ask for equality.
    const Case cases[] = {{5, 50, 0}, {10, 100, 0}, {15, 100, 25}, {30, 100, 50}, {-3, 0, 0}};
    for (const Case& c : cases) {
        const KeyVector& p = track.GetKeys(c.frame, false)->position;
        EXPECT_EQ(p.x, c.x) << c.frame;
        EXPECT_EQ(p.y, c.y) << c.frame;
        EXPECT_EQ(track.current_frame, c.frame);
    }
    // In 2D the depth between two keys keeps what it had; in 3D it is interpolated too.
    track.evaluated_keys.position.z = -1;
    EXPECT_EQ(track.GetKeys(5, false)->position.z, -1.0);
    track.is_3d = true;
    // Halfway between depths 7 and 9.
    EXPECT_EQ(track.GetKeys(5, false)->position.z, 8.0);
}

TEST(TrackEvaluation, ALopsidedCurvedPathIsTravelledInEqualLengthsPerFrame) {
    for (bool is_3d : {false, true}) {
        CTrackEmpty track(nullptr);
        track.is_3d = is_3d;
        // A long outgoing handle and a short incoming one bunch the curve's parameter towards its end.
        const CKeyPosition* a = AddPositionKey(track, 0, {10, 20, 5}, {}, {150, 0, is_3d ? 40.0 : 0.0});
        const CKeyPosition* b = AddPositionKey(track, 30, {110, 70, 25}, {0, -5, 0}, {});
        const ReferencePath path(*a, *b, is_3d);
        for (int frame = 0; frame <= 30; ++frame) {
            const KeyVector& p = track.GetKeys(frame, false)->position;
            // Equal lengths per frame mean that the share of the length is the share of the time:
            // frame 15 of 30 stands for half the path, whatever the curve's shape.
            const auto expected = path.At(frame / 30.0);
            EXPECT_NEAR(p.x, a->value.x + expected[0], 1e-3) << frame;
            EXPECT_NEAR(p.y, a->value.y + expected[1], 1e-3) << frame;
            // In 2D a curve has no depth; on a key the key's own value stands.
            const double depth = frame == 0 ? a->value.z : frame == 30 ? b->value.z : 0.0;
            EXPECT_NEAR(p.z, is_3d ? a->value.z + expected[2] : depth, 1e-3) << frame;
        }
        // The middle frame halves the length, which the middle of the curve's parameter does not.
        const KeyVector& middle = track.GetKeys(15, false)->position;
        const double t = 0.5;
        // In x this gives 56.25 + 37.5 + 12.5 = 106.25, so the parameter's middle would lie at
        // 116.25, already beyond the second key at 110. Half the length comes well before that.
        const double by_parameter = 3 * (1 - t) * (1 - t) * t * 150 + 3 * (1 - t) * t * t * 100 + t * t * t * 100;
        EXPECT_GT(std::fabs(middle.x - (a->value.x + by_parameter)), 5.0);
    }
}

TEST(TrackEvaluation, SegmentsKeepTheirSamplesWhileParticlesMoveBetweenThem) {
    CTrackEmpty track(nullptr);
    const CKeyPosition* a = AddPositionKey(track, 0, {0, 0, 0}, {}, {40, 40, 0});
    const CKeyPosition* b = AddPositionKey(track, 30, {100, 0, 0}, {0, 40, 0}, {0, -60, 0});
    const CKeyPosition* c = AddPositionKey(track, 60, {100, 100, 0}, {30, 0, 0}, {});
    const ReferencePath first(*a, *b);
    const ReferencePath second(*b, *c);
    // Two particles on different segments, each with its own cursor, in turns.
    int cursor_one = 0;
    int cursor_two = 0;
    for (int step = 0; step <= 30; ++step) {
        const KeyVector p1 = *track.GetPositionFromKeys(step, a, b, true, cursor_one);
        // The cursor has to be fetched before the other particle's turn, because the track reports
        // only the one left by its latest call.
        cursor_one = track.GetPositionCursor();
        const KeyVector p2 = *track.GetPositionFromKeys(30 + step, b, c, true, cursor_two);
        cursor_two = track.GetPositionCursor();
        EXPECT_NEAR(p1.x, first.At(step / 30.0)[0], 1e-3);
        // ReferencePath counts from the first key of its segment, so b's y is added. The line
        // above adds nothing, as a lies at 0.
        EXPECT_NEAR(p2.y, b->value.y + second.At(step / 30.0)[1], 1e-3);
        EXPECT_GE(cursor_one, 0);
        // 28 is the last of the 29 steps between 30 samples; a higher cursor would point past the
        // final pair.
        EXPECT_LE(cursor_two, 28);
    }
    // A cursor from outside, however wrong, only moves where the search starts.
    const KeyVector far = *track.GetPositionFromKeys(20, a, b, true, 500);
    const KeyVector near = *track.GetPositionFromKeys(20, a, b, true, -7);
    EXPECT_EQ(far.x, near.x);
    EXPECT_EQ(far.y, near.y);
    EXPECT_LE(track.GetPositionCursor(), 28);
}

TEST(TrackEvaluation, PathsOfNoLengthStayOnTheFirstKey) {
    struct Case {
        KeyVector at;
        bool is_3d;
    };
    // Both keys get the same point and zero handles, so the path has a length of 0 and a share of
    // it cannot be found by division.
    const Case cases[] = {{{5, 5, 5}, false}, {{0, 0, 0}, false}, {{0, 0, 0}, true}, {{-3, 4, 2}, true}};
    for (const Case& c : cases) {
        CTrackEmpty track(nullptr);
        track.is_3d = c.is_3d;
        AddPositionKey(track, 0, c.at);
        AddPositionKey(track, 10, c.at);
        for (int frame : {0, 5, 10}) {
            const KeyVector& p = track.GetKeys(frame, false)->position;
            EXPECT_EQ(p.x, c.at.x);
            EXPECT_EQ(p.y, c.at.y);
            // A curve in 2D has no depth between its keys. With {5, 5, 5}, z is 5 at frames 0 and
            // 10 but 0 at frame 5, while in 3D it stays at the key's z throughout.
            EXPECT_EQ(p.z, c.is_3d || frame != 5 ? c.at.z : 0.0);
        }
    }
    // Two keys on one frame, handed in from outside.
    CTrackEmpty track(nullptr);
    CKeyPosition a;
    CKeyPosition b;
    a.value = {1, 2, 3};
    b.value = {4, 5, 6};
    // Equal frames leave a span of 0 to divide the time by. The first key's value has to come
    // back, on a curved path as on a straight one.
    EXPECT_EQ(track.GetPositionFromKeys(0, &a, &b, true, -1)->x, 1.0);
    EXPECT_EQ(track.GetPositionFromKeys(0, &a, &b, false, -1)->y, 2.0);
}

TEST(TrackEvaluation, SpeedAndConstantModes) {
    CTrackEmpty track(nullptr);
    for (KEY_ARRAY* channel : {track.Channel(kChannelAnchor), track.Channel(kChannelPosition),
                               track.Channel(kChannelScale), track.Channel(kChannelRotation)}) {
        channel->speed_flag = true;
        channel->mode = kChannelModeSpeed;
        channel->initial = {3, 4, 5};
    }
    AddPositionKey(track, 0, {1000, 1000, 1000});  // keys do not count in a mode
    // In speed mode the initial value is multiplied by the second argument: {3, 4, 5} times 2.
    EXPECT_EQ(track.GetKeysAnchor(0, 2.0)->anchor, (KeyVector{6, 8, 10}));
    EXPECT_EQ(track.GetKeysPosition(0, 2.0)->position, (KeyVector{6, 8, 10}));
    // Scale takes x for the three axes here, 3 * 2 = 6, and the angle below likewise comes from x
    // alone.
    EXPECT_EQ(track.GetKeysScale(0, 2.0)->scale, (KeyVector{6, 6, 6}));
    EXPECT_EQ(track.GetKeysRotation(0, 2.0)->angle, 6.0);

    // The flag and the initial {3, 4, 5} are still set, so the neutral values below show that
    // constant mode uses neither them nor the key. The unknown modes 7 and -1 must end the same
    // way.
    for (int mode : {static_cast<int>(kChannelModeConstant), 7, -1}) {
        for (int number = 0; number < 4; ++number) {
            track.Channel(number)->mode = mode;
        }
        const TRACK_KEYS& keys = *track.GetKeys(50, false);
        EXPECT_EQ(keys.anchor, (KeyVector{})) << mode;
        EXPECT_EQ(keys.position, (KeyVector{})) << mode;
        EXPECT_EQ(keys.scale, (KeyVector{100, 100, 100})) << mode;
        EXPECT_EQ(keys.angle, 0.0) << mode;
        EXPECT_EQ(keys.quaternion.w, 1.0f) << mode;
    }
    // Without the flag, the mode is not looked at.
    track.PositionChannel()->speed_flag = false;
    // The position channel still has mode -1 from the loop, yet its key at frame 0 counts again.
    EXPECT_EQ(track.GetKeysPosition(0, 2.0)->position.x, 1000.0);
}

TEST(TrackEvaluation, ScaleIsCompletedByItsFieldCount) {
    CTrackEmpty track(nullptr);
    for (int frame : {0, 10}) {
        auto key = std::make_unique<CKeyScale>();
        key->SetFrame(frame);
        key->value = frame == 0 ? KeyVector{50, 80, 1} : KeyVector{150, 120, 2};
        track.ScaleChannel()->Add(std::move(key));
    }
    struct Case {
        int fields;
        KeyVector scale;
    };
    // At frame 5, x is halfway from 50 to 150 and y halfway from 80 to 120, so both are 100. Only
    // z tells the cases apart: with three fields in 2D it keeps the planted 55, with fewer it is
    // filled in.
    const Case cases[] = {{1, {100, 100, 100}}, {2, {100, 100, 100}}, {3, {100, 100, 55}}};
    for (const Case& c : cases) {
        track.ScaleChannel()->field_count = c.fields;
        track.evaluated_keys.scale.z = 55;
        EXPECT_EQ(track.GetKeys(5, false)->scale, c.scale) << c.fields;
    }
    track.ScaleChannel()->field_count = 1;
    // At frame 0 the key holds {50, 80, 1}. With one field, x stands for the other two axes; the
    // 100s above could not show this, since x and y were equal there.
    EXPECT_EQ(track.GetKeys(0, false)->scale, (KeyVector{50, 50, 50}));
}

TEST(TrackEvaluation, OpacityAndColour) {
    CTrackEmpty track(nullptr);
    EXPECT_EQ(track.GetKeys(0, false)->opacity, 100.0);
    EXPECT_EQ(track.evaluated_keys.colour, 16777215);

    for (int frame : {0, 2}) {
        auto key = std::make_unique<CKeyOpacity>();
        key->SetFrame(frame);
        key->opacity = frame == 0 ? 20 : 60;
        key->colour = frame == 0 ? 0x000010 : 0xFF0020;
        track.OpacityChannel()->Add(std::move(key));
    }
    const TRACK_KEYS& keys = *track.GetKeys(1, false);
    EXPECT_EQ(keys.opacity, 40.0);
    // Each byte of the colour is blended apart: 00 and FF give 7F, with the half dropped, and 10
    // and 20 give 18. Blending the whole number would spill red into green and give 0x7F8018.
    EXPECT_EQ(keys.colour, 0x7F0018);
    EXPECT_EQ(track.GetKeys(9, false)->colour, 0xFF0020);
}

TEST(TrackEvaluation, RotationKeysFrom350To370PassThrough360) {
    CTrackEmpty track(nullptr);
    AddRotationKey(track, 0, 350);
    AddRotationKey(track, 20, 370);
    double previous = 340;
    for (int frame = 0; frame <= 20; ++frame) {
        const double angle = track.GetKeys(frame, false)->angle;
        // 20 degrees in 20 frames is one degree per frame. If 370 were folded to 10, the angle
        // would run backwards from 350.
        EXPECT_EQ(angle, 350.0 + frame);
        EXPECT_GT(angle, previous);
        previous = angle;
    }
    EXPECT_EQ(track.GetKeys(10, false)->angle, 360.0);
}

TEST(TrackEvaluation, OrientationsTurnAndSpinTheirWholeTurns) {
    const float s = std::sqrt(0.5f);
    struct Case {
        double first_angle, second_angle;
        double angle;               // at the middle frame
        double quaternion_degrees;  // the turn about z at the middle frame
    };
    // From no turn to a quarter turn about z in 20 frames, with 0 or 1 whole turns on the way.
    const Case cases[] = {{0, 0, 0, 45}, {0, 360, 225, 225}};
    for (const Case& c : cases) {
        CTrackEmpty track(nullptr);
        track.is_3d = true;
        AddRotationKey(track, 0, c.first_angle);
        AddRotationKey(track, 20, c.second_angle, {0, 0, s, s});
        const TRACK_KEYS& keys = *track.GetKeys(10, false);
        EXPECT_NEAR(keys.angle, c.angle, 1e-3);
        // A quaternion holds half the turn, so the division by 360 both halves the degrees and
        // turns them into radians: 45 degrees become 22.5, and 225 become 112.5.
        const double half = c.quaternion_degrees * std::numbers::pi / 360;
        EXPECT_NEAR(keys.quaternion.z, std::sin(half), 1e-5) << c.second_angle;
        EXPECT_NEAR(keys.quaternion.w, std::cos(half), 1e-5) << c.second_angle;
    }
}

TEST(TrackEvaluation, EqualOrientationsSpinRepeatablyAndLeaveTheGeneratorAlone) {
    CTrackEmpty track(nullptr);
    track.is_3d = true;
    AddRotationKey(track, 0, 0);
    AddRotationKey(track, 20, 720);
    // A known index makes any draw from the shared generator visible at the check below. Two equal
    // orientations define no axis between them, so an axis must be chosen, and chosen alike on
    // each call.
    SetRndIndex(1234);
    EXPECT_EQ(track.GetKeys(0, false)->angle, 0.0);
    EXPECT_EQ(track.GetKeys(10, false)->angle, 360.0);
    // Kept as a copy, because the next GetKeys writes evaluated_keys again.
    const KYREL_QUATERNION first = track.evaluated_keys.quaternion;
    EXPECT_EQ(track.GetKeys(10, false)->quaternion.x, first.x);
    EXPECT_EQ(track.evaluated_keys.quaternion.w, first.w);
    EXPECT_EQ(GetRndIndex(), 1234u);
    // Halfway through the first turn the orientation is away from the key's.
    track.GetKeys(5, false);
    // Frame 5 of 20 is a quarter of 720 degrees, a half turn, for which w is the cosine of 90
    // degrees and so near 0; the keys have w = 1.
    EXPECT_LT(std::fabs(track.evaluated_keys.quaternion.w), 0.9f);
}

TEST(TrackEvaluation, MalformedOrientationsGiveNumbers) {
    // The dot products of these pairs are 4, 0, just over 4, -1 and just over 1. An arc cosine
    // outside -1 to 1 is not a number, and a length of 0 cannot be divided by, so plain
    // interpolation would fail on several of them.
    const KYREL_QUATERNION odd[][2] = {
        {{0, 0, 0, 2}, {0, 0, 0, 2}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{1, 1, 1, 1}, {1, 1, 1, 1.0001f}},
        {{0, 0, 0, 1}, {0, 0, 0, -1}},
        {{0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.50001f}},
    };
    for (const auto& pair : odd) {
        // No whole turn, three forwards and two backwards.
        for (double second_angle : {0.0, 1080.0, -720.0}) {
            CTrackEmpty track(nullptr);
            track.is_3d = true;
            AddRotationKey(track, 0, 0, pair[0]);
            AddRotationKey(track, 30, second_angle, pair[1]);
            for (int frame = 0; frame <= 30; frame += 3) {
                const TRACK_KEYS& keys = *track.GetKeys(frame, false);
                ASSERT_TRUE(std::isfinite(keys.angle));
                ASSERT_TRUE(std::isfinite(keys.quaternion.x) && std::isfinite(keys.quaternion.y) &&
                            std::isfinite(keys.quaternion.z) && std::isfinite(keys.quaternion.w))
                    << pair[0].w << " " << second_angle << " " << frame;
            }
        }
    }
}

TEST(TrackEvaluation, AParentAddsItsPlaceAndMultipliesItsScale) {
    // Declared first, so that it outlives the tracks, which hold a pointer to it and are destroyed
    // before it.
    CTimeline timeline;
    CTrackEmpty parent(&timeline);
    CTrackEmpty child(&timeline);
    timeline.AddTrack(&parent, -1);
    timeline.AddTrack(&child, -1);
    parent.PositionChannel()->initial = {10, 20, 30};
    parent.RotationChannel()->initial.x = 30;
    child.PositionChannel()->initial = {1, 2, 3};
    child.RotationChannel()->initial.x = 5;

    // Copied rather than referenced, so that later calls on the child cannot change it.
    const TRACK_KEYS alone = *child.GetKeys(4, false);
    EXPECT_EQ(child.GetKeys(4, true)->position.x, alone.position.x);  // no parent yet
    child.parent_id = parent.track_id;
    const TRACK_KEYS& keys = *child.GetKeys(4, true);
    // x and y are sums, 10 + 1 and 20 + 2. In 2D the parent's depth of 30 is left out, so z stays
    // 3.
    EXPECT_EQ(keys.position, (KeyVector{11, 22, 3}));
    // The percentages are multiplied as they stand, 100 * 100, without dividing by 100 again; z is
    // not multiplied in 2D.
    EXPECT_EQ(keys.scale.x, 10000.0);
    EXPECT_EQ(keys.scale.z, 100.0);
    EXPECT_EQ(keys.angle, 35.0);
    // Asking without the parent gives the child's own 1 again, so adding the parent did not write
    // into the child's channel.
    EXPECT_EQ(child.GetKeys(4, false)->position.x, 1.0);
}

}  // namespace
}  // namespace Quenvaro
