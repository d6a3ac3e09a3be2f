#pragma once

#include <cstdint>
#include <memory>

#include "animation/curve_kinds.h"
#include "foundation/kyrel_string.h"
#include "foundation/stream.h"
#include "foundation/vector.h"
#include "shapes/birth_loop.h"

namespace Quenvaro {

class CEmiterLib;

/// The shape kinds, by the id each stores and answers with `GetID()`; also the holder's slot order.
enum ShapeId : unsigned int {
    kPointShape = 0,
    kLineShape = 1,
    kCircleShape = 2,
    kElipseShape = 3,
    kSquareShape = 4,
    kRectangleShape = 5,
    kImageShape = 6,
    kTextShape = 7,
    kModelShape = 8,
};
inline constexpr int kShapeKindCount = 9;

/// What the birth loop works out once per call and hands to every placement of a new particle.
struct CORRECT_PARAMS {
    /// The two values of the shape's size curve at the current time (value line, interval line).
    float size_a = 0.0f;
    float size_b = 0.0f;
    /// The birthing shape's depth in 3-D; 0 in 2-D.
    float depth = 0.0f;
    /// Particles per parent when birth angles (or, in 3-D, elevations) are random, else 0; a non-zero count
    /// makes the area shapes favour their outer edge.
    int spread_count = 0;
    /// Even elevation steps; 0 for random elevations.
    int elevation_step_count = 0;
    /// Positions follow the birth direction; otherwise the circle family draws its own angle.
    bool directed = false;
};

/// A birth shape: the outline, area or surface on which an emitter or a particle gives birth to particles.
/// Every shape has a size curve over the emitter's time, whose two lines give the shape's two sizes; what they
/// mean is the concrete shape's business.
///
/// A shape is owned by one holder (`CEmiterLib`). Shapes are copied whole with `Clone`, never through their
/// records: several records read back less than they hold (maps and trees are built, not stored as read).
class CEmiterTypeLib {
public:
    /// First word of the record layout that carries the 3-D flag, the depth and the spare flag.
    static constexpr uint32_t kRecordMarker = 0x961453;
    static constexpr float kDefaultDepth = 100.0f;
    /// The least a stored shape record takes: a version word and the oldest, empty size curve.
    static constexpr uint64_t kSmallestRecordSize = 4 + 3 * 4;

    CEmiterTypeLib(CEmiterLib* owner, uint32_t version);
    CEmiterTypeLib& operator=(const CEmiterTypeLib&) = delete;
    virtual ~CEmiterTypeLib() = default;

    virtual unsigned int GetID() const = 0;
    virtual CKyrelString GetName() const = 0;
    /// The shape's record, beginning with the base record. `keep` is the item flag of the owner's record.
    virtual void Serialize(CKyrelStream& stream, bool keep);

    /// Whether births move inwards and outwards; the birth loop forms its direction mode from the pair.
    virtual bool IsInside() const { return false; }
    virtual bool IsOutside() const { return false; }
    virtual void SetInside(bool /*inside*/) {}
    virtual void SetOutside(bool /*outside*/) {}
    /// Creates `count` particles per parent in `set` (with even steps, `count` cycles of steps per parent),
    /// places and aligns each, and steps every accepted one by `advance` ms with `step_factor` or, when
    /// `advance` is 0, lists it. `birth_time` is where in the emitter's step the births fall; no loop needs it.
    /// Answers the particles attempted, refused ones included; fewer than asked once the emitter is full.
    virtual int CreateParticles(CBirthSink& set, int count, float birth_time, unsigned int advance, float step_factor);
    /// Writes the position of one new particle for a birth at `angle` (and, in 3-D, `elevation`) radians.
    virtual void CorrectCoordinates2D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle) = 0;
    virtual void CorrectCoordinates3D(const CORRECT_PARAMS& /*params*/, KYREL_PARTICLE2& /*particle*/, float /*angle*/,
                                      float /*elevation*/) {}
    /// False for shapes that choose their own positions from a map or a tree rather than from the birth angle.
    virtual bool IsUseDiscretization() const { return true; }
    virtual void Init(void* /*data*/, bool /*flag*/) {}
    /// True for shapes whose positions follow the birth angle, so that an undirected birth draws one.
    virtual bool IsDirection() const { return false; }
    /// Called on every current shape before it gives birth.
    virtual void PrepareEmiterToCreateParticles() {}
    virtual void Set3d(bool is_3d) { is_3d_ = is_3d; }
    virtual bool IsChange3d() const { return true; }
    virtual bool IsChangeHeightZ() const { return is_3d_; }
    /// The outline point of a shape of sizes (a, b) seen at `angle` degrees; (0, 0) for shapes without an
    /// outline.
    virtual CPointVector GetXY(float angle, float a, float b) const;
    /// The origin: no shape has a 3-D outline.
    virtual CPointVector3 GetXYZ(float, float, float, float, float, float) const { return {}; }

    /// A deep copy of the shape, owned by `owner`.
    virtual std::unique_ptr<CEmiterTypeLib> Clone(CEmiterLib* owner) const = 0;

    /// Turns a pair of angles in degrees, `a` about the vertical and `b` a tilt of that circle, into the
    /// direction they give on a sphere, in radians: `a` its angle about the vertical, `b` its elevation.
    static void Rotate2dTo3d(float& a, float& b);

    CParamIntervalLib& GetSizeCurve() { return size_curve_; }
    const CParamIntervalLib& GetSizeCurve() const { return size_curve_; }
    CEmiterLib* GetOwner() const { return owner_; }
    uint32_t GetVersion() const { return version_; }
    bool Is3d() const { return is_3d_; }
    float GetDepth() const { return depth_; }
    void SetDepth(float depth) { depth_ = depth; }
    bool GetSpareFlag() const { return spare_flag_; }
    uint32_t GetStoredWord() const { return stored_word_; }

protected:
    /// Copies every field; the size curve goes through its record, the only copy curves have.
    CEmiterTypeLib(const CEmiterTypeLib& other);

    /// Gives a clone its owner.
    template <class Shape>
    static std::unique_ptr<CEmiterTypeLib> CloneAs(const Shape& shape, CEmiterLib* owner) {
        auto copy = std::make_unique<Shape>(shape);
        copy->owner_ = owner;
        return copy;
    }

    CParamIntervalLib size_curve_;
    /// Travels with the record and means nothing once read.
    uint32_t stored_word_ = 0;
    uint32_t version_;
    CEmiterLib* owner_;
    bool is_3d_ = false;
    float depth_ = kDefaultDepth;
    /// Stored and read with the record; nothing uses it.
    bool spare_flag_ = false;
};

/// The point at `angle` degrees on the circle of `radius`, clockwise from the y axis.
CPointVector CirclePoint(float angle, float radius);

}  // namespace Quenvaro
