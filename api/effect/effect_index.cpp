/*
 * Loads, stores and searches the tree of folders and emitter entries that makes up a file's index.
 * Loading and storing share one recursive walk, in which the index's current folder tells each
 * loaded entry its parent, so every folder makes itself current before its children and restores
 * the previous one afterwards. Path lookups start at the current folder, or at the root for a path
 * with two leading dividers. Listing works either through a search record held by the caller or
 * through two cursors kept in the index, which count within the current folder.
 */
#include "effect/effect_index.h"

#include <cstring>

namespace Quenvaro {

namespace {

constexpr char kParentFolder[] = "..";
constexpr char kRootPath[] = "//";

bool BeginsAbsolute(const char* path) {
    return EmAT::IsDivider(path[0]) && EmAT::IsDivider(path[1]);
}

/// The segments of `path` before each separator; a text after the last separator is not a segment.
std::vector<CKyrelString> SplitFolders(const char* path) {
    std::vector<CKyrelString> segments;
    const char* start = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (EmAT::IsDivider(*c)) {
            // With / as the divider, `a/b/c` yields a and b. Two dividers in a row yield an empty
            // segment, which matches only a folder without a name.
            segments.emplace_back(CKyrelString(start).Left(static_cast<int>(c - start)));
            start = c + 1;
        }
    }
    return segments;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Entries

EmitterAT* EmitterAT::GetAttached(int index) const {
    if (index < 0 || index >= GetAttachedCount()) {
        return nullptr;
    }
    return attached[static_cast<size_t>(index)].get();
}

// A plain entry is the entry record alone; FolderAT stores the same record and goes on with its
// children.
void EmitterAT::SerializeNested(CKyrelStream& stream, EmAT* index, int depth) {
    SerializeEntry(stream, index, depth);
}

void EmitterAT::SerializeEntry(CKyrelStream& stream, EmAT* index, int depth) {
    // Attached entries and subfolders both recurse through here, so this one limit bounds the
    // stack depth whatever the stream says.
    if (depth > kMaxNesting) {
        stream.MarkDamaged();
        return;
    }
    const bool storing = stream.IsStoring();
    if (!storing) {
        if (index != nullptr) {
            // The current folder is the one being read. An attached entry therefore gets the
            // folder around it as its parent, not the emitter it is attached to.
            parent = index->GetCurrent();
        }
        attached.clear();
    }
    // Preset for storing, where Transfer writes it out; when loading, the word from the stream
    // replaces it.
    uint32_t marker = kEntryMarker;
    stream.Transfer(name, marker);
    if (!storing && marker != kEntryMarker) {
        // The oldest layout: the word was the record offset, and the entry ends here. It is held as the
        // current layout, so that writing it back gives a record that reads the same.
        offset = marker;
        version = kCurrentVersion;
        return;
    }
    stream.Transfer(version, kind, offset);
    // Entries older than this version have no count in the stream, and reading one would swallow
    // bytes of the next record. Storing writes the count regardless of the version.
    if (storing || version >= kVersionWithAttached) {
        int count = GetAttachedCount();
        stream.Transfer(count);
        if (!storing && !stream.CanHold(count, kSmallestRecordSize)) {
            version = kCurrentVersion;
            return;
        }
        if (!storing) {
            for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
                attached.push_back(std::make_unique<EmitterAT>());
                attached.back()->SerializeNested(stream, index, depth + 1);
            }
        } else {
            for (const std::unique_ptr<EmitterAT>& entry : attached) {
                entry->SerializeNested(stream, nullptr, depth + 1);
            }
        }
    }
    version = kCurrentVersion;
}

// ---------------------------------------------------------------------------------------------------------------
// Folders

void FolderAT::Clear() {
    children.clear();
    camera_id = kNoCamera;
}

// Takes ownership of `child`, which must not be null. Loaded children do not pass through here;
// they get their parent in SerializeEntry.
void FolderAT::AddChild(std::unique_ptr<EmitterAT> child) {
    child->parent = this;
    children.push_back(std::move(child));
}

EmitterAT* FolderAT::GetChild(int index) const {
    if (index < 0 || index >= GetChildCount()) {
        return nullptr;
    }
    return children[static_cast<size_t>(index)].get();
}

void FolderAT::SerializeNested(CKyrelStream& stream, EmAT* index, int depth) {
    const bool storing = stream.IsStoring();
    if (!storing) {
        children.clear();
    }
    // Must be taken before the current folder moves to this one, since it is what the end of this
    // method restores.
    FolderAT* const previous = index != nullptr ? index->GetCurrent() : nullptr;
    SerializeEntry(stream, index, depth);
    // The current folder has not been moved yet, so leaving here needs no restoring.
    if (stream.IsDamaged()) {
        return;
    }

    int marker = kFolderMarker;
    int count = GetChildCount();
    stream.Transfer(marker);
    // A word of 3, for instance, means three children follow at once; folder_version 0 then keeps
    // the camera ID from being read at the end.
    if (!storing && marker != kFolderMarker) {
        // The old layout: the word was the child count; no version, flags or camera follow.
        count = marker;
        folder_version = 0;
        animate = false;
        second_flag = false;
    } else {
        stream.Transfer(folder_version, animate, second_flag, count);
    }

    // Has to follow SerializeEntry, which still needed the outer folder as this one's parent, and
    // precede the children, which need this one as theirs.
    if (index != nullptr) {
        index->SetCurrent(this);
    }
    if (storing) {
        for (const std::unique_ptr<EmitterAT>& child : children) {
            bool is_entry = !child->IsFolder();
            // The kind goes ahead of the record because the loader must know which type to create
            // before it can read anything into it.
            stream.Transfer(is_entry);
            child->SerializeNested(stream, index, depth + 1);
        }
    } else if (stream.CanHold(count, kSmallestChildSize)) {
        for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
            bool is_entry = false;
            stream >> is_entry;
            std::unique_ptr<EmitterAT> child =
                is_entry ? std::make_unique<EmitterAT>() : std::unique_ptr<EmitterAT>(std::make_unique<FolderAT>());
            child->SerializeNested(stream, index, depth + 1);
            children.push_back(std::move(child));
        }
    }
    // Comes after all children in the stream, and must be tested before the version is reset
    // below.
    if (folder_version != 0) {
        stream.Transfer(camera_id);
    }
    folder_version = kCurrentFolderVersion;
    if (index != nullptr) {
        // Back to where the reading of this folder began: the folder around it, or the root for the root.
        index->SetCurrent(previous != nullptr ? previous : index);
    }
}

// Text after the last divider is ignored: `a/b` finds a, `a/b/` finds b. Callers that mean the
// last name must end the path with a divider.
FolderAT* FolderAT::FindPath(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const std::vector<CKyrelString> segments = SplitFolders(path);
    if (segments.empty()) {
        return nullptr;
    }
    return FindPath(0, segments);
}

FolderAT* FolderAT::FindPath(int depth, const std::vector<CKyrelString>& segments) {
    const CKyrelString& segment = segments[static_cast<size_t>(depth)];
    const bool last = depth + 1 == static_cast<int>(segments.size());
    for (const std::unique_ptr<EmitterAT>& child : children) {
        if (!child->IsFolder() || std::strcmp(child->name.c_str(), segment.c_str()) != 0) {
            continue;
        }
        auto* folder = static_cast<FolderAT*>(child.get());
        if (last) {
            return folder;
        }
        // A miss does not end the search, since siblings may share a name. If only the second of
        // two folders called a holds b, `a/b/` is still found.
        if (FolderAT* found = folder->FindPath(depth + 1, segments)) {
            return found;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// The index

EmAT& EmAT::GetInstance() {
    static EmAT instance;
    return instance;
}

void EmAT::Clear() {
    FolderAT::Clear();
    current_ = this;
    folder_cursor_ = kNoCursor;
    emitter_cursor_ = kNoCursor;
}

void EmAT::SerializeNested(CKyrelStream& stream, EmAT* index, int depth) {
    if (!stream.IsStoring()) {
        // The folders the current folder and the cursors point into are about to go.
        Clear();
    } else {
        // Storing keeps the tree, but the folder the caller had chosen is given up for the root.
        current_ = this;
    }
    FolderAT::SerializeNested(stream, index, depth);
    current_ = this;
}

// A failed change leaves the current folder as it was. The parent step is recognised only as the
// whole path; inside a longer path it is looked up like an ordinary folder name.
bool EmAT::SetCurrentFolder(const char* path) {
    if (path == nullptr) {
        current_ = this;
        return true;
    }
    if (std::strcmp(path, kParentFolder) == 0) {
        if (current_ == this || current_->parent == nullptr) {
            return false;
        }
        current_ = current_->parent;
        return true;
    }
    FolderAT* start = current_;
    if (BeginsAbsolute(path)) {
        start = this;
        path += 2;
    }
    // Nothing left means the start folder itself: the root for two dividers alone, the current
    // folder for an empty path.
    if (*path == '\0') {
        current_ = start;
        return true;
    }
    CKyrelString folders(path);
    // FindPath drops an unterminated last name, so `//a/b` has become `a/b` and is searched as
    // `a/b/`.
    if (!IsDivider(folders[folders.length() - 1])) {
        folders += CKyrelString(GetDivider());
    }
    FolderAT* found = start->FindPath(folders.c_str());
    if (found == nullptr) {
        return false;
    }
    current_ = found;
    return true;
}

// The text lives in current_path_ and is overwritten by the next call. For folder b inside a it is
// `//a/b/`.
const char* EmAT::GetCurrentFolder() {
    std::vector<const FolderAT*> chain;
    // Stops at the root by address, because a root loaded with itself as the index has itself as
    // its parent and the chain would not reach null.
    for (const FolderAT* folder = current_; folder != nullptr && folder != this; folder = folder->parent) {
        chain.push_back(folder);
    }
    current_path_ = kRootPath;
    for (auto folder = chain.rbegin(); folder != chain.rend(); ++folder) {
        current_path_ += (*folder)->name;
        current_path_ += CKyrelString(GetDivider());
    }
    return current_path_.c_str();
}

// Splits `fx/fire` into folder part `fx` and name `fire` and returns folder fx, or null if there
// is none. With `fx/` the name comes out empty.
FolderAT* EmAT::GetParentFolder(const char* path, CKyrelString& folder_part, CKyrelString& name) {
    folder_part = "";
    name = "";
    if (path == nullptr) {
        return nullptr;
    }
    FolderAT* start = current_;
    if (BeginsAbsolute(path)) {
        start = this;
        path += 2;
    }
    if (*path == '\0') {
        return nullptr;
    }
    const char* last = nullptr;
    for (const char* c = path; *c != '\0'; ++c) {
        if (IsDivider(*c)) {
            last = c;
        }
    }
    if (last == nullptr || last == path) {
        // No separator, or only a leading one: an entry of the start folder.
        name = last == nullptr ? path : path + 1;
        return start;
    }
    const CKyrelString whole(path);
    const int split = static_cast<int>(last - path);
    folder_part = whole.Left(split);
    name = whole.Mid(split + 1, whole.length() - split - 1);
    // One character more than folder_part, to keep the divider that FindPath needs.
    return start->FindPath(whole.Left(split + 1).c_str());
}

EmitterAT* EmAT::GetAT(const char* path) {
    CKyrelString folder_part;
    CKyrelString name;
    FolderAT* folder = GetParentFolder(path, folder_part, name);
    if (folder == nullptr) {
        return nullptr;
    }
    // Folders are passed over, so a folder and an emitter may share a name; among emitters of the
    // same name the first wins.
    for (const std::unique_ptr<EmitterAT>& child : folder->children) {
        if (!child->IsFolder() && child->name == name) {
            return child.get();
        }
    }
    return nullptr;
}

const char* EmAT::FindFirst(KYREL_FIND_DATA* search, int mode) {
    if (search == nullptr) {
        return nullptr;
    }
    if (mode == 0) {
        mode = KYREL_SEARCH_ALL;
    }
    if (mode < KYREL_SEARCH_FOLDERS || mode > KYREL_SEARCH_ALL) {
        return nullptr;
    }
    search->mode = mode;
    search->type = KYREL_ENTRY_NONE;
    search->name = nullptr;
    // The folder is remembered in the record, so a later change of the current folder does not
    // disturb a running search.
    search->folder = current_;
    search->index = -1;
    return FindNext(search);
}

const char* EmAT::FindNext(KYREL_FIND_DATA* search) {
    if (search == nullptr) {
        return nullptr;
    }
    // The host hands back what it was given, but it may be stale or from another file: only a folder of this
    // index is walked, and it is recognised without being touched.
    if (search->index >= -1 && HoldsFolder(search->folder)) {
        auto* folder = static_cast<FolderAT*>(search->folder);
        // Compared before adding, so a huge stale index cannot overflow. With 3 children, index 0
        // continues at 1 and index 5 gives 3, which ends the search.
        const int first = search->index < folder->GetChildCount() ? search->index + 1 : folder->GetChildCount();
        for (int i = first; i < folder->GetChildCount(); ++i) {
            const EmitterAT& child = *folder->children[static_cast<size_t>(i)];
            const bool is_folder = child.IsFolder();
            const bool wanted =
                is_folder ? (search->mode & KYREL_SEARCH_FOLDERS) != 0 : (search->mode & KYREL_SEARCH_EMITTERS) != 0;
            if (wanted) {
                search->type = is_folder ? KYREL_ENTRY_FOLDER : KYREL_ENTRY_EMITTER;
                // Points at the entry's own text, so it lasts no longer than the entry and its
                // name.
                search->name = child.name.c_str();
                search->animated = child.IsAnimate();
                search->index = i;
                return search->name;
            }
        }
    }
    search->type = KYREL_ENTRY_NONE;
    search->name = nullptr;
    return nullptr;
}

// Only addresses are compared; `folder` is never dereferenced, so it may dangle. The explicit
// stack visits the tree without recursion.
bool EmAT::HoldsFolder(const void* folder) const {
    if (folder == nullptr) {
        return false;
    }
    if (folder == current_) {
        return true;
    }
    std::vector<const FolderAT*> pending{this};
    while (!pending.empty()) {
        const FolderAT* next = pending.back();
        pending.pop_back();
        if (next == folder) {
            return true;
        }
        for (const std::unique_ptr<EmitterAT>& child : next->children) {
            if (child->IsFolder()) {
                pending.push_back(static_cast<const FolderAT*>(child.get()));
            }
        }
    }
    return false;
}

const char* EmAT::FindNextOfKind(int& cursor, bool folders) {
    if (cursor < 0) {
        return nullptr;
    }
    while (cursor < current_->GetChildCount()) {
        // The cursor moves on before the test, so the next call resumes behind the entry returned.
        // For emitter, folder, emitter, the folder search returns the second child and leaves the
        // cursor at 2.
        const EmitterAT& child = *current_->children[static_cast<size_t>(cursor++)];
        if (child.IsFolder() == folders) {
            return child.name.c_str();
        }
    }
    return nullptr;
}

const char* EmAT::FindFirstFolder() {
    folder_cursor_ = 0;
    return FindNextFolder();
}

const char* EmAT::FindNextFolder() {
    return FindNextOfKind(folder_cursor_, true);
}

// Has its own cursor, so listing emitters does not disturb a folder listing in progress.
const char* EmAT::FindFirstEmitter() {
    emitter_cursor_ = 0;
    return FindNextEmitter();
}

const char* EmAT::FindNextEmitter() {
    return FindNextOfKind(emitter_cursor_, false);
}

}  // namespace Quenvaro
