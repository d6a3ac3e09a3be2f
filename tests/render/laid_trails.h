#pragma once

// Trail chains and beam paths laid by hand, for the tests that measure what is drawn of them.

#include <memory>
#include <vector>

#include "effect/particle_type.h"
#include "foundation/vector.h"
#include "particles/beam_path.h"
#include "particles/particle_set.h"
#include "particles/particle_trail.h"

namespace Quenvaro::testing {

/// Replaces `trail` by a chain of the given segment vectors, head first; the tail's full vector is `full_tail`
/// (its own vector when not given).
inline void MakeChain(PARTICLE_TRAIL& trail, const std::vector<CPointVector3>& vectors,
                      const CPointVector3* full_tail = nullptr) {
    trail.DestroyTrailData();
    int previous = PARTICLE_TRAIL::kNone;
    for (const CPointVector3& v : vectors) {
        const int index = static_cast<int>(PARTICLE_TRAIL::Pool()->Add());
        TRAIL_SEGMENT& segment = PARTICLE_TRAIL::Segment(index);
        segment.vector = v;
        segment.previous = previous;
        segment.next = PARTICLE_TRAIL::kNone;
        if (previous == PARTICLE_TRAIL::kNone) {
            trail.first = index;
        } else {
            PARTICLE_TRAIL::Segment(previous).next = index;
        }
        previous = index;
        trail.length += Length(v);
        ++trail.count;
    }
    trail.last = previous;
    trail.full_tail = full_tail != nullptr ? *full_tail : vectors.back();
}

/// The pieces of the beam `LayStraightBeam` lays, each 20 long.
constexpr int kStraightBeamPieces = 5;

/// Makes the set's type a plain beam (no noise, no growth, not turned) along a straight path of five pieces of
/// 20 along -x that ends at the particle, or starts there when `anchored_at_start`.
inline BEAM_PATH& LayStraightBeam(CDimension& set, bool anchored_at_start = false) {
    CParticlesLib& type = *set.particles;
    type.type_mode = CParticlesLib::kModeBeam;
    type.beam_config.noise = false;
    type.beam_config.grow_along_path = false;
    type.beam_config.follow_direction = false;
    type.beam_config.anchor_at_start = anchored_at_start;
    type.rotate_with_particle = false;
    set.beam_path = std::make_unique<BEAM_PATH>();
    BEAM_PATH& path = *set.beam_path;
    for (int k = 1; k <= kStraightBeamPieces; ++k) {
        path.points.push_back({-20.0f * static_cast<float>(k), 0.0f, 0.0f});
    }
    path.point_count = kStraightBeamPieces;
    path.segment_count = kStraightBeamPieces;
    path.piece_length = 20.0f;
    path.start_offset = {-100.0f, 0.0f, 0.0f};
    MakeChain(path.trail, std::vector<CPointVector3>(kStraightBeamPieces, CPointVector3{-20.0f, 0.0f, 0.0f}));
    return path;
}

}  // namespace Quenvaro::testing
