/*
 * Appends raw or zero bytes to the end of one growing vector and returns the writer so calls can
 * chain.
 */
#include "support/test_bytes.h"

namespace Quenvaro::test_bytes {

ByteWriter& ByteWriter::Bytes(const void* data, size_t size) {
    const auto* first = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), first, first + size);
    return *this;
}

ByteWriter& ByteWriter::Zeros(size_t count) {
    bytes_.insert(bytes_.end(), count, uint8_t{0});
    return *this;
}

}  // namespace Quenvaro::test_bytes
