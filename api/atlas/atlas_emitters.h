#pragma once

#include <cstdint>
#include <vector>

namespace Quenvaro {

class CMaterialLink;

/// The loaded emitters as the atlas builder sees them. The atlas sits below the emitters, so the layer that
/// keeps the emitter registry implements this and installs it with `SetAtlasEmitters`.
///
/// An emitter is named by its handle. *The leaves of an emitter* are the emitter itself when it has a template,
/// else its children in order; a leaf is named by its position among them. Calls with a handle that names no
/// registered emitter, or a leaf or type outside the emitter's, answer a neutral value (false, 0, null).
class CAtlasEmitters {
public:
    virtual ~CAtlasEmitters() = default;

    /// Appends the handles of every registered emitter that is no folder's child, in handle order.
    virtual void GetTopLevelHandles(std::vector<int>& out) const = 0;
    virtual bool Exists(int handle) const = 0;
    /// A registered emitter that is no folder's child.
    virtual bool IsTopLevel(int handle) const = 0;
    /// A folder emitter: children and no template of its own.
    virtual bool IsFolder(int handle) const = 0;
    /// The ID of the effect file the emitter was loaded from.
    virtual uint32_t GetFileId(int handle) const = 0;
    /// The emitter was loaded with its file's static atlases: its frames lie on prebuilt pages.
    virtual bool HasStaticAtlas(int handle) const = 0;

    /// The number of leaves (1 for an emitter with a template, a folder's child count).
    virtual int GetLeafCount(int handle) const = 0;
    /// The template of a leaf, for comparing only (equal pointers are one template); null without one.
    virtual const void* GetTemplate(int handle, int leaf) const = 0;
    /// How many emitters the leaf's template is bound to.
    virtual int GetTemplateReferences(int handle, int leaf) const = 0;
    virtual int GetParticleTypeCount(int handle, int leaf) const = 0;
    /// The material link of particle type `type` of a leaf's template: its texture groups (each record's layer
    /// gives the animation-frame count and the mirror flags) and its shader-texture records.
    virtual CMaterialLink* GetMaterialLink(int handle, int leaf, int type) const = 0;

    /// Clears and rebuilds the render programs of the emitter and its children in place, so that duplicates
    /// sharing a program see the new page indices too.
    virtual void RebuildRenderPrograms(int handle) = 0;
    /// Page `page` was deleted: every render program of the registered emitters and every texture record of
    /// their particle types lowers the page indices above it, each program and record once however many
    /// emitters share it.
    virtual void DeleteAtlas(int page) = 0;
};

/// Installs the emitters the library's texture list builds from (null for none). The texture list made after
/// `Kyrel_DestroyAll` takes the installed one too.
void SetAtlasEmitters(CAtlasEmitters* emitters);
CAtlasEmitters* GetAtlasEmitters();

}  // namespace Quenvaro
