#pragma once

// The fountains the benchmarks drive: endless fountains of spinning blue drops, built with the effect builder
// in one effect file, one entry per size and kind. Each reaches its particle count from about the third second
// on at 60 updates a second and then holds it. Two of them draw their drops as something other than quads:
// trails behind every drop, and little cubes.

#include <cstdint>
#include <vector>

namespace Quenvaro::benchmarks {

/// One update of a host drawing 60 frames a second.
inline constexpr double kFrameMs = 1000.0 / 60.0;
/// Updates after which every fountain holds its particle count: the first frame past 3.5 seconds.
inline constexpr int kWarmUpFrames = 211;

/// The entries of the benchmark file.
inline constexpr const char* kFlat1k = "flat_1k";
inline constexpr const char* kFlat10k = "flat_10k";
inline constexpr const char* kFlat60k = "flat_60k";
/// The size of fountain a game runs by the thousand.
inline constexpr const char* kFlat50 = "flat_50";
/// 3-D, facing the camera and sorted by distance.
inline constexpr const char* kSolid1k = "solid_1k";
inline constexpr const char* kSolid10k = "solid_10k";
inline constexpr const char* kSolid60k = "solid_60k";
/// Simulated 30 times a second and interpolated in between.
inline constexpr const char* kSmooth1k = "smooth_1k";
inline constexpr const char* kSmooth10k = "smooth_10k";
inline constexpr const char* kSmooth60k = "smooth_60k";
/// Every drop draws the trail it leaves: a ribbon of up to six pieces.
inline constexpr const char* kTrail1k = "trail_1k";
/// 3-D, every drop a cube of 12 triangles, sorted by distance.
inline constexpr const char* kMesh1k = "mesh_1k";

/// The effect file holding all the fountains.
std::vector<uint8_t> BuildSpeedEffect();

/// The effect file, open in the library for as long as it lives.
class SpeedEffect {
public:
    SpeedEffect();
    ~SpeedEffect();
    SpeedEffect(const SpeedEffect&) = delete;
    SpeedEffect& operator=(const SpeedEffect&) = delete;

    /// Loads a fresh emitter of the entry and runs it into its steady state. 0 when it cannot be loaded.
    int LoadSteady(const char* entry) const;
    bool is_open() const { return file_ > 0; }

private:
    std::vector<uint8_t> bytes_;
    int file_ = 0;
};

/// Opens the effect file at `path` (kept open until the library is torn down) and loads a fresh emitter of
/// `entry` into its steady state, as `SpeedEffect::LoadSteady` does. 0 when either fails.
int LoadSteadyFromFile(const char* path, const char* entry);

/// The live particles of the emitter's first particle type, walked through the lock.
int CountParticles(int emitter);

}  // namespace Quenvaro::benchmarks
