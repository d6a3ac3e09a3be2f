// Mesh particles drawn through the sorter: gathered into groups per material part, filled pass by pass and
// indexed, checked against a transform of the model's corners worked out here.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../effect/sample_manifest.h"
#include "effect/effect_file.h"
#include "effect/particle_type.h"
#include "effect/shared_cache.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/axis.h"
#include "foundation/stream.h"
#include "models/attribute_set.h"
#include "models/compiled_layout.h"
#include "models/mesh_builder.h"
#include "models/mesh_list.h"
#include "models/model.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"

namespace Quenvaro {
namespace {

// An entry of a sample effect, loaded as a host loads it.
class SampleEmitter {
public:
    SampleEmitter(const std::string& file_name, const char* path) : file_(&cache_) {
        std::ifstream in(file_name, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        stream_.Open(reinterpret_cast<const char*>(bytes_.data()), static_cast<uint32_t>(bytes_.size()), kStreamRead);
        loaded_ = file_.OpenStream(&stream_, true) == -1 && emitter.Load(&file_, path, false) == -1;
    }
    bool Loaded() const { return loaded_; }

private:
    std::vector<uint8_t> bytes_;
    CKyrelStreamMemory stream_;
    CQfxManager cache_;
    CKyrelFile file_;
    bool loaded_ = false;

public:
    CKyrelEmitter emitter;
};

/// The arrays of one preparation in host memory, each element where the sorter says.
struct HostArrays {
    std::vector<std::vector<uint8_t>> memory;
    std::vector<KYREL_ARRAY_INFO> info;

    const uint8_t* Find(int kind) const {
        for (size_t i = 0; i < info.size(); ++i) {
            if (info[i].kind == kind) {
                return memory[i].data();
            }
        }
        return nullptr;
    }
    int Size(int kind) const {
        for (const KYREL_ARRAY_INFO& a : info) {
            if (a.kind == kind) {
                return a.element_size;
            }
        }
        return 0;
    }
};

bool PrepareAndFill(CParticleSorter& sorter, CKyrelEmitter& emitter, int colour_order, HostArrays& host) {
    sorter.CreateParticleList(&emitter, false);
    KYREL_VERTEX_FORMAT format{};
    const int arrays = sorter.CalculateBuffers(&format, 0, 0, 8, colour_order, true);
    if (arrays <= 0) {
        ADD_FAILURE() << "no arrays: " << sorter.particle_count << " particles, " << sorter.mesh_particle_count
                      << " meshes, " << sorter.group_count << " groups";
        return false;
    }
    for (int i = 0; i < arrays; ++i) {
        KYREL_ARRAY_INFO info{};
        EXPECT_EQ(sorter.GetVertexArrayData(i, &info), KYREL_RESULT_SUCCESS);
        host.info.push_back(info);
        host.memory.emplace_back(static_cast<size_t>(info.end) * static_cast<size_t>(info.element_size), 0xA5);
        EXPECT_EQ(sorter.SetVertexArrayData(i, host.memory.back().data(), 0, 0), KYREL_RESULT_SUCCESS);
    }
    const bool filled = sorter.FillBuffer() == KYREL_RESULT_SUCCESS;
    if (!filled) {
        for (const KYREL_ARRAY_INFO& a : host.info) {
            ADD_FAILURE() << a.kind << " " << a.end << " " << a.element_size << ": " << sorter.particle_count << " "
                          << sorter.mesh_particle_count << " " << sorter.group_count << " " << sorter.triangle_count;
        }
    }
    return filled;
}

/// The particle colour in a host byte order, spelt out by the bytes each order puts first (ABGR, ARGB, BGRA,
/// RGBA from the most significant byte); the particle's own word is A, B, G, R.
uint32_t InOrder(uint32_t colour, int order) {
    const uint32_t a = colour >> 24;
    const uint32_t b = (colour >> 16) & 0xFFu;
    const uint32_t g = (colour >> 8) & 0xFFu;
    const uint32_t r = colour & 0xFFu;
    const uint32_t bytes[4][4] = {{a, b, g, r}, {a, r, g, b}, {b, g, r, a}, {r, g, b, a}};
    return bytes[order][0] << 24 | bytes[order][1] << 16 | bytes[order][2] << 8 | bytes[order][3];
}

// Every triangle of every mesh particle, in every pass and every colour order: its three indices name vertices
// that hold the model's corners placed by the particle's matrices and converted to the host's axes, and the
// particle's colour in the host's order.
TEST(MeshFill, EveryTriangleDrawsTheTransformedCornersOfItsModelInEveryColourOrder) {
    const std::optional<std::string> dir = testing::SampleDir();
    if (!dir) {
        GTEST_SKIP() << "KYREL_SAMPLE_DIR is not set";
    }
    InstallRenderPrograms();
    // Mesh types, and a model item, which draws as one.
    for (const auto& [file, path] : {std::pair{"/meshes.kyr", "//cubes"}, std::pair{"/meshes.kyr", "//pyramids"},
                                     std::pair{"/items.kyr", "//box"}}) {
        SCOPED_TRACE(path);
        SampleEmitter sample(*dir + file, path);
        ASSERT_TRUE(sample.Loaded());
        for (int frame = 0; frame < 40; ++frame) {
            sample.emitter.UpdateInterpolation(33.0);
        }
        for (int order = KYREL_COLOUR_ABGR; order <= KYREL_COLOUR_RGBA; ++order) {
            SCOPED_TRACE(order);
            CParticleSorter& sorter = GetSorter();
            HostArrays host;
            ASSERT_TRUE(PrepareAndFill(sorter, sample.emitter, order, host));
            ASSERT_GT(sorter.mesh_particle_count, 0);
            const uint8_t* positions = host.Find(KYREL_ARRAY_POSITION);
            const uint8_t* indices = host.Find(KYREL_ARRAY_INDICES);
            const uint8_t* colours = host.Find(KYREL_ARRAY_COLOUR);
            ASSERT_NE(positions, nullptr);
            ASSERT_NE(indices, nullptr);
            const int position_size = host.Size(KYREL_ARRAY_POSITION);
            const int colour_size = host.Size(KYREL_ARRAY_COLOUR);
            const int axis = GetContext().inverse_axis;

            int triangles = 0;
            for (int g = 0; g < sorter.group_count; ++g) {
                const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(g)];
                ASSERT_TRUE(group.mesh_group);
                triangles += group.record_count;
            }
            ASSERT_EQ(sorter.sorted_count, triangles);

            // Walk the index array as written (record-major): each triangle once per pass of its group.
            int at = 0;
            for (int s = 0; s < sorter.sorted_count; ++s) {
                const auto& triangle =
                    *static_cast<const KYREL_PARTICLE_SORT_3D*>(sorter.sorted[static_cast<size_t>(s)]);
                const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(triangle.group)];
                const CParticleSorter::MESH_PART_LIST& list =
                    sorter.mesh_part_lists[static_cast<size_t>(group.mesh_list_slot)];
                const MESH_PARTICLE_RECORD* record = nullptr;
                for (int k = 0; k < list.count; ++k) {
                    if (list.records[static_cast<size_t>(k)]->particle_index == triangle.particle_index) {
                        record = list.records[static_cast<size_t>(k)];
                    }
                }
                ASSERT_NE(record, nullptr);
                MESH_COPY_GPU placed;
                CParticleSorter::PlaceMeshParticle(*group.emitter, *group.dimension, *record, sorter.camera, placed);
                for (size_t j = 0; j < group.render_part->passes.size(); ++j) {
                    const RENDER_PASS& pass = group.render_part->passes[j];
                    const MESH_COMPI* mesh =
                        CParticleSorter::FindMeshCompi(*record->model, group.material_part, pass.vertex_layout);
                    ASSERT_NE(mesh, nullptr);
                    const auto* set = static_cast<const MeshValueSet<CPointVector3>*>(
                        mesh->object->GetSetByType(kVertexSetType, mesh->format.set_indices[kFormatVertexSet]));
                    const MESH_RENDER_PART& part = *set->GetRenderPart(mesh->part);
                    const int face = triangle.index_in_group;
                    for (int c = 0; c < 3; ++c) {
                        uint32_t index = 0;
                        std::memcpy(&index, indices + 4 * (at++), 4);
                        ASSERT_LT(static_cast<int>(index), pass.last_vertex + 1);
                        ASSERT_GE(static_cast<int>(index), pass.first_vertex);
                        // The corner straight from the model: the part's face, its local value, the set's value.
                        const int local = part.faces[static_cast<size_t>(face)].corners[static_cast<size_t>(c)];
                        const CPointVector3 p =
                            set->GetValues()[static_cast<size_t>(part.map[static_cast<size_t>(local)])];
                        const CPointVector3 q = p - placed.pivot;
                        const float* m = placed.position_matrix.m;
                        KYREL_POSITION expected = {m[0] * q.x + m[4] * q.y + m[8] * q.z + placed.position.x,
                                                   m[1] * q.x + m[5] * q.y + m[9] * q.z + placed.position.y,
                                                   m[2] * q.x + m[6] * q.y + m[10] * q.z + placed.position.z};
                        function_correct_axis[static_cast<size_t>(axis)](&expected);
                        float written[3];
                        std::memcpy(written, positions + static_cast<size_t>(index) * position_size, sizeof written);
                        EXPECT_EQ(written[0], expected.x);
                        EXPECT_EQ(written[1], expected.y);
                        EXPECT_EQ(written[2], expected.z);
                        if (colours != nullptr && (mesh->GetAttributes() & kLayoutParticleColour) != 0) {
                            uint32_t colour = 0;
                            std::memcpy(&colour, colours + static_cast<size_t>(index) * colour_size, sizeof colour);
                            EXPECT_EQ(colour, InOrder(record->particle.colour, order));
                        }
                    }
                }
            }
        }
    }
}

// A frame whose entry has no model draws nothing; the frames with one hand out their model, in the order the
// particle's age picks them.
TEST(MeshFill, AParticleShowingAnEntryWithoutAModelMakesNoRecord) {
    CParticlesLib type(nullptr);
    testing::AddOwningEntry(type.meshes, nullptr);
    MESH_MODEL* cube = testing::AddOwningEntry(type.meshes, testing::CubeModel(false))->GetModel();
    CDimension set;
    set.main.resize(1);
    set.main[0].size = 2.0f;
    set.main[0].total_life = 1000;
    MESH_PARTICLE_RECORD record;
    // Stretched over its life, a particle that has lived 10% shows the first entry and one at 90% the second.
    type.mesh_animation.stretch_over_life = true;
    set.main[0].life_left = 900;
    EXPECT_FALSE(CParticleSorter::MakeMeshParticleRecord(type, set, 0, record));
    set.main[0].life_left = 100;
    ASSERT_TRUE(CParticleSorter::MakeMeshParticleRecord(type, set, 0, record));
    EXPECT_EQ(record.model, cube);
    EXPECT_EQ(record.mesh_frame, 1);
    EXPECT_EQ(record.particle.size, 2.0f);
    EXPECT_FALSE(CParticleSorter::MakeMeshParticleRecord(type, set, 1, record)) << "a slot the set does not have";
}

}  // namespace
}  // namespace Quenvaro
