/*
 * Holds the keys of one channel and finds, edits, stores and copies them. The frame searches stop
 * at the first key past the asked frame, so they need frame order; Add and MoveSelected restore it
 * through Sort, while SetKeyAt and the frame conversions do not. A derived array extends Serialize
 * and CopyChannel by calling its base first, which fixes the field order in a stored record.
 * CopyChannel clones keys directly, whereas CopyKeyArray goes through a stream in memory.
 */
#include "animation/key_array.h"

#include <utility>

#include "animation/property_tree.h"
#include "animation/timeline.h"
#include "foundation/numeric.h"
#include "foundation/stream.h"

namespace Quenvaro {

KEY_ARRAY::KEY_ARRAY(int key_type, const KeyVector& initial_and_default)
    : initial(initial_and_default), default_value(initial_and_default), key_type_(key_type) {}

KEY_ARRAY::~KEY_ARRAY() = default;

CKey* KEY_ARRAY::GetKeyAt(int index) const {
    if (index < 0 || index >= GetKeyCount()) {
        return nullptr;
    }
    return keys_[static_cast<size_t>(index)].get();
}

int KEY_ARRAY::GetKey(const CKey* key) const {
    for (int i = 0; i < GetKeyCount(); ++i) {
        if (keys_[static_cast<size_t>(i)].get() == key) {
            return i;
        }
    }
    return -1;
}

// Version, key type and default_value survive; initial goes to zeros, not back to default_value.
void KEY_ARRAY::Clear() {
    keys_.clear();
    selected = false;
    period = 0.0;
    mode = kChannelModeKeys;
    speed_flag = false;
    initial = {};
}

// Leaves count null slots for SetKeyAt to fill, or an empty array for a count below 1. Sort,
// storing and the frame searches dereference the slots, so they must wait until the slots are
// filled.
void KEY_ARRAY::ReserveKeys(int count) {
    Clear();
    if (count >= 1) {
        keys_.resize(static_cast<size_t>(count));
    }
}

// Nothing is sorted here, so the caller must place keys in frame order. An index out of range
// destroys the key passed in, as this method owns it by then.
void KEY_ARRAY::SetKeyAt(int index, std::unique_ptr<CKey> key) {
    if (index >= 0 && index < GetKeyCount()) {
        keys_[static_cast<size_t>(index)] = std::move(key);
    }
}

CKey* KEY_ARRAY::Add(std::unique_ptr<CKey> key) {
    // Taken before the move empties key; sorting moves the pointers, not the keys, so the address
    // stays valid.
    CKey* added = key.get();
    keys_.push_back(std::move(key));
    Sort();
    return added;
}

// A selection sort by frame. Keys on equal frames can change places: 5a, 5b, 3 becomes 3, 5b, 5a.
void KEY_ARRAY::Sort() {
    const size_t count = keys_.size();
    for (size_t i = 0; i < count; ++i) {
        size_t smallest = i;
        int smallest_frame = keys_[i]->GetFrame();
        for (size_t j = i + 1; j < count; ++j) {
            if (keys_[j]->GetFrame() < smallest_frame) {
                smallest = j;
                smallest_frame = keys_[j]->GetFrame();
            }
        }
        if (smallest != i) {
            std::swap(keys_[i], keys_[smallest]);
        }
    }
}

void KEY_ARRAY::Delete(int index) {
    if (index >= 0 && index < GetKeyCount()) {
        keys_.erase(keys_.begin() + index);
    }
}

void KEY_ARRAY::DeleteSelected() {
    int index = 0;
    while (index < GetKeyCount()) {
        if (keys_[static_cast<size_t>(index)]->selected) {
            // The next key slides into this index, so it is not advanced.
            Delete(index);
        } else {
            ++index;
        }
    }
}

void KEY_ARRAY::MoveSelected(int delta) {
    for (auto& key : keys_) {
        if (key->selected) {
            key->SetFrame(key->GetFrame() + delta);
        }
    }
    // Moved keys can pass others or land on an occupied frame; both keys then stay.
    Sort();
}

// The results are indexes, -1 where there is none. For keys at 10, 20 and 30, frame 25 gives 1, -1
// and 2.
void KEY_ARRAY::GetKeyNavigationStateByFrame(int frame, int& before, int& at, int& after) const {
    before = -1;
    at = -1;
    after = -1;
    for (int i = 0; i < GetKeyCount(); ++i) {
        const int key_frame = keys_[static_cast<size_t>(i)]->GetFrame();
        if (key_frame < frame) {
            before = i;
        } else if (key_frame == frame) {
            at = i;
        } else {
            after = i;
            return;
        }
    }
}

// Scans from the cursor left by the last call, so a slowly rising frame costs few steps. An exact
// hit, a frame before the first key or one past the last gives one key in first and null in
// second; an empty array gives null in both. With keys at 0, 10 and 20 and cursor 0, frame 15
// gives 10 and 20 and sets the cursor to 1.
void KEY_ARRAY::GetKeysForFrame(int frame, int& cursor, CKey** first, CKey** second) const {
    *first = nullptr;
    *second = nullptr;
    const int count = GetKeyCount();
    if (cursor >= 0 && cursor < count) {
        bool restart = false;
        for (int i = cursor; i < count; ++i) {
            CKey* key = keys_[static_cast<size_t>(i)].get();
            if (key->GetFrame() == frame) {
                *first = key;
                cursor = i;
                return;
            }
            if (key->GetFrame() < frame) {
                *first = key;
                continue;
            }
            if (i == cursor) {
                // The cursor is already past the frame: the particle went back in time.
                restart = true;
                break;
            }
            *second = key;
            cursor = i - 1;
            return;
        }
        if (!restart) {
            // The frame lies past the last key: first is that key and the cursor stays put.
            return;
        }
    }
    *first = nullptr;
    for (int i = 0; i < count; ++i) {
        CKey* key = keys_[static_cast<size_t>(i)].get();
        if (key->GetFrame() < frame) {
            *first = key;
            continue;
        }
        if (key->GetFrame() == frame) {
            *first = key;
            *second = nullptr;
            cursor = i;
        } else if (i > 0) {
            *second = key;
            cursor = i - 1;
        } else {
            *first = key;
            cursor = 0;
        }
        return;
    }
}

void KEY_ARRAY::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
    }
    int count = GetKeyCount();
    // The stored key type is the writer's word for the class; the class this array is decides what its
    // keys are, so the stored value is written from it and never taken over.
    int stored_type = key_type_;
    stream.Transfer(version, initial.x, initial.y, initial.z, selected, count, stored_type);
    if (version != 0) {
        stream.Transfer(period, mode, speed_flag);
    } else if (stream.IsLoading()) {
        period = 0.0;
        mode = kChannelModeKeys;
        speed_flag = false;
    }
    if (stream.IsStoring()) {
        for (auto& key : keys_) {
            key->Serialize(stream);
        }
    } else if (count != 0 && stream.CanHold(count, static_cast<uint64_t>(KeyRecordSize()))) {
        // The count came from the stream, so memory is set aside only after CanHold has accepted
        // it for this record size; otherwise the array stays empty. Keys keep the stream's order,
        // with no sort.
        keys_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto key = CreateKey(true);
            key->Serialize(stream);
            keys_.push_back(std::move(key));
        }
    }
    // Set after the version has been transferred: an array still at 0 is stored once in the short
    // form and in the longer one from then on.
    version = 1;
}

// Source is not const because storing it runs its Serialize, which also sets its version to 1. The
// stream does not carry default_value, so this array keeps its own.
void KEY_ARRAY::CopyKeyArray(KEY_ARRAY* source) {
    if (source == this) {
        return;
    }
    CKyrelStreamMemory memory;
    memory.Open(nullptr, 0, kStreamWrite);
    source->Serialize(memory);
    memory.ChangeMode(kStreamRead);
    Serialize(memory);
}

void KEY_ARRAY::CopyChannel(const KEY_ARRAY& source) {
    if (&source == this) {
        return;
    }
    version = source.version;
    initial = source.initial;
    default_value = source.default_value;
    selected = source.selected;
    period = source.period;
    mode = source.mode;
    speed_flag = source.speed_flag;
    keys_.clear();
    // Keys of another type do not fit this array, so it takes over the settings and is left
    // without keys.
    if (source.key_type_ != key_type_) {
        return;
    }
    keys_.reserve(source.keys_.size());
    for (const auto& key : source.keys_) {
        // Empty slots from ReserveKeys are skipped, so the copy can hold fewer keys than the
        // source.
        if (key) {
            keys_.push_back(key->Clone());
        }
    }
}

CKeyArray::CKeyArray(int key_type, const char* array_name, const KeyVector& initial_and_default, CProperty* property)
    : KEY_ARRAY(key_type, initial_and_default), name(array_name), owner(property) {}

void CKeyArray::Serialize(CKyrelStream& stream) {
    KEY_ARRAY::Serialize(stream);
    stream.Transfer(name);
}

void CKeyArray::CopyChannel(const KEY_ARRAY& source) {
    KEY_ARRAY::CopyChannel(source);
    if (const auto* named = dynamic_cast<const CKeyArray*>(&source)) {
        name = named->name;
    }
}

CTrack* CKeyArray::GetTrack() const {
    return owner != nullptr ? owner->GetTrack() : nullptr;
}

void CKeyArray::CalculateFrameForNewRate(CTimeline* timeline, int new_rate) {
    for (int i = 0; i < GetKeyCount(); ++i) {
        CKey* key = GetKeyAt(i);
        // SetFrame also clears the key's offset. Unlike the change of time below, period is left
        // as it is.
        key->SetFrame(timeline->CalculateVideoFrameForNewRate(key->GetFrame(), new_rate));
    }
}

void CKeyArray::CalculateFrameForNewTime(double k) {
    period *= k;
    for (int i = 0; i < GetKeyCount(); ++i) {
        CKey* key = GetKeyAt(i);
        // Truncation can join keys: with k at 0.5, frames 14 and 15 both become 7. Their order
        // holds for a k of zero or more, which matters because nothing sorts here.
        key->SetFrame(TruncateToInt(key->GetFrame() * k));
    }
}

CKeyArrayAnchor::CKeyArrayAnchor(CProperty* property) : CKeyArray(kKeyAnchor, "KAnchor", {}, property) {}

CKeyArrayPosition::CKeyArrayPosition(CProperty* property) : CKeyArray(kKeyPosition, "KPosition", {}, property) {}

void CKeyArrayPosition::Serialize(CKyrelStream& stream) {
    CKeyArray::Serialize(stream);
    stream.Transfer(curved);
}

void CKeyArrayPosition::CopyChannel(const KEY_ARRAY& source) {
    CKeyArray::CopyChannel(source);
    if (const auto* position = dynamic_cast<const CKeyArrayPosition*>(&source)) {
        curved = position->curved;
        is_path = position->is_path;
    }
}

// Handles are relative to their point, so scaling them leaves the point in place. Calls multiply
// up: 0.5 twice turns a handle of 30 into 7.5.
void CKeyArrayPosition::SetCurvedCoef(float coef) {
    for (int i = 0; i < GetKeyCount(); ++i) {
        CKeyPosition* key = GetPositionKey(i);
        for (KeyVector* handle : {&key->first_handle, &key->second_handle}) {
            handle->x *= coef;
            handle->y *= coef;
            handle->z *= coef;
        }
    }
}

CKeyArrayMaskFeather::CKeyArrayMaskFeather(CProperty* property)
    : CKeyArrayMaskFeather(kKeyMaskFeather, "KMaskFeather", {}, property) {}

CKeyArrayMaskFeather::CKeyArrayMaskFeather(int key_type, const char* array_name, const KeyVector& initial_and_default,
                                           CProperty* property)
    : CKeyArray(key_type, array_name, initial_and_default, property) {}

void CKeyArrayMaskFeather::Serialize(CKyrelStream& stream) {
    CKeyArray::Serialize(stream);
    if (stream.IsStoring()) {
        double marker = kFeatherMarker;
        stream.Transfer(marker, transfer_word, feather_values[0], feather_values[1]);
    } else {
        // A stream that ends here reads as the current form, so the values keep what they were.
        double first = kFeatherMarker;
        stream >> first;
        if (first == kFeatherMarker) {
            stream.Transfer(transfer_word, feather_values[0], feather_values[1]);
        } else {
            // The older form: the first value where the marker stands, no word and no second value.
            feather_values[0] = first;
            feather_values[1] = 1.0;
            transfer_word = 0;
        }
    }
    stream.Transfer(feather_flags[0], feather_flags[1]);
    // The word is good for one pass: it is cleared after storing as well as after loading.
    transfer_word = 0;
}

void CKeyArrayMaskFeather::CopyChannel(const KEY_ARRAY& source) {
    CKeyArray::CopyChannel(source);
    // Scale arrays derive from this class too, so a feather array and a scale array exchange these
    // fields although their keys are not copied.
    if (const auto* feather = dynamic_cast<const CKeyArrayMaskFeather*>(&source)) {
        transfer_word = feather->transfer_word;
        feather_values = feather->feather_values;
        feather_flags = feather->feather_flags;
        field_count = feather->field_count;
    }
}

CKeyArrayScale::CKeyArrayScale(CProperty* property) : CKeyArrayMaskFeather(kKeyScale, "KScale", kUnscaled, property) {}

CKeyArrayRotation::CKeyArrayRotation(CProperty* property) : CKeyArray(kKeyRotation, "KRotation", {}, property) {}

void CKeyArrayRotation::Serialize(CKyrelStream& stream) {
    CKeyArray::Serialize(stream);
    KyrelQuaternionSerialize(&initial_quaternion, stream);
    KyrelQuaternionSerialize(&second_quaternion, stream);
}

void CKeyArrayRotation::CopyChannel(const KEY_ARRAY& source) {
    CKeyArray::CopyChannel(source);
    if (const auto* rotation = dynamic_cast<const CKeyArrayRotation*>(&source)) {
        initial_quaternion = rotation->initial_quaternion;
        second_quaternion = rotation->second_quaternion;
    }
}

void CKeyArrayRotation::SetInitNumber(int turns) {
    // The initial angle lives in initial.x with turns and remainder together, so replacing one
    // part has to add the other back.
    initial.x = static_cast<double>(kDegreesPerTurn) * turns + GetInitAngle();
}

void CKeyArrayRotation::SetInitAngle(double remainder) {
    initial.x = static_cast<double>(kDegreesPerTurn) * GetInitNumber() + remainder;
}

void CKeyArrayRotation::SetInitQuaternion(KYREL_QUATERNION q) {
    initial_quaternion = q;
    KyrelQuaternionAlmostIdentity(&initial_quaternion);
}

CKeyArrayOpacity::CKeyArrayOpacity(CProperty* property) : CKeyArray(kKeyOpacity, "KOpacity", kOpaqueWhite, property) {}

CKeyArrayWindStrength::CKeyArrayWindStrength(CProperty* property)
    : CKeyArray(kKeyWindStrength, "KWindStrength", {}, property) {}

CKeyArrayWindDirection::CKeyArrayWindDirection(CProperty* property)
    : CKeyArray(kKeyWindDirection, "KWindDirection", {}, property) {}

CKeyArrayMaskShape::CKeyArrayMaskShape(CProperty* property) : CKeyArray(kKeyMaskShape, "KMaskShape", {}, property) {}

void CKeyArrayMaskShape::CopyChannel(const KEY_ARRAY& source) {
    CKeyArray::CopyChannel(source);
    for (int i = 0; i < GetKeyCount(); ++i) {
        // Clones carry the source's owner pointer, which would dangle once the source array is
        // gone. The cast relies on the base copy taking keys only from an array of the same key
        // type.
        static_cast<CKeyMaskShape*>(GetKeyAt(i))->owner = this;
    }
}

CKeyArrayMaskOpacity::CKeyArrayMaskOpacity(CProperty* property)
    : CKeyArray(kKeyMaskOpacity, "KMaskOpacity", {}, property) {}

CKeyArrayMaskExpansion::CKeyArrayMaskExpansion(CProperty* property)
    : CKeyArray(kKeyMaskExpansion, "KMaskExpansion", {}, property) {}

}  // namespace Quenvaro
