#include "foundation/stream.h"

#include <cstring>
#include <limits>

#include "foundation/random.h"

namespace Quenvaro {

namespace {

constexpr uint32_t kMaxSize = std::numeric_limits<uint32_t>::max();
// A string's length goes in one byte below this marker; the marker itself announces a 16-bit length.
constexpr unsigned char kLongStringMarker = 255;
constexpr uint32_t kLongestString = std::numeric_limits<uint16_t>::max();
// Strings this short are read through the stack.
constexpr uint32_t kShortStringRoom = 256;

uint32_t SaturateToSize(long value) {
    if (value < 0) {
        return 0;
    }
    return static_cast<unsigned long>(value) > kMaxSize ? kMaxSize : static_cast<uint32_t>(value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The stream

CKyrelStream::~CKyrelStream() {
    if (owner_ != nullptr) {
        StreamOwner* owner = owner_;
        owner_ = nullptr;
        owner->OnStreamGone();
    }
}

uint32_t CKyrelStream::Write(const void* data, uint32_t size) {
    last_count_ = 0;
    if (damaged_ || !IsStoring() || data == nullptr) {
        return 0;
    }
    last_count_ = WriteBytes(data, size);
    return last_count_;
}

uint32_t CKyrelStream::Read(void* data, uint32_t size) {
    last_count_ = 0;
    if (damaged_ || !IsLoading() || data == nullptr) {
        return 0;
    }
    last_count_ = ReadBytes(data, size);
    return last_count_;
}

void CKyrelStream::SetMode(int mode) {
    if (mode >= kStreamRead && mode <= kStreamAppend && mode != mode_) {
        ChangeMode(mode);
    }
}

std::optional<uint32_t> CKyrelStream::Remaining() {
    return std::nullopt;
}

bool CKyrelStream::CanHold(int64_t count, uint64_t element_size) {
    if (damaged_) {
        return false;
    }
    if (count < 0) {
        MarkDamaged();
        return false;
    }
    if (IsStoring() || element_size == 0) {
        return true;
    }
    const std::optional<uint32_t> rest = Remaining();
    if (rest && static_cast<uint64_t>(count) > *rest / element_size) {
        MarkDamaged();
        return false;
    }
    return true;
}

CKyrelStream& CKyrelStream::operator<<(bool value) {
    const unsigned char byte = value ? 1 : 0;
    Write(&byte, sizeof(byte));
    return *this;
}

CKyrelStream& CKyrelStream::operator>>(bool& value) {
    unsigned char byte = 0;
    if (Read(&byte, sizeof(byte)) == sizeof(byte)) {
        value = byte != 0;
    }
    return *this;
}

CKyrelStream& CKyrelStream::operator<<(const CKyrelString& value) {
    // A longer text cannot be told by the 16-bit length; cutting it keeps the stream readable.
    uint32_t length = static_cast<uint32_t>(value.length());
    length = length > kLongestString ? kLongestString : length;
    if (length < kLongStringMarker) {
        const auto short_length = static_cast<unsigned char>(length);
        Write(&short_length, sizeof(short_length));
    } else {
        const unsigned char marker = kLongStringMarker;
        const auto long_length = static_cast<uint16_t>(length);
        Write(&marker, sizeof(marker));
        Write(&long_length, sizeof(long_length));
    }
    Write(value.c_str(), length);
    return *this;
}

CKyrelStream& CKyrelStream::operator>>(CKyrelString& value) {
    unsigned char short_length = 0;
    if (Read(&short_length, sizeof(short_length)) != sizeof(short_length)) {
        return *this;
    }
    uint32_t length = short_length;
    if (short_length == kLongStringMarker) {
        uint16_t long_length = 0;
        if (Read(&long_length, sizeof(long_length)) != sizeof(long_length)) {
            return *this;
        }
        length = long_length;
    }
    if (length < kShortStringRoom) {
        char text[kShortStringRoom];
        text[Read(text, length)] = '\0';
        value = text;
    } else {
        CKyrelString text(static_cast<int>(length));
        text.data()[Read(text.data(), length)] = '\0';
        // Assigned as a text, so that it ends at its first zero byte like any other.
        value = text.c_str();
    }
    return *this;
}

// ---------------------------------------------------------------------------------------------------------------
// File streams

CKyrelStreamFile::~CKyrelStreamFile() {
    Close();
}

bool CKyrelStreamFile::Open(const char* name, int mode) {
    name_ = name;
    if (name != nullptr) {
        ChangeMode(mode);
    } else {
        // No name to open: a file left open by an earlier open must not survive a failed one.
        Close();
    }
    if (file_ == nullptr) {
        mode_ = kStreamRead;
        name_ = "";
        return false;
    }
    return true;
}

void CKyrelStreamFile::Close() {
    ClearDamaged();
    read_length_.reset();
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
        name_ = "";
    }
}

uint32_t CKyrelStreamFile::GetLength() {
    if (file_ == nullptr) {
        return 0;
    }
    if (read_length_) {
        return *read_length_;
    }
    return MeasureLength();
}

uint32_t CKyrelStreamFile::MeasureLength() {
    const long position = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    const long length = std::ftell(file_);
    std::fseek(file_, position, SEEK_SET);
    return SaturateToSize(length);
}

uint32_t CKyrelStreamFile::GetPosition() {
    return file_ == nullptr ? 0 : SaturateToSize(std::ftell(file_));
}

void CKyrelStreamFile::SetPosition(uint32_t position) {
    if (file_ != nullptr && mode_ == kStreamRead) {
        std::fseek(file_, static_cast<long>(position), SEEK_SET);
    }
}

void CKyrelStreamFile::ChangeMode(int mode) {
    const CKyrelString name = name_;
    Close();
    name_ = name;
    const char* open_mode = nullptr;
    switch (mode) {
        case kStreamRead:
            open_mode = "rb";
            break;
        case kStreamWrite:
            open_mode = "wb";
            break;
        case kStreamAppend:
            open_mode = "ab";
            break;
        default:
            return;
    }
    mode_ = mode;
    file_ = fopen_kyrel(name_.c_str(), open_mode);
    if (file_ != nullptr && mode == kStreamRead) {
        // Measured before the first read, while the seeks cost no buffered bytes.
        read_length_ = MeasureLength();
    }
}

std::optional<uint32_t> CKyrelStreamFile::Remaining() {
    if (file_ == nullptr) {
        return 0;
    }
    const uint32_t length = GetLength();
    const uint32_t position = GetPosition();
    return position < length ? length - position : 0;
}

uint32_t CKyrelStreamFile::WriteBytes(const void* data, uint32_t size) {
    return file_ == nullptr ? 0 : static_cast<uint32_t>(std::fwrite(data, 1, size, file_));
}

uint32_t CKyrelStreamFile::ReadBytes(void* data, uint32_t size) {
    if (file_ == nullptr) {
        return 0;
    }
#if defined(__GLIBC__)
    // Records are read a few bytes at a time; the stream belongs to one thread, so the FILE's lock is
    // pure cost.
    return static_cast<uint32_t>(fread_unlocked(data, 1, size, file_));
#else
    return static_cast<uint32_t>(std::fread(data, 1, size, file_));
#endif
}

// ---------------------------------------------------------------------------------------------------------------
// Memory streams

CKyrelStreamMemory::~CKyrelStreamMemory() = default;

bool CKyrelStreamMemory::Open(const char* data, uint32_t size, int mode) {
    Close();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (mode == kStreamAppend && (bytes == nullptr || size == 0)) {
        mode = kStreamWrite;
    }
    switch (mode) {
        case kStreamRead:
            if (bytes == nullptr) {
                // Nothing to borrow: an empty buffer that reads nothing, rather than an unchecked null block.
                StartEmptyBuffer();
            } else {
                owned_.reset();
                owns_ = false;
                buffer_ = bytes;
                position_ = 0;
                length_ = size;
                capacity_ = size;
            }
            break;
        case kStreamWrite:
            if (bytes != nullptr || size != 0) {
                mode_ = kStreamRead;
                return false;
            }
            StartEmptyBuffer();
            break;
        case kStreamAppend:
            StartOwnedCopy(bytes, size);
            break;
        default:
            mode_ = kStreamRead;
            return false;
    }
    mode_ = mode;
    return true;
}

void CKyrelStreamMemory::Close() {
    ClearDamaged();
    if (buffer_ == nullptr) {
        return;
    }
    // Closed, the stream is an empty owned buffer, but it takes memory only when it is written again: closing
    // is also how a failing load lets go, and must not itself need memory.
    owned_.reset();
    buffer_ = kNoBytes;
    owns_ = true;
    position_ = 0;
    length_ = 0;
    capacity_ = 0;
}

uint32_t CKyrelStreamMemory::GetLength() {
    return buffer_ == nullptr ? 0 : length_;
}

uint32_t CKyrelStreamMemory::GetPosition() {
    return buffer_ == nullptr ? 0 : position_;
}

void CKyrelStreamMemory::SetPosition(uint32_t position) {
    if (buffer_ == nullptr || mode_ != kStreamRead) {
        return;
    }
    position_ = (!IsUnbounded() && position > length_) ? length_ : position;
}

void CKyrelStreamMemory::ChangeMode(int mode) {
    switch (mode) {
        case kStreamAppend:
            // Appending never writes into a borrowed block: the host's memory stays as it was. A block of
            // unknown size has length 0, so it gives an empty buffer.
            if (!owns_) {
                StartOwnedCopy(buffer_, length_);
            }
            position_ = length_;
            break;
        case kStreamWrite:
            StartEmptyBuffer();
            break;
        case kStreamRead:
            position_ = 0;
            break;
        default:
            return;
    }
    mode_ = mode;
    ClearDamaged();
}

std::optional<uint32_t> CKyrelStreamMemory::Remaining() {
    if (IsUnbounded()) {
        return std::nullopt;
    }
    return (buffer_ != nullptr && position_ < length_) ? length_ - position_ : 0;
}

uint32_t CKyrelStreamMemory::WriteBytes(const void* data, uint32_t size) {
    if (!owns_ || size == 0 || size > kMaxSize - position_) {
        return 0;
    }
    const uint32_t needed = position_ + size;
    if (needed > capacity_) {
        const uint32_t growth = needed / 4;
        uint32_t capacity = growth > kMaxSize - needed ? kMaxSize : needed + growth;
        // A closed stream starts again as a fresh one would.
        if (capacity_ == 0 && needed <= kBufferStart) {
            capacity = kBufferStart;
        }
        auto grown = std::make_unique_for_overwrite<unsigned char[]>(capacity);
        if (length_ != 0) {
            std::memcpy(grown.get(), owned_.get(), length_);
        }
        owned_ = std::move(grown);
        buffer_ = owned_.get();
        capacity_ = capacity;
    }
    std::memcpy(owned_.get() + position_, data, size);
    position_ = needed;
    length_ = position_ > length_ ? position_ : length_;
    return size;
}

uint32_t CKyrelStreamMemory::ReadBytes(void* data, uint32_t size) {
    if (buffer_ == nullptr) {
        return 0;
    }
    uint32_t count = size;
    if (IsUnbounded()) {
        // Even unchecked, the position must not wrap round to the start of the block.
        count = count > kMaxSize - position_ ? kMaxSize - position_ : count;
    } else {
        const uint32_t rest = position_ < length_ ? length_ - position_ : 0;
        count = count > rest ? rest : count;
    }
    if (count == 0) {
        return 0;
    }
    std::memcpy(data, buffer_ + position_, count);
    position_ += count;
    return count;
}

void CKyrelStreamMemory::StartEmptyBuffer() {
    owned_ = std::make_unique_for_overwrite<unsigned char[]>(kBufferStart);
    buffer_ = owned_.get();
    owns_ = true;
    position_ = 0;
    length_ = 0;
    capacity_ = kBufferStart;
}

void CKyrelStreamMemory::StartOwnedCopy(const unsigned char* data, uint32_t size) {
    const uint32_t capacity = size > kMaxSize - kBufferStart ? size : size + kBufferStart;
    auto copy = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    if (size != 0) {
        std::memcpy(copy.get(), data, size);
    }
    owned_ = std::move(copy);
    buffer_ = owned_.get();
    owns_ = true;
    position_ = size;
    length_ = size;
    capacity_ = capacity;
}

}  // namespace Quenvaro
