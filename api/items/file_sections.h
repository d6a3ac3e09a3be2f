#pragma once

#include <cstdint>
#include <vector>

namespace Quenvaro {

class CKyrelStream;

/// The physics section of an effect file: pairs of words, the second of each the offset of a physics record.
class CPhysicFileData {
public:
    struct Entry {
        uint32_t first_word = 0;
        uint32_t record_offset = 0;
    };

    CPhysicFileData() = default;
    virtual ~CPhysicFileData() = default;

    void Clear() { entries.clear(); }
    /// The count and the pairs. Reading starts with `Clear`; a count that is negative or more than the stream
    /// holds marks the stream damaged.
    void Serialize(CKyrelStream& stream);
    int GetCount() const { return static_cast<int>(entries.size()); }

    std::vector<Entry> entries;
};

/// The camera section of an effect file: where each camera record lies in it.
class CCameraFileData {
public:
    CCameraFileData() = default;
    virtual ~CCameraFileData() = default;

    void Clear() { offsets.clear(); }
    /// The count and the offsets. Reading starts with `Clear`; a count that is negative or more than the
    /// stream holds marks the stream damaged.
    void Serialize(CKyrelStream& stream);
    int GetCount() const { return static_cast<int>(offsets.size()); }

    std::vector<uint32_t> offsets;
};

}  // namespace Quenvaro
