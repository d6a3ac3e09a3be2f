#pragma once

#include "atlas/atlas_emitters.h"

namespace Quenvaro {

class CBridgeEmitter;
class CKyrelEmitter;

/// The emitter registry as the atlas builder sees it. It reaches the registry through the library's holder at
/// every call, so it stays right across `Kyrel_DestroyAll`.
class CAtlasEmitterView final : public CAtlasEmitters {
public:
    void GetTopLevelHandles(std::vector<int>& out) const override;
    bool Exists(int handle) const override;
    bool IsTopLevel(int handle) const override;
    bool IsFolder(int handle) const override;
    uint32_t GetFileId(int handle) const override;
    bool HasStaticAtlas(int handle) const override;
    int GetLeafCount(int handle) const override;
    const void* GetTemplate(int handle, int leaf) const override;
    int GetTemplateReferences(int handle, int leaf) const override;
    int GetParticleTypeCount(int handle, int leaf) const override;
    CMaterialLink* GetMaterialLink(int handle, int leaf, int type) const override;
    void RebuildRenderPrograms(int handle) override;
    void DeleteAtlas(int page) override;

private:
    CKyrelEmitter* Find(int handle) const;
    /// Leaf `leaf` of the emitter, or null.
    CKyrelEmitter* FindLeaf(int handle, int leaf) const;
};

/// Installs the registry's view as the emitters of the library's texture list. Run when the library starts.
void InstallAtlasEmitters();

}  // namespace Quenvaro
