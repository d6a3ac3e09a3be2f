#pragma once

#include <kyrel/kyrel.h>

#include <cstdint>
#include <memory>

#include "foundation/matrix.h"

namespace Quenvaro {

class CKyrelStream;
class CKeyArray;
struct KRD_COPY;

/// Key types. A track's five transform channels carry their channel number as their key type; winds and
/// masks add six more kinds. There is no type 5.
enum KeyType : int {
    kKeyAnchor = 0,
    kKeyPosition = 1,
    kKeyScale = 2,
    kKeyRotation = 3,
    kKeyOpacity = 4,
    kKeyWindStrength = 6,
    kKeyWindDirection = 7,
    kKeyMaskShape = 8,
    kKeyMaskFeather = 9,
    kKeyMaskOpacity = 10,
    kKeyMaskExpansion = 11,
};

/// Any key type, where key arrays are looked for.
inline constexpr int kAnyKeyType = -1;

/// Three doubles: a key's value, a channel's initial value, a handle.
struct KeyVector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr bool operator==(const KeyVector&) const = default;
};

/// Degrees in a whole turn. Rotation values carry their whole turns: 370 is one turn and 10 degrees.
inline constexpr int kDegreesPerTurn = 360;

/// The whole turns of a rotation value, truncated toward zero.
int TurnCountOf(double degrees);
/// What a rotation value holds beyond its whole turns: -370 gives -10.
double TurnRemainderOf(double degrees);

/// One key of a channel: a value at a frame. A key array owns its keys and keeps them sorted by frame.
class CKey {
public:
    /// Bytes of the record every key starts with: flags, frame, offset, selected.
    static constexpr int kBaseRecordSize = 17;

    CKey() = default;
    CKey(const CKey&) = default;
    CKey& operator=(const CKey&) = default;
    virtual ~CKey() = default;

    virtual int GetType() const = 0;
    virtual void Serialize(CKyrelStream& stream);
    /// A new key of the same class with the same values.
    virtual std::unique_ptr<CKey> Clone() const = 0;
    /// Takes the copy record's initial values as this key's values.
    virtual void FromInitKrd(const KRD_COPY* copy) = 0;

    /// Writes this key into the next free row of a column copy; nothing when the copy is full.
    void ToKrd(KRD_COPY* copy) const;
    /// Takes this key's frame and values from row `row` of a column copy; nothing for a row outside it.
    void FromKrd(const KRD_COPY* copy, int row);

    int GetFrame() const { return frame_; }
    /// Moves the key to another frame and clears its offset.
    void SetFrame(int frame) {
        frame_ = frame;
        offset = 0.0;
    }

    /// Authoring flags, stored with the key and used by nothing here.
    uint32_t flags = 0;
    /// Stored with the key; a key moved to another frame loses it.
    double offset = 0.0;
    bool selected = false;

protected:
    /// The columns of this class in one row of a column copy.
    virtual void WriteKrdRow(KRD_COPY& copy, int row) const = 0;
    virtual void ReadKrdRow(const KRD_COPY& copy, int row) = 0;

private:
    int frame_ = 0;
};

/// A key holding a point: the anchor and the base of the other point-valued kinds.
class CKeyAnchor : public CKey {
public:
    static constexpr int kRecordSize = kBaseRecordSize + 24;

    int GetType() const override { return kKeyAnchor; }
    void Serialize(CKyrelStream& stream) override;
    std::unique_ptr<CKey> Clone() const override { return std::make_unique<CKeyAnchor>(*this); }
    void FromInitKrd(const KRD_COPY* copy) override;

    KeyVector value;

protected:
    void WriteKrdRow(KRD_COPY& copy, int row) const override;
    void ReadKrdRow(const KRD_COPY& copy, int row) override;
};

/// A point on a path with two Bezier handles, each relative to the point: the first leads in from the
/// previous key, the second out towards the next.
class CKeyPosition final : public CKeyAnchor {
public:
    static constexpr int kRecordSize = CKeyAnchor::kRecordSize + 49;
    static constexpr KeyVector kDefaultFirstHandle{30.0, 30.0, 0.0};
    static constexpr KeyVector kDefaultSecondHandle{-30.0, -30.0, 0.0};

    int GetType() const override { return kKeyPosition; }
    void Serialize(CKyrelStream& stream) override;
    std::unique_ptr<CKey> Clone() const override { return std::make_unique<CKeyPosition>(*this); }

    void SetXY1(double x, double y) {
        first_handle.x = x;
        first_handle.y = y;
    }
    void SetXY2(double x, double y) {
        second_handle.x = x;
        second_handle.y = y;
    }
    void SetXYZ1(double x, double y, double z) { first_handle = {x, y, z}; }
    void SetXYZ2(double x, double y, double z) { second_handle = {x, y, z}; }

    KeyVector first_handle = kDefaultFirstHandle;
    KeyVector second_handle = kDefaultSecondHandle;
    /// An authoring flag carried with the key.
    bool editor_flag = false;

protected:
    void WriteKrdRow(KRD_COPY& copy, int row) const override;
    void ReadKrdRow(const KRD_COPY& copy, int row) override;
};

class CKeyScale final : public CKeyAnchor {
public:
    int GetType() const override { return kKeyScale; }
    std::unique_ptr<CKey> Clone() const override { return std::make_unique<CKeyScale>(*this); }
};

class CKeyWindStrength final : public CKeyAnchor {
public:
    int GetType() const override { return kKeyWindStrength; }
    std::unique_ptr<CKey> Clone() const override { return std::make_unique<CKeyWindStrength>(*this); }
};

class CKeyMaskFeather final : public CKeyAnchor {
public:
    int GetType() const override { return kKeyMaskFeather; }
    std::unique_ptr<CKey> Clone() const override { return std::make_unique<CKeyMaskFeather>(*this); }
};

class CKeyMaskOpacity final : public CKeyAnchor {
public:
    int GetType() const override { return kKeyMaskOpacity; }
    std::unique_ptr<CKey> Clone() const override { return std::make_unique<CKeyMaskOpacity>(*this); }
};

class CKeyMaskExpansion final : public CKeyAnchor {
public:
    int GetType() const override { return kKeyMaskExpansion; }
    std::unique_ptr<CKey> Clone() const override { return std::make_unique<CKeyMaskExpansion>(*this); }
};

/// An angle in degrees, whole turns included, and the orientation that 3D tracks use in its place.
class CKeyRotation : public CKey {
public:
    static constexpr int kRecordSize = kBaseRecordSize + 24;

    int GetType() const override { return kKeyRotation; }
    void Serialize(CKyrelStream& stream) override;
    std::unique_ptr<CKey> Clone() const override { return std::make_unique<CKeyRotation>(*this); }
    void FromInitKrd(const KRD_COPY* copy) override;

    /// Whole turns of the angle.
    int GetNumber() const { return TurnCountOf(angle); }
    /// The angle beyond its whole turns.
    double GetAngle() const { return TurnRemainderOf(angle); }
    /// Keeps the remainder and replaces the whole turns.
    void SetNumber(int turns);
    /// Keeps the whole turns and replaces the remainder.
    void SetAngle(double remainder);
    /// Stores q, snapped to no turn when it is within a hair of it.
    void SetQuaternion(const KYREL_QUATERNION* q);

    double angle = 0.0;
    KYREL_QUATERNION quaternion = kIdentityQuaternion;

protected:
    void WriteKrdRow(KRD_COPY& copy, int row) const override;
    void ReadKrdRow(const KRD_COPY& copy, int row) override;
};

class CKeyWindDirection final : public CKeyRotation {
public:
    int GetType() const override { return kKeyWindDirection; }
    std::unique_ptr<CKey> Clone() const override { return std::make_unique<CKeyWindDirection>(*this); }
};

/// Opacity and a 24-bit colour.
class CKeyOpacity final : public CKey {
public:
    static constexpr int kRecordSize = kBaseRecordSize + 12;
    static constexpr double kDefaultOpacity = 100.0;
    static constexpr int kWhite = 0xFFFFFF;

    int GetType() const override { return kKeyOpacity; }
    void Serialize(CKyrelStream& stream) override;
    std::unique_ptr<CKey> Clone() const override { return std::make_unique<CKeyOpacity>(*this); }
    void FromInitKrd(const KRD_COPY* copy) override;

    /// The colour arrives as a double, as channel values do, and is truncated.
    void Init(double new_opacity, double new_colour);

    double opacity = kDefaultOpacity;
    int colour = kWhite;

protected:
    void WriteKrdRow(KRD_COPY& copy, int row) const override;
    void ReadKrdRow(const KRD_COPY& copy, int row) override;
};

/// A mask outline at a frame. Its record is the key's own part alone.
class CKeyMaskShape final : public CKey {
public:
    static constexpr int kRecordSize = kBaseRecordSize;

    explicit CKeyMaskShape(const CKeyArray* array) : owner(array) {}

    int GetType() const override { return kKeyMaskShape; }
    std::unique_ptr<CKey> Clone() const override { return std::make_unique<CKeyMaskShape>(*this); }
    void FromInitKrd(const KRD_COPY*) override {}

    /// The array that made the key.
    const CKeyArray* owner;

protected:
    void WriteKrdRow(KRD_COPY&, int) const override {}
    void ReadKrdRow(const KRD_COPY&, int) override {}
};

}  // namespace Quenvaro
