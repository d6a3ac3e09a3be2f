#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "animation/key_array.h"
#include "materials/material.h"
#include "materials/texture_record.h"
#include "materials/track_material.h"
#include "materials/uv_animation.h"

namespace Quenvaro {
namespace {

/// A 64 x 32 frame over the whole texture; a mirrored u axis has a negative inverse width and swapped edges.
KYREL_TEXTURE Frame(bool mirror_u) {
    KYREL_TEXTURE texture;
    texture.source_width = 64;
    texture.source_height = 32;
    texture.inverse_width = (mirror_u ? -1.0f : 1.0f) / 64.0f;
    texture.inverse_height = 1.0f / 32.0f;
    texture.left = mirror_u ? 1.0f : 0.0f;
    texture.right = mirror_u ? 0.0f : 1.0f;
    texture.top = 0.0f;
    texture.bottom = 1.0f;
    return texture;
}

template <class Key>
void AddKey(KEY_ARRAY& channel, int frame, Key key) {
    key.SetFrame(frame);
    channel.Add(std::make_unique<Key>(key));
}

template <class Key>
Key PairKey(double x, double y) {
    Key key;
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
};

// Sampled channels loop over 2 s at the material's 30 frames a second: 2000 ms and 61 samples, so 1000 ms
// reads frame 30, 1999 ms frame 60 and 500 ms frame 15.
void SampledPosition(Layer& l) {
    CKeyArrayPosition& position = *l.layer->PositionChannel();
    position.period = 2.0;
    position.curved = false;
    AddKey(position, 0, PairKey<CKeyPosition>(0.0, 0.0));
    AddKey(position, 30, PairKey<CKeyPosition>(50.0, 0.0));
    AddKey(position, 60, PairKey<CKeyPosition>(0.0, -25.0));
}

void SampledPositionInPixels(Layer& l) {
    l.material.percent_units = false;
    CKeyArrayPosition& position = *l.layer->PositionChannel();
    position.period = 2.0;
    position.curved = false;
    AddKey(position, 0, PairKey<CKeyPosition>(0.0, 0.0));
    AddKey(position, 30, PairKey<CKeyPosition>(16.0, -8.0));
}

void SampledAnchor(Layer& l) {
    KEY_ARRAY& anchor = *l.layer->AnchorChannel();
    anchor.period = 2.0;
    AddKey(anchor, 0, PairKey<CKeyAnchor>(0.0, 0.0));
    AddKey(anchor, 30, PairKey<CKeyAnchor>(25.0, -50.0));
}

void SampledAnchorInPixels(Layer& l) {
    l.material.percent_units = false;
    KEY_ARRAY& anchor = *l.layer->AnchorChannel();
    anchor.period = 2.0;
    AddKey(anchor, 0, PairKey<CKeyAnchor>(0.0, 0.0));
    AddKey(anchor, 30, PairKey<CKeyAnchor>(16.0, 8.0));
}

void SampledRotation(Layer& l) {
    KEY_ARRAY& rotation = *l.layer->RotationChannel();
    rotation.period = 2.0;
    AddKey(rotation, 0, AngleKey(0.0));
    AddKey(rotation, 30, AngleKey(90.0));
    AddKey(rotation, 60, AngleKey(180.0));
}

void SampledScale(Layer& l) {
    CKeyArrayScale& scale = *l.layer->ScaleChannel();
    scale.period = 2.0;
    scale.field_count = CKeyArrayMaskFeather::kStoredFieldCount;
    AddKey(scale, 0, PairKey<CKeyScale>(100.0, 100.0));
    AddKey(scale, 30, PairKey<CKeyScale>(200.0, 50.0));
}

void AnchorSpeed(Layer& l) {
    l.layer->AnchorChannel()->mode = kChannelModeSpeed;
    l.layer->AnchorChannel()->initial = {10.0, -20.0, 0.0};
}

void AnchorSpeedInPixels(Layer& l) {
    l.material.percent_units = false;
    l.layer->AnchorChannel()->mode = kChannelModeSpeed;
    l.layer->AnchorChannel()->initial = {32.0, 16.0, 0.0};
}

void RotationSpeed45(Layer& l) {
    l.layer->RotationChannel()->mode = kChannelModeSpeed;
    l.layer->RotationChannel()->initial = {45.0, 0.0, 0.0};
}

void RotationSpeed90(Layer& l) {
    l.layer->RotationChannel()->mode = kChannelModeSpeed;
    l.layer->RotationChannel()->initial = {90.0, 0.0, 0.0};
}

struct Case {
    const char* name;
    void (*setup)(Layer&);
    CTrackMaterial::UvStep step;
    uint32_t time;
    bool mirror_u;
    /// (left, top), (right, top), (right, bottom), (left, bottom), each u then v.
    std::array<float, 8> corners;
    float tolerance;
};

// Without animation the corners are (0, 0) to (1, 1): (-0.5, 0.5) about the centre, moved by the anchor and 0.5.
// A turn by a maps (u, v) about the centre to (u cos a + v sin a, v cos a - u sin a). The fast sine and cosine
// are good to about 1e-3.
constexpr float kExact = 1e-5f;
constexpr float kTurned = 2e-3f;
constexpr float kDiagonal = 0.70710678f;

const Case kCases[] = {
    // 50 per cent of the frame is 32 pixels: the quad's left edge starts half a frame further left.
    {"position samples",
     SampledPosition,
     TransformUV_Position_Timeline_P,
     1000,
     false,
     {-0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 1.0f, -0.5f, 1.0f},
     kExact},
    // 1999 ms into the second loop reads the last key: -25 per cent of 32 pixels is 8 up.
    {"position samples, second loop",
     SampledPosition,
     TransformUV_Position_Timeline_P,
     3999,
     false,
     {0.0f, 0.25f, 1.0f, 0.25f, 1.0f, 1.25f, 0.0f, 1.25f},
     kExact},
    // Pixels: (16, -8) at frame 30, halfway there at frame 15.
    {"position samples in pixels",
     SampledPositionInPixels,
     TransformUV_Position_Timeline,
     1000,
     false,
     {-0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 1.25f, -0.25f, 1.25f},
     kExact},
    {"position samples in pixels, between keys",
     SampledPositionInPixels,
     TransformUV_Position_Timeline,
     500,
     false,
     {-0.125f, 0.125f, 0.875f, 0.125f, 0.875f, 1.125f, -0.125f, 1.125f},
     kExact},
    // Per cent of the frame: (0.25, -0.5).
    {"anchor samples",
     SampledAnchor,
     TransformUV_Anchor_Timeline_P,
     1000,
     false,
     {0.25f, -0.5f, 1.25f, -0.5f, 1.25f, 0.5f, 0.25f, 0.5f},
     kExact},
    // (16 / 64, 8 / 32) = (0.25, 0.25), u negated on the mirrored frame, whose corners run from right to left.
    {"anchor samples in pixels, mirrored",
     SampledAnchorInPixels,
     TransformUV_Anchor_Timeline,
     1000,
     true,
     {0.75f, 0.25f, -0.25f, 0.25f, -0.25f, 1.25f, 0.75f, 1.25f},
     kExact},
    // (10, -20) per cent a second for 2 s.
    {"anchor speed",
     AnchorSpeed,
     TransformUV_Anchor_Speed_P,
     2000,
     false,
     {0.2f, -0.4f, 1.2f, -0.4f, 1.2f, 0.6f, 0.2f, 0.6f},
     kExact},
    // (32, 16) pixels a second for 0.5 s: (0.25, 0.25) of the frame, u negated as above.
    {"anchor speed in pixels, mirrored",
     AnchorSpeedInPixels,
     TransformUV_Anchor_Speed,
     500,
     true,
     {0.75f, 0.25f, -0.25f, 0.25f, -0.25f, 1.25f, 0.75f, 1.25f},
     kExact},
    // 45 degrees a second for 2 s: a quarter turn, (u, v) to (v, -u).
    {"rotation speed, quarter turn",
     RotationSpeed45,
     TransformUV_Rotate_Speed,
     2000,
     false,
     {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f},
     kTurned},
    // 90 degrees a second: a half turn after 2 s and two and a half turns after 10 s, (u, v) to (-u, -v).
    {"rotation speed, half turn",
     RotationSpeed90,
     TransformUV_Rotate_Speed,
     2000,
     false,
     {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f},
     kTurned},
    {"rotation speed, five half turns",
     RotationSpeed90,
     TransformUV_Rotate_Speed,
     10000,
     false,
     {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f},
     kTurned},
    {"rotation samples, quarter turn",
     SampledRotation,
     TransformUV_Rotate_Timeline,
     1000,
     false,
     {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f},
     kTurned},
    {"rotation samples, half turn",
     SampledRotation,
     TransformUV_Rotate_Timeline,
     1999,
     false,
     {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f},
     kTurned},
    // Halfway to the quarter turn: the corners move onto the centre lines, half a diagonal out.
    {"rotation samples, between keys",
     SampledRotation,
     TransformUV_Rotate_Timeline,
     500,
     false,
     {0.5f - kDiagonal, 0.5f, 0.5f, 0.5f - kDiagonal, 0.5f + kDiagonal, 0.5f, 0.5f, 0.5f + kDiagonal},
     kTurned},
    // 200 and 50 per cent: factors 0.5 and 2 about the centre.
    {"scale samples",
     SampledScale,
     TransformUV_Scale_Timeline,
     1000,
     false,
     {0.25f, -0.5f, 0.75f, -0.5f, 0.75f, 1.5f, 0.25f, 1.5f},
     kExact},
};

TEST(UvChannels, SampledAndMovingChannelsPlaceTheQuadsCorners) {
    for (const Case& c : kCases) {
        Layer l;
        c.setup(l);
        l.layer->Compilation(&l.material);
        const auto& steps = l.layer->uv_steps;
        EXPECT_NE(std::find(steps.begin(), steps.end(), c.step), steps.end()) << c.name;

        const KYREL_TEXTURE texture = Frame(c.mirror_u);
        TRANSFORM_UV record;
        UV_RECT out;
        l.layer->TransformUV(&record, c.time, &out, &texture);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(out.corners[i].u, c.corners[2 * i], c.tolerance) << c.name << ", corner " << i;
            EXPECT_NEAR(out.corners[i].v, c.corners[2 * i + 1], c.tolerance) << c.name << ", corner " << i;
        }
    }
}

// The general forms give only the anchor's value, in the channel's own units, and place nothing.
TEST(UvChannels, GeneralAnchorStepsGiveTheValueAlone) {
    Layer speed;
    AnchorSpeedInPixels(speed);
    speed.layer->Compilation(&speed.material);
    TRANSFORM_UV record;
    record.layer = speed.layer;
    record.time = 250;
    TransformUV_Anchor_Speed_General(&record);
    EXPECT_NEAR(record.anchor_value_u, 8.0f, kExact);
    EXPECT_NEAR(record.anchor_value_v, 4.0f, kExact);
    EXPECT_EQ(record.anchor_u, 0.0f);

    Layer sampled;
    SampledAnchor(sampled);
    sampled.layer->Compilation(&sampled.material);
    record.layer = sampled.layer;
    record.time = 3000;
    TransformUV_Anchor_Timeline_General(&record);
    EXPECT_EQ(record.anchor_value_u, 25.0f);
    EXPECT_EQ(record.anchor_value_v, -50.0f);
    EXPECT_EQ(record.anchor_u, 0.0f);
}

}  // namespace
}  // namespace Quenvaro
