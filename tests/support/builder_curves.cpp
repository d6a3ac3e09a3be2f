// Curves, key arrays, property trees and tracks.

#include "support/effect_builder.h"

namespace Quenvaro::testing {

namespace {

// The version that first stores each of a curve's trailing settings.
constexpr uint32_t kCurveMaxYFrom = 2;
constexpr uint32_t kCurveEditorFrom = 3;
// Settings from here on are written after the first line's points, while the two gated by the
// earlier versions come before them.
constexpr uint32_t kCurveFirstSettingFrom = 4;
constexpr uint32_t kCurveSecondSettingFrom = 5;
constexpr uint32_t kCurveBaseFrom = 6;
constexpr uint32_t kCurveHalvesFrom = 7;
constexpr uint32_t kCurveXScaleFrom = 8;
constexpr uint32_t kCurveLastFlagFrom = 9;
constexpr uint32_t kCurveLastSettingFrom = 10;

// A coefficient curve stores y as 1600 plus 100 times the factor, and its base is the same 1600
// with the opposite sign.
constexpr int kCoefBase = -1600;
constexpr float kCoefZero = 1600.0f;
constexpr float kPerCent = 100.0f;

// Defined by exclusion, so a new curve kind counts as an interval, and gets a second line and an
// activity value, unless it is added here.
bool IsInterval(CurveKind kind) {
    return kind != CurveKind::kPlain && kind != CurveKind::kCoef;
}
bool HasLines(CurveKind kind) {
    return kind == CurveKind::kLines || kind == CurveKind::kLinesCoef;
}

// Kinds with a line list have at least two lines, because WriteCurve writes the second one for
// them in any case: a line_count of 0 gives 2, and 5 stays 5.
int LineCount(const CurveRecord& curve) {
    if (HasLines(curve.kind)) {
        return curve.line_count < 2 ? 2 : curve.line_count;
    }
    return IsInterval(curve.kind) ? 2 : 1;
}

// A line that was never filled reads as empty, so it is written as a point count of 0 instead of
// failing. The empty vector is static because a reference to it is returned. The index must not be
// negative; callers pass 0, 1 or a loop value from 2 up.
const std::vector<CurvePoint>& LineOf(const CurveRecord& curve, int line) {
    static const std::vector<CurvePoint> kEmpty;
    return line < static_cast<int>(curve.lines.size()) ? curve.lines[static_cast<size_t>(line)] : kEmpty;
}

// The oldest point: x, y and the selection, nothing else.
void WriteShortPoint(ByteWriter& out, const CurvePoint& point) {
    out.F32(point.x).F32(point.y).Bool(point.selected);
}

void WritePoints(ByteWriter& out, const std::vector<CurvePoint>& points, bool short_form) {
    out.I32(static_cast<int32_t>(points.size()));
    for (const CurvePoint& point : points) {
        if (short_form) {
            WriteShortPoint(out, point);
        } else {
            WritePointSet(out, point);
        }
    }
}

// Writes the part shared by all key types, then a payload chosen by type. The key itself carries
// no type tag, so the type passed here has to be the one WriteKeyArray put in the array's header.
void WriteKey(ByteWriter& out, const KeyRecord& key, int type) {
    out.U32(key.flags).I32(key.frame).F64(key.offset).Bool(key.selected);
    switch (type) {
        case kKeyRotation:
        case kKeyWindDirection:
            out.F64(key.angle);
            for (float component : key.quaternion) {
                out.F32(component);
            }
            break;
        case kKeyOpacity:
            out.F64(key.opacity).I32(key.colour);
            break;
        // Mask shape keys end after the shared part.
        case kKeyMaskShape:
            break;
        default:
            for (double value : key.xyz) {
                out.F64(value);
            }
            // Position keys carry two handles and a flag after their xyz values; the other types
            // that reach this branch stop at xyz.
            if (type == kKeyPosition) {
                for (double value : key.first_handle) {
                    out.F64(value);
                }
                for (double value : key.second_handle) {
                    out.F64(value);
                }
                out.Bool(key.position_flag);
            }
            break;
    }
}

void WriteProperty(ByteWriter& out, const PropertyRecord& property) {
    out.I32(property.kind_value).Text(property.name).Bool(property.flag);
    out.I32(static_cast<int32_t>(property.arrays.size()));
    for (const KeyArrayRecord& array : property.arrays) {
        WriteKeyArray(out, array);
    }
}

// Tag that WriteTrack puts before the sub type of each group.
constexpr int kNodeGroup = 1;

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Curves.

CurveRecord::CurveRecord(CurveKind curve_kind) : kind(curve_kind) {
    // Only kCoef gets this base. A kLinesCoef curve keeps the record's default unless Base() is
    // called.
    if (kind == CurveKind::kCoef) {
        base_value = kCoefBase;
    }
}

// Gives every line that LineCount reports one point at x = 0. If line_count is raised afterwards,
// the added lines have no points and are written empty.
CurveRecord CurveRecord::Constant(CurveKind kind, float y) {
    CurveRecord curve(kind);
    curve.lines.assign(static_cast<size_t>(LineCount(curve)), {CurvePoint{0.0f, y}});
    return curve;
}

CurveRecord CurveRecord::Plain(std::initializer_list<CurvePoint> points) {
    CurveRecord curve(CurveKind::kPlain);
    curve.lines = {std::vector<CurvePoint>(points)};
    return curve;
}

// Takes a factor, not a y value: 0 is stored as 1600, 0.5 as 1650 and 1 as 1700.
CurveRecord CurveRecord::Coef(float factor) {
    return Constant(CurveKind::kCoef, kCoefZero + factor * kPerCent);
}

// One point for each line. Activity is 1 when both values are equal and 3 when they differ, so
// Interval(5, 5) gives 1 and Interval(5, 8) gives 3.
CurveRecord CurveRecord::Interval(float low, float high) {
    CurveRecord curve(CurveKind::kInterval);
    curve.lines = {{CurvePoint{0.0f, low}}, {CurvePoint{0.0f, high}}};
    curve.activity = low == high ? 1 : 3;
    return curve;
}

// Activity comes from low_y and high_y through Interval, not from the limits: MinMax(0, 100, 20,
// 20) still has activity 1. The limits are stored as given, and the points are not clamped to
// them.
CurveRecord CurveRecord::MinMax(float min_value, float max_value, float low_y, float high_y) {
    CurveRecord curve = Interval(low_y, high_y);
    curve.kind = CurveKind::kMinMax;
    curve.min = min_value;
    curve.max = max_value;
    return curve;
}

// Here y is stored as passed, unlike in Coef, which converts a factor first.
CurveRecord CurveRecord::LinesCoef(float y) {
    CurveRecord curve = Constant(CurveKind::kLinesCoef, y);
    curve.activity = 1;
    return curve;
}

CurveRecord& CurveRecord::Version(uint32_t value) {
    version = value;
    return *this;
}

// Grows the list when needed and leaves skipped lines empty: Line(3, ...) on a curve without lines
// makes four, with 0 to 2 empty. It does not change line_count, so a line past the second is
// written only when line_count covers it.
CurveRecord& CurveRecord::Line(int line, std::vector<CurvePoint> points) {
    if (static_cast<int>(lines.size()) <= line) {
        lines.resize(static_cast<size_t>(line) + 1);
    }
    lines[static_cast<size_t>(line)] = std::move(points);
    return *this;
}

CurveRecord& CurveRecord::Activity(int value) {
    activity = value;
    return *this;
}

CurveRecord& CurveRecord::Enabled(bool value) {
    enabled = value;
    return *this;
}

CurveRecord& CurveRecord::Base(int value) {
    base_value = value;
    return *this;
}

void WritePointSet(ByteWriter& out, const CurvePoint& point) {
    out.F32(point.x).F32(point.y).F32(point.in_x).F32(point.in_y).F32(point.out_x).F32(point.out_y);
    // The form byte stands where the shorter form has its linear flag. In the longer form that
    // flag comes after the reserved word and the coefficient.
    if (point.form_byte) {
        // The word after the form byte is the point's reserved value, which is always written as 0.
        out.U8(kPointFormByte).U32(0).F32(point.coefficient).Bool(point.linear);
    } else {
        out.Bool(point.linear);
    }
    out.Bool(point.linked).Bool(point.selected);
}

void WriteCurve(ByteWriter& out, const CurveRecord& curve) {
    const uint32_t v = curve.version;
    // The point form follows the version field even when the curve has no marker and the version
    // itself is not written. An unmarked curve therefore gets short points only if its version is
    // 0.
    const bool short_points = v == 0;
    // Versioned settings exist only in marked curves, and they are split around the first line's
    // points. A marked version 5 curve writes max_y, the enabled flag, the editor pair, the points
    // and then the first and second settings, but no base. Moving a gate across the points would
    // change the layout.
    if (curve.marker) {
        out.I32(kCurveMarker).U32(v);
        if (v >= kCurveMaxYFrom) {
            out.I32(curve.max_y);
        }
        out.Bool(curve.enabled);
        if (v >= kCurveEditorFrom) {
            out.F32(curve.editor_float).Bool(curve.editor_flag);
        }
    }
    WritePoints(out, LineOf(curve, 0), short_points);
    if (curve.marker) {
        if (v >= kCurveFirstSettingFrom) {
            out.I32(curve.setting_first);
        }
        if (v >= kCurveSecondSettingFrom) {
            out.I32(curve.setting_second).I32(curve.setting_point[0]).I32(curve.setting_point[1]);
        }
        // The base value is first stored here, so a coefficient curve set to a version below 6 is
        // written without its base.
        if (v >= kCurveBaseFrom) {
            for (int value : curve.setting_points) {
                out.I32(value);
            }
            for (float value : curve.setting_vectors) {
                out.F32(value);
            }
            for (int value : curve.setting_more_points) {
                out.I32(value);
            }
            out.I32(curve.base_value).I32(curve.setting_after_base);
            out.Bool(curve.setting_flags[0]).Bool(curve.setting_flags[1]);
        }
        if (v >= kCurveHalvesFrom) {
            out.F32(curve.setting_halves[0]).F32(curve.setting_halves[1]);
        }
        if (v >= kCurveXScaleFrom) {
            out.F32(curve.x_scale);
        }
        if (v >= kCurveLastFlagFrom) {
            out.Bool(curve.factor_flag).F32(curve.factor);
        }
        if (v >= kCurveLastSettingFrom) {
            out.I32(curve.sign_mode);
        }
    }
    // Plain and coefficient curves end here, with one line and no activity.
    if (!IsInterval(curve.kind)) {
        return;
    }
    WritePoints(out, LineOf(curve, 1), short_points);
    out.I32(curve.activity);
    if (curve.kind == CurveKind::kMinMax) {
        out.F32(curve.min).F32(curve.max);
    }
    if (HasLines(curve.kind)) {
        const int count = LineCount(curve);
        out.I32(count);
        // Lines beyond the second always take the full point form.
        for (int line = 2; line < count; ++line) {
            WritePoints(out, LineOf(curve, line), false);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Key arrays, properties, tracks.

KeyArrayRecord KeyArrayRecord::Channel(int type) {
    // Fills in the name and starting values that go with a key type. A type not listed below keeps
    // the record's default name and values.
    KeyArrayRecord array;
    array.key_type = type;
    switch (type) {
        case kKeyAnchor:
            array.name = "KAnchor";
            break;
        case kKeyPosition:
            array.name = "KPosition";
            break;
        case kKeyScale:
            array.name = "KScale";
            array.initial = {100.0, 100.0, 100.0};
            break;
        case kKeyRotation:
            array.name = "KRotation";
            break;
        case kKeyOpacity:
            array.name = "KOpacity";
            // The first value is the opacity and the second the colour, in the same order as in an
            // opacity key; 16777215 is 0xFFFFFF.
            array.initial = {100.0, 16777215.0, 0.0};
            break;
        case kKeyWindStrength:
            array.name = "KWindStrength";
            break;
        case kKeyWindDirection:
            array.name = "KWindDirection";
            break;
        case kKeyMaskShape:
            array.name = "KMaskShape";
            break;
        case kKeyMaskFeather:
            array.name = "KMaskFeather";
            break;
        case kKeyMaskOpacity:
            array.name = "KMaskOpacity";
            break;
        case kKeyMaskExpansion:
            array.name = "KMaskExpansion";
            break;
        default:
            break;
    }
    return array;
}

KeyArrayRecord KeyArrayRecord::Path(std::vector<KeyRecord> keys) {
    KeyArrayRecord array = Channel(kKeyPosition);
    array.keys = std::move(keys);
    return array;
}

void WriteKeyArray(ByteWriter& out, const KeyArrayRecord& array) {
    out.U32(array.version);
    for (double value : array.initial) {
        out.F64(value);
    }
    // Count and type come before the keys because the size of a key depends on the type.
    out.Bool(array.selected).I32(static_cast<int32_t>(array.keys.size())).I32(array.key_type);
    // Version 0 has no period, mode or speed flag, and its keys follow the type directly.
    if (array.version != 0) {
        out.F64(array.period).I32(array.mode).Bool(array.speed_flag);
    }
    for (const KeyRecord& key : array.keys) {
        WriteKey(out, key, array.key_type);
    }
    out.Text(array.name);
    switch (array.key_type) {
        case kKeyPosition:
            out.Bool(array.curved);
            break;
        case kKeyRotation:
            for (float component : array.initial_quaternion) {
                out.F32(component);
            }
            for (float component : array.second_quaternion) {
                out.F32(component);
            }
            break;
        case kKeyScale:
        case kKeyMaskFeather:
            // The marker is a double written where the older form has its first value, so the two
            // forms part at that position. Both end with the two flags.
            if (array.extension_marker) {
                out.F64(kScaleExtensionMarker).I32(array.extension_int);
                out.F64(array.extension_doubles[0]).F64(array.extension_doubles[1]);
            } else {
                // The older form holds only the first of the two doubles.
                out.F64(array.extension_doubles[0]);
            }
            out.Bool(array.extension_flags[0]).Bool(array.extension_flags[1]);
            break;
        default:
            break;
    }
}

// Builds the arrays a property of this sub type carries, each with its default name and values and
// no keys set here.
PropertyRecord PropertyRecord::Make(int property_sub_type) {
    PropertyRecord property;
    property.sub_type = property_sub_type;
    switch (property_sub_type) {
        case kPropertyWind:
            property.arrays = {KeyArrayRecord::Channel(kKeyWindStrength), KeyArrayRecord::Channel(kKeyWindDirection)};
            break;
        case kPropertyMask:
            property.name = "Property";
            // Walks the mask types by number, so these constants have to stay consecutive from
            // shape to expansion. The transform loop below needs the same from anchor to opacity.
            for (int type = kKeyMaskShape; type <= kKeyMaskExpansion; ++type) {
                property.arrays.push_back(KeyArrayRecord::Channel(type));
            }
            break;
        // Every sub type other than wind and mask gets the transform arrays.
        default:
            for (int type = kKeyAnchor; type <= kKeyOpacity; ++type) {
                property.arrays.push_back(KeyArrayRecord::Channel(type));
            }
            break;
    }
    return property;
}

TrackRecord::TrackRecord() {
    // A new track starts with one transform group holding one transform property, which is what
    // Channel() looks up.
    groups.push_back(GroupRecord{kGroupTransform, {PropertyRecord::Make(kPropertyTransform)}});
}

KeyArrayRecord& TrackRecord::Channel(int type) {
    // The key type is the array index, which relies on the transform arrays standing in type order
    // from 0. A type beyond them, or a track whose groups were cleared, throws std::out_of_range.
    return groups.at(0).properties.at(0).arrays.at(static_cast<size_t>(type));
}

void WriteTrack(ByteWriter& out, const TrackRecord& track) {
    out.U32(track.version).U32(track.track_id).U32(track.resource_id).I32(track.resource_index).U32(track.parent_id);
    out.Bool(track.enabled);
    for (bool flag : track.flags) {
        out.Bool(flag);
    }
    out.Bool(track.solo).I32(track.content_value).Text(track.name).Text(track.second_name);
    out.F64(track.start_time).F64(track.end_time).Bool(track.selected).Bool(track.is_3d);
    out.I32(track.current_frame).F32(track.curved_coefficient).F64(track.resource_start);
    for (double value : track.values) {
        out.F64(value);
    }
    out.I32(static_cast<int32_t>(track.groups.size()));
    for (const GroupRecord& group : track.groups) {
        out.I32(kNodeGroup).I32(group.sub_type);
        // A plain group is just its tag and sub type. No property count follows, and properties
        // put in the record are not written.
        if (group.sub_type == kGroupPlain) {
            continue;
        }
        out.I32(static_cast<int32_t>(group.properties.size()));
        for (const PropertyRecord& property : group.properties) {
            WriteProperty(out, property);
        }
    }
    for (double value : track.evaluated) {
        out.F64(value);
    }
    out.I32(track.evaluated_colour);
}

}  // namespace Quenvaro::testing
