#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/key.h"
#include "foundation/kyrel_string.h"
#include "foundation/matrix.h"

namespace Quenvaro {

class CKyrelStream;
class CProperty;
class CTimeline;
class CTrack;

/// What a channel with its speed flag set answers in place of its keys.
enum ChannelMode : int {
    /// The keys decide, speed flag or not.
    kChannelModeKeys = 0,
    /// The value grows with time: seconds times the initial value, which is then a speed per second.
    kChannelModeSpeed = 1,
    /// Any other mode gives the channel's neutral value.
    kChannelModeConstant = 2,
};

/// One animated channel: its keys of one class, sorted by frame, and its value when it has none. The key
/// type is the class's own and never changes, so a channel always holds keys of the class it makes.
class KEY_ARRAY {
public:
    KEY_ARRAY(const KEY_ARRAY&) = delete;
    KEY_ARRAY& operator=(const KEY_ARRAY&) = delete;
    virtual ~KEY_ARRAY();

    /// A new key of the array's class with its defaults; not yet in the array.
    virtual std::unique_ptr<CKey> CreateKey(bool = true) const = 0;
    /// Reads or writes the array's record. Reading empties the array first; a key count that is negative or
    /// larger than the stream can hold marks the stream damaged and leaves the array without keys.
    virtual void Serialize(CKyrelStream& stream);

    int GetKeyType() const { return key_type_; }
    int GetKeyCount() const { return static_cast<int>(keys_.size()); }
    /// The key at `index`, or null outside the array.
    CKey* GetKeyAt(int index) const;
    /// The index of `key` in the array, or -1.
    int GetKey(const CKey* key) const;

    /// Deletes every key and zeroes the settings and the initial value; the key type, the version and the
    /// default value stay.
    void Clear();
    /// Empties the array and makes `count` empty slots for the caller to fill with `SetKeyAt`.
    void ReserveKeys(int count);
    /// Puts `key` into slot `index` (deleting what was there); nothing outside the array.
    void SetKeyAt(int index, std::unique_ptr<CKey> key);
    /// Takes ownership of `key`, appends it and sorts the array again; answers the key.
    CKey* Add(std::unique_ptr<CKey> key);
    /// Sorts by frame. Keys on the same frame end in the order this selection sort gives, which is not always
    /// the order they had; the sort stays so that edited channels come out as they always did.
    void Sort();
    /// Deletes the key at `index`; nothing outside the array.
    void Delete(int index);
    void DeleteSelected();
    /// Moves every selected key by `delta` frames and sorts again.
    void MoveSelected(int delta);

    /// The last key below `frame`, the key at it and the first key after it, as indexes (-1 where none).
    void GetKeyNavigationStateByFrame(int frame, int& before, int& at, int& after) const;
    /// The keys enclosing `frame`, found from `cursor`, which the caller keeps between calls (one per moving
    /// particle) and which the call moves on: a particle going forward in time finds its keys in a step or
    /// two. `first` is the key at or before the frame (the first key when the frame comes before them all),
    /// `second` the key after it.
    void GetKeysForFrame(int frame, int& cursor, CKey** first, CKey** second) const;

    /// A deep copy of `source` through its record.
    void CopyKeyArray(KEY_ARRAY* source);
    /// Takes `source`'s settings and a copy of each of its keys. Both must be of the same class.
    virtual void CopyChannel(const KEY_ARRAY& source);

    uint32_t version = 1;
    /// The channel's value when it has no keys; in speed mode its speed per second.
    KeyVector initial;
    /// The channel's defaults; not stored.
    KeyVector default_value;
    /// Editor selection of a channel without keys.
    bool selected = false;
    /// Stored only: the loop period in seconds.
    double period = 0.0;
    int mode = kChannelModeKeys;
    /// The mode applies only while this is set.
    bool speed_flag = false;

protected:
    KEY_ARRAY(int key_type, const KeyVector& initial_and_default);

    /// The smallest stored record of one key of the array's class.
    virtual int KeyRecordSize() const = 0;

private:
    std::vector<std::unique_ptr<CKey>> keys_;
    int key_type_;
};

/// A named channel that belongs to a property of a track's tree, or to a particle type as its path.
class CKeyArray : public KEY_ARRAY {
public:
    void Serialize(CKyrelStream& stream) override;
    void CopyChannel(const KEY_ARRAY& source) override;

    /// The track whose tree holds the array, or null.
    CTrack* GetTrack() const;
    /// Moves every key to the frame that shows the same moment at `new_rate` frames per second.
    void CalculateFrameForNewRate(CTimeline* timeline, int new_rate);
    /// Stretches the period and every key's frame by `k`.
    void CalculateFrameForNewTime(double k);

    CKyrelString name;
    /// The property that made the array; null for a particle type's path.
    CProperty* owner = nullptr;

protected:
    CKeyArray(int key_type, const char* array_name, const KeyVector& initial_and_default, CProperty* property);
};

class CKeyArrayAnchor final : public CKeyArray {
public:
    explicit CKeyArrayAnchor(CProperty* property);
    std::unique_ptr<CKey> CreateKey(bool = true) const override { return std::make_unique<CKeyAnchor>(); }

protected:
    int KeyRecordSize() const override { return CKeyAnchor::kRecordSize; }
};

/// Position keys with the handles of a path: curved paths follow the handles, others run straight.
class CKeyArrayPosition final : public CKeyArray {
public:
    explicit CKeyArrayPosition(CProperty* property = nullptr);
    std::unique_ptr<CKey> CreateKey(bool = true) const override { return std::make_unique<CKeyPosition>(); }
    void Serialize(CKyrelStream& stream) override;
    void CopyChannel(const KEY_ARRAY& source) override;

    CKeyPosition* GetPositionKey(int index) const { return static_cast<CKeyPosition*>(GetKeyAt(index)); }
    /// Multiplies all six handle components of every key by `coef`.
    void SetCurvedCoef(float coef);

    bool curved = true;
    /// Set on the array a particle type follows as its path; not stored.
    bool is_path = false;

protected:
    int KeyRecordSize() const override { return CKeyPosition::kRecordSize; }
};

/// Feather values, and the block that tells how evaluation completes a scale from its stored components.
class CKeyArrayMaskFeather : public CKeyArray {
public:
    /// Stands in front of the current form of the feather block; older records begin with a value.
    static constexpr double kFeatherMarker = -231679.0;
    /// Field counts: a new array has one; every array read from a record has two.
    static constexpr int kNewFieldCount = 1;
    static constexpr int kStoredFieldCount = 2;

    explicit CKeyArrayMaskFeather(CProperty* property);
    std::unique_ptr<CKey> CreateKey(bool = true) const override { return std::make_unique<CKeyMaskFeather>(); }
    void Serialize(CKyrelStream& stream) override;
    void CopyChannel(const KEY_ARRAY& source) override;
    /// The field count a stored array has.
    virtual int GetFieldCount() const { return kStoredFieldCount; }

    /// Moves through the record with the block and is zero again afterwards.
    int transfer_word = 0;
    std::array<double, 2> feather_values{0.0, 1.0};
    std::array<bool, 2> feather_flags{true, true};
    int field_count = kNewFieldCount;

protected:
    CKeyArrayMaskFeather(int key_type, const char* array_name, const KeyVector& initial_and_default,
                         CProperty* property);
    int KeyRecordSize() const override { return CKeyAnchor::kRecordSize; }
};

class CKeyArrayScale final : public CKeyArrayMaskFeather {
public:
    static constexpr KeyVector kUnscaled{100.0, 100.0, 100.0};

    explicit CKeyArrayScale(CProperty* property);
    std::unique_ptr<CKey> CreateKey(bool = true) const override { return std::make_unique<CKeyScale>(); }
    CKeyAnchor* GetScaleKey(int index) const { return static_cast<CKeyAnchor*>(GetKeyAt(index)); }
};

/// Angles with whole turns in x of the initial value, and the initial orientation of 3D tracks.
class CKeyArrayRotation final : public CKeyArray {
public:
    explicit CKeyArrayRotation(CProperty* property);
    std::unique_ptr<CKey> CreateKey(bool = true) const override { return std::make_unique<CKeyRotation>(); }
    void Serialize(CKyrelStream& stream) override;
    void CopyChannel(const KEY_ARRAY& source) override;

    CKeyRotation* GetRotationKey(int index) const { return static_cast<CKeyRotation*>(GetKeyAt(index)); }
    int GetInitNumber() const { return TurnCountOf(initial.x); }
    double GetInitAngle() const { return TurnRemainderOf(initial.x); }
    void SetInitNumber(int turns);
    void SetInitAngle(double remainder);
    /// Stores q, snapped to no turn when it is within a hair of it.
    void SetInitQuaternion(KYREL_QUATERNION q);

    KYREL_QUATERNION initial_quaternion = kIdentityQuaternion;
    KYREL_QUATERNION second_quaternion = kIdentityQuaternion;

protected:
    int KeyRecordSize() const override { return CKeyRotation::kRecordSize; }
};

/// Opacity in x of the initial value and the colour, as a number, in y.
class CKeyArrayOpacity final : public CKeyArray {
public:
    static constexpr KeyVector kOpaqueWhite{CKeyOpacity::kDefaultOpacity, CKeyOpacity::kWhite, 0.0};

    explicit CKeyArrayOpacity(CProperty* property);
    std::unique_ptr<CKey> CreateKey(bool = true) const override { return std::make_unique<CKeyOpacity>(); }
    CKeyOpacity* GetOpacityKey(int index) const { return static_cast<CKeyOpacity*>(GetKeyAt(index)); }

protected:
    int KeyRecordSize() const override { return CKeyOpacity::kRecordSize; }
};

class CKeyArrayWindStrength final : public CKeyArray {
public:
    explicit CKeyArrayWindStrength(CProperty* property);
    std::unique_ptr<CKey> CreateKey(bool = true) const override { return std::make_unique<CKeyWindStrength>(); }

protected:
    int KeyRecordSize() const override { return CKeyAnchor::kRecordSize; }
};

class CKeyArrayWindDirection final : public CKeyArray {
public:
    explicit CKeyArrayWindDirection(CProperty* property);
    std::unique_ptr<CKey> CreateKey(bool = true) const override { return std::make_unique<CKeyWindDirection>(); }

protected:
    int KeyRecordSize() const override { return CKeyRotation::kRecordSize; }
};

class CKeyArrayMaskShape final : public CKeyArray {
public:
    explicit CKeyArrayMaskShape(CProperty* property);
    std::unique_ptr<CKey> CreateKey(bool = true) const override { return std::make_unique<CKeyMaskShape>(this); }
    /// The copied keys name this array as the one that made them.
    void CopyChannel(const KEY_ARRAY& source) override;

protected:
    int KeyRecordSize() const override { return CKeyMaskShape::kRecordSize; }
};

class CKeyArrayMaskOpacity final : public CKeyArray {
public:
    explicit CKeyArrayMaskOpacity(CProperty* property);
    std::unique_ptr<CKey> CreateKey(bool = true) const override { return std::make_unique<CKeyMaskOpacity>(); }

protected:
    int KeyRecordSize() const override { return CKeyAnchor::kRecordSize; }
};

class CKeyArrayMaskExpansion final : public CKeyArray {
public:
    explicit CKeyArrayMaskExpansion(CProperty* property);
    std::unique_ptr<CKey> CreateKey(bool = true) const override { return std::make_unique<CKeyMaskExpansion>(); }

protected:
    int KeyRecordSize() const override { return CKeyAnchor::kRecordSize; }
};

}  // namespace Quenvaro
