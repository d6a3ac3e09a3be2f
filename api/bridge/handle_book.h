#pragma once

#include <vector>

namespace Quenvaro {

/// The handle bookkeeping of the emitter registry: the handles in use, and a stack of handles ready to be
/// given out. Emitters take their handles from the top of the stack, so the handle released last is the next
/// one given out, and a fresh registry hands out 9, 8, ..., 1.
class CBridgeBase {
public:
    virtual ~CBridgeBase() = default;

    void AddToExisting(int handle) { existing_.push_back(handle); }
    void AddToDeleted(int handle) { deleted_.push_back(handle); }

    /// Pops the top of the free stack into the used list; -1 when the stack is empty.
    int FromDeletedToExisting();

    /// Moves a handle from the used list (its place taken by the last entry) onto the free stack; a handle
    /// that is not in use is pushed all the same.
    void FromExistingToDeleted(int handle);

    /// Pushes first, first + 1, ..., last onto the free stack.
    void IncreaseDeleted(int first, int last);

    void ClearExistingAndDeleted();

    const std::vector<int>& GetExisting() const { return existing_; }
    const std::vector<int>& GetDeleted() const { return deleted_; }

private:
    std::vector<int> existing_;
    std::vector<int> deleted_;
};

}  // namespace Quenvaro
