/*
 * Packs a particle type record byte by byte for a chosen stored version, as input for the reader
 * tests. Pack writes the header and the type's own fields in stored order, then the texture block,
 * then the curves. The version tests decide which fields exist, so moving a write or changing a
 * bound shifts everything after it. Nested records are written by the effect builder's functions
 * into the same ByteWriter.
 */
#include "effect/particle_type_bytes.h"

namespace Quenvaro::testing {

namespace {

MaterialRecord OneLayerMaterial() {
    MaterialRecord material;
    material.layers.emplace_back();
    return material;
}

void PackTextureBlock(ByteWriter& out, const TypeBytes& type) {
    const uint32_t v = type.version;
    // Before version 3 the block is nothing but a picture list record, with no count, names or
    // coordinates around it.
    if (v < 3) {
        PictureListRecord list;
        FilerRecord picture;
        picture.file_name = "old.png";
        list.pictures.push_back(picture);
        WritePictureList(out, list);
        return;
    }
    out.Bool(type.own_record);
    if (type.texture_marker) {
        out.U32(0x97492116);
    }
    // The stored count can differ from the number of pictures that follow: with
    // stored_picture_count at -1 and picture_count at 1, the word says -1 but one picture is still
    // written.
    out.I32(type.stored_picture_count.value_or(type.picture_count));
    // With no pictures the block ends at its count; sizes, pivot and the list's own record are
    // left out even when own_record is set.
    if (type.picture_count == 0) {
        return;
    }
    for (int i = 0; i < type.picture_count; ++i) {
        out.Text("pic" + std::to_string(i));
        if (type.texture_marker) {
            out.Text("third").Text("dir/");
        }
        if (v >= 16) {
            out.I32(64).I32(32).I32(1).I32(2).I32(3).I32(4);
        }
    }
    // Coordinates come in a second pass after all the names, so two pictures are stored as name,
    // name, coordinates, coordinates.
    for (int i = 0; i < type.picture_count; ++i) {
        out.F32(0.125f).F32(0.25f).F32(0.5f).F32(0.75f);
        if (v >= 6) {
            out.I32(10).I32(20);
        }
    }
    out.I32(128).I32(64);
    if (v >= 13) {
        out.F32(1.5f).F32(-2.5f);
    }
    if (type.own_record) {
        PictureListRecord list;
        FilerRecord picture;
        picture.file_name = "own.png";
        picture.name = "own";
        list.pictures.push_back(picture);
        WritePictureList(out, list);
    }
}

void PackCurves(ByteWriter& out, const TypeBytes& type) {
    const uint32_t v = type.version;
    const CurveRecord plain = CurveRecord::Plain({{0.0f, 30.0f}});
    const CurveRecord interval = CurveRecord::Interval(20.0f, 40.0f);
    WriteCurve(out, plain);
    if (v >= 25) {
        WriteCurve(out, plain);
    }
    for (int i = 0; i < 7; ++i) {
        // The second of the seven curves is the number curve, the one a test can replace through
        // the type.
        WriteCurve(out, i == 1 ? type.number : CurveRecord::MinMax(0.0f, 10.0f, 50.0f, 50.0f));
    }
    WriteCurve(out, interval);
    // Up to version 1 this curve is a single line, with values 40 and 60 that the conversion must
    // copy to the second line.
    if (v <= 1) {
        WriteCurve(out, CurveRecord::Plain({{0.0f, 40.0f}, {100.0f, 60.0f}}));
    } else {
        WriteCurve(out, interval);
    }
    // The same curve has three stored forms: one line up to version 16, two lines from 17 to 23,
    // and a coefficient form from 24. All carry 70 as the first value, so one check fits every
    // version.
    if (v <= 16) {
        WriteCurve(out, CurveRecord::Plain({{0.0f, 70.0f}}));
    } else if (v <= 23) {
        WriteCurve(out, CurveRecord::Interval(70.0f, 80.0f));
    } else {
        WriteCurve(out, CurveRecord::LinesCoef(70.0f));
    }
    for (int i = 0; i < 4; ++i) {
        CurveRecord coef(CurveKind::kCoef);
        coef.lines = {{CurvePoint{0.0f, TypeBytes::kCoefY}}};
        WriteCurve(out, coef);
    }
    // The point sits at 50 and not at 0, so a reader that keeps the curve can be told from one
    // that starts it afresh.
    WriteCurve(out, CurveRecord::Plain({{50.0f, 30.0f}}));
    WriteCurve(out, plain);
    WriteShapeHolder(out, ShapeHolderRecord{});
    WriteCurve(out, CurveRecord::Interval(TypeBytes::kDirectionY, TypeBytes::kDirectionY + 1.0f));
    WriteCurve(out, interval);
}

}  // namespace

std::vector<uint8_t> TypeBytes::Pack() const {
    ByteWriter out;
    const uint32_t v = version;
    // The first word is either the marker or the version itself. Only the marked form has room for
    // a sub-version.
    if (marker) {
        out.U32(0xFFFFFFFF).U32(sub_version).U32(v);
    } else {
        out.U32(v);
    }
    out.Text("spray");
    if (v >= 7) {
        out.Bool(false);
    }
    if (v <= 20) {
        out.Bool(true);
    }
    // The spare switch, then the three colour switches.
    out.F32(TypeBytes::kColourRepeat).Bool(true).Bool(false);
    if (v >= 5) {
        out.Bool(true);
    }
    out.Bool(false);
    if (v >= 21) {
        // Both speeds are written whether or not speed_range is set, so the record keeps its
        // length and only the reader's use of the maximum changes.
        out.Bool(true).F32(TypeBytes::kMeshSpeedMin).F32(TypeBytes::kMeshSpeedMax).Bool(speed_range).Bool(true);
        WriteMeshList(out, MeshListRecord{});
        MaterialLinkRecord link;
        link.own = OneLayerMaterial();
        WriteMaterialLink(out, link);
    } else {
        // Old texture animation flags: mirrored horizontally, not vertically, random mirror from
        // version 10, then random start frame and one frame rate.
        out.Bool(true).Bool(false);
        if (v >= 10) {
            out.Bool(true);
        }
        out.Bool(true).I32(TypeBytes::kOldFrameRate);
    }
    out.Bool(false).Bool(true).Bool(true).Bool(false).Bool(true);
    out.I32(7).I32(11).I32(99).I32(3).I32(-4).Bool(true).U32(TypeBytes::kTypeId).U32(0).I32(6);
    if (v >= 11) {
        out.Bool(false);
    }
    if (v >= 9) {
        out.I32(table_size);
    }
    if (v >= 1) {
        // The negative word announces the longer forms: -112 is followed by the limit, three flags
        // and the axis, -111 by the limit and one flag. The plain form is the limit alone. The
        // flag after the branches belongs to all three.
        if (limit_form == -112) {
            out.I32(-112).I32(TypeBytes::kLimit).Bool(true).Bool(true).Bool(true).I32(2);
        } else if (limit_form == -111) {
            out.I32(-111).I32(TypeBytes::kLimit).Bool(true);
        } else {
            out.I32(TypeBytes::kLimit);
        }
        out.Bool(true);
    }
    if (v >= 8) {
        out.Bool(true);
    }
    if (v >= 17) {
        out.Bool(true);
    }
    if (v >= 12) {
        out.F32(0.25f).F32(0.75f).I32(3);
    }
    if (v >= 21) {
        out.F32(-0.5f).F32(0.5f).I32(77).I32(2).I32(13).I32(1);
    }
    if (v >= 14) {
        out.Bool(true);
    }
    if (v >= 18) {
        if (orientation_marker) {
            out.I32(0xFFFFFF).Bool(true);
        }
        out.I32(TypeBytes::kOrientation).F32(0.0f).F32(0.0f).F32(0.6f).F32(0.8f);
    }
    if (v >= 19) {
        TailRecord tail;
        tail.particle_count = 9;
        WriteTail(out, tail);
    }
    if (v >= 20) {
        WriteUserVariables(out, UserVariablesRecord{});
        // Both conditions are needed: without the marker no sub-version word was written, so a
        // reader could not know that these three records are there.
        if (marker && sub_version != 0) {
            CollisionRadiusRecord radius;
            radius.radius_factor = 0.5f;
            WriteCollisionRadius(out, radius);
            WriteEventList(out, EventListRecord{});
            Pivot3dRecord pivot;
            pivot.pivot = {1, 2, 3};
            WritePivot3d(out, pivot);
        }
    }
    if (v >= 21) {
        BeamPropertiesRecord beam;
        beam.noise = true;
        out.I32(1);
        WriteBeamProperties(out, beam);
        out.I32(2).Bool(true);
    }
    if (v >= 23) {
        out.Bool(true);
        KeyRecord key;
        key.frame = 5;
        WriteKeyArray(out, KeyArrayRecord::Path({key}));
        TbPropertiesRecord surface;
        surface.ribbon_uv_setting = 2;
        WriteTbProperties(out, surface);
        WriteTrailsProperties(out, TrailsPropertiesRecord{});
        BeamConfigRecord config;
        config.follow_direction = true;
        WriteBeamConfig(out, config);
        out.I32(8);
        WriteColourFormats(out, {});
        out.F32(10.0f).F32(350.0f).I32(4).I32(forward_axis).Bool(false).Bool(false);
    }
    if (v >= 26) {
        out.F32(1.0f).F32(2.0f).F32(3.0f).F32(2.5f).I32(2).F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f);
    }
    PackTextureBlock(out, *this);
    PackCurves(out, *this);
    return out.Take();
}

}  // namespace Quenvaro::testing
