// Mesh particles: one record per particle drawn as a model, and one pass group per material part its models
// have geometry for. The triangles of each record are laid out by the fill.

#include <algorithm>
#include <cmath>

#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "emitter/library_camera.h"
#include "foundation/fast_trig.h"
#include "foundation/matrix.h"
#include "models/compiled_layout.h"
#include "models/mesh_file_record.h"
#include "models/mesh_list.h"
#include "models/model.h"
#include "particles/auxiliary_data.h"
#include "particles/particle_set.h"
#include "particles/render_position.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"

namespace Quenvaro {

namespace {

// Particle angles are in degrees, while TurnAbout takes radians.
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
constexpr float kHalf = 0.5f;
// The fill uses the same three corners per face to index corner_numbers, so the sizes made here
// must agree with it.
constexpr int kCornersPerFace = 3;

// The spin axes a particle type may turn its meshes about.
enum MeshSpinAxis : int {
    // The values are positions in function_rotate_mesh, so the order here and the order of that
    // table must stay the same.
    kSpinAboutX = 0,
    kSpinAboutY = 1,
    kSpinAboutZ = 2,
    /// One of the library's repeatable random directions, chosen by the particle's seed.
    kSpinAboutRandom = 3,
    /// The axis of the particle's own turn.
    kSpinAboutParticleAxis = 4,
};

// Facing modes of mesh types: 0 turns meshes with their particles, every other value faces the camera.
constexpr int kMeshFacesByParticle = 0;
// Value 1 takes the camera's own up vector. Any other non-zero value derives an up vector from the
// view direction.
constexpr int kMeshFacesCameraUp = 1;

/// The unit quaternion of a turn by `angle` radians about `axis`, with the fast sine and cosine.
KYREL_QUATERNION TurnAbout(const CPointVector3& axis, float angle) {
    // A quaternion holds the sine and cosine of half the angle: a quarter turn about +Z gives
    // roughly {0, 0, 0.707, 0.707}. The fast functions are approximate, so the result is
    // normalised afterwards to stay a pure rotation.
    const float s = sinf_fast(angle * kHalf);
    KYREL_QUATERNION q{axis.x * s, axis.y * s, axis.z * s, cosf_fast(angle * kHalf)};
    KyrelQuaternionNormalize(&q);
    return q;
}

// The five functions share one signature so that a table can hold them; each leaves the parameters
// it does not need unnamed.
void Rotate_X(KYREL_QUATERNION* out, float angle, int, const CPointVector3*) {
    *out = TurnAbout({1.0f, 0.0f, 0.0f}, angle);
}
void Rotate_Y(KYREL_QUATERNION* out, float angle, int, const CPointVector3*) {
    *out = TurnAbout({0.0f, 1.0f, 0.0f}, angle);
}
void Rotate_Z(KYREL_QUATERNION* out, float angle, int, const CPointVector3*) {
    *out = TurnAbout({0.0f, 0.0f, 1.0f}, angle);
}
// The seed alone picks the direction, so a particle with the same seed spins about the same axis
// on every call.
void Rotate_RND(KYREL_QUATERNION* out, float angle, int seed, const CPointVector3*) {
    // The remainder is taken unsigned: a seed of -1 becomes 4294967295 first, so a negative seed
    // still gives an index inside the table.
    const auto index = static_cast<uint32_t>(seed) % static_cast<uint32_t>(AUXILIARY_DATA::kUnitVectorCount);
    *out = TurnAbout(auximilary_data.unit_vectors[index], angle);
}
// Reads the axis through the pointer, so unlike the other four it needs a non-null one.
void Rotate_Axis(KYREL_QUATERNION* out, float angle, int, const CPointVector3* axis) {
    *out = TurnAbout(*axis, angle);
}

using RotateMesh = void (*)(KYREL_QUATERNION*, float, int, const CPointVector3*);
// Indexed by MeshSpinAxis.
constexpr std::array<RotateMesh, 5> function_rotate_mesh = {Rotate_X, Rotate_Y, Rotate_Z, Rotate_RND, Rotate_Axis};
// Catches a missing or extra entry, but not two entries in the wrong order.
static_assert(function_rotate_mesh.size() == kSpinAboutParticleAxis + 1);

// A diagonal matrix without translation; the particle's place travels separately in the request.
KYREL_MATRIX Scaling(const CPointVector3& s) {
    return {{s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, 1}};
}

// A zero vector comes back unchanged instead of being divided by zero.
CPointVector3 Normalised(CPointVector3 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? v * (1.0f / length) : v;
}

/// The model's target size over its own size on each axis: the relative size over the size of the box of the
/// object drawn. An axis without size keeps its scale.
CPointVector3 ModelFactors(const MESH_OBJECT& object) {
    // A box 4 wide with a relative width of 1 gives the factor 0.25, so the particle's size alone
    // then decides how large the model appears. A flat model, 0 deep, gets 1 on that axis instead
    // of a division by zero.
    const MESH_BBOX& box = object.box;
    const auto factor = [](float relative, float size) { return size > 0.0f ? relative / size : 1.0f; };
    return {factor(box.relative_size.x, box.size.x), factor(box.relative_size.y, box.size.y),
            factor(box.relative_size.z, box.size.z)};
}

// The cast relies on a particle type's mesh reference resolving to a mesh list. An unresolved
// reference stays null through the cast, so callers test the result.
CMeshListLib* ResolvedMeshes(CParticlesLib& type) {
    return static_cast<CMeshListLib*>(type.meshes.GetThis());
}

}  // namespace

// Fills a record from the particle's slot in the set and picks the model to draw. False means
// there is nothing to draw; if only the model was missing, the record has already been partly
// overwritten, so it must not be used.
bool CParticleSorter::MakeMeshParticleRecord(CParticlesLib& type, const CDimension& set, int slot,
                                             MESH_PARTICLE_RECORD& out) {
    CMeshListLib* list = ResolvedMeshes(type);
    const int frame_count = list != nullptr ? list->GetCount() : 0;
    // Also establishes that the list is not null further down, since a missing list counts as zero
    // entries.
    if (slot < 0 || static_cast<size_t>(slot) >= set.main.size() || frame_count <= 0) {
        return false;
    }
    const PARTICLE_MAIN& main = set.main[static_cast<size_t>(slot)];
    // This is the set's stored placement; GatherMeshes replaces it with the one its walk returns.
    out.particle = {main.x, main.y, main.z, main.size, main.size_factor, main.angle, main.colour};
    out.particle_index = slot;
    // The rotation array may be shorter than the main one; a particle beyond its end gets a
    // default rotater.
    out.rotater = static_cast<size_t>(slot) < set.rotation.size() ? set.rotation[static_cast<size_t>(slot)] : ROTATER{};
    int frame = 0;
    // With a single entry there is nothing to choose, and frame 0 stands.
    if (frame_count >= 2) {
        const uint32_t life = main.TotalLife();
        // Age is counted up from the life left: a life of 1000 with 300 left gives 700.
        const uint32_t age = life - main.life_left;
        // The seed joins total life and slot, not age: life 1000 in slot 5 gives 1005. The sum is
        // unsigned, so a large life wraps instead of overflowing a signed integer.
        frame = CMeshListLib::GetMeshFrame(age, life, static_cast<int>(life + static_cast<uint32_t>(slot)), frame_count,
                                           type.mesh_animation);
    }
    out.mesh_frame = frame;
    const FilerMesh* entry = list->GetEntry(frame);
    out.model = entry != nullptr ? entry->GetModel() : nullptr;
    return out.model != nullptr;
}

// Only ever raises the values passed in, so calling it for one type after another leaves the
// greatest of them all. A type without a mesh list changes nothing.
void CParticleSorter::RaiseMeshMaxima(CParticlesLib& type, int& vertices, int& uvs, int& faces) {
    const CMeshListLib* list = ResolvedMeshes(type);
    if (list == nullptr) {
        return;
    }
    vertices = std::max(vertices, list->greatest_part_value_count);
    uvs = std::max(uvs, list->greatest_uv_value_count);
    faces = std::max(faces, list->greatest_part_face_count);
}

// Two frame numbers meet here: the record's mesh_frame picks an entry of the list, and that
// entry's frame_index names a frame inside its model. A missing list or entry gives frame 0.
int CParticleSorter::GetModelFrame(CParticlesLib& type, const MESH_PARTICLE_RECORD& record) {
    const CMeshListLib* list = ResolvedMeshes(type);
    const FilerMesh* entry = list != nullptr ? list->GetEntry(record.mesh_frame) : nullptr;
    return entry != nullptr ? entry->frame_index : 0;
}

// Finds the object that stands for a frame. Placement and geometry lookup both go through it, so
// the scale is measured on the same object whose vertices are written.
const MESH_OBJECT* CParticleSorter::GetMeshObject(const MESH_MODEL& model, int frame) {
    // The entries of a list may show different frames of one model; a frame without objects shows the first.
    if (frame < 0 || static_cast<size_t>(frame) >= model.frames.size() ||
        model.frames[static_cast<size_t>(frame)].first_object < 0) {
        frame = 0;
    }
    // Frame 0 may itself have no object, or the model no frames at all; the model's object 0 is
    // then asked for.
    int first = 0;
    if (!model.frames.empty() && model.frames[static_cast<size_t>(frame)].first_object >= 0) {
        first = model.frames[static_cast<size_t>(frame)].first_object;
    }
    return model.GetObject(first);
}

// Goes from material part to geometry to the compilation for one vertex layout. With a
// material_map of {0, -1, 1}, part 2 leads to geometry 1, while part 1 has no geometry and gives
// null. Callers treat null as nothing to draw for that part or pass.
MESH_COMPI* CParticleSorter::FindMeshCompi(const MESH_MODEL& model, int part, int layout, int frame) {
    const MESH_OBJECT* object = GetMeshObject(model, frame);
    if (object == nullptr || part < 0 || static_cast<size_t>(part) >= object->material_map.size()) {
        return nullptr;
    }
    const int geometry = object->material_map[static_cast<size_t>(part)];
    if (geometry < 0 || static_cast<size_t>(geometry) >= object->part_compilations.size()) {
        return nullptr;
    }
    return object->part_compilations[static_cast<size_t>(geometry)].GetCompi(layout);
}

// Tells whether the first pass's triangles can index every pass's vertices, which needs equal
// vertex counts and identical faces. The gathering sizes vertex ranges by this answer and the fill
// writes by it, so both must ask with the same model frame, part and passes.
bool CParticleSorter::PassesShareNumbering(const MESH_MODEL& model, int frame, int part, const RENDER_PART& drawn) {
    const MESH_COMPI* first =
        drawn.passes.empty() ? nullptr : FindMeshCompi(model, part, drawn.passes[0].vertex_layout, frame);
    if (first == nullptr) {
        return true;
    }
    for (size_t j = 1; j < drawn.passes.size(); ++j) {
        const MESH_COMPI* mesh = FindMeshCompi(model, part, drawn.passes[j].vertex_layout, frame);
        // A pass without geometry writes no vertices, and one using the same compilation agrees by
        // definition, so neither is compared.
        if (mesh != nullptr && mesh != first &&
            (mesh->GetVertexCount() != first->GetVertexCount() || mesh->faces != first->faces)) {
            return false;
        }
    }
    return true;
}

// Turns a record into the placement part of a copy request: position, eye, pivot, life and the two
// matrices. The fill and TransformMeshPositions both use it, so a mesh stands the same way in
// both. Early returns leave the matrices as the request had them.
void CParticleSorter::PlaceMeshParticle(CKyrelEmitter& leaf, CDimension& set, const MESH_PARTICLE_RECORD& record,
                                        const CAMERA_DATA* camera, MESH_COPY_GPU& request) {
    // Without a camera from the caller the leaf's own is used; if that is missing too, the eye
    // stays a default vector.
    if (camera == nullptr) {
        camera = leaf.GetCamera();
    }
    const KYREL_PARTICLE& particle = record.particle;
    const CPointVector3 place{particle.x, particle.y, particle.z};
    const CPointVector3 eye =
        camera != nullptr ? CPointVector3{camera->position.x, camera->position.y, camera->position.z} : CPointVector3{};
    request.position = place;
    request.camera = eye;
    request.particle_index = record.particle_index;
    CParticlesLib* type = set.particles;
    if (type == nullptr || record.model == nullptr) {
        return;
    }
    const std::array<int, 3> pivot = type->GetMeshIntegers();
    request.pivot = {static_cast<float>(pivot[0]), static_cast<float>(pivot[1]), static_cast<float>(pivot[2])};
    // A negative index is read as slot 0 so that the unsigned comparisons below stay meaningful.
    const size_t slot = static_cast<size_t>(std::max(record.particle_index, 0));
    if (slot < set.main.size()) {
        request.life_word = set.main[slot].total_life;
        request.remaining_life = set.main[slot].life_left;
    }
    // Flat meshes of mesh beams get no matrix of their own: the last one stays.
    if (type->type_mode == CParticlesLib::kModeMeshBeam && !CParticlesLib::IsFlatMesh()) {
        // Position, eye, pivot and life are already in the request at this point.
        return;
    }

    const MESH_OBJECT* object = GetMeshObject(*record.model, GetModelFrame(*type, record));
    const CPointVector3 factors = object != nullptr ? ModelFactors(*object) : CPointVector3{1.0f, 1.0f, 1.0f};
    // Without a depth entry for the slot, depth equals the particle's size.
    const float depth = slot < set.depth_size.size() ? set.depth_size[slot] : particle.size;
    const float second_scale = set.render_position != nullptr ? set.render_position->second_scale : 1.0f;
    // With size 2, size_factor 1.5, factors {0.25, 0.5, 1}, no separate depth and a second_scale
    // of 1, the scale is {0.5, 1.5, 2}. size_factor stretches Y only, and second_scale Z only.
    const KYREL_MATRIX scale = Scaling({particle.size * factors.x, particle.size * particle.size_factor * factors.y,
                                        depth * second_scale * factors.z});
    CPointVector3 forward;
    type->GetForwardVector(forward);

    KYREL_MATRIX turn;
    if (type->mesh_facing_mode == kMeshFacesByParticle) {
        ROTATER rotater = record.rotater;
        // An angle of zero skips the spin and leaves the identity for the turns that follow.
        KYREL_QUATERNION q = kIdentityQuaternion;
        if (particle.angle != 0.0f) {
            // A mode outside the table is brought to its nearest end: 7 becomes 4, the particle's
            // own axis, and -1 becomes 0.
            const int mode = std::clamp(type->spin_axis_mode, 0, static_cast<int>(function_rotate_mesh.size()) - 1);
            function_rotate_mesh[static_cast<size_t>(mode)](&q, particle.angle * kDegreesToRadians,
                                                            record.particle_index + type->GetSpinSeed(), &rotater.axis);
        }
        if (type->UsesParticleRotation() && slot < set.main.size()) {
            // Each further turn enters as the first operand, with q as both second operand and
            // result. Quaternion products do not commute, so swapping operands or steps changes
            // how the mesh stands.
            KyrelQuaternionMul(&q, &set.main[slot].orientation, &q);
        }
        KYREL_QUATERNION about_forward;
        KyrelQuaternionFromRotater(&about_forward, &rotater, &forward);
        KyrelQuaternionMul(&q, &about_forward, &q);
        // The half turn about the bisector of +Y and the forward vector takes +Y onto it; a forward of -Y
        // has no bisector, and any half turn across Y serves.
        const CPointVector3 bisector = forward + CPointVector3{0.0f, 1.0f, 0.0f};
        const CPointVector3 half_axis = bisector.x == 0.0f && bisector.y == 0.0f && bisector.z == 0.0f
                                            ? CPointVector3{1.0f, 0.0f, 0.0f}
                                            : Normalised(bisector);
        // A half turn has a zero last component, because the cosine of 90 degrees is 0. For a
        // forward of +Z the axis is {0, 0.707, 0.707}, and turning +Y half way round it gives +Z.
        const KYREL_QUATERNION half_turn{half_axis.x, half_axis.y, half_axis.z, 0.0f};
        KyrelQuaternionMul(&q, &half_turn, &q);
        KyrelMatrixFromQuaternion(&turn, q);
    } else {
        CPointVector3 direction;
        // A follow camera gives every mesh the same direction; otherwise each mesh looks from its
        // own place towards the eye, so directions differ across the view.
        if (camera != nullptr && camera->mode == KYREL_CAMERA_FOLLOW) {
            direction = {camera->direction.x, camera->direction.y, camera->direction.z};
        } else {
            direction = Normalised(eye - place);
        }
        CPointVector3 up;
        if (type->mesh_facing_mode == kMeshFacesCameraUp && camera != nullptr) {
            up = {camera->up.x, camera->up.y, camera->up.z};
        } else {
            up.Perpendicular(&direction);
            up = Normalised(up);
        }
        const CPointVector3 side = Cross(direction, up);
        // The rows are where the model's X, Y and Z end up: side, up and view direction. The last
        // row carries the eye.
        const KYREL_MATRIX facing = {{side.x, side.y, side.z, 0, up.x, up.y, up.z, 0, direction.x, direction.y,
                                      direction.z, 0, eye.x, eye.y, eye.z, 1}};
        KYREL_MATRIX upright;
        CPointVector3 y_axis{0.0f, 1.0f, 0.0f};
        KyrelMatrixFromVectors(&upright, &y_axis, &forward);
        // A facing mesh turns its +Y to the forward vector before it is scaled and faced.
        KYREL_MATRIX scaled_facing;
        KyrelMatrixMul(&scaled_facing, &scale, &facing);
        KyrelMatrixMul(&request.position_matrix, &upright, &scaled_facing);
        // The same product without the scale, so an uneven size does not skew the normals.
        KyrelMatrixMul(&request.normal_matrix, &upright, &facing);
        return;
    }
    // Scale first, then the turn; normals take the turn alone.
    KyrelMatrixMul(&request.position_matrix, &scale, &turn);
    request.normal_matrix = turn;
}

// Transforms a particle's positions into the caller's scratch without writing any vertex stream.
// It returns how many distinct positions the mesh has, which can differ from its vertex count, or
// 0 when there is no model or geometry.
int CParticleSorter::TransformMeshPositions(CKyrelEmitter& leaf, CDimension& set, const MESH_PARTICLE_RECORD& record,
                                            int part, int layout, int axis_convention, MESH_TEMPORARY_ARRAYS& scratch) {
    if (record.model == nullptr) {
        return 0;
    }
    MESH_COMPI* mesh = set.particles != nullptr
                           ? FindMeshCompi(*record.model, part, layout, GetModelFrame(*set.particles, record))
                           : nullptr;
    if (mesh == nullptr || mesh->GetVertexCount() == 0) {
        return 0;
    }
    MESH_COPY_GPU request;
    // The null camera makes the placement use the leaf's own.
    PlaceMeshParticle(leaf, set, record, nullptr, request);
    request.axis_convention = axis_convention;
    request.sort_mode = kMeshSortNone;
    request.scratch = &scratch;
    mesh->CopyDataToTransformationArray(&request);
    return mesh->GetPositionCount();
}

// Walks the particles once, keeping a record for each one drawn and opening a group for each
// material part that has geometry, then gives the groups their triangle and vertex ranges. The
// fill later follows the same lists and counts, so what is counted here must match what it writes.
void CParticleSorter::GatherMeshes(CKyrelEmitter&, int, RENDER_LOCKER& locker) {
    if (locker.dimension == nullptr || locker.particles == nullptr || locker.render_part == nullptr) {
        return;
    }
    CDimension& set = *locker.dimension;
    CParticlesLib& type = *locker.particles;
    RENDER_PARTICLES* drawn = locker.render_part->particles;
    if (drawn == nullptr || ResolvedMeshes(type) == nullptr) {
        return;
    }
    const int part_count = drawn->GetSlotCount();
    // Maps a part to its group for this call; -1 means no particle has needed that part yet.
    part_map.assign(static_cast<size_t>(part_count), -1);
    // Each call owns a run of lists starting at mesh_part_slot: from slot 4 with 3 parts it uses 4
    // to 6, and the next call starts at 7. The array only grows, and resetting the counts lets old
    // lists be reused.
    const size_t lists_needed = static_cast<size_t>(mesh_part_slot) + static_cast<size_t>(part_count);
    if (mesh_part_lists.size() < lists_needed) {
        mesh_part_lists.resize(lists_needed);
    }
    for (int p = 0; p < part_count; ++p) {
        mesh_part_lists[static_cast<size_t>(mesh_part_slot) + static_cast<size_t>(p)].count = 0;
    }

    // The record array is not resized during the walk, because the part lists hold pointers into
    // it.
    const int capacity = static_cast<int>(mesh_particles.size());
    const KYREL_PARTICLE* const particles = block_particles_.data();
    const int* const slots = block_slots_.data();
    const int room = static_cast<int>(block_particles_.size());
    bool walking = true;
    while (walking) {
        const int n = set.GetNextParticles(block_particles_.data(), block_slots_.data(), room);
        // A full block means there may be more. With room for 256, a return of 256 asks again and
        // a return of 40 ends the walk.
        walking = n == room;
        for (int i = 0; i < n; ++i) {
            ++particle_count;
            // Particles beyond the capacity are still counted, but get no record and are not
            // drawn.
            if (mesh_particle_count >= capacity) {
                continue;
            }
            // The next free record is filled in place and claimed only when some part draws it;
            // otherwise the next particle overwrites it.
            MESH_PARTICLE_RECORD& record = mesh_particles[static_cast<size_t>(mesh_particle_count)];
            // An entry without a model draws nothing.
            if (!MakeMeshParticleRecord(type, set, slots[i], record)) {
                continue;
            }
            // The walk's record is where the particle is drawn.
            record.particle = particles[i];
            const int model_frame = GetModelFrame(type, record);
            bool drawn_somewhere = false;
            for (int p : drawn->existing) {
                RENDER_PART* part = drawn->GetPart(p);
                if (part == nullptr || part->passes.empty()) {
                    continue;
                }
                const MESH_COMPI* first = FindMeshCompi(*record.model, p, part->passes[0].vertex_layout, model_frame);
                // Triangles come from the first pass, so a part without faces there is left out
                // for this particle even if later passes have geometry.
                if (first == nullptr || first->GetFaceCount() == 0) {
                    continue;
                }
                // Passes numbering the mesh alike share the first pass's triangles; otherwise every pass is
                // written corner by corner and the triangles index corners.
                const bool shared = PassesShareNumbering(*record.model, model_frame, p, *part);
                const int corners = first->GetFaceCount() * kCornersPerFace;
                // corner_numbers simply holds 0, 1, 2 and so on, and grows to the largest mesh
                // met. A mesh of 12 faces needs 36 entries; if 24 exist, 24 to 35 are added. The
                // fill points unshared triangles into it.
                if (!shared && static_cast<int>(corner_numbers.size()) < corners) {
                    const int from = static_cast<int>(corner_numbers.size());
                    corner_numbers.resize(static_cast<size_t>(corners));
                    for (int c = from; c < corners; ++c) {
                        corner_numbers[static_cast<size_t>(c)] = c;
                    }
                }
                int vertices = 0;
                for (const RENDER_PASS& pass : part->passes) {
                    const MESH_COMPI* mesh = FindMeshCompi(*record.model, p, pass.vertex_layout, model_frame);
                    // Two passes over a mesh of 8 vertices and 12 faces need 16 vertices when
                    // numbering is shared, but 36 each, 72 in all, when it is not.
                    vertices += mesh == nullptr ? 0 : shared ? mesh->GetVertexCount() : corners;
                }
                int& group_index = part_map[static_cast<size_t>(p)];
                // The group is opened by the first particle with geometry for the part, so unused
                // parts cost no group. Its counters start at zero and its ranges are set after the
                // walk.
                if (group_index < 0) {
                    AddGroup(locker);
                    group_index = group_count - 1;
                    RENDER_LOCKER& group = groups[static_cast<size_t>(group_index)];
                    group.material_part = p;
                    group.record_count = 0;
                    group.first_record = 0;
                    group.first_mesh_vertex = 0;
                    group.mesh_vertex_count = 0;
                    group.mesh_particle_count = 0;
                    group.mesh_group = true;
                    group.render_part = part;
                    group.mesh_list_slot = mesh_part_slot + p;
                }
                RENDER_LOCKER& group = groups[static_cast<size_t>(group_index)];
                // Sort records are counted once per face of the first pass, however many passes
                // draw them.
                group.record_count += first->GetFaceCount();
                group.mesh_vertex_count += vertices;
                ++group.mesh_particle_count;
                MESH_PART_LIST& list = mesh_part_lists[static_cast<size_t>(group.mesh_list_slot)];
                if (list.records.size() <= static_cast<size_t>(list.count)) {
                    // Grows by about a quarter: a full list of 100 becomes 126, and an empty one
                    // becomes 1.
                    list.records.resize(static_cast<size_t>(list.count) + 1 + static_cast<size_t>(list.count) / 4);
                }
                // One record may stand in the lists of several parts.
                list.records[static_cast<size_t>(list.count++)] = &record;
                drawn_somewhere = true;
            }
            if (drawn_somewhere) {
                // Raised once per particle, not per part, which keeps the record from being
                // overwritten by the next one.
                ++mesh_particle_count;
            }
        }
    }

    // Ranges can be set only now that every group's totals are final. With triangle_count at 100,
    // groups of 24 and 36 triangles start at 100 and 124 and leave it at 160; vertices follow the
    // same way.
    for (int p : drawn->existing) {
        const int g = p >= 0 && p < part_count ? part_map[static_cast<size_t>(p)] : -1;
        if (g < 0) {
            continue;
        }
        RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
        group.first_record = triangle_count;
        triangle_count += group.record_count;
        group.first_mesh_vertex = mesh_vertex_count;
        mesh_vertex_count += group.mesh_vertex_count;
    }
    // Moves past this call's lists so that the next one does not reset lists these groups still
    // refer to.
    mesh_part_slot += part_count;
}

}  // namespace Quenvaro
