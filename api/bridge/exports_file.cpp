// Files at the interface: opening and closing effect files, their folders, searches and static atlases.

#include <kyrel/kyrel.h>

#include "bridge/api_data.h"
#include "bridge/export_guard.h"
#include "foundation/result_codes.h"

using namespace Quenvaro;

namespace {

// Passes the host's calls on effect files to the bridge's file registry, with the body of each
// call run inside Guarded. The opening calls have the registry fill in an integer handle, and that
// handle is what the host hands back later. Calls about a single file, apart from closing, turn
// the handle into a CKyrelFile through FindFile on every call and keep no pointer in between. When
// the lookup gives null, they answer with an error code, null, false or 0, according to their
// return type.
CKyrelFile* FindFile(int handle) {
    return GetApiData().GetBridgeFile()->GetFile(handle);
}

/// The new handle, or whatever else the registry answered: a refusal, or the handle of the file already open.
int HandleOrResult(int result, int handle) {
    // Only kResultSuccess makes the handle count; any other code goes out unchanged, so the host
    // reads handle and refusal from the same int.
    return result == kResultSuccess ? handle : result;
}

}  // namespace

extern "C" {

KYREL_API int Kyrel_OpenFile(const char* path) {
    return Guarded(kResultError, [&] {
        int handle = 0;
        const int result = GetApiData().GetBridgeFile()->OpenFile(path, &handle);
        return HandleOrResult(result, handle);
    });
}

KYREL_API int Kyrel_OpenFileInMemory(const void* image) {
    return Guarded(kResultError, [&] {
        int handle = 0;
        const int result = GetApiData().GetBridgeFile()->OpenMemory(image, &handle);
        return HandleOrResult(result, handle);
    });
}

KYREL_API int Kyrel_OpenStream(int stream) {
    return Guarded(kResultError, [&] {
        // The stream handle is resolved first, so an unknown one fails before the registry is
        // asked to open anything.
        CKyrelStream* found = FindStream(stream);
        if (found == nullptr) {
            return kResultError;
        }
        int handle = 0;
        // A file with the same ID already open is no success here: the host's stream is not what it reads.
        return GetApiData().GetBridgeFile()->OpenStream(found, true, &handle) == kResultSuccess ? handle : kResultError;
    });
}

KYREL_API int Kyrel_CloseFile(int file) {
    return Guarded(kResultError, [&] { return GetApiData().GetBridgeFile()->CloseFile(file); });
}

KYREL_API void Kyrel_CloseAllFiles(void) {
    Guarded([] { GetApiData().GetBridgeFile()->CloseAllFiles(); });
}

KYREL_API const char* Kyrel_GetCurrentFolder(int file) {
    // The cast gives the fallback the type const char*, which a bare nullptr does not have.
    return Guarded(static_cast<const char*>(nullptr), [&]() -> const char* {
        CKyrelFile* found = FindFile(file);
        return found ? found->GetCurrentFolder() : nullptr;
    });
}

KYREL_API int Kyrel_SetCurrentFolder(int file, const char* path) {
    return Guarded(kResultError, [&] {
        CKyrelFile* found = FindFile(file);
        // No path selects the root, as "//" does.
        return found ? found->SetCurrentFolder(path) : kResultError;
    });
}

KYREL_API const char* Kyrel_FindFirst(int file, KYREL_FIND_DATA* search, int mode) {
    return Guarded(static_cast<const char*>(nullptr), [&]() -> const char* {
        CKyrelFile* found = FindFile(file);
        return found ? found->FindFirst(search, mode) : nullptr;
    });
}

KYREL_API const char* Kyrel_FindNext(int file, KYREL_FIND_DATA* search) {
    return Guarded(static_cast<const char*>(nullptr), [&]() -> const char* {
        CKyrelFile* found = FindFile(file);
        // The host must pass the file handle again with its search record, as the file is looked
        // up anew at each step.
        return found ? found->FindNext(search) : nullptr;
    });
}

KYREL_API const char* Kyrel_GetFileName(int file) {
    return Guarded(static_cast<const char*>(nullptr), [&]() -> const char* {
        CKyrelFile* found = FindFile(file);
        return found ? found->GetFileName().c_str() : nullptr;
    });
}

KYREL_API bool Kyrel_HasTextures(int file) {
    return Guarded(false, [&] {
        CKyrelFile* found = FindFile(file);
        // The null test comes first and short-circuits, so false means either an unknown handle or
        // a file without textures.
        return found != nullptr && found->HasTextures();
    });
}

KYREL_API int Kyrel_GetStaticAtlasCount(int file) {
    return Guarded(0, [&] {
        CKyrelFile* found = FindFile(file);
        // A count of 0 likewise does not tell an unknown handle from a file without atlases.
        return found ? found->GetAtlasCount() : 0;
    });
}

KYREL_API int Kyrel_GetStaticAtlas(int file, int index, KYREL_STATIC_ATLAS* out) {
    return Guarded(kResultError, [&] {
        CKyrelFile* found = FindFile(file);
        // The && binds tighter than the ?:, so GetAtlas runs only on a found file, and a failed
        // lookup and a refused index both end as kResultError.
        return found && found->GetAtlas(index, out) ? kResultSuccess : kResultError;
    });
}

}  // extern "C"
