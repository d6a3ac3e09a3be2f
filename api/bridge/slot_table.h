#pragma once

#include <memory>
#include <vector>

namespace Quenvaro {

/// The registry form of files, streams, obstacles, winds, cameras and snapshots: an owning table of slots
/// whose index is the handle. Slot 0 is never used. A new object takes the first empty slot from 1, so a
/// released handle is the first to be given out again; a full table grows by a quarter (10, 12, 15, 18, ...).
template <class T>
class SlotTable {
public:
    static constexpr int kInitialCapacity = 10;

    SlotTable() : slots_(kInitialCapacity) {}

    int GetCapacity() const { return static_cast<int>(slots_.size()); }

    /// The object behind a handle, or null for a handle below 1, at or above the capacity, or empty.
    T* Get(int handle) const {
        if (handle < 1 || handle >= GetCapacity()) {
            return nullptr;
        }
        return slots_[static_cast<size_t>(handle)].get();
    }

    /// Stores the object and answers its handle. A table emptied by `Clear` starts again at its first size.
    int Add(std::unique_ptr<T> object) {
        if (slots_.empty()) {
            slots_.resize(kInitialCapacity);
        }
        int handle = 1;
        while (handle < GetCapacity() && slots_[static_cast<size_t>(handle)]) {
            ++handle;
        }
        if (handle == GetCapacity()) {
            slots_.resize(static_cast<size_t>(GetCapacity()) + static_cast<size_t>(GetCapacity() / 4));
        }
        slots_[static_cast<size_t>(handle)] = std::move(object);
        return handle;
    }

    /// Deletes the object behind a handle; false when there is none.
    bool Release(int handle) {
        if (!Get(handle)) {
            return false;
        }
        slots_[static_cast<size_t>(handle)].reset();
        return true;
    }

    /// Hands the object out of the table without deleting it; null when there is none.
    std::unique_ptr<T> Take(int handle) {
        if (!Get(handle)) {
            return nullptr;
        }
        return std::move(slots_[static_cast<size_t>(handle)]);
    }

    /// Deletes every object in handle order; the capacity stays.
    void ReleaseAll() {
        for (int handle = 1; handle < GetCapacity(); ++handle) {
            Release(handle);
        }
    }

    /// Deletes every object in handle order and frees the slots: the capacity becomes 0.
    void Clear() {
        ReleaseAll();
        slots_.clear();
        slots_.shrink_to_fit();
    }

    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (int handle = 1; handle < GetCapacity(); ++handle) {
            if (T* object = slots_[static_cast<size_t>(handle)].get()) {
                visit(handle, *object);
            }
        }
    }

private:
    std::vector<std::unique_ptr<T>> slots_;
};

}  // namespace Quenvaro
