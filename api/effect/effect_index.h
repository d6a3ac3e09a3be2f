#pragma once

#include <kyrel/kyrel.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/kyrel_string.h"
#include "foundation/stream.h"

namespace Quenvaro {

class EmAT;
class FolderAT;

/// Kinds of index entries: what the item record an entry points at holds.
enum EntryKind : int {
    kEntryFolder = 0,
    kEntryTemplate = 1,
    kEntryPicture = 2,
    kEntryText = 3,
    kEntryModel = 4,
};

/// One loadable entry of an effect file's folder and emitter index: its name, its kind and where its item
/// record begins in the file. An entry may carry attached entries, each a full entry of its own, between
/// which the levels of detail of an emitter loaded from it choose.
class EmitterAT {
public:
    /// Stands where the record offset stood in the oldest layout, which ended with that offset.
    static constexpr uint32_t kEntryMarker = 0xFFFFFFFF;
    /// From this version on, the attached entries follow.
    static constexpr int kVersionWithAttached = 2;
    static constexpr int kCurrentVersion = 2;
    /// The least a stored entry takes: an empty name and the offset of the oldest layout.
    static constexpr uint64_t kSmallestRecordSize = 1 + 4;
    /// Folders and attached entries nest no deeper than this; a file that does is damaged, not a reason to
    /// run out of stack.
    static constexpr int kMaxNesting = 256;

    EmitterAT() = default;
    EmitterAT(const EmitterAT&) = delete;
    EmitterAT& operator=(const EmitterAT&) = delete;
    virtual ~EmitterAT() = default;

    /// Reads or writes the entry. Reading makes the index's current folder the entry's parent.
    void Serialize(CKyrelStream& stream, EmAT* index) { SerializeNested(stream, index, 1); }
    /// The same for a record `depth` deep, the root being 1: deeper than `kMaxNesting` is damage.
    virtual void SerializeNested(CKyrelStream& stream, EmAT* index, int depth);
    virtual bool IsAnimate() const { return true; }
    /// Whether the entry was stored as a folder; its stored kind has no say in this.
    virtual bool IsFolder() const { return false; }

    int GetAttachedCount() const { return static_cast<int>(attached.size()); }
    EmitterAT* GetAttached(int index) const;

    int version = kCurrentVersion;
    CKyrelString name;
    uint32_t offset = 0;
    /// The folder that holds the entry; the root is its own parent.
    FolderAT* parent = nullptr;
    int kind = kEntryTemplate;
    std::vector<std::unique_ptr<EmitterAT>> attached;

protected:
    void SerializeEntry(CKyrelStream& stream, EmAT* index, int depth);
};

/// A folder of the index, holding entries and further folders.
class FolderAT : public EmitterAT {
public:
    /// Stands where the child count stood in the old layout, which had no version, flags or camera.
    static constexpr int32_t kFolderMarker = 0x1B4DA8;
    static constexpr uint32_t kCurrentFolderVersion = 1;
    static constexpr uint32_t kNoCamera = 0xFFFFFFFF;
    /// The least a stored child takes: its is-entry flag and the smallest entry.
    static constexpr uint64_t kSmallestChildSize = 1 + EmitterAT::kSmallestRecordSize;

    FolderAT() { kind = kEntryFolder; }

    bool IsAnimate() const override { return animate; }
    bool IsFolder() const override { return true; }

    void Clear();
    /// Appends the child and makes this folder its parent.
    void AddChild(std::unique_ptr<EmitterAT> child);
    int GetChildCount() const { return static_cast<int>(children.size()); }
    EmitterAT* GetChild(int index) const;

    /// The folder at `path` below this one: each segment before a separator names a folder, and a text after
    /// the last separator is ignored. Folders of the same name are all tried, in order.
    FolderAT* FindPath(const char* path);
    FolderAT* FindPath(int depth, const std::vector<CKyrelString>& segments);

    uint32_t folder_version = kCurrentFolderVersion;
    std::vector<std::unique_ptr<EmitterAT>> children;
    bool animate = false;
    /// Handed to a folder emitter made from this folder.
    bool second_flag = false;
    /// The camera item of the file that a folder emitter made from this folder looks through.
    uint32_t camera_id = kNoCamera;

    void SerializeNested(CKyrelStream& stream, EmAT* index, int depth) override;
};

/// The folder and emitter index of an open file: the root folder, and the current folder against which
/// relative paths are resolved. Names are joined by '/' or '\'; a path that begins with two separators starts
/// at the root.
class EmAT : public FolderAT {
public:
    static constexpr int kNoCursor = -1;

    EmAT() { current_ = this; }

    /// The one index kept for whoever needs an index without a file.
    static EmAT& GetInstance();

    static char GetDivider() { return '/'; }
    static bool IsDivider(char c) { return c == '/' || c == '\\'; }

    void Clear();

    /// Selects a folder: null selects the root, ".." the parent (not above the root), "//" the root, the
    /// empty text keeps the current folder. False, with the current folder kept, when there is no such folder.
    bool SetCurrentFolder(const char* path);
    /// "//" for the root, else "//" and each folder name from the root down, each followed by '/'. The text
    /// stays valid until the next call.
    const char* GetCurrentFolder();
    FolderAT* GetCurrent() const { return current_; }
    void SetCurrent(FolderAT* folder) { current_ = folder; }

    /// Splits a path into the folder part before its last separator and the name after it, and answers the
    /// folder the first part names (from the root or the current folder); null for an empty path or a folder
    /// part that names no folder.
    FolderAT* GetParentFolder(const char* path, CKyrelString& folder_part, CKyrelString& name);
    /// The first entry (never a folder) with the name at `path`, or null.
    EmitterAT* GetAT(const char* path);

    /// Starts a search of the current folder's children for folders (mode 1), entries (2) or both (3, or 0).
    /// Answers the first name found, or null; a mode outside 0 to 3 leaves the record untouched.
    const char* FindFirst(KYREL_FIND_DATA* search, int mode);
    /// The next name of a search, or null. A record that names no folder of this index finds nothing.
    const char* FindNext(KYREL_FIND_DATA* search);

    // Searches that keep their place in the index itself.
    const char* FindFirstFolder();
    const char* FindNextFolder();
    const char* FindFirstEmitter();
    const char* FindNextEmitter();

    /// Whether `folder` is this index's root or one of the folders below it.
    bool HoldsFolder(const void* folder) const;

    void SerializeNested(CKyrelStream& stream, EmAT* index, int depth) override;

private:
    const char* FindNextOfKind(int& cursor, bool folders);

    FolderAT* current_ = nullptr;
    CKyrelString current_path_;
    int folder_cursor_ = kNoCursor;
    int emitter_cursor_ = kNoCursor;
};

}  // namespace Quenvaro
