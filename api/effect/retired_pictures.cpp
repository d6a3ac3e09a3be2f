/*
 * Swaps a list's picture records while keeping the old ones alive for whoever still points to
 * them. Loading the same pictures again leaves the list untouched and adds nothing to the store;
 * differing records move to one static vector that grows until it is released.
 */
#include "effect/retired_pictures.h"

#include "resources/picture_list.h"

namespace Quenvaro {

namespace {

std::vector<std::unique_ptr<Filer>>& RetiredRecords() {
    static std::vector<std::unique_ptr<Filer>> retired;
    return retired;
}

/// The same picture as the host and the texture records see it.
bool SameRecord(const Filer& a, const Filer& b) {
    return a.checksum == b.checksum && a.file_name == b.file_name && a.name == b.name && a.third_name == b.third_name &&
           a.path == b.path && a.data == b.data && a.source_size.width == b.source_size.width &&
           a.source_size.height == b.source_size.height && a.frame.left == b.frame.left && a.frame.top == b.frame.top &&
           a.frame.right == b.frame.right && a.frame.bottom == b.frame.bottom && a.format_word == b.format_word &&
           a.frame_kind == b.frame_kind && a.alpha == b.alpha;
}

bool SameRecords(const std::vector<std::unique_ptr<Filer>>& a, const std::vector<std::unique_ptr<Filer>>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Lists match position by position, and an empty slot matches only an empty slot.
        if ((a[i] == nullptr) != (b[i] == nullptr) || (a[i] != nullptr && !SameRecord(*a[i], *b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

void ReplacePictureRecords(CPictureListLib& list, std::vector<std::unique_ptr<Filer>> fresh) {
    if (SameRecords(list.records, fresh)) {
        // `fresh` was taken by value, so the unused records are destroyed on return.
        return;
    }
    std::vector<std::unique_ptr<Filer>>& retired = RetiredRecords();
    for (std::unique_ptr<Filer>& record : list.records) {
        if (record != nullptr) {
            // Moving the pointer leaves the record at its address, so outside pointers stay valid.
            // Empty slots are left out of the count.
            retired.push_back(std::move(record));
        }
    }
    list.records = std::move(fresh);
}

void ReleaseRetiredPictureRecords() {
    RetiredRecords().clear();
}

int GetRetiredPictureRecordCount() {
    return static_cast<int>(RetiredRecords().size());
}

}  // namespace Quenvaro
