#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "animation/track.h"
#include "materials/picture_data.h"
#include "materials/texture_record.h"
#include "materials/texture_use.h"
#include "materials/uv_animation.h"

namespace Quenvaro {

class CMaterial;
class CPictureListLib;

/// One texture layer of a material: a picture list whose pictures are the frames of one texture animation,
/// the settings that play and draw them, its place in a multitexture group (layers drawn together in one
/// pass) and a texture-coordinate group (layers sharing one set of coordinates), and the track channels that
/// animate its texture coordinates.
class CTrackMaterial final : public CTrack {
public:
    /// A layer without a group.
    static constexpr int kNoGroup = -1;
    /// From this many pictures on, a layer has no randomly mirrored variants.
    static constexpr int kMostPicturesForRandomMirror = 64;
    /// One compiled step of the texture-coordinate animation.
    using UvStep = void (*)(TRANSFORM_UV*);
    /// Four steps and the null that ends them.
    static constexpr int kUvChainSlots = 5;

    explicit CTrackMaterial(CTimeline* timeline);
    ~CTrackMaterial() override;

    int GetType() const override { return kTrackMaterial; }
    /// The file name of the first picture, or the track's name when the layer has no pictures.
    CKyrelString GetTitle() const override;
    /// The track record, the picture list, the settings, both group indices and the life-time flag.
    void Serialize(CKyrelStream& stream) override;

    /// The layer's own picture list; it may refer into the file's textures.
    CPictureListLib& GetPictureList() const { return *pictures_; }
    /// The list the pictures come from: the managed list the own list refers to, or the own list.
    CPictureListLib* GetResolvedPictures() const;
    /// Puts `list` in place of the own list and answers the old one.
    std::unique_ptr<CPictureListLib> ReplacePictureList(std::unique_ptr<CPictureListLib> list);
    int GetPictureCount() const;

    bool HasMultitextureGroup() const { return multitexture_index >= 0; }
    bool HasTextureCoordGroup() const { return texture_coord_index >= 0; }
    /// True when the layer heads its multitexture group or has none.
    bool IsFirstTexture() const { return !HasMultitextureGroup() || first_multitexture == nullptr; }
    /// The first layer of the multitexture group; this layer when it is ungrouped or first.
    CTrackMaterial* GetFirstTexture() { return IsFirstTexture() ? this : first_multitexture; }
    /// The first layer of the texture-coordinate group; this layer when it is ungrouped or first.
    CTrackMaterial* GetFirstTextureCoord();
    /// Drawn with its shaders: a technique and both shaders.
    bool HasShaders() const;

    /// True when each particle mirrors the pictures as its seed chooses.
    bool IsFlipRandom() const;
    /// The number of frames: the pictures, and for random mirroring each mirrored variant of them.
    int GetTextureMainCount() const;
    /// Fills the record of `frame` (its pivot already set) from its picture; -2 for a frame the layer does
    /// not have, which leaves the record alone, and -1 otherwise. Frames beyond the pictures are mirrored
    /// variants: they carry no picture data, since the host draws them from the unmirrored frame's.
    int GetTextureMain(int frame, KYREL_TEXTURE* record) const;
    /// The frame a particle of age and life `age_ms` and `life_ms` shows, its seed fixing every random
    /// choice. Always a frame the layer has once its frame counts are set, 0 before.
    int GetTextureFrame(unsigned int age_ms, unsigned int life_ms, int seed) const;
    /// Where the atlas builder may put the layer's frames, for a particle type of `use` drawing `material`.
    int GetAtlasType(const TextureUse& use, const CMaterial* material) const;
    /// Whether the pictures, or those of any layer of the same multitexture group, have alpha.
    bool IsAlpha() const;
    /// Draws the layer opaque when its blending relies on an alpha its pictures lack; true when it changed.
    bool CorrectBlendingForOpacity();
    /// The texture-coordinate animation has compiled steps to run.
    bool HasUvAnimation() const { return uv_steps[0] != nullptr; }
    /// Compiles the texture-coordinate animation of the layer's channels into its steps, once: nothing happens
    /// until the layer is read or changed again. `material` gives the units (per cent or pixels); a layer of no
    /// material takes pixels.
    void Compilation(const CMaterial* material);
    /// Forgets the compiled animation: no steps, every channel zero, the anchor at the frame's centre.
    void ClearProperties();
    /// The quad's four corner coordinates at `time` milliseconds for `texture`, a frame of this layer. Only for a
    /// layer with an animation to run.
    void TransformUV(TRANSFORM_UV* record, uint32_t time, UV_RECT* out, const KYREL_TEXTURE* texture) const;
    /// Transforms the `count` coordinates in[indices[i]] at `time` into out[indices[i]]. Only for a layer with an
    /// animation to run.
    void TransformUV(TRANSFORM_UV* record, uint32_t time, int count, const int* indices, const CPointVector* in,
                     CPointVector* out, const KYREL_TEXTURE* texture) const;

    int multitexture_index = kNoGroup;
    /// Null when the layer is first in its group or in none; set when the groups are linked.
    CTrackMaterial* first_multitexture = nullptr;
    int texture_coord_index = kNoGroup;
    CTrackMaterial* first_texture_coord = nullptr;
    /// The texture coordinates animate over the particle's age instead of the emitter's time.
    bool life_time_uv = false;
    PICTURE_DATA data;
    /// The compiled texture-coordinate animation: its steps, ended by the first null.
    std::array<UvStep, kUvChainSlots> uv_steps{};
    bool uv_needs_compilation = true;
    UV_CHANNEL uv_anchor;
    UV_CHANNEL uv_position;
    /// Factors, 1 for an unscaled axis; speeds stay in per cent.
    UV_CHANNEL uv_scale;
    /// Radians.
    UV_CHANNEL uv_rotation;

private:
    std::unique_ptr<CPictureListLib> pictures_;
};

}  // namespace Quenvaro
