#include "bridge/bridge_file.h"

#include "bridge/api_data.h"
#include "bridge/file_emitters.h"
#include "foundation/result_codes.h"

namespace Quenvaro {

int CBridgeFile::OpenFile(const char* path, int* handle) {
    auto stream = std::make_unique<CKyrelStreamFile>();
    if (path == nullptr || !stream->Open(path, kStreamRead)) {
        return kResultError;
    }
    return OpenStream(stream.release(), false, handle);
}

int CBridgeFile::OpenMemory(const void* address, int* handle) {
    if (address == nullptr) {
        return kResultError;
    }
    auto stream = std::make_unique<CKyrelStreamMemory>();
    stream->Open(static_cast<const char*>(address), 0, kStreamRead);
    return OpenStream(stream.release(), false, handle);
}

int CBridgeFile::OpenStream(CKyrelStream* stream, bool host_stream, int* handle) {
    CAPIData& data = GetApiData();
    // A stream that is not the host's is ours until the file takes it, also when making the file fails.
    std::unique_ptr<CKyrelStream> until_taken(host_stream ? nullptr : stream);
    auto file = std::make_unique<CKyrelFile>(data.GetQfxManager());
    static_cast<void>(until_taken.release());
    // The file owns a stream that is not the host's from here on, whatever the outcome.
    const int opened = file->OpenStream(stream, host_stream);
    if (opened != kResultSuccess) {
        return opened;
    }
    const unsigned int id = file->GetID();
    int existing = 0;
    files_.ForEach([&](int slot, CKyrelFile& open) {
        if (existing == 0 && open.GetID() == id) {
            existing = slot;
        }
    });
    if (existing != 0) {
        return existing;
    }
    CKyrelFile& added = *file;
    const int added_handle = files_.Add(std::move(file));
    try {
        // Emitters that outlived an earlier open of this file ID take it up again.
        AttachManagers(added);
        AttachTextures(added);
        data.GetBridgeCamera()->LoadCamerasFromFile(&added);
    } catch (...) {
        // The host gets no handle for a file that did not open whole, so none may stay registered.
        CloseFile(added_handle);
        throw;
    }
    *handle = added_handle;
    return kResultSuccess;
}

int CBridgeFile::CloseFile(int handle) {
    CKyrelFile* file = files_.Get(handle);
    if (file == nullptr) {
        return kResultError;
    }
    // The emitters stay loaded; they must not keep pointing into the file or its pictures.
    DetachEmitters(*file);
    files_.Release(handle);
    return kResultSuccess;
}

void CBridgeFile::CloseAllFiles() {
    for (int handle = 1; handle < files_.GetCapacity(); ++handle) {
        CloseFile(handle);
    }
}

}  // namespace Quenvaro
