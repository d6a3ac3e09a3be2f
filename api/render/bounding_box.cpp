// The box of what an emitter draws, measured on the geometry drawing builds.

#include "render/bounding_box.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "materials/material.h"
#include "materials/track_material.h"
#include "models/compiled_layout.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"
#include "render/particle_quads.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"

namespace Quenvaro {

namespace {

// The extent of the points seen so far. A point that is not finite says nothing about where the particles
// are and would poison every comparison after it, so it is passed over.
struct Extent {
    KYREL_BBOX box{};
    bool valid = false;

    void Add(const KYREL_POSITION& p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            return;
        }
        if (!valid) {
            box.minimum = p;
            box.maximum = p;
            valid = true;
            return;
        }
        box.minimum.x = std::min(box.minimum.x, p.x);
        box.minimum.y = std::min(box.minimum.y, p.y);
        box.minimum.z = std::min(box.minimum.z, p.z);
        box.maximum.x = std::max(box.maximum.x, p.x);
        box.maximum.y = std::max(box.maximum.y, p.y);
        box.maximum.z = std::max(box.maximum.z, p.z);
    }

    void Add(const PARTICLE_RECT& quad) {
        for (const KYREL_POSITION& corner : quad.corners) {
            Add(corner);
        }
    }
};

// The work context as drawing leaves it, for the length of one measurement: the emitter measured is the
// current one, and the builders keep their corners in the library's axes (the interface converts the box
// once, on its way out). What a preparation in progress relies on comes back afterwards.
class MeasuringContext {
public:
    explicit MeasuringContext(CKyrelEmitter& emitter)
        : context_(GetContext()),
          emitter_(context_.render_emitter),
          camera_(context_.render_camera),
          locker_(context_.active_locker),
          inverse_axis_(context_.inverse_axis) {
        context_.SetEmitter(&emitter);
        context_.inverse_axis = KYREL_AXIS_pXpYpZ;
    }
    MeasuringContext(const MeasuringContext&) = delete;
    MeasuringContext& operator=(const MeasuringContext&) = delete;
    ~MeasuringContext() {
        context_.render_emitter = emitter_;
        context_.render_camera = camera_;
        context_.active_locker = locker_;
        context_.inverse_axis = inverse_axis_;
    }

private:
    Context& context_;
    CKyrelEmitter* emitter_;
    CAMERA_DATA* camera_;
    RENDER_LOCKER* locker_;
    int inverse_axis_;
};

bool IsRibbonType(const CParticlesLib& type) {
    return type.type_mode == CParticlesLib::kModeTrail || type.type_mode == CParticlesLib::kModeBeam;
}

// The walk's next particle: the walk hands out its iteration record, whose leading fields are the particle's
// public record whatever else follows them.
const KYREL_PARTICLE* NextParticle(CDimension& set) {
    return reinterpret_cast<const KYREL_PARTICLE*>(set.GetNextParticle());
}

// The quad of every particle the walk hands out, with the frame drawing would choose for it.
void AddQuads(RENDER_LOCKER& locker, Extent& extent) {
    CDimension& set = *locker.dimension;
    const KYREL_TEXTURE* const textures = locker.textures;
    const int frame_count = textures != nullptr ? locker.texture_frame_count : 0;
    const CTrackMaterial* const layer = frame_count > 0 ? textures[0].layer : nullptr;
    const bool animated = frame_count >= 2 && layer != nullptr;
    while (const KYREL_PARTICLE* walked = NextParticle(set)) {
        const KYREL_PARTICLE particle = *walked;
        int frame = 0;
        const int slot = locker.particle_index;
        if (animated && slot >= 0 && static_cast<size_t>(slot) < set.main.size()) {
            const PARTICLE_MAIN& main = set.main[static_cast<size_t>(slot)];
            const uint32_t life = main.TotalLife();
            const uint32_t age = life - main.life_left;
            const int seed = static_cast<int>(life + static_cast<uint32_t>(slot));
            // A frame the group lacks is drawn with its first one.
            const int chosen = layer->GetTextureFrame(age, life, seed);
            frame = chosen > 0 && chosen < frame_count ? chosen : 0;
        }
        PARTICLE_RECT quad{};
        GetParticleVertexes(&particle, textures != nullptr ? &textures[frame] : nullptr, &quad);
        extent.Add(quad);
    }
}

// What measuring keeps between calls, apart from any preparation the host has in progress: a sorter of its
// own for the ribbon pieces and the scratch that mesh positions are transformed into.
struct MeasuringScratch {
    CParticleSorter ribbons;
    MESH_TEMPORARY_ARRAYS meshes;
    /// Stands in for the work context's ribbon lengths while ribbons are measured.
    std::vector<unsigned char> ribbon_lengths;
};

// The ribbon builder writes each particle's ribbon length into the work context, where a preparation the
// host has not filled yet keeps its own: measuring swaps in an array of its own for the time being.
class OwnRibbonLengths {
public:
    OwnRibbonLengths(Context& context, std::vector<unsigned char>& own) : kept_(context.temporary2), own_(own) {
        std::swap(kept_, own_);
    }
    OwnRibbonLengths(const OwnRibbonLengths&) = delete;
    OwnRibbonLengths& operator=(const OwnRibbonLengths&) = delete;
    ~OwnRibbonLengths() { std::swap(kept_, own_); }

private:
    std::vector<unsigned char>& kept_;
    std::vector<unsigned char>& own_;
};

MeasuringScratch& Scratch() {
    static MeasuringScratch scratch;
    return scratch;
}

// The pieces of every trail or beam of the set, whole (a many-surface ribbon is not split into halves).
void AddRibbons(CKyrelEmitter& leaf, RENDER_LOCKER& locker, Extent& extent) {
    CParticleSorter& sorter = Scratch().ribbons;
    CDimension& set = *locker.dimension;
    Context& context = GetContext();
    const OwnRibbonLengths own_lengths(context, Scratch().ribbon_lengths);
    context.CreateTemporaryArray2(static_cast<int>(sizeof(float)) * std::max(set.used, 0));
    sorter.quad_count = 0;
    sorter.particle_count = 0;
    locker.record_count = 0;
    sorter.CreateTrailVertexes(&leaf, &set, &locker, 0, true);
    const size_t count = std::min(static_cast<size_t>(std::max(sorter.quad_count, 0)), sorter.quads.size());
    for (size_t r = 0; r < count; ++r) {
        for (const KYREL_POSITION& corner : sorter.quads[r].corners) {
            extent.Add(corner);
        }
    }
    locker.record_count = 0;
}

// Every vertex of every mesh part that drawing draws of each particle, placed as its first pass places it.
void AddMeshes(CKyrelEmitter& leaf, RENDER_LOCKER& locker, const RENDER_PARTICLES* drawn, Extent& extent) {
    if (drawn == nullptr) {
        return;
    }
    CDimension& set = *locker.dimension;
    CParticlesLib& type = *locker.particles;
    MESH_TEMPORARY_ARRAYS& scratch = Scratch().meshes;
    while (const KYREL_PARTICLE* walked = NextParticle(set)) {
        MESH_PARTICLE_RECORD record;
        if (!CParticleSorter::MakeMeshParticleRecord(type, set, locker.particle_index, record)) {
            continue;
        }
        // The walk's record is where the particle is drawn.
        record.particle = *walked;
        for (const int p : drawn->existing) {
            const RENDER_PART* part = drawn->GetPart(p);
            if (part == nullptr || part->passes.empty()) {
                continue;
            }
            const int layout = part->passes[0].vertex_layout;
            const MESH_COMPI* mesh =
                CParticleSorter::FindMeshCompi(*record.model, p, layout, CParticleSorter::GetModelFrame(type, record));
            // A part without faces draws no vertex.
            if (mesh == nullptr || mesh->GetFaceCount() == 0) {
                continue;
            }
            const int n =
                CParticleSorter::TransformMeshPositions(leaf, set, record, p, layout, KYREL_AXIS_pXpYpZ, scratch);
            const size_t written = std::min(static_cast<size_t>(std::max(n, 0)), scratch.positions.size());
            for (size_t v = 0; v < written; ++v) {
                const CPointVector3& at = scratch.positions[v];
                extent.Add(KYREL_POSITION{at.x, at.y, at.z});
            }
        }
    }
}

// A host's walk over one particle type of a leaf, kept across a measurement. Measuring locks every type of
// the leaf in turn, and ending those locks would end the host's as well and move its cursor: the host may
// ask for a box between two particles of its walk and go on where it was.
class HeldWalk {
public:
    explicit HeldWalk(CKyrelEmitter& leaf) : leaf_(leaf), held_(leaf.IsLocked()) {
        if (!held_) {
            return;
        }
        locker_ = leaf.current_locker;
        kept_locker_ = *locker_;
        saved_iteration_ = leaf.saved_iteration;
        iteration_record_ = leaf.iteration_record;
        if (CDimensionSystem* sets = leaf.GetDimensionSystem()) {
            frame_iteration_ = sets->frame.iteration;
            frame_locker_ = sets->frame.active_locker;
        }
        if (CDimension* set = locker_->dimension) {
            walk_position_ = set->walk_position;
            walk_limit_ = set->walk_limit;
            walk_order_ = set->walk_order;
        }
    }
    HeldWalk(const HeldWalk&) = delete;
    HeldWalk& operator=(const HeldWalk&) = delete;
    ~HeldWalk() {
        if (!held_) {
            return;
        }
        leaf_.locked = true;
        leaf_.current_locker = locker_;
        *locker_ = kept_locker_;
        leaf_.saved_iteration = saved_iteration_;
        leaf_.iteration_record = iteration_record_;
        if (CDimensionSystem* sets = leaf_.GetDimensionSystem()) {
            sets->frame.iteration = frame_iteration_;
            sets->frame.active_locker = frame_locker_;
        }
        if (CDimension* set = locker_->dimension) {
            set->walk_position = walk_position_;
            set->walk_limit = walk_limit_;
            set->walk_order = walk_order_;
        }
    }

    /// The locker a type is measured through: the host's own must not be refilled under its walk.
    RENDER_LOCKER* Lend(RENDER_LOCKER* locker) { return held_ ? &own_ : locker; }

private:
    CKyrelEmitter& leaf_;
    const bool held_;
    RENDER_LOCKER* locker_ = nullptr;
    RENDER_LOCKER kept_locker_;
    RENDER_LOCKER own_;
    KYREL_PARTICLE* saved_iteration_ = nullptr;
    KYREL_PARTICLE iteration_record_{};
    KYREL_PARTICLE* frame_iteration_ = nullptr;
    RENDER_LOCKER* frame_locker_ = nullptr;
    int walk_position_ = 0;
    int walk_limit_ = 0;
    int walk_order_ = 0;
};

// `running` counts the particle types of the tree in drawing's order, by which the program finds each one.
void AddLeaf(CKyrelEmitter& leaf, bool shown, RENDER_LOCKER* locker, CRenderChanges* program, int& running,
             Extent& extent) {
    CParticleSystemLib* system = leaf.GetParticleSystem();
    const int type_count = system != nullptr ? system->GetParticlesCount() : 0;
    HeldWalk held(leaf);
    RENDER_LOCKER* const lent = held.Lend(locker);
    for (int k = type_count - 1; k >= 0; --k) {
        const int drawn_index = running++;
        CParticlesLib* type = system->GetParticles(k);
        if (!shown || type == nullptr || !type->IsVisibledParticles(false) ||
            leaf.BeginRender(k, lent) != CKyrelEmitter::kDone) {
            continue;
        }
        RENDER_LOCKER& active = *leaf.current_locker;
        const CMaterial* material = active.material;
        // Drawing lays out quads and ribbons only for a material with a part to draw them with.
        const bool drawn_flat = material != nullptr && material->timeline.GetPart(0, false) != nullptr;
        if (type->mesh_count > 0) {
            AddMeshes(leaf, active, program != nullptr ? program->GetParticles(drawn_index) : nullptr, extent);
        } else if (drawn_flat && IsRibbonType(*type)) {
            AddRibbons(leaf, active, extent);
        } else if (drawn_flat) {
            AddQuads(active, extent);
        }
        leaf.EndRender(k);
    }
}

bool MeasureHook(CKyrelEmitter& emitter, KYREL_BBOX& box) {
    return MeasureDrawnExtent(emitter, box);
}

}  // namespace

bool MeasureDrawnExtent(CKyrelEmitter& emitter, KYREL_BBOX& box) {
    MeasuringContext measuring(emitter);
    Extent extent;
    RENDER_LOCKER* locker = emitter.current_locker;
    // Mesh particles are drawn in the vertex layouts of the program's passes.
    CRenderChanges* program = emitter.GetRenderChanges(false);
    if (program == nullptr) {
        emitter.MakeRenderPrograms();
        program = emitter.GetRenderChanges(false);
    }
    if (program != nullptr && !program->IsBuilt()) {
        program->CreateChanges(&emitter);
    }
    // The emitters of a compound, last first, as drawing walks them; a leaf is its own one emitter.
    int running = 0;
    for (int n = emitter.GetEmitterCount() - 1; n >= 0; --n) {
        CKyrelEmitter* child = emitter.GetEmitter(n);
        CKyrelEmitter* leaf = child != nullptr ? child->GetFirstLeaf() : nullptr;
        if (leaf != nullptr) {
            AddLeaf(*leaf, child->active && leaf->active, locker, program, running, extent);
        }
    }
    if (extent.valid) {
        box = extent.box;
    }
    return extent.valid;
}

void InstallBoundingBoxes() {
    CKyrelEmitter::bounding_box_hooks.measure = &MeasureHook;
}

}  // namespace Quenvaro
