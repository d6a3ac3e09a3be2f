#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <utility>

namespace Quenvaro {

// The 48 arrangements of three axes a host may use. Convention m = p + 6 s combines a permutation p (0..5),
// which picks the sources of the output x, y and z, with a sign pattern s (0..7), which names the source
// components that are negated wherever they land. Each is named by its output: KYREL_AXIS_pYnXpZ (7) makes
// (x, y, z) into (y, -x, z). The library works in convention 0 and converts what crosses the interface.

/// The four corners of a particle quad (in texture space left-top, right-top, right-bottom, left-bottom),
/// then the particle's colour.
struct PARTICLE_RECT {
    KYREL_POSITION corners[4];
    unsigned int colour;
};

inline constexpr int kAxisConventionCount = KYREL_AXIS_COUNT;

using CorrectAxisFunction = void (*)(KYREL_POSITION*);
using CorrectVertexFunction = void (*)(PARTICLE_RECT*);

namespace axis_detail {

inline constexpr int kPermutationCount = 6;
// For each permutation, the source axis (0 x, 1 y, 2 z) of the output x, y and z.
inline constexpr int kPermutationSources[kPermutationCount][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1},
                                                                  {0, 2, 1}, {1, 2, 0}, {2, 1, 0}};
// For each sign pattern, a bit per source axis (bit 0 x, bit 1 y, bit 2 z) that is negated.
inline constexpr unsigned kNegatedSources[8] = {0b000, 0b001, 0b010, 0b100, 0b011, 0b101, 0b110, 0b111};

template <int kMode, int kOutput>
constexpr float Component(const float (&source)[3]) {
    constexpr int kAxis = kPermutationSources[kMode % kPermutationCount][kOutput];
    constexpr bool kNegate = (kNegatedSources[kMode / kPermutationCount] >> kAxis) & 1u;
    return kNegate ? -source[kAxis] : source[kAxis];
}

}  // namespace axis_detail

/// Converts one position in place by convention `kMode`.
template <int kMode>
constexpr void CorrectAxis(KYREL_POSITION* position) {
    static_assert(kMode >= 0 && kMode < kAxisConventionCount);
    if constexpr (kMode != KYREL_AXIS_pXpYpZ) {
        const float source[3] = {position->x, position->y, position->z};
        position->x = axis_detail::Component<kMode, 0>(source);
        position->y = axis_detail::Component<kMode, 1>(source);
        position->z = axis_detail::Component<kMode, 2>(source);
    }
}

/// Converts the four corners of a quad in place by convention `kMode`; their order stays.
template <int kMode>
constexpr void CorrectVertex(PARTICLE_RECT* rect) {
    for (KYREL_POSITION& corner : rect->corners) {
        CorrectAxis<kMode>(&corner);
    }
}

namespace axis_detail {

template <int... kModes>
constexpr std::array<CorrectAxisFunction, sizeof...(kModes)> MakeAxisTable(std::integer_sequence<int, kModes...>) {
    return {&CorrectAxis<kModes>...};
}

template <int... kModes>
constexpr std::array<CorrectVertexFunction, sizeof...(kModes)> MakeVertexTable(std::integer_sequence<int, kModes...>) {
    return {&CorrectVertex<kModes>...};
}

}  // namespace axis_detail

/// The conversions of one position, indexed by convention.
inline constexpr std::array<CorrectAxisFunction, kAxisConventionCount> function_correct_axis =
    axis_detail::MakeAxisTable(std::make_integer_sequence<int, kAxisConventionCount>());
/// The conversions of a quad's four corners, indexed by convention.
inline constexpr std::array<CorrectVertexFunction, kAxisConventionCount> function_correct_particle_vertex_axis =
    axis_detail::MakeVertexTable(std::make_integer_sequence<int, kAxisConventionCount>());

// Each conversion by its name: CorrectAxis_pYnXpZ, CorrectVertex_pYnXpZ and so on.
#define KYREL_NAME_AXIS_CONVENTION(name)                                                       \
    inline constexpr CorrectAxisFunction CorrectAxis_##name = &CorrectAxis<KYREL_AXIS_##name>; \
    inline constexpr CorrectVertexFunction CorrectVertex_##name = &CorrectVertex<KYREL_AXIS_##name>;
KYREL_NAME_AXIS_CONVENTION(pXpYpZ)
KYREL_NAME_AXIS_CONVENTION(pYpXpZ)
KYREL_NAME_AXIS_CONVENTION(pZpXpY)
KYREL_NAME_AXIS_CONVENTION(pXpZpY)
KYREL_NAME_AXIS_CONVENTION(pYpZpX)
KYREL_NAME_AXIS_CONVENTION(pZpYpX)
KYREL_NAME_AXIS_CONVENTION(nXpYpZ)
KYREL_NAME_AXIS_CONVENTION(pYnXpZ)
KYREL_NAME_AXIS_CONVENTION(pZnXpY)
KYREL_NAME_AXIS_CONVENTION(nXpZpY)
KYREL_NAME_AXIS_CONVENTION(pYpZnX)
KYREL_NAME_AXIS_CONVENTION(pZpYnX)
KYREL_NAME_AXIS_CONVENTION(pXnYpZ)
KYREL_NAME_AXIS_CONVENTION(nYpXpZ)
KYREL_NAME_AXIS_CONVENTION(pZpXnY)
KYREL_NAME_AXIS_CONVENTION(pXpZnY)
KYREL_NAME_AXIS_CONVENTION(nYpZpX)
KYREL_NAME_AXIS_CONVENTION(pZnYpX)
KYREL_NAME_AXIS_CONVENTION(pXpYnZ)
KYREL_NAME_AXIS_CONVENTION(pYpXnZ)
KYREL_NAME_AXIS_CONVENTION(nZpXpY)
KYREL_NAME_AXIS_CONVENTION(pXnZpY)
KYREL_NAME_AXIS_CONVENTION(pYnZpX)
KYREL_NAME_AXIS_CONVENTION(nZpYpX)
KYREL_NAME_AXIS_CONVENTION(nXnYpZ)
KYREL_NAME_AXIS_CONVENTION(nYnXpZ)
KYREL_NAME_AXIS_CONVENTION(pZnXnY)
KYREL_NAME_AXIS_CONVENTION(nXpZnY)
KYREL_NAME_AXIS_CONVENTION(nYpZnX)
KYREL_NAME_AXIS_CONVENTION(pZnYnX)
KYREL_NAME_AXIS_CONVENTION(nXpYnZ)
KYREL_NAME_AXIS_CONVENTION(pYnXnZ)
KYREL_NAME_AXIS_CONVENTION(nZnXpY)
KYREL_NAME_AXIS_CONVENTION(nXnZpY)
KYREL_NAME_AXIS_CONVENTION(pYnZnX)
KYREL_NAME_AXIS_CONVENTION(nZpYnX)
KYREL_NAME_AXIS_CONVENTION(pXnYnZ)
KYREL_NAME_AXIS_CONVENTION(nYpXnZ)
KYREL_NAME_AXIS_CONVENTION(nZpXnY)
KYREL_NAME_AXIS_CONVENTION(pXnZnY)
KYREL_NAME_AXIS_CONVENTION(nYnZpX)
KYREL_NAME_AXIS_CONVENTION(nZnYpX)
KYREL_NAME_AXIS_CONVENTION(nXnYnZ)
KYREL_NAME_AXIS_CONVENTION(nYnXnZ)
KYREL_NAME_AXIS_CONVENTION(nZnXnY)
KYREL_NAME_AXIS_CONVENTION(nXnZnY)
KYREL_NAME_AXIS_CONVENTION(nYnZnX)
KYREL_NAME_AXIS_CONVENTION(nZnYnX)
#undef KYREL_NAME_AXIS_CONVENTION

}  // namespace Quenvaro
