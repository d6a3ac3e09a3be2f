/*
 * Works out in advance which render states must change between any two draw steps of an emitter,
 * so that drawing can look the changes up. CreateChanges gathers the leaves' particle types into
 * records, numbers their parts, makes a state for each pass and compares states pairwise to fill
 * two tables: one for going from part to part, one for going from pass to pass inside a part. The
 * passes keep pointers into the second table, so records and tables belong to one build and are
 * cleared together. Emitters reach the program through hooks, which InstallRenderPrograms must
 * have set beforehand.
 */
#include "render/render_program.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "materials/material.h"
#include "materials/material_link.h"
#include "materials/render_passes.h"
#include "materials/timeline_material.h"
#include "materials/track_material.h"
#include "models/compiled_layout.h"
#include "models/mesh_file_record.h"
#include "models/mesh_list.h"
#include "models/model.h"
#include "render/host_materials.h"
#include "render/render_switches.h"

namespace Quenvaro {

namespace {

// Modes 3 and 4 count as sorting by distance. CreateChanges uses this test both for depth handling
// and for the number of host material variants.
bool IsDistanceSorted(int mode) {
    return mode == 3 || mode == 4;
}

// The texture entries a pass leaves bound, for correcting the bindings of what follows it.
RENDER_STATES_CHANGES BoundTextures(const RENDER_STATE& state) {
    // Copies the stages, so the result stays valid independently of the state it was taken from.
    RENDER_STATES_CHANGES bound;
    bound.textures.assign(state.stages.begin(), state.stages.end());
    return bound;
}

// How the changes within a part are limited: passes set up only the first `limit` stages, and the widest pass's
// further stages are set up at every transition into the part.
struct StageLimit {
    // The default, zero with no widest pass, stands for a part without a limit. widest points into
    // the vector given to FindStageLimit, so that vector must neither grow nor die while the limit
    // is in use.
    int limit = 0;
    const RENDER_STATE* widest = nullptr;
    int widest_count = 0;
};

// Stage counts 1, 3, 1 give limit 1 with the middle pass as widest, whose stages 1 and 2 are then
// set up on entering the part. Counts 2, 3, 3 have two widest passes, and counts 2, 2 have no
// smaller one, so both return the default without a limit.
StageLimit FindStageLimit(const std::vector<RENDER_STATE>& states) {
    StageLimit found;
    int most = 0;
    int holders = 0;
    for (const RENDER_STATE& state : states) {
        if (state.GetStageCount() > most) {
            most = state.GetStageCount();
            // A new maximum restarts the count; the test below then counts this state as its first
            // holder.
            holders = 0;
        }
        if (state.GetStageCount() == most) {
            ++holders;
        }
    }
    // Becomes the second largest stage count. It stays -1 when the passes all have equally many
    // stages or there are no passes.
    int below = -1;
    for (const RENDER_STATE& state : states) {
        if (state.GetStageCount() < most) {
            below = std::max(below, state.GetStageCount());
        }
    }
    // The widest pass's extra stages are set up only at the transitions into the part, and only the
    // optimisation adds them there; so a limit holds only with the optimisation and one widest pass, whose
    // stages nothing else then changes.
    if (below < 0 || !changes_optimize || holders != 1) {
        return found;
    }
    const RENDER_STATE* widest = nullptr;
    for (const RENDER_STATE& state : states) {
        if (state.GetStageCount() == most) {
            widest = &state;
        }
    }
    // A stage whose frames lie on several pages is bound per particle by the changes into its own pass, which
    // a limit would cut off; the transitions into the part bind nothing for it.
    for (int s = below; s < most; ++s) {
        if (widest->stages[static_cast<size_t>(s)].varies) {
            return found;
        }
    }
    found.limit = below;
    found.widest = widest;
    found.widest_count = most;
    return found;
}

}  // namespace

// A leaf emitter yields itself; otherwise one leaf is taken per direct child, the one GetFirstLeaf
// returns, and children without one are skipped. A null emitter gives an empty list. Positions in
// this list are what RENDER_PARTICLES stores as its leaf index.
std::vector<CKyrelEmitter*> DrawnLeaves(CKyrelEmitter* emitter) {
    std::vector<CKyrelEmitter*> leaves;
    if (emitter == nullptr) {
        return leaves;
    }
    if (emitter->IsLeaf()) {
        leaves.push_back(emitter);
        return leaves;
    }
    for (const std::unique_ptr<CKyrelEmitter>& child : emitter->children) {
        if (child == nullptr) {
            continue;
        }
        if (CKyrelEmitter* leaf = child->GetFirstLeaf()) {
            leaves.push_back(leaf);
        }
    }
    return leaves;
}

// ---- parts -------------------------------------------------------------------------------------------------

void RENDER_PART::Clear() {
    passes.clear();
    // Marks the part as not yet numbered; CreateChanges assigns the index once the records are
    // gathered.
    global_index = -1;
    link = nullptr;
    mesh_frame_vertices.clear();
}

// Drops earlier contents first, so a part can be set up again. The link is borrowed, and a
// negative pass count is treated as zero.
void RENDER_PART::CreatePart(int pass_count, CMaterialLink* material_link) {
    Clear();
    link = material_link;
    passes.resize(static_cast<size_t>(std::max(pass_count, 0)));
}

// Adds up, for each mesh frame, the vertices that drawing this part takes. A mesh is counted once
// per pass that has a compilation for its vertex layout, so 100 vertices drawn by two such passes
// count as 200. The passes must therefore be filled in with their layouts beforehand, or the
// totals stay zero.
void RENDER_PART::CalculateVertexDataOfMeshFrames(CMeshListLib* list, int part) {
    mesh_frame_vertices.clear();
    if (list == nullptr) {
        return;
    }
    CMeshListLib* resolved = static_cast<CMeshListLib*>(list->GetThis());
    const int frames = resolved->GetCount();
    mesh_frame_vertices.assign(static_cast<size_t>(std::max(frames, 0)), 0);
    for (int f = 0; f < frames; ++f) {
        FilerMesh* entry = resolved->GetEntry(f);
        MESH_MODEL* model = entry != nullptr ? entry->GetModel() : nullptr;
        // The frame keeps its zero, so indices into the result still match frame numbers.
        if (model == nullptr) {
            continue;
        }
        int vertices = 0;
        for (const std::unique_ptr<MESH_OBJECT>& object : model->objects) {
            // Objects of one model can have different material maps; an object that lacks this
            // part adds nothing.
            if (part < 0 || part >= static_cast<int>(object->material_map.size())) {
                continue;
            }
            const int geometry = object->material_map[static_cast<size_t>(part)];
            if (geometry < 0 || geometry >= static_cast<int>(object->part_compilations.size())) {
                continue;
            }
            const MESH_PART_COMPI& compiled = object->part_compilations[static_cast<size_t>(geometry)];
            for (const RENDER_PASS& pass : passes) {
                if (const MESH_COMPI* mesh = compiled.GetCompi(pass.vertex_layout)) {
                    vertices += mesh->GetVertexCount();
                }
            }
        }
        mesh_frame_vertices[static_cast<size_t>(f)] = vertices;
    }
}

// ---- particle types ----------------------------------------------------------------------------------------

void RENDER_PARTICLES::Clear() {
    parts.clear();
    existing.clear();
    shader_params.clear();
    particle_type = nullptr;
    leaf = 0;
}

RENDER_PART* RENDER_PARTICLES::GetPart(int index) const {
    if (index < 0 || index >= GetSlotCount()) {
        return nullptr;
    }
    return parts[static_cast<size_t>(index)].get();
}

// Returns false when the material is missing or has no part to draw, leaving parts and existing
// empty. The type must not be null, and must outlive the record, because the parts keep a pointer
// to the link inside it.
bool RENDER_PARTICLES::Create(CParticlesLib* type, int leaf_index, bool second) {
    Clear();
    particle_type = type;
    leaf = leaf_index;
    CMaterialLink* link = &type->material;
    CMaterial* material = link->GetMaterial();
    if (material == nullptr) {
        return false;
    }
    const CTimelineMaterial& timeline = material->timeline;
    const bool mesh_type = type->HasMeshes();
    CMeshListLib* meshes = mesh_type ? static_cast<CMeshListLib*>(type->meshes.GetThis()) : nullptr;
    const bool has_mesh_files = meshes != nullptr && meshes->GetCount() > 0;

    // A mesh type whose list is empty also comes here and is drawn as one part, like a type
    // without meshes.
    if (!has_mesh_files) {
        if (timeline.GetPartCount(second) == 0 || !timeline.IsPartExist(0, second)) {
            return false;
        }
        parts.resize(1);
        existing.push_back(0);
    } else {
        // One slot per material part of the meshes, up to the highest the material draws.
        const int material_parts = static_cast<int>(meshes->material_table.size());
        // With five material parts of which 0 and 2 exist, highest becomes 2, parts gets three
        // slots and existing holds 0 and 2. Slot 1 stays null, so callers of GetPart must expect
        // null inside the range.
        int highest = -1;
        for (int index = material_parts - 1; index >= 0; --index) {
            if (timeline.IsPartExist(index, second)) {
                highest = index;
                break;
            }
        }
        if (highest < 0) {
            return false;
        }
        parts.resize(static_cast<size_t>(highest) + 1);
        for (int index = 0; index <= highest; ++index) {
            if (timeline.IsPartExist(index, second)) {
                existing.push_back(index);
            }
        }
    }

    for (int index : existing) {
        const PART* material_part = timeline.GetPart(index, second);
        auto part = std::make_unique<RENDER_PART>(this);
        part->CreatePart(static_cast<int>(material_part->passes.size()), link);
        for (int i = 0; i < part->GetPassCount(); ++i) {
            RENDER_PASS& pass = part->passes[static_cast<size_t>(i)];
            const int material_pass = material_part->passes[static_cast<size_t>(i)];
            // For material passes 4 and 6, a mesh type numbers its passes 4 and 6 and another type
            // numbers them 0 and 1. The pass data comes from 4 and 6 either way.
            pass.pass_number = mesh_type ? material_pass : i;
            pass.material_pass = timeline.GetPass(material_pass);
        }
        parts[static_cast<size_t>(index)] = std::move(part);
    }
    return true;
}

// ---- the program -------------------------------------------------------------------------------------------

CRenderChanges::CRenderChanges(bool second_data)
    : second(second_data), generation(CKyrelEmitter::NextRenderGeneration()) {}

CRenderChanges::~CRenderChanges() {
    Clear();
}

// Resets everything except second, which is fixed at construction, and takes a new generation
// number so that a rebuilt program does not keep its previous one.
void CRenderChanges::Clear() {
    part_transitions.clear();
    pass_transitions.clear();
    pass_counts.clear();
    particles.clear();
    particle_map.clear();
    part_count = 0;
    single_portion = false;
    maximal_stage_count = 0;
    depth_handling = false;
    host_material_variants = 1;
    built = false;
    generation = CKyrelEmitter::NextRenderGeneration();
}

// The source index may equal part_count, which selects the way in from nothing: with three parts,
// sources 0 to 2 are parts and 3 is nothing drawn yet. Other indices out of range, and an empty
// program, give null.
RENDER_STATES_CHANGES* CRenderChanges::GetPartTransition(int to, int from) {
    if (to < 0 || to >= part_count || from < 0 || from > part_count) {
        return nullptr;
    }
    return &part_transitions[static_cast<size_t>(to)][static_cast<size_t>(from)];
}

// Entry 0 exists for a part with passes but holds no computed changes, as the part transition
// already sets up the first pass.
RENDER_STATES_CHANGES* CRenderChanges::GetPassTransition(int part, int pass) {
    if (part < 0 || part >= part_count || pass < 0 || pass >= pass_counts[static_cast<size_t>(part)]) {
        return nullptr;
    }
    return &pass_transitions[static_cast<size_t>(part)][static_cast<size_t>(pass)];
}

// The index follows the gathering order, from the last leaf and its last type backwards, and
// counts types that are not drawn. With the map 0, -1, 1, index 1 gives null and index 2 gives the
// second record.
RENDER_PARTICLES* CRenderChanges::GetParticles(int index) {
    if (index < 0 || index >= static_cast<int>(particle_map.size())) {
        return nullptr;
    }
    const int slot = particle_map[static_cast<size_t>(index)];
    return slot < 0 ? nullptr : particles[static_cast<size_t>(slot)].get();
}

// The passes point at these same lists, so walking the two tables covers them as well.
void CRenderChanges::DeleteAtlas(int atlas) {
    for (std::vector<RENDER_STATES_CHANGES>& lists : part_transitions) {
        for (RENDER_STATES_CHANGES& list : lists) {
            list.DeleteAtlas(atlas);
        }
    }
    for (std::vector<RENDER_STATES_CHANGES>& lists : pass_transitions) {
        for (RENDER_STATES_CHANGES& list : lists) {
            list.DeleteAtlas(atlas);
        }
    }
}

void CRenderChanges::CreateChanges(CKyrelEmitter* emitter) {
    Clear();
    // Set before the early returns, so an emitter with nothing to draw also counts as built.
    built = true;
    const std::vector<CKyrelEmitter*> leaves = DrawnLeaves(emitter);
    int type_count = 0;
    for (CKyrelEmitter* leaf : leaves) {
        type_count += leaf->particle_system->GetParticlesCount();
    }
    if (type_count == 0) {
        return;
    }

    // Gathering walks the leaves and their types from the last to the first; the map follows that order.
    bool any_opaque = false;
    particle_map.reserve(static_cast<size_t>(type_count));
    for (int l = static_cast<int>(leaves.size()) - 1; l >= 0; --l) {
        CParticleSystemLib* system = leaves[static_cast<size_t>(l)]->particle_system;
        for (int k = system->GetParticlesCount() - 1; k >= 0; --k) {
            CParticlesLib* type = system->GetParticles(k);
            auto record = std::make_unique<RENDER_PARTICLES>();
            const bool drawn = type != nullptr && record->Create(type, l, second);
            if (type != nullptr) {
                // Reported for undrawn types too, which replaces a true left by an earlier build.
                type->SetVisibledParticles(drawn, second);
            }
            if (!drawn) {
                // Keeps later types at their own index even though this one has no record.
                particle_map.push_back(-1);
                continue;
            }
            if (const CMaterial* material = type->material.GetMaterial()) {
                any_opaque = any_opaque || material->timeline.GetRenderData(second).has_opaque;
            }
            particle_map.push_back(static_cast<int>(particles.size()));
            particles.push_back(std::move(record));
        }
    }

    // There is at least one leaf here, since the type count above was not zero.
    const int first_mode = leaves.front()->GetSortingMode();
    const bool same_modes = std::all_of(leaves.begin(), leaves.end(), [first_mode](CKyrelEmitter* leaf) {
        return leaf->GetSortingMode() == first_mode;
    });
    // Depth handling needs one common mode across the leaves: modes 3 and 4 side by side switch it
    // off, although both sort by distance.
    depth_handling = is_depth_enabled && any_opaque && IsDistanceSorted(first_mode) && same_modes;

    if (particles.empty()) {
        particle_map.clear();
        return;
    }

    // Merged-shader passes and every other pass's fixed-function set-up.
    ShaderMerge(emitter);

    // Parts are numbered in the order of the records and their existing part indices.
    std::vector<RENDER_PART*> parts;
    // Records with existing parts 0, 2 and 0 give global indices 0, 1 and 2. Going through
    // existing avoids the null slots.
    for (const std::unique_ptr<RENDER_PARTICLES>& record : particles) {
        for (int index : record->existing) {
            RENDER_PART* part = record->parts[static_cast<size_t>(index)].get();
            part->global_index = static_cast<int>(parts.size());
            parts.push_back(part);
        }
    }
    part_count = static_cast<int>(parts.size());
    const size_t P = parts.size();

    bool mixed_sorting = false;
    for (CKyrelEmitter* leaf : leaves) {
        // As depth handling requires distance-sorted leaves, two variants arise where the
        // emitter's own mode is not 3 or 4, for instance two leaves in mode 3 under a 3D emitter
        // in mode 0.
        mixed_sorting =
            mixed_sorting || IsDistanceSorted(leaf->GetSortingMode()) != IsDistanceSorted(emitter->GetSortingMode());
    }
    host_material_variants =
        is_render_by_material_enabled && depth_handling && emitter->Is3d() && leaves.size() >= 2 && mixed_sorting ? 2
                                                                                                                  : 1;

    // The state of every pass, part by part.
    std::vector<std::vector<RENDER_STATE>> states(P);
    for (size_t t = 0; t < P; ++t) {
        for (const RENDER_PASS& pass : parts[t]->passes) {
            RENDER_STATE& state = states[t].emplace_back();
            state.Create(&pass, depth_handling);
            maximal_stage_count = std::max(maximal_stage_count, state.GetStageCount());
        }
    }
    const RENDER_STATE empty_state;
    // A part without passes is compared as an empty state, so its row and column in the table can
    // still be filled.
    auto first_state = [&](size_t t) -> const RENDER_STATE& {
        return states[t].empty() ? empty_state : states[t].front();
    };
    auto last_state = [&](size_t t) -> const RENDER_STATE& {
        return states[t].empty() ? empty_state : states[t].back();
    };

    RENDER_STATE initial;
    if (is_depth_enabled) {
        initial.depth_write = RENDER_STATE::kDepthInitial;
    }

    std::vector<StageLimit> limits(P);
    part_transitions.assign(P, std::vector<RENDER_STATES_CHANGES>(P + 1));
    pass_transitions.resize(P);
    pass_counts.resize(P);
    for (size_t t = 0; t < P; ++t) {
        // The limit points into states[t], which is complete by now and lives until this method
        // ends.
        limits[t] = FindStageLimit(states[t]);
        const StageLimit& limit = limits[t];
        auto add_widest = [&](RENDER_STATES_CHANGES& list) {
            if (changes_optimize && limit.widest != nullptr) {
                list.AddChangesForMaximalTextures(limit.widest, limit.limit, limit.widest_count);
            }
        };
        // Includes f equal to t, the step from a part's last pass back to its first when the same
        // part is drawn again.
        for (size_t f = 0; f < P; ++f) {
            RENDER_STATES_CHANGES& list = part_transitions[t][f];
            list.Create(&last_state(f), &first_state(t), limit.limit);
            add_widest(list);
        }
        // The way in from nothing sets up the part as the other ways in do, so the part's passes find the same
        // stages whichever way drawing came.
        RENDER_STATES_CHANGES& from_nothing = part_transitions[t][P];
        from_nothing.Create(&initial, &first_state(t), limit.limit);
        add_widest(from_nothing);

        RENDER_PART& part = *parts[t];
        const int passes = part.GetPassCount();
        // Sized once, before addresses are taken below. Resizing this vector later would leave the
        // passes with dangling pointers.
        pass_transitions[t].resize(static_cast<size_t>(passes));
        for (int k = 0; k < passes; ++k) {
            RENDER_PASS& pass = part.passes[static_cast<size_t>(k)];
            pass.changes = &pass_transitions[t][static_cast<size_t>(k)];
            if (k > 0) {
                pass.changes->Create(&states[t][static_cast<size_t>(k) - 1], &states[t][static_cast<size_t>(k)],
                                     limit.limit);
            }
            if (is_render_by_material_enabled) {
                RegisterHostMaterial(pass, states[t][static_cast<size_t>(k)]);
            }
        }
        pass_counts[t] = passes;
    }

    // Texture bindings that the pass drawn just before leaves in place are dropped.
    for (size_t t = 0; t < P; ++t) {
        for (size_t f = 0; f < P; ++f) {
            const RENDER_STATES_CHANGES bound = BoundTextures(last_state(f));
            part_transitions[t][f].CorrectTextureData(&bound);
        }
        // Null says that no earlier pass has left anything bound.
        part_transitions[t][P].CorrectTextureData(nullptr);
        for (size_t k = 1; k < states[t].size(); ++k) {
            const RENDER_STATES_CHANGES bound = BoundTextures(states[t][k - 1]);
            pass_transitions[t][k].CorrectTextureData(&bound);
        }
    }

    auto host_material = [&](size_t t, size_t k) { return parts[t]->passes[k].host_material; };
    auto first_material = [&](size_t t) { return parts[t]->passes.empty() ? -1 : host_material(t, 0); };
    auto last_material = [&](size_t t) {
        return parts[t]->passes.empty() ? -1 : host_material(t, parts[t]->passes.size() - 1);
    };
    // True when the whole emitter can be drawn without a change in between. The way in from
    // nothing is not tested, as it comes before the drawing. With host materials, the passes must
    // share the first part's material instead of having empty pass lists.
    single_portion = true;
    for (size_t t = 0; t < P && single_portion; ++t) {
        for (size_t f = 0; f < P; ++f) {
            single_portion = single_portion && !part_transitions[t][f].HasChanges();
        }
        for (size_t k = 0; k < pass_transitions[t].size(); ++k) {
            if (is_render_by_material_enabled) {
                single_portion = single_portion && host_material(t, k) == first_material(0);
            } else if (k > 0) {
                single_portion = single_portion && !pass_transitions[t][k].HasChanges();
            }
        }
    }

    if (!single_portion && !changes_optimize) {
        // Without the optimisation every step that changes anything sets up the whole state from nothing.
        for (size_t t = 0; t < P; ++t) {
            for (size_t f = 0; f < P; ++f) {
                RENDER_STATES_CHANGES& list = part_transitions[t][f];
                const bool material_changes = is_render_by_material_enabled && first_material(t) != last_material(f);
                if (t != f && (list.HasChanges() || material_changes)) {
                    // The full set-up is a copy of the way in from nothing. It leaves no stage
                    // out, because FindStageLimit sets no limit without the optimisation. A part's
                    // step back to itself keeps the list built above.
                    list = part_transitions[t][P];
                }
            }
            for (size_t k = 1; k < pass_transitions[t].size(); ++k) {
                RENDER_STATES_CHANGES& list = pass_transitions[t][k];
                const bool material_changes =
                    is_render_by_material_enabled && host_material(t, k) != host_material(t, k - 1);
                if (list.HasChanges() || material_changes) {
                    // Rebuilt in place, so the pointer held by the pass stays valid. The limit of
                    // 0 lets the set-up cover the pass's stages in full.
                    list.Create(&initial, &states[t][k], 0);
                    list.CorrectTextureData(nullptr);
                }
            }
        }
    }
}

// Passes on depth_handling and the variant count, so CreateChanges must settle both before it
// registers a pass.
void CRenderChanges::RegisterHostMaterial(RENDER_PASS& pass, const RENDER_STATE& state) {
    AddAPIMaterial(&pass, &state, depth_handling, host_material_variants);
}

// ---- the emitter's way in ----------------------------------------------------------------------------------

void InstallRenderPrograms() {
    CKyrelEmitter::RenderProgramHooks& hooks = CKyrelEmitter::render_program_hooks;
    hooks.make = [](bool second) { return std::make_shared<CRenderChanges>(second); };
    hooks.build = [](CRenderChanges& program, CKyrelEmitter& emitter) { program.CreateChanges(&emitter); };
    hooks.is_built = [](const CRenderChanges& program) { return program.IsBuilt(); };
    hooks.delete_atlas = [](CRenderChanges& program, int atlas) { program.DeleteAtlas(atlas); };
}

}  // namespace Quenvaro
