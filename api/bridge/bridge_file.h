#pragma once

#include <memory>

#include "bridge/slot_table.h"
#include "effect/effect_file.h"
#include "foundation/stream.h"

namespace Quenvaro {

/// The registry of open effect files. It owns them, and keeps one file open per file ID: a file whose ID is
/// already open is discarded in favour of the open one.
class CBridgeFile {
public:
    virtual ~CBridgeFile() { Clear(); }

    /// Opens the file at `path` on a file stream the file owns. -1 with the new handle; -2 when the path will
    /// not open; the refusal of the file; or the handle of the open file with the same ID.
    int OpenFile(const char* path, int* handle);
    /// The same over a block of memory of unknown length, which the file borrows.
    int OpenMemory(const void* address, int* handle);
    /// Opens a file on `stream`: -1 with the new handle in `handle`; the file's refusal (-2, -3), the file
    /// deleted; or, when a file with the same ID is open, that file's handle, the new one deleted and
    /// `handle` untouched. A host stream is closed, not deleted, with the file.
    int OpenStream(CKyrelStream* stream, bool host_stream, int* handle);
    /// Deletes the file, which closes its stream, after the emitters loaded from it have let go of it: -1, or -2
    /// when nothing is open under the handle.
    int CloseFile(int handle);
    void CloseAllFiles();
    CKyrelFile* GetFile(int handle) const { return files_.Get(handle); }
    int GetCapacity() const { return files_.GetCapacity(); }
    /// Deletes every file and frees the table, with the emitters gone already.
    void Clear() { files_.Clear(); }

private:
    SlotTable<CKyrelFile> files_;
};

}  // namespace Quenvaro
