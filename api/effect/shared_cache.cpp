/*
 * Hands out raw pointers to heap records, which stay valid while the vector grows and end with
 * `Clear`. Records kept aside sit in a second vector that `FindFile` does not search.
 */
#include "effect/shared_cache.h"

namespace Quenvaro {

QFX_MANAGER* CQfxManager::FindFile(unsigned int id) const {
    for (const std::unique_ptr<QFX_MANAGER>& record : records_) {
        if (record->file_id == id) {
            return record.get();
        }
    }
    return nullptr;
}

QFX_MANAGER* CQfxManager::AddFile(unsigned int id) {
    records_.push_back(std::make_unique<QFX_MANAGER>(id));
    return records_.back().get();
}

void CQfxManager::KeepAside(std::unique_ptr<QFX_MANAGER> sections) {
    if (sections != nullptr) {
        sections->file_id = QFX_MANAGER::kNoFileId;
        kept_aside_.push_back(std::move(sections));
    }
}

void CQfxManager::Clear() {
    records_.clear();
    kept_aside_.clear();
}

}  // namespace Quenvaro
