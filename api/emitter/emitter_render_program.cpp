/*
 * Creates, builds and renumbers the render programs that emitters hold, one standard and one for
 * post effects, by walking an emitter and its descendants. The work on a program itself goes
 * through a shared table of hooks, while atlas indices in the leaves' materials are lowered here
 * directly. Programs are made before they are built, and a rebuild touches just those already
 * built. Since emitters may share programs and material links, the rebuild and the atlas deletion
 * track visited pointers and handle each object once per call.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "materials/material_link.h"
#include "materials/texture_record.h"

namespace Quenvaro {

// Shared by all emitters. Each hook is tested for null before use, so without them no program is
// made, built or reported as built.
CKyrelEmitter::RenderProgramHooks CKyrelEmitter::render_program_hooks;

namespace {

// The emitter and every emitter below it, each once.
template <typename Visit>
void ForEachInTree(CKyrelEmitter& emitter, Visit&& visit) {
    visit(emitter);
    for (const std::unique_ptr<CKyrelEmitter>& child : emitter.children) {
        if (child != nullptr) {
            ForEachInTree(*child, visit);
        }
    }
}

bool IsBuilt(const std::shared_ptr<CRenderChanges>& program) {
    const CKyrelEmitter::RenderProgramHooks& hooks = CKyrelEmitter::render_program_hooks;
    return program != nullptr && hooks.is_built != nullptr && hooks.is_built(*program);
}

void Build(CRenderChanges* program, CKyrelEmitter& emitter) {
    const CKyrelEmitter::RenderProgramHooks& hooks = CKyrelEmitter::render_program_hooks;
    if (program != nullptr && hooks.build != nullptr) {
        hooks.build(*program, emitter);
    }
}

// Remembers `item` and answers true the first time it is seen.
template <typename T>
bool FirstVisit(std::vector<const T*>& seen, const T* item) {
    // Null is never a first visit, so callers may dereference the item after a true answer.
    if (item == nullptr || std::find(seen.begin(), seen.end(), item) != seen.end()) {
        return false;
    }
    seen.push_back(item);
    return true;
}

void LowerAtlasIndices(CMaterialLink& link, int atlas) {
    for (int group = 0; group < link.GetGroupCount(); ++group) {
        KYREL_TEXTURE* frames = link.GetTexturePtr(group);
        for (int f = 0; f < link.GetFrameCount(group); ++f) {
            // Closes the gap a removed page leaves: with atlas 2, index 3 becomes 2 while 1 stays.
            // An index equal to atlas is left unchanged.
            if (frames[f].atlas_index > atlas) {
                --frames[f].atlas_index;
            }
        }
    }
    for (int k = 0; k < link.GetShaderTextureCount(); ++k) {
        KYREL_TEXTURE& texture = link.GetShaderTexture(k)->texture;
        if (texture.atlas_index > atlas) {
            --texture.atlas_index;
        }
    }
}

}  // namespace

// Fills only empty slots, so a shared or borrowed program is kept and repeated calls replace
// nothing.
void CKyrelEmitter::MakeRenderPrograms() {
    if (render_program_hooks.make == nullptr) {
        return;
    }
    ForEachInTree(*this, [](CKyrelEmitter& emitter) {
        if (emitter.render_changes == nullptr) {
            emitter.render_changes = render_program_hooks.make(false);
        }
        if (emitter.render_changes_post == nullptr) {
            emitter.render_changes_post = render_program_hooks.make(true);
        }
    });
}

void CKyrelEmitter::CreateRenderChanges() {
    // Makes both programs across the tree, but the pass after it builds only the standard one.
    MakeRenderPrograms();
    ForEachInTree(*this, [](CKyrelEmitter& emitter) { emitter.CreateRenderChanges2(); });
}

void CKyrelEmitter::CreateRenderChanges2() {
    // Needed when this is called directly, without the tree-wide pass that makes programs first.
    if (render_changes == nullptr && render_program_hooks.make != nullptr) {
        render_changes = render_program_hooks.make(false);
    }
    if (!IsBuilt(render_changes)) {
        Build(render_changes.get(), *this);
    }
}

void CKyrelEmitter::RebuildRenderChanges() {
    // A program shared by duplicates is rebuilt where it lies, so every emitter holding it sees the new pages;
    // each program is rebuilt once even when several emitters of the tree hold it.
    std::vector<const CRenderChanges*> rebuilt;
    ForEachInTree(*this, [&rebuilt](CKyrelEmitter& emitter) {
        for (const std::shared_ptr<CRenderChanges>* program : {&emitter.render_changes, &emitter.render_changes_post}) {
            // The built test comes first, so an unbuilt program is neither recorded nor built. A
            // shared one is built with the first emitter reached that holds it.
            if (IsBuilt(*program) && FirstVisit<CRenderChanges>(rebuilt, program->get())) {
                Build(program->get(), emitter);
            }
        }
    });
}

// The visited lists last for one call only. Emitters that share templates must go together into
// DeleteAtlasOnce: deleting atlas 2 through two duplicates separately would take a shared index 5
// to 4, then to 3.
void CKyrelEmitter::DeleteAtlas(int atlas) {
    DeleteAtlasOnce({this}, atlas);
}

void CKyrelEmitter::DeleteAtlasOnce(const std::vector<CKyrelEmitter*>& emitters, int atlas) {
    // Duplicates share their templates and programs: lowering a shared index twice would move it onto a
    // page it does not lie on.
    std::vector<const CRenderChanges*> programs;
    std::vector<const CMaterialLink*> links;
    for (CKyrelEmitter* top : emitters) {
        if (top == nullptr) {
            continue;
        }
        ForEachInTree(*top, [&](CKyrelEmitter& emitter) {
            for (const std::shared_ptr<CRenderChanges>* program :
                 {&emitter.render_changes, &emitter.render_changes_post}) {
                if (*program != nullptr && render_program_hooks.delete_atlas != nullptr &&
                    FirstVisit<CRenderChanges>(programs, program->get())) {
                    render_program_hooks.delete_atlas(**program, atlas);
                }
            }
            // Only a leaf has particle types whose materials need lowering; its children, if any,
            // are still reached by the walk.
            if (!emitter.IsLeaf()) {
                return;
            }
            CParticleSystemLib* system = emitter.particle_system;
            for (int k = 0; k < system->GetParticlesCount(); ++k) {
                CMaterialLink& link = system->GetParticles(k)->material;
                if (FirstVisit<CMaterialLink>(links, &link)) {
                    LowerAtlasIndices(link, atlas);
                }
            }
        });
    }
}

void CKyrelEmitter::SetRenderChangesIndirect(bool post, CRenderChanges* program) {
    // Held without ownership: whoever hands the program in keeps it alive.
    std::shared_ptr<CRenderChanges> borrowed(std::shared_ptr<CRenderChanges>(), program);
    (post ? render_changes_post : render_changes) = std::move(borrowed);
}

// True only once the program is built; one that is merely made answers false.
bool CKyrelEmitter::IsStandardRender() const {
    return IsBuilt(render_changes);
}

bool CKyrelEmitter::IsPosteffectRender() const {
    return IsBuilt(render_changes_post);
}

}  // namespace Quenvaro
