// Birth shapes the host hands over at run time: refusals, the density map made from its pixels, the fresh size
// the new shape starts with, the samplers of every emitter of the template, and births on the new shape.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bridge/emitter_access.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "shapes/density_map.h"
#include "shapes/image_shape.h"
#include "shapes/model_shape.h"
#include "shapes/shape_holder.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using testing::CurveRecord;
using testing::EffectBuilder;

class ShapeChange : public ::testing::Test {
protected:
    void SetUp() override { Kyrel_DestroyAll(); }
    void TearDown() override {
        Kyrel_SetAxis(0);
        Kyrel_DestroyAll();
    }

    /// A 3-D fountain whose particles stay where they are born, so that they show the shape.
    int Load(bool still = true) {
        EffectBuilder builder;
        builder.Template(0).Is3d();
        if (still) {
            auto& spray = builder.Template(0).ParticleType(0);
            spray.curves[testing::kVelocity] = CurveRecord::MinMax(0.0f, 0.0f, 0.0f, 0.0f);
            spray.curves[testing::kWeight] = CurveRecord::MinMax(0.0f, 0.0f, 0.0f, 0.0f);
        }
        bytes_ = builder.Build();
        const int file = Kyrel_OpenFileInMemory(bytes_.data());
        EXPECT_GE(file, 1);
        return Kyrel_LoadEmitter(file, "fountain");
    }

    static CEmiterLib* Holder(int handle, int type = -1) {
        CParticleSystemLib* system = FindEmitter(handle)->particle_system;
        return type < 0 ? system->shape_holder.get() : system->GetParticles(type)->shape_holder.get();
    }

    /// The live particles of type 0, as the particle set holds them (the emitter's own frame).
    static std::vector<KYREL_POSITION> Births(int handle) {
        CDimension* set = FindEmitter(handle)->GetDimensionSystem()->GetDimension(0);
        std::vector<KYREL_POSITION> out;
        for (int i = 0; i < set->alive.count; ++i) {
            const auto& particle = set->main[set->alive.entries[static_cast<size_t>(i)]];
            out.push_back({particle.x, particle.y, particle.z});
        }
        return out;
    }

    std::vector<uint8_t> bytes_;
};

TEST_F(ShapeChange, RefusalsChangeNothing) {
    const int fountain = Load();
    ASSERT_GE(fountain, 1);
    const uint8_t grey[2] = {10, 200};
    const KYREL_TRIANGLE triangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    struct Case {
        int emitter, type, width, height;
        const void* pixels;
        int format;
    };
    for (const Case& c :
         {Case{fountain, -1, 2, 1, grey, 2}, Case{fountain, -1, 2, 1, grey, 4}, Case{fountain, -1, -1, 1, grey, 1},
          Case{fountain, -1, 2, -1, grey, 1}, Case{fountain, -1, 2, 1, nullptr, 1}, Case{fountain, 1, 2, 1, grey, 1},
          Case{fountain, -2, 2, 1, grey, 1}, Case{fountain, -1, 70000, 70000, grey, 1},
          Case{12345, -1, 2, 1, grey, 1}}) {
        EXPECT_EQ(Kyrel_ChangeImage(c.emitter, c.type, c.width, c.height, c.pixels, c.format), KYREL_RESULT_ERROR)
            << c.type << " " << c.width << " " << c.format;
    }
    EXPECT_EQ(Kyrel_ChangeModel(fountain, -1, 0, &triangle), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_ChangeModel(fountain, -1, 1, nullptr), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_ChangeModel(fountain, 1, 1, &triangle), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_ChangeModel(12345, -1, 1, &triangle), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetEmitterType(fountain, -1), 0);

    // A folder has no template of its own.
    EffectBuilder builder;
    builder.AddFolder("group").AddTemplate("inner", builder.NextId()) =
        testing::TemplateRecord::Fountain(builder.NextId(), "inner");
    const std::vector<uint8_t> folder_bytes = builder.Build();
    const int file = Kyrel_OpenFileInMemory(folder_bytes.data());
    const int folder = Kyrel_LoadEmitter(file, "group");
    ASSERT_GE(folder, 1);
    EXPECT_EQ(Kyrel_ChangeImage(folder, -1, 2, 1, grey, 1), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_ChangeModel(folder, -1, 1, &triangle), KYREL_RESULT_ERROR);
}

TEST_F(ShapeChange, BrightPixelsGiveBirthsAndTheWeighingSwitchGradesThem) {
    const int fountain = Load();
    ASSERT_GE(fountain, 1);
    // Row-major RGB: the brightness is the largest of the three bytes.
    const uint8_t rgb[2 * 3] = {10, 5, 0, 0, 0, 200};
    for (bool weighed : {false, true}) {
        SCOPED_TRACE(weighed);
        if (weighed) {
            dynamic_cast<CEmiterTypeImageLib*>(Holder(fountain)->GetCurrent())->inverted_intensity = true;
        }
        ASSERT_EQ(Kyrel_ChangeImage(fountain, -1, 2, 1, rgb, KYREL_IMAGE_RGB), KYREL_RESULT_SUCCESS);
        auto* shape = dynamic_cast<CEmiterTypeImageLib*>(Holder(fountain)->GetCurrent());
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetID(), 6u);
        const EmiterImageSupportLib* map = shape->GetMap();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetWidth(), 2);
        EXPECT_EQ(map->GetHeight(), 1);
        // Without the switch: 255 (no births) and 0; with it 255 - 10 and 255 - 200.
        const int dark = weighed ? 245 : 255;
        const int bright = weighed ? 55 : 0;
        EXPECT_EQ(map->GetBucket(bright).count, 1);
        EXPECT_EQ(map->GetBucket(bright).positions[0], EmiterImageSupportLib::PackPosition(1, 0));
        if (dark < EmiterImageSupportLib::kBucketCount) {
            EXPECT_EQ(map->GetBucket(dark).count, 1);
            EXPECT_EQ(map->GetBucket(dark).positions[0], EmiterImageSupportLib::PackPosition(0, 0));
        }
        EXPECT_EQ(map->GetTotal(), weighed ? 10u + 200u : 255u);
    }
}

TEST_F(ShapeChange, ColoursAreTakenPerCellAndTheMapIsCentred) {
    const int fountain = Load();
    ASSERT_GE(fountain, 1);
    const uint8_t grey[1] = {0};
    ASSERT_EQ(Kyrel_ChangeImage(fountain, -1, 1, 1, grey, KYREL_IMAGE_GREY), KYREL_RESULT_SUCCESS);
    auto* shape = dynamic_cast<CEmiterTypeImageLib*>(Holder(fountain)->GetCurrent());
    shape->use_colours = true;
    shape->picture_width = 9;
    shape->x_offset = 3;
    // Two columns of three rows: cell (x, y) is the pixel of column x, row y.
    const uint8_t rgb[3 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    ASSERT_EQ(Kyrel_ChangeImage(fountain, -1, 2, 3, rgb, KYREL_IMAGE_RGB), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(shape->picture_width, 0);
    EXPECT_EQ(shape->x_offset, 0);
    ASSERT_TRUE(shape->HasColours());
    EXPECT_EQ(shape->GetColour(0, 0), 0x030201u);
    EXPECT_EQ(shape->GetColour(1, 0), 0x060504u);
    EXPECT_EQ(shape->GetColour(0, 2), 0x0F0E0Du);
    EXPECT_EQ(shape->GetColour(1, 2), 0x121110u);

    const uint8_t greys[2] = {7, 9};
    ASSERT_EQ(Kyrel_ChangeImage(fountain, -1, 2, 1, greys, KYREL_IMAGE_GREY), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(shape->GetColour(1, 0), 0x090909u);
}

TEST_F(ShapeChange, TheNewShapeStartsAtFullScaleWithNoTurnInEveryEmitterOfTheTemplate) {
    const int fountain = Load();
    ASSERT_GE(fountain, 1);
    const int copy = Kyrel_DuplicateEmitter(fountain);
    ASSERT_GE(copy, 1);
    ASSERT_EQ(FindEmitter(copy)->particle_system, FindEmitter(fountain)->particle_system);
    const uint8_t grey[2] = {255, 255};
    ASSERT_EQ(Kyrel_ChangeImage(fountain, -1, 2, 1, grey, KYREL_IMAGE_GREY), KYREL_RESULT_SUCCESS);
    // The particle type's own shape is replaced as well, by a model.
    const KYREL_TRIANGLE triangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_EQ(Kyrel_ChangeModel(fountain, 0, 1, &triangle), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetEmitterType(fountain, -1), 6);
    // The interface reports a type's own shape only for a type with children; the holder has it anyway.
    EXPECT_EQ(Holder(fountain, 0)->GetCurrent()->GetID(), 8u);

    // The template and the type keep their own copies of the holders' current slots.
    EXPECT_EQ(FindEmitter(fountain)->particle_system->current_shape, 6);
    EXPECT_EQ(FindEmitter(fountain)->particle_system->GetParticles(0)->own_current_shape, 8);

    CParamIntervalLib& size = Holder(fountain)->GetCurrent()->GetSizeCurve();
    CParamIntervalLib& own_size = Holder(fountain, 0)->GetCurrent()->GetSizeCurve();
    for (int handle : {fountain, copy}) {
        SCOPED_TRACE(handle);
        EXPECT_TRUE(Kyrel_Update(handle, 20.0));
        CCompiSystem* compiled = FindEmitter(handle)->GetCompiSystem();
        ASSERT_NE(compiled, nullptr);
        EXPECT_EQ(compiled->shape_size.GetOwner(), &size);
        EXPECT_EQ(compiled->shape_size_index, 6);
        EXPECT_EQ(compiled->shape_size_result[0], 100.0f);
        EXPECT_EQ(compiled->shape_size_result[1], 0.0f);
        EXPECT_EQ(compiled->GetCompi(0)->shape_size.GetOwner(), &own_size);
        EXPECT_EQ(compiled->GetCompi(0)->own_shape, 8);
        EXPECT_EQ(compiled->GetCompi(0)->shape_size_result[0], 100.0f);
    }
}

TEST_F(ShapeChange, ATextShapeKeepsItsKindAndItsSizeAndTakesTheImageAsItsMap) {
    const int fountain = Load();
    ASSERT_GE(fountain, 1);
    CEmiterLib* holder = Holder(fountain);
    holder->SetEmiterTypeIndex(kTextShape);
    FindEmitter(fountain)->RebindShapeSize(FindEmitter(fountain)->particle_system, -1);
    CEmiterTypeLib* text = holder->GetCurrent();
    ASSERT_NE(text, nullptr);
    CParamIntervalLib* size = &text->GetSizeCurve();

    const uint8_t grey[2] = {10, 200};
    ASSERT_EQ(Kyrel_ChangeImage(fountain, -1, 2, 1, grey, KYREL_IMAGE_GREY), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(holder->GetCurrent(), text);
    EXPECT_EQ(&holder->GetCurrent()->GetSizeCurve(), size);
    EXPECT_EQ(Kyrel_GetEmitterType(fountain, -1), static_cast<int>(kTextShape));
    const EmiterImageSupportLib* map = dynamic_cast<CEmiterTypeImageLib*>(text)->GetMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetBucket(0).count, 1);
    EXPECT_EQ(map->GetBucket(0).positions[0], EmiterImageSupportLib::PackPosition(1, 0));
    EXPECT_EQ(map->GetTotal(), 255u);
}

TEST_F(ShapeChange, BirthsLieOnTheNewImage) {
    const int fountain = Load();
    ASSERT_GE(fountain, 1);
    // Four columns, two rows; only pixel (3, 1) is bright. Centred at one unit per pixel, it lies at
    // (3 - 4 / 2, 1 - 2 / 2) = (1, 0).
    std::vector<uint8_t> grey(8, 0);
    grey[1 * 4 + 3] = 250;
    ASSERT_EQ(Kyrel_ChangeImage(fountain, -1, 4, 2, grey.data(), KYREL_IMAGE_GREY), KYREL_RESULT_SUCCESS);
    for (int i = 0; i < 10; ++i) {
        Kyrel_Update(fountain, 40.0);
    }
    const std::vector<KYREL_POSITION> births = Births(fountain);
    ASSERT_FALSE(births.empty());
    for (const KYREL_POSITION& p : births) {
        EXPECT_EQ(p.x, 1.0f);
        EXPECT_EQ(p.y, 0.0f);
    }
}

TEST_F(ShapeChange, BirthsLieOnTheNewModelInTheLibrarysAxes) {
    // The host's (x, y, z) is the library's (x, z, y): the host's plane z = 0 is the library's y = 0.
    ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_pXpZpY), KYREL_RESULT_SUCCESS);
    const int fountain = Load();
    ASSERT_GE(fountain, 1);
    const KYREL_TRIANGLE triangle{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    ASSERT_EQ(Kyrel_ChangeModel(fountain, -1, 1, &triangle), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetEmitterType(fountain, -1), 8);
    for (int i = 0; i < 10; ++i) {
        Kyrel_Update(fountain, 40.0);
    }
    const std::vector<KYREL_POSITION> births = Births(fountain);
    ASSERT_GT(births.size(), 20u);
    // Points are turned back from the triangle's own frame with the fast sine, good to about a thousandth.
    constexpr float kFastTrig = 0.05f;
    float widest = 0.0f;
    for (const KYREL_POSITION& p : births) {
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_GE(p.x, -kFastTrig);
        EXPECT_GE(p.z, -kFastTrig);
        EXPECT_LE(p.x + p.z, 10.0f + kFastTrig);
        widest = std::max(widest, std::fabs(p.z));
    }
    // The births spread over the triangle, not along one edge.
    EXPECT_GT(widest, 2.0f);
}

}  // namespace
}  // namespace Quenvaro
