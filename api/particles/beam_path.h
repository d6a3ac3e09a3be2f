#pragma once

#include <kyrel/kyrel.h>

#include <span>
#include <vector>

#include "particles/particle_trail.h"

namespace Quenvaro {

class BEAM_CONFIG;
class CDimension;
class CKeyArrayPosition;
struct PSET_DATA;

/// One cut of a path's division: the cut point, relative to the path's end, and the index of the path
/// sample after which it lies.
struct BEAM_POS_SEG_TEMP {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int index = 0;
};

/// What a beam path is divided from: a set's path keys and the track and template they are seen through.
struct BEAM_PATH_SOURCE {
    const CKeyArrayPosition* keys = nullptr;
    /// The emitter track's curve coefficient and its timeline's frames per second.
    float curved_coef = 1.0f;
    int frame_rate = 25;
    /// The template's 3D flag, and whether it is a flat template shown in a 3D scene.
    bool is_3d = false;
    bool flat_in_3d = false;
};

/// The path of a beam type, divided into nearly equal pieces, with optional noise that displaces the inner
/// division points, growth times for beams that grow along their path, and the segment chain that the ribbon
/// builder places on every particle. The path ends at the particle; its start lies at the offset of the
/// first key from the last. Every beam set owns one.
class BEAM_PATH {
public:
    /// Cuts the division scratch holds per segment.
    static constexpr int kCutsPerSegment = 50;
    /// A larger segment count counts as this.
    static constexpr int kMaxSegmentCount = 4096;
    static constexpr int kNoSeed = -1;
    /// The remainder of a division that is merged into its last piece, as a share of the piece length.
    static constexpr float kShortRemainder = 1.25f;

    BEAM_PATH() = default;
    BEAM_PATH(const BEAM_PATH&) = delete;
    BEAM_PATH& operator=(const BEAM_PATH&) = delete;
    ~BEAM_PATH() { ClearPsets(); }

    /// Frees the point arrays and returns the chain's segments to the pool.
    void ClearPsets();
    /// Forgets the arrays without freeing anything; nothing in the library calls it.
    void Clear();

    /// Rebuilds the path from the set's keys, seen through the emitter's current track.
    void RefreshPath(CDimension* set);
    /// The same from plain inputs; `config` is the type's beam settings.
    void RefreshPath(const BEAM_PATH_SOURCE& source, const BEAM_CONFIG& config);
    /// Regenerates the noise when `seed` is new and rewrites the chain; with noise interpolation the chain
    /// lies at `fraction` between the previous and the current noise. The generator is left as it was.
    void RefreshNoise(const BEAM_CONFIG* config, unsigned int seed, float fraction, bool is3d);
    /// Truncates the chain to the part grown after `age_ms` and gives the growing tip's offset from the path's
    /// start in `offset`. The ribbon builder restores the chain afterwards.
    void IncreasePath(unsigned int age_ms, KYREL_POSITION& offset);
    /// Whether a division into `count` cuts at `length` is acceptable; if so it becomes the path's points.
    bool TestCurvedDividingEnd(const BEAM_POS_SEG_TEMP* cuts, int count, float length);

    bool IsEmpty() const { return point_count == 0; }

    /// The length of the accepted division's pieces.
    float piece_length = 0.0f;
    int point_count = 0;
    /// The division points from the path's end towards its start, relative to the end; the last is the
    /// start.
    std::vector<KYREL_POSITION> points;
    /// The displaced points (with noise), and the previous ones (with noise interpolation).
    std::vector<KYREL_POSITION> noisy_points;
    std::vector<KYREL_POSITION> previous_noisy_points;
    /// One segment per piece, from the end (first, next to the particle) to the start (last).
    PARTICLE_TRAIL trail;
    /// With growth along the path: per piece counted from the start, the age in ms at which it is whole.
    std::vector<int> growth_times;
    /// The path's start minus its end.
    KYREL_POSITION start_offset{0.0f, 0.0f, 0.0f};
    int last_seed = kNoSeed;
    /// The settings' segment count, or what the fallback division produced.
    int segment_count = 0;
    /// -1 for a flat template shown in a 3D scene.
    float y_sign = 1.0f;

private:
    /// Takes a division's cuts as the points, from the end towards the start.
    void StoreCuts(const BEAM_POS_SEG_TEMP* cuts, int count, float length);
    void BuildChain(int count);
    void WriteChain(const std::vector<KYREL_POSITION>& source);
    void BlendChain(float fraction);
    void MakeNoise(const BEAM_CONFIG& config, bool is3d);
};

/// Divides the polyline `points` (its last point is the path's end at the origin) into pieces of `length`,
/// each cut on the straight line from the previous cut; answers the number of pieces, merging a short
/// remainder into the last. Cuts past the scratch stop the division.
int BreakingCurved(int count, const KYREL_POSITION* points, float length, std::span<BEAM_POS_SEG_TEMP> cuts);

// Splitting of path segments; nothing in the library calls them. `k` is the curve coefficient the handles
// are scaled by while splitting.
/// Splits the flat cubic from a to b at `t`: `out` gets the point and its handles, a's out handle and b's
/// in handle shrink.
void BezierDivide(float t, PSET_DATA* a, PSET_DATA* b, PSET_DATA* out, float k);
/// The same with depth.
void BezierDivide3(float t, PSET_DATA* a, PSET_DATA* b, PSET_DATA* out, float k);
/// Inserts `n` evenly spaced points into `out`.
void BezierDivide(PSET_DATA* a, PSET_DATA* b, int n, PSET_DATA* out, float k);
/// Inserts `n` points at the parameters `t` (ascending, in 0..1).
void BezierDivide(PSET_DATA* a, PSET_DATA* b, int n, const float* t, PSET_DATA* out, float k);

}  // namespace Quenvaro
