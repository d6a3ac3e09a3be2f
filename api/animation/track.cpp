/*
 * Sets up, links, stores and edits a track, whose key arrays live in its property tree. Raw
 * channel pointers look into that tree, so once the tree is cleared or read, FindChannels has to
 * run before a channel is used; the editing methods make no null check. Init and Serialize keep
 * that order and also drop the cached curve segments. Parents and resources are held as IDs and
 * looked up when asked for.
 */
#include "animation/track.h"

#include <cmath>

#include "animation/timeline.h"
#include "foundation/fast_trig.h"
#include "foundation/matrix.h"
#include "foundation/random.h"
#include "foundation/store.h"

namespace Quenvaro {

namespace {

// The orientation of a turn by `degrees` about the z axis, as 2D angles become when a track goes 3D. The
// angle is a double, so the half angle is worked out in double and rounded once, on its way to the sine.
KYREL_QUATERNION TurnAboutZ(double degrees) {
    const auto half = static_cast<float>(degrees * static_cast<double>(M_PI_180f) * 0.5);
    KYREL_QUATERNION q{0.0f, 0.0f, sinf_fast(half), cosf_fast(half)};
    KyrelQuaternionNormalize(&q);
    return q;
}

KYREL_QUATERNION TurnedBy(const KYREL_QUATERNION& old, const KYREL_QUATERNION* q) {
    KYREL_QUATERNION turned;
    KyrelQuaternionMul(&turned, &old, q);
    KyrelQuaternionNormalize(&turned);
    return turned;
}

}  // namespace

CTrack::CTrack(CTimeline* timeline) : timeline_(timeline) {
    Init();
}

CTrack::~CTrack() = default;

// Leaves timeline_ alone, so a reset track stays on its timeline. From the Clear of the tree until
// FindChannels at the end the channel pointers are stale, so nothing in between may use a channel.
void CTrack::Init() {
    tree_.Clear();
    version = 1;
    track_id = 1;
    resource_id = kNoResource;
    resource_index = -1;
    parent_ = nullptr;
    parent_id = 0;
    enabled = true;
    visible = true;
    solo = false;
    locked = false;
    expanded = false;
    content_kind = 0;
    name = kDefaultName;
    second_name = "";
    start_time = 0.0;
    end_time = kDefaultEndTime;
    resource_start = 0.0;
    editor_values = kDefaultEditorValues;
    selected = false;
    is_3d = false;
    evaluated_keys = TRACK_KEYS{};
    current_frame = -1;
    curved_coef = 1.0f;
    segments_.clear();
    last_segment_ = 0;
    next_replaced_segment_ = 0;
    tree_.owner_track = this;
    tree_.AddNode(std::make_unique<CPossibilityTransform>(&tree_), -1);
    FindChannels();
}

void CTrack::Clear() {
    enabled = true;
    expanded = false;
    selected = false;
    parent_ = nullptr;
    parent_id = 0;
}

// Every lookup restarts the walk that the tree keeps, so a FindFirstKey and FindNextKey loop
// cannot go on across this call. A channel the tree lacks becomes null.
void CTrack::FindChannels() {
    // A key type belongs to one array class, so the type found tells the class.
    anchor_ = static_cast<CKeyArrayAnchor*>(FindFirstKey(kChannelAnchor));
    position_ = static_cast<CKeyArrayPosition*>(FindFirstKey(kChannelPosition));
    scale_ = static_cast<CKeyArrayScale*>(FindFirstKey(kChannelScale));
    rotation_ = static_cast<CKeyArrayRotation*>(FindFirstKey(kChannelRotation));
    opacity_ = static_cast<CKeyArrayOpacity*>(FindFirstKey(kChannelOpacity));
}

bool CTrack::HasAllChannels() const {
    return anchor_ != nullptr && position_ != nullptr && scale_ != nullptr && rotation_ != nullptr &&
           opacity_ != nullptr;
}

KEY_ARRAY* CTrack::Channel(int number) const {
    switch (number) {
        case kChannelAnchor:
            return anchor_;
        case kChannelPosition:
            return position_;
        case kChannelScale:
            return scale_;
        case kChannelRotation:
            return rotation_;
        case kChannelOpacity:
            return opacity_;
        default:
            return nullptr;
    }
}

// A kept parent_ wins over parent_id, so a changed ID has no effect until the pointer is cleared:
// call ClearParent first and set the new ID after it.
CTrack* CTrack::GetParent() {
    if (parent_ != nullptr) {
        return parent_;
    }
    if (parent_id != 0 && timeline_ != nullptr) {
        const int index = timeline_->FindTrack(parent_id);
        if (index >= 0) {
            parent_ = timeline_->GetTrack(index);
            return parent_;
        }
    }
    // Dropping the ID saves later searches but is final, so asking before the parent has joined
    // the timeline loses the link.
    parent_id = 0;
    return nullptr;
}

bool CTrack::IsParentGoog(CTrack* candidate) {
    // Stored parent links can form a loop that does not pass through this track; a walk longer than the
    // timeline has tracks is in one, and a track in a loop is no fit parent either.
    const int longest_chain = (timeline_ != nullptr ? timeline_->GetTrackCount() : 0) + 1;
    // With 3 tracks longest_chain is 4, so a walk that reaches a fifth track is refused. GetParent
    // may drop dead links on the way.
    int steps = 0;
    for (CTrack* t = candidate; t != nullptr; t = t->GetParent()) {
        if (t == this || ++steps > longest_chain) {
            return false;
        }
    }
    return true;
}

void CTrack::ClearParent() {
    // Both go together: an ID left behind would let GetParent find the same track again, and a
    // pointer left behind would be returned without a look at the ID.
    parent_ = nullptr;
    parent_id = 0;
}

CResource* CTrack::GetResource() {
    if (resource_id == kNoResource) {
        return nullptr;
    }
    CStore& store = GetStore();
    // The stored index is only a hint: its slot counts while the resource there has the wanted ID,
    // else the store is searched and the new index kept.
    if (CResource* cached = store.GetResource(resource_index); cached != nullptr && cached->id == resource_id) {
        return cached;
    }
    resource_index = store.FindResource(resource_id);
    return store.GetResource(resource_index);
}

KEY_ARRAY* CTrack::FindFirstKey(int type) {
    for (KEY_ARRAY* array = tree_.FindFirstKey(); array != nullptr; array = tree_.FindNextKey()) {
        if (type == kAnyKeyType || array->GetKeyType() == type) {
            return array;
        }
    }
    return nullptr;
}

KEY_ARRAY* CTrack::FindNextKey(int type) {
    for (KEY_ARRAY* array = tree_.FindNextKey(); array != nullptr; array = tree_.FindNextKey()) {
        if (type == kAnyKeyType || array->GetKeyType() == type) {
            return array;
        }
    }
    return nullptr;
}

int CTrack::GetMaskCount() const {
    for (int i = 0; i < tree_.GetChildCount(); ++i) {
        const auto* group = dynamic_cast<const CPossibility*>(tree_.GetChild(i));
        if (group != nullptr && group->GetSubType() == kGroupMask) {
            return group->GetChildCount();
        }
    }
    return 0;
}

CPropertyMask* CTrack::GetMask(int index) const {
    for (int i = 0; i < tree_.GetChildCount(); ++i) {
        const auto* group = dynamic_cast<const CPossibility*>(tree_.GetChild(i));
        if (group != nullptr && group->GetSubType() == kGroupMask) {
            return dynamic_cast<CPropertyMask*>(group->GetChild(index));
        }
    }
    return nullptr;
}

KEY_ARRAY* CTrack::GetKeyPath() {
    if (tree_.GetChildCount() < 2) {
        return nullptr;
    }
    // Init puts the transform group first, which leaves child 1 for the path, either a group or a
    // bare property.
    CNode* second = tree_.GetChild(1);
    CProperty* property =
        second->IsList() ? static_cast<CPossibility*>(second)->FindFirstProperty() : static_cast<CProperty*>(second);
    return property != nullptr ? property->GetKeyArray(0) : nullptr;
}

void CTrack::Offset(float dx, float dy, float dz) {
    // In key mode the initial value counts only while there are no keys, so an edit changes one or
    // the other; Rotate and Scale follow the same rule.
    if (position_->GetKeyCount() == 0) {
        position_->initial.x += dx;
        position_->initial.y += dy;
        position_->initial.z += dz;
        return;
    }
    for (int i = 0; i < position_->GetKeyCount(); ++i) {
        KeyVector& value = position_->GetPositionKey(i)->value;
        value.x += dx;
        value.y += dy;
        value.z += dz;
    }
}

void CTrack::Rotate(float degrees) {
    if (rotation_->GetKeyCount() == 0) {
        rotation_->initial.x += degrees;
        return;
    }
    for (int i = 0; i < rotation_->GetKeyCount(); ++i) {
        rotation_->GetRotationKey(i)->angle += degrees;
    }
}

void CTrack::Rotate(const KYREL_QUATERNION* q) {
    if (rotation_->GetKeyCount() == 0) {
        rotation_->initial_quaternion = TurnedBy(rotation_->initial_quaternion, q);
        return;
    }
    for (int i = 0; i < rotation_->GetKeyCount(); ++i) {
        CKeyRotation* key = rotation_->GetRotationKey(i);
        key->quaternion = TurnedBy(key->quaternion, q);
    }
}

void CTrack::Scale(float k) {
    if (scale_->GetKeyCount() == 0) {
        scale_->initial.x *= k;
        return;
    }
    for (int i = 0; i < scale_->GetKeyCount(); ++i) {
        scale_->GetScaleKey(i)->value.x *= k;
    }
}

void CTrack::SetCurvedCoef(float coef) {
    if (coef == curved_coef || coef == 0.0f || !std::isfinite(coef)) {
        return;
    }
    // Going from 1 to 2 passes 0.5, which halves the handles and keeps the product the same. The
    // ratio needs the old coefficient, so the field changes last.
    position_->SetCurvedCoef(curved_coef / coef);
    curved_coef = coef;
}

void CTrack::Serialize(CKyrelStream& stream) {
    // The same list serves reading and writing, so its order is the record's layout; moving or
    // inserting a field makes stored records unreadable.
    stream.Transfer(version, track_id, resource_id, resource_index, parent_id, enabled, visible, solo, locked, expanded,
                    content_kind, name, second_name, start_time, end_time, selected, is_3d, current_frame, curved_coef,
                    resource_start, editor_values[0], editor_values[1], editor_values[2]);
    tree_.Serialize(stream);
    evaluated_keys.Serialize(stream);
    if (stream.IsLoading()) {
        // The pointer belongs to the previous parent_id; without this GetParent would return it
        // and never look up the ID just read.
        parent_ = nullptr;
    }
    // The first form of the record kept no evaluated keys worth having.
    if (version == 0) {
        evaluated_keys = TRACK_KEYS{};
    }
    if (stream.IsLoading()) {
        // Must come before the lines below, which use position_ and scale_: the tree was just
        // read, and the old pointers no longer count.
        FindChannels();
        if (!HasAllChannels()) {
            // Every user of a track relies on its five channels; a tree without them is no track.
            stream.MarkDamaged();
            tree_.Clear();
            tree_.AddNode(std::make_unique<CPossibilityTransform>(&tree_), -1);
            FindChannels();
        }
        if (curved_coef != 1.0f) {
            // A stored coefficient of 2 is worked into the handles and then becomes 1, so the path
            // is unchanged and later SetCurvedCoef calls start from 1.
            position_->SetCurvedCoef(curved_coef);
            curved_coef = 1.0f;
        }
        scale_->field_count = scale_->GetFieldCount();
        // Segments are found by the address of their first key, and keys of the earlier tree must
        // not be matched with those just read.
        segments_.clear();
        last_segment_ = 0;
        next_replaced_segment_ = 0;
    }
    // Set last, because the test above needs the number as read; a record of the first form is
    // written back in the current one.
    version = 1;
}

void CTrack::CopyTrackForAPI(const CTrack* source) {
    // Init below would wipe the source if it were this track.
    if (source == this) {
        return;
    }
    Init();
    version = source->version;
    track_id = source->track_id;
    resource_id = source->resource_id;
    resource_index = source->resource_index;
    ClearParent();
    enabled = source->enabled;
    visible = source->visible;
    solo = source->solo;
    locked = source->locked;
    expanded = source->expanded;
    content_kind = source->content_kind;
    name = source->name;
    second_name = source->second_name;
    start_time = source->start_time;
    end_time = source->end_time;
    resource_start = source->resource_start;
    editor_values = source->editor_values;
    selected = source->selected;
    is_3d = source->is_3d;
    evaluated_keys = source->evaluated_keys;
    current_frame = source->current_frame;
    curved_coef = source->curved_coef;
    position_->CopyChannel(*source->position_);
    scale_->CopyChannel(*source->scale_);
    rotation_->CopyChannel(*source->rotation_);
    opacity_->CopyChannel(*source->opacity_);
}

// For a 2D track, and to be run once: a second run would flip y back and overwrite the
// orientations.
void CTrack::ModifyTo3D() {
    is_3d = true;
    position_->initial.y = -position_->initial.y;
    for (int i = 0; i < position_->GetKeyCount(); ++i) {
        CKeyPosition* key = position_->GetPositionKey(i);
        key->value.y = -key->value.y;
        // Handles are offsets from the key's value, so they need a flip of their own for the whole
        // curve to be mirrored.
        key->first_handle.y = -key->first_handle.y;
        key->second_handle.y = -key->second_handle.y;
    }
    // The angle below a turn becomes the orientation; the whole turns stay in the angle.
    const int turns = rotation_->GetInitNumber();
    const double remainder = rotation_->GetInitAngle();
    rotation_->SetInitAngle(0.0);
    rotation_->SetInitQuaternion(TurnAboutZ(remainder));
    rotation_->SetInitNumber(turns);
    for (int i = 0; i < rotation_->GetKeyCount(); ++i) {
        CKeyRotation* key = rotation_->GetRotationKey(i);
        const int key_turns = key->GetNumber();
        // The angle still holds its whole turns, which do not change the orientation: 450 degrees
        // gives z and w near -0.7071, the same orientation as 90 degrees. Afterwards the angle is
        // cut to 360.
        const KYREL_QUATERNION q = TurnAboutZ(key->angle);
        key->SetQuaternion(&q);
        key->angle = static_cast<double>(kDegreesPerTurn) * key_turns;
    }
}

}  // namespace Quenvaro
