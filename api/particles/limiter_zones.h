#pragma once

#include <kyrel/kyrel.h>

namespace Quenvaro {

class CDimension;
class CKyrelStream;
struct EmitterFrame;

/// The kinds of limiter an emitter may carry.
enum LimiterType : int {
    kLimiterNone = 0,
    kLimiterRectangle = 1,
    kLimiterCircle = 2,
    kLimiterParallelepiped = 3,
    kLimiterSphere = 4,
};

/// Where new particles may be born. Each kind of zone is one object of the work context; before an emitter
/// creates particles it makes the zone of its limiter current and initialises it, and placement asks that
/// zone about every new particle. This base lets every particle be born.
class CBirthAlways {
public:
    virtual ~CBirthAlways() = default;
    /// Takes the emitter's limiter, measured from the emitter's absolute position.
    virtual void Init(const EmitterFrame& emitter);
    /// Whether the placed particle in `slot` of `set` may live.
    virtual bool IsBirth(CDimension* set, int slot);
    /// Whether `IsBirth` needs the particle's public position.
    virtual bool IsGetParticlePositionNeeded() { return false; }

    int type = kLimiterNone;
};

/// A rectangle [x0, x1] x [y0, y1]; a limiter of width w reaches w - 1 units.
class CBirthRectangle : public CBirthAlways {
public:
    void Init(const EmitterFrame& emitter) override;
    bool IsBirth(CDimension* set, int slot) override;
    bool IsGetParticlePositionNeeded() override { return true; }

    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

/// A disc about (cx, cy), its edge included.
class CBirthCircle : public CBirthAlways {
public:
    void Init(const EmitterFrame& emitter) override;
    bool IsBirth(CDimension* set, int slot) override;
    bool IsGetParticlePositionNeeded() override { return true; }

    float cx = 0.0f;
    float cy = 0.0f;
    float radius_squared = 0.0f;
};

/// The rectangle extended over [z0, z1].
class CBirthParallelepiped : public CBirthRectangle {
public:
    void Init(const EmitterFrame& emitter) override;
    bool IsBirth(CDimension* set, int slot) override;

    float z0 = 0.0f;
    float z1 = 0.0f;
};

/// The ball about (cx, cy, cz), its surface included.
class CBirthSphere : public CBirthCircle {
public:
    void Init(const EmitterFrame& emitter) override;
    bool IsBirth(CDimension* set, int slot) override;

    float cz = 0.0f;
};

/// Refuses every particle and keeps where it was placed: placement makes it current for a moment to learn
/// where a particle would go without creating it.
class CBirthNever : public CBirthAlways {
public:
    bool IsBirth(CDimension* set, int slot) override;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

/// Every field 0.
void ClearBirth(KYREL_LIMITER* limiter);
/// The limiter's record: type, x, y, z, width, height, depth, radius.
void SaveBirthToStream(KYREL_LIMITER* limiter, CKyrelStream& stream);
void LoadBirthFromStream(KYREL_LIMITER* limiter, CKyrelStream& stream);

}  // namespace Quenvaro
