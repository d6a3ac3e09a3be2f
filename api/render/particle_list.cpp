// Gathering: every drawable particle of an emitter's tree becomes a sort record, collected per pass group.

#include <algorithm>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "emitter/library_camera.h"
#include "foundation/numeric.h"
#include "materials/material.h"
#include "materials/material_link.h"
#include "materials/track_material.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/render_position.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"
#include "render/vertex_colours.h"

namespace Quenvaro {

namespace {

// Quads are built in blocks of this many particles (a multiple of the quad builder's own four).
constexpr size_t kQuadBlock = 64;
// The layers a fill usually needs; more are made when the groups ask for them.
constexpr size_t kLayerSlots = 50;

// A frame is laid out whole when it has no trimming to apply (or no size at all, when it is a square).
bool IsWholeFrame(const KYREL_TEXTURE& frame) {
    return frame.source_width <= 0 ||
           (frame.source_offset_x == 0 && frame.source_offset_y == 0 && frame.trimmed_width == frame.source_width &&
            frame.trimmed_height == frame.source_height);
}

constexpr int kAlphaShift = 24;
constexpr uint32_t kColourBits = 0x00FFFFFFu;

// A leaf fading in or out during a change of detail level draws its quads with their alpha times its weight.
// Only a fading leaf pays for this: the records are rewritten after the set is gathered, not in its loop.
void FadeQuads(KYREL_PARTICLE_SORT_2D* records, int count, float weight) {
    for (int k = 0; k < count; ++k) {
        const uint32_t colour = records[k].colour;
        records[k].colour = (colour & kColourBits) | ScaledAlpha(colour >> kAlphaShift, weight) << kAlphaShift;
    }
}

bool IsRibbonType(const CParticlesLib& type) {
    return type.type_mode == CParticlesLib::kModeTrail || type.type_mode == CParticlesLib::kModeBeam;
}

bool IsMeshType(const CParticlesLib& type) {
    return type.mesh_count > 0;
}

// Grow-only storage that keeps nothing when it grows: a new preparation overwrites every record it uses. It
// grows by a quarter beyond the need, so that a count wavering about a peak does not allocate every frame.
template <class T>
void GrowWithoutCopy(std::vector<T>& storage, int need) {
    if (need > 0 && storage.size() < static_cast<size_t>(need)) {
        storage = std::vector<T>(static_cast<size_t>(need) + static_cast<size_t>(need) / 4);
    }
}

// The leaves of an emitter's tree, in child order: the emitter itself when it has a template, else each
// child descended through first children.
template <class Visit>
void ForEachLeaf(CKyrelEmitter& emitter, Visit visit, bool backwards) {
    if (emitter.IsLeaf()) {
        visit(emitter);
        return;
    }
    const int count = emitter.GetEmitterCount();
    for (int n = 0; n < count; ++n) {
        const int i = backwards ? count - 1 - n : n;
        CKyrelEmitter* child = emitter.GetEmitter(i);
        CKyrelEmitter* leaf = child != nullptr && child != &emitter ? child->GetFirstLeaf() : nullptr;
        if (leaf != nullptr) {
            visit(*leaf);
        }
    }
}

}  // namespace

struct CParticleSorter::Need {
    int groups = 0;
    int quads = 0;
    int mesh_particles = 0;
    int ribbon_lengths = 0;
    int mesh_vertices = 0;
    int mesh_uvs = 0;
    int mesh_faces = 0;
};

CParticleSorter::CParticleSorter() {
    InitArrayDescriptors();
    // Room for every descriptor and the index array, so that no layout allocates.
    active_descriptors.reserve(size_t{6} + kTextureSetCount + kFurtherDescriptorCount);
    layers.resize(kLayerSlots);
    mesh_part_lists.resize(1);
    mesh_part_lists[0].records.resize(1);

    block_particles_.resize(kQuadBlock);
    block_frames_.resize(kQuadBlock);
    block_directions_.resize(kQuadBlock);
    block_slots_.resize(kQuadBlock);
    block_rotations_.resize(kQuadBlock);
    block_shifts_.resize(kQuadBlock);
    block_emitters_.resize(kQuadBlock);
}

CParticleSorter::~CParticleSorter() {
    Clear();
}

void CParticleSorter::Clear() {
    DropLayout();
    quads = {};
    sorted = {};
    triangles = {};
    mesh_particles = {};
    passes = {};
    for (MESH_PART_LIST& list : mesh_part_lists) {
        list.count = 0;
    }
    mesh_scratch.Clear();
    portion_position = -1;
    particle_count = 0;
    quad_count = 0;
    triangle_count = 0;
    sorted_count = 0;
    mesh_particle_count = 0;
    mesh_vertex_count = 0;
    group_count = 0;
    pass_count = 0;
    layer_count = 0;
    drawn_first_count = 0;
    mix_emitters_in_use = 0;
}

CParticleSorter& GetSorter(Context& context) {
    if (context.render == nullptr) {
        context.render = std::make_unique<CParticleSorter>();
    }
    return static_cast<CParticleSorter&>(*context.render);
}

void CParticleSorter::CountLeaf(CKyrelEmitter& leaf, Need& need) {
    CParticleSystemLib* system = leaf.GetParticleSystem();
    CDimensionSystem* sets = leaf.GetDimensionSystem();
    const int type_count = system != nullptr ? system->GetParticlesCount() : 0;
    for (int k = type_count - 1; k >= 0; --k) {
        int n = 0;
        CParticlesLib* type = system->GetParticles(k);
        CDimension* set = sets != nullptr ? sets->GetDimension(k) : nullptr;
        if (leaf.active && type != nullptr && set != nullptr && type->IsVisibledParticles(second_program)) {
            const CMaterial* material = type->material.GetMaterial();
            need.groups += material != nullptr ? material->GetLayerCount() : 0;
            if (IsRibbonType(*type)) {
                need.ribbon_lengths += set->used;
                n = CountRibbonRecords(*set, *type);
            } else {
                n = leaf.GetMaxParticleCount(k);
            }
            if (n > 0) {
                (IsMeshType(*type) ? need.mesh_particles : need.quads) += n;
            }
            if (IsMeshType(*type)) {
                RaiseMeshMaxima(*type, need.mesh_vertices, need.mesh_uvs, need.mesh_faces);
            }
        }
        type_records_.push_back(n);
    }
}

int CParticleSorter::CreateParticleList(CKyrelEmitter* target, bool second) {
    Context& context = GetContext();
    // Nothing of the last preparation may be trusted by the calls that follow this one.
    DropLayout();
    particle_count = 0;
    drawn_first_count = 0;
    quad_count = 0;
    triangle_count = 0;
    sorted_count = 0;
    mesh_particle_count = 0;
    group_count = 0;
    layer_count = 0;
    mix_emitters_in_use = 0;
    portion_position = -1;
    emitter = target;
    emitter_handle = target != nullptr ? target->handle : 0;
    second_program = second;
    program = nullptr;
    context.SetEmitter(target);
    camera = context.render_camera;
    if (target == nullptr) {
        return 0;
    }

    program = target->GetRenderChanges(second);
    if (program == nullptr) {
        target->MakeRenderPrograms();
        program = target->GetRenderChanges(second);
    }
    if (program == nullptr) {
        return 0;
    }
    if (!program->IsBuilt()) {
        program->CreateChanges(target);
    }
    normals_wanted = program->normals;
    tangents_wanted = program->tangents;
    last_texture.assign(static_cast<size_t>(std::max(program->maximal_stage_count, 0)), kNoTextureBound);

    target->RecalcDiagramConst();

    // Counting pass, in gathering order, so that each type's bound is found again by its running index.
    Need need;
    type_records_.clear();
    ForEachLeaf(
        *target, [&](CKyrelEmitter& leaf) { CountLeaf(leaf, need); }, true);

    mesh_scratch.Recreate(need.mesh_vertices, need.mesh_uvs, need.mesh_faces);
    GrowWithoutCopy(groups, need.groups);
    GrowWithoutCopy(quads, need.quads);
    context.CreateTemporaryArray2(4 * need.ribbon_lengths);
    GrowWithoutCopy(mesh_particles, need.mesh_particles);
    mesh_vertex_count = 0;
    mesh_part_slot = 0;
    ribbon_length_need_ = need.ribbon_lengths;

    // Gathering pass: last leaf first, and within a leaf its last particle type first.
    int running_type = 0;
    int ribbon_offset = 0;
    ForEachLeaf(
        *target, [&](CKyrelEmitter& leaf) { GatherLeaf(leaf, running_type, ribbon_offset); }, true);

    portion_position = -1;
    GrowWithoutCopy(triangles, triangle_count);
    GrowWithoutCopy(sorted, quad_count + triangle_count);
    return sorted_count;
}

void CParticleSorter::GatherLeaf(CKyrelEmitter& leaf, int& running_type, int& ribbon_offset) {
    CParticleSystemLib* system = leaf.GetParticleSystem();
    const int type_count = system != nullptr ? system->GetParticlesCount() : 0;
    const int first_group = group_count;
    for (int k = type_count - 1; k >= 0; --k) {
        const int running = running_type++;
        if (!leaf.active || running >= static_cast<int>(type_records_.size()) ||
            type_records_[static_cast<size_t>(running)] <= 0) {
            continue;
        }
        RENDER_PARTICLES* drawn = program->GetParticles(running);
        RENDER_PART* first_part =
            drawn != nullptr && !drawn->existing.empty() ? drawn->GetPart(drawn->existing[0]) : nullptr;
        // A type the program does not draw, or draws with no pass, has nowhere to lay its records out.
        if (first_part == nullptr || first_part->passes.empty() ||
            leaf.BeginRender(k, nullptr) != CKyrelEmitter::kDone) {
            continue;
        }
        // The emitter's own locker: a locker the host or a caller lent the emitter earlier may be gone.
        RENDER_LOCKER& locker = leaf.render_locker;
        locker.render_part = first_part;
        locker.material_part = 0;
        locker.first_record = quad_count;
        locker.mesh_group = false;
        GetContext().active_locker = &locker;

        CParticlesLib& type = *locker.particles;
        const CMaterial* material = locker.material;
        if (IsMeshType(type)) {
            GatherMeshes(leaf, k, locker);
        } else if (material != nullptr && material->timeline.GetPart(0, second_program) != nullptr) {
            if (IsRibbonType(type)) {
                GatherRibbons(leaf, k, locker, ribbon_offset);
            } else {
                GatherQuads(leaf, locker);
            }
        }
        if (locker.record_count > 0) {
            AddGroup(locker);
        }
        leaf.EndRender(k);
    }
    if (leaf.active) {
        BuildMixLevels(leaf, first_group);
    }
}

void CParticleSorter::AddGroup(const RENDER_LOCKER& locker) {
    if (static_cast<size_t>(group_count) == groups.size()) {
        groups.emplace_back();
    }
    RENDER_LOCKER& group = groups[static_cast<size_t>(group_count++)];
    group = locker;
    // The walk's place points into the particle set, which an update may move.
    group.particle_index = -1;
    group.particle = nullptr;
    group.interpolation = nullptr;
    group.sort_layer = nullptr;
}

void CParticleSorter::GatherQuads(CKyrelEmitter& leaf, RENDER_LOCKER& locker) {
    Context& context = GetContext();
    CDimension& set = *locker.dimension;
    QUAD_SET quad_set;
    quad_set.leaf = &leaf;
    quad_set.locker = &locker;
    quad_set.textures = locker.textures;
    quad_set.frame_count = quad_set.textures != nullptr ? locker.texture_frame_count : 0;
    quad_set.layer = quad_set.frame_count > 0 ? quad_set.textures[0].layer : nullptr;
    quad_set.whole = !locker.particles->flags.pivot;
    for (int f = 0; quad_set.whole && f < quad_set.frame_count; ++f) {
        quad_set.whole = IsWholeFrame(quad_set.textures[f]);
    }
    quad_set.emitter_place = {leaf.x, leaf.y, leaf.z};
    quad_set.emitter_scale =
        set.render_position != nullptr ? set.render_position->absolute_scale : leaf.GetEmitterScaleAbsolute();

    QUAD_CONTEXT& q = quad_set.q;
    q.scratch = &set.render_temp;
    if (const CAMERA_DATA* view = context.render_camera) {
        q.camera_position = {view->position.x, view->position.y, view->position.z};
        q.camera_right = {view->right.x, view->right.y, view->right.z};
        q.camera_up = {view->up.x, view->up.y, view->up.z};
    }
    q.emitter_position = quad_set.emitter_place;

    QUAD_RUN& run = quad_set.run;
    run.frames = block_frames_.data();
    run.directions = FacingReadsDirection(set.render_temp) ? block_directions_.data() : nullptr;
    run.pivot = locker.particles->flags.pivot;
    run.axis = context.inverse_axis;
    run.out_stride = sizeof(KYREL_PARTICLE_SORT_2D);
    run.centre_stride = sizeof(KYREL_PARTICLE_SORT_2D);

    // The choices of the set are made once: each gets a loop of its own.
    const bool scene = set.render_temp.scene_index != kNoSceneOrientation;
    const bool animated = quad_set.frame_count >= 2 && quad_set.layer != nullptr;
    const int first_record = quad_count;
    if (scene) {
        run.rotations = block_rotations_.data();
        run.anchor_shifts = block_shifts_.data();
        run.emitter_positions = block_emitters_.data();
        animated ? GatherQuadLoop<true, true>(quad_set) : GatherQuadLoop<true, false>(quad_set);
    } else {
        animated ? GatherQuadLoop<false, true>(quad_set) : GatherQuadLoop<false, false>(quad_set);
    }
    if (leaf.level_weight < 1.0f) {
        FadeQuads(quads.data() + first_record, quad_count - first_record, leaf.level_weight);
    }
}

template <bool kScene, bool kAnimated>
void CParticleSorter::GatherQuadLoop(QUAD_SET& quad_set) {
    RENDER_LOCKER& locker = *quad_set.locker;
    CDimension& set = *locker.dimension;
    const KYREL_TEXTURE* const textures = quad_set.textures;
    const std::span<const uint32_t> mix_numbers =
        set.mixer != nullptr ? std::span<const uint32_t>(set.mixer_order) : std::span<const uint32_t>();
    const std::span<const CPointVector3> directions(set.orientation_direction);
    const std::span<const PARTICLE_MAIN> mains(set.main);
    const std::span<const CPointVector3> offsets(set.emitter_offset);
    const CPointVector3 still_direction = quad_set.q.direction;
    const bool wants_directions = quad_set.run.directions != nullptr;
    const CPointVector3 emitter_place = quad_set.emitter_place;
    const float emitter_scale = quad_set.emitter_scale;

    const KYREL_PARTICLE* const particles = block_particles_.data();
    const int* const slots = block_slots_.data();
    const KYREL_TEXTURE** const frames = block_frames_.data();
    CPointVector3* const block_directions = block_directions_.data();
    KYREL_QUATERNION* const rotations = block_rotations_.data();
    CPointVector3* const shifts = block_shifts_.data();
    CPointVector3* const emitters = block_emitters_.data();

    // Without offsets every quad's emitter stands at the set's own place, which the run's template holds: the
    // per-quad emitters are then neither written nor read.
    const bool offset_emitters = kScene && !offsets.empty();
    if constexpr (kScene) {
        quad_set.run.emitter_positions = offset_emitters ? emitters : nullptr;
        // Nor does a set without offsets shift any anchor: its shifts are cleared once for every block.
        if (!offset_emitters) {
            std::fill(block_shifts_.begin(), block_shifts_.end(), CPointVector3{});
        }
    }

    const int capacity = static_cast<int>(quads.size());
    int records = quad_count;
    int in_group = locker.record_count;
    while (records < capacity) {
        const int room = std::min(static_cast<int>(kQuadBlock), capacity - records);
        // The set's block walk hands out what as many single steps of the walk would.
        const int n = set.GetNextParticles(block_particles_.data(), block_slots_.data(), room);
        for (int i = 0; i < n; ++i) {
            const int slot = slots[i];
            const size_t at = static_cast<size_t>(slot);
            const bool in_set = slot >= 0;
            int frame = 0;
            if constexpr (kAnimated) {
                if (in_set && at < mains.size()) {
                    const PARTICLE_MAIN& main = mains[at];
                    const uint32_t life = main.TotalLife();
                    const uint32_t age = life - main.life_left;
                    const int seed = static_cast<int>(life + static_cast<uint32_t>(slot));
                    // A frame the group does not have is drawn with its first one, as the fill and the portion
                    // walk take it: the quad's shape, its coordinates and the page bound come from one frame.
                    const int chosen = quad_set.layer->GetTextureFrame(age, life, seed);
                    frame = chosen > 0 && chosen < quad_set.frame_count ? chosen : 0;
                }
            }
            frames[i] = textures != nullptr ? &textures[frame] : nullptr;
            if (wants_directions) {
                block_directions[i] = in_set && at < directions.size() ? directions[at] : still_direction;
            }
            if constexpr (kScene) {
                // Quads placed in a 3-D scene turn with the particle and stand off its emitter by its offset.
                // Each field is written once: these are the per-particle stores of the set's heaviest loop.
                const bool placed = in_set && at < mains.size();
                rotations[i] = placed ? mains[at].orientation : KYREL_QUATERNION{0.0f, 0.0f, 0.0f, 1.0f};
                if (placed && at < offsets.size()) {
                    CPointVector3 offset = offsets[at];
                    // A world-placed particle has left its emitter, which stands where it let the particle go.
                    if (mains[at].IsWorldPlaced()) {
                        shifts[i] = offset;
                        emitters[i] = offset;
                    } else {
                        offset *= emitter_scale;
                        shifts[i] = offset;
                        emitters[i] = emitter_place + offset;
                    }
                } else if (offset_emitters) {
                    shifts[i] = {};
                    emitters[i] = emitter_place;
                }
            }
        }
        // The quads and their centres are built straight into the records.
        KYREL_PARTICLE_SORT_2D* const first = quads.data() + records;
        quad_set.run.particles = std::span<const KYREL_PARTICLE>(particles, static_cast<size_t>(n));
        quad_set.run.centres = &first->centre;
        BuildQuadRun(quad_set.run, quad_set.whole, &quad_set.q, first);
        for (int i = 0; i < n; ++i) {
            const size_t at = static_cast<size_t>(slots[i]);
            KYREL_PARTICLE_SORT_2D& record = quads[static_cast<size_t>(records++)];
            record.group = 0;
            record.particle_index = slots[i];
            record.index_in_group = in_group++;
            record.distance = 0.0f;
            record.radix_key = 0;
            record.mix_order = slots[i] >= 0 && at < mix_numbers.size() ? mix_numbers[at] : 0;
        }
        if (n < room) {
            break;
        }
    }
    particle_count += records - quad_count;
    quad_count = records;
    locker.record_count = in_group;
}

}  // namespace Quenvaro
