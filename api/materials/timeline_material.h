#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/timeline.h"
#include "materials/render_passes.h"

namespace Quenvaro {

class CShaderLibraryView;
class CTrackMaterial;

/// The texture layers of a material, as a timeline whose tracks are layers, and the render passes and parts
/// built from them. Unlike other timelines it owns every layer it lists, and deletes them whenever it is
/// cleared, read or copied.
class CTimelineMaterial final : public CTimeline {
public:
    /// Seconds of material time over which the layers' channels loop.
    static constexpr double kDefaultLength = 5.0;

    CTimelineMaterial();
    /// A deep copy: new layers from `other`'s record, and passes that refer to them.
    CTimelineMaterial(const CTimelineMaterial& other);
    CTimelineMaterial& operator=(const CTimelineMaterial& other);
    ~CTimelineMaterial() override;

    /// Deletes every layer, the passes and the parts.
    void Clear() override;
    /// Takes the layer at `index` out of the list; it lives on until the timeline is cleared.
    void DeleteTrack(int index) override;
    /// Reads or writes the material's own words and then the timeline record. A track of any kind but a
    /// texture layer marks the stream damaged.
    void Serialize(CKyrelStream& stream) override;
    std::unique_ptr<CTrack> CreateTrackOfKind(int kind, uint32_t resource) override;

    /// Inserts `layer` at `index` (the end for -1) and keeps it.
    CTrackMaterial* AddLayer(std::unique_ptr<CTrackMaterial> layer, int index);
    int GetLayerCount() const { return GetTrackCount(); }
    /// The layer at `index`, or null.
    CTrackMaterial* GetLayer(int index) const;
    /// True when some layer is solo: then only solo layers take part.
    bool HasSoloLayer() const;
    /// Enabled, and solo when any layer is.
    bool IsActive(const CTrackMaterial& layer) const;

    void ClearPassAndPart();
    /// Links every active layer to the first active layer of its multitexture and texture-coordinate groups,
    /// then builds the passes and parts. `library` is the shader library of the material's file, which tells
    /// post-effect passes; without one no pass is a post-effect.
    void DetectFirstMultitextureAndTextureCoordIndexed(CShaderLibraryView* library = nullptr);
    /// Numbers the groups 0, 1, 2, ... in their old order, ungrouping layers that are alone in a group, then
    /// links the groups as above.
    void RefreshMultitextureAndTextureCoordIndexed(CShaderLibraryView* library = nullptr);
    /// Builds the passes from the linked layers, and the parts from the passes.
    void CreatePasses(CShaderLibraryView* library = nullptr);

    int GetPassCount() const { return static_cast<int>(passes_.size()); }
    const std::vector<PASS>& GetPasses() const { return passes_; }
    /// The pass at `index`, or null.
    const PASS* GetPass(int index) const;
    /// The parts of ordinary passes, or with `post_effect` those of post-effect passes.
    RENDER_DATA& GetRenderData(bool post_effect) { return render_data_[post_effect ? 1 : 0]; }
    const RENDER_DATA& GetRenderData(bool post_effect) const { return render_data_[post_effect ? 1 : 0]; }
    int GetPartCount(bool post_effect) const { return GetRenderData(post_effect).GetPartCount(); }
    PART* GetPartIndex(int slot, bool post_effect) const { return GetRenderData(post_effect).GetPartAt(slot); }
    PART* GetPart(int part_index, bool post_effect) const { return GetRenderData(post_effect).GetPart(part_index); }
    int GetPartMax(bool post_effect) const { return GetRenderData(post_effect).GetPartMax(); }
    bool IsPartExist(int part_index, bool post_effect) const {
        return GetRenderData(post_effect).IsPartExist(part_index);
    }
    int GetShaderParamCount(bool post_effect) const { return GetRenderData(post_effect).GetShaderParamCount(); }
    const std::vector<uint32_t>& GetShaderParamArray(bool post_effect) const {
        return GetRenderData(post_effect).GetShaderParamArray();
    }
    int AddShaderParam(uint32_t param, bool post_effect) { return GetRenderData(post_effect).AddShaderParam(param); }

    // Editing the groups of the selected layers.

    /// The largest group index of any layer plus 1; 0 without groups.
    int GetMultitextureCount() const;
    int GetTextureCoordCount() const;
    /// The number of layers in group `index`.
    int GetTextureCountInMultiTexture(int index) const;
    int GetTextureCountInTextureCoord(int index) const;
    /// Two or more layers are selected and none of them is in a group yet.
    bool IsCreateMultitexture() const;
    bool IsCreateTextureCoord() const;
    /// Puts the selected layers into a new group.
    void CreateMultitexture();
    void CreateTextureCoord();
    /// A layer is selected and the selected layers in a group are all in the same one.
    bool IsAddMultitexture() const;
    bool IsAddTextureCoord() const;
    /// Puts the selected layers into the group of the first selected layer that has one.
    void AddMultitexture();
    void AddTextureCoord();
    /// A selected layer is in a group.
    bool IsDeleteMultitexture() const;
    bool IsDeleteTextureCoord() const;
    /// Takes the selected layers out of their groups.
    void DeleteMultitexture();
    void DeleteTextureCoord();
    /// Any layer is selected.
    bool IsChangeTextureFromStore() const;

    uint32_t material_version = 0;
    /// Set on the materials the library builds for picture, text and model items; their frames always share
    /// atlas pages with opaque frames.
    bool item_material = false;

private:
    std::vector<PASS> passes_;
    std::array<RENDER_DATA, 2> render_data_;
    // The layers put in with `AddLayer`; those read from a record the base timeline keeps.
    std::vector<std::unique_ptr<CTrackMaterial>> own_layers_;
};

}  // namespace Quenvaro
