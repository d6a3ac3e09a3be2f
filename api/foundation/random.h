#pragma once

#include <cstdio>

namespace Quenvaro {

// The library's one random generator: a 32-bit linear congruential generator whose whole state is one word.
// Effects replay from their seeds, so the sequence, and the arithmetic that turns a state into a value, are
// part of every stored effect's behaviour. Each emitter saves the state, sets its own and puts the old one
// back (`GetRndIndex` / `SetRndIndex`); nothing else touches it. Every draw advances the state once, so a
// statement holds at most one draw (the order of argument evaluation is unspecified).

/// Pi as a double; the library's own constant, since the C library's `M_PI` is a macro and not everywhere.
inline constexpr double kPi = 3.141592653589793;
/// Radians to degrees: multiply an angle in radians by it.
inline constexpr double M_PI_180 = 180.0 / kPi;
/// Degrees to radians, in float: multiply an angle in degrees by it.
inline constexpr float M_PI_180f = static_cast<float>(kPi / 180.0);

/// Sets the generator's state.
void SetRndIndex(unsigned int state);
/// The generator's state; 0 when the library is loaded.
unsigned int GetRndIndex();

/// A float in [a, b] (b itself when the state reaches 0xFFFFFFFF).
float GetRndFloat(float a, float b);
/// A double in [a, b].
double GetRndDouble(double a, double b);
/// An int in [a, b]; the scaled value is truncated toward zero, so for a negative a the value a itself is
/// drawn less often than the others.
int GetRndInt(int a, int b);
/// An unsigned int in [a, b].
unsigned int GetRndDword(unsigned int a, unsigned int b);

/// True when the segment (x1, y1)-(x2, y2) meets the segment (x3, y3)-(x4, y4), end points included;
/// parallel segments never meet.
bool IsCrossingPieces(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);

// Switches that tell an authoring tool's use of the library from a game's. A game never sets them; the
// material timeline raises the timeline mode while it deletes a track.
bool IsEditor();
void SetEditorMode();
/// The timeline mode, which never holds in editor mode.
bool IsTimeline();
void SetTimelineMode(bool timeline);
/// The docker-interface mode, which the timeline mode implies.
bool IsDockerInterface();
void SetDockerInterface(bool docker_interface);

/// Reverses the order of the first `count` bytes of `data` in place; nothing for a count below 2.
void InvBytes(void* data, int count);

/// Opens a file the way the C runtime does; the one place the library opens files by path.
std::FILE* fopen_kyrel(const char* path, const char* mode);

}  // namespace Quenvaro
