/*
 * Checks tracks as objects: how they are made, found through channels and property tree, tied to
 * resources in the store, read from bytes, edited, turned into 3D, copied and cleared. Most tests
 * build a track, change it through one operation and look at the channels afterwards. The reading
 * tests go through Write and Read or through records from track_bytes, and compare the end
 * position with the size to see that a record was used up. The resource test works on the shared
 * store and has to remove what it added.
 */
#include "animation/track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "animation/timeline.h"
#include "animation/track_bytes.h"
#include "animation/track_kinds.h"
#include "foundation/store.h"

namespace Quenvaro {
namespace {

using namespace track_bytes;

// The handles stay as a new CKeyPosition has them. The editing and 3D tests count on those
// defaults, so zeroing them here would break their checks.
CKeyPosition* AddPositionKey(CTrack& track, int frame, KeyVector value) {
    auto key = std::make_unique<CKeyPosition>();
    key->SetFrame(frame);
    key->value = value;
    return static_cast<CKeyPosition*>(track.PositionChannel()->Add(std::move(key)));
}

TEST(Track, FactoryMakesEveryKindThisLayerKnows) {
    CTimeline timeline;
    // The range runs one past the valid kinds at both ends, so -1 and kTrackKindCount try the
    // factory's bounds. Material lies inside the range but is not made either.
    for (int kind = -1; kind <= kTrackKindCount; ++kind) {
        auto track = CTrack::CreateTrack(kind, CTrack::kNoResource, &timeline);
        if (kind < 0 || kind >= kTrackKindCount || kind == kTrackMaterial) {
            EXPECT_EQ(track, nullptr) << kind;
            continue;
        }
        ASSERT_NE(track, nullptr) << kind;
        EXPECT_EQ(track->GetType(), kind);
        EXPECT_EQ(track->GetTimeline(), &timeline);
        // Without a resource every kind is 100 x 100, pictures and video included.
        EXPECT_EQ(track->GetSize().width, kind == kTrackText ? 0 : 100) << kind;
        EXPECT_EQ(track->IsQuaternion(), false);
        EXPECT_EQ(track->IsEnabledRotation(), kind != kTrackCamera);
        EXPECT_EQ(track->PositionChannel()->curved, kind != kTrackTexture);
    }
    auto solid = CTrack::CreateTrack(kTrackSolid, 0, &timeline);
    EXPECT_EQ(solid->GetSize().height, 100);
    EXPECT_EQ(solid->content_kind, 3);
    EXPECT_EQ(CTrack::CreateTrack(kTrackText, 0, &timeline)->content_kind, 7);

    CTrackCamera camera(&timeline);
    // A 3D track normally reports quaternions, as the 3D test below shows; a camera does not, even
    // when it is 3D.
    camera.is_3d = true;
    EXPECT_FALSE(camera.IsQuaternion());
}

TEST(Track, ANewTrackHasItsFiveChannelsInOrder) {
    CKeyArrayPosition path;  // a path outlives the trees that show it
    CTrackEmpty track(nullptr);
    EXPECT_EQ(track.GetTitle(), "Untitled");
    EXPECT_EQ(track.GetTree().owner_track, &track);
    std::vector<KEY_ARRAY*> walked;
    // FindNextKey gets only the type, so the track itself remembers where the walk stands.
    // FindFirstKey must start it, and a second walk on the same track would disturb the first.
    for (KEY_ARRAY* a = track.FindFirstKey(kAnyKeyType); a != nullptr; a = track.FindNextKey(kAnyKeyType)) {
        walked.push_back(a);
    }
    const std::vector<KEY_ARRAY*> channels = {track.AnchorChannel(), track.PositionChannel(), track.ScaleChannel(),
                                              track.RotationChannel(), track.OpacityChannel()};
    EXPECT_EQ(walked, channels);
    for (int number = 0; number < kTrackChannelCount; ++number) {
        EXPECT_EQ(track.Channel(number), channels[static_cast<size_t>(number)]);
        EXPECT_EQ(static_cast<CKeyArray*>(track.Channel(number))->GetTrack(), &track);
    }
    // Channels are numbered 0 to 4; the first number past them gives null.
    EXPECT_EQ(track.Channel(5), nullptr);
    EXPECT_EQ(track.ScaleChannel()->initial, (KeyVector{100, 100, 100}));
    EXPECT_EQ(track.ScaleChannel()->field_count, CKeyArrayMaskFeather::kNewFieldCount);
    EXPECT_EQ(track.GetKeyPath(), nullptr);

    // The tree owns the new node, but the node only points at the path, which is a local of this
    // test.
    track.GetTree().AddNode(std::make_unique<CPossibilityPath>(&track.GetTree(), &path), -1);
    EXPECT_EQ(track.GetKeyPath(), &path);
    EXPECT_EQ(path.GetTrack(), &track);
}

TEST(Track, ResourcesComeFromTheStore) {
    CTimeline timeline;
    CStore& store = GetStore();
    auto pictures = std::make_unique<CResourceImages>();
    pictures->id = 4242;
    pictures->size = {50, 40};
    pictures->width_factor = 1.5;
    auto emitter = std::make_unique<CResourceEmitter>();
    emitter->id = 4343;
    // AddResource returns the place in the store, which is not the resource's id: tracks are
    // created with the id, while GetResource and DeleteResource on the store take the place.
    const int pictures_at = store.AddResource(std::move(pictures), -1);
    const int emitter_at = store.AddResource(std::move(emitter), -1);

    auto images = CTrack::CreateTrack(kTrackImages, 4242, &timeline);
    // The width factor applies to the width alone: 50 * 1.5 = 75, with the height left at 40.
    EXPECT_EQ(images->GetSize().width, 75);
    EXPECT_EQ(images->GetSize().height, 40);
    EXPECT_EQ(images->GetResource(), store.GetResource(pictures_at));
    EXPECT_EQ(images->resource_index, pictures_at);

    CTrackEmitter shown(&timeline, 4343);
    shown.resource_start = 0.5;
    EXPECT_EQ(shown.GetResourceFrame(1.0), 12);
    CTrackEmitter missing(&timeline, 77);
    // An id that the store does not hold gives frame -1 and a null resource.
    EXPECT_EQ(missing.GetResourceFrame(1.0), -1);
    EXPECT_EQ(missing.GetResource(), nullptr);

    // The resource added last goes first, so pictures_at stays right even if a removal moves later
    // entries down.
    store.DeleteResource(emitter_at);
    store.DeleteResource(pictures_at);
}

TEST(Track, ReadingBakesTheCurvedCoefficientIntoTheHandles) {
    CTrackEmpty source(nullptr);
    CKeyPosition* key = AddPositionKey(source, 0, {1, 2, 3});
    key->first_handle = {1, 2, 3};
    key->second_handle = {-4, -5, -6};
    source.curved_coef = 2.0f;
    const auto bytes = Write(source);

    CTrackEmpty read(nullptr);
    // An end position equal to the size shows that the whole record was used, with nothing left
    // over.
    EXPECT_EQ(Read(bytes, read).position, bytes.size());
    EXPECT_EQ(read.curved_coef, 1.0f);
    const CKeyPosition* doubled = read.PositionChannel()->GetPositionKey(0);
    // The stored handle {1, 2, 3} times the coefficient 2. The key's value is a place, not a
    // handle, and is not scaled.
    EXPECT_EQ(doubled->first_handle, (KeyVector{2, 4, 6}));
    EXPECT_EQ(doubled->second_handle, (KeyVector{-8, -10, -12}));
    EXPECT_EQ(doubled->value, (KeyVector{1, 2, 3}));
    EXPECT_EQ(read.ScaleChannel()->field_count, CKeyArrayMaskFeather::kStoredFieldCount);

    // Setting a coefficient keeps handle times coefficient; 0 and non-numbers are refused.
    read.SetCurvedCoef(4.0f);
    // The product must stay the same: 2 / 4 = 0.5, and 0.5 * 4 is 2 again.
    EXPECT_EQ(doubled->first_handle, (KeyVector{0.5, 1, 1.5}));
    read.SetCurvedCoef(0.0f);
    read.SetCurvedCoef(NAN);
    EXPECT_EQ(read.curved_coef, 4.0f);
}

TEST(Track, VersionZeroRecordsDropTheirEvaluatedKeys) {
    TrackFields fields{kTrackEmpty, 9, "old"};
    Bytes record = TrackRecord(fields);
    std::vector<unsigned char> bytes = record.bytes();
    // Records are little-endian, so the first byte is the low one of the leading 1, and clearing
    // it alone makes the whole number 0.
    bytes[0] = 0;  // version
    CTrackEmpty track(nullptr);
    track.evaluated_keys.angle = 5;
    EXPECT_EQ(Read(bytes, track).position, bytes.size());
    // Reading brings the track up to version 1. The colour below is 0 although the record holds
    // 0x102030, and the planted angle of 5 is gone too.
    EXPECT_EQ(track.version, 1u);
    EXPECT_EQ(track.evaluated_keys.colour, 0);
    EXPECT_EQ(track.evaluated_keys.angle, 0.0);
    EXPECT_EQ(track.track_id, 9u);
}

TEST(Track, ARecordWithoutItsChannelsIsRefused) {
    // The tree of the record holds a mask group only.
    Bytes record;
    // Same field order as TrackRecord, written out because that function always puts a transform
    // group into the tree.
    record.U32(1).U32(3).U32(CTrack::kNoResource).I32(-1).U32(0);
    record.Bool(true).Bool(false).Bool(false).Bool(false).Bool(false).I32(0).Text("masked").Text("");
    record.F64(0).F64(30).Bool(false).Bool(false).I32(-1).F32(1.0f).F64(0).F64(0).F64(0).F64(100);
    record.I32(1).Append(MaskGroup());
    record.F64(0).F64(0).F64(0).F64(0).F64(100).F64(100).F64(0).F64(100).I32(0);

    CTrackEmpty track(nullptr);
    EXPECT_TRUE(Read(record.bytes(), track).damaged);
    // A refused record must still leave a usable track: the five channels exist, and evaluation
    // gives the default opacity of 100.
    for (int number = 0; number < kTrackChannelCount; ++number) {
        ASSERT_NE(track.Channel(number), nullptr);
    }
    EXPECT_EQ(track.GetKeys(3, false)->opacity, 100.0);
}

TEST(Track, EditingActsOnTheInitialValueOrOnEveryKey) {
    CTrackEmpty track(nullptr);
    track.Offset(1, 2, 3);
    EXPECT_EQ(track.PositionChannel()->initial, (KeyVector{1, 2, 3}));
    track.Scale(2.0f);
    // A single factor scales x only; y and z stay at 100.
    EXPECT_EQ(track.ScaleChannel()->initial, (KeyVector{200, 100, 100}));
    track.Rotate(30.0f);
    EXPECT_EQ(track.RotationChannel()->initial.x, 30.0);

    CKeyPosition* a = AddPositionKey(track, 0, {10, 10, 0});
    CKeyPosition* b = AddPositionKey(track, 5, {20, 0, 0});
    track.Offset(1, 2, 3);
    // Once keys exist they are moved and the initial value is not. The handles stay too, being
    // relative to their key; moving them as well would bend the path.
    EXPECT_EQ(a->value, (KeyVector{11, 12, 3}));
    EXPECT_EQ(b->value, (KeyVector{21, 2, 3}));
    EXPECT_EQ(a->first_handle, CKeyPosition::kDefaultFirstHandle);
    EXPECT_EQ(track.PositionChannel()->initial, (KeyVector{1, 2, 3}));

    // A quarter turn about z after no turn, twice, is a half turn.
    const KYREL_QUATERNION quarter{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    // The rotation channel has no keys, so both turns go into the initial orientation. A half turn
    // about z has z = sin 90 = 1 and w = cos 90 = 0.
    track.Rotate(&quarter);
    track.Rotate(&quarter);
    const KYREL_QUATERNION& q = track.RotationChannel()->initial_quaternion;
    EXPECT_NEAR(q.z, 1.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
}

TEST(Track, ModifyTo3DTurnsAnglesIntoOrientations) {
    CTrackEmpty track(nullptr);
    track.RotationChannel()->initial.x = 450.0;
    track.PositionChannel()->initial.y = 7.0;
    CKeyPosition* key = AddPositionKey(track, 0, {1, 2, 3});
    auto rotation = std::make_unique<CKeyRotation>();
    rotation->angle = 370.0;
    CKeyRotation* turned = static_cast<CKeyRotation*>(track.RotationChannel()->Add(std::move(rotation)));

    track.ModifyTo3D();
    EXPECT_TRUE(track.is_3d);
    EXPECT_TRUE(track.IsQuaternion());
    // Going to 3D flips the sign of y, in the initial value, in the keys and in their handles
    // alike; missing one of them would bend the path.
    EXPECT_EQ(track.PositionChannel()->initial.y, -7.0);
    EXPECT_EQ(key->value.y, -2.0);
    EXPECT_EQ(key->first_handle.y, -30.0);
    EXPECT_EQ(key->second_handle.y, 30.0);

    const CKeyArrayRotation& channel = *track.RotationChannel();
    // 450 degrees split into one whole turn, kept in the angle, and a quarter turn, moved into the
    // orientation.
    EXPECT_EQ(channel.initial.x, 360.0);
    // A quarter turn about z, through the fast sine and cosine.
    EXPECT_NEAR(channel.initial_quaternion.z, std::sqrt(0.5), 2e-3);
    EXPECT_NEAR(channel.initial_quaternion.w, std::sqrt(0.5), 2e-3);
    // 370 degrees: one turn in the angle, the rest (as a turn by 370 degrees) in the orientation.
    EXPECT_EQ(turned->angle, 360.0);
    // Half of 370 is 185 degrees, whose sine and cosine are both negative: the orientation of a 10
    // degree turn with the opposite sign. The initial value above differs, since its orientation
    // comes from the remaining 90 degrees.
    EXPECT_NEAR(turned->quaternion.z, std::sin(185.0 * std::numbers::pi / 180.0), 2e-3);
    EXPECT_NEAR(turned->quaternion.w, std::cos(185.0 * std::numbers::pi / 180.0), 2e-3);
}

TEST(Track, CopyForTheInterfaceLeavesTheAnchorOut) {
    CTimeline timeline;
    CTrackEmpty parent(&timeline);
    CTrackEmpty source(&timeline);
    timeline.AddTrack(&parent, -1);
    timeline.AddTrack(&source, -1);
    source.parent_id = parent.track_id;
    source.name = "moved";
    source.is_3d = true;
    source.curved_coef = 0.5f;
    source.AnchorChannel()->initial = {4, 5, 6};
    // The anchor gets a key as well as an initial value, so the checks below can see that the copy
    // takes neither.
    source.AnchorChannel()->Add(source.AnchorChannel()->CreateKey());
    CKeyPosition* key = AddPositionKey(source, 8, {1, 2, 3});
    source.PositionChannel()->curved = false;
    source.ScaleChannel()->field_count = 3;
    source.RotationChannel()->initial_quaternion = {0, 1, 0, 0};
    source.OpacityChannel()->initial = {50, 0xFF, 0};

    CTrackEmpty copy(&timeline);
    copy.CopyTrackForAPI(&source);
    EXPECT_EQ(copy.name, "moved");
    // The copy keeps the source's ID but not its parent.
    EXPECT_EQ(copy.track_id, source.track_id);
    EXPECT_EQ(copy.parent_id, 0u);
    EXPECT_EQ(copy.GetParent(), nullptr);
    EXPECT_TRUE(copy.is_3d);
    EXPECT_EQ(copy.curved_coef, 0.5f);
    EXPECT_EQ(copy.AnchorChannel()->GetKeyCount(), 0);
    EXPECT_EQ(copy.AnchorChannel()->initial, (KeyVector{}));
    ASSERT_EQ(copy.PositionChannel()->GetKeyCount(), 1);
    // The key is a new object with equal values, so editing the copy leaves the source's key
    // alone.
    EXPECT_NE(copy.PositionChannel()->GetPositionKey(0), key);
    EXPECT_EQ(copy.PositionChannel()->GetPositionKey(0)->value, key->value);
    EXPECT_FALSE(copy.PositionChannel()->curved);
    EXPECT_EQ(copy.ScaleChannel()->field_count, 3);
    EXPECT_EQ(copy.RotationChannel()->initial_quaternion.y, 1.0f);
    EXPECT_EQ(copy.OpacityChannel()->initial.x, 50.0);
}

TEST(Track, ClearResetsTheEditingState) {
    CTimeline timeline;
    CTrackEmpty track(&timeline);
    track.enabled = false;
    track.expanded = true;
    track.selected = true;
    track.parent_id = 99;
    track.solo = true;
    track.Clear();
    EXPECT_TRUE(track.enabled);
    EXPECT_FALSE(track.expanded);
    EXPECT_FALSE(track.selected);
    EXPECT_EQ(track.parent_id, 0u);
    // Solo is not part of what Clear resets.
    EXPECT_TRUE(track.solo);
    // A parent ID that no track has is dropped when looked up.
    track.parent_id = 99;
    // The lookup itself writes the 0 checked on the next line, so the order of the two checks
    // matters.
    EXPECT_EQ(track.GetParent(), nullptr);
    EXPECT_EQ(track.parent_id, 0u);
}

}  // namespace
}  // namespace Quenvaro
