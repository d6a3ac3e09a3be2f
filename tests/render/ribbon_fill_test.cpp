#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "animation/life_table.h"
#include "effect/particle_type.h"
#include "emitter/live_emitter.h"
#include "materials/material_link.h"
#include "particles/work_context.h"
#include "render/particle_sorter.h"
#include "render/quad_groups.h"
#include "render/render_program.h"

namespace Quenvaro {
namespace {

using testing::FloatAt;
using testing::HostArray;
using testing::PassFormat;
using testing::QuadGroups;
using testing::WordAt;

/// One particle's ribbon of four pieces, tail end first: lengths 10, 20, 20 and 10 (60 in all), the first piece
/// at the tail's start mark. Its particle is slot 2, its ribbon lengths start at entry 3.
constexpr int kSlot = 2;
constexpr int kFirstRibbonLength = 3;
constexpr float kLengths[4] = {10.0f, 20.0f, 20.0f, 10.0f};
constexpr float kStarts[4] = {kRibbonFirstStart, 10.0f, 30.0f, 50.0f};
constexpr float kRibbon = 60.0f;
constexpr uint32_t kColour = 0xFF336699u;

/// The frame of the fountain's first layer, moved to a rectangle of its own so that every edge shows.
struct Frames {
    Frames() {
        InstallRenderPrograms();
        live = std::make_unique<testing::LiveEmitter>(builder);
        EXPECT_TRUE(live->Loaded());
        live->Run(200.0, 1000.0 / 60.0);
        KYREL_RENDERING_START start{};
        live->emitter.PrepareVertexBuffer(&start, false, 0, 0, 8, KYREL_COLOUR_ABGR, true);
        link = GetSorter().groups[0].render_part->link;
        KYREL_TEXTURE& frame = *link->GetTexturePtr(0);
        layer = frame.layer;
        frame.left = 0.25f;
        frame.right = 0.75f;
        frame.top = 0.125f;
        frame.bottom = 0.625f;
        frame.texture_height = 256;
        frame.frame_height = 29;
        texture = frame;
    }
    testing::EffectBuilder builder;
    std::unique_ptr<testing::LiveEmitter> live;
    CMaterialLink* link = nullptr;
    CTrackMaterial* layer = nullptr;
    KYREL_TEXTURE texture{};
};

/// Fills the ribbon lengths and gives the group's records their places along the ribbon.
void MakeRibbon(QuadGroups& q, CParticlesLib& type, float ribbon = kRibbon) {
    type.type_mode = CParticlesLib::kModeTrail;
    RENDER_LOCKER& group = q.sorter.groups[0];
    group.particles = &type;
    group.first_ribbon_length = kFirstRibbonLength;
    Context& context = GetContext();
    context.CreateTemporaryArray2(static_cast<int>(sizeof(float)) * (kFirstRibbonLength + kSlot + 1));
    std::vector<float> lengths(static_cast<size_t>(kFirstRibbonLength + kSlot + 1), -1.0f);
    lengths[kFirstRibbonLength + kSlot] = ribbon;
    std::memcpy(context.temporary2.data(), lengths.data(), lengths.size() * sizeof(float));
    q.sorter.ribbon_places.resize(q.sorter.quads.size());
    for (int k = 0; k < group.record_count; ++k) {
        KYREL_PARTICLE_SORT_2D& record = q.sorter.quads[static_cast<size_t>(group.first_record + k)];
        record.particle_index = kSlot;
        q.sorter.ribbon_places[static_cast<size_t>(group.first_record + k)].start = kStarts[k % 4];
        record.ribbon_length = kLengths[k % 4];
        record.colour = kColour;
    }
}

std::vector<std::unique_ptr<HostArray>> GiveArrays(CParticleSorter& sorter, int arrays) {
    std::vector<std::unique_ptr<HostArray>> memory;
    for (int i = 0; i < arrays; ++i) {
        KYREL_ARRAY_INFO info{};
        EXPECT_EQ(sorter.GetVertexArrayData(i, &info), KYREL_RESULT_SUCCESS);
        memory.push_back(std::make_unique<HostArray>(info, info.kind == KYREL_ARRAY_INDICES ? 0 : 4));
        EXPECT_EQ(memory.back()->Give(sorter, i), KYREL_RESULT_SUCCESS);
    }
    return memory;
}

const HostArray* Find(const std::vector<std::unique_ptr<HostArray>>& arrays, int kind) {
    for (const auto& array : arrays) {
        if (array->info().kind == kind) {
            return array.get();
        }
    }
    return nullptr;
}

/// u and v of vertex `v`.
struct Uv {
    float u;
    float v;
};
Uv UvAt(const HostArray& array, int v) {
    return {FloatAt(array.Element(v)), FloatAt(array.Element(v) + 4)};
}

/// V along the ribbon by mode: stretched over the whole ribbon from the particle (top) to the tail end
/// (top + height x repeat); one frame per piece; or one texel of the picture's height per unit of length,
/// counted from the particle.
TEST(RibbonFill, VRunsAlongTheRibbonWithoutASeam) {
    Frames f;
    const KYREL_TEXTURE& t = f.texture;
    const float height = t.bottom - t.top;
    for (int mode :
         {TB_PROPERTIES::kRibbonStretched, TB_PROPERTIES::kRibbonEachSegment, TB_PROPERTIES::kRibbonByLength}) {
        for (float repeat : {1.0f, 3.0f}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " repeat " << repeat);
            QuadGroups q;
            q.link = f.link;
            q.layer = f.layer;
            q.AddGroup(4, {PassFormat(false, 1)});
            CParticlesLib type(nullptr);
            type.surface.ribbon_uv = mode;
            type.surface.texture_repeat = repeat;
            MakeRibbon(q, type);
            auto memory = GiveArrays(q.sorter, q.Layout(8));
            ASSERT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
            const HostArray* uv = Find(memory, KYREL_ARRAY_TEXTURE);
            ASSERT_NE(uv, nullptr);

            // V at a place x along the ribbon, measured from the tail end.
            auto v_at = [&](double x) {
                if (mode == TB_PROPERTIES::kRibbonStretched) {
                    return t.top + height * repeat * (1.0 - x / kRibbon);
                }
                return t.top + (kRibbon - x) * repeat / t.texture_height;
            };
            for (int k = 0; k < 4; ++k) {
                const double trailing = kStarts[k];
                const double leading = kStarts[k] + kLengths[k];
                const double want[4] = {
                    mode == TB_PROPERTIES::kRibbonEachSegment ? t.top : v_at(leading),
                    mode == TB_PROPERTIES::kRibbonEachSegment ? t.top : v_at(leading),
                    mode == TB_PROPERTIES::kRibbonEachSegment ? t.top + height * repeat : v_at(trailing),
                    mode == TB_PROPERTIES::kRibbonEachSegment ? t.top + height * repeat : v_at(trailing)};
                const float u[4] = {t.left, t.right, t.right, t.left};
                for (int i = 0; i < 4; ++i) {
                    const Uv got = UvAt(*uv, 4 * k + i);
                    EXPECT_EQ(got.u, u[i]) << k << " " << i;
                    EXPECT_NEAR(got.v, want[i], 1e-5) << k << " " << i;
                }
                if (mode == TB_PROPERTIES::kRibbonByLength) {
                    // To the bit: counted in frame heights, then scaled by the frame's share of the picture.
                    const auto h = static_cast<float>(t.frame_height);
                    const auto picture = static_cast<float>(t.texture_height);
                    const float start = kStarts[k];
                    const float length = kLengths[k];
                    const float lead = t.top + (kRibbon - start - length) / h * repeat * (h / picture);
                    const float trail = t.top + (kRibbon - start) / h * repeat * (h / picture);
                    EXPECT_EQ(UvAt(*uv, 4 * k).v, lead) << k;
                    EXPECT_EQ(UvAt(*uv, 4 * k + 3).v, trail) << k;
                }
                // The leading edge of a piece and the trailing edge of the next one share their V.
                if (k < 3 && mode != TB_PROPERTIES::kRibbonEachSegment) {
                    EXPECT_NEAR(UvAt(*uv, 4 * k).v, UvAt(*uv, 4 * (k + 1) + 3).v, 1e-5) << k;
                }
            }
            EXPECT_TRUE(uv->Untouched(8));
        }
    }
}

/// A ribbon's alpha is the particle's alpha times the trail's opacity: one value, or the opacity table read
/// at each edge's place along the ribbon; held to 0..255, the colour's other bytes kept, in every colour order.
TEST(RibbonFill, AlphaIsTheParticlesAlphaTimesTheTrailOpacity) {
    constexpr int kSamples = 8;
    struct Case {
        const char* name;
        /// The opacity curve in per cent at both ends of the ribbon; no curve when negative.
        float tail;
        float head;
    };
    const Case cases[] = {{"no curve", -1.0f, -1.0f},
                          {"full", 100.0f, 100.0f},
                          {"half", 50.0f, 50.0f},
                          {"ramp", 0.0f, 100.0f},
                          {"beyond one", 0.0f, 400.0f}};
    for (const Case& c : cases) {
        for (int order = 0; order < 4; ++order) {
            SCOPED_TRACE(::testing::Message() << c.name << " order " << order);
            QuadGroups q;
            q.AddGroup(4, {PassFormat(true, 0)});
            CParticlesLib type(nullptr);
            type.life_tables.sample_count = kSamples;
            if (c.tail >= 0.0f) {
                type.trail_alpha.AddPoint(0, c.tail, -1)->linear = true;
                type.trail_alpha.AddPoint(100, c.head, -1)->linear = true;
                type.trail_alpha.CreateBeziers();
            }
            type.trail_alpha_table.Compilation();
            MakeRibbon(q, type);
            auto memory = GiveArrays(q.sorter, q.Layout(8, order));
            ASSERT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
            const HostArray* colour = Find(memory, KYREL_ARRAY_COLOUR);
            ASSERT_NE(colour, nullptr);

            // The opacity at a place x along the ribbon: the table's sample at trunc(x / 60 x samples), sample
            // j being the curve at j / (samples - 1) of its length, the last repeated.
            auto opacity_at = [&](double x) {
                if (c.tail < 0.0f) {
                    return 1.0;
                }
                const int j = std::min(static_cast<int>(x / kRibbon * kSamples), kSamples - 1);
                return (c.tail + (c.head - c.tail) * j / (kSamples - 1.0)) / 100.0;
            };
            for (int k = 0; k < 4; ++k) {
                const double places[2] = {kStarts[k] + kLengths[k], kStarts[k]};
                for (int pair = 0; pair < 2; ++pair) {
                    const double scaled = std::floor(255.0 * opacity_at(places[pair]));
                    const uint32_t alpha = static_cast<uint32_t>(std::clamp(scaled, 0.0, 255.0));
                    const uint32_t abgr = (kColour & 0x00FFFFFFu) | alpha << 24;
                    const uint32_t want = order == KYREL_COLOUR_ARGB   ? (alpha << 24) | 0x996633u
                                          : order == KYREL_COLOUR_BGRA ? 0x336699u << 8 | alpha
                                          : order == KYREL_COLOUR_RGBA ? 0x99663300u | alpha
                                                                       : abgr;
                    for (int i = 2 * pair; i < 2 * pair + 2; ++i) {
                        EXPECT_EQ(WordAt(colour->Element(4 * k + i)), want) << k << " " << i;
                    }
                }
            }
        }
    }
}

/// Every pass of a distance-sorted ribbon group draws the same coordinates and colours, and the piece keeps
/// its place along the ribbon after the fill has written the camera distance.
TEST(RibbonFill, TwoPassesOfASortedRibbonAgree) {
    Frames f;
    QuadGroups q;
    q.link = f.link;
    q.layer = f.layer;
    q.AddGroup(4, {PassFormat(true, 1), PassFormat(true, 1)});
    CParticlesLib type(nullptr);
    type.surface.ribbon_uv = TB_PROPERTIES::kRibbonStretched;
    type.life_tables.sample_count = 4;
    type.trail_alpha.AddPoint(0, 20.0f, -1)->linear = true;
    type.trail_alpha.AddPoint(100, 100.0f, -1)->linear = true;
    type.trail_alpha.CreateBeziers();
    type.trail_alpha_table.Compilation();
    MakeRibbon(q, type);
    // Sorted nearest last, the distance stored as it is.
    q.emitter.sorting_mode = kSortDistance;
    auto memory = GiveArrays(q.sorter, q.Layout(8));
    ASSERT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
    const HostArray* uv = Find(memory, KYREL_ARRAY_TEXTURE);
    const HostArray* colour = Find(memory, KYREL_ARRAY_COLOUR);
    ASSERT_TRUE(uv != nullptr && colour != nullptr);
    const RENDER_PASS& first = q.parts[0].passes[0];
    const RENDER_PASS& second = q.parts[0].passes[1];
    ASSERT_NE(first.first_vertex, second.first_vertex);
    for (int v = 0; v < 16; ++v) {
        EXPECT_EQ(std::memcmp(uv->Element(first.first_vertex + v), uv->Element(second.first_vertex + v), 8), 0) << v;
        EXPECT_EQ(WordAt(colour->Element(first.first_vertex + v)), WordAt(colour->Element(second.first_vertex + v)))
            << v;
    }
    for (int k = 0; k < 4; ++k) {
        const KYREL_PARTICLE_SORT_2D& record = q.sorter.quads[static_cast<size_t>(k)];
        EXPECT_EQ(q.sorter.ribbon_places[static_cast<size_t>(k)].start, kStarts[k]);
        const float d =
            record.centre.x * record.centre.x + record.centre.y * record.centre.y + record.centre.z * record.centre.z;
        EXPECT_EQ(record.distance, d);
    }
}

/// The pieces of a many-surface ribbon come in halves: those with negative starts take the left half of the
/// frame, the others the right half, and both read V at the start's size.
TEST(RibbonFill, HalvesOfAManySurfaceRibbonTakeHalvesOfTheFrame) {
    Frames f;
    const KYREL_TEXTURE& t = f.texture;
    const float middle = t.left + (t.right - t.left) * 0.5f;
    QuadGroups q;
    q.link = f.link;
    q.layer = f.layer;
    q.emitter.is_3d = true;
    q.AddGroup(8, {PassFormat(false, 1)});
    CParticlesLib type(nullptr);
    type.surface.ribbon_uv = TB_PROPERTIES::kRibbonStretched;
    type.surface.plane_mode = TB_PROPERTIES::kPlaneUpright;
    type.surface.surface_count = 2;
    type.flags.shape_3d = true;
    MakeRibbon(q, type);
    for (int k = 4; k < 8; ++k) {
        q.sorter.ribbon_places[static_cast<size_t>(k)].start = -kStarts[k - 4];
    }
    auto memory = GiveArrays(q.sorter, q.Layout(8));
    ASSERT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
    const HostArray* uv = Find(memory, KYREL_ARRAY_TEXTURE);
    ASSERT_NE(uv, nullptr);
    for (int k = 0; k < 8; ++k) {
        const bool near_half = k >= 4;
        const float u[4] = {near_half ? t.left : middle, near_half ? middle : t.right, near_half ? middle : t.right,
                            near_half ? t.left : middle};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(UvAt(*uv, 4 * k + i).u, u[i]) << k << " " << i;
            EXPECT_EQ(UvAt(*uv, 4 * k + i).v, UvAt(*uv, 4 * (k % 4) + i).v) << k << " " << i;
        }
    }
}

/// A ribbon without length, and pieces without length, still get finite coordinates and colours.
TEST(RibbonFill, ARibbonWithoutLengthStaysFinite) {
    Frames f;
    for (int mode : {TB_PROPERTIES::kRibbonStretched, TB_PROPERTIES::kRibbonByLength}) {
        SCOPED_TRACE(mode);
        QuadGroups q;
        q.link = f.link;
        q.layer = f.layer;
        q.AddGroup(4, {PassFormat(true, 1)});
        CParticlesLib type(nullptr);
        type.surface.ribbon_uv = mode;
        type.life_tables.sample_count = 4;
        type.trail_alpha.AddPoint(0, 0.0f, -1)->linear = true;
        type.trail_alpha.AddPoint(100, 100.0f, -1)->linear = true;
        type.trail_alpha.CreateBeziers();
        type.trail_alpha_table.Compilation();
        MakeRibbon(q, type, 0.0f);
        for (int k = 0; k < 4; ++k) {
            q.sorter.quads[static_cast<size_t>(k)].ribbon_length = 0.0f;
        }
        auto memory = GiveArrays(q.sorter, q.Layout(8));
        ASSERT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
        const HostArray* uv = Find(memory, KYREL_ARRAY_TEXTURE);
        ASSERT_NE(uv, nullptr);
        for (int v = 0; v < 16; ++v) {
            EXPECT_TRUE(std::isfinite(UvAt(*uv, v).u) && std::isfinite(UvAt(*uv, v).v)) << v;
        }
    }
}

/// Shader values of a ribbon group reach the four vertices of every piece in every pass, through the same copy
/// as quads: here the width parameter, the particle's size.
TEST(RibbonFill, ShaderValuesReachEveryPieceOfEveryPass) {
    Frames f;
    CDimension* set = f.live->Set();
    ASSERT_NE(set, nullptr);
    ASSERT_GT(set->main.size(), static_cast<size_t>(kSlot));
    QuadGroups q;
    q.link = f.link;
    q.layer = f.layer;
    q.AddGroup(4, {PassFormat(false, 2), PassFormat(false, 2)});
    constexpr int kWidthParameter = 3;
    constexpr int kSecondU = 2;
    RENDER_PARTICLES shaders;
    shaders.shader_params.push_back({kWidthParameter, 0});
    RENDER_PART& part = q.parts[0];
    part.particles = &shaders;
    for (RENDER_PASS& pass : part.passes) {
        // Only the first set carries coordinates; the second set's u carries the value.
        pass.coordinates.resize(1);
        pass.shader_copy_mode = 1;
        pass.shader_values = {{0, kSecondU}};
    }
    CParticlesLib type(nullptr);
    MakeRibbon(q, type);
    q.sorter.groups[0].dimension = set;
    auto memory = GiveArrays(q.sorter, q.Layout(8));
    ASSERT_EQ(q.sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
    const HostArray* second = nullptr;
    for (const auto& array : memory) {
        if (array->info().kind == KYREL_ARRAY_TEXTURE && array->info().index == 1) {
            second = array.get();
        }
    }
    ASSERT_NE(second, nullptr);
    const float size = set->main[kSlot].size;
    for (const RENDER_PASS& pass : part.passes) {
        for (int v = 0; v < 16; ++v) {
            EXPECT_EQ(FloatAt(second->Element(pass.first_vertex + v)), size) << v;
        }
    }
}

}  // namespace
}  // namespace Quenvaro
