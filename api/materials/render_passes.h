#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Quenvaro {

class CTrackMaterial;

/// One layer drawn by a pass, with the layer whose texture coordinates it takes.
struct PASS_LAYER {
    CTrackMaterial* layer = nullptr;
    CTrackMaterial* coordinates = nullptr;
};

/// One render pass of a material: an ungrouped layer, or the layers of one multitexture group, one per
/// texture stage.
struct PASS {
    /// The layer that decides how the pass is drawn: the first layer of its first entry's group.
    CTrackMaterial* GetHead() const;

    std::vector<PASS_LAYER> layers;
    /// The pass's pixel shader reads the back buffer, so it is drawn after everything else.
    bool post_effect = false;
    /// The head layer's mesh texture-coordinate set.
    int pass_value = 0;
};

/// The passes drawn for one part of a mesh (or for a whole quad particle): all passes whose head names the
/// part.
struct PART {
    explicit PART(int index) : part_index(index) {}

    void Add(int pass) { passes.push_back(pass); }
    /// Opaque when any of its layers is drawn "Opacity", or none of them is blended.
    void DetectOpacity(const std::vector<PASS>& all_passes);

    int part_index = 0;
    /// Indices into the material timeline's passes.
    std::vector<int> passes;
    /// The most layers of one of its passes.
    int max_layer_count = 0;
    bool opaque = false;
};

/// The parts of one kind of pass (ordinary or post-effect), in the order their first pass came.
class RENDER_DATA {
public:
    RENDER_DATA() = default;
    RENDER_DATA(const RENDER_DATA& other) { *this = other; }
    RENDER_DATA& operator=(const RENDER_DATA& other);

    void Clear();
    /// The part with `part_index`, made and appended when there is none yet.
    PART& TakePart(int part_index);
    void DetectOpacityAndAlpha(const std::vector<PASS>& all_passes);

    int GetPartCount() const { return static_cast<int>(parts_.size()); }
    /// The part in `slot`, in order of appearance; null outside them.
    PART* GetPartAt(int slot) const;
    /// The part with `part_index`; null when there is none.
    PART* GetPart(int part_index) const;
    bool IsPartExist(int part_index) const { return GetPart(part_index) != nullptr; }
    /// The largest part index, -1 when there are no parts.
    int GetPartMax() const { return max_part_index_; }
    int GetShaderParamCount() const { return static_cast<int>(shader_params_.size()); }
    const std::vector<uint32_t>& GetShaderParamArray() const { return shader_params_; }
    /// The position of `param` among the shader parameters, appended when it is new.
    int AddShaderParam(uint32_t param);

    bool has_opaque = false;
    bool has_transparent = false;

private:
    std::vector<std::unique_ptr<PART>> parts_;
    int max_part_index_ = -1;
    // Part indices come from files and may be huge, so parts are found through the indices that occur, kept
    // sorted, instead of a table as long as the largest index.
    std::vector<std::pair<int, int>> slot_of_part_;
    std::vector<uint32_t> shader_params_;
};

}  // namespace Quenvaro
