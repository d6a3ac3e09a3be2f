#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <type_traits>

#include "foundation/kyrel_string.h"

namespace Quenvaro {

/// Stream modes, as stored in a stream and handed across the interface.
enum StreamMode : int {
    kStreamRead = 0,
    kStreamWrite = 1,
    kStreamAppend = 2,
};

struct CKyrelSize {
    int width = 0;
    int height = 0;
};

struct CKyrelPoint {
    int x = 0;
    int y = 0;
};

struct CKyrelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/// Whoever reads from a stream it does not own (an open effect file) and must hear when it goes.
class StreamOwner {
public:
    virtual void OnStreamGone() = 0;

protected:
    ~StreamOwner() = default;
};

/// The byte stream every persistent record is read from and written to. Scalars move as their raw
/// little-endian bytes with nothing between them. A record has one `Serialize` for both directions, which
/// writes when `IsStoring()` and reads otherwise.
///
/// Reading is forgiving: a stream that ends early moves only what it has, and the fields it did not reach
/// keep their defaults. A reader that finds a record making no sense (a negative count, one larger than the
/// rest of the stream) calls `MarkDamaged`; from then on reads move nothing, so the reader unwinds cleanly.
/// The mark lasts until the stream is opened, closed or changes mode, each of which starts a new pass.
class CKyrelStream {
public:
    CKyrelStream() = default;
    CKyrelStream(const CKyrelStream&) = delete;
    CKyrelStream& operator=(const CKyrelStream&) = delete;
    /// Tells an attached owner that the stream is gone.
    virtual ~CKyrelStream();

    virtual void Close() = 0;
    virtual uint32_t GetLength() = 0;
    virtual uint32_t GetPosition() = 0;
    virtual void SetPosition(uint32_t position) = 0;
    virtual void ChangeMode(int mode) = 0;

    /// Moves `size` bytes and answers how many moved, which is also the last count; nothing moves in the wrong
    /// mode, for null data, or once the stream is damaged.
    uint32_t Write(const void* data, uint32_t size);
    uint32_t Read(void* data, uint32_t size);

    bool IsStoring() const { return mode_ != kStreamRead; }
    bool IsLoading() const { return mode_ == kStreamRead; }
    int GetMode() const { return mode_; }
    /// Switches mode when `mode` is 0, 1 or 2 and differs from the current one.
    void SetMode(int mode);
    uint32_t GetLastCount() const { return last_count_; }
    const CKyrelString& GetName() const { return name_; }

    /// Bytes left to read, when the stream knows its length; none for a stream that cannot say.
    virtual std::optional<uint32_t> Remaining();
    bool IsDamaged() const { return damaged_; }
    void MarkDamaged() { damaged_ = true; }
    /// True when `count` elements of `element_size` bytes can still be read; otherwise marks the stream
    /// damaged. Readers call it before they allocate for a stored count. A negative count is always refused;
    /// a stream of unknown length, a writing stream and elements of size 0 take any other count. A stream
    /// already damaged answers false.
    bool CanHold(int64_t count, uint64_t element_size);

    void SetOwner(StreamOwner* owner) { owner_ = owner; }
    StreamOwner* GetOwner() const { return owner_; }

    /// A bool is one byte, written as 0 or 1; any byte but 0 reads as true.
    CKyrelStream& operator<<(bool value);
    CKyrelStream& operator>>(bool& value);
    /// A string is its length, in one byte below 255 or as 255 and a 16-bit length, then its bytes. A text of
    /// 65536 bytes or more is cut to its first 65535, the most the length holds.
    CKyrelStream& operator<<(const CKyrelString& value);
    /// Reads a string; the text ends at its first zero byte. A stream that ends inside the text gives the part
    /// read; one that ends before or inside the length leaves `value` as it was.
    CKyrelStream& operator>>(CKyrelString& value);

    template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_same_v<T, CKyrelSize> ||
        std::is_same_v<T, CKyrelPoint> || std::is_same_v<T, CKyrelRect> CKyrelStream& operator<<(const T& value) {
        Write(&value, sizeof(T));
        return *this;
    }

    template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_same_v<T, CKyrelSize> ||
        std::is_same_v<T, CKyrelPoint> || std::is_same_v<T, CKyrelRect> CKyrelStream& operator>>(T& value) {
        Read(&value, sizeof(T));
        return *this;
    }

    /// Writes or reads each value in turn, by the stream's direction: a record lists its fields once.
    template <class... T>
    void Transfer(T&... values) {
        if (IsStoring()) {
            ((*this << values), ...);
        } else {
            ((*this >> values), ...);
        }
    }

protected:
    virtual uint32_t WriteBytes(const void* data, uint32_t size) = 0;
    virtual uint32_t ReadBytes(void* data, uint32_t size) = 0;
    void ClearDamaged() { damaged_ = false; }

    int mode_ = kStreamRead;
    uint32_t last_count_ = 0;
    CKyrelString name_;

private:
    StreamOwner* owner_ = nullptr;
    bool damaged_ = false;
};

/// A stream over a C runtime file.
class CKyrelStreamFile final : public CKyrelStream {
public:
    ~CKyrelStreamFile() override;

    /// Opens `name` for reading, writing (emptying it) or appending; false when the file will not open.
    bool Open(const char* name, int mode);
    void Close() override;
    uint32_t GetLength() override;
    uint32_t GetPosition() override;
    void SetPosition(uint32_t position) override;
    /// Reopens the file in the new mode: writing empties it, reading starts at its beginning.
    void ChangeMode(int mode) override;
    /// True when the file is open after the last open or mode change.
    bool IsOpen() const { return file_ != nullptr; }
    /// The bytes between the position and the end of a file open for reading; 0 without a file.
    std::optional<uint32_t> Remaining() override;

protected:
    uint32_t WriteBytes(const void* data, uint32_t size) override;
    uint32_t ReadBytes(void* data, uint32_t size) override;

private:
    /// The length by seeking to the end and back; the seek back throws away the read buffer.
    uint32_t MeasureLength();

    std::FILE* file_ = nullptr;
    // The length of a file open for reading, taken when it opens, so that the checks of stored counts cost no
    // seeks. Writing or appending reopens the file and drops it; so does a close.
    std::optional<uint32_t> read_length_;
};

/// A stream over memory: a borrowed block for reading, or an owned buffer that grows while writing.
/// A borrowed block opened with size 0 is of unknown size and is read without an end check; every other
/// buffer ends at its length. A borrowed block is never written: a switch to writing starts an empty owned
/// buffer, and a switch to appending first copies the block into one.
class CKyrelStreamMemory final : public CKyrelStream {
public:
    /// The first size of an owned buffer, and the room added behind a copied block.
    static constexpr uint32_t kBufferStart = 4096;

    ~CKyrelStreamMemory() override;

    /// Mode 0 borrows `data` (not copied, not freed), or without data starts an empty owned buffer; mode 1 takes no
    /// data and starts an empty owned buffer; mode 2 copies `size` bytes into an owned buffer and appends behind them,
    /// and is taken as mode 1 without data or size. False (the stream closed, reading) for any other mode or for data
    /// given in mode 1.
    bool Open(const char* data, uint32_t size, int mode);
    void Close() override;
    uint32_t GetLength() override;
    uint32_t GetPosition() override;
    void SetPosition(uint32_t position) override;
    void ChangeMode(int mode) override;
    std::optional<uint32_t> Remaining() override;

    const unsigned char* GetBuffer() const { return buffer_; }
    uint32_t GetCapacity() const { return capacity_; }

protected:
    uint32_t WriteBytes(const void* data, uint32_t size) override;
    uint32_t ReadBytes(void* data, uint32_t size) override;

private:
    void StartEmptyBuffer();
    /// Takes `size` bytes of `data` into a new owned buffer with room behind them, position at their end.
    void StartOwnedCopy(const unsigned char* data, uint32_t size);
    /// Only a borrowed block of size 0 goes without an end check.
    bool IsUnbounded() const { return buffer_ != nullptr && !owns_ && length_ == 0; }

    /// Where a closed stream points: an owned buffer that holds nothing yet.
    static constexpr unsigned char kNoBytes[1] = {};

    // `buffer_` is the borrowed block, `owned_`, or `kNoBytes` once closed; null before the first open.
    const unsigned char* buffer_ = nullptr;
    std::unique_ptr<unsigned char[]> owned_;
    // Whether the stream writes into a buffer of its own (`owned_`, made at the first write after a close).
    bool owns_ = false;
    uint32_t position_ = 0;
    uint32_t length_ = 0;
    uint32_t capacity_ = 0;
};

}  // namespace Quenvaro
