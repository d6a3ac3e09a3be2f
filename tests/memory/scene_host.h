#pragma once

// The memory tests' effect played as a host plays it, with an obstacle and a wind of the host's own besides
// the file's. Playing allocates nothing on the host's side once a Host is made, so that every allocation
// counted during a play is the library's.

#include <array>
#include <cstdint>
#include <vector>

namespace memory_scene {

/// The stages of a play, in the order they run.
enum class Stage { kOpen, kLoad, kPhysics, kAtlas, kUpdate, kDraw, kTeardown, kCount };
inline constexpr int kStageCount = static_cast<int>(Stage::kCount);

const char* StageName(Stage stage);

/// What a play showed.
struct Outcome {
    /// Whether the play went through every stage: a call that answers a failure value ends it, except in
    /// updates and draws, which go on through every frame as a host's would.
    bool completed = false;
    /// Calls that answered a failure value, per stage.
    std::array<int, kStageCount> refusals{};
    /// Allocations counted per stage.
    std::array<uint64_t, kStageCount> attempts{};
    /// The stage of the call in which the allocation chosen to fail came, or -1; and whether that call
    /// answered a failure value.
    int failure_stage = -1;
    bool failure_reported = false;
    /// A hash over the particles walked and every byte of every array drawn: the same for plays that succeed.
    uint64_t digest = 0;
    int particles = 0;
    int indices = 0;
};

/// The host: the effect's bytes and the memory it draws into, both made before the first play.
class Host {
public:
    Host();

    /// Opens the file, loads the scene, gives it physics, builds its atlases, updates, walks and draws it for a
    /// few frames, unloads it and ends with Kyrel_DestroyAll. Every answer is held against its failure value.
    Outcome Play();

private:
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> arena_;
};

}  // namespace memory_scene
