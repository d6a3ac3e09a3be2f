#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "resources/file_record.h"

namespace Quenvaro {

class CManager;

/// A list of file records. A list either owns its records or, to share them, refers by ID to a list kept by
/// a manager; every accessor first resolves a referring list to the list it refers to (`GetThis`).
class CListLib {
public:
    /// The ID of a list that owns its records and refers to nothing.
    static constexpr int kOwnList = -1;

    CListLib() = default;
    CListLib(const CListLib&) = delete;
    CListLib& operator=(const CListLib&) = delete;
    virtual ~CListLib() = default;

    /// Deletes the own records and makes the list an own, empty one; the cached index and the manager stay.
    virtual void Clear();
    virtual void Serialize(CKyrelStream& stream) = 0;
    virtual bool LinkToManager(unsigned int) { return true; }
    virtual bool UnlinkFromManager() { return true; }
    /// Deletes own record `index`; false when there is no such record.
    virtual bool Delete(int index);
    virtual void OnChanges() {}
    /// A new empty record of the list's kind, belonging to `owner`.
    virtual std::unique_ptr<Filer> CreateFiler(CListLib* owner) = 0;

    /// The list the accessors act on: this list, or the manager's list with this list's ID when this one
    /// refers into a manager and that list exists.
    CListLib* GetThis();
    /// True for a list that refers to a managed list: it has an ID and no records of its own.
    bool IsIntoManager() const { return id != kOwnList && records.empty(); }
    int GetCount();
    int GetOwnCount() const { return static_cast<int>(records.size()); }
    /// Record `index` of the resolved list; -1 stands for this list's current index. Null out of range.
    Filer* GetFiler(int index);
    std::span<const std::unique_ptr<Filer>> GetPictureArray();
    bool SetCurrent(int index) {
        current = index;
        return true;
    }
    /// Takes `record` and inserts it at `index`, or at the end for -1; it becomes the current record.
    void InsertFromFiler(std::unique_ptr<Filer> record, int index);
    /// Both resolved lists hold the same files in the same order (their checksums are equal).
    bool operator==(CListLib& other);

    int id = kOwnList;
    int current = -1;
    std::vector<std::unique_ptr<Filer>> records;
    /// Where the referred list sat in the manager last time; tried first.
    int cached_index = -1;
    /// A tag stored with the list; a manager can delete all lists with a given state.
    int state = 0;
    /// The manager of the referred list, set by whoever uses the list; not owned.
    CManager* manager = nullptr;
};

/// An ID-keyed collection of lists, which the lists of items and materials refer into.
class CManager {
public:
    /// The least a stored list takes: its state, its ID and its record count.
    static constexpr uint64_t kSmallestListRecordSize = 12;

    CManager() = default;
    CManager(const CManager&) = delete;
    /// Copies through a memory stream: the source writes itself and this manager reads it.
    CManager& operator=(const CManager& source);
    virtual ~CManager() = default;

    /// A new empty list of the manager's kind.
    virtual std::unique_ptr<CListLib> CreateObject() = 0;

    void Clear() { lists.clear(); }
    void Serialize(CKyrelStream& stream);
    /// Appends a new list with the smallest ID no other list uses.
    CListLib* Add();
    /// The first list with `id`, or null.
    CListLib* GetList(unsigned int id);
    bool DeleteByIndex(int index);
    bool Delete(unsigned int id);
    /// Deletes every list whose state equals `state_to_delete`.
    void DeleteStateEqualDigit(int state_to_delete);
    int GetCount() const { return static_cast<int>(lists.size()); }

    std::vector<std::unique_ptr<CListLib>> lists;
};

}  // namespace Quenvaro
