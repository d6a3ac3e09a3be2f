/*
 * Makes tracks from their kind numbers and gives the kinds their own loading, size and resource
 * handling. CreateTrack passes the resource ID to emitters, picture sequences and videos; the
 * other kinds ignore it. Those three keep the ID together with a pointer looked up in the store,
 * and SetResourceID renews both at once, in the constructor and again after loading. Each
 * Serialize starts with the base record, so the fields of a kind follow it in the stream.
 */
#include "animation/track_kinds.h"

#include "animation/timeline.h"
#include "foundation/numeric.h"
#include "foundation/store.h"

namespace Quenvaro {

namespace {

CResource* ResourceWithId(uint32_t id) {
    CStore& store = GetStore();
    return store.GetResource(store.FindResource(id));
}

}  // namespace

// The caller owns the result and must expect null for a kind that is not listed.
std::unique_ptr<CTrack> CTrack::CreateTrack(int kind, uint32_t resource, CTimeline* timeline) {
    switch (kind) {
        case kTrackEmitter:
            return std::make_unique<CTrackEmitter>(timeline, resource);
        case kTrackImages:
            return std::make_unique<CTrackImages>(timeline, resource);
        case kTrackVideo:
            return std::make_unique<CTrackVideo>(timeline, resource);
        case kTrackText:
            return std::make_unique<CTrackText>(timeline);
        case kTrackSolid:
            return std::make_unique<CTrackSolid>(timeline, CKyrelSize{kDefaultSide, kDefaultSide});
        case kTrackTemplate:
            return std::make_unique<CTrackTemplate>(timeline);
        case kTrackEmpty:
            return std::make_unique<CTrackEmpty>(timeline);
        case kTrackTexture:
            return std::make_unique<CTrackTexture>(timeline);
        case kTrackObstacle:
            return std::make_unique<CTrackObstacle>(timeline);
        case kTrackWind:
            return std::make_unique<CTrackWind>(timeline);
        case kTrackCamera:
            return std::make_unique<CTrackCamera>(timeline);
        default:
            // Material layers belong to the materials above; their timeline makes them.
            return nullptr;
    }
}

CTrackEmitter::CTrackEmitter(CTimeline* timeline, uint32_t resource) : CTrack(timeline) {
    CTrackEmitter::SetResourceID(resource);
}

// The pointer is looked up only here, so a resource that enters the store later stays unseen until
// the ID is set again.
void CTrackEmitter::SetResourceID(uint32_t id) {
    resource_id = id;
    resource = ResourceWithId(id);
}

void CTrackEmitter::Serialize(CKyrelStream& stream) {
    CTrack::Serialize(stream);
    stream.Transfer(emitter_word);
    if (stream.IsLoading()) {
        // The pointer itself is not stored, so it is found anew once the base record has been
        // read.
        SetResourceID(resource_id);
    }
}

// Counts from resource_start: with a start of 2.0 and 0.04 seconds a frame, 2.5 gives 12.5 and so
// frame 12. The result is not limited to the frames the resource has.
int CTrackEmitter::GetResourceFrame(double seconds) const {
    if (resource == nullptr) {
        return -1;
    }
    const double duration =
        GetTimeline() != nullptr ? GetTimeline()->GetFrameDuration() : 1.0 / CTimeline::kDefaultFrameRate;
    return TruncateToInt((seconds - resource_start) / duration);
}

CPossibility* CTrackEmitter::GetWind() const {
    const CPossibilityList& tree = GetTree();
    // Looks at direct children only; the cast passes over children that are not groups of this
    // class.
    for (int i = 0; i < tree.GetChildCount(); ++i) {
        auto* group = dynamic_cast<CPossibility*>(tree.GetChild(i));
        if (group != nullptr && group->GetSubType() == kGroupWind) {
            return group;
        }
    }
    return nullptr;
}

template <int Kind>
CTrackMovie<Kind>::CTrackMovie(CTimeline* timeline, uint32_t resource_of_track) : CTrack(timeline) {
    CTrackMovie::SetResourceID(resource_of_track);
}

template <int Kind>
void CTrackMovie<Kind>::SetResourceID(uint32_t id) {
    resource_id = id;
    resource = ResourceWithId(id);
}

template <int Kind>
CKyrelSize CTrackMovie<Kind>::GetSize() const {
    if (resource == nullptr) {
        return CTrack::GetSize();
    }
    return {TruncateToInt(resource->size.width * resource->width_factor), resource->size.height};
}

template <int Kind>
void CTrackMovie<Kind>::Serialize(CKyrelStream& stream) {
    CTrack::Serialize(stream);
    if (stream.IsLoading()) {
        SetResourceID(resource_id);
    }
}

// The member definitions above are visible only in this source file, so each kind in use has to be
// instantiated here; a further kind needs its own line.
template class CTrackMovie<kTrackImages>;
template class CTrackMovie<kTrackVideo>;

CTrackText::CTrackText(CTimeline* timeline) : CTrack(timeline) {
    content_kind = kContentText;
}

void CTrackText::Serialize(CKyrelStream& stream) {
    CTrack::Serialize(stream);
    // The record keeps the second text first.
    stream.Transfer(texts[1], texts[0], texts[2], words[0], words[1], words[2], flags[0], flags[1]);
}

CTrackSolid::CTrackSolid(CTimeline* timeline, CKyrelSize rectangle_size) : CTrack(timeline), size(rectangle_size) {
    content_kind = kContentSolid;
}

void CTrackSolid::Serialize(CKyrelStream& stream) {
    CTrack::Serialize(stream);
    // The content value is stored a second time after the size; the second copy is the one that stays.
    stream.Transfer(size, content_kind);
}

CTrackTexture::CTrackTexture(CTimeline* timeline) : CTrack(timeline) {
    PositionChannel()->curved = false;
}

}  // namespace Quenvaro
