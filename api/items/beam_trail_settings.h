#pragma once

#include <array>
#include <cstdint>

namespace Quenvaro {

class CKyrelStream;

// How a particle type's beams and trails are cut, laid out and animated. Each record has its defaults, a
// `Clear` that restores them (all but the version) and one `Serialize` for both directions. Fields whose use
// the library does not know are named by their place.

/// How a beam or mesh beam is cut into pieces along its path.
struct BEAM_PROPERTIES {
    /// In place of `segment_limit` 0.
    static constexpr int kNoSegmentLimit = 10000000;
    enum PathMode : int {
        kPathPiecesWithPartial = 0,
        kPathWholePieces = 1,
        kPathClosedLoop = 2,
    };

    BEAM_PROPERTIES() { Clear(); }
    void Clear();
    /// Every field in order, the version first; the version is 0 afterwards.
    void Serialize(CKyrelStream& stream);
    /// The path is used from its last point to its first.
    bool IsReversed() const { return flags[1]; }

    int version = 0;
    /// The path is made jagged.
    bool noise;
    int first_int;
    float first_float;
    /// Largest lateral offset of a noise break, in units.
    int noise_amplitude;
    /// Noise breaks every break distance instead of two to four random ones.
    bool fixed_break_distance;
    int break_distance;
    /// One piece along the whole path.
    bool whole_path;
    uint32_t segment_length;
    int gap_length;
    /// The most pieces; 0 for no limit.
    int segment_limit;
    /// Distance of the first piece from the path's start.
    int start_offset;
    float second_float;
    int path_mode;
    bool wrap;
    float third_float;
    /// A piece of zero length is dropped only when this is 0.
    float minimum_flag_value;
    /// The second is the reversed flag.
    std::array<bool, 5> flags;
    /// Set only by reading.
    float fourth_float = 0.0f;
    /// Texture u runs over the piece's own length instead of the given one.
    bool own_uv_length;
    bool last_flag;
    /// Parallel surfaces.
    int surface_count;
    std::array<float, 3> trailing_floats;
    float last_float;
};

/// The surfaces of a particle type's trails and beams.
struct TB_PROPERTIES {
    enum RibbonUV : int {
        kRibbonStretched = 0,
        kRibbonEachSegment = 1,
        kRibbonByLength = 2,
    };
    enum PlaneMode : int {
        kPlaneFacingCamera = 0,
        kPlaneUpright = 1,
        kPlaneLying = 2,
    };

    TB_PROPERTIES() { Clear(); }
    void Clear();
    /// Version, the continuous switch, then the other fields in order; the version is 0 afterwards.
    void Serialize(CKyrelStream& stream);
    /// The surface count when asked for several and the plane mode is not 0; else 1.
    int GetSurfaces(bool several) const { return several && plane_mode != kPlaneFacingCamera ? surface_count : 1; }

    int version = 0;
    int ribbon_uv;
    /// The ribbon texture's V scale: how often the texture repeats along a trail or beam.
    float texture_repeat;
    /// Also switches on several surfaces when not 0.
    int plane_mode;
    /// Degrees.
    float start_angle;
    int surface_count;
    /// The segments of a trail form one ribbon.
    bool continuous;
};

/// How a particle type's trails grow and shrink.
struct TRAILS_PROPERTIES {
    TRAILS_PROPERTIES() { Clear(); }
    void Clear();
    /// Version, segment length, maximum length, minimum length, shrink speed; the version is 0 afterwards.
    void Serialize(CKyrelStream& stream);

    int version = 0;
    float segment_length;
    float maximum_length;
    /// Units per second.
    float shrink_speed;
    float minimum_length;
};

/// How a particle type's beams follow their path and shake.
class BEAM_CONFIG {
public:
    static constexpr int kCurrentVersion = 2;
    static constexpr int kVersionWithAnchor = 1;
    static constexpr int kVersionWithInterpolation = 2;

    BEAM_CONFIG() { Clear(); }
    virtual ~BEAM_CONFIG() = default;

    void Clear();
    /// The version is 2 afterwards.
    void Serialize(CKyrelStream& stream);
    /// Nothing to release.
    void ClearPsets() {}

    int version = kCurrentVersion;
    int segment_count;
    bool grow_along_path;
    bool anchor_at_start;
    /// The beam turns with its particles' direction.
    bool follow_direction;
    int forward_axis;
    bool noise;
    int amplitude_a;
    int amplitude_b;
    bool random_amplitude_range;
    int noise_3d_mode;
    /// Changes per second.
    float noise_rate;
    bool common_noise;
    bool noise_interpolation;
};

}  // namespace Quenvaro
