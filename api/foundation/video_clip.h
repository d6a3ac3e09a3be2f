#pragma once

#include <cstdint>

#include "foundation/kyrel_string.h"
#include "foundation/stream.h"

namespace Quenvaro {

/// The video clip an item of an effect file may refer to. The library only carries the record along with its
/// item, so the values are named for their place in the record and never interpreted.
class CAVILib {
public:
    /// The int of a cleared record.
    static constexpr int kNoIndex = -1;

    CAVILib() { CAVILib::Clear(); }
    CAVILib(const CAVILib&) = default;
    CAVILib& operator=(const CAVILib&) = default;
    virtual ~CAVILib() = default;

    /// Empties the texts, zeroes the size and the words and sets the index to -1.
    virtual void Clear();
    /// Reading clears the record first; the two reserved words between the first and second word are written
    /// as zeroes and dropped when read.
    void Serialize(CKyrelStream& stream);

    CKyrelString first_text;
    CKyrelString second_text;
    CKyrelSize size;
    uint32_t first_word = 0;
    uint32_t second_word = 0;
    int index = kNoIndex;
    CKyrelString third_text;
};

}  // namespace Quenvaro
