/*
 * Resolves, edits and compares record lists and keeps the managed collection that they refer into
 * by ID. Lookups and comparisons go through `GetThis` first, whereas `Delete` and
 * `InsertFromFiler` change the list's own records. A manager stores a count followed by its lists,
 * and its assignment reuses that same path.
 */
#include "resources/record_list.h"

#include <algorithm>

namespace Quenvaro {

void CListLib::Clear() {
    id = kOwnList;
    const bool had_records = !records.empty();
    records.clear();
    // The hook runs only if records were dropped, and it still sees the old `current` and `state`.
    if (had_records) {
        OnChanges();
    }
    current = -1;
    state = 0;
}

bool CListLib::Delete(int index) {
    if (index < 0 || index >= GetOwnCount()) {
        return false;
    }
    records.erase(records.begin() + index);
    // With 3 records and `current` 2, deleting record 0 leaves 2 records and moves `current` to 1.
    // Deleting the last remaining record gives -1.
    if (current >= GetOwnCount()) {
        current = GetOwnCount() - 1;
    }
    OnChanges();
    return true;
}

CListLib* CListLib::GetThis() {
    if (!IsIntoManager() || manager == nullptr) {
        return this;
    }
    std::vector<std::unique_ptr<CListLib>>& lists = manager->lists;
    const int count = static_cast<int>(lists.size());
    // Deleting a managed list shifts the later ones down, so the remembered position counts only
    // while its ID still matches.
    if (cached_index >= 0 && cached_index < count && lists[cached_index]->id == id) {
        return lists[cached_index].get();
    }
    for (int i = 0; i < count; ++i) {
        if (lists[i]->id == id) {
            cached_index = i;
            return lists[i].get();
        }
    }
    // Without a match the reference answers for itself and so appears as an empty list.
    return this;
}

int CListLib::GetCount() {
    return GetThis()->GetOwnCount();
}

Filer* CListLib::GetFiler(int index) {
    // The current index is taken from this list before resolving, so several references to one
    // managed list can each have their own current record.
    if (index == -1) {
        index = current;
    }
    CListLib* list = GetThis();
    if (index < 0 || index >= list->GetOwnCount()) {
        return nullptr;
    }
    return list->records[index].get();
}

std::span<const std::unique_ptr<Filer>> CListLib::GetPictureArray() {
    return GetThis()->records;
}

void CListLib::InsertFromFiler(std::unique_ptr<Filer> record, int index) {
    // With 2 records, index 2 appends, and both 3 and -1 become 2. Inserting into a reference
    // gives it a record of its own, so it stops resolving to the manager.
    if (index < 0 || index > GetOwnCount()) {
        index = GetOwnCount();
    }
    records.insert(records.begin() + index, std::move(record));
    current = index;
    OnChanges();
}

bool CListLib::operator==(CListLib& other) {
    CListLib* mine = GetThis();
    CListLib* theirs = other.GetThis();
    if (mine->GetOwnCount() != theirs->GetOwnCount()) {
        return false;
    }
    for (int i = 0; i < mine->GetOwnCount(); ++i) {
        if (mine->records[i]->checksum != theirs->records[i]->checksum) {
            return false;
        }
    }
    return true;
}

CManager& CManager::operator=(const CManager& source) {
    if (this == &source) {
        return *this;
    }
    // Only what the lists write survives the copy; the current index of a picture list, for one,
    // is not carried over.
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    // Writing leaves the source as it was apart from the version fields it sets to what they already hold.
    const_cast<CManager&>(source).Serialize(stream);
    stream.ChangeMode(kStreamRead);
    Serialize(stream);
    return *this;
}

void CManager::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        int count = GetCount();
        stream.Transfer(count);
        for (const std::unique_ptr<CListLib>& list : lists) {
            list->Serialize(stream);
        }
        return;
    }
    Clear();
    int count = 0;
    stream.Transfer(count);
    // At 12 bytes a list, a count of 10 needs 120 bytes. A count that does not fit leaves the
    // manager empty.
    if (!stream.CanHold(count, kSmallestListRecordSize)) {
        return;
    }
    for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
        lists.push_back(CreateObject());
        lists.back()->Serialize(stream);
    }
}

CListLib* CManager::Add() {
    // IDs beyond the list count cannot be the smallest free one.
    std::vector<bool> used(lists.size() + 1, false);
    for (const std::unique_ptr<CListLib>& list : lists) {
        if (list->id >= 0 && list->id < static_cast<int>(used.size())) {
            used[list->id] = true;
        }
    }
    // IDs 0, 1 and 3 mark those slots of four and give 2; IDs 0, 1 and 2 give 3. With one slot
    // more than there are lists, a free one is always found.
    const int free_id = static_cast<int>(std::find(used.begin(), used.end(), false) - used.begin());
    lists.push_back(CreateObject());
    lists.back()->id = free_id;
    lists.back()->cached_index = -1;
    return lists.back().get();
}

CListLib* CManager::GetList(unsigned int list_id) {
    for (const std::unique_ptr<CListLib>& list : lists) {
        if (static_cast<unsigned int>(list->id) == list_id) {
            return list.get();
        }
    }
    return nullptr;
}

bool CManager::DeleteByIndex(int index) {
    if (index < 0 || index >= GetCount()) {
        return false;
    }
    lists.erase(lists.begin() + index);
    return true;
}

bool CManager::Delete(unsigned int list_id) {
    for (int i = 0; i < GetCount(); ++i) {
        if (static_cast<unsigned int>(lists[i]->id) == list_id) {
            // Returning at once ends the loop before it can go on over the shifted lists, so only
            // the first match is deleted.
            return DeleteByIndex(i);
        }
    }
    return false;
}

void CManager::DeleteStateEqualDigit(int state_to_delete) {
    std::erase_if(lists,
                  [state_to_delete](const std::unique_ptr<CListLib>& list) { return list->state == state_to_delete; });
}

}  // namespace Quenvaro
