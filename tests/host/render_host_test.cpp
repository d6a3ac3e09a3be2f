// Drawing as a host draws, through the public header alone: a model device that applies the state stream holds
// each pass's whole state at each portion, and the render context is refused, with nothing written, whenever
// it is not the live context of a laid-out preparation.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/effect_builder.h"

namespace {

using Quenvaro::testing::EffectBuilder;
using Quenvaro::testing::FilerRecord;
using Quenvaro::testing::MaterialLayerRecord;
using Quenvaro::testing::PictureListRecord;

constexpr int kPicture = 16;
constexpr double kFrame = 16.0;

/// What a layer of the test material is drawn with, as the effect file stores it.
struct LayerLook {
    int blending;
    int value_a;
    int value_b;
    int colour_operation;
    int colour_argument1;
    int colour_argument2;
    int alpha_operation;
    int alpha_argument1;
    int alpha_argument2;
};

// Three passes that differ from one another in every stage setting. Operations of 2 and more are reported
// one lower; no argument is 0, which a group's first layer would turn into 2.
const LayerLook kLooks[3] = {
    {0, 1, 2, 4, 1, 2, 4, 1, 2},
    {1, 3, 4, 5, 2, 3, 6, 2, 3},
    {2, 5, 6, 6, 3, 1, 5, 3, 1},
};

/// A fountain whose one particle type draws three passes, one picture each.
EffectBuilder ThreePassFountain() {
    EffectBuilder builder;
    std::vector<PictureListRecord>& lists = builder.Textures();
    const PictureListRecord first = lists.at(0);
    lists.clear();
    auto& material = builder.Materials().at(0);
    const MaterialLayerRecord layer = material.layers.at(0);
    material.layers.clear();
    for (int k = 0; k < 3; ++k) {
        PictureListRecord list = first;
        list.id = static_cast<uint32_t>(k);
        list.pictures = {FilerRecord::Picture("pass" + std::to_string(k) + ".png",
                                              {0x89, static_cast<uint8_t>('a' + k), 7, 9}, kPicture, kPicture)};
        lists.push_back(list);
        MaterialLayerRecord drawn = layer;
        drawn.pictures = PictureListRecord::Referring(static_cast<uint32_t>(k));
        const LayerLook& look = kLooks[k];
        drawn.data.blending = look.blending;
        drawn.data.stage_values = {look.value_a, look.value_b};
        drawn.data.colour_operation = look.colour_operation;
        drawn.data.colour_argument1 = look.colour_argument1;
        drawn.data.colour_argument2 = look.colour_argument2;
        drawn.data.alpha_operation = look.alpha_operation;
        drawn.data.alpha_argument1 = look.alpha_argument1;
        drawn.data.alpha_argument2 = look.alpha_argument2;
        material.layers.push_back(drawn);
    }
    return builder;
}

/// One host array with guard bytes after the part the library may write.
struct HostArray {
    KYREL_ARRAY_INFO info{};
    std::vector<uint8_t> bytes;
};

/// A prepared and filled emitter as a host holds it.
struct Frame {
    void* context = nullptr;
    KYREL_RENDERING_START start{};
    std::vector<HostArray> arrays;
};

constexpr uint8_t kUntouched = 0xA5;

class RenderHost : public ::testing::Test {
protected:
    void TearDown() override {
        Kyrel_DestroyAll();
        Kyrel_SetRenderStateFilter(nullptr, true);
        Kyrel_EnableZBuffer(true);
    }

    int Open(const EffectBuilder& builder) {
        bytes_.push_back(builder.Build());
        return Kyrel_OpenFileInMemory(bytes_.back().data());
    }

    /// Loads the fountain and plays it until it has particles.
    int LoadPlaying(int file, double ms = 600.0) {
        const int emitter = Kyrel_LoadEmitter(file, "fountain");
        EXPECT_GE(emitter, 1);
        for (double t = 0.0; t < ms; t += kFrame) {
            Kyrel_Update(emitter, kFrame);
        }
        return emitter;
    }

    /// Prepares the emitter and gives every array host memory filled with `kUntouched`.
    static Frame Prepare(int emitter, int maximal_arrays = 8) {
        Frame frame;
        frame.context = Kyrel_PrepareRenderArrays(emitter, &frame.start, maximal_arrays, KYREL_COLOUR_ABGR, true);
        EXPECT_NE(frame.context, nullptr);
        for (int i = 0; i < frame.start.arrays; ++i) {
            HostArray array;
            EXPECT_EQ(Kyrel_GetRenderArrayData(frame.context, i, &array.info), KYREL_RESULT_SUCCESS);
            array.bytes.assign(static_cast<size_t>(array.info.end) * static_cast<size_t>(array.info.element_size),
                               kUntouched);
            frame.arrays.push_back(std::move(array));
        }
        for (int i = 0; i < frame.start.arrays; ++i) {
            EXPECT_EQ(
                Kyrel_SetRenderArrayData(frame.context, i, frame.arrays[static_cast<size_t>(i)].bytes.data(), 0, 0),
                KYREL_RESULT_SUCCESS);
        }
        return frame;
    }

    /// The page each picture was loaded to, from the change queue.
    static std::map<std::string, int> DrainPages() {
        std::map<std::string, int> pages;
        KYREL_CHANGE_ATLAS change{};
        while (Kyrel_GetNextAtlasChange(&change) == KYREL_RESULT_SUCCESS) {
            if (change.type == KYREL_CHANGE_LOAD_FRAME && change.file_name != nullptr) {
                pages[change.file_name] = change.index;
            }
        }
        return pages;
    }

    std::vector<std::vector<uint8_t>> bytes_;
};

using StateKey = std::pair<int, int>;  // kind, stage

/// The whole state a pass is drawn with, from what the file says of its layer and the page of its picture.
std::map<StateKey, int> PassState(int pass, int page) {
    const LayerLook& look = kLooks[pass];
    auto reported = [](int operation) { return operation < 2 ? 0 : operation - 1; };
    return {
        {{KYREL_STATE_BLENDING, -1}, look.blending},
        {{KYREL_STATE_STAGE_COUNT, -1}, 1},
        {{KYREL_STATE_TEXTURE, 0}, page},
        {{KYREL_STATE_STAGE_VALUE_A, 0}, look.value_a},
        {{KYREL_STATE_STAGE_VALUE_B, 0}, look.value_b},
        {{KYREL_STATE_COLOUR_OPERATION, 0}, reported(look.colour_operation)},
        {{KYREL_STATE_COLOUR_ARGUMENT1, 0}, look.colour_argument1},
        {{KYREL_STATE_COLOUR_ARGUMENT2, 0}, look.colour_argument2},
        {{KYREL_STATE_ALPHA_OPERATION, 0}, reported(look.alpha_operation)},
        {{KYREL_STATE_ALPHA_ARGUMENT1, 0}, look.alpha_argument1},
        {{KYREL_STATE_ALPHA_ARGUMENT2, 0}, look.alpha_argument2},
        // Nothing is drawn first and nothing writes depth; only an opaque blending is not "not opaque".
        {{KYREL_STATE_DEPTH_TEST, -1}, 0},
        {{KYREL_STATE_DEPTH_WRITE, -1}, 0},
        {{KYREL_STATE_NOT_OPAQUE, -1}, look.blending == KYREL_BLEND_OPACITY ? 0 : 1},
    };
}

class ModelDevice : public RenderHost, public ::testing::WithParamInterface<bool> {};

TEST_P(ModelDevice, HoldsEachPassesWholeStateAtEachPortion) {
    const bool optimised = GetParam();
    // Programs follow the switches they were built under: set them before loading.
    Kyrel_SetRenderStateFilter(nullptr, optimised);
    const int file = Open(ThreePassFountain());
    ASSERT_GE(file, 1);
    const int emitter = LoadPlaying(file);
    // One page per picture, so that each pass binds a page of its own.
    EXPECT_GT(Kyrel_CreateAtlases(kPicture, kPicture, 0, 0.1f), 0.0f);
    const std::map<std::string, int> pages = DrainPages();
    ASSERT_EQ(pages.size(), 3u);

    Frame frame = Prepare(emitter);
    ASSERT_GT(frame.start.particles, 1);
    EXPECT_EQ(frame.start.stages, 1);
    EXPECT_EQ(frame.start.vertices, frame.start.particles * 4 * 3);
    EXPECT_EQ(frame.start.indices, frame.start.particles * 6 * 3);
    ASSERT_EQ(Kyrel_FillRenderArrays(frame.context), KYREL_RESULT_SUCCESS);

    std::map<StateKey, int> device;
    KYREL_PORTION portion{};
    int next_index = 0;
    int count = 0;
    while (Kyrel_GetVertices(frame.context, &portion) == KYREL_RESULT_SUCCESS) {
        KYREL_RENDER_STATE state{};
        while (Kyrel_GetNextRenderState(frame.context, &state) == KYREL_RESULT_SUCCESS) {
            EXPECT_GE(state.kind, 0);
            EXPECT_LT(state.kind, KYREL_STATE_KIND_COUNT);
            device[{state.kind, state.stage}] = state.value;
        }
        // Every pass differs from the one before it, so each portion is one pass of one particle, record by
        // record.
        const int pass = count % 3;
        SCOPED_TRACE("portion " + std::to_string(count) + ", pass " + std::to_string(pass));
        EXPECT_EQ(portion.first, next_index);
        EXPECT_EQ(portion.count, 6);
        EXPECT_EQ(portion.material, -1);
        const int page = pages.at("pass" + std::to_string(pass) + ".png");
        for (const auto& [key, value] : PassState(pass, page)) {
            const auto held = device.find(key);
            ASSERT_NE(held, device.end()) << "kind " << key.first << " stage " << key.second << " never set";
            EXPECT_EQ(held->second, value) << "kind " << key.first << " stage " << key.second;
        }
        next_index += portion.count;
        ++count;
        ASSERT_LE(count, frame.start.indices);
    }
    EXPECT_EQ(count, frame.start.particles * 3);
    EXPECT_EQ(next_index, frame.start.indices);
    EXPECT_EQ(portion.count, 0);
    EXPECT_EQ(Kyrel_GetVertices(frame.context, &portion), KYREL_RESULT_ERROR);
    // The portions tile the index array; every index names a vertex of the layout.
    const HostArray& indices = frame.arrays.back();
    ASSERT_EQ(indices.info.kind, KYREL_ARRAY_INDICES);
    ASSERT_EQ(indices.info.element_size, 4);
    for (int i = 0; i < frame.start.indices; ++i) {
        uint32_t index = 0;
        std::memcpy(&index, indices.bytes.data() + 4 * static_cast<size_t>(i), 4);
        EXPECT_LT(index, static_cast<uint32_t>(frame.start.vertices));
    }
}

INSTANTIATE_TEST_SUITE_P(OptimisationOnAndOff, ModelDevice, ::testing::Bool());

/// What a call that refuses the context must leave alone.
struct Sentinels {
    KYREL_ARRAY_INFO info{9, 9, 9, 9, 9, 9};
    KYREL_PORTION portion{9, 9, 9};
    KYREL_RENDER_STATE state{9, 9, 9};
};

/// Every call that takes the context answers -2 and writes nothing, the host's arrays included.
void ExpectRefused(void* context, Frame& frame) {
    Sentinels s;
    EXPECT_EQ(Kyrel_GetRenderArrayData(context, 0, &s.info), KYREL_RESULT_ERROR);
    EXPECT_EQ(s.info.kind, 9);
    EXPECT_EQ(s.info.count, 9);
    std::vector<uint8_t> spare(4096, kUntouched);
    // A context taken for live would have the fill write the whole layout into the spare bytes.
    ASSERT_EQ(Kyrel_SetRenderArrayData(context, 0, spare.data(), 0, 0), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_FillRenderArrays(context), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetVertices(context, &s.portion), KYREL_RESULT_ERROR);
    EXPECT_EQ(s.portion.first, 9);
    EXPECT_EQ(s.portion.count, 9);
    EXPECT_EQ(s.portion.material, 9);
    EXPECT_EQ(Kyrel_GetNextRenderState(context, &s.state), KYREL_RESULT_ERROR);
    EXPECT_EQ(s.state.kind, 9);
    for (uint8_t byte : spare) {
        ASSERT_EQ(byte, kUntouched);
    }
    for (const HostArray& array : frame.arrays) {
        for (uint8_t byte : array.bytes) {
            ASSERT_EQ(byte, kUntouched) << "array of kind " << array.info.kind << " was written";
        }
    }
}

TEST_F(RenderHost, AContextThatIsNotTheLiveLaidOutPreparationIsRefused) {
    int file = Open(EffectBuilder());
    ASSERT_GE(file, 1);

    struct Case {
        const char* what;
        // Runs between the host setting its arrays and filling them; answers the context to try.
        void* (*spoil)(int emitter, int file, void* context);
    };
    static int not_a_context = 0;
    const Case cases[] = {
        {"a null context", [](int, int, void*) -> void* { return nullptr; }},
        {"a pointer of the host's", [](int, int, void*) -> void* { return &not_a_context; }},
        {"the context after teardown",
         [](int, int, void* context) {
             Kyrel_DestroyAll();
             return context;
         }},
        {"the context after the emitter was unloaded",
         [](int emitter, int, void* context) {
             EXPECT_EQ(Kyrel_UnloadEmitter(emitter), KYREL_RESULT_SUCCESS);
             return context;
         }},
        {"the context after the emitter was stopped",
         [](int emitter, int, void* context) {
             EXPECT_EQ(Kyrel_Stop(emitter), KYREL_RESULT_SUCCESS);
             return context;
         }},
        {"the context after its atlases were rebuilt",
         [](int, int, void* context) {
             Kyrel_CreateAtlases(256, 256, 1, 0.1f);
             return context;
         }},
        {"the context of a later preparation that gathered nothing",
         [](int, int file, void* context) {
             // A fresh emitter of the same file has no particles yet.
             const int empty = Kyrel_LoadEmitter(file, "fountain");
             KYREL_RENDERING_START start{};
             start.format = {0xFFu, 5};
             void* again = Kyrel_PrepareRenderArrays(empty, &start, 8, KYREL_COLOUR_ABGR, true);
             EXPECT_EQ(again, context);
             EXPECT_EQ(start.particles, 0);
             EXPECT_EQ(start.arrays, 0);
             EXPECT_EQ(start.vertices, 0);
             EXPECT_EQ(start.indices, 0);
             EXPECT_EQ(start.stages, 0);
             EXPECT_EQ(start.format.flags, 0xFFu);
             EXPECT_EQ(start.format.texture_count, 5);
             return context;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int reopened = Kyrel_GetFileName(file) != nullptr ? file : Open(EffectBuilder());
        const int emitter = LoadPlaying(reopened);
        Frame frame = Prepare(emitter);
        ASSERT_GT(frame.start.particles, 0);
        void* context = c.spoil(emitter, reopened, frame.context);
        ExpectRefused(context, frame);
        if (Kyrel_GetFileName(reopened) != nullptr) {
            Kyrel_UnloadAllEmitters();
        }
        file = reopened;
    }

    // The same steps with nothing spoilt fill the arrays and hand out portions.
    const int emitter = LoadPlaying(file);
    Frame frame = Prepare(emitter);
    ASSERT_EQ(Kyrel_FillRenderArrays(frame.context), KYREL_RESULT_SUCCESS);
    KYREL_PORTION portion{};
    EXPECT_EQ(Kyrel_GetVertices(frame.context, &portion), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(portion.first, 0);
    EXPECT_EQ(portion.count, frame.start.indices);
    EXPECT_NE(frame.arrays.front().bytes.front(), kUntouched);
}

TEST_F(RenderHost, ABadHandleOrRecordPreparesNothing) {
    KYREL_RENDERING_START start{};
    EXPECT_EQ(Kyrel_PrepareRenderArrays(0, &start, 8, 0, true), nullptr);
    EXPECT_EQ(Kyrel_PrepareRenderArrays(12345, &start, 8, 0, true), nullptr);
    const int file = Open(EffectBuilder());
    const int emitter = LoadPlaying(file);
    EXPECT_EQ(Kyrel_PrepareRenderArrays(emitter, nullptr, 8, 0, true), nullptr);
}

TEST_F(RenderHost, AFilterByteThatIsNotZeroReportsItsKind) {
    // A host's bools are bytes: 2 means on, like 1. Every kind on keeps drawing by the change stream.
    unsigned char kinds[KYREL_STATE_KIND_COUNT];
    std::memset(kinds, 2, sizeof(kinds));
    Kyrel_SetRenderStateFilter(reinterpret_cast<bool*>(kinds), true);
    const int file = Open(EffectBuilder());
    const int emitter = LoadPlaying(file);
    Frame frame = Prepare(emitter);
    ASSERT_EQ(Kyrel_FillRenderArrays(frame.context), KYREL_RESULT_SUCCESS);
    KYREL_PORTION portion{};
    ASSERT_EQ(Kyrel_GetVertices(frame.context, &portion), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(portion.material, -1);
    EXPECT_EQ(portion.count, frame.start.indices);
}

TEST_F(RenderHost, MaterialsAndSwitchesSurviveTeardown) {
    // One kind off draws by material: the program built next registers its passes.
    bool kinds[KYREL_STATE_KIND_COUNT];
    for (bool& kind : kinds) {
        kind = true;
    }
    kinds[KYREL_STATE_STAGE_VALUE_A] = false;
    Kyrel_SetRenderStateFilter(kinds, true);
    const int before = Kyrel_GetMaterialCount();
    const int file = Open(ThreePassFountain());
    const int emitter = LoadPlaying(file);
    Frame frame = Prepare(emitter);
    ASSERT_EQ(Kyrel_FillRenderArrays(frame.context), KYREL_RESULT_SUCCESS);
    const int count = Kyrel_GetMaterialCount();
    ASSERT_GE(count, before + 3);
    // Each portion names its pass's material, and the three passes' materials differ in blending.
    std::vector<int> materials;
    KYREL_PORTION portion{};
    while (Kyrel_GetVertices(frame.context, &portion) == KYREL_RESULT_SUCCESS && materials.size() < 3) {
        KYREL_RENDER_STATE state{};
        while (Kyrel_GetNextRenderState(frame.context, &state) == KYREL_RESULT_SUCCESS) {
            EXPECT_NE(state.kind, KYREL_STATE_STAGE_VALUE_A);
        }
        materials.push_back(portion.material);
    }
    ASSERT_EQ(materials.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        KYREL_MATERIAL material{};
        ASSERT_EQ(Kyrel_GetMaterial(materials[static_cast<size_t>(k)], &material), KYREL_RESULT_SUCCESS);
        EXPECT_EQ(material.blending, kLooks[k].blending);
        ASSERT_EQ(material.stage_count, 1);
        EXPECT_EQ(material.stages[0].value_a, kLooks[k].value_a);
        EXPECT_EQ(material.stages[0].colour_operation, kLooks[k].colour_operation - 1);
    }
    KYREL_MATERIAL untouched{};
    untouched.blending = 9;
    EXPECT_EQ(Kyrel_GetMaterial(-1, &untouched), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetMaterial(count, &untouched), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetMaterial(0, nullptr), KYREL_RESULT_ERROR);
    EXPECT_EQ(untouched.blending, 9);

    Kyrel_EnableZBuffer(false);
    Kyrel_DestroyAll();
    EXPECT_EQ(Kyrel_GetMaterialCount(), count);
    KYREL_MATERIAL kept{};
    EXPECT_EQ(Kyrel_GetMaterial(materials[1], &kept), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(kept.blending, kLooks[1].blending);
    EXPECT_FALSE(Kyrel_IsZBufferEnabled());
}

}  // namespace
