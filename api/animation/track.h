#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/bezier_positioner.h"
#include "animation/key_array.h"
#include "animation/property_tree.h"
#include "animation/track_keys.h"
#include "foundation/kyrel_string.h"
#include "foundation/stream.h"

namespace Quenvaro {

class CResource;
class CTimeline;

/// Track kinds, as `GetType()` answers them and a timeline record stores them.
enum TrackKind : int {
    kTrackEmitter = 0,
    kTrackImages = 1,
    kTrackVideo = 2,
    kTrackText = 3,
    kTrackSolid = 4,
    kTrackTemplate = 5,
    kTrackEmpty = 6,
    kTrackTexture = 7,
    kTrackMaterial = 8,
    kTrackObstacle = 9,
    kTrackWind = 10,
    kTrackCamera = 11,
};

inline constexpr int kTrackKindCount = 12;

/// The five transform channels of a track, by number; the number is also the channel's key type.
enum TrackChannel : int {
    kChannelAnchor = kKeyAnchor,
    kChannelPosition = kKeyPosition,
    kChannelScale = kKeyScale,
    kChannelRotation = kKeyRotation,
    kChannelOpacity = kKeyOpacity,
};

inline constexpr int kTrackChannelCount = 5;

/// One animated layer of a timeline: what it shows, where that sits in time, and the key arrays of its five
/// transform channels, kept in its property tree. Every track has all five channels: one whose stored tree
/// lacks any of them is refused by its reader and given the channels of a new track.
class CTrack {
public:
    /// The resource ID of a track that shows no resource.
    static constexpr uint32_t kNoResource = 0xFFFFFFFF;
    static constexpr int kDefaultSide = 100;
    static constexpr const char* kDefaultName = "Untitled";
    static constexpr double kDefaultEndTime = 30.0;
    static constexpr std::array<double, 3> kDefaultEditorValues{0.0, 0.0, 100.0};

    explicit CTrack(CTimeline* timeline);
    CTrack(const CTrack&) = delete;
    CTrack& operator=(const CTrack&) = delete;
    virtual ~CTrack();

    virtual int GetColor() const { return 0; }
    virtual void SetResourceID(uint32_t id) { resource_id = id; }
    virtual CKyrelString GetTitle() const { return name; }
    virtual int GetType() const = 0;
    virtual CKyrelSize GetSize() const { return {kDefaultSide, kDefaultSide}; }
    /// Reads or writes the track record. A record whose tree lacks one of the five channels marks the
    /// stream damaged, and the track keeps the channels of a new one.
    virtual void Serialize(CKyrelStream& stream);
    virtual bool IsQuaternion() const { return is_3d; }
    virtual bool IsEnabledRotation() const { return true; }

    /// A new track of `kind` on `timeline`, or null for a kind this layer cannot make: one outside 0..11, and
    /// the material layer, which only a material timeline makes.
    static std::unique_ptr<CTrack> CreateTrack(int kind, uint32_t resource, CTimeline* timeline);

    /// The defaults of a new track, with a new tree holding one transform group.
    void Init();
    /// Resets the editing state before a reader fills the track.
    void Clear();

    CTimeline* GetTimeline() const { return timeline_; }
    void SetTimeline(CTimeline* timeline) { timeline_ = timeline; }
    /// The parent track, looked up by its ID in the timeline and kept; a parent ID that no track has is
    /// dropped.
    CTrack* GetParent();
    /// Whether `candidate` can become this track's parent without a cycle; true for null.
    bool IsParentGoog(CTrack* candidate);
    /// Drops the parent link.
    void ClearParent();
    /// The resource the track shows, from the library's store; null when it shows none or the store has none.
    CResource* GetResource();

    CPossibilityList& GetTree() { return tree_; }
    const CPossibilityList& GetTree() const { return tree_; }
    /// The first or next key array of the tree whose key type is `type` (-1 for any). Both share the tree's
    /// walk, so one walk at a time.
    KEY_ARRAY* FindFirstKey(int type);
    KEY_ARRAY* FindNextKey(int type);
    /// The number of masks of the first mask group, and mask `index` of it.
    int GetMaskCount() const;
    CPropertyMask* GetMask(int index) const;
    /// A particle path shown as the tree's second group: the first key array of its first property.
    KEY_ARRAY* GetKeyPath();

    CKeyArrayAnchor* AnchorChannel() const { return anchor_; }
    CKeyArrayPosition* PositionChannel() const { return position_; }
    CKeyArrayScale* ScaleChannel() const { return scale_; }
    CKeyArrayRotation* RotationChannel() const { return rotation_; }
    CKeyArrayOpacity* OpacityChannel() const { return opacity_; }
    /// Channel `number` (0 anchor .. 4 opacity), or null outside them.
    KEY_ARRAY* Channel(int number) const;

    /// Moves the initial position, or every position key (their handles are relative and stay).
    void Offset(float dx, float dy, float dz);
    /// Turns the initial angle, or every key's angle, by `degrees`.
    void Rotate(float degrees);
    /// Turns the initial orientation, or every key's, by `q` after it: old times q, normalised.
    void Rotate(const KYREL_QUATERNION* q);
    /// Multiplies the x of the initial scale, or of every scale key, by `k`; y and z stay.
    void Scale(float k);
    /// Rescales the position handles so that handle times coefficient stays. A coefficient of 0 or one that
    /// is not a finite number is refused: it would make every handle infinite.
    void SetCurvedCoef(float coef);
    /// Makes this track a copy of `source` for a live emitter: settings and the position, scale, rotation
    /// and opacity channels; the anchor keeps the values of a new track.
    void CopyTrackForAPI(const CTrack* source);
    /// Turns a 2D track into a 3D one: y flipped on the position channel, angles turned into orientations.
    void ModifyTo3D();

    /// Evaluates every channel at `frame`, combined with the parent's position, scale and angle when
    /// `with_parent`. The result stays valid until the track is evaluated again.
    TRACK_KEYS* GetKeys(int frame, bool with_parent);
    TRACK_KEYS* GetKeysAnchor(int frame, double time);
    TRACK_KEYS* GetKeysPosition(int frame, double time);
    TRACK_KEYS* GetKeysScale(int frame, double time);
    TRACK_KEYS* GetKeysRotation(int frame, double time);
    /// The keys to interpolate at `frame`: the key at it alone, else the key before it and the key after it,
    /// else the first key alone (before the first key its value holds).
    void GetInterpolationKeys(int frame, const KEY_ARRAY* channel, CKey** first, CKey** second) const;
    /// The position between two position keys at `frame`, into the evaluated keys. A curved path is walked
    /// at even speed along its length; `cursor` (-1 to keep the track's) says where its search starts.
    KeyVector* GetPositionFromKeys(int frame, const CKeyPosition* first, const CKeyPosition* second, bool curved,
                                   int cursor);
    /// Where the search of the last curved position stopped. Particles that share the track keep their own
    /// and hand it in.
    int GetPositionCursor() const;
    void SetPositionCursor(int cursor);

    uint32_t version = 1;
    /// Unique within the timeline (`CTimeline::AddTrack` sees to it).
    uint32_t track_id = 1;
    uint32_t resource_id = kNoResource;
    /// Where the resource was last found in the store.
    int resource_index = -1;
    /// Track ID of the parent track in the same timeline; 0 for none.
    uint32_t parent_id = 0;
    /// Layer states of an authoring tool; `enabled` and `solo` choose the material layers that draw.
    bool enabled = true;
    bool visible = true;
    bool solo = false;
    bool locked = false;
    bool expanded = false;
    /// What the track shows, as the authoring tool counts it: 3 solid colour, 5 material layer, 7 text.
    int content_kind = 0;
    CKyrelString name{kDefaultName};
    CKyrelString second_name;
    /// Seconds; stored only.
    double start_time = 0.0;
    double end_time = kDefaultEndTime;
    /// Seconds into the resource at which the track starts showing it.
    double resource_start = 0.0;
    /// Authoring values, stored only.
    std::array<double, 3> editor_values = kDefaultEditorValues;
    /// Editor selection, counted by the timeline.
    bool selected = false;
    /// Switches rotation to quaternions and gives depth to anchor and position.
    bool is_3d = false;
    TRACK_KEYS evaluated_keys;
    /// Frame of the last evaluation.
    int current_frame = -1;
    /// Scale of the position keys' handles, baked into them when a record is read.
    float curved_coef = 1.0f;

protected:
    /// The content value of a new track of a kind.
    static constexpr int kContentSolid = 3;
    static constexpr int kContentMaterial = 5;
    static constexpr int kContentText = 7;

private:
    struct Segment {
        const CKeyPosition* first = nullptr;
        CBezierPositioner positioner;
    };

    void FindChannels();
    bool HasAllChannels() const;
    CBezierPositioner& PositionerFor(const CKeyPosition* first);

    CTimeline* timeline_;
    CTrack* parent_ = nullptr;
    CPossibilityList tree_;
    CKeyArrayAnchor* anchor_ = nullptr;
    CKeyArrayPosition* position_ = nullptr;
    CKeyArrayScale* scale_ = nullptr;
    CKeyArrayRotation* rotation_ = nullptr;
    CKeyArrayOpacity* opacity_ = nullptr;
    // Path particles share one track and sit on different segments of its path, so each segment keeps its
    // samples, found again by its first key, instead of one set rebuilt whenever the segment changes.
    std::vector<std::unique_ptr<Segment>> segments_;
    size_t last_segment_ = 0;
    size_t next_replaced_segment_ = 0;
};

}  // namespace Quenvaro
