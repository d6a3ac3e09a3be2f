// Streams at the interface: the host's own byte streams over files and memory.

#include <kyrel/kyrel.h>

#include "bridge/api_data.h"
#include "bridge/export_guard.h"
#include "foundation/result_codes.h"

using namespace Quenvaro;

extern "C" {

// The host learns the outcome from the handle alone: it starts at 0 and stays 0 unless the open
// call fills it in, so 0 means no stream.
KYREL_API int Kyrel_StreamOpenFile(const char* path, int mode) {
    return Guarded(0, [&] {
        int handle = 0;
        GetApiData().GetBridgeStream()->OpenStreamFromFile(path, mode, &handle);
        return handle;
    });
}

// Reports through the handle as the file version does; the memory pointer and length are passed on
// without a check here.
KYREL_API int Kyrel_StreamOpenMemory(void* data, uint32_t length, int mode) {
    return Guarded(0, [&] {
        int handle = 0;
        GetApiData().GetBridgeStream()->OpenStreamFromMemory(data, length, mode, &handle);
        return handle;
    });
}

KYREL_API int Kyrel_StreamClose(int stream) {
    return Guarded(kResultError, [&] { return GetApiData().GetBridgeStream()->CloseStream(stream); });
}

KYREL_API void Kyrel_StreamCloseAll(void) {
    Guarded([] { GetApiData().GetBridgeStream()->CloseAllStreams(); });
}

// An unknown handle answers 0, the same as an empty stream, so 0 alone does not tell the two
// apart.
KYREL_API uint32_t Kyrel_StreamGetLength(int stream) {
    return Guarded(0u, [&] {
        CKyrelStream* found = FindStream(stream);
        return found ? found->GetLength() : 0u;
    });
}

KYREL_API uint32_t Kyrel_StreamGetPosition(int stream) {
    return Guarded(0u, [&] {
        CKyrelStream* found = FindStream(stream);
        return found ? found->GetPosition() : 0u;
    });
}

// The position is not compared with the length here, and success means only that the handle was
// found.
KYREL_API int Kyrel_StreamSetPosition(int stream, uint32_t position) {
    return Guarded(kResultError, [&] {
        CKyrelStream* found = FindStream(stream);
        if (!found) {
            return kResultError;
        }
        found->SetPosition(position);
        return kResultSuccess;
    });
}

KYREL_API uint32_t Kyrel_StreamWrite(int stream, const void* data, uint32_t size) {
    return Guarded(0u, [&] {
        CKyrelStream* found = FindStream(stream);
        // Null data answers 0 without calling the stream; otherwise the stream's own count is
        // returned, which the host should compare with the size it asked for.
        return found && data ? found->Write(data, size) : 0u;
    });
}

KYREL_API uint32_t Kyrel_StreamRead(int stream, void* buffer, uint32_t size) {
    return Guarded(0u, [&] {
        CKyrelStream* found = FindStream(stream);
        return found && buffer ? found->Read(buffer, size) : 0u;
    });
}

KYREL_API int Kyrel_StreamGetMode(int stream) {
    return Guarded(kResultError, [&] {
        CKyrelStream* found = FindStream(stream);
        return found ? found->GetMode() : kResultError;
    });
}

KYREL_API int Kyrel_StreamSetMode(int stream, int mode) {
    return Guarded(kResultError, [&] {
        CKyrelStream* found = FindStream(stream);
        // Asking for the mode the stream already has counts as an error, so no reopening happens
        // for it. The range check relies on kStreamRead being the lowest mode and kStreamAppend
        // the highest.
        if (!found || mode < kStreamRead || mode > kStreamAppend || mode == found->GetMode()) {
            return kResultError;
        }
        found->SetMode(mode);
        // A file that will not reopen in the new mode leaves a stream that moves nothing: say so.
        const auto* file = dynamic_cast<const CKyrelStreamFile*>(found);
        // For a stream that is not a file the cast gives null and the change counts as done. On
        // the error the handle stays registered, so the host still has to close it.
        return file && !file->IsOpen() ? kResultError : kResultSuccess;
    });
}

// The pointer leads into the stream's own name, with no copy made for the host: it must not be
// freed, nor used once the stream is closed. An unnamed stream answers null, like an unknown
// handle.
KYREL_API const char* Kyrel_StreamGetFileName(int stream) {
    return Guarded(static_cast<const char*>(nullptr), [&]() -> const char* {
        CKyrelStream* found = FindStream(stream);
        if (!found || found->GetName().empty()) {
            return nullptr;
        }
        return found->GetName().c_str();
    });
}

}  // extern "C"
