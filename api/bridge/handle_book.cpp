/*
 * Moves handles between two vectors: a used list in no fixed order and a free stack whose top is
 * its back.
 */
#include "bridge/handle_book.h"

#include <algorithm>

namespace Quenvaro {

int CBridgeBase::FromDeletedToExisting() {
    if (deleted_.empty()) {
        return -1;
    }
    const int handle = deleted_.back();
    deleted_.pop_back();
    existing_.push_back(handle);
    return handle;
}

void CBridgeBase::FromExistingToDeleted(int handle) {
    const auto found = std::find(existing_.begin(), existing_.end(), handle);
    // Filling the gap from the back avoids shifting the later entries.
    if (found != existing_.end()) {
        *found = existing_.back();
        existing_.pop_back();
    }
    deleted_.push_back(handle);
}

void CBridgeBase::IncreaseDeleted(int first, int last) {
    for (int handle = first; handle <= last; ++handle) {
        deleted_.push_back(handle);
    }
}

void CBridgeBase::ClearExistingAndDeleted() {
    existing_.clear();
    // Clearing alone would keep the capacity; this asks for it back.
    existing_.shrink_to_fit();
    deleted_.clear();
    deleted_.shrink_to_fit();
}

}  // namespace Quenvaro
