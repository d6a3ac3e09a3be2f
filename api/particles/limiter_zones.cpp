/*
 * Decides whether a newly placed particle lies inside its emitter's limiter, and clears and
 * streams the limiter's data. Init has to run before IsBirth, as it turns the limiter into
 * absolute bounds that the test then compares with the particle's position. The box and the ball
 * build on the rectangle and the circle by calling their Init first and adding the z part. IsBirth
 * does not refresh the bounds, so a moved emitter needs a new Init.
 */
#include "particles/limiter_zones.h"

#include "foundation/stream.h"
#include "foundation/vector.h"
#include "particles/emitter_frame.h"
#include "particles/particle_set.h"

namespace Quenvaro {

namespace {

// The zone's corner or centre: the limiter's offset from the emitter's absolute position.
KYREL_POSITION ZoneOrigin(const EmitterFrame& emitter) {
    const KYREL_LIMITER& limiter = emitter.limiter;
    return {limiter.position.x + emitter.absolute_position.x, limiter.position.y + emitter.absolute_position.y,
            limiter.position.z + emitter.absolute_position.z};
}

CPointVector3 PlacedPosition(CDimension* set, int slot) {
    CPointVector3 position;
    set->GetParticlePosition(slot, &position);
    return position;
}

double Square(double value) {
    return value * value;
}

}  // namespace

void CBirthAlways::Init(const EmitterFrame& emitter) {
    type = emitter.limiter.type;
}

bool CBirthAlways::IsBirth(CDimension*, int) {
    return true;
}

void CBirthRectangle::Init(const EmitterFrame& emitter) {
    CBirthAlways::Init(emitter);
    const KYREL_POSITION origin = ZoneOrigin(emitter);
    x0 = origin.x;
    y0 = origin.y;
    // A width of 10 at x0 = 100 gives x1 = 109, both ends included. A width below 1 puts x1 under
    // x0, and then no particle passes.
    x1 = x0 + emitter.limiter.size.x - 1.0f;
    y1 = y0 + emitter.limiter.size.y - 1.0f;
}

bool CBirthRectangle::IsBirth(CDimension* set, int slot) {
    const CPointVector3 p = PlacedPosition(set, slot);
    return x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1;
}

void CBirthCircle::Init(const EmitterFrame& emitter) {
    CBirthAlways::Init(emitter);
    const KYREL_POSITION origin = ZoneOrigin(emitter);
    cx = origin.x;
    cy = origin.y;
    radius_squared = emitter.limiter.radius * emitter.limiter.radius;
}

bool CBirthCircle::IsBirth(CDimension* set, int slot) {
    const CPointVector3 p = PlacedPosition(set, slot);
    // Comparing squares spares the root: with radius 5, an offset of (3, 4) gives 9 + 16 = 25 and
    // is still inside. The differences are taken in double to lose less precision far from the
    // origin.
    return Square(static_cast<double>(p.x) - cx) + Square(static_cast<double>(p.y) - cy) <= radius_squared;
}

void CBirthParallelepiped::Init(const EmitterFrame& emitter) {
    CBirthRectangle::Init(emitter);
    z0 = emitter.limiter.position.z + emitter.absolute_position.z;
    z1 = z0 + emitter.limiter.size.z - 1.0f;
}

bool CBirthParallelepiped::IsBirth(CDimension* set, int slot) {
    const CPointVector3 p = PlacedPosition(set, slot);
    return x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1 && z0 <= p.z && p.z <= z1;
}

void CBirthSphere::Init(const EmitterFrame& emitter) {
    CBirthCircle::Init(emitter);
    cz = emitter.limiter.position.z + emitter.absolute_position.z;
}

bool CBirthSphere::IsBirth(CDimension* set, int slot) {
    const CPointVector3 p = PlacedPosition(set, slot);
    return Square(static_cast<double>(p.x) - cx) + Square(static_cast<double>(p.y) - cy) +
               Square(static_cast<double>(p.z) - cz) <=
           radius_squared;
}

bool CBirthNever::IsBirth(CDimension* set, int slot) {
    // Reads the particle's own stored coordinates, not the public position, in keeping with
    // IsGetParticlePositionNeeded being false for this zone.
    const PARTICLE_MAIN& particle = set->main[static_cast<size_t>(slot)];
    x = particle.x;
    y = particle.y;
    z = particle.z;
    return false;
}

void ClearBirth(KYREL_LIMITER* limiter) {
    *limiter = KYREL_LIMITER{};
}

namespace {

// Saving and loading share this one field list, so their order cannot differ; changing it changes
// the record's layout for both.
void TransferLimiter(KYREL_LIMITER* limiter, CKyrelStream& stream) {
    stream.Transfer(limiter->type, limiter->position.x, limiter->position.y, limiter->position.z, limiter->size.x,
                    limiter->size.y, limiter->size.z, limiter->radius);
}

}  // namespace

void SaveBirthToStream(KYREL_LIMITER* limiter, CKyrelStream& stream) {
    TransferLimiter(limiter, stream);
}

void LoadBirthFromStream(KYREL_LIMITER* limiter, CKyrelStream& stream) {
    TransferLimiter(limiter, stream);
}

}  // namespace Quenvaro
