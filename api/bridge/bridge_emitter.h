#pragma once

#include <memory>
#include <vector>

#include "bridge/handle_book.h"

namespace Quenvaro {

class CKyrelEmitter;
class CKyrelStream;

/// The registry of loaded emitters. It owns the top-level emitters; a folder owns its children, whose slots
/// only refer to them. Handles come from the free stack of `CBridgeBase`: a fresh registry gives 9, 8, ..., 1,
/// then grows by a quarter (11, 10, then 14, 13, 12), and the handle released last is the next one given out.
class CBridgeEmitter : public CBridgeBase {
public:
    static constexpr int kInitialCapacity = 10;

    CBridgeEmitter();
    CBridgeEmitter(const CBridgeEmitter&) = delete;
    CBridgeEmitter& operator=(const CBridgeEmitter&) = delete;
    ~CBridgeEmitter() override;

    /// Registers an emitter the registry does not own (a folder's child) and writes its handle into it.
    int AddEmitter(CKyrelEmitter* emitter);
    /// Loads the entry at `path` of open file `file`: -1 with the new handle, or -2 for a bad file handle or an
    /// entry that builds nothing.
    int LoadEmitter(int file, const char* path, int* handle);
    /// Copies a registered emitter that is no folder's child: -1 with the new handle, or -2.
    int DuplicateEmitter(int source, int* handle);

    /// The emitter behind a handle, or null.
    CKyrelEmitter* GetEmitter(int handle) const;
    /// The number of leaves of a handle: 1 for an emitter with a template, a folder's child count; 0 for a bad
    /// handle.
    int GetEmitterCount(int handle) const;
    /// The handle of leaf `index`; 0 when there is none.
    int GetEmitter(int handle, int index) const;
    bool IsFolder(int handle) const;

    /// Unloads a top-level emitter with its children: -1, or -2 for a bad handle or a folder's child.
    int UnloadEmitter(int handle);
    void UnloadAllEmitters();
    /// Deletes every emitter and frees the table and the handle lists.
    void Clear();
    /// Clears, then starts again as a fresh registry.
    void Reinit();

    /// Runs emitter `handle` up to interval 1, with a cache file (or null) or a cache stream: the emitter's
    /// answer, or -2 for a bad handle.
    int EmitterToInterval1(int handle, float speed, const char* cache_file);
    int EmitterToInterval1(int handle, float speed, CKyrelStream* cache_stream);

    int GetCapacity() const { return static_cast<int>(slots_.size()); }

    /// Visits every registered emitter, top-level and children, in handle order.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (int handle = 1; handle < GetCapacity(); ++handle) {
            if (CKyrelEmitter* emitter = slots_[static_cast<size_t>(handle)]) {
                visit(handle, *emitter);
            }
        }
    }

private:
    /// Registers a new top-level emitter and, for a folder, its children, and answers its handle.
    int Register(std::unique_ptr<CKyrelEmitter> emitter);
    int AllocateHandle();
    void EmptySlot(int handle);
    void Start();

    std::vector<CKyrelEmitter*> slots_;
    std::vector<std::unique_ptr<CKyrelEmitter>> owned_;
};

}  // namespace Quenvaro
