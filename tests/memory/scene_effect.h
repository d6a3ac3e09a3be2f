#pragma once

// The effect the memory tests play: a folder, "scene", of emitters with child particle types, a trail, a
// beam, mesh particles and a birth shape read from a packed density map, with an obstacle and a wind of the
// file's own that the drops meet through their events.

#include <cstdint>
#include <vector>

namespace memory_scene {

/// The effect file, in memory.
std::vector<uint8_t> SceneBytes();

}  // namespace memory_scene
