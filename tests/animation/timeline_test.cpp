/*
 * Checks the timeline: the list of tracks with its record, the tracks' ids, parents and selection,
 * the conversion between seconds and frames, and the rectangle of interest. Byte records are built
 * from TrackFields entries, read into a timeline and written again, with every track kind present.
 * The list can hold tracks it made itself and tracks handed in from outside, and it deletes just
 * the former. Most of the remaining tests put tracks on the stack into such a list, which works
 * because of that rule.
 */
#include "animation/timeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/track_bytes.h"
#include "animation/track_kinds.h"
#include "foundation/random.h"

namespace Quenvaro {
namespace {

using namespace track_bytes;

// A stand-in for the material layers, which live above this layer: a track of kind 8 with two fields of its
// own, made by a timeline that knows the kind.
class LayerTrack final : public CTrack {
public:
    using CTrack::CTrack;
    int GetType() const override { return kTrackMaterial; }
    // The common fields come first and the layer's own two after them, which is also their order
    // in the record. The same method serves reading and writing.
    void Serialize(CKyrelStream& stream) override {
        CTrack::Serialize(stream);
        stream.Transfer(layer_word, layer_flag);
    }
    int layer_word = 0;
    bool layer_flag = false;
};

class LayerTimeline final : public CTimeline {
public:
    // Reading a timeline asks this method for each track, so overriding it is how a higher layer
    // adds a kind. Other kinds are passed on to the base class.
    std::unique_ptr<CTrack> CreateTrackOfKind(int kind, uint32_t resource) override {
        if (kind == kTrackMaterial) {
            return std::make_unique<LayerTrack>(this);
        }
        return CTimeline::CreateTrackOfKind(kind, resource);
    }
};

Bytes TrackEntry(const TrackFields& t) {
    Bytes b;
    b.I32(t.kind).U32(CTrack::kNoResource).Append(TrackRecord(t));
    // After the kind, the resource and the common record, some kinds store fields of their own.
    // For the rest the entry ends with the common record.
    switch (t.kind) {
        case kTrackEmitter:
            b.I32(-1);
            break;
        case kTrackText:
            // The second text is stored before the first. The reader has to put them back in
            // order, which the test checks through texts[0].
            b.Text("second").Text("first").Text("third").I32(11).I32(12).I32(13).Bool(true).Bool(false);
            break;
        case kTrackSolid:
            b.I32(64).I32(48).I32(t.content);
            break;
        case kTrackMaterial:
            b.I32(77).Bool(true);
            break;
        default:
            break;
    }
    return b;
}

const std::vector<TrackFields>& EveryKind() {
    // The pictures track names id 101, the emitter, as its parent. Since ids and names are unique,
    // a mixed-up track is noticed.
    static const std::vector<TrackFields> tracks = {
        {kTrackEmitter, 101, "emitter", 0, 0, false, true},
        {kTrackImages, 102, "pictures", 101},
        {kTrackVideo, 103, "video"},
        {kTrackText, 104, "text", 0, 7, false, false, true},
        {kTrackSolid, 105, "solid", 0, 3},
        {kTrackTemplate, 106, "template"},
        {kTrackEmpty, 107, "empty", 0, 0, true, true},
        {kTrackTexture, 108, "texture"},
        {kTrackMaterial, 109, "layer", 0, 5},
        {kTrackObstacle, 110, "obstacle", 0, 0, true},
        {kTrackWind, 111, "wind", 0, 0, true},
        {kTrackCamera, 112, "camera", 0, 0, true, true},
    };
    return tracks;
}

Bytes TimelineRecord(const std::vector<TrackFields>& tracks) {
    Bytes b;
    // The settings come before the tracks, with the track count last. A reader that takes one byte
    // too many or too few in a track therefore also spoils the marks and the rectangle stored
    // behind the list.
    b.U32(1).I32(640).I32(480).F64(1.5).I32(30).F64(0.5).F64(12.5).F64(0.75).I32(static_cast<int>(tracks.size()));
    for (const TrackFields& t : tracks) {
        b.Append(TrackEntry(t));
    }
    return std::move(b.F64(1).F64(9).F64(2.5).F64(3.5).Bool(true).I32(-10).I32(-20).I32(30).I32(40));
}

TEST(Timeline, EveryTrackKindIsReadAndWrittenAgainByteForByte) {
    const Bytes record = TimelineRecord(EveryKind());
    // The list contains a material layer, which a plain timeline refuses, so both this timeline
    // and the copy below need the derived class.
    LayerTimeline timeline;
    const auto end = track_bytes::Read(record.bytes(), timeline);
    EXPECT_FALSE(end.damaged);
    EXPECT_EQ(end.position, record.size());

    ASSERT_EQ(timeline.GetTrackCount(), 12);
    for (int i = 0; i < 12; ++i) {
        const CTrack* track = timeline.GetTrack(i);
        EXPECT_EQ(track->GetType(), EveryKind()[static_cast<size_t>(i)].kind);
        EXPECT_EQ(track->track_id, EveryKind()[static_cast<size_t>(i)].id);
        EXPECT_EQ(track->name, EveryKind()[static_cast<size_t>(i)].name.c_str());
        // Tracks made while reading belong to the timeline, in contrast to those passed to
        // AddTrack.
        EXPECT_TRUE(timeline.OwnsTrack(track));
    }
    EXPECT_EQ(timeline.settings.frame_rate, 30);
    EXPECT_EQ(timeline.settings.length, 12.5);
    EXPECT_EQ(timeline.mark_time, 3.5);
    EXPECT_EQ(timeline.interest_rect.bottom, 40);

    // Some of what the records carry, seen through the tracks.
    EXPECT_EQ(timeline.GetTrack(1)->GetParent(), timeline.GetTrack(0));
    const auto* text = static_cast<const CTrackText*>(timeline.GetTrack(3));
    EXPECT_EQ(text->texts[0], "first");
    EXPECT_EQ(text->words[2], 13);
    EXPECT_EQ(text->GetMaskCount(), 1);
    EXPECT_EQ(static_cast<const CTrackSolid*>(timeline.GetTrack(4))->GetSize().height, 48);
    EXPECT_EQ(static_cast<const LayerTrack*>(timeline.GetTrack(8))->layer_word, 77);
    EXPECT_EQ(static_cast<const CTrackEmitter*>(timeline.GetTrack(0))->GetWind(), nullptr);
    EXPECT_EQ(timeline.GetTrack(10)->FindFirstKey(kKeyWindDirection)->initial.x, 90.0);
    const CTrack* camera = timeline.GetTrack(11);
    EXPECT_EQ(camera->PositionChannel()->GetPositionKey(1)->value.x, 110.0);
    EXPECT_EQ(camera->evaluated_keys.colour, 0x102030);
    EXPECT_EQ(camera->ScaleChannel()->field_count, CKeyArrayMaskFeather::kStoredFieldCount);

    EXPECT_EQ(track_bytes::Write(timeline), record.bytes());

    // A copy makes its own tracks from the record, and writes the same bytes.
    LayerTimeline copy;
    copy = timeline;
    ASSERT_EQ(copy.GetTrackCount(), 12);
    EXPECT_NE(copy.GetTrack(0), timeline.GetTrack(0));
    // The copied tracks must refer to the copy. If they still pointed at the source, they would
    // look up their parents there and dangle once it is gone.
    EXPECT_EQ(copy.GetTrack(0)->GetTimeline(), &copy);
    EXPECT_EQ(track_bytes::Write(copy), record.bytes());
}

TEST(Timeline, EveryTruncationEndsCleanly) {
    const Bytes record = TimelineRecord(EveryKind());
    // The record is cut at every length, so the end falls inside every field of every kind once.
    for (size_t length = 0; length < record.size(); ++length) {
        LayerTimeline timeline;
        const auto end = track_bytes::Read(record.bytes(), timeline, length);
        ASSERT_LE(end.position, length);
        for (int i = 0; i < timeline.GetTrackCount(); ++i) {
            // Whatever was reached, every track keeps its five channels.
            for (int channel = 0; channel < kTrackChannelCount; ++channel) {
                ASSERT_NE(timeline.GetTrack(i)->Channel(channel), nullptr) << length;
            }
        }
    }
}

TEST(Timeline, UnreadableRecordsDamageTheStream) {
    // Everything up to the track count is valid, so the damage can come from the tail alone.
    const Bytes head = std::move(Bytes().U32(1).I32(720).I32(576).F64(1).I32(25).F64(0).F64(30).F64(0));
    struct Case {
        const char* what;
        Bytes tail;
    };
    std::vector<Case> cases;
    cases.push_back({"negative count", std::move(Bytes().I32(-1))});
    cases.push_back({"count past the end", std::move(Bytes().I32(1000000))});
    // The entries carry a complete track record, which leaves the kind as the only thing wrong.
    // Kinds 12 and -1 lie just outside the range in use.
    cases.push_back({"kind 12", std::move(Bytes().I32(1).I32(12).U32(0).Append(TrackRecord({6, 1, "x"})))});
    cases.push_back({"kind -1", std::move(Bytes().I32(1).I32(-1).U32(0).Append(TrackRecord({6, 1, "x"})))});
    // The material layer is unknown to a plain timeline.
    cases.push_back({"kind 8", std::move(Bytes().I32(1).I32(8).U32(0).Append(TrackRecord({8, 1, "x"})))});
    for (const Case& c : cases) {
        Bytes record = head;
        record.Append(c.tail);
        CTimeline timeline;
        EXPECT_TRUE(track_bytes::Read(record.bytes(), timeline).damaged) << c.what;
        // The tracks before and at the failure are not kept half read: the list is empty.
        EXPECT_EQ(timeline.GetTrackCount(), 0) << c.what;
    }
}

TEST(Timeline, TracksHandedInStayWithTheirOwner) {
    // The test keeps ownership, and the inner block ends the timeline's life before the track's.
    auto kept = std::make_unique<CTrackEmpty>(nullptr);
    {
        CTimeline timeline;
        timeline.AddTrack(kept.get(), -1);
        EXPECT_FALSE(timeline.OwnsTrack(kept.get()));
        // Reading forgets the track without deleting it; the tracks it reads are its own.
        const Bytes record = TimelineRecord({{kTrackEmpty, 5, "read"}});
        // Reading replaces the whole list. The track handed in leaves it alive, and the new one is
        // owned by the timeline.
        track_bytes::Read(record.bytes(), timeline);
        ASSERT_EQ(timeline.GetTrackCount(), 1);
        EXPECT_TRUE(timeline.OwnsTrack(timeline.GetTrack(0)));
        // The outside track goes back in at index 0, which moves the timeline's own track to index
        // 1.
        timeline.AddTrack(kept.get(), 0);
        timeline.DeleteTrack(1);  // out of the list; the timeline still deletes it with itself
    }
    // Touching the track after the timeline is gone would fail if the timeline had deleted it.
    kept->name = "still here";
    EXPECT_EQ(kept->GetTitle(), "still here");
}

TEST(Timeline, AddTrackMakesIdsUnique) {
    CTimeline timeline;
    CTrackEmpty a(&timeline);
    CTrackEmpty b(&timeline);
    CTrackEmpty c(&timeline);
    timeline.AddTrack(&a, -1);
    EXPECT_EQ(timeline.GetTrackCount(), 1);
    // Setting the state right before the second track is added makes its replacement id
    // predictable.
    SetRndIndex(0);
    timeline.AddTrack(&b, -1);
    EXPECT_EQ(a.track_id, 1u);
    // The first draw of GetRndInt(1, 100000000) from state 0.
    EXPECT_EQ(b.track_id, static_cast<uint32_t>(1 + 100000000 * (907633385.0 / 4294967295.0)));
    // Inserting at index 0 moves the other two back by one, which is why the second track is found
    // at index 2.
    timeline.AddTrack(&c, 0);
    EXPECT_EQ(timeline.GetTrack(0), &c);
    EXPECT_NE(c.track_id, a.track_id);
    EXPECT_NE(c.track_id, b.track_id);
    EXPECT_EQ(timeline.FindTrack(b.track_id), 2);
    EXPECT_EQ(timeline.FindTrack(999), -1);

    CTrackEmpty d(&timeline);
    // The new track takes the place of the first one and is not inserted before it: the count
    // stays at 3.
    timeline.SetFirstTrack(&d);
    EXPECT_EQ(timeline.GetTrack(0), &d);
    EXPECT_EQ(timeline.GetTrackCount(), 3);
}

TEST(Timeline, DeletingAParentFreesItsChildren) {
    CTimeline timeline;
    CTrackEmpty parent(&timeline);
    CTrackEmpty child(&timeline);
    CTrackEmpty other(&timeline);
    for (CTrack* t : {static_cast<CTrack*>(&parent), static_cast<CTrack*>(&child), static_cast<CTrack*>(&other)}) {
        timeline.AddTrack(t, -1);
    }
    // Setting the id is enough to make the link, as GetParent finds the parent through the
    // timeline.
    child.parent_id = parent.track_id;
    ASSERT_EQ(child.GetParent(), &parent);
    // The argument is the proposed parent. A track may not hang on its own child or on itself, but
    // it may hang on a stranger's child, and null, meaning no parent, is accepted.
    EXPECT_FALSE(parent.IsParentGoog(&child));
    EXPECT_TRUE(other.IsParentGoog(&child));
    EXPECT_FALSE(parent.IsParentGoog(&parent));
    EXPECT_TRUE(parent.IsParentGoog(nullptr));

    timeline.DeleteTrack(7);
    EXPECT_EQ(timeline.GetTrackCount(), 3);
    // Deleting the parent must also reset the child's id to 0. The id would otherwise name a
    // missing track, or a later one that happened to get the same id.
    timeline.DeleteTrack(0);
    EXPECT_EQ(timeline.GetTrackCount(), 2);
    EXPECT_EQ(child.GetParent(), nullptr);
    EXPECT_EQ(child.parent_id, 0u);
}

TEST(Timeline, ParentLoopsAreNoFitParents) {
    CTimeline timeline;
    CTrackEmpty a(&timeline);
    CTrackEmpty b(&timeline);
    CTrackEmpty c(&timeline);
    a.track_id = 1;
    b.track_id = 2;
    c.track_id = 3;
    timeline.AddTrack(&a, -1);
    timeline.AddTrack(&b, -1);
    timeline.AddTrack(&c, -1);
    // The two tracks are each other's parent, as a record could claim. The walk up from the
    // proposed parent would never reach an end, so it must notice the loop and refuse.
    a.parent_id = 2;
    b.parent_id = 1;
    EXPECT_FALSE(c.IsParentGoog(&a));
}

TEST(Timeline, SelectionCounts) {
    CTimeline timeline;
    CTrackEmpty a(&timeline);
    CTrackEmpty b(&timeline);
    timeline.AddTrack(&a, -1);
    timeline.AddTrack(&b, -1);
    EXPECT_EQ(timeline.GetSingleSelected(), -1);
    b.selected = true;
    EXPECT_EQ(timeline.GetSingleSelected(), 1);

    // A selected channel without keys is counted as an empty one. The selected anchor channel
    // holds a key that is not selected, so it adds nothing, while the position channel counts
    // through its selected key.
    b.OpacityChannel()->selected = true;
    b.AnchorChannel()->selected = true;
    b.AnchorChannel()->Add(b.AnchorChannel()->CreateKey());  // a channel with keys counts by its keys
    auto key = b.PositionChannel()->CreateKey();
    key->selected = true;
    b.PositionChannel()->Add(std::move(key));
    SELECT_COUNT count;
    EXPECT_EQ(timeline.GetCountSelectedTracksAndKeys(&count), 2);
    EXPECT_EQ(count.tracks, 1u);
    EXPECT_EQ(count.channels_with_selected_keys, 1u);
    EXPECT_EQ(count.selected_empty_channels, 1u);

    a.selected = true;
    // Two selected tracks give -1, the same answer as none.
    EXPECT_EQ(timeline.GetSingleSelected(), -1);
}

TEST(Timeline, SecondsAndFrames) {
    CTimeline timeline;
    // At the default 25 frames per second this is 1.9999999975 frames, close enough to count as 2.
    // The next value is 1.975 frames and is cut to 1.
    EXPECT_EQ(timeline.FrameToVideoFrame(0.0799999999), 2);
    EXPECT_EQ(timeline.FrameToVideoFrame(0.079), 1);
    EXPECT_EQ(timeline.VideoFrameToFrame(50), 2.0);

    // GetVideoFrame also writes: a time within a tiny distance of a frame, on either side, is
    // moved onto it. At 0.05 s, or 1.25 frames, the time is left alone.
    timeline.current_time = 0.0399999999;
    EXPECT_EQ(timeline.GetVideoFrame(), 1);
    // The expected value is computed by multiplication because the comparison is exact, down to
    // the last bit.
    EXPECT_EQ(timeline.current_time, 1 * (1.0 / 25));
    timeline.current_time = 0.0400000001;
    EXPECT_EQ(timeline.GetVideoFrame(), 1);
    EXPECT_EQ(timeline.current_time, 1 * (1.0 / 25));
    timeline.current_time = 0.05;
    EXPECT_EQ(timeline.GetVideoFrame(), 1);
    EXPECT_EQ(timeline.current_time, 0.05);

    timeline.settings.start = 2.0;
    timeline.settings.length = 12.0;
    timeline.current_time = 0.3;
    // The last frame counts from the start setting: (12 - 2) * 25 = 250. Unlike GetVideoFrame,
    // this leaves the current time unchanged.
    EXPECT_EQ(timeline.GetMaxVideoFrame(), 250);
    EXPECT_EQ(timeline.current_time, 0.3);
    // Frame 10 at 25 per second is 0.4 s, which is frame 12 at 30.
    EXPECT_EQ(timeline.CalculateVideoFrameForNewRate(10, 30), 12);

    CKeyArrayAnchor channel(nullptr);
    for (int frame : {10, 25}) {
        auto key = channel.CreateKey();
        key->SetFrame(frame);
        key->offset = 0.5;
        channel.Add(std::move(key));
    }
    // Frame 25 at the old rate is one second and becomes frame 30, and the fraction kept in offset
    // is cleared. The rate is still read from the timeline as the old one, so the keys must be
    // converted before that setting changes.
    channel.CalculateFrameForNewRate(&timeline, 30);
    EXPECT_EQ(channel.GetKeyAt(0)->GetFrame(), 12);
    EXPECT_EQ(channel.GetKeyAt(1)->GetFrame(), 30);
    EXPECT_EQ(channel.GetKeyAt(1)->offset, 0.0);
    channel.period = 2.0;
    // Halving the time takes the second key from 30 to 15 and shrinks the period by the same
    // factor.
    channel.CalculateFrameForNewTime(0.5);
    EXPECT_EQ(channel.GetKeyAt(1)->GetFrame(), 15);
    EXPECT_EQ(channel.period, 1.0);

    // A rate below 1 counts as 25, so nothing becomes infinite or NaN.
    for (int rate : {0, -3}) {
        timeline.settings.frame_rate = rate;
        EXPECT_EQ(timeline.VideoFrameToFrame(25), 1.0) << rate;
        EXPECT_EQ(timeline.FrameToVideoFrame(1.0), 25) << rate;
        // The timeline's rate and the new rate are both replaced by 25 here, so the frame number
        // does not change.
        EXPECT_EQ(timeline.CalculateVideoFrameForNewRate(25, rate), 25) << rate;
    }
    timeline.settings.frame_rate = 25;
    // The result is held at the largest int, since converting such a double directly would be
    // undefined.
    EXPECT_EQ(timeline.FrameToVideoFrame(1e300), 2147483647);
}

TEST(Timeline, InterestRectangle) {
    CTimeline timeline;
    timeline.settings.width = 721;
    timeline.settings.height = 577;
    CKyrelRect rect;
    timeline.GetInterestRect(&rect);
    // The default rectangle is the picture centred on the origin. With odd sizes the halves are
    // cut, 721 / 2 = 360, and the far side takes the rest: -360 + 721 = 361.
    EXPECT_EQ(rect.left, -360);
    EXPECT_EQ(rect.top, -288);
    EXPECT_EQ(rect.right, 361);
    EXPECT_EQ(rect.bottom, 289);
    // While the flag is off, the default is returned but not stored.
    EXPECT_EQ(timeline.interest_rect.left, CTimeline::kRectNotSet);

    // With the flag on and no rectangle set, the default is stored as well as returned.
    timeline.interest_flag = true;
    timeline.GetInterestRect(&rect);
    EXPECT_EQ(timeline.interest_rect.right, 361);
    EXPECT_EQ(rect.right, 361);

    // The corners are given in the wrong order. They are sorted to 10..50 and 20..80, and then
    // widened by 2 at the left and top and by 1 at the right and bottom.
    timeline.interest_rect = {50, 80, 10, 20};
    timeline.GetInterestRect(&rect);
    EXPECT_EQ(rect.left, 8);
    EXPECT_EQ(rect.right, 51);
    EXPECT_EQ(rect.top, 18);
    EXPECT_EQ(rect.bottom, 81);
}

}  // namespace
}  // namespace Quenvaro
