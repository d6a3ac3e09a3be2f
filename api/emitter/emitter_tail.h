#pragma once

#include <vector>

#include "foundation/vector.h"

namespace Quenvaro {

/// What one move with a tail asks of a leaf: the way between the old and the new position, and each particle
/// type's tail settings as they apply to this move. It lives from the move until the end of the update of zero
/// length that the move runs.
struct TAIL {
    /// One particle type's settings for this move.
    struct Type {
        float particle_factor = 0.0f;
        bool random_placement = false;
        /// Already scaled by the length of the move; 0 takes the number from the type's curve.
        int particle_count = 0;
        float step = 0.0f;
        bool after_the_end = false;
        /// Per cent of life already lived, `age_from` <= `age_to`.
        float age_from = 0.0f;
        float age_to = 0.0f;
        /// Per cent at which the curves are read; `kNoCurvePosition` reads them where the emitter is.
        float curve_position = -1.0f;
        bool without_parent = false;
        bool along_the_tail = false;
        float size_at_head = 0.0f;
        float size_at_end = 0.0f;
    };

    static constexpr float kNoCurvePosition = -1.0f;

    /// `old_position` is relative to `new_position`, which is relative to itself (0).
    TAIL(const CPointVector3* old_position, const CPointVector3* new_position, int type_count);
    ~TAIL();

    CPointVector3 old_position;
    CPointVector3 new_position;
    std::vector<Type> types;
};

}  // namespace Quenvaro
