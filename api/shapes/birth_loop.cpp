/*
 * Sends the particle creation of six shapes to one shared birth loop. The bodies read alike, but
 * `*this` has a different static type in each, and through it the loop gets that shape's
 * placements. Merging them into one inherited method would lose that type and bring back calls
 * through the table.
 */
#include "shapes/birth_loop.h"

#include "shapes/circle_shapes.h"
#include "shapes/line_shape.h"
#include "shapes/point_shape.h"
#include "shapes/shape_base.h"
#include "shapes/shared_birth_loop.h"

namespace Quenvaro {

// Each shape runs the loop with its own placements bound in, so that no placement is a call through the table.

int CEmiterTypeLib::CreateParticles(CBirthSink& set, int count, float /*birth_time*/, unsigned int advance,
                                    float step_factor) {
    // The birth time is part of the signature but is not passed on; the other arguments go to the
    // loop unchanged, and its result is returned as it is.
    return birth::SharedBirthLoop(*this, set, count, advance, step_factor);
}

int CEmiterTypePointLib::CreateParticles(CBirthSink& set, int count, float /*birth_time*/, unsigned int advance,
                                         float step_factor) {
    return birth::SharedBirthLoop(*this, set, count, advance, step_factor);
}

int CEmiterTypeLineLib::CreateParticles(CBirthSink& set, int count, float /*birth_time*/, unsigned int advance,
                                        float step_factor) {
    return birth::SharedBirthLoop(*this, set, count, advance, step_factor);
}

int CEmiterTypeCircleLib::CreateParticles(CBirthSink& set, int count, float /*birth_time*/, unsigned int advance,
                                          float step_factor) {
    return birth::SharedBirthLoop(*this, set, count, advance, step_factor);
}

int CEmiterTypeElipseLib::CreateParticles(CBirthSink& set, int count, float /*birth_time*/, unsigned int advance,
                                          float step_factor) {
    return birth::SharedBirthLoop(*this, set, count, advance, step_factor);
}

int CEmiterTypeSquareLib::CreateParticles(CBirthSink& set, int count, float /*birth_time*/, unsigned int advance,
                                          float step_factor) {
    return birth::SharedBirthLoop(*this, set, count, advance, step_factor);
}

}  // namespace Quenvaro
