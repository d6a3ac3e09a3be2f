/*
 * Holds timeline resources in one ordered list and moves them, and the header that stands in front
 * of a timeline document, through a CKyrelStream. CStore writes a type word ahead of each
 * resource; on reading, CResource::CreateResource turns that word into an object whose own
 * Serialize takes the rest. Resources added through AddResource get a free ID and a number, while
 * those read from a stream skip that step. Lookups answer indices or plain pointers, and ownership
 * stays with the store.
 */
#include "foundation/store.h"

#include <utility>

#include "foundation/random.h"

namespace Quenvaro {

namespace {

// The range new IDs are drawn from when a resource's own ID is taken.
constexpr int kFirstDrawnId = 1;
constexpr int kLastDrawnId = 100000000;
// The smallest record a store keeps per resource: its type word (an emitter's own record is empty).
constexpr uint64_t kSmallestResourceRecord = sizeof(int);

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Resources

void CResource::Serialize(CKyrelStream& stream) {
    // The third and second words are stored in that order.
    stream.Transfer(in_store, id, name, path, kind_word, double_a, third_text, word_c, word_b, double_d, size, number,
                    rate, frame_first, frame_second, frame_third, width_factor);
}

void CResource::SerializeFile(CKyrelStream& /*stream*/) {}

// A new kind needs a case here, or CStore::Serialize marks every stream that holds one as damaged.
std::unique_ptr<CResource> CResource::CreateResource(int type) {
    switch (type) {
        case kResourceEmitter:
            return std::make_unique<CResourceEmitter>();
        case kResourceImages:
            return std::make_unique<CResourceImages>();
        case kResourceVideo:
            return std::make_unique<CResourceVideo>();
        default:
            return nullptr;
    }
}

double CResource::PlayingTime(uint32_t frames, int play_rate) const {
    // The frame arithmetic is 32-bit and wraps as such; only the division is in double. A rate of 0 would
    // make the time infinite, and a resource without a rate does not play.
    if (play_rate == 0) {
        return 0.0;
    }
    // The total is (third - 1) * second + frames * third: 30 frames with second 10 and third 2
    // give 10 + 60 = 70, which at rate 25 plays 2.8 seconds.
    const uint32_t gaps = static_cast<uint32_t>(frame_third) - 1u;
    const uint32_t total = gaps * static_cast<uint32_t>(frame_second) + frames * static_cast<uint32_t>(frame_third);
    return static_cast<double>(static_cast<int32_t>(total)) / play_rate;
}

// The base record is left out on purpose of the format: the type word from CStore is all a stream
// holds of an emitter, so one read back has the default ID 1 and number 0.
void CResourceEmitter::Serialize(CKyrelStream& /*stream*/) {}

double CResourceImages::GetDuration() const {
    const int count = GetImageCount();
    return count < 2 ? 0.0 : PlayingTime(static_cast<uint32_t>(count), rate);
}

void CResourceImages::Serialize(CKyrelStream& stream) {
    CResource::Serialize(stream);
    // image_paths is not part of the record, so a newly created sequence has no pictures after
    // reading and its duration is 0.
    stream.Transfer(flag);
}

CKyrelString CResourceImages::GetPathToImage(int index) const {
    const int count = GetImageCount();
    // Must come before the remainder below, which would divide by zero.
    if (count == 0) {
        return CKyrelString();
    }
    // Counted round in both directions, so a negative index also names a picture.
    int wrapped = index % count;
    // The remainder takes the sign of index: with 3 pictures, -1 stays -1 and becomes 2, the last
    // picture, while 7 gives 1.
    wrapped = wrapped < 0 ? wrapped + count : wrapped;
    return image_paths[static_cast<size_t>(wrapped)];
}

double CResourceVideo::GetDuration() const {
    return frame_count == 0 ? 0.0 : PlayingTime(frame_count, GetRate());
}

void CResourceVideo::Serialize(CKyrelStream& stream) {
    CResource::Serialize(stream);
    stream.Transfer(frame_count, uses_second_rate);
}

// ---------------------------------------------------------------------------------------------------------------
// The store

int CStore::FindResource(uint32_t id) const {
    for (size_t i = 0; i < resources_.size(); ++i) {
        if (resources_[i]->id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

CResource* CStore::GetResource(int index) const {
    return (index >= 0 && index < GetCount()) ? resources_[static_cast<size_t>(index)].get() : nullptr;
}

int CStore::AddResource(std::unique_ptr<CResource> resource, int index) {
    if (!resource) {
        return -1;
    }
    resource->in_store = true;
    if (resources_.empty()) {
        resource->number = 1;
    } else {
        // One draw per statement: effects replay by their sequence of draws.
        while (FindResource(resource->id) != -1) {
            // The new resource is not in the list yet, so it never clashes with itself. The shared
            // generator advances only when an ID is taken.
            const int drawn = GetRndInt(kFirstDrawnId, kLastDrawnId);
            resource->id = static_cast<uint32_t>(drawn);
        }
        int largest = resources_.front()->number;
        for (const auto& other : resources_) {
            largest = other->number > largest ? other->number : largest;
        }
        // Numbers 1, 4 and 2 give 5; gaps are not filled.
        resource->number = largest + 1;
    }
    // Inserting shifts the indices of later entries by one, but pointers from GetResource stay
    // valid, since the list holds pointers to the objects.
    const int at = (index < 0 || index > GetCount()) ? GetCount() : index;
    resources_.insert(resources_.begin() + at, std::move(resource));
    return at;
}

void CStore::DeleteResource(int index) {
    if (index >= 0 && index < GetCount()) {
        resources_.erase(resources_.begin() + index);
    }
}

void CStore::ReplaceResource(int index, std::unique_ptr<CResource> resource) {
    if (!resource || index < 0 || index >= GetCount()) {
        return;
    }
    auto& slot = resources_[static_cast<size_t>(index)];
    // The ID has to be copied before the move below, which destroys the old resource. The number
    // is not copied: the new resource keeps its own.
    resource->id = slot->id;
    resource->in_store = true;
    slot = std::move(resource);
}

void CStore::MoveResource(int first, int second) {
    if (first >= 0 && first < GetCount() && second >= 0 && second < GetCount()) {
        std::swap(resources_[static_cast<size_t>(first)], resources_[static_cast<size_t>(second)]);
    }
}

void CStore::UnselectResources() {
    for (auto& resource : resources_) {
        resource->selected = false;
    }
}

void CStore::SelectResource(int /*first*/, int /*second*/) {}

void CStore::Clear() {
    resources_.clear();
}

void CStore::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        int count = GetCount();
        stream.Transfer(header_word, with_file_data, count);
        for (const auto& resource : resources_) {
            int type = resource->GetType();
            stream.Transfer(type);
            resource->Serialize(stream);
            if (with_file_data) {
                resource->SerializeFile(stream);
            }
        }
    } else {
        Clear();
        int count = 0;
        stream.Transfer(header_word, with_file_data, count);
        if (stream.CanHold(count, kSmallestResourceRecord)) {
            for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
                int type = -1;
                stream.Transfer(type);
                std::unique_ptr<CResource> resource = CResource::CreateResource(type);
                if (!resource) {
                    // The length of a record depends on its type, so an unknown one cannot be
                    // skipped to reach the next.
                    stream.MarkDamaged();
                    break;
                }
                resource->Serialize(stream);
                if (with_file_data) {
                    resource->SerializeFile(stream);
                }
                // Appended directly rather than through AddResource, so IDs and numbers stay as
                // read, even duplicates, and no random draw is made.
                resources_.push_back(std::move(resource));
            }
        }
    }
    // Cleared in both directions, so a caller must set it again before each write that should
    // carry the flag.
    with_file_data = false;
}

CStore& GetStore() {
    static CStore store;
    return store;
}

// ---------------------------------------------------------------------------------------------------------------
// The timeline header

void PrefixTimeline::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        uint32_t id_word = kIdWord;
        // The version member is not written: a header read with another version goes out with the
        // current one.
        CKyrelString current = kCurrentVersion;
        stream.Transfer(id_word, current, flag, word);
        return;
    }
    // Reset first, so a stream with a foreign ID word leaves the version empty and IsFileValid
    // answers false.
    version = "";
    flag = false;
    word = 0;
    uint32_t id_word = 0;
    stream.Transfer(id_word);
    if (id_word == kIdWord) {
        stream.Transfer(version, flag, word);
    }
    // Replaces whatever word was read, so a later write of this header stores 9 unless the caller
    // changes it.
    word = kWordAfterReading;
}

bool PrefixTimeline::IsVersionValid() const {
    static const char* const kKnownVersions[] = {kCurrentVersion};
    for (const char* known : kKnownVersions) {
        if (version == known) {
            return true;
        }
    }
    return false;
}

}  // namespace Quenvaro
