#pragma once

// A stand-in for the emitter registry, for the tests of the atlas builder.

#include <cstdint>
#include <map>
#include <vector>

#include "atlas/atlas_emitters.h"

namespace Quenvaro {

/// Registered emitters as plain records: enough for the atlas to judge them, without frames of their own
/// (the tests give the atlas list its emitter records directly).
class FakeEmitters final : public CAtlasEmitters {
public:
    struct Emitter {
        uint32_t file = 1;
        bool folder = false;
        bool top_level = true;
        bool static_atlas = false;
        /// One template per leaf; a template is any distinct number.
        std::vector<int> templates{1};
        int references = 1;
        int types = 1;
    };
    std::map<int, Emitter> emitters;
    std::vector<int> rebuilt;
    std::vector<int> deleted_pages;

    void GetTopLevelHandles(std::vector<int>& out) const override {
        for (const auto& [handle, e] : emitters) {
            if (e.top_level) {
                out.push_back(handle);
            }
        }
    }
    bool Exists(int handle) const override { return emitters.count(handle) != 0; }
    bool IsTopLevel(int handle) const override { return Exists(handle) && emitters.at(handle).top_level; }
    bool IsFolder(int handle) const override { return Exists(handle) && emitters.at(handle).folder; }
    uint32_t GetFileId(int handle) const override { return Exists(handle) ? emitters.at(handle).file : 0; }
    bool HasStaticAtlas(int handle) const override { return Exists(handle) && emitters.at(handle).static_atlas; }
    int GetLeafCount(int handle) const override {
        return Exists(handle) ? static_cast<int>(emitters.at(handle).templates.size()) : 0;
    }
    const void* GetTemplate(int handle, int leaf) const override {
        if (leaf < 0 || leaf >= GetLeafCount(handle)) {
            return nullptr;
        }
        // Distinct numbers stand for distinct templates.
        return reinterpret_cast<const void*>(static_cast<intptr_t>(emitters.at(handle).templates[leaf]) * 16);
    }
    int GetTemplateReferences(int handle, int leaf) const override {
        return leaf < GetLeafCount(handle) ? emitters.at(handle).references : 0;
    }
    int GetParticleTypeCount(int handle, int leaf) const override {
        return leaf < GetLeafCount(handle) ? emitters.at(handle).types : 0;
    }
    CMaterialLink* GetMaterialLink(int, int, int) const override { return nullptr; }
    void RebuildRenderPrograms(int handle) override { rebuilt.push_back(handle); }
    void DeleteAtlas(int page) override { deleted_pages.push_back(page); }
};

}  // namespace Quenvaro
