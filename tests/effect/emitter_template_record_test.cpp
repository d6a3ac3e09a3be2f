#include <gtest/gtest.h>

#include <cstring>

#include "effect/emitter_template.h"
#include "effect/level_templates.h"
#include "support/effect_builder.h"
#include "support/test_bytes.h"

namespace Quenvaro::testing {
namespace {

using test_bytes::ReadEnd;
using test_bytes::ReadWith;

constexpr uint32_t kLoopAndRandom = 0xFFFFFE;
constexpr uint32_t kLoopOnly = 0xFFFFFF;

/// A template record of any version packed by hand after the stored layout, each field a value of its own;
/// the particle types, curves, tracks, shapes and blocks inside it come from the effect builder.
struct TemplateBytes {
    uint32_t version = 18;
    /// The word in place of the angle step count: a marker, or the count itself.
    uint32_t loop_form = kLoopAndRandom;
    int old_orientation = 1;
    /// The item flag: a flag per existing type in place of the types, no pictures, no video.
    bool skip_bodies = false;
    int flag_count = 0;
    std::vector<ParticleTypeRecord> types{OwnLook(ParticleTypeRecord::Spray(1, "spray"))};

    static ParticleTypeRecord OwnLook(ParticleTypeRecord type) {
        MaterialRecord own;
        own.layers.emplace_back();
        type.material.own = own;
        return type;
    }

    static TrackRecord Track(bool is_3d) {
        TrackRecord track;
        track.is_3d = is_3d;
        track.Channel(kKeyPosition).initial =
            is_3d ? std::array<double, 3>{1.0, 2.0, 3.0} : std::array<double, 3>{10.0, 20.0, 0.0};
        track.Channel(kKeyScale).initial = {150.0, 150.0, 150.0};
        return track;
    }

    std::vector<uint8_t> Pack() const {
        ByteWriter out;
        const uint32_t v = version;
        out.U32(0xFFFFFFFF).U32(0).U32(2).U32(77).U32(v).Text("header").Bool(false);
        out.Text("template").U32(0x123456).U32(5000).U32(40).F32(10.0f).F32(90.0f).F32(2.0f).Bool(true);
        out.U32(60).Bool(true).U32(0xABCD);
        if (v >= 4) {
            BackgroundRectangleRecord rectangle;
            rectangle.first_int = 33;
            WriteBackgroundRectangle(out, rectangle);
        }
        if (!skip_bodies) {
            PictureListRecord pictures;
            pictures.pictures.push_back(FilerRecord{});
            WritePictureList(out, pictures);
        }
        out.I32(1).I32(2).I32(3).I32(4);
        out.U32(loop_form);
        if (loop_form == kLoopOnly) {
            out.I32(2);
        } else if (loop_form == kLoopAndRandom) {
            out.I32(2).Bool(true);
        }
        if (loop_form == kLoopOnly || loop_form == kLoopAndRandom) {
            out.I32(7);
        }
        if (v >= 7) {
            out.Bool(false);
        }
        if (v >= 9) {
            out.I32(5).F32(0.2f).F32(0.8f);
        }
        if (v >= 17) {
            out.F32(0.1f).F32(0.9f);
        }
        if (v >= 9 && v <= 13) {
            out.I32(old_orientation);
        }
        if (v >= 9) {
            out.F32(-500.0f).F32(0.1f).F32(0.2f).F32(1.0f).F32(2.0f).F32(3.0f);
        }
        if (v >= 10) {
            out.F32(45.0f).F32(0.0f).F32(0.0f).F32(0.6f).F32(0.8f);
            out.F64(4.0).I32(25).F64(0.5).F32(2.0f).F32(0.25f).F32(0.75f).Bool(false);
            WriteTrack(out, Track(false));
            WriteTrack(out, Track(true));
        }
        if (v == 12) {
            out.Bool(false);
        } else if (v >= 13) {
            out.I32(2);
        }
        if (v >= 15) {
            TailEmitterConfigRecord tail;
            tail.ints[0] = -7;
            WriteTailEmitterConfig(out, tail);
        }
        out.I32(10).I32(20).I32(-5).I32(-6).I32(7).I32(8).Bool(true).I32(777).Bool(false);
        if (v >= 8) {
            out.Bool(true);
        }
        out.F32(0.5f).F32(0.25f).I32(9).I32(42).F32(1.5f).F32(0.5f);
        if (v >= 2) {
            out.Bool(true);
        }
        if (v >= 11) {
            out.Bool(true);
        }
        if (v >= 18) {
            out.F32(5.0f).F32(355.0f);
        }
        if (skip_bodies) {
            for (int i = 0; i < flag_count; ++i) {
                out.Bool(false);
            }
        } else {
            out.I32(static_cast<int32_t>(types.size()));
            for (const ParticleTypeRecord& type : types) {
                WriteParticleType(out, type);
            }
        }
        // Emitter parameters 5 to 12, 4, 13 and 3, each with a point of its own.
        for (int param : {5, 6, 7, 8, 9, 10, 11, 12, 4, 13, 3}) {
            WriteCurve(out, CurveRecord::Plain({{0.0f, static_cast<float>(param * 10)}}));
        }
        WriteCurve(out, CurveRecord::Interval(10.0f, 11.0f));
        WriteCurve(out, CurveRecord::Interval(20.0f, 21.0f));
        WriteShapeHolder(out, ShapeHolderRecord{});
        if (!skip_bodies) {
            WriteVideoClip(out, VideoClipRecord{});
        }
        if (v >= 16) {
            ItemBlockRecord common;
            common.camera = 3;
            common.pass_order = true;
            if (skip_bodies) {
                // Without bodies the second block starts at its version.
                ByteWriter block;
                WriteSecondBlock(block, common);
                const std::vector<uint8_t> bytes = block.Take();
                const std::vector<uint8_t> file = Written([&](ByteWriter& w) { WriteFiler(w, common.picture_file); });
                out.Bytes(bytes.data() + file.size(), bytes.size() - file.size());
            } else {
                WriteSecondBlock(out, common);
            }
        }
        return out.Take();
    }
};

struct ReadTemplate {
    CParticleSystemLib item;
    ReadEnd end;

    explicit ReadTemplate(const std::vector<uint8_t>& bytes, size_t length = SIZE_MAX) {
        end = ReadWith(
            bytes, [&](CKyrelStream& stream) { item.Serialize(stream, false); }, length);
    }
};

TEST(EmitterTemplateRecord, EveryVersionReadsToItsLastByteWithItsDefaults) {
    for (uint32_t v = 0; v <= 18; ++v) {
        SCOPED_TRACE(v);
        TemplateBytes packed;
        packed.version = v;
        const std::vector<uint8_t> bytes = packed.Pack();
        ReadTemplate read(bytes);
        CParticleSystemLib& t = read.item;
        ASSERT_FALSE(read.end.damaged);
        ASSERT_EQ(read.end.position, bytes.size());
        EXPECT_EQ(t.block_version, 18u);
        EXPECT_EQ(t.sub_version, 2u);
        EXPECT_EQ(t.id, 77u);
        EXPECT_EQ(t.name, "template");
        EXPECT_EQ(t.colour, 0x123456u);
        EXPECT_EQ(t.duration, 5000u);
        EXPECT_EQ(t.creation_rate, 40u);
        EXPECT_EQ(t.interval_1, 10.0f);
        EXPECT_EQ(t.interval_2, 90.0f);
        EXPECT_EQ(t.update_speed, 2.0f);
        EXPECT_TRUE(t.draw_all_particles_always);
        EXPECT_EQ(t.frame_rate, 60u);
        EXPECT_TRUE(t.spare_flag);
        EXPECT_EQ(t.block_word, 0xABCDu);
        EXPECT_EQ(t.background_rectangle.first_int, v >= 4 ? 33 : 20);
        EXPECT_EQ(t.picture_list.GetOwnCount(), 0) << "the picture list is emptied after the placement";
        EXPECT_EQ(t.picture_frame.width, 1);
        EXPECT_EQ(t.picture_frame.centre_y, 4);
        EXPECT_EQ(t.loop_mode, 2);
        EXPECT_TRUE(t.random_mode);
        EXPECT_EQ(t.angle_step_count, 7);
        EXPECT_EQ(t.directed, v < 7);
        EXPECT_EQ(t.elevation_step_count, v >= 9 ? 5 : 0);
        EXPECT_EQ(t.elevation_range[1], v >= 9 ? 0.8f : 0.0f);
        EXPECT_EQ(t.first_orientation_range[0], v >= 17 ? 0.1f : -1.0f);
        EXPECT_EQ(t.view_camera.distance, v >= 9 ? -500.0f : -840.0f);
        EXPECT_EQ(t.timeline_duration, v >= 10 ? 4.0 : 0.0);
        EXPECT_EQ(t.timeline_frame_rate, v >= 10 ? 25 : 0);
        EXPECT_EQ(t.timeline_start, v >= 10 ? 0.5 : 0.0);
        EXPECT_EQ(t.block_float, v >= 10 ? 2.0f : 1.0f);
        EXPECT_EQ(t.position_and_direction_mode, v < 10);
        EXPECT_EQ(t.sorting_mode, v < 12 ? 3 : (v == 12 ? 0 : 2));
        EXPECT_EQ(t.tail_settings.ints[0], v >= 15 ? -7 : -200);
        EXPECT_EQ(t.rectangle.left, -5);
        EXPECT_EQ(t.rectangle.bottom, 8);
        EXPECT_TRUE(t.clip);
        EXPECT_EQ(t.particle_limit, 777);
        EXPECT_FALSE(t.batch);
        EXPECT_EQ(t.no_created_copy, v >= 8);
        EXPECT_EQ(t.sub_step_factor, 0.5f);
        EXPECT_EQ(t.particle_time_factor, 0.25f);
        EXPECT_EQ(t.icon_index, 9);
        EXPECT_EQ(t.fixed_seed, 42);
        EXPECT_EQ(t.picture_scale, 0.5f);
        EXPECT_FALSE(t.block_flag);
        EXPECT_EQ(t.interpolation_mode, v >= 2);
        EXPECT_EQ(t.target_exclusion, v >= 11);
        EXPECT_EQ(t.second_orientation_range[1], v >= 18 ? 355.0f : 360.0f);

        // The start values: from the record up to version 9, scaled up to version 5; from the tracks since.
        const int scale = v <= 5 ? 3 : 2;
        EXPECT_EQ(t.start_position_2d.x, 5 * scale);
        EXPECT_EQ(t.start_position_2d.y, 10 * scale);
        EXPECT_EQ(t.start_scale_2d, 1.5f);
        EXPECT_EQ(t.start_position_3d.z, v >= 9 ? 3.0f : 0.0f);
        ASSERT_NE(t.track_2d, nullptr);
        EXPECT_EQ(t.track_2d->ScaleChannel()->initial.x, 150.0);

        ASSERT_EQ(t.GetParticlesCount(), 1);
        EXPECT_EQ(t.GetParticles(0)->name, "spray");
        EXPECT_EQ(t.GetParticles(0)->orientation, v >= 9 && v <= 13 ? 1 : (v <= 13 ? 4 : 2));

        // The emitter parameters in their stored order; the direction range two turns on in version 0.
        for (int param = 3; param <= 13; ++param) {
            EXPECT_EQ(t.GetParam(param)->GetPoints()[0].point.y, param * 10.0f) << param;
        }
        EXPECT_EQ(t.direction_range.GetPoints()[0].point.y, v == 0 ? 730.0f : 10.0f);
        EXPECT_EQ(t.direction_range.GetIntervalPoints()[0].point.y, v == 0 ? 731.0f : 11.0f);
        EXPECT_EQ(t.start_angle_range.GetPoints()[0].point.y, 20.0f);
        EXPECT_EQ(t.current_shape, t.shape_holder->GetCurrentIndex());
        EXPECT_NE(t.GetParam(0), nullptr);
        EXPECT_EQ(t.GetParam(14), nullptr);

        EXPECT_EQ(t.camera, v >= 16 ? 3u : 0xFFFFFFFFu);
        EXPECT_EQ(t.pass_order, v >= 16);
    }
}

// The loop mode and random mode that precede the angle step count survive the defaults of the fields after it.
TEST(EmitterTemplateRecord, LoopAndRandomModeForms) {
    struct Case {
        uint32_t word;
        int loop_mode;
        bool random_mode;
        int steps;
    };
    for (const Case& c : {Case{kLoopAndRandom, 2, true, 7}, Case{kLoopOnly, 2, false, 7}, Case{12, 0, false, 12}}) {
        SCOPED_TRACE(c.word);
        for (uint32_t v : {0u, 13u, 18u}) {
            TemplateBytes packed;
            packed.version = v;
            packed.loop_form = c.word;
            const std::vector<uint8_t> bytes = packed.Pack();
            ReadTemplate read(bytes);
            ASSERT_EQ(read.end.position, bytes.size());
            EXPECT_EQ(read.item.loop_mode, c.loop_mode);
            EXPECT_EQ(read.item.random_mode, c.random_mode);
            EXPECT_EQ(read.item.angle_step_count, c.steps);
        }
    }
}

TEST(EmitterTemplateRecord, OldOrientationSetting) {
    struct Case {
        uint32_t version;
        int stored;
        int expected;
    };
    for (const Case& c : {Case{11, 3, 4}, Case{11, 7, 4}, Case{13, 2, 2}, Case{12, -1, 4}, Case{9, 0, 0}, Case{8, 0, 4},
                          Case{14, 3, 2}}) {
        SCOPED_TRACE(c.version);
        TemplateBytes packed;
        packed.version = c.version;
        packed.old_orientation = c.stored;
        ReadTemplate read(packed.Pack());
        EXPECT_EQ(read.item.GetParticles(0)->orientation, c.expected) << c.stored;
    }
}

ParticleTypeRecord TypeWithParent(uint32_t type_id, uint32_t parent_id) {
    ParticleTypeRecord type = TemplateBytes::OwnLook(ParticleTypeRecord::Spray(type_id, "t" + std::to_string(type_id)));
    type.parent_id = parent_id;
    return type;
}

// Children stored before their parents come out after them, each parent followed by its subtree; a parent
// chain that loops is cut where it closes.
TEST(EmitterTemplateRecord, TypesComeOutInTreeOrderAndLoopsAreCut) {
    TemplateBytes packed;
    packed.types = {TypeWithParent(1, 3), TypeWithParent(2, 0), TypeWithParent(3, 2),
                    TypeWithParent(4, 5), TypeWithParent(5, 4), TypeWithParent(6, 6)};
    ReadTemplate read(packed.Pack());
    ASSERT_FALSE(read.end.damaged);
    std::vector<uint32_t> ids;
    std::vector<uint32_t> parents;
    for (const std::unique_ptr<CParticlesLib>& type : read.item.particle_types) {
        ids.push_back(type->id);
        parents.push_back(type->parent_id);
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 3, 1, 5, 4, 6}));
    EXPECT_EQ(parents, (std::vector<uint32_t>{0, 2, 3, 0, 5, 0}));
    // The walks up the family end.
    EXPECT_EQ(read.item.GetParticlesID(1)->GetLevel(), 2);
    EXPECT_EQ(read.item.GetParticlesID(2)->GetChildrenLevel(), 2);
    EXPECT_EQ(read.item.GetParticlesID(4)->GetLevel(), 1);
}

// With the item flag the record carries one flag per type the template already has, and no pictures or video.
TEST(EmitterTemplateRecord, ItemFlagReadsAFlagPerExistingType) {
    TemplateBytes full;
    full.types = {TypeWithParent(1, 0), TypeWithParent(2, 0)};
    ReadTemplate read(full.Pack());
    ASSERT_EQ(read.item.GetParticlesCount(), 2);
    EXPECT_TRUE(read.item.GetParticles(1)->item_flag);

    TemplateBytes flags;
    flags.skip_bodies = true;
    flags.flag_count = 2;
    const std::vector<uint8_t> bytes = flags.Pack();
    const ReadEnd end = ReadWith(bytes, [&](CKyrelStream& stream) { read.item.Serialize(stream, true); });
    ASSERT_FALSE(end.damaged);
    EXPECT_EQ(end.position, bytes.size());
    ASSERT_EQ(read.item.GetParticlesCount(), 2);
    EXPECT_FALSE(read.item.GetParticles(0)->item_flag);
    EXPECT_FALSE(read.item.GetParticles(1)->item_flag);
}

TEST(EmitterTemplateRecord, AbsurdTypeCountsAndTruncationsEndCleanly) {
    for (int32_t count : {-1, 1 << 30}) {
        TemplateBytes packed;
        packed.types.clear();
        std::vector<uint8_t> bytes = packed.Pack();
        // The type count stands right after the start-angle range; patch it.
        const std::vector<uint8_t> with_none = bytes;
        TemplateBytes one;
        const std::vector<uint8_t> with_one = one.Pack();
        size_t at = 0;
        while (at < with_none.size() && with_none[at] == with_one[at]) {
            ++at;
        }
        ASSERT_GE(at, 4u);
        std::memcpy(bytes.data() + at, &count, sizeof count);
        ReadTemplate read(bytes);
        EXPECT_TRUE(read.end.damaged);
        EXPECT_EQ(read.item.GetParticlesCount(), 0);
    }
    TemplateBytes packed;
    const std::vector<uint8_t> bytes = packed.Pack();
    for (size_t length = 0; length < bytes.size(); length += length < 300 ? 1 : 9) {
        ReadTemplate read(bytes, length);
        ASSERT_LE(read.end.position, length);
    }
}

// A type in memory is far larger than its smallest record: a count is held against what is left before each
// type, so a stream that runs dry never turns into thousands of types made from nothing, while types that are
// there all read.
TEST(EmitterTemplateRecord, TypeCountsAreHeldAgainstTheBytesLeftForEachType) {
    TemplateBytes packed;
    packed.types.clear();
    const std::vector<uint8_t> without = packed.Pack();
    const std::vector<uint8_t> with_one = TemplateBytes{}.Pack();
    size_t at = 0;
    while (at < without.size() && without[at] == with_one[at]) {
        ++at;
    }
    struct Case {
        int32_t count;
        size_t zeros;
        bool all_read;
    };
    // An all-zero type record is the oldest form with every count 0: about 290 bytes a type.
    for (const Case c : {Case{1000, 64000, false}, Case{240, size_t{240} * 256, false}, Case{100, 40000, true}}) {
        SCOPED_TRACE(c.count);
        std::vector<uint8_t> bytes(without.begin(), without.begin() + static_cast<std::ptrdiff_t>(at));
        bytes.resize(at + sizeof c.count + c.zeros, 0);
        std::memcpy(bytes.data() + at, &c.count, sizeof c.count);
        ReadTemplate read(bytes);
        EXPECT_LE(static_cast<size_t>(read.item.GetParticlesCount()) * 256, c.zeros);
        if (c.all_read) {
            EXPECT_EQ(read.item.GetParticlesCount(), c.count);
        } else {
            EXPECT_TRUE(read.end.damaged);
        }
    }
}

// Every type looks its parent up by ID, and a parent ID that names no type is never found; a template of many
// such types must still read and bind in a pass per walk, not a search of every type per lookup (which made a
// few thousand of them take minutes). Their order and their missing parents stay as stored.
TEST(EmitterTemplateRecord, ManyTypesWithoutTheirParentsReadAndBindInTime) {
    constexpr int kTypes = 1500;
    constexpr uint32_t kNoSuchType = 999999;
    TemplateRecord item = TemplateRecord::Fountain(1, "many");
    item.types.clear();
    for (int i = 0; i < kTypes; ++i) {
        ParticleTypeRecord type = ParticleTypeRecord::Spray(static_cast<uint32_t>(i + 1), "s");
        // Every third type names a parent that is not there; the others are children of the type before them.
        type.parent_id = i % 3 == 0 ? kNoSuchType : static_cast<uint32_t>(i);
        item.types.push_back(std::move(type));
    }
    const std::vector<uint8_t> bytes = Written([&](ByteWriter& out) { WriteTemplate(out, item); });
    ReadTemplate read(bytes);
    EXPECT_FALSE(read.end.damaged);
    EXPECT_EQ(read.end.position, bytes.size());
    ASSERT_EQ(read.item.GetParticlesCount(), kTypes);
    read.item.RefreshConstants(false, false);
    for (int i = 0; i < kTypes; ++i) {
        CParticlesLib* type = read.item.GetParticles(i);
        ASSERT_EQ(type->id, static_cast<uint32_t>(i + 1));
        EXPECT_EQ(type->GetParentParticles() != nullptr, i % 3 != 0);
        EXPECT_EQ(type->GetChildrenCount(), i % 3 != 2 ? 1 : 0);
    }
}

// A level variant's own template holds templates of its own: records nested deeper than any effect damage the
// stream instead of exhausting the stack.
TEST(EmitterTemplateRecord, TemplatesOfLevelVariantsNestBoundedly) {
    InstallTemplatePartMakers();
    const auto nested = [](int depth) {
        TemplateRecord inner = TemplateRecord::Fountain(1, "inner");
        inner.types.clear();
        for (int i = 0; i < depth; ++i) {
            TemplateRecord outer = TemplateRecord::Fountain(1, "outer");
            outer.types.clear();
            LodVariantRecord variant;
            variant.own_template = inner;
            LodLevelRecord level;
            level.variants.push_back(std::move(variant));
            outer.common.lods.levels.push_back(std::move(level));
            inner = std::move(outer);
        }
        return Written([&](ByteWriter& out) { WriteTemplate(out, inner); });
    };
    {
        const std::vector<uint8_t> bytes = nested(3);
        ReadTemplate read(bytes);
        EXPECT_FALSE(read.end.damaged);
        EXPECT_EQ(read.end.position, bytes.size());
    }
    {
        ReadTemplate read(nested(300));
        EXPECT_TRUE(read.end.damaged);
    }
}

}  // namespace
}  // namespace Quenvaro::testing
