#pragma once

namespace Quenvaro {

/// A child type whose particles are born together with each particle of their parent type: which type, and
/// how many of them each parent particle gets, from the first point of the child's number curve.
struct PARTICLES_CHILD_FOR_CREATION {
    /// The child's index in its template.
    int index = -1;
    float minimum_count = -1.0f;
    float maximum_count = -1.0f;
};

}  // namespace Quenvaro
