// Merge groups of an emitter: which passes share generated programs, how every other pass is drawn, and what
// the fill hands the programs in their packed coordinates.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../effect/sample_manifest.h"
#include "effect/effect_file.h"
#include "effect/particle_type.h"
#include "effect/shared_cache.h"
#include "emitter/kyrel_emitter.h"
#include "emitter/live_emitter.h"
#include "foundation/stream.h"
#include "models/mesh_list.h"
#include "particles/particle_set.h"
#include "particles/work_context.h"
#include "prepared_emitter.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"
#include "render/render_state.h"
#include "render/shader_merge.h"
#include "support/effect_builder.h"
#include "support/glslang_check.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;
using testing::MaterialRecord;
using testing::PictureListRecord;

// Built-in per-particle parameters and the names shader code reads them by.
constexpr int kLife = 2;
constexpr int kWidth = 3;
constexpr int kX = 12;
const std::map<int, std::string> kParameterNames = {{kLife, "p_life"}, {kWidth, "p_width"}, {kX, "p_x"}};
constexpr float kCornerMarker = 2000000.0f;

// A technique to add to the effect's library, and what is wrong with it, if anything.
struct TechniqueSetup {
    /// Names the technique's reads in its vertex code, so that a test finds them in a merged text.
    std::string tag;
    std::vector<int> parameters;
    /// Textures its pixel shader samples from the library's values besides its layer's.
    int texture_values = 0;
    int set_count = 1;
    int varying_type = -1;
    int constant_type = -1;
    bool missing_pixel_shader = false;
    bool tangents = false;
    /// A float4 value the vertex shader reads, a texture the host binds for the pixel shader, and a constant
    /// the technique binds to the emitter's user variable of this name.
    bool float_value = false;
    bool host_texture = false;
    std::string diagram{};
    /// The technique names its pixel shader as its vertex shader, and the other way round.
    bool swapped_shaders = false;
};

// The builder's fountain with a shader library, whose particle types draw techniques of it.
class MergeEffect {
public:
    /// Adds a technique with its two shaders; answers the technique's ID.
    uint32_t AddTechnique(const TechniqueSetup& setup) {
        const uint32_t technique_id = next_id_++;
        const uint32_t vertex_id = next_id_++;
        const uint32_t pixel_id = next_id_++;
        testing::ShaderRecord vertex;
        vertex.header.id = vertex_id;
        vertex.header.name = setup.tag + " vertex";
        std::string code = "OUT.pos=IN.pos;\r\nOUT.color=IN.color;\r\nOUT.uv0=IN.uv0;\r\n";
        for (int parameter : setup.parameters) {
            const std::string& name = kParameterNames.at(parameter);
            code += "float " + setup.tag + "_" + name + "=IN." + name + ";\r\n";
            vertex.parameters.push_back({0, parameter, ""});
        }
        if (setup.constant_type >= 0) {
            testing::ShaderConstRecord constant;
            constant.id = next_id_++;
            constant.type = setup.constant_type;
            vertex.constants.push_back(constant);
        }
        if (setup.float_value) {
            const uint32_t value_id = next_id_++;
            vertex.uniforms.push_back(value_id);
            code += "OUT.color=IN.color+" + setup.tag + "_tint;\r\n";
            builder.Shaders().values.children.push_back(
                {testing::ValueRecord::Float(value_id, setup.tag + "_tint", {0.25f, 0.5f, 0.75f, 1.0f}), {}});
        }
        testing::TechniqueRecord technique;
        if (!setup.diagram.empty()) {
            testing::ShaderConstRecord constant;
            constant.id = next_id_++;
            constant.type = 0;
            constant.name = setup.tag + "_k";
            vertex.constants.push_back(constant);
            testing::TechniqueConstRecord bound;
            bound.id = constant.id;
            bound.name = setup.diagram;
            technique.vertex_constants.push_back(bound);
            code += "float " + setup.tag + "_bound=" + constant.name + ";\r\n";
        }
        vertex.texts = {{0, 1, code}};

        testing::ShaderRecord pixel;
        pixel.header.id = pixel_id;
        pixel.header.name = setup.tag + " pixel";
        pixel.shader_kind = 1;
        std::string pixel_code = "OUT.color=tex2D(tex0,IN.uv0)*IN.color;\r\n";
        for (int t = 0; t < setup.texture_values; ++t) {
            const uint32_t value_id = next_id_++;
            const std::string name = setup.tag + "_map" + std::to_string(t);
            pixel.uniforms.push_back(value_id);
            pixel_code += "OUT.color=OUT.color*tex2D(" + name + ",IN.uv0);\r\n";
            builder.Shaders().values.children.push_back({testing::ValueRecord::Texture(value_id, name, 0), {}});
        }
        if (setup.host_texture) {
            const uint32_t value_id = next_id_++;
            const std::string name = setup.tag + "_host";
            pixel.uniforms.push_back(value_id);
            pixel_code += "OUT.color=OUT.color*tex2D(" + name + ",IN.uv0);\r\n";
            testing::ValueRecord value = testing::ValueRecord::Texture(value_id, name, 0);
            value.external_texture = true;
            builder.Shaders().values.children.push_back({value, {}});
        }
        pixel.texts = {{0, 1, pixel_code}};

        technique.header.id = technique_id;
        technique.vertex_shader = setup.swapped_shaders ? pixel_id : vertex_id;
        technique.pixel_shader = setup.missing_pixel_shader ? next_id_++ : setup.swapped_shaders ? vertex_id : pixel_id;
        technique.texture_coord_sets = setup.set_count;
        technique.tangent = setup.tangents;
        if (setup.varying_type >= 0) {
            technique.varyings.push_back({setup.varying_type, "data"});
        }
        std::vector<testing::ShaderChild>& shaders = builder.Shaders().shaders.children;
        shaders.push_back({vertex, {}});
        shaders.push_back({pixel, {}});
        shaders.push_back({technique, {}});
        shader_ids_[technique_id] = {vertex_id, pixel_id};
        return technique_id;
    }

    /// Particle type `type` (made when it is new) draws one layer of the fountain's picture with `technique`
    /// (0 for none); with `layers` 2 a second layer of the same group joins the pass.
    testing::ParticleTypeRecord& Draw(int type, uint32_t technique, int blending = 0, int layers = 1) {
        while (static_cast<int>(builder.Template(0).types.size()) <= type) {
            builder.Template(0).AddParticleType("type" + std::to_string(builder.Template(0).types.size()));
        }
        MaterialRecord material = MaterialRecord::WithLayer(0xFFFFFFFF, "m", PictureListRecord::Referring(0));
        testing::MaterialLayerRecord& layer = material.layers[0];
        layer.data.blending = blending;
        if (technique != 0) {
            layer.data.technique_id = technique;
            layer.data.vertex_shader_id = shader_ids_[technique].first;
            layer.data.pixel_shader_id = shader_ids_[technique].second;
        }
        if (layers > 1) {
            layer.multitexture_index = 1;
            testing::MaterialLayerRecord second = layer;
            material.layers.push_back(second);
        }
        return builder.Template(0).ParticleType(type).OwnMaterial(material);
    }

    EffectBuilder builder;

private:
    uint32_t next_id_ = 7000;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> shader_ids_;
};

// The passes of a program in drawing order, with the particle type of each.
std::vector<std::pair<CParticlesLib*, RENDER_PASS*>> PassesOf(CRenderChanges& program) {
    std::vector<std::pair<CParticlesLib*, RENDER_PASS*>> out;
    for (const std::unique_ptr<RENDER_PARTICLES>& record : program.particles) {
        for (int index : record->existing) {
            for (RENDER_PASS& pass : record->parts[static_cast<size_t>(index)]->passes) {
                out.emplace_back(record->particle_type, &pass);
            }
        }
    }
    return out;
}

const std::string& TextOf(int program) {
    static const std::string none;
    static std::map<int, std::string> texts;
    const SHADER_API* api = shader_manager.GetProgram(program);
    if (api == nullptr) {
        return none;
    }
    return texts[program] = api->text.c_str();
}

// The packed float a merged vertex text reads right after `marker`, written IN._sm_<slot>.<component>.
int PackedPositionAfter(const std::string& text, const std::string& marker) {
    const size_t at = text.find(marker);
    if (at == std::string::npos) {
        return -1;
    }
    const std::string head = "IN._sm_";
    size_t p = at + marker.size();
    if (text.compare(p, head.size(), head) != 0) {
        return -1;
    }
    p += head.size();
    int slot = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        slot = slot * 10 + (text[p++] - '0');
    }
    if (p + 1 >= text.size() || text[p] != '.') {
        return -1;
    }
    const std::string components = "xyzw";
    const size_t component = components.find(text[p + 1]);
    return component == std::string::npos ? -1 : 4 * slot + static_cast<int>(component);
}

using testing::PrepareAndFill;
using testing::Prepared;
using testing::SampleEmitter;

class MergeGroups : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallRenderPrograms(); }
    void TearDown() override {
        GetSorter().CreateParticleList(nullptr, false);
        GetContext().active_locker = nullptr;
    }

    CRenderChanges& Build() {
        live_ = std::make_unique<LiveEmitter>(effect_.builder);
        EXPECT_TRUE(live_->Loaded());
        // Built after loading, when no file is being loaded: each type finds its techniques in its own file.
        EXPECT_EQ(current_kyrel_file, nullptr);
        live_->emitter.CreateRenderChanges();
        return *live_->emitter.GetRenderChanges(false);
    }

    MergeEffect effect_;
    std::unique_ptr<LiveEmitter> live_;
};

TEST_F(MergeGroups, WhatTheFillWritesIntoThePackedCoordinatesIsWhatTheMergedTextReads) {
    const TechniqueSetup life_and_width{"tA", {kLife, kWidth}};
    const TechniqueSetup across{"tB", {kX}};
    std::map<int, TechniqueSetup> setup_of_type;
    effect_.Draw(0, effect_.AddTechnique(life_and_width));
    effect_.Draw(1, effect_.AddTechnique(across));
    setup_of_type = {{0, life_and_width}, {1, across}};
    CRenderChanges& program = Build();

    const auto passes = PassesOf(program);
    ASSERT_EQ(passes.size(), 2u);
    const RENDER_PASS& first = *passes[0].second;
    ASSERT_GE(first.vertex_program, 0);
    for (const auto& [type, pass] : passes) {
        EXPECT_EQ(pass->vertex_program, first.vertex_program);
        EXPECT_EQ(pass->pixel_program, first.pixel_program);
        EXPECT_TRUE(pass->corner_marker);
    }
    EXPECT_TRUE(program.packed_coordinates);
    const std::string& vertex_text = TextOf(first.vertex_program);
    const std::string& pixel_text = TextOf(first.pixel_program);
    if (testing::GlslangAvailable()) {
        const auto vertex = testing::CheckWithGlslang(vertex_text, testing::GlslangStage::kVertex);
        EXPECT_TRUE(vertex.ok) << vertex.output << vertex_text;
        const auto pixel = testing::CheckWithGlslang(pixel_text, testing::GlslangStage::kPixel);
        EXPECT_TRUE(pixel.ok) << pixel.output << pixel_text;
    }

    // Where the text reads each value: the technique number, and every parameter of every technique. The
    // fork's leaves follow the technique numbers, so the technique whose code comes first is number 0.
    const int id_position = PackedPositionAfter(vertex_text, "float _sm_id=");
    ASSERT_GE(id_position, 0) << vertex_text;
    std::map<std::string, int> read_at;
    std::map<std::string, int> number_of_tag;
    for (const auto& [type, setup] : setup_of_type) {
        for (int parameter : setup.parameters) {
            const std::string marker = setup.tag + "_" + kParameterNames.at(parameter) + "=";
            read_at[marker] = PackedPositionAfter(vertex_text, marker);
            ASSERT_GE(read_at[marker], 0) << marker << vertex_text;
        }
    }
    number_of_tag["tA"] = vertex_text.find("tA_") < vertex_text.find("tB_") ? 0 : 1;
    number_of_tag["tB"] = 1 - number_of_tag["tA"];
    // Both techniques read their first parameter from the same float: only the fill tells them apart.
    EXPECT_EQ(read_at["tA_p_life="], read_at["tB_p_x="]);

    live_->Run(700.0, 33.0);
    // The host's arrays start out holding other bytes, which no vertex may keep.
    constexpr uint8_t kHostsOldBytes = 0xA5;
    const Prepared prepared = PrepareAndFill(live_->emitter, KYREL_COLOUR_ABGR, 32, kHostsOldBytes);
    EXPECT_NE(prepared.format.flags & KYREL_VERTEX_PACKED_TEXTURE, 0u);
    CParticleSorter& sorter = GetSorter();
    int checked = 0;
    for (int g = 0; g < sorter.group_count; ++g) {
        const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(g)];
        const int type = group.particles == live_->Set(0)->particles ? 0 : 1;
        const TechniqueSetup& setup = setup_of_type.at(type);
        const RENDER_PASS& pass = group.render_part->passes[0];
        for (int r = 0; r < group.record_count; ++r) {
            const KYREL_PARTICLE_SORT_2D& record = sorter.quads[static_cast<size_t>(group.first_record + r)];
            const PARTICLE_MAIN& particle = group.dimension->main[static_cast<size_t>(record.particle_index)];
            const double life = particle.TotalLife();
            std::map<int, float> expected = {{kLife, static_cast<float>((life - particle.life_left) / life)},
                                             {kWidth, particle.size},
                                             {kX, particle.x}};
            for (int corner = 0; corner < 4; ++corner) {
                const int vertex = pass.first_vertex + 4 * r + corner;
                EXPECT_EQ(prepared.Packed(id_position, vertex), static_cast<float>(number_of_tag[setup.tag]));
                std::set<int> own;
                for (int parameter : setup.parameters) {
                    const std::string marker = setup.tag + "_" + kParameterNames.at(parameter) + "=";
                    EXPECT_EQ(prepared.Packed(read_at[marker], vertex), expected[parameter]) << marker;
                    own.insert(read_at[marker]);
                }
                // The other technique's floats are not this pass's: they are written as 0.
                for (const auto& [marker, position] : read_at) {
                    if (own.count(position) == 0) {
                        EXPECT_EQ(prepared.Packed(position, vertex), 0.0f) << marker;
                    }
                }
                // The far corners carry the marker the program picks its frame's edges by.
                const float x = prepared.Float(KYREL_ARRAY_POSITION, 0, vertex, 0);
                EXPECT_EQ(x >= kCornerMarker / 2, corner == 1 || corner == 2) << corner;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);

    // The host is told each frame rectangle the text declares, with the frame of the type's layer.
    CKyrelEmitter& emitter = live_->emitter;
    std::set<std::string> rectangles;
    KYREL_UNIFORM uniform{};
    while (emitter.GetNextUniform(&uniform) == CKyrelEmitter::kDone) {
        ASSERT_STREQ(uniform.path, "UV_RECT");
        EXPECT_EQ(uniform.program, first.vertex_program);
        EXPECT_EQ(uniform.kind, KYREL_UNIFORM_FLOAT);
        EXPECT_EQ(uniform.field_count, 4);
        EXPECT_EQ(uniform.byte_size, 16);
        EXPECT_EQ(uniform.host_value, -1);
        EXPECT_NE(vertex_text.find(std::string("float4 ") + uniform.name + ";"), std::string::npos) << uniform.name;
        rectangles.insert(uniform.name);
        const float* rect = static_cast<const float*>(uniform.data);
        ASSERT_NE(rect, nullptr);
        bool matches_a_frame = false;
        for (int type = 0; type < 2; ++type) {
            const KYREL_TEXTURE* frame = live_->Set(type)->particles->material.GetTexturePtr(0);
            matches_a_frame = matches_a_frame || (rect[0] == frame->left && rect[1] == frame->top &&
                                                  rect[2] == frame->right && rect[3] == frame->bottom);
        }
        EXPECT_TRUE(matches_a_frame);
    }
    EXPECT_EQ(rectangles, (std::set<std::string>{"_sm_uuv0", "_sm_uuv1"}));
}

TEST_F(MergeGroups, TheHostIsToldEveryValueTheMergedProgramsRead) {
    TechniqueSetup setup{"tV", {kLife}};
    setup.float_value = true;
    setup.host_texture = true;
    setup.diagram = "glow";
    effect_.Draw(0, effect_.AddTechnique(setup));
    testing::UserVariableRecord glow;
    glow.name = "glow";
    glow.kind = testing::kVariableDiagram;
    effect_.builder.Template(0).common.variables.variables = {glow};
    CRenderChanges& program = Build();
    const RENDER_PASS& pass = *PassesOf(program).at(0).second;
    ASSERT_GE(pass.vertex_program, 0);
    const std::string& vertex_text = TextOf(pass.vertex_program);
    const std::string& pixel_text = TextOf(pass.pixel_program);
    if (testing::GlslangAvailable()) {
        EXPECT_TRUE(testing::CheckWithGlslang(vertex_text, testing::GlslangStage::kVertex).ok) << vertex_text;
        EXPECT_TRUE(testing::CheckWithGlslang(pixel_text, testing::GlslangStage::kPixel).ok) << pixel_text;
    }

    // In order: the vertex stage's value, its frame rectangle and its diagram constant, then the pixel stage's
    // texture. Each is declared under its name by the program it names.
    CKyrelEmitter& emitter = live_->emitter;
    std::vector<KYREL_UNIFORM> records;
    KYREL_UNIFORM uniform{};
    while (emitter.GetNextUniform(&uniform) == CKyrelEmitter::kDone) {
        records.push_back(uniform);
    }
    ASSERT_EQ(records.size(), 4u);
    const KYREL_UNIFORM& tint = records[0];
    EXPECT_STREQ(tint.name, "tV_tint");
    EXPECT_EQ(tint.program, pass.vertex_program);
    EXPECT_EQ(tint.kind, KYREL_UNIFORM_FLOAT);
    EXPECT_EQ(tint.field_count, 4);
    EXPECT_EQ(tint.byte_size, 16);
    const float* values = static_cast<const float*>(tint.data);
    EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_NE(vertex_text.find("float4 tV_tint;"), std::string::npos);

    EXPECT_STREQ(records[1].name, "_sm_uuv0");
    EXPECT_STREQ(records[1].path, "UV_RECT");

    const KYREL_UNIFORM& bound = records[2];
    EXPECT_STREQ(bound.name, "_sm_const0");
    EXPECT_STREQ(bound.path, "DIAGRAM_CONST");
    EXPECT_EQ(bound.field_count, 1);
    EXPECT_EQ(bound.byte_size, 4);
    ASSERT_EQ(emitter.diagram_constants.size(), 1u);
    EXPECT_EQ(emitter.diagram_constants[0].variable_index, 0);
    EXPECT_EQ(bound.data, &emitter.diagram_constants[0].value);
    EXPECT_NE(vertex_text.find("float _sm_const0;"), std::string::npos);

    const KYREL_UNIFORM& host_texture = records[3];
    EXPECT_STREQ(host_texture.name, "tV_host");
    EXPECT_EQ(host_texture.program, pass.pixel_program);
    EXPECT_EQ(host_texture.kind, KYREL_UNIFORM_TEXTURE);
    EXPECT_EQ(host_texture.field_count, 0);
    EXPECT_EQ(host_texture.byte_size, 0);
    const auto sampler = reinterpret_cast<intptr_t>(host_texture.data);
    EXPECT_NE(pixel_text.find("tV_host : register(s" + std::to_string(sampler) + ")"), std::string::npos)
        << sampler << pixel_text;
}

TEST_F(MergeGroups, AGroupOverTheLimitsIsMergedInChunksThatFit) {
    // Each technique samples two textures of its own beside the shared layer page: three fit the eight
    // samplers, four do not.
    for (int type = 0; type < 5; ++type) {
        effect_.Draw(type, effect_.AddTechnique({"t" + std::to_string(type), {kLife}, 2}));
    }
    CRenderChanges& program = Build();
    const auto passes = PassesOf(program);
    ASSERT_EQ(passes.size(), 5u);
    std::vector<int> chunk_of_pass;
    std::vector<std::pair<int, int>> pairs;
    for (const auto& [type, pass] : passes) {
        ASSERT_GE(pass->vertex_program, 0);
        const std::pair<int, int> pair{pass->vertex_program, pass->pixel_program};
        if (pairs.empty() || pairs.back() != pair) {
            pairs.push_back(pair);
        }
        chunk_of_pass.push_back(static_cast<int>(pairs.size()) - 1);
        EXPECT_LE(pass->GetStageCount(), kShaderMergeMaxTextures);
    }
    EXPECT_EQ(chunk_of_pass, (std::vector<int>{0, 0, 0, 1, 1}));
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_NE(pairs[0].first, pairs[1].first);
    EXPECT_NE(pairs[0].second, pairs[1].second);
    // A chunk of three techniques branches on their number; each chunk's texts compile.
    for (const auto& [vertex, pixel] : pairs) {
        if (testing::GlslangAvailable()) {
            EXPECT_TRUE(testing::CheckWithGlslang(TextOf(vertex), testing::GlslangStage::kVertex).ok);
            EXPECT_TRUE(testing::CheckWithGlslang(TextOf(pixel), testing::GlslangStage::kPixel).ok);
        }
    }
    EXPECT_NE(TextOf(pairs[0].first).find("if (_sm_id<1.500000)"), std::string::npos);
    EXPECT_NE(TextOf(pairs[1].first).find("if (_sm_id<0.500000)"), std::string::npos);
}

TEST_F(MergeGroups, FallbackGroupsRunsByBlendingAndJoinThoseAtPartEdges) {
    // Passes of blendings 0, 1 and 0, each a part of its own, so every run touches an edge: the two of
    // blending 0 share a pair of programs, the other has its own.
    const uint32_t heavy[] = {effect_.AddTechnique({"h0", {kLife}, 3}), effect_.AddTechnique({"h1", {kLife}, 3}),
                              effect_.AddTechnique({"h2", {kLife}, 3})};
    effect_.Draw(0, heavy[0], 0);
    effect_.Draw(1, heavy[1], 1);
    effect_.Draw(2, heavy[2], 0);
    CRenderChanges& program = Build();
    const auto passes = PassesOf(program);
    ASSERT_EQ(passes.size(), 3u);
    // Drawing order runs the types from the last: blendings 0, 1, 0.
    EXPECT_EQ(passes[0].second->vertex_program, passes[2].second->vertex_program);
    EXPECT_NE(passes[0].second->vertex_program, passes[1].second->vertex_program);
    EXPECT_GE(passes[1].second->vertex_program, 0);
}

TEST_F(MergeGroups, ARunInsideAPartIsAGroupOfItsOwn) {
    // Drawn from the last type: a heavy pass of blending 1, two heavy passes of blending 0 at part edges, and
    // the first type's middle pass (between two passes without technique), light and of blending 0. The
    // heavy ones cannot share one pair; the light one would fit the blending-0 group, but a run that touches
    // no part edge takes no other runs.
    const uint32_t light = effect_.AddTechnique({"inner", {kLife}});
    effect_.Draw(1, effect_.AddTechnique({"e0", {kLife}, 3}), 0);
    effect_.Draw(2, effect_.AddTechnique({"e1", {kLife}, 3}), 0);
    effect_.Draw(3, effect_.AddTechnique({"e2", {kLife}, 3}), 1);
    testing::MaterialRecord material = effect_.Draw(0, light).material.own.value();
    testing::MaterialLayerRecord plain = material.layers[0];
    plain.data.technique_id = 0;
    plain.data.vertex_shader_id = 0;
    plain.data.pixel_shader_id = 0;
    material.layers = {plain, material.layers[0], plain};
    effect_.builder.Template(0).ParticleType(0).OwnMaterial(material);
    CRenderChanges& program = Build();
    std::vector<int> programs;
    for (const auto& [type, pass] : PassesOf(program)) {
        programs.push_back(pass->vertex_program);
    }
    ASSERT_EQ(programs.size(), 6u);
    // Types 3, 2, 1, then type 0's three passes.
    EXPECT_GE(programs[0], 0);
    EXPECT_GE(programs[1], 0);
    EXPECT_EQ(programs[1], programs[2]);
    EXPECT_NE(programs[0], programs[1]);
    EXPECT_EQ(programs[3], -1);
    EXPECT_GE(programs[4], 0);
    EXPECT_NE(programs[4], programs[1]);
    EXPECT_EQ(programs[5], -1);
}

TEST_F(MergeGroups, EveryPassLeftUnmergedIsSetUpForTheFixedFunction) {
    // One sound technique makes the program pack its coordinates; each other type is drawn without shaders,
    // for the reason its name gives.
    struct Case {
        const char* why;
        TechniqueSetup setup;
        bool has_technique;
        int layers;
    };
    TechniqueSetup swapped{"bad5", {kLife}};
    swapped.swapped_shaders = true;
    const Case cases[] = {
        {"no technique", {}, false, 1},
        {"no technique, two stages", {}, false, 2},
        {"pixel shader missing", {"bad0", {kLife}, 0, 1, -1, -1, true}, true, 1},
        {"negative set count", {"bad1", {kLife}, 0, -1}, true, 1},
        {"more sets than layers", {"bad2", {kLife}, 0, 2}, true, 1},
        {"varying type out of range", {"bad3", {kLife}, 0, 1, 4}, true, 1},
        {"constant type out of range", {"bad4", {kLife}, 0, 1, -1, 5}, true, 1},
        {"shaders of the wrong stages", swapped, true, 1},
    };
    effect_.Draw(0, effect_.AddTechnique({"good", {kLife}}));
    std::map<int, const Case*> case_of_type;
    int type = 1;
    for (const Case& c : cases) {
        effect_.Draw(type, c.has_technique ? effect_.AddTechnique(c.setup) : 0, 0, c.layers);
        case_of_type[type++] = &c;
    }
    CRenderChanges& program = Build();
    EXPECT_TRUE(program.packed_coordinates);

    for (const auto& [particle_type, pass] : PassesOf(program)) {
        int t = 0;
        while (live_->Set(t)->particles != particle_type) {
            ++t;
        }
        if (t == 0) {
            EXPECT_GE(pass->vertex_program, 0);
            continue;
        }
        const Case& c = *case_of_type.at(t);
        SCOPED_TRACE(c.why);
        EXPECT_EQ(pass->vertex_program, -1);
        EXPECT_EQ(pass->pixel_program, -1);
        ASSERT_EQ(pass->GetStageCount(), c.layers);
        ASSERT_NE(pass->first_layer, nullptr);
        EXPECT_EQ(pass->first_layer, pass->material_pass->layers[0].layer);
        ASSERT_EQ(static_cast<int>(pass->coordinates.size()), c.layers);
        for (int k = 0; k < c.layers; ++k) {
            EXPECT_EQ(pass->coordinates[static_cast<size_t>(k)].packed_position, 4 * k);
            EXPECT_EQ(pass->coordinates[static_cast<size_t>(k)].texture_slot, k);
        }
        // Layer k's two floats start at 4k: the pass spans 4 (layers - 1) + 2 of them.
        EXPECT_EQ(GetVertexFormatTexture(pass->vertex_format), 4 * (c.layers - 1) + 2);
        EXPECT_EQ(pass->shader_copy_mode, 0);
    }

    // The fill writes the second stage's coordinates at floats 4 and 5, inside the arrays the layout made.
    live_->Run(500.0, 33.0);
    const Prepared prepared = PrepareAndFill(live_->emitter);
    // Packed, the host is told single floats: arrays of four, the last one holding the rest.
    int widest = 0;
    for (const auto& [particle_type, pass] : PassesOf(program)) {
        widest = std::max(widest, GetVertexFormatTexture(pass->vertex_format));
    }
    EXPECT_NE(prepared.format.flags & KYREL_VERTEX_PACKED_TEXTURE, 0u);
    EXPECT_EQ(prepared.format.texture_count, widest);
    for (int a = 0; a * 4 < widest; ++a) {
        SCOPED_TRACE(a);
        ASSERT_TRUE(prepared.Has(KYREL_ARRAY_TEXTURE, a));
        EXPECT_EQ(prepared.ElementSize(KYREL_ARRAY_TEXTURE, a), 4 * std::min(4, widest - 4 * a));
    }
    EXPECT_FALSE(prepared.Has(KYREL_ARRAY_TEXTURE, (widest + 3) / 4));
    CParticleSorter& sorter = GetSorter();
    bool seen = false;
    for (int g = 0; g < sorter.group_count; ++g) {
        const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(g)];
        const RENDER_PASS& pass = group.render_part->passes[0];
        if (pass.GetStageCount() != 2 || group.record_count == 0) {
            continue;
        }
        const KYREL_TEXTURE* frame = group.particles->material.GetTexturePtr(1);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(prepared.Has(KYREL_ARRAY_TEXTURE, 1));
        EXPECT_EQ(prepared.Packed(4, pass.first_vertex), frame->left);
        EXPECT_EQ(prepared.Packed(5, pass.first_vertex), frame->top);
        EXPECT_EQ(prepared.Packed(4, pass.first_vertex + 2), frame->right);
        EXPECT_EQ(prepared.Packed(5, pass.first_vertex + 2), frame->bottom);
        seen = true;
    }
    EXPECT_TRUE(seen);
}

TEST_F(MergeGroups, ATechniqueThatFitsNotEvenAloneEndsTheMergingAndWhatIsLeftIsDrawnWithoutShaders) {
    // Drawn from the last type: blending 0, then a technique of more textures than there are samplers
    // (blending 1), then one that would fit (blending 2).
    effect_.Draw(0, effect_.AddTechnique({"late", {kLife}}), 2, 2);
    effect_.Draw(1, effect_.AddTechnique({"huge", {kLife}, kShaderMergeMaxTextures}), 1, 2);
    effect_.Draw(2, effect_.AddTechnique({"early", {kLife}}), 0);
    CRenderChanges& program = Build();
    const auto passes = PassesOf(program);
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_GE(passes[0].second->vertex_program, 0);
    EXPECT_TRUE(program.packed_coordinates);
    for (size_t p = 1; p < passes.size(); ++p) {
        const RENDER_PASS& pass = *passes[p].second;
        SCOPED_TRACE(p);
        EXPECT_EQ(pass.vertex_program, -1);
        EXPECT_EQ(pass.pixel_program, -1);
        ASSERT_EQ(pass.GetStageCount(), 2);
        EXPECT_EQ(pass.first_layer, pass.material_pass->layers[0].layer);
        ASSERT_EQ(pass.coordinates.size(), 2u);
        EXPECT_EQ(pass.coordinates[1].packed_position, 4);
        EXPECT_EQ(GetVertexFormatTexture(pass.vertex_format), 6);
        EXPECT_EQ(pass.shader_copy_mode, 0);
        EXPECT_FALSE(pass.corner_marker);
    }
}

TEST_F(MergeGroups, APassWithoutShadersCarriesColoursWhenAStageReadsTheVertexColour) {
    // Each stage names the vertex colour (argument 1) in one place only; operation 1 takes argument 1 alone
    // and operation 0 neither argument.
    struct Case {
        const char* where;
        int colour_operation, colour_argument1, colour_argument2;
        int alpha_operation, alpha_argument1, alpha_argument2;
        bool colour;
    };
    const Case cases[] = {
        {"colour argument 1", 4, 1, 2, 4, 2, 2, true},
        {"colour argument 1, taken alone", 1, 1, 2, 4, 2, 2, false},
        {"colour argument 2", 4, 2, 1, 4, 2, 2, true},
        {"colour argument 2, unused", 0, 2, 1, 4, 2, 2, false},
        {"alpha argument 1", 4, 2, 2, 4, 1, 2, true},
        {"alpha argument 1, taken alone", 4, 2, 2, 1, 1, 2, false},
        {"alpha argument 2", 4, 2, 2, 4, 2, 1, true},
        {"alpha argument 2, unused", 4, 2, 2, 0, 2, 1, false},
        {"alpha argument 2, with argument 1", 4, 2, 2, 1, 2, 1, true},
    };
    const int count = static_cast<int>(std::size(cases));
    for (int type = 0; type < count; ++type) {
        const Case& c = cases[type];
        testing::PictureDataRecord& data = effect_.Draw(type, 0).material.own->layers[0].data;
        data.colour_operation = c.colour_operation;
        data.colour_argument1 = c.colour_argument1;
        data.colour_argument2 = c.colour_argument2;
        data.alpha_operation = c.alpha_operation;
        data.alpha_argument1 = c.alpha_argument1;
        data.alpha_argument2 = c.alpha_argument2;
    }
    CRenderChanges& program = Build();
    int seen = 0;
    for (const auto& [particle_type, pass] : PassesOf(program)) {
        for (int type = 0; type < count; ++type) {
            if (live_->Set(type)->particles == particle_type) {
                EXPECT_EQ(IsVertexFormatColor(pass->vertex_format), cases[type].colour) << cases[type].where;
                ++seen;
            }
        }
    }
    EXPECT_EQ(seen, count);
}

TEST_F(MergeGroups, TheProgramsArraysFollowTheNormalAndTangentBitsOfItsPasses) {
    // Tangents without normals on a merged pass, and normals on a pass drawn without shaders: the program
    // has each array some pass writes.
    effect_.Draw(0, effect_.AddTechnique({"tangent", {kLife}, 0, 1, -1, -1, false, true}));
    effect_.Draw(1, 0).OwnMaterial([&] {
        MaterialRecord material = MaterialRecord::WithLayer(0xFFFFFFFF, "lit", PictureListRecord::Referring(0));
        material.layers[0].data.normals = true;
        return material;
    }());
    CRenderChanges& program = Build();
    bool normal_bit = false;
    bool tangent_bit = false;
    for (const auto& [type, pass] : PassesOf(program)) {
        normal_bit = normal_bit || IsVertexFormatNormal(pass->vertex_format);
        tangent_bit = tangent_bit || IsVertexFormatBinormal(pass->vertex_format);
    }
    ASSERT_TRUE(normal_bit);
    ASSERT_TRUE(tangent_bit);
    EXPECT_TRUE(program.normals);
    EXPECT_TRUE(program.tangents);
}

TEST_F(MergeGroups, AnEmitterWithoutTechniquesPacksNothing) {
    effect_.Draw(0, 0, 0, 2);
    CRenderChanges& program = Build();
    EXPECT_FALSE(program.packed_coordinates);
    for (const auto& [type, pass] : PassesOf(program)) {
        ASSERT_EQ(pass->coordinates.size(), 2u);
        EXPECT_EQ(pass->coordinates[1].packed_position, 2);
        EXPECT_EQ(GetVertexFormatTexture(pass->vertex_format), 2);
    }
    KYREL_UNIFORM uniform{};
    EXPECT_EQ(live_->emitter.GetNextUniform(&uniform), CKyrelEmitter::kFailed);
}

TEST_F(MergeGroups, EveryPassOfAMeshTypeNamesTheLayoutItsMeshesAreCompiledIn) {
    const std::optional<std::string> dir = testing::SampleDir();
    if (!dir) {
        GTEST_SKIP() << "KYREL_SAMPLE_DIR is not set";
    }
    // Cubes of one material part; pyramids whose base is a part of its own.
    for (const auto& [path, parts] : {std::pair{"//cubes", 1}, std::pair{"//pyramids", 2}}) {
        SCOPED_TRACE(path);
        SampleEmitter sample(*dir + "/meshes.kyr", path);
        ASSERT_TRUE(sample.Loaded());
        sample.emitter.CreateRenderChanges();
        CRenderChanges& program = *sample.emitter.GetRenderChanges(false);
        ASSERT_EQ(program.particles.size(), 1u);
        RENDER_PARTICLES& record = *program.particles[0];
        EXPECT_EQ(record.GetExistingCount(), parts);
        CMeshListLib* meshes = static_cast<CMeshListLib*>(record.particle_type->meshes.GetThis());
        ASSERT_NE(meshes, nullptr);
        for (int index : record.existing) {
            const RENDER_PART& part = *record.parts[static_cast<size_t>(index)];
            for (const RENDER_PASS& pass : part.passes) {
                EXPECT_GE(pass.vertex_layout, 0);
            }
            ASSERT_EQ(static_cast<int>(part.mesh_frame_vertices.size()), meshes->GetCount());
            for (int vertices : part.mesh_frame_vertices) {
                EXPECT_GT(vertices, 0);
            }
        }
    }
}

TEST_F(MergeGroups, TheShaderSamplesMergedEmitterSharesOnePairOfPrograms) {
    const std::optional<std::string> dir = testing::SampleDir();
    if (!dir) {
        GTEST_SKIP() << "KYREL_SAMPLE_DIR is not set";
    }
    SampleEmitter sample(*dir + "/shaders.kyr", "//merged");
    ASSERT_TRUE(sample.Loaded());
    sample.emitter.CreateRenderChanges();
    const auto passes = PassesOf(*sample.emitter.GetRenderChanges(false));
    std::set<CParticlesLib*> types;
    for (const auto& [type, pass] : passes) {
        types.insert(type);
        EXPECT_GE(pass->vertex_program, 0);
        EXPECT_EQ(pass->vertex_program, passes.front().second->vertex_program);
        EXPECT_EQ(pass->pixel_program, passes.front().second->pixel_program);
    }
    EXPECT_EQ(types.size(), 2u);
    if (testing::GlslangAvailable() && !passes.empty()) {
        const RENDER_PASS& pass = *passes.front().second;
        const auto vertex = testing::CheckWithGlslang(TextOf(pass.vertex_program), testing::GlslangStage::kVertex);
        EXPECT_TRUE(vertex.ok) << vertex.output;
        const auto pixel = testing::CheckWithGlslang(TextOf(pass.pixel_program), testing::GlslangStage::kPixel);
        EXPECT_TRUE(pixel.ok) << pixel.output;
    }
}

}  // namespace
}  // namespace Quenvaro
