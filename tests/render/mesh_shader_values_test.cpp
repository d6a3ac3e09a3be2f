// Mesh particles drawn by merged shader programs: every vertex of a mesh in a pass carries its particle's values
// in the packed coordinates the program reads them from, and an animated layer moves the mesh's coordinates as
// the layer's own transform moves them.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "emitter/live_emitter.h"
#include "materials/track_material.h"
#include "materials/uv_animation.h"
#include "particles/particle_set.h"
#include "particles/work_context.h"
#include "prepared_emitter.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"
#include "render/shader_merge.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;
using testing::MaterialRecord;
using testing::PictureListRecord;
using testing::PrepareAndFill;
using testing::Prepared;

// Per-particle parameters and the names the vertex code reads them by.
constexpr int kLife = 2;
constexpr int kWidth = 3;
constexpr int kHeight = 4;
constexpr int kOrientation = 5;
constexpr int kVelocity = 6;
constexpr int kDirection = 8;
constexpr int kDirection3D = 9;
constexpr int kX = 12;
constexpr int kY = 13;
constexpr int kZ = 14;
constexpr int kDistance = 15;
const std::map<int, std::string> kNames = {{kLife, "p_life"},
                                           {kWidth, "p_width"},
                                           {kHeight, "p_height"},
                                           {kOrientation, "p_orientation"},
                                           {kVelocity, "p_velocity"},
                                           {kDirection, "p_direction"},
                                           {kDirection3D, "p_fdirection"},
                                           {kX, "p_x"},
                                           {kY, "p_y"},
                                           {kZ, "p_z"},
                                           {kDistance, "p_distance"}};

/// Particle type `type` of the builder's fountain draws cubes of one material layer; with `technique` set
/// the layer is drawn by that technique's two shaders.
testing::ParticleTypeRecord& Cubes(EffectBuilder& builder, int type) {
    testing::TemplateRecord& entry = builder.Template(0);
    entry.Is3d();
    entry.CurrentShape().is_3d = true;
    while (static_cast<int>(entry.types.size()) <= type) {
        entry.AddParticleType("type" + std::to_string(entry.types.size()));
    }
    testing::MeshEntryRecord cube;
    cube.file.file_name = "cube.mesh";
    cube.file.name = "cube.mesh";
    cube.model = testing::MeshModelRecord::Cube(4.0f);
    cube.frame = 0;
    testing::ParticleTypeRecord& particles = entry.ParticleType(type);
    particles.meshes.entries = {cube};
    particles.meshes.materials = {{0, 0}};
    return particles;
}

/// A library of techniques whose vertex code reads the given parameters, each under "<tag>_<name>=".
class Techniques {
public:
    explicit Techniques(EffectBuilder& builder) : builder_(builder) {}

    /// Adds a technique and makes particle type `type` draw its layer with it.
    void Draw(int type, const std::string& tag, const std::vector<int>& parameters) {
        const uint32_t technique_id = next_id_++;
        const uint32_t vertex_id = next_id_++;
        const uint32_t pixel_id = next_id_++;
        testing::ShaderRecord vertex;
        vertex.header.id = vertex_id;
        vertex.header.name = tag + " vertex";
        std::string code = "OUT.pos=IN.pos;\r\nOUT.color=IN.color;\r\nOUT.uv0=IN.uv0;\r\n";
        for (int parameter : parameters) {
            code += "float " + tag + "_" + kNames.at(parameter) + "=IN." + kNames.at(parameter) + ";\r\n";
            vertex.parameters.push_back({0, parameter, ""});
        }
        vertex.texts = {{0, 1, code}};
        testing::ShaderRecord pixel;
        pixel.header.id = pixel_id;
        pixel.header.name = tag + " pixel";
        pixel.shader_kind = 1;
        pixel.texts = {{0, 1, "OUT.color=tex2D(tex0,IN.uv0)*IN.color;\r\n"}};
        testing::TechniqueRecord technique;
        technique.header.id = technique_id;
        technique.vertex_shader = vertex_id;
        technique.pixel_shader = pixel_id;
        std::vector<testing::ShaderChild>& shaders = builder_.Shaders().shaders.children;
        shaders.push_back({vertex, {}});
        shaders.push_back({pixel, {}});
        shaders.push_back({technique, {}});

        MaterialRecord material = MaterialRecord::WithLayer(0xFFFFFFFF, "m", PictureListRecord::Referring(0));
        material.layers[0].data.technique_id = technique_id;
        material.layers[0].data.vertex_shader_id = vertex_id;
        material.layers[0].data.pixel_shader_id = pixel_id;
        Cubes(builder_, type).OwnMaterial(material);
        tags_[type] = tag;
        parameters_[type] = parameters;
    }

    const std::string& Tag(int type) const { return tags_.at(type); }
    const std::vector<int>& Parameters(int type) const { return parameters_.at(type); }
    int Count() const { return static_cast<int>(tags_.size()); }

private:
    EffectBuilder& builder_;
    uint32_t next_id_ = 7000;
    std::map<int, std::string> tags_;
    std::map<int, std::vector<int>> parameters_;
};

std::string ProgramText(int program) {
    const SHADER_API* api = shader_manager.GetProgram(program);
    return api != nullptr ? std::string(api->text.c_str(), static_cast<size_t>(api->length)) : std::string();
}

// The packed float a merged vertex text reads right after `marker`, written IN._sm_<slot>.<component>.
int PackedPositionAfter(const std::string& text, const std::string& marker) {
    const size_t at = text.find(marker);
    const std::string head = "IN._sm_";
    if (at == std::string::npos || text.compare(at + marker.size(), head.size(), head) != 0) {
        return -1;
    }
    size_t p = at + marker.size() + head.size();
    int slot = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        slot = slot * 10 + (text[p++] - '0');
    }
    const std::string components = "xyzw";
    if (p + 1 >= text.size() || text[p] != '.' || components.find(text[p + 1]) == std::string::npos) {
        return -1;
    }
    return 4 * slot + static_cast<int>(components.find(text[p + 1]));
}

/// What each parameter reads of a particle: the life lived as a fraction of the whole in double precision, the
/// size and the size times its ratio, the angle, the speed factor, the two direction angles, the position with
/// the shaders' y and z the particle's third and second float, and the position's length.
float Expected(int parameter, const PARTICLE_MAIN& particle) {
    switch (parameter) {
        case kLife: {
            const double life = particle.TotalLife();
            return static_cast<float>((life - particle.life_left) / life);
        }
        case kWidth:
            return particle.size;
        case kHeight:
            return particle.size * particle.size_factor;
        case kOrientation:
            return particle.angle;
        case kVelocity:
            return particle.speed;
        case kDirection:
            return particle.direction1;
        case kDirection3D:
            return particle.direction2;
        case kY:
            return particle.z;
        case kZ:
            return particle.y;
        case kDistance:
            return std::sqrt(particle.x * particle.x + particle.y * particle.y + particle.z * particle.z);
        default:
            return particle.x;
    }
}

class MeshShaderValues : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallRenderPrograms(); }
    void TearDown() override {
        GetSorter().CreateParticleList(nullptr, false);
        GetContext().active_locker = nullptr;
    }
};

// One technique is copied by the plain copy; two merged into one program by the copy that heads each mesh's
// values with its technique number and writes 0 into the floats of the other technique.
TEST_F(MeshShaderValues, EveryVertexOfEveryMeshCarriesItsParticlesValuesInEachPass) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<int>>> techniques;
        int copy_mode;
    };
    const Case cases[] = {{"one technique", {{"tA", {kLife, kWidth}}}, 1},
                          {"two merged", {{"tA", {kLife, kWidth}}, {"tB", {kX}}}, 2},
                          {"every value of the particle",
                           {{"tC", {kHeight, kOrientation, kVelocity, kDirection, kDirection3D, kY, kZ, kDistance}}},
                           1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectBuilder builder;
        Techniques techniques(builder);
        for (size_t t = 0; t < c.techniques.size(); ++t) {
            techniques.Draw(static_cast<int>(t), c.techniques[t].first, c.techniques[t].second);
        }
        LiveEmitter live(builder);
        ASSERT_TRUE(live.Loaded());
        live.emitter.CreateRenderChanges();
        live.Run(700.0, 33.0);
        constexpr uint8_t kHostsOldBytes = 0xA5;
        const Prepared prepared = PrepareAndFill(live.emitter, KYREL_COLOUR_ABGR, 32, kHostsOldBytes);
        CParticleSorter& sorter = GetSorter();
        ASSERT_GT(sorter.mesh_particle_count, 0);

        // Where the program reads each technique's values, and which number the merge gave each technique.
        std::map<std::string, int> read_at;
        std::map<int, std::string> text_of_type;
        int id_position = -1;
        for (int g = 0; g < sorter.group_count; ++g) {
            const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(g)];
            ASSERT_TRUE(group.mesh_group);
            const RENDER_PASS& pass = group.render_part->passes.at(0);
            EXPECT_EQ(pass.shader_copy_mode, c.copy_mode);
            const std::string text = ProgramText(pass.vertex_program);
            ASSERT_FALSE(text.empty());
            for (int type = 0; type < techniques.Count(); ++type) {
                for (int parameter : techniques.Parameters(type)) {
                    const std::string marker = techniques.Tag(type) + "_" + kNames.at(parameter) + "=";
                    read_at[marker] = PackedPositionAfter(text, marker);
                    ASSERT_GE(read_at[marker], 0) << marker << text;
                }
            }
            if (c.copy_mode == 2) {
                id_position = PackedPositionAfter(text, "float _sm_id=");
                ASSERT_GE(id_position, 0) << text;
            }
            text_of_type[group.particles == live.Set(0)->particles ? 0 : 1] = text;
        }

        // Each triangle names its mesh's vertices: every one of them holds the particle's values.
        std::set<std::pair<int, int>> meshes_checked;
        for (int s = 0; s < sorter.sorted_count; ++s) {
            const auto& triangle = *static_cast<const KYREL_PARTICLE_SORT_3D*>(sorter.sorted[static_cast<size_t>(s)]);
            const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(triangle.group)];
            const int type = group.particles == live.Set(0)->particles ? 0 : 1;
            if (!meshes_checked.insert({triangle.group, triangle.first_vertex}).second) {
                continue;
            }
            const RENDER_PASS& pass = group.render_part->passes[0];
            const PARTICLE_MAIN& particle = group.dimension->main[static_cast<size_t>(triangle.particle_index)];
            ASSERT_GT(triangle.vertex_count, 0);
            for (int v = 0; v < triangle.vertex_count; ++v) {
                const int vertex = pass.first_vertex + triangle.first_vertex + v;
                std::set<int> own;
                for (int parameter : techniques.Parameters(type)) {
                    const std::string marker = techniques.Tag(type) + "_" + kNames.at(parameter) + "=";
                    EXPECT_EQ(prepared.Packed(read_at[marker], vertex), Expected(parameter, particle))
                        << marker << " vertex " << vertex;
                    own.insert(read_at[marker]);
                }
                if (c.copy_mode != 2) {
                    continue;
                }
                // The technique number is the pass's own; the other technique's floats hold 0.
                EXPECT_EQ(prepared.Packed(id_position, vertex), pass.merged_shader_value);
                for (const auto& [marker, position] : read_at) {
                    if (own.count(position) == 0) {
                        EXPECT_EQ(prepared.Packed(position, vertex), 0.0f) << marker;
                    }
                }
            }
        }
        EXPECT_GE(meshes_checked.size(), 3u);
        if (c.copy_mode == 2) {
            // Both particle types' meshes were drawn, each by its technique's number in the one program.
            ASSERT_EQ(text_of_type.size(), 2u);
            EXPECT_EQ(text_of_type[0], text_of_type[1]);
        }
    }
}

constexpr double kMaterialSeconds = 4.0;

/// The cubes of particle type 0 drawn from one layer whose coordinates move at `speed` (u, v) per second; with
/// no speed the layer does not move.

EffectBuilder MovingLayer(std::array<double, 2> speed, bool over_life, bool percent_units) {
    EffectBuilder builder;
    MaterialRecord material = MaterialRecord::WithLayer(0xFFFFFFFF, "m", PictureListRecord::Referring(0));
    material.percent_units = percent_units;
    material.timeline.length = kMaterialSeconds;
    testing::MaterialLayerRecord& layer = material.layers[0];
    layer.life_time_uv = over_life;
    testing::KeyArrayRecord& position = layer.track.Channel(testing::kKeyPosition);
    position.speed_flag = true;
    position.mode = 1;
    position.initial = {speed[0], speed[1], 0.0};
    Cubes(builder, 0).OwnMaterial(material);
    return builder;
}

// A mesh drawn from a layer whose coordinates move: each vertex takes its model coordinate less the layer's
// offset at the time, the offset being the speed times the time in seconds (in per cent of the frame with the
// material's per-cent units), over the frame's size. The time is the emitter's, or the particle's age mapped
// onto the material's length when the layer moves over each particle's life.
TEST_F(MeshShaderValues, AnAnimatedLayerMovesTheMeshCoordinatesByItsOffsetAtTheTime) {
    struct Case {
        const char* name;
        bool over_life;
        bool percent_units;
    };
    constexpr std::array<double, 2> kSpeed = {30.0, -12.0};
    for (const Case& c : {Case{"emitter time, per cent", false, true}, Case{"over life, pixels", true, false}}) {
        SCOPED_TRACE(c.name);
        LiveEmitter still(MovingLayer({0.0, 0.0}, c.over_life, c.percent_units));
        LiveEmitter moving(MovingLayer(kSpeed, c.over_life, c.percent_units));
        ASSERT_TRUE(still.Loaded());
        ASSERT_TRUE(moving.Loaded());
        still.Run(900.0, 33.0);
        moving.Run(900.0, 33.0);
        const Prepared plain = PrepareAndFill(still.emitter);
        const Prepared moved = PrepareAndFill(moving.emitter);
        // The two effects differ only in the layer: the same particles draw the same meshes.
        ASSERT_NE(plain.Find(KYREL_ARRAY_POSITION), nullptr);
        ASSERT_NE(moved.Find(KYREL_ARRAY_POSITION), nullptr);
        ASSERT_EQ(plain.Find(KYREL_ARRAY_POSITION)->bytes, moved.Find(KYREL_ARRAY_POSITION)->bytes);
        ASSERT_NE(moved.Find(KYREL_ARRAY_TEXTURE), nullptr);

        CParticleSorter& sorter = GetSorter();
        ASSERT_GT(sorter.mesh_particle_count, 0);
        const RENDER_LOCKER& group = sorter.groups[0];
        const RENDER_PASS& pass = group.render_part->passes.at(0);
        const KYREL_TEXTURE& frame = *moving.Set(0)->particles->material.GetTexturePtr(0);
        const uint32_t emitter_time = static_cast<uint32_t>(group.emitter->time);
        const uint64_t length_ms = static_cast<uint64_t>(kMaterialSeconds * 1000.0);
        std::set<int> meshes;
        for (int s = 0; s < sorter.sorted_count; ++s) {
            const auto& triangle = *static_cast<const KYREL_PARTICLE_SORT_3D*>(sorter.sorted[static_cast<size_t>(s)]);
            if (!meshes.insert(triangle.first_vertex).second) {
                continue;
            }
            const PARTICLE_MAIN& particle = group.dimension->main[static_cast<size_t>(triangle.particle_index)];
            const uint32_t life = particle.TotalLife();
            const uint32_t time =
                c.over_life ? static_cast<uint32_t>((life - particle.life_left) * length_ms / life) : emitter_time;
            const float size[2] = {static_cast<float>(frame.source_width), static_cast<float>(frame.source_height)};
            const float inverse[2] = {frame.inverse_width, frame.inverse_height};
            float offset[2];
            for (int axis = 0; axis < 2; ++axis) {
                const float value =
                    static_cast<float>(kSpeed[static_cast<size_t>(axis)]) * static_cast<float>(time) * 0.001f;
                const float pixels = c.percent_units ? value * size[axis] * 0.01f : value;
                offset[axis] = pixels * inverse[axis] + 0.5f;
            }
            for (int v = 0; v < triangle.vertex_count; ++v) {
                const int vertex = pass.first_vertex + triangle.first_vertex + v;
                for (int axis = 0; axis < 2; ++axis) {
                    const float model = plain.Float(KYREL_ARRAY_TEXTURE, 0, vertex, axis);
                    EXPECT_EQ(moved.Float(KYREL_ARRAY_TEXTURE, 0, vertex, axis), model - offset[axis] + 0.5f)
                        << "vertex " << vertex << " axis " << axis << " time " << time;
                }
            }
        }
        EXPECT_GE(meshes.size(), 3u);
    }
}

}  // namespace
}  // namespace Quenvaro
