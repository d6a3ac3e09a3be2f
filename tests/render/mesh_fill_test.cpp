// Mesh particles drawn through the sorter: gathered into groups per material part, filled pass by pass and
// indexed, checked against a transform of the model's corners worked out here.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../effect/sample_manifest.h"
#include "effect/effect_file.h"
#include "effect/particle_type.h"
#include "effect/shared_cache.h"
#include "emitter/kyrel_emitter.h"
#include "emitter/library_camera.h"
#include "foundation/axis.h"
#include "foundation/matrix.h"
#include "foundation/stream.h"
#include "models/attribute_set.h"
#include "models/compiled_layout.h"
#include "models/mesh_builder.h"
#include "models/mesh_list.h"
#include "models/model.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"
#include "prepared_emitter.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"
#include "render/render_switches.h"

namespace Quenvaro {
namespace {

using testing::PrepareAndFill;
using testing::Prepared;
using testing::SampleEmitter;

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

/// Prepares and fills `emitter` in colour order `order` and walks the index array as written (record-major):
/// each triangle once per pass of its group must name vertices of that pass's range that hold the model's
/// corners placed by the particle's matrices and converted to the host's axes, and the particle's colour in the
/// host's order.
void CheckEveryTriangle(CKyrelEmitter& emitter, int order) {
    CParticleSorter& sorter = GetSorter();
    constexpr uint8_t kUnwritten = 0xA5;
    const Prepared host = PrepareAndFill(emitter, order, 8, kUnwritten);
    ASSERT_GT(sorter.mesh_particle_count, 0);
    const uint8_t* positions = host.Bytes(KYREL_ARRAY_POSITION);
    const uint8_t* indices = host.Bytes(KYREL_ARRAY_INDICES);
    const uint8_t* colours = host.Bytes(KYREL_ARRAY_COLOUR);
    ASSERT_NE(positions, nullptr);
    ASSERT_NE(indices, nullptr);
    const int position_size = host.ElementSize(KYREL_ARRAY_POSITION);
    const int colour_size = host.ElementSize(KYREL_ARRAY_COLOUR);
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
        const auto& triangle = *static_cast<const KYREL_PARTICLE_SORT_3D*>(sorter.sorted[static_cast<size_t>(s)]);
        const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(triangle.group)];
        const CParticleSorter::MESH_PART_LIST& list = sorter.mesh_part_lists[static_cast<size_t>(group.mesh_list_slot)];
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
                CParticleSorter::FindMeshCompi(*record->model, group.material_part, pass.vertex_layout,
                                               CParticleSorter::GetModelFrame(*group.particles, *record));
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
                const CPointVector3 p = set->GetValues()[static_cast<size_t>(part.map[static_cast<size_t>(local)])];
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

// Every triangle of every mesh particle, in every pass and every colour order, draws the transformed corners of
// its model.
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
            CheckEveryTriangle(sample.emitter, order);
        }
    }
}

// A second pass whose layout numbers the cubes' vertices otherwise than the first (positions alone against
// positions with their texture coordinates and normals) still draws every triangle of every cube in both passes.
TEST(MeshFill, PassesOfOneGroupInLayoutsOfDifferentVertexCountsDrawTheSameTriangles) {
    const std::optional<std::string> dir = testing::SampleDir();
    if (!dir) {
        GTEST_SKIP() << "KYREL_SAMPLE_DIR is not set";
    }
    InstallRenderPrograms();
    SampleEmitter sample(*dir + "/meshes.kyr", "//cubes");
    ASSERT_TRUE(sample.Loaded());
    for (int frame = 0; frame < 40; ++frame) {
        sample.emitter.UpdateInterpolation(33.0);
    }
    sample.emitter.CreateRenderChanges();
    CRenderChanges& program = *sample.emitter.GetRenderChanges(false);
    ASSERT_EQ(program.particles.size(), 1u);
    RENDER_PARTICLES& drawn = *program.particles[0];
    RENDER_PART& part = *drawn.GetPart(drawn.existing[0]);
    ASSERT_EQ(part.passes.size(), 1u);
    auto& list = *static_cast<CMeshListLib*>(drawn.particle_type->meshes.GetThis());
    MESH_FORMAT positions_only;
    positions_only.set_indices[kFormatVertexSet] = 0;
    const MESH_FORMAT_COLOR no_colours;
    const int layout = list.FindCompiFormat(&positions_only, &no_colours);
    ASSERT_GE(layout, 0);
    const MESH_MODEL& model = *list.GetEntry(0)->GetModel();
    const MESH_COMPI* first = CParticleSorter::FindMeshCompi(model, drawn.existing[0], part.passes[0].vertex_layout);
    const MESH_COMPI* second = CParticleSorter::FindMeshCompi(model, drawn.existing[0], layout);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->GetVertexCount(), second->GetVertexCount());
    // The plain layout second, then first.
    const int own = part.passes[0].vertex_layout;
    for (const bool plain_first : {false, true}) {
        SCOPED_TRACE(plain_first);
        part.passes.resize(1);
        part.passes.push_back(part.passes[0]);
        part.passes[0].vertex_layout = plain_first ? layout : own;
        part.passes[1].vertex_layout = plain_first ? own : layout;
        CheckEveryTriangle(sample.emitter, KYREL_COLOUR_ARGB);
    }
    part.passes.resize(1);
    part.passes[0].vertex_layout = own;
}

// The counting pass sizes the mesh scratch by the largest figures of the mesh lists it will draw, so the fill
// of the first frame finds room for every particle and allocates nothing.
TEST(MeshFill, TheCountingPassSizesTheMeshScratchForTheWholeFill) {
    const std::optional<std::string> dir = testing::SampleDir();
    if (!dir) {
        GTEST_SKIP() << "KYREL_SAMPLE_DIR is not set";
    }
    InstallRenderPrograms();
    for (const char* path : {"//cubes", "//pyramids"}) {
        SCOPED_TRACE(path);
        SampleEmitter sample(*dir + "/meshes.kyr", path);
        ASSERT_TRUE(sample.Loaded());
        for (int frame = 0; frame < 40; ++frame) {
            sample.emitter.UpdateInterpolation(33.0);
        }
        CParticleSorter& sorter = GetSorter();
        sorter.mesh_scratch.Clear();
        sorter.CreateParticleList(&sample.emitter, false);
        ASSERT_GT(sorter.group_count, 0);
        const auto& list = *static_cast<const CMeshListLib*>(sorter.groups[0].particles->meshes.GetThis());
        EXPECT_GT(list.greatest_part_value_count, 0);
        EXPECT_GE(sorter.mesh_scratch.vertex_capacity, list.greatest_part_value_count);
        EXPECT_GE(sorter.mesh_scratch.uv_capacity, list.greatest_uv_value_count);
        EXPECT_GE(sorter.mesh_scratch.face_capacity, list.greatest_part_face_count);
        const CPointVector3* counted = sorter.mesh_scratch.positions.data();
        const CPointVector* counted_uvs = sorter.mesh_scratch.uvs.data();
        const Prepared host = PrepareAndFill(sample.emitter);
        EXPECT_GT(sorter.mesh_particle_count, 0);
        EXPECT_EQ(sorter.mesh_scratch.positions.data(), counted) << "the fill grew the scratch";
        EXPECT_EQ(sorter.mesh_scratch.uvs.data(), counted_uvs);
    }
}

// A mesh facing the camera: its rows are the side, the up vector and the direction to the camera (the camera's
// own direction when it follows), scaled by size, size times ratio and depth times the model's factors, with
// +Y first turned onto the particle type's forward axis. Up is the camera's in facing mode 1 and a
// perpendicular of the direction in mode 2.
TEST(MeshFill, AMeshFacingTheCameraIsTurnedToItsAxisThenScaledThenFaced) {
    CParticlesLib type(nullptr);
    std::unique_ptr<MESH_MODEL> cube = testing::CubeModel(false);
    CDimension set;
    set.particles = &type;
    set.main.resize(1);
    set.depth_size = {5.0f};
    MESH_PARTICLE_RECORD record;
    record.model = cube.get();
    record.particle = {10.0f, 0.0f, 0.0f, 2.0f, 3.0f, 0.0f, 0xFFFFFFFFu};
    const MESH_BBOX& box = CParticleSorter::GetMeshObject(*cube)->box;
    const auto factor = [](float relative, float size) { return size > 0.0f ? relative / size : 1.0f; };
    const KYREL_MATRIX scale = {{2.0f * factor(box.relative_size.x, box.size.x), 0, 0, 0, 0,
                                 6.0f * factor(box.relative_size.y, box.size.y), 0, 0, 0, 0,
                                 5.0f * factor(box.relative_size.z, box.size.z), 0, 0, 0, 0, 1}};
    CAMERA_DATA camera;
    camera.position = {10.0f, 0.0f, -100.0f};
    camera.up = {0.0f, 1.0f, 0.0f};
    camera.direction = {0.6f, 0.0f, 0.8f};
    CKyrelEmitter leaf;

    struct Case {
        int facing;
        int camera_mode;
        int forward_axis;
    };
    for (const Case& c : {Case{1, KYREL_CAMERA_FREE, 1}, Case{2, KYREL_CAMERA_FREE, 1}, Case{1, KYREL_CAMERA_FOLLOW, 1},
                          Case{1, KYREL_CAMERA_FREE, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.facing << " " << c.camera_mode << " " << c.forward_axis);
        type.mesh_facing_mode = c.facing;
        type.forward_axis = c.forward_axis;
        camera.mode = c.camera_mode;
        MESH_COPY_GPU request;
        CParticleSorter::PlaceMeshParticle(leaf, set, record, &camera, request);

        const CPointVector3 d =
            c.camera_mode == KYREL_CAMERA_FOLLOW ? CPointVector3{0.6f, 0.0f, 0.8f} : CPointVector3{0.0f, 0.0f, -1.0f};
        CPointVector3 up{0.0f, 1.0f, 0.0f};
        if (c.facing == 2) {
            up.Perpendicular(&d);
            const float length = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
            up = up * (1.0f / length);
        }
        const CPointVector3 side{d.y * up.z - d.z * up.y, d.z * up.x - d.x * up.z, d.x * up.y - d.y * up.x};
        const KYREL_MATRIX facing = {
            {side.x, side.y, side.z, 0, up.x, up.y, up.z, 0, d.x, d.y, d.z, 0, 10.0f, 0.0f, -100.0f, 1}};
        KYREL_MATRIX upright;
        CPointVector3 y_axis{0.0f, 1.0f, 0.0f};
        CPointVector3 forward = forward_axis_array[static_cast<size_t>(c.forward_axis)];
        KyrelMatrixFromVectors(&upright, &y_axis, &forward);
        // expected = upright (scale facing), over the 3 x 3 the copy reads.
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col) {
                float expected = 0.0f;
                for (int k = 0; k < 3; ++k) {
                    float scaled_facing = 0.0f;
                    for (int l = 0; l < 3; ++l) {
                        scaled_facing += scale.m[k * 4 + l] * facing.m[l * 4 + col];
                    }
                    expected += upright.m[r * 4 + k] * scaled_facing;
                }
                EXPECT_NEAR(request.position_matrix.m[r * 4 + col], expected, 1e-5f) << r << ", " << col;
            }
        }
        EXPECT_EQ(request.position.x, 10.0f);
        EXPECT_EQ(request.camera.z, -100.0f);
    }
}

// Distance-sorted triangles carry the squared distance from the camera of a point just inside each triangle from
// the corner of the largest sort key (the farthest corner when keys are plain distances, the nearest when they
// are negated), negated unless the mode is 4; the sort then leaves them farthest first.
TEST(MeshFill, DistanceSortedTrianglesAreKeyedByAPointJustInsideTheirLeadingCorner) {
    const std::optional<std::string> dir = testing::SampleDir();
    if (!dir) {
        GTEST_SKIP() << "KYREL_SAMPLE_DIR is not set";
    }
    InstallRenderPrograms();
    const bool depth = is_depth_enabled;
    // Without depth no part is drawn first, so every group is sorted by distance.
    is_depth_enabled = false;
    for (const int mode : {3, 4}) {
        SCOPED_TRACE(mode);
        SampleEmitter sample(*dir + "/meshes.kyr", "//cubes");
        ASSERT_TRUE(sample.Loaded());
        sample.emitter.SetSortingMode(mode);
        for (int frame = 0; frame < 40; ++frame) {
            sample.emitter.UpdateInterpolation(33.0);
        }
        const Prepared host = PrepareAndFill(sample.emitter, KYREL_COLOUR_ARGB, 8, 0);
        const CParticleSorter& sorter = GetSorter();
        ASSERT_GT(sorter.sorted_count, 12);
        ASSERT_EQ(GetContext().inverse_axis, KYREL_AXIS_pXpYpZ);
        const uint8_t* positions = host.Bytes(KYREL_ARRAY_POSITION);
        const int size = host.ElementSize(KYREL_ARRAY_POSITION);
        const CPointVector3 eye{sorter.camera->position.x, sorter.camera->position.y, sorter.camera->position.z};
        const auto unit = [](CPointVector3 v) {
            const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            return v * (1.0f / length);
        };
        float previous = 1e30f;
        for (int s = 0; s < sorter.sorted_count; ++s) {
            const auto& triangle = *static_cast<const KYREL_PARTICLE_SORT_3D*>(sorter.sorted[static_cast<size_t>(s)]);
            const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(triangle.group)];
            ASSERT_TRUE(group.sorted);
            CPointVector3 corners[3];
            float keys[3];
            for (int c = 0; c < 3; ++c) {
                const int vertex =
                    group.render_part->passes[0].first_vertex + triangle.first_vertex + triangle.triangle[c];
                std::memcpy(&corners[c], positions + static_cast<size_t>(vertex) * size, sizeof(CPointVector3));
                const CPointVector3 to = corners[c] - eye;
                keys[c] = (to.x * to.x + to.y * to.y + to.z * to.z) * (mode == 4 ? 1.0f : -1.0f);
            }
            int a = 0;
            for (int c = 1; c < 3; ++c) {
                a = keys[c] > keys[a] ? c : a;
            }
            const CPointVector3 pa = corners[a];
            const CPointVector3 inward = unit(unit(corners[(a + 1) % 3] - pa) + unit(corners[(a + 2) % 3] - pa));
            const CPointVector3 to = pa + inward * 0.1f - eye;
            const float distance = to.x * to.x + to.y * to.y + to.z * to.z;
            EXPECT_FLOAT_EQ(triangle.distance, mode == 4 ? distance : -distance) << s;
            EXPECT_LE(distance, previous * 1.0001f + 1.0f) << "farthest first";
            previous = distance;
        }
    }
    is_depth_enabled = depth;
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
