/*
 * Gives emitters their handles and keeps them until they are unloaded. One table maps a handle to
 * any emitter, child or not; a second, of the same length, owns the top-level ones, while children
 * belong to their folder. Loading and duplicating both end in `Register`, which hands out the
 * handles. `UnloadEmitter` first undoes whatever still refers to the emitter (atlas frames, magnet
 * links, the particle lock, the work context) and only then deletes it.
 */
#include "bridge/bridge_emitter.h"

#include <cstring>

#include "bridge/api_data.h"
#include "bridge/file_emitters.h"
#include "bridge/particle_lock.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/result_codes.h"

namespace Quenvaro {

namespace {

/// The last component of an entry's path: what a folder emitter is called.
CKyrelString LastComponent(const char* path) {
    // "fx/fire/smoke" gives "smoke"; a path without a separator is taken whole, and one that ends
    // in a separator gives an empty name.
    const char* name = path;
    for (const char* at = path; *at != '\0'; ++at) {
        if (*at == '/' || *at == '\\') {
            name = at + 1;
        }
    }
    return CKyrelString(name);
}

}  // namespace

CBridgeEmitter::CBridgeEmitter() {
    Start();
    // Magnet links reach every emitter of this registry.
    CKyrelEmitter::visit_registered_emitters = [](CKyrelEmitter::RegisteredEmitterVisitor visit, void* context) {
        // The registry is looked up at each visit and not captured, so the hook does not point at
        // a deleted one.
        if (const CBridgeEmitter* registry = GetApiData().GetBridgeEmitter()) {
            registry->ForEach([&](int, CKyrelEmitter& emitter) { visit(emitter, context); });
        }
    };
}

CBridgeEmitter::~CBridgeEmitter() {
    Clear();
}

void CBridgeEmitter::Start() {
    slots_.assign(kInitialCapacity, nullptr);
    owned_.clear();
    owned_.resize(kInitialCapacity);
    // Handle 0 is never put among the free ones, so 0 can mean "no emitter".
    IncreaseDeleted(1, kInitialCapacity - 1);
}

int CBridgeEmitter::AllocateHandle() {
    int handle = FromDeletedToExisting();
    if (handle < 0) {
        // When no handle is free, both tables grow together by a quarter: from 100 to 125, which
        // frees handles 100 to 124.
        const int old_capacity = GetCapacity();
        const int new_capacity = old_capacity + old_capacity / 4;
        slots_.resize(static_cast<size_t>(new_capacity), nullptr);
        owned_.resize(static_cast<size_t>(new_capacity));
        IncreaseDeleted(old_capacity, new_capacity - 1);
        handle = FromDeletedToExisting();
    }
    return handle;
}

// Stores a plain pointer and tells the emitter its handle; ownership stays with the caller.
int CBridgeEmitter::AddEmitter(CKyrelEmitter* emitter) {
    const int handle = AllocateHandle();
    slots_[static_cast<size_t>(handle)] = emitter;
    emitter->handle = handle;
    return handle;
}

int CBridgeEmitter::Register(std::unique_ptr<CKyrelEmitter> emitter) {
    // The reference is taken before the pointer is moved away, and stays good because the emitter
    // itself does not move.
    CKyrelEmitter& registered = *emitter;
    const int handle = AddEmitter(&registered);
    owned_[static_cast<size_t>(handle)] = std::move(emitter);
    if (!registered.IsLeaf()) {
        std::vector<int> handles;
        handles.reserve(registered.children.size());
        // Handles are noted in the order of the children, so both lists share one index.
        for (const std::unique_ptr<CKyrelEmitter>& child : registered.children) {
            handles.push_back(AddEmitter(child.get()));
        }
        registered.child_handles = std::move(handles);
    }
    return handle;
}

int CBridgeEmitter::LoadEmitter(int file, const char* path, int* handle) {
    CKyrelFile* open = GetApiData().GetBridgeFile()->GetFile(file);
    if (open == nullptr || path == nullptr) {
        return kResultError;
    }
    // Until `Register` runs the emitter belongs to this function: a failed load deletes it, uses
    // up no handle and leaves `*handle` as it was.
    auto emitter = std::make_unique<CKyrelEmitter>();
    if (emitter->Load(open, path, false) != kResultSuccess) {
        return kResultError;
    }
    const bool folder = !emitter->IsLeaf();
    if (folder) {
        emitter->title = LastComponent(path);
    }
    *handle = Register(std::move(emitter));
    return kResultSuccess;
}

int CBridgeEmitter::DuplicateEmitter(int source, int* handle) {
    CKyrelEmitter* original = GetEmitter(source);
    // Only a top-level emitter can be duplicated; the handle of a folder's child is refused.
    if (original == nullptr || original->parent != nullptr) {
        return kResultError;
    }
    auto copy = std::make_unique<CKyrelEmitter>();
    copy->Duplicate(original);
    *handle = Register(std::move(copy));
    return kResultSuccess;
}

CKyrelEmitter* CBridgeEmitter::GetEmitter(int handle) const {
    if (handle < 1 || handle >= GetCapacity()) {
        return nullptr;
    }
    return slots_[static_cast<size_t>(handle)];
}

int CBridgeEmitter::GetEmitterCount(int handle) const {
    const CKyrelEmitter* emitter = GetEmitter(handle);
    return emitter != nullptr ? emitter->GetEmitterCount() : 0;
}

// Answers a handle, with 0 for none. A leaf emitter is its own entry 0, so callers can walk leaves
// and folders alike.
int CBridgeEmitter::GetEmitter(int handle, int index) const {
    const CKyrelEmitter* emitter = GetEmitter(handle);
    if (emitter == nullptr) {
        return 0;
    }
    if (emitter->IsLeaf()) {
        return index == 0 ? handle : 0;
    }
    const std::vector<int>& children = emitter->child_handles;
    return index >= 0 && index < static_cast<int>(children.size()) ? children[static_cast<size_t>(index)] : 0;
}

bool CBridgeEmitter::IsFolder(int handle) const {
    const CKyrelEmitter* emitter = GetEmitter(handle);
    return emitter != nullptr && !emitter->IsLeaf();
}

// Deletes nothing; it only clears the entry and makes the handle free to be given out again.
void CBridgeEmitter::EmptySlot(int handle) {
    slots_[static_cast<size_t>(handle)] = nullptr;
    FromExistingToDeleted(handle);
}

int CBridgeEmitter::UnloadEmitter(int handle) {
    CKyrelEmitter* emitter = GetEmitter(handle);
    // Children cannot be unloaded alone, since their folder owns them.
    if (emitter == nullptr || emitter->parent != nullptr) {
        return kResultError;
    }
    // The atlas gives back the room of the emitter's frames while it can still look at them.
    ReleaseAtlasFrames(handle);
    // No magnet of any emitter may follow one that is gone.
    for (int child : emitter->child_handles) {
        if (CKyrelEmitter* leaf = GetEmitter(child)) {
            leaf->DetachMagnetLink(child);
        }
    }
    // A folder's own handle may name a magnet too: the step follows its first leaf.
    emitter->DetachMagnetLink(handle);
    // Children first, the folder last, so the folder's handle is the next one given out.
    for (int child : emitter->child_handles) {
        if (GetEmitter(child) != nullptr) {
            EmptySlot(child);
        }
    }
    // The lock must drop the emitter before it is deleted, or it would go on holding a pointer to
    // it.
    ParticleLock& lock = GetParticleLock();
    if (lock.IsHeldOn(emitter)) {
        lock.Forget();
    }
    // The work context keeps the emitter drawn last; it must not point at one that is gone.
    if (Context* context = GetApiData().GetContext();
        context != nullptr && context->render_emitter != nullptr && context->render_emitter->GetRoot() == emitter) {
        // The test goes by the root, so this also happens when the emitter drawn last was a child
        // of this folder.
        context->render_emitter = nullptr;
        context->render_camera = nullptr;
    }
    // Ownership is taken out first and the slot emptied before the deletion, so that nothing run
    // by the destructor can find the emitter under its handle.
    std::unique_ptr<CKyrelEmitter> owned = std::move(owned_[static_cast<size_t>(handle)]);
    EmptySlot(handle);
    owned.reset();
    return kResultSuccess;
}

void CBridgeEmitter::UnloadAllEmitters() {
    for (int handle = 0; handle < GetCapacity(); ++handle) {
        const CKyrelEmitter* emitter = GetEmitter(handle);
        // Children are passed over because they go with their folder. Handle 0 is harmless here,
        // as `GetEmitter` answers null for it.
        if (emitter != nullptr && emitter->parent == nullptr) {
            UnloadEmitter(handle);
        }
    }
}

// Drops everything without the single steps of `UnloadEmitter`: atlas frames, magnet links and the
// work context are not touched. Afterwards the tables have no slots at all, so `Start` must run
// before an emitter can be registered again, as `Reinit` does.
void CBridgeEmitter::Clear() {
    ParticleLock& lock = GetParticleLock();
    for (int handle = 1; handle < GetCapacity(); ++handle) {
        CKyrelEmitter* emitter = slots_[static_cast<size_t>(handle)];
        if (emitter == nullptr || emitter->parent != nullptr) {
            continue;
        }
        // The children's slots are cleared while the folder still exists, because its list of
        // handles goes with it.
        for (int child : emitter->child_handles) {
            if (child > 0 && child < GetCapacity()) {
                slots_[static_cast<size_t>(child)] = nullptr;
            }
        }
        if (lock.IsHeldOn(emitter)) {
            lock.Forget();
        }
        // The slot empties first: an emitter that its own magnets follow lowers its link count while it goes,
        // and must not be found there any more.
        slots_[static_cast<size_t>(handle)] = nullptr;
        owned_[static_cast<size_t>(handle)].reset();
    }
    slots_.clear();
    owned_.clear();
    ClearExistingAndDeleted();
}

void CBridgeEmitter::Reinit() {
    Clear();
    Start();
}

// The two overloads differ in where the cache goes: this one passes a file name and no stream, the
// other a stream and no file name.
int CBridgeEmitter::EmitterToInterval1(int handle, float speed, const char* cache_file) {
    CKyrelEmitter* emitter = GetEmitter(handle);
    return emitter != nullptr ? emitter->EmitterToInterval1(speed, cache_file, nullptr) : kResultError;
}

int CBridgeEmitter::EmitterToInterval1(int handle, float speed, CKyrelStream* cache_stream) {
    CKyrelEmitter* emitter = GetEmitter(handle);
    return emitter != nullptr ? emitter->EmitterToInterval1(speed, nullptr, cache_stream) : kResultError;
}

}  // namespace Quenvaro
