#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/kyrel_string.h"
#include "foundation/stream.h"

namespace Quenvaro {

/// The kinds of resource a timeline track can show, as `GetType()` answers them and a store record keeps them.
enum ResourceType : int {
    kResourceEmitter = 0,
    kResourceImages = 1,
    kResourceVideo = 2,
};

/// What a timeline track shows: an emitter, a picture sequence or a video, known to its track by its ID.
///
/// Only a timeline document fills the store, and the library never reads one, so in the library every lookup
/// of a track's resource finds nothing. The records are still read and written whole, so that a store record
/// survives a round trip byte for byte. Several fields carry values the timeline document gives meaning to and
/// the library never interprets; they are named for their place in the record.
class CResource {
public:
    CResource() = default;
    CResource(const CResource&) = delete;
    CResource& operator=(const CResource&) = delete;
    virtual ~CResource() = default;

    /// Frames per second.
    virtual int GetRate() const { return rate; }
    /// Seconds the resource plays; 0 for a resource that does not play.
    virtual double GetDuration() const { return 0.0; }
    virtual int GetType() const = 0;
    virtual void Serialize(CKyrelStream& stream);
    /// The resource's file data, which no kind of resource keeps: writes and reads nothing.
    virtual void SerializeFile(CKyrelStream& stream);

    /// A new resource of `type`, or null for a type that names none.
    static std::unique_ptr<CResource> CreateResource(int type);

    CKyrelString GetPath() const { return path; }

    /// The kind word of a resource that is neither a picture sequence nor a video.
    static constexpr int kKindWordOther = 5;
    static constexpr int kKindWordImages = 2;
    static constexpr int kKindWordVideo = 4;
    static constexpr int kDefaultSide = 50;

    bool selected = false;
    bool in_store = true;
    uint32_t id = 1;
    CKyrelString name;
    /// Kept with the resource but never stored.
    CKyrelString unstored_text;
    CKyrelString path;
    int kind_word = kKindWordOther;
    double double_a = 0.0;
    CKyrelString third_text;
    uint32_t word_b = 0;
    uint32_t word_c = 0;
    double double_d = 0.0;
    /// The frame size in pixels.
    CKyrelSize size{kDefaultSide, kDefaultSide};
    /// The order of the resource in its store: one above the largest there when it was added.
    int number = 0;
    int rate = 0;
    /// The three frame values; the second and third enter the duration of a picture sequence or video.
    int frame_first = 0;
    int frame_second = 0;
    int frame_third = 0;
    /// Multiplies the frame width where a track gives its size.
    double width_factor = 1.0;

protected:
    /// Seconds for `frames` frames with the second and third frame values at `rate`; 0 at a rate of 0.
    double PlayingTime(uint32_t frames, int play_rate) const;
};

/// An emitter shown on a timeline. Its record is empty. The emitter it describes lives in the authoring
/// tool; the library never streams or runs it, so the resource does not hold one.
class CResourceEmitter final : public CResource {
public:
    int GetType() const override { return kResourceEmitter; }
    void Serialize(CKyrelStream& stream) override;

    CKyrelString first_text;
    CKyrelString second_text;
    int first_int = 0;
    int second_int = 0;
};

/// A sequence of pictures, one file each.
class CResourceImages final : public CResource {
public:
    CResourceImages() { kind_word = kKindWordImages; }

    int GetType() const override { return kResourceImages; }
    double GetDuration() const override;
    void Serialize(CKyrelStream& stream) override;

    /// The path of picture `index`, counted round the sequence; the empty text for a sequence without pictures.
    CKyrelString GetPathToImage(int index) const;
    int GetImageCount() const { return static_cast<int>(image_paths.size()); }

    bool flag = false;
    std::vector<CKyrelString> image_paths;
};

/// A video clip.
class CResourceVideo final : public CResource {
public:
    CResourceVideo() { kind_word = kKindWordVideo; }

    /// The clip's own rate when it has one, else the resource's.
    int GetRate() const override { return uses_second_rate ? second_rate : rate; }
    double GetDuration() const override;
    int GetType() const override { return kResourceVideo; }
    void Serialize(CKyrelStream& stream) override;

    uint32_t frame_count = 0;
    bool uses_second_rate = true;
    int second_rate = 0;
};

/// The library's one store of timeline resources, in insertion order. It owns its resources.
class CStore {
public:
    /// Index of the first resource with `id`, or -1.
    int FindResource(uint32_t id) const;
    /// The resource at `index`, or null outside 0..count - 1.
    CResource* GetResource(int index) const;
    int GetCount() const { return static_cast<int>(resources_.size()); }

    /// Inserts `resource` at `index` (at the end for -1 or any index past the end) and answers where it went.
    /// A resource whose ID another one already has is given a freshly drawn one from the library's generator.
    int AddResource(std::unique_ptr<CResource> resource, int index);
    /// Deletes the resource at `index`; nothing for an index out of range.
    void DeleteResource(int index);
    /// Deletes the resource at `index` and puts `resource` in its place with the old ID; nothing (and
    /// `resource` is deleted) for an index out of range.
    void ReplaceResource(int index, std::unique_ptr<CResource> resource);
    /// Exchanges two entries; nothing when either index is out of range.
    void MoveResource(int first, int second);
    void UnselectResources();
    /// Selection lives in the authoring tool; the library keeps the call and does nothing.
    void SelectResource(int first, int second);
    void Clear();

    /// Reads or writes the store record. A record naming an unknown kind of resource marks the stream damaged;
    /// the resources read before it stay.
    void Serialize(CKyrelStream& stream);

    uint32_t header_word = 0;
    /// Whether the store record carries each resource's file data; cleared after every transfer.
    bool with_file_data = false;

private:
    std::vector<std::unique_ptr<CResource>> resources_;
};

/// The library's store, made when the library is loaded.
CStore& GetStore();

/// The header in front of a timeline document: an ID word and a version text.
class PrefixTimeline {
public:
    static constexpr uint32_t kIdWord = 0x73171413;
    static constexpr const char* kCurrentVersion = "1.1";
    /// The trailing word as every read leaves it.
    static constexpr uint32_t kWordAfterReading = 9;

    void Serialize(CKyrelStream& stream);
    /// True once a read found a version text.
    bool IsFileValid() const { return !version.empty(); }
    /// True when the version read is one this library knows.
    bool IsVersionValid() const;

    CKyrelString version;
    bool flag = false;
    uint32_t word = 0;
};

}  // namespace Quenvaro
