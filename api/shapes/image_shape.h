#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "resources/file_record.h"
#include "shapes/density_map.h"
#include "shapes/shape_base.h"

namespace Quenvaro {

/// Births on the cells of a density map made from a picture, optionally tinted with each cell's colour. The
/// size's first value scales the picture (per cent), the second turns it (degrees). The map is made by the
/// authoring tool and stored with the shape; a host can replace it at run time.
class CEmiterTypeImageLib : public CEmiterTypeLib {
public:
    static constexpr uint32_t kCurrentVersion = 3;
    /// Record versions at which fields joined the record.
    static constexpr uint32_t kVersionWithMap = 1;
    static constexpr uint32_t kVersionWithPackedColours = 2;
    static constexpr uint32_t kVersionWithPicturePlacement = 3;

    /// Starts with an empty map.
    explicit CEmiterTypeImageLib(CEmiterLib* owner);
    CEmiterTypeImageLib(const CEmiterTypeImageLib& other);

    unsigned int GetID() const override { return kImageShape; }
    CKyrelString GetName() const override { return "Image"; }
    /// With `keep` the picture record is neither read nor written. A map that does not unpack to its size
    /// leaves the shape without map and colours; colours that do not, without colours.
    void Serialize(CKyrelStream& stream, bool keep) override;
    bool IsUseDiscretization() const override { return false; }
    int CreateParticles(CBirthSink& set, int count, float birth_time, unsigned int advance, float step_factor) override;
    /// The map (the tree) chooses every position: there is nothing to place.
    void CorrectCoordinates2D(const CORRECT_PARAMS& /*params*/, KYREL_PARTICLE2& /*particle*/,
                              float /*angle*/) override {}
    bool IsChangeHeightZ() const override { return false; }
    std::unique_ptr<CEmiterTypeLib> Clone(CEmiterLib* owner) const override { return CloneAs(*this, owner); }

    /// Drops the colours and the map.
    void ClearArrays();
    /// Null when the shape has no map.
    EmiterImageSupportLib* GetMap() const { return map_.get(); }
    void SetMap(std::unique_ptr<EmiterImageSupportLib> map) { map_ = std::move(map); }
    bool HasColours() const { return !colours_.empty(); }
    /// The colour of cell (x, y): red in bits 0-7, green 8-15, blue 16-23; 0 for a cell the colours do not
    /// cover, since a host may give a map and colours of different sizes.
    uint32_t GetColour(int x, int y) const {
        if (x < 0 || y < 0 || y >= colour_height_) {
            return 0;
        }
        const size_t index = static_cast<size_t>(x) * static_cast<size_t>(colour_height_) + static_cast<size_t>(y);
        return index < colours_.size() ? colours_[index] : 0;
    }
    /// Gives the shape `width` lines of `height` colours, line after line; an empty list drops them.
    void SetColours(int height, std::vector<uint32_t> colours);
    std::span<const uint32_t> GetColours() const { return colours_; }

    /// Bright pixels give births unless this is set, when dark ones do; the map is built with it.
    bool inverted_intensity = false;
    /// Each particle takes its cell's colour as its tint.
    bool use_colours = false;
    /// The picture the map was made from.
    Filer picture;
    /// The whole picture's size in cells (0: the map's own), and where the map's first cell sits in it.
    int picture_width = 0;
    int picture_height = 0;
    int x_offset = 0;
    int y_offset = 0;

protected:
    /// A shape of the family that starts without a map.
    CEmiterTypeImageLib(CEmiterLib* owner, uint32_t version, bool with_map);

    /// The map-present flag, the map and, when `with_colours`, the colours that follow it; then the map is
    /// sorted for births. Replaces any map and colours the shape had.
    void SerializeMap(CKyrelStream& stream, bool with_colours);

    std::unique_ptr<EmiterImageSupportLib> map_;
    /// Line after line, `colour_height_` colours to a line; empty for none.
    std::vector<uint32_t> colours_;
    int colour_height_ = 0;

private:
    /// Reads the colours of `width` x `height` cells in the layout of the version read; without `wanted` they
    /// are only passed over.
    void ReadColours(CKyrelStream& stream, int width, int height, bool wanted);
    void WriteColours(CKyrelStream& stream, int width, int height) const;
};

}  // namespace Quenvaro
