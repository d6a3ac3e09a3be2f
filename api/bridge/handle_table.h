#pragma once

#include <memory>
#include <vector>

#include "bridge/handle_book.h"

namespace Quenvaro {

/// The registry form of emitters: an owning slot table whose handles come from a free stack rather than a
/// scan. A fresh table stacks 1 to 9, so the first handles are 9, 8, 7; when the stack runs dry the table
/// grows by a quarter and stacks the new handles in ascending order (after 1 come 11, 10, then 14, 13, 12).
template <class T>
class HandleTable : public CBridgeBase {
public:
    static constexpr int kInitialCapacity = 10;

    HandleTable() : slots_(kInitialCapacity) { IncreaseDeleted(1, kInitialCapacity - 1); }

    int GetCapacity() const { return static_cast<int>(slots_.size()); }

    T* Get(int handle) const {
        if (handle < 1 || handle >= GetCapacity()) {
            return nullptr;
        }
        return slots_[static_cast<size_t>(handle)].get();
    }

    int Add(std::unique_ptr<T> object) {
        int handle = FromDeletedToExisting();
        if (handle < 0) {
            const int old_capacity = GetCapacity();
            slots_.resize(static_cast<size_t>(old_capacity + old_capacity / 4));
            IncreaseDeleted(old_capacity, GetCapacity() - 1);
            handle = FromDeletedToExisting();
        }
        slots_[static_cast<size_t>(handle)] = std::move(object);
        return handle;
    }

    /// Deletes the object and stacks its handle; false when there is none.
    bool Release(int handle) {
        std::unique_ptr<T> object = Take(handle);
        return object != nullptr;
    }

    /// Hands the object out and stacks its handle; null when there is none.
    std::unique_ptr<T> Take(int handle) {
        if (!Get(handle)) {
            return nullptr;
        }
        std::unique_ptr<T> object = std::move(slots_[static_cast<size_t>(handle)]);
        FromExistingToDeleted(handle);
        return object;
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
