#include "effect/record_stream.h"

namespace Quenvaro {

CRecordStream::CRecordStream(CKyrelStream& source) : source_(source) {
    name_ = source.GetName();
    // A source that is not reading gives nothing to read, and says so as the source would.
    mode_ = source.GetMode();
    if (source.Remaining().has_value()) {
        length_ = source.GetLength();
    }
}

CRecordStream::CRecordStream(CKyrelStream& source, uint32_t position) : CRecordStream(source) {
    source_.SetPosition(position);
}

std::optional<uint32_t> CRecordStream::Remaining() {
    if (!length_.has_value()) {
        return std::nullopt;
    }
    const uint32_t position = source_.GetPosition();
    return position < *length_ ? *length_ - position : 0;
}

uint32_t CRecordStream::ReadBytes(void* data, uint32_t size) {
    const uint32_t count = source_.Read(data, size);
    if (count < size) {
        ran_short_ = true;
    }
    return count;
}

}  // namespace Quenvaro
