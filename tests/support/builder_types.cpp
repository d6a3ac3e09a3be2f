// Emitter templates and their particle types.

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "support/effect_builder.h"

namespace Quenvaro::testing {

namespace {

// Versions of the particle type record that first (or last) store each row.
constexpr uint32_t kTypeTexturesAsListBefore = 3;
// Names ending in From give the first version that stores a row, and those ending in Until give
// the last. The writers below compare them with >= and <= to match, and a mix-up shifts the rest
// of the record.
constexpr uint32_t kTypeSecondColourSwitchFrom = 5;
constexpr uint32_t kTypeCoordSizesFrom = 6;
constexpr uint32_t kTypeFirstFlagFrom = 7;
constexpr uint32_t kTypeDieWithParentFrom = 8;
constexpr uint32_t kTypeTableSizeFrom = 9;
constexpr uint32_t kTypeRandomMirrorFrom = 10;
constexpr uint32_t kTypeDirectedFrom = 11;
constexpr uint32_t kTypeElevationFrom = 12;
constexpr uint32_t kTypePivotFloatsFrom = 13;
constexpr uint32_t kTypeMotionAlternateFrom = 14;
constexpr uint32_t kTypeSourceGeometryFrom = 16;
constexpr uint32_t kTypeParentDirectionFrom = 17;
constexpr uint32_t kTypeOrientationFrom = 18;
constexpr uint32_t kTypeTailFrom = 19;
constexpr uint32_t kTypeVariablesFrom = 20;
// Meets kTypeMaterialLinkFrom without a gap, so any version has either the old texture flags or a
// material link, and not both.
constexpr uint32_t kTypeOldTexturesUntil = 20;
constexpr uint32_t kTypeMaterialLinkFrom = 21;
constexpr uint32_t kTypePathFrom = 23;
constexpr uint32_t kTypeTrailAlphaFrom = 25;
constexpr uint32_t kTypeCreationOffsetFrom = 26;
constexpr uint32_t kTypeOneLineVisibilityUntil = 1;
constexpr uint32_t kTypeOneLineSizeOverLifeUntil = 16;
// Together with the line above this gives three ranges: a plain curve up to version 16, an
// interval from 17 to 23 and the curve's own kind from 24.
constexpr uint32_t kTypeIntervalSizeOverLifeUntil = 23;

// Versions of the template record.
constexpr uint32_t kTemplateInterpolationFrom = 2;
constexpr uint32_t kTemplateBackgroundFrom = 4;
constexpr uint32_t kTemplateDirectedFrom = 7;
constexpr uint32_t kTemplateNoCopyFrom = 8;
constexpr uint32_t kTemplateElevationFrom = 9;
// The old orientation number is stored only from version 9 to 13.
constexpr uint32_t kTemplateOldOrientationUntil = 13;
constexpr uint32_t kTemplateTracksFrom = 10;
constexpr uint32_t kTemplate3dFrom = 11;
// Only version 12 stores the sorting as a bool; later ones store the mode as a number and earlier
// ones nothing.
constexpr uint32_t kTemplateSortingBoolVersion = 12;
constexpr uint32_t kTemplateTailFrom = 15;
constexpr uint32_t kTemplateSecondBlockFrom = 16;
constexpr uint32_t kTemplateSecondRangeFrom = 17;
constexpr uint32_t kTemplateStartAngleFrom = 18;
// The one mode that the bool can express. Any other mode goes out as false in version 12.
constexpr int kSortingModeOfTrue = 3;
constexpr uint32_t kTemplateSubVersion = 2;

// Emitter parameters in the order the template record stores them.
constexpr int kStoredParamOrder[] = {5, 6, 7, 8, 9, 10, 11, 12, 4, 13, 3};

// Packed HSV colours of the fountain's drops: hue in bits 16-24, value 8-15, saturation 0-7. A colour curve
// carries the word's bits in its float, not the word's value.
constexpr float kWhite = std::bit_cast<float>(uint32_t{0x00FF00});
// Hue 240 with full value and saturation gives the word 0xF0FFFF.
constexpr float kBlue = std::bit_cast<float>(uint32_t{(240u << 16) | 0xFF00u | 0xFFu});

// Finds the layers behind a type's material: its own material wins, and otherwise the id is looked
// up in the file. With neither, the list is empty. The pointers are borrowed from the type or the
// file, so they must not outlive them.
std::vector<const MaterialLayerRecord*> LayersOf(const ParticleTypeRecord& type, const WriteContext& context) {
    const MaterialRecord* material = nullptr;
    if (type.material.own) {
        material = &*type.material.own;
    } else if (context.file != nullptr) {
        material = context.file->FindMaterial(type.material.material_id);
    }
    std::vector<const MaterialLayerRecord*> layers;
    if (material != nullptr) {
        for (const MaterialLayerRecord& layer : material->layers) {
            layers.push_back(&layer);
        }
    }
    return layers;
}

// Follows a list that only refers to the file's texture lists. Without a file, or when the id is
// not found, the list itself is returned, so callers need no check. The result is a borrowed
// reference.
const PictureListRecord& Resolve(const PictureListRecord& list, const WriteContext& context) {
    if (list.IsIntoManager() && context.file != nullptr) {
        if (const PictureListRecord* managed = context.file->FindTextureList(list.id)) {
            return *managed;
        }
    }
    return list;
}

// Writes the pictures of each layer, with more rows the newer the version. Three layouts exist: a
// bare picture list before version 3, one layer up to version 20, and every layer of the material
// from 21.
void WriteTextureBlock(ByteWriter& out, const ParticleTypeRecord& type, const WriteContext& context) {
    const uint32_t v = type.version;
    std::vector<const MaterialLayerRecord*> layers = LayersOf(type, context);
    // Records without a material link read into the one layer a new link's own material has.
    static const MaterialLayerRecord kEmptyLayer;
    if (v <= kTypeOldTexturesUntil) {
        // Cuts the list to its first layer, or adds a null pointer when there was none, which the
        // next lines replace. After this the front element can be read without a check.
        layers.resize(1);
        if (layers.front() == nullptr) {
            layers.front() = &kEmptyLayer;
        }
    }
    if (v < kTypeTexturesAsListBefore) {
        // This layout writes the layer's list as it stands, without following a reference into the
        // file.
        WritePictureList(out, layers.front()->pictures);
        return;
    }
    out.Bool(type.texture_own_record);
    if (type.texture_marker) {
        out.U32(kTextureBlockMarker);
    }
    if (layers.empty()) {
        // The first count stands even when the material has no layer.
        out.I32(0);
        // Only versions with a material link can get here, as older ones have been given a layer
        // above.
        return;
    }
    // The number of layers is not written here, so a reader has to take it from the material.
    for (size_t layer_index = 0; layer_index < layers.size(); ++layer_index) {
        // Two views of the same list are needed: the resolved one supplies the pictures and sizes,
        // while the layer's own one, possibly just a reference, is what goes out at the end.
        const PictureListRecord& own = layers[layer_index]->pictures;
        const PictureListRecord& list = Resolve(own, context);
        out.I32(static_cast<int32_t>(list.pictures.size()));
        if (list.pictures.empty()) {
            // A layer without pictures consists of its zero count alone, so the sizes, the pivot
            // and the layer's own list are left out too.
            continue;
        }
        for (const FilerRecord& picture : list.pictures) {
            // The file name stands in when the picture has no name of its own.
            out.Text(picture.name.empty() ? picture.file_name : picture.name);
            if (type.texture_marker) {
                out.Text(picture.third_name).Text(picture.path);
            }
            if (v >= kTypeSourceGeometryFrom) {
                out.I32(picture.source_width).I32(picture.source_height);
                out.I32(picture.frame_x).I32(picture.frame_y).I32(picture.frame_width).I32(picture.frame_height);
            }
        }
        // The coordinates come in a second pass, because the stream holds all pictures of the
        // layer before the first coordinates.
        for (size_t i = 0; i < list.pictures.size(); ++i) {
            const FilerRecord& picture = list.pictures[i];
            const TextureCoords coords =
                i < list.coords.size()
                    ? list.coords[i]
                    : TextureCoords{0.0f, 0.0f, 1.0f, 1.0f, picture.frame_width, picture.frame_height};
            out.F32(coords.left).F32(coords.top).F32(coords.right).F32(coords.bottom);
            if (v >= kTypeCoordSizesFrom) {
                out.I32(coords.width).I32(coords.height);
            }
        }
        out.I32(list.width).I32(list.height);
        if (v >= kTypePivotFloatsFrom) {
            // The float pivot, when set, goes out in place of the whole-number pivot, which
            // WriteParticleType stores separately in any case.
            const std::array<float, 2> pivot = type.image_pivot.value_or(
                std::array<float, 2>{static_cast<float>(type.pivot_x), static_cast<float>(type.pivot_y)});
            out.F32(pivot[0]).F32(pivot[1]);
        }
        if (type.texture_own_record) {
            WritePictureList(out, own);
        }
    }
}

// Takes the curve by value, so only the copy gets the new kind. The points stay as they are and
// are not converted.
CurveRecord AsKind(CurveRecord curve, CurveKind kind) {
    curve.kind = kind;
    return curve;
}

// The order here is that of the stream, not of the indices: motion randomness, visibility and size
// over life are picked out by name, and the shape holder sits between the curves. Moving one call
// breaks every curve after it.
void WriteTypeCurves(ByteWriter& out, const ParticleTypeRecord& type) {
    const uint32_t v = type.version;
    const auto& c = type.curves;
    WriteCurve(out, c[kColourOverLife]);
    if (v >= kTypeTrailAlphaFrom) {
        WriteCurve(out, c[kTrailAlpha]);
    }
    // Relies on the curves from kLife to kAngularVelocity having adjacent indices.
    for (int index = kLife; index <= kAngularVelocity; ++index) {
        WriteCurve(out, c[static_cast<size_t>(index)]);
    }
    WriteCurve(out, c[kMotionRandomness]);
    WriteCurve(out, v <= kTypeOneLineVisibilityUntil ? AsKind(c[kVisibility], CurveKind::kPlain) : c[kVisibility]);
    if (v <= kTypeOneLineSizeOverLifeUntil) {
        WriteCurve(out, AsKind(c[kSizeOverLife], CurveKind::kPlain));
    } else if (v <= kTypeIntervalSizeOverLifeUntil) {
        WriteCurve(out, AsKind(c[kSizeOverLife], CurveKind::kInterval));
    } else {
        WriteCurve(out, c[kSizeOverLife]);
    }
    // The first four of these, 12 to 15, are the coefficient curves that the constructor sets up.
    for (int index = 12; index <= kVisibilityOverLife; ++index) {
        WriteCurve(out, c[static_cast<size_t>(index)]);
    }
    WriteShapeHolder(out, type.holder);
    WriteCurve(out, c[kDirection]);
    WriteCurve(out, c[kTypeCurve]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Particle types.

ParticleTypeRecord::ParticleTypeRecord() {
    // Gives every curve the kind that its place in the record calls for, so that a type can be
    // written without setting any curve. The tests run in order and what none of them catches
    // stays plain.
    for (size_t i = 0; i < curves.size(); ++i) {
        CurveKind kind = CurveKind::kPlain;
        if (i >= kLife && i <= kAngularVelocity) {
            kind = CurveKind::kMinMax;
        } else if (i == kMotionRandomness || i == kVisibility || i >= kDirection) {
            kind = CurveKind::kInterval;
        } else if (i == kSizeOverLife) {
            kind = CurveKind::kLinesCoef;
        } else if (i >= 12 && i <= 15) {
            kind = CurveKind::kCoef;
        }
        // Coefficients start at 1 and all other curves at a constant 100.
        curves[i] = kind == CurveKind::kCoef ? CurveRecord::Coef(1.0f) : CurveRecord::Constant(kind, 100.0f);
    }
    // Has to follow the loop, which replaces each curve as a whole.
    curves[kSizeOverLife].activity = 1;
}

// Starts from the constructor's defaults and replaces the curves that shape the spray, so the
// coefficients and size over life keep their default values.
ParticleTypeRecord ParticleTypeRecord::Spray(uint32_t id, std::string name) {
    ParticleTypeRecord type;
    type.name = std::move(name);
    type.type_id = id;
    // Id 0 refers to a material in the file. If the file has none with that id, LayersOf finds no
    // layers.
    type.material.material_id = 0;
    type.curves[kColourOverLife] = CurveRecord::Plain({{0.0f, kWhite}, {100.0f, kBlue}});
    type.curves[kLife] = CurveRecord::MinMax(1000.0f, 2000.0f, 0.0f, 100.0f);
    type.curves[kNumber] = CurveRecord::MinMax(0.0f, 100.0f, 90.0f, 90.0f);
    type.curves[kSize] = CurveRecord::MinMax(0.0f, 100.0f, 8.0f, 12.0f);
    type.curves[kVelocity] = CurveRecord::MinMax(0.0f, 300.0f, 50.0f, 60.0f);
    type.curves[kWeight] = CurveRecord::MinMax(0.0f, 100.0f, 40.0f, 40.0f);
    type.curves[kSpin] = CurveRecord::MinMax(0.0f, 100.0f, 0.0f, 0.0f);
    type.curves[kAngularVelocity] = CurveRecord::MinMax(0.0f, 100.0f, 0.0f, 0.0f);
    type.curves[kMotionRandomness] = CurveRecord::Interval(0.0f, 0.0f);
    type.curves[kVisibility] = CurveRecord::Interval(100.0f, 100.0f);
    // Stays at 100 up to 70 and then falls to 0 at 100.
    type.curves[kVisibilityOverLife] = CurveRecord::Plain({{0.0f, 100.0f}, {70.0f, 100.0f}, {100.0f, 0.0f}});
    type.curves[kDirection] = CurveRecord::Interval(0.0f, 0.0f);
    type.curves[kTypeCurve] = CurveRecord::Interval(0.0f, 0.0f);
    return type;
}

// Sets only the number. Fields that the version does not store keep their values in the record but
// do not reach the stream.
ParticleTypeRecord& ParticleTypeRecord::Version(uint32_t value) {
    version = value;
    return *this;
}

ParticleTypeRecord& ParticleTypeRecord::Name(std::string value) {
    name = std::move(value);
    return *this;
}

// Replaces the whole life curve, so changes made to it before are lost. Size and Velocity work in
// the same way.
ParticleTypeRecord& ParticleTypeRecord::Life(float min_ms, float max_ms) {
    curves[kLife] = CurveRecord::MinMax(min_ms, max_ms, 0.0f, 100.0f);
    return *this;
}

ParticleTypeRecord& ParticleTypeRecord::Number(float per_second) {
    // Both values of the second pair are 100 over a range of 0 to per_second, which leaves no
    // spread, unlike the 0 and 100 that Life uses.
    curves[kNumber] = CurveRecord::MinMax(0.0f, per_second, 100.0f, 100.0f);
    return *this;
}

ParticleTypeRecord& ParticleTypeRecord::Size(float low, float high) {
    curves[kSize] = CurveRecord::MinMax(low, high, 0.0f, 100.0f);
    return *this;
}

ParticleTypeRecord& ParticleTypeRecord::Velocity(float low, float high) {
    curves[kVelocity] = CurveRecord::MinMax(low, high, 0.0f, 100.0f);
    return *this;
}

ParticleTypeRecord& ParticleTypeRecord::Parent(const ParticleTypeRecord& parent, bool born_on_parent) {
    // Only the id is copied, so a later change of the parent's id is not followed.
    parent_id = parent.type_id;
    born_from_parent = born_on_parent;
    return *this;
}

ParticleTypeRecord& ParticleTypeRecord::Mode(int value) {
    type_mode = value;
    return *this;
}

ParticleTypeRecord& ParticleTypeRecord::Limit(int value) {
    limit = value;
    return *this;
}

ParticleTypeRecord& ParticleTypeRecord::OwnMaterial(MaterialRecord value) {
    // The id is left in place, but LayersOf ignores it as long as the type has a material of its
    // own.
    material.own = std::move(value);
    return *this;
}

ParticleTypeRecord& ParticleTypeRecord::SharedMaterial(uint32_t material_id) {
    // The type's own material has to go first, because LayersOf prefers it and would not look at
    // the id.
    material.own.reset();
    material.material_id = material_id;
    return *this;
}

// Writes one type as a single run of rows in stream order. Each test of the version adds or skips
// rows without moving the others, so the order of the statements is the format itself.
void WriteParticleType(ByteWriter& out, const ParticleTypeRecord& type, const WriteContext& context) {
    // Kept for the span that is noted at the end, when the position has moved on.
    const uint32_t start = out.Position();
    const uint32_t v = type.version;
    // The marked form also stores the sub-version word, which decides further down whether the
    // collision, event and pivot rows are written.
    if (type.marker) {
        out.U32(kItemHeaderMarker).U32(type.sub_version_word).U32(v);
    } else {
        out.U32(v);
    }
    out.Text(type.name);
    if (v >= kTypeFirstFlagFrom) {
        out.Bool(type.first_flag);
    }
    if (v <= kTypeOldTexturesUntil) {
        out.Bool(type.old_graphics_flag);
    }
    out.F32(type.colour_repeat_factor).Bool(type.spare_flag).Bool(type.colour_switches[0]);
    // The second switch came with version 5 and sits between the other two, so they cannot be
    // written in a loop without this test.
    if (v >= kTypeSecondColourSwitchFrom) {
        out.Bool(type.colour_switches[1]);
    }
    out.Bool(type.colour_switches[2]);
    if (v >= kTypeMaterialLinkFrom) {
        out.Bool(type.mesh_random_start).F32(type.mesh_speed_min).F32(type.mesh_speed_max);
        out.Bool(type.mesh_speed_range).Bool(type.mesh_stretch_over_life);
        WriteMeshList(out, type.meshes);
        WriteMaterialLink(out, type.material);
    } else {
        // The old texture flags: the first layer's mirrors, random mirror, random start and frame rate.
        const std::vector<const MaterialLayerRecord*> layers = LayersOf(type, context);
        // Without any layer the flags come from a default record, so the row keeps its size.
        const PictureDataRecord data = layers.empty() ? PictureDataRecord{} : layers.front()->data;
        out.Bool(data.mirror_horizontally).Bool(data.mirror_vertically);
        if (v >= kTypeRandomMirrorFrom) {
            out.Bool(data.random_mirror);
        }
        // Old records hold one whole number for the frame rate, so the lower end of the range is
        // used and any fraction is cut off.
        out.Bool(data.random_start_frame).I32(static_cast<int32_t>(data.frame_rate_min));
    }
    out.Bool(type.order_flags[0]).Bool(type.order_flags[1]);
    out.Bool(type.alignment[0]).Bool(type.alignment[1]).Bool(type.alignment[2]);
    out.I32(type.random_angle_low).I32(type.random_angle_high).I32(type.reserved_int);
    out.I32(type.pivot_x).I32(type.pivot_y).Bool(type.single_particle).U32(type.type_id).U32(type.parent_id);
    out.I32(type.angle_steps);
    if (v >= kTypeDirectedFrom) {
        out.Bool(type.directed);
    }
    if (v >= kTypeTableSizeFrom) {
        out.I32(type.table_size);
    }
    // The limit has three forms. The long one stores the birth flag and the orbit, the short one
    // only the birth flag, and the plain one neither. The parent flag follows whichever was
    // written.
    if (v >= 1) {
        switch (type.limit_form) {
            case kLimitLong:
                out.I32(kLimitLongMarker).I32(type.limit).Bool(type.born_from_parent);
                out.Bool(type.orbit).Bool(type.orbit_in_degrees).I32(type.orbit_axis);
                break;
            case kLimitShort:
                out.I32(kLimitShortMarker).I32(type.limit).Bool(type.born_from_parent);
                break;
            case kLimitPlain:
                out.I32(type.limit);
                break;
        }
        out.Bool(type.has_parent);
    }
    if (v >= kTypeDieWithParentFrom) {
        out.Bool(type.die_with_parent);
    }
    if (v >= kTypeParentDirectionFrom) {
        out.Bool(type.parent_direction);
    }
    if (v >= kTypeElevationFrom) {
        out.F32(type.elevation_range[0]).F32(type.elevation_range[1]).I32(type.elevation_steps);
    }
    if (v >= kTypeMaterialLinkFrom) {
        out.F32(type.first_orientation_range[0]).F32(type.first_orientation_range[1]);
        out.I32(type.unused_int).I32(type.spin_axis_mode).I32(type.seed_offset).I32(type.mesh_facing_mode);
    }
    if (v >= kTypeMotionAlternateFrom) {
        out.Bool(type.regular_swing);
    }
    if (v >= kTypeOrientationFrom) {
        // The marker introduces the flag about turning with the emitter; without it the row starts
        // with the orientation and the flag is not stored.
        if (type.orientation_marker) {
            out.I32(kOrientationMarker).Bool(type.turns_with_emitter);
        }
        out.I32(type.orientation);
        for (float component : type.orientation_quaternion) {
            out.F32(component);
        }
    }
    if (v >= kTypeTailFrom) {
        WriteTail(out, type.tail);
    }
    if (v >= kTypeVariablesFrom) {
        WriteUserVariables(out, type.variables);
    }
    // An unmarked record never stored its sub-version, so it counts as 0 whatever the field holds.
    // Using the field directly would write three blocks that the stream does not announce.
    const uint32_t stored_sub_version = type.marker ? type.sub_version_word : 0;
    if (v >= kTypeVariablesFrom && stored_sub_version != 0) {
        WriteCollisionRadius(out, type.radius);
        WriteEventList(out, type.events);
        WritePivot3d(out, type.pivot_3d);
    }
    if (v >= kTypeMaterialLinkFrom) {
        out.I32(type.type_mode);
        WriteBeamProperties(out, type.beam);
        out.I32(type.path_end_mode).Bool(type.path_follows_direction);
    }
    if (v >= kTypePathFrom) {
        // The flag is written in any case, and the keys only when there is a path.
        out.Bool(type.path.has_value());
        if (type.path) {
            WriteKeyArray(out, *type.path);
        }
        WriteTbProperties(out, type.surface);
        WriteTrailsProperties(out, type.trail);
        WriteBeamConfig(out, type.beam_config);
        out.I32(type.int_five);
        WriteColourFormats(out, type.colour_formats);
        out.F32(type.second_orientation_range[0]).F32(type.second_orientation_range[1]);
        out.I32(type.unused_axis_int).I32(type.forward_axis).Bool(type.weight_before_frame);
        out.Bool(type.rotate_with_particle);
    }
    if (v >= kTypeCreationOffsetFrom) {
        for (float value : type.birth_offset) {
            out.F32(value);
        }
        out.F32(type.swing_divisor).I32(type.motion_mode);
        for (float value : type.hold_and_pause) {
            out.F32(value);
        }
    }
    // The texture block and the curves close the record for every version.
    WriteTextureBlock(out, type, context);
    WriteTypeCurves(out, type);
    // Notes where the record lies in the stream when the caller asks for a layout. This has to be
    // last, since the end is known only now. A type "spray" under the path "a" is listed as
    // "a:spray".
    if (context.layout != nullptr) {
        context.layout->records.push_back(
            RecordSpan{context.path + ":" + type.name, "particle type", type.type_id, start, out.Position()});
    }
}

// ---------------------------------------------------------------------------------------------------------
// Templates.

TemplateRecord::TemplateRecord() {
    // Sets up a template that can be written as it is.
    sub_version_word = kTemplateSubVersion;
    // Index 0 is skipped, as WriteTemplate does not store it. Parameters 1 and 2 are intervals at
    // 0 and the rest plain curves at 100.
    for (size_t i = 1; i < params.size(); ++i) {
        params[i] = i <= 2 ? CurveRecord::Constant(CurveKind::kInterval, 0.0f)
                           : CurveRecord::Constant(CurveKind::kPlain, 100.0f);
    }
}

// Builds a complete template with one point shape at the origin and one particle type.
TemplateRecord TemplateRecord::Fountain(uint32_t id, std::string name) {
    TemplateRecord item;
    item.id = id;
    item.name = std::move(name);
    // The item block repeats the duration in seconds and the frame rate as an int, so both have to
    // be kept in step with the template's own fields: 1500 ms becomes 1.5.
    item.common.duration = item.duration / 1000.0;
    item.common.frame_rate = static_cast<int>(item.frame_rate);
    // Birth directions between 60 and 120 degrees, stored above a base of -720.
    item.params[1] = CurveRecord::Interval(780.0f, 840.0f).Base(-720);
    // Overrides the constructor's 100 for this parameter.
    item.params[3] = CurveRecord::Constant(CurveKind::kPlain, 0.0f);
    item.holder.shapes = {ShapeRecord::Make(kPoint)};
    item.types.push_back(ParticleTypeRecord::Spray(1, "spray"));
    return item;
}

TemplateRecord& TemplateRecord::Version(uint32_t value) {
    version = value;
    return *this;
}

TemplateRecord& TemplateRecord::Name(std::string value) {
    name = std::move(value);
    return *this;
}

TemplateRecord& TemplateRecord::Duration(uint32_t milliseconds) {
    duration = milliseconds;
    // The duration is stored twice, in milliseconds and in seconds. Setting only one field would
    // make the two places in the record disagree.
    common.duration = milliseconds / 1000.0;
    return *this;
}

TemplateRecord& TemplateRecord::Loop(int mode) {
    loop_mode = mode;
    return *this;
}

TemplateRecord& TemplateRecord::Is3d(bool value) {
    is_3d = value;
    return *this;
}

TemplateRecord& TemplateRecord::Shape(ShapeId shape_id) {
    // Drops all earlier shapes along with any changes made to them.
    holder.shapes = {ShapeRecord::Make(shape_id)};
    // An id left from before could name a shape that is no longer in the holder. Without it the
    // new first shape is the current one.
    holder.current_id.reset();
    return *this;
}

// Without a current id the first shape matches at once, which agrees with the choice in
// WriteShapeHolder. An empty holder, or an id that no shape has, throws.
ShapeRecord& TemplateRecord::CurrentShape() {
    for (ShapeRecord& shape : holder.shapes) {
        if (!holder.current_id || shape.id == *holder.current_id) {
            return shape;
        }
    }
    throw std::out_of_range("the holder has no current shape");
}

ParticleTypeRecord& TemplateRecord::ParticleType(int index) {
    // A negative index turns into a huge one in the cast, so it also ends in the exception that at
    // throws.
    return types.at(static_cast<size_t>(index));
}

ParticleTypeRecord& TemplateRecord::AddParticleType(std::string type_name) {
    // The new id is one above the highest in use, so gaps are not filled: ids 1 and 4 give 5, and
    // an empty list gives 1.
    uint32_t next = 1;
    for (const ParticleTypeRecord& type : types) {
        next = std::max(next, type.type_id + 1);
    }
    types.push_back(ParticleTypeRecord::Spray(next, std::move(type_name)));
    return types.back();
}

// Adds a new fountain to this template's index and returns the stored record itself, not a copy,
// so that the caller can go on setting it up.
TemplateRecord& TemplateRecord::Attach(std::string entry_name, uint32_t entry_id) {
    index.attached.emplace_back(Fountain(entry_id, std::move(entry_name)));
    return *index.attached.back().As<TemplateRecord>();
}

// Writes the header, the settings, the particle types, the parameter curves and the shapes, in
// that order. As with particle types, the order of the statements is the format, and the version
// only adds or skips rows.
void WriteTemplate(ByteWriter& out, const TemplateRecord& item, const WriteContext& context) {
    const uint32_t v = item.version;
    const ItemBlockRecord& common = item.common;
    WriteItemHeader(out, item, v);
    // The name inside the record can differ from the item's own when record_name is set.
    out.Text(item.record_name.value_or(item.name)).U32(item.colour).U32(item.duration).U32(item.creation_rate);
    out.F32(item.interval_1).F32(item.interval_2).F32(item.update_speed).Bool(item.draw_all_particles);
    out.U32(item.frame_rate).Bool(item.spare_flag).U32(common.word);
    if (v >= kTemplateBackgroundFrom) {
        WriteBackgroundRectangle(out, common.background);
    }
    WritePictureList(out, common.pictures);
    for (int value : common.placement) {
        out.I32(value);
    }
    // The plain form writes nothing at all, so the loop mode is lost there. The other two start
    // with a marker that tells them apart, and only the last one stores the random mode.
    switch (item.loop_form) {
        case kLoopPlain:
            break;
        case kLoopMode:
            out.I32(kLoopModeMarker).I32(item.loop_mode);
            break;
        case kLoopModeAndRandom:
            out.I32(kLoopAndRandomMarker).I32(item.loop_mode).Bool(item.random_mode);
            break;
    }
    out.I32(item.angle_steps);
    if (v >= kTemplateDirectedFrom) {
        out.Bool(item.directed);
    }
    // The steps come before the range here, whereas a particle type stores the range first.
    if (v >= kTemplateElevationFrom) {
        out.I32(item.elevation_steps).F32(item.elevation_range[0]).F32(item.elevation_range[1]);
    }
    if (v >= kTemplateSecondRangeFrom) {
        out.F32(item.first_orientation_range[0]).F32(item.first_orientation_range[1]);
    }
    if (v >= kTemplateElevationFrom && v <= kTemplateOldOrientationUntil) {
        out.I32(item.old_orientation);
    }
    // Same version as the elevation rows, but a test of its own, because the orientation rows in
    // between follow other versions.
    if (v >= kTemplateElevationFrom) {
        out.F32(common.view.distance).F32(common.view.pitch).F32(common.view.yaw);
        for (float value : common.position_3d) {
            out.F32(value);
        }
    }
    if (v >= kTemplateTracksFrom) {
        out.F32(common.angle);
        for (float component : common.rotation) {
            out.F32(component);
        }
        // The duration goes out here in seconds as a double, after the milliseconds near the start
        // of the record.
        out.F64(common.duration).I32(common.frame_rate).F64(common.start);
        out.F32(common.unit).F32(common.halves[0]).F32(common.halves[1]).Bool(item.position_and_direction_mode);
        WriteTrack(out, common.track_2d);
        WriteTrack(out, common.track_3d);
    }
    if (v == kTemplateSortingBoolVersion) {
        // Mode 3 goes out as true and every other mode as false.
        out.Bool(common.sorting_mode == kSortingModeOfTrue);
    } else if (v > kTemplateSortingBoolVersion) {
        out.I32(common.sorting_mode);
    }
    if (v >= kTemplateTailFrom) {
        WriteTailEmitterConfig(out, common.tail);
    }
    out.I32(common.x).I32(common.y);
    for (int side : common.rect) {
        out.I32(side);
    }
    out.Bool(item.clip).I32(item.particle_limit).Bool(item.batch);
    if (v >= kTemplateNoCopyFrom) {
        out.Bool(item.no_created_copy);
    }
    out.F32(item.sub_step_factor).F32(item.particle_time_factor).I32(common.icon).I32(item.seed);
    out.F32(common.scale).F32(common.picture_scale);
    if (v >= kTemplateInterpolationFrom) {
        out.Bool(item.interpolation);
    }
    if (v >= kTemplate3dFrom) {
        out.Bool(item.is_3d);
    }
    if (v >= kTemplateStartAngleFrom) {
        out.F32(item.second_orientation_range[0]).F32(item.second_orientation_range[1]);
    }
    // The count and the types come before the curves, and the context passes through so that each
    // type can find shared materials and add its span to the layout.
    out.I32(static_cast<int32_t>(item.types.size()));
    for (const ParticleTypeRecord& type : item.types) {
        WriteParticleType(out, type, context);
    }
    // These eleven indices and the two below cover parameters 1 to 13, each once. Parameters 1 and
    // 2 come last because they are stored as intervals right before the shapes.
    for (int param : kStoredParamOrder) {
        WriteCurve(out, item.params[static_cast<size_t>(param)]);
    }
    WriteCurve(out, item.params[1]);
    WriteCurve(out, item.params[2]);
    WriteShapeHolder(out, item.holder);
    WriteVideoClip(out, common.video);
    // Only this closing block and the particle types receive the context.
    if (v >= kTemplateSecondBlockFrom) {
        WriteSecondBlock(out, common, context);
    }
}

}  // namespace Quenvaro::testing
