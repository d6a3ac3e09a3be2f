#pragma once

#include <cstdint>
#include <optional>

#include "foundation/stream.h"

namespace Quenvaro {

/// A reading view of an open file's stream for one section or item record. It moves the bytes of the stream
/// below and shares its position, but keeps its own damage mark, and it notes whether the stream ran out
/// under the record. So one damaged record spoils neither the stream nor the records read after it, and a
/// record that was cut short can be told from one read whole.
class CRecordStream final : public CKyrelStream {
public:
    /// Starts reading at the source's current position.
    explicit CRecordStream(CKyrelStream& source);
    /// Starts reading at `position` of the source.
    CRecordStream(CKyrelStream& source, uint32_t position);

    /// The source belongs to someone else: closing the view leaves it open.
    void Close() override {}
    uint32_t GetLength() override { return source_.GetLength(); }
    uint32_t GetPosition() override { return source_.GetPosition(); }
    void SetPosition(uint32_t position) override { source_.SetPosition(position); }
    /// A view only reads.
    void ChangeMode(int) override {}
    std::optional<uint32_t> Remaining() override;

    /// Some read asked for more bytes than the stream still had.
    bool RanShort() const { return ran_short_; }
    /// Neither damaged nor cut short.
    bool IsWhole() const { return !ran_short_ && !IsDamaged(); }

protected:
    uint32_t WriteBytes(const void*, uint32_t) override { return 0; }
    uint32_t ReadBytes(void* data, uint32_t size) override;

private:
    CKyrelStream& source_;
    /// The source's length when the view began, for a source that knows where it ends. A view only reads, so
    /// the length stays while it lives; and a file asked for its length seeks to its end and back, throwing
    /// its read buffer away, which every count checked in a record would otherwise pay.
    std::optional<uint32_t> length_;
    bool ran_short_ = false;
};

}  // namespace Quenvaro
