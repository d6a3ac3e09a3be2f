/*
 * Opens file and memory streams and registers them under handles. A stream enters the table only
 * after it has opened, so a failed open uses up no slot and leaves the caller's `handle` as it
 * was.
 */
#include "bridge/bridge_stream.h"

#include "foundation/result_codes.h"

namespace Quenvaro {

int CBridgeStream::OpenStreamFromFile(const char* path, int mode, int* handle) {
    auto stream = std::make_unique<CKyrelStreamFile>();
    if (path == nullptr || !stream->Open(path, mode)) {
        return kResultError;
    }
    *handle = Open(std::move(stream));
    return kResultSuccess;
}

int CBridgeStream::OpenStreamFromMemory(const void* data, uint32_t length, int mode, int* handle) {
    auto stream = std::make_unique<CKyrelStreamMemory>();
    // On refusal the stream goes with its `unique_ptr`.
    if (!stream->Open(static_cast<const char*>(data), length, mode)) {
        return kResultError;
    }
    *handle = Open(std::move(stream));
    return kResultSuccess;
}

int CBridgeStream::CloseStream(int handle) {
    return streams_.Release(handle) ? kResultSuccess : kResultError;
}

}  // namespace Quenvaro
