#include "materials/uv_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "animation/key_array.h"
#include "materials/material.h"
#include "materials/texture_record.h"
#include "materials/track_material.h"

namespace Quenvaro {
namespace {

/// A 64 x 32 frame covering the whole texture; mirrored axes get negative inverse sizes and swapped edges.
KYREL_TEXTURE Frame(bool mirror_u = false, bool mirror_v = false) {
    KYREL_TEXTURE texture;
    texture.source_width = 64;
    texture.source_height = 32;
    texture.inverse_width = (mirror_u ? -1.0f : 1.0f) / 64.0f;
    texture.inverse_height = (mirror_v ? -1.0f : 1.0f) / 32.0f;
    texture.left = mirror_u ? 1.0f : 0.0f;
    texture.right = mirror_u ? 0.0f : 1.0f;
    texture.top = mirror_v ? 1.0f : 0.0f;
    texture.bottom = mirror_v ? 0.0f : 1.0f;
    return texture;
}

template <class Key>
void AddKey(KEY_ARRAY& channel, int frame, Key key) {
    key.SetFrame(frame);
    channel.Add(std::make_unique<Key>(key));
}

CKeyAnchor ValueKey(double x, double y) {
    CKeyAnchor key;
    key.value = {x, y, 0.0};
    return key;
}

CKeyRotation AngleKey(double degrees) {
    CKeyRotation key;
    key.angle = degrees;
    return key;
}

struct Layer {
    CMaterial material;
    CTrackMaterial* layer = material.CreateFromTexture(nullptr);

    std::vector<CTrackMaterial::UvStep> Compile() {
        layer->uv_needs_compilation = true;
        layer->Compilation(&material);
        std::vector<CTrackMaterial::UvStep> steps;
        for (CTrackMaterial::UvStep step : layer->uv_steps) {
            if (step == nullptr) {
                break;
            }
            steps.push_back(step);
        }
        return steps;
    }
};

using Steps = std::vector<CTrackMaterial::UvStep>;

TEST(UvAnimation, ChainHoldsOnlyChannelsThatMoveTheCoordinates) {
    {
        Layer l;
        EXPECT_EQ(l.Compile(), Steps{});
        EXPECT_FALSE(l.layer->uv_needs_compilation);
        EXPECT_FALSE(l.layer->HasUvAnimation());
    }
    {
        // A constant position of zero alone moves nothing; next to a turn it keeps the first slot.
        Layer l;
        l.layer->PositionChannel()->mode = kChannelModeConstant;
        EXPECT_EQ(l.Compile(), Steps{});
        AddKey(*l.layer->RotationChannel(), 0, AngleKey(90.0));
        EXPECT_EQ(l.Compile(), (Steps{TransformUV_Position_Const_P, TransformUV_Rotate_Const}));
        EXPECT_FLOAT_EQ(l.layer->uv_rotation.constant[0], std::numbers::pi_v<float> / 2.0f);
        EXPECT_FLOAT_EQ(l.layer->uv_rotation.speed[0], 0.0f);
    }
    {
        // Every channel at once, in pixel units: position, anchor, rotation, scale in that order.
        Layer l;
        l.material.percent_units = false;
        l.layer->PositionChannel()->initial = {3.0, 0.0, 0.0};
        l.layer->AnchorChannel()->mode = kChannelModeSpeed;
        l.layer->AnchorChannel()->initial = {0.0, 2.0, 0.0};
        l.layer->RotationChannel()->mode = kChannelModeSpeed;
        l.layer->RotationChannel()->initial = {180.0, 0.0, 0.0};
        l.layer->ScaleChannel()->initial = {200.0, 50.0, 100.0};
        EXPECT_EQ(l.Compile(), (Steps{TransformUV_Position_Const, TransformUV_Anchor_Speed, TransformUV_Rotate_Speed,
                                      TransformUV_Scale_Const}));
        EXPECT_FLOAT_EQ(l.layer->uv_rotation.speed[0], std::numbers::pi_v<float>);
        EXPECT_FLOAT_EQ(l.layer->uv_scale.constant[0], 0.5f);
        EXPECT_FLOAT_EQ(l.layer->uv_scale.constant[1], 2.0f);
        EXPECT_EQ(l.layer->uv_anchor.speed, (std::array<float, 2>{0.0f, 2.0f}));
    }
    {
        // The speed flag off leaves the keys in charge whatever the mode; a mode past the known ones shows
        // nothing on its channel.
        Layer l;
        l.layer->ScaleChannel()->speed_flag = false;
        l.layer->ScaleChannel()->mode = kChannelModeSpeed;
        l.layer->ScaleChannel()->initial = {100.0, 100.0, 100.0};
        l.layer->PositionChannel()->mode = 7;
        l.layer->AnchorChannel()->mode = kChannelModeConstant;
        AddKey(*l.layer->AnchorChannel(), 0, ValueKey(5.0, 5.0));
        EXPECT_EQ(l.Compile(), Steps{});
    }
}

TEST(UvAnimation, CompilesOnceUntilTheLayerIsReadAgain) {
    Layer l;
    l.Compile();
    l.layer->ScaleChannel()->initial = {200.0, 200.0, 100.0};
    l.layer->Compilation(&l.material);
    EXPECT_FALSE(l.layer->HasUvAnimation());
}

TEST(UvAnimation, SampledChannelSpansItsLoopAtTheTimelineRate) {
    Layer l;
    CKeyArrayScale& scale = *l.layer->ScaleChannel();
    scale.period = 2.0;
    scale.field_count = CKeyArrayMaskFeather::kStoredFieldCount;
    AddKey(scale, 0, ValueKey(100.0, 100.0));
    AddKey(scale, 60, ValueKey(200.0, 400.0));
    EXPECT_EQ(l.Compile(), (Steps{TransformUV_Position_Const_P, TransformUV_Scale_Timeline}));
    const UV_CHANNEL& samples = l.layer->uv_scale;
    EXPECT_EQ(samples.period, 2000u);
    EXPECT_EQ(samples.sample_count, 61);
    ASSERT_EQ(samples.table.size(), 122u);
    // 2500 ms is 500 ms into the second loop: sample (500 x 61) / 2000 = 15, at 125 and 175 per cent.
    const float* at = samples.SampleAt(2500, 2);
    EXPECT_EQ(at, samples.table.data() + 30);
    EXPECT_FLOAT_EQ(at[0], 1.0f / 1.25f);
    EXPECT_FLOAT_EQ(at[1], 1.0f / 1.75f);
    EXPECT_FLOAT_EQ(samples.table[120], 0.5f);
}

TEST(UvAnimation, LoopsTooShortOrTooLongStaySafe) {
    Layer l;
    CKeyArrayRotation& rotation = *l.layer->RotationChannel();
    AddKey(rotation, 0, AngleKey(0.0));
    AddKey(rotation, 10, AngleKey(90.0));
    rotation.period = 0.0001;
    l.Compile();
    EXPECT_EQ(l.layer->uv_rotation.period, 0u);
    EXPECT_EQ(l.layer->uv_rotation.SampleAt(12345, 1), l.layer->uv_rotation.table.data());
    l.material.timeline.settings.frame_rate = 1 << 30;
    for (double period : {1e12, std::nan(""), -5.0, 2.0}) {
        rotation.period = period;
        l.Compile();
        EXPECT_LE(l.layer->uv_rotation.table.size(), 65536u) << period;
        const float* sample = l.layer->uv_rotation.SampleAt(0xFFFFFFFFu, 1);
        EXPECT_LT(sample - l.layer->uv_rotation.table.data(), l.layer->uv_rotation.sample_count);
    }
}

struct Corners {
    std::array<float, 8> values;
};

Corners Rect(const CTrackMaterial& layer, uint32_t time, const KYREL_TEXTURE& texture) {
    TRANSFORM_UV record;
    UV_RECT out;
    layer.TransformUV(&record, time, &out, &texture);
    Corners c;
    for (size_t i = 0; i < 4; ++i) {
        c.values[2 * i] = out.corners[i].u;
        c.values[2 * i + 1] = out.corners[i].v;
    }
    return c;
}

void ExpectCorners(const Corners& got, std::array<float, 8> want) {
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(got.values[i], want[i], 2e-3f) << "coordinate " << i;
    }
}

TEST(UvAnimation, RectangleFormScalesMovesAndTurnsTheQuad) {
    const KYREL_TEXTURE texture = Frame();
    {
        Layer l;
        l.layer->ScaleChannel()->initial = {200.0, 200.0, 100.0};
        l.Compile();
        ExpectCorners(Rect(*l.layer, 0, texture), {0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f, 0.25f, 0.75f});
    }
    {
        // 25 per cent of the frame to the right: the coordinates start a quarter further left.
        Layer l;
        l.layer->PositionChannel()->initial = {25.0, 0.0, 0.0};
        l.Compile();
        ExpectCorners(Rect(*l.layer, 0, texture), {-0.25f, 0.0f, 0.75f, 0.0f, 0.75f, 1.0f, -0.25f, 1.0f});
    }
    {
        // In pixels: 16 of 64 is the same quarter, and an anchor of 32 pixels moves the centre by half.
        Layer l;
        l.material.percent_units = false;
        l.layer->PositionChannel()->initial = {16.0, 0.0, 0.0};
        l.layer->AnchorChannel()->initial = {32.0, 0.0, 0.0};
        l.Compile();
        ExpectCorners(Rect(*l.layer, 0, texture), {0.25f, 0.0f, 1.25f, 0.0f, 1.25f, 1.0f, 0.25f, 1.0f});
    }
    {
        // A position moving at 50 per cent a second, 2 s in: one whole frame.
        Layer l;
        l.layer->PositionChannel()->mode = kChannelModeSpeed;
        l.layer->PositionChannel()->initial = {0.0, 50.0, 0.0};
        l.Compile();
        ExpectCorners(Rect(*l.layer, 2000, texture), {0.0f, -1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f});
    }
    {
        // A quarter turn: (u, v) becomes (v, -u) about the centre.
        Layer l;
        l.layer->RotationChannel()->initial = {90.0, 0.0, 0.0};
        l.Compile();
        ExpectCorners(Rect(*l.layer, 0, texture), {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f});
        // A mirrored frame shows the mirror image of the turned one: turned the other way on one mirrored axis,
        // the same way on two.
        ExpectCorners(Rect(*l.layer, 0, Frame(true, false)), {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f});
        ExpectCorners(Rect(*l.layer, 0, Frame(true, true)), {1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    }
}

TEST(UvAnimation, MirroredFrameNegatesTheAnchorAndTheTurn) {
    Layer l;
    l.layer->AnchorChannel()->initial = {10.0, 20.0, 0.0};
    l.Compile();
    TRANSFORM_UV record;
    UV_RECT out;
    const KYREL_TEXTURE mirrored = Frame(true, false);
    l.layer->TransformUV(&record, 0, &out, &mirrored);
    EXPECT_FLOAT_EQ(record.anchor_u, 0.5f - 0.1f);
    EXPECT_FLOAT_EQ(record.anchor_v, 0.5f + 0.2f);

    Layer turned;
    turned.layer->RotationChannel()->initial = {30.0, 0.0, 0.0};
    turned.Compile();
    turned.layer->TransformUV(&record, 0, &out, &mirrored);
    EXPECT_NEAR(record.cached_angle, -std::numbers::pi_v<float> / 6.0f, 1e-6f);
    EXPECT_NEAR(record.sine, -0.5f, 2e-3f);
}

TEST(UvAnimation, IndexedFormTransformsOnlyTheNamedCoordinates) {
    Layer l;
    l.layer->ScaleChannel()->initial = {50.0, 50.0, 100.0};
    l.Compile();
    const std::array<CPointVector, 3> in{CPointVector{0.0f, 0.0f}, CPointVector{0.25f, 0.5f}, CPointVector{1.0f, 1.0f}};
    std::array<CPointVector, 3> out{CPointVector{9.0f, 9.0f}, CPointVector{9.0f, 9.0f}, CPointVector{9.0f, 9.0f}};
    const std::array<int, 2> indices{2, 1};
    TRANSFORM_UV record;
    const KYREL_TEXTURE texture = Frame();
    l.layer->TransformUV(&record, 0, 2, indices.data(), in.data(), out.data(), &texture);
    // Half the scale doubles the distance from the centre.
    EXPECT_FLOAT_EQ(out[2].x, 1.5f);
    EXPECT_FLOAT_EQ(out[2].y, 1.5f);
    EXPECT_FLOAT_EQ(out[1].x, 0.0f);
    EXPECT_FLOAT_EQ(out[1].y, 0.5f);
    EXPECT_FLOAT_EQ(out[0].x, 9.0f);
    // A frame mirrored across u reads its coordinates from the other side.
    const KYREL_TEXTURE mirrored = Frame(true, false);
    l.layer->TransformUV(&record, 0, 2, indices.data(), in.data(), out.data(), &mirrored);
    EXPECT_FLOAT_EQ(out[1].x, 1.0f);
    EXPECT_FLOAT_EQ(out[2].x, -0.5f);
}

TEST(UvAnimation, ScaleSpeedFallsWithTheTime) {
    Layer l;
    l.layer->ScaleChannel()->mode = kChannelModeSpeed;
    l.layer->ScaleChannel()->initial = {50.0, 200.0, 0.0};
    EXPECT_EQ(l.Compile(), (Steps{TransformUV_Position_Const_P, TransformUV_Scale_Speed}));
    const KYREL_TEXTURE texture = Frame();
    // Time 0 counts as 1 ms: factors 50 / 0.001 and 200 / 0.001, the same as at 1 ms.
    TRANSFORM_UV record;
    UV_RECT out;
    for (uint32_t time : {0u, 1u}) {
        l.layer->TransformUV(&record, time, &out, &texture);
        EXPECT_NEAR(record.scale_u, 50000.0f, 0.5f) << time;
        EXPECT_NEAR(record.scale_v, 200000.0f, 2.0f) << time;
        EXPECT_NEAR(out.corners[1].u, 0.5f + 0.5f * 50000.0f, 0.5f) << time;
    }
    // At 100 s the factors are 0.5 and 2.
    ExpectCorners(Rect(*l.layer, 100000, texture), {0.25f, -0.5f, 0.75f, -0.5f, 0.75f, 1.5f, 0.25f, 1.5f});
}

TEST(UvAnimation, ZeroScaleAndZeroFrameStayFinite) {
    const KYREL_TEXTURE texture = Frame();
    {
        // A scale of 0 per cent counts as 0.01 per cent: factor 1 / 0.0001 = 10000.
        Layer l;
        l.layer->ScaleChannel()->initial = {0.0, 100.0, 100.0};
        l.Compile();
        EXPECT_FLOAT_EQ(l.layer->uv_scale.constant[0], 10000.0f);
        EXPECT_FLOAT_EQ(l.layer->uv_scale.constant[1], 1.0f);
    }
    {
        // An anchor in pixels on a frame of no size counts the frame as 1 x 1 pixel.
        Layer l;
        l.material.percent_units = false;
        l.layer->AnchorChannel()->initial = {3.0, -2.0, 0.0};
        l.Compile();
        KYREL_TEXTURE empty = texture;
        empty.source_width = 0;
        empty.source_height = 0;
        TRANSFORM_UV record;
        UV_RECT out;
        l.layer->TransformUV(&record, 0, &out, &empty);
        EXPECT_FLOAT_EQ(record.anchor_u, 0.5f + 3.0f);
        EXPECT_FLOAT_EQ(record.anchor_v, 0.5f - 2.0f);
    }
}

}  // namespace
}  // namespace Quenvaro
