#pragma once

#include <cstdint>

#include "bridge/slot_table.h"
#include "foundation/stream.h"

namespace Quenvaro {

/// The registry of the streams the host opened. It owns them; an effect file opened from one reads from it
/// but never deletes it.
class CBridgeStream {
public:
    virtual ~CBridgeStream() = default;

    int Open(std::unique_ptr<CKyrelStream> stream) { return streams_.Add(std::move(stream)); }
    /// Answers -1 and the new handle when the file opened in that mode, otherwise -2.
    int OpenStreamFromFile(const char* path, int mode, int* handle);
    /// Answers -1 and the new handle when the memory stream took the block and mode, otherwise -2.
    int OpenStreamFromMemory(const void* data, uint32_t length, int mode, int* handle);
    /// Deletes the stream: -1, or -2 when nothing is open under the handle.
    int CloseStream(int handle);
    void CloseAllStreams() { streams_.ReleaseAll(); }
    /// Closes every stream and frees the table; a later open starts it again.
    void Clear() { streams_.Clear(); }
    CKyrelStream* GetStream(int handle) const { return streams_.Get(handle); }
    int GetCapacity() const { return streams_.GetCapacity(); }

private:
    SlotTable<CKyrelStream> streams_;
};

}  // namespace Quenvaro
