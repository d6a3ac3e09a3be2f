#pragma once

#include <array>

#include "animation/track.h"

namespace Quenvaro {

class CPossibility;

/// A track showing an emitter resource.
class CTrackEmitter final : public CTrack {
public:
    CTrackEmitter(CTimeline* timeline, uint32_t resource);

    int GetType() const override { return kTrackEmitter; }
    /// Also looks the resource up in the store.
    void SetResourceID(uint32_t id) override;
    void Serialize(CKyrelStream& stream) override;

    /// The frame of the resource shown at `seconds` of the timeline; -1 without a resource.
    int GetResourceFrame(double seconds) const;
    /// The tree's first wind group, or null.
    CPossibility* GetWind() const;

    /// The resource, not owned; null while the store has none with the track's resource ID.
    CResource* resource = nullptr;
    /// Stored with the track; the authoring tool gives it meaning.
    int emitter_word = -1;
};

/// A track showing a picture sequence or a video resource: kinds 1 and 2 differ in their number alone.
template <int Kind>
class CTrackMovie final : public CTrack {
public:
    CTrackMovie(CTimeline* timeline, uint32_t resource);

    int GetType() const override { return Kind; }
    void SetResourceID(uint32_t id) override;
    /// The resource's frame size, its width stretched by the resource's width factor; 100 x 100 without one.
    CKyrelSize GetSize() const override;
    void Serialize(CKyrelStream& stream) override;

    CResource* resource = nullptr;
};

using CTrackImages = CTrackMovie<kTrackImages>;
using CTrackVideo = CTrackMovie<kTrackVideo>;

/// A track showing a text. Its own fields are stored in their record order and given meaning by the
/// authoring tool.
class CTrackText final : public CTrack {
public:
    explicit CTrackText(CTimeline* timeline);

    int GetType() const override { return kTrackText; }
    CKyrelSize GetSize() const override { return size; }
    void Serialize(CKyrelStream& stream) override;

    CKyrelSize size{};
    std::array<CKyrelString, 3> texts;
    std::array<int, 3> words{};
    std::array<bool, 2> flags{};
};

/// A track showing a rectangle of one colour.
class CTrackSolid final : public CTrack {
public:
    CTrackSolid(CTimeline* timeline, CKyrelSize rectangle_size);

    int GetType() const override { return kTrackSolid; }
    CKyrelSize GetSize() const override { return size; }
    void Serialize(CKyrelStream& stream) override;

    CKyrelSize size;
};

class CTrackTemplate final : public CTrack {
public:
    using CTrack::CTrack;
    int GetType() const override { return kTrackTemplate; }
};

/// A track that shows nothing itself: the movement of an item or an emitter.
class CTrackEmpty : public CTrack {
public:
    using CTrack::CTrack;
    int GetType() const override { return kTrackEmpty; }
};

/// A track whose position runs in straight lines between its keys.
class CTrackTexture final : public CTrack {
public:
    explicit CTrackTexture(CTimeline* timeline);
    int GetType() const override { return kTrackTexture; }
};

class CTrackPhysicBase : public CTrackEmpty {
public:
    using CTrackEmpty::CTrackEmpty;
};

class CTrackObstacle final : public CTrackPhysicBase {
public:
    using CTrackPhysicBase::CTrackPhysicBase;
    int GetType() const override { return kTrackObstacle; }
};

class CTrackWind final : public CTrackPhysicBase {
public:
    using CTrackPhysicBase::CTrackPhysicBase;
    int GetType() const override { return kTrackWind; }
};

/// A camera's movement. Its rotation channel is not an orientation.
class CTrackCamera final : public CTrackEmpty {
public:
    using CTrackEmpty::CTrackEmpty;
    int GetType() const override { return kTrackCamera; }
    bool IsQuaternion() const override { return false; }
    bool IsEnabledRotation() const override { return false; }
};

}  // namespace Quenvaro
