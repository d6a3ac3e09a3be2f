/*
 * Keeps the ordered tree of folders and items that makes up a shader library, and reads and writes
 * it as nested records. Each folder owns its children, and each child holds a plain pointer back
 * to its folder, set when the child is read or added. Searches and the first/next walk share one
 * depth-first step that keeps its place in an explicit stack, while loading and storing recurse
 * folder by folder.
 */
#include "shaders/shader_folder.h"

#include "foundation/stream.h"
#include "shaders/shader.h"
#include "shaders/shader_value.h"
#include "shaders/technique.h"

namespace Quenvaro {

namespace {

// The least a child of a folder takes: its folder flag and kind, and an empty folder with an old header.
constexpr uint64_t kSmallestChildRecord = 1 + 4 + CItem::kSmallestHeaderSize + 4 + 4;

using Walk = std::vector<std::pair<const CShaderFolder*, size_t>>;

// The next item of a depth-first walk: the children of a folder in order, a sub-folder's items before the
// later siblings of that sub-folder.
CShaderBaseItem* Step(Walk& walk) {
    // The last entry is the folder being walked and the index of its next child. For a folder
    // holding A, a sub-folder with B, and C, successive calls give A, B, C and then null. Folders
    // themselves are not returned.
    while (!walk.empty()) {
        auto& [folder, next] = walk.back();
        CShaderTreeItem* child = folder->GetChild(static_cast<int>(next));
        // Null means the index has passed the last child, so the walk returns to the folder above,
        // which already points at its following child.
        if (child == nullptr) {
            walk.pop_back();
            continue;
        }
        // Must happen before a sub-folder is pushed: growing the vector can move its entries and
        // leave this reference dangling. It also keeps the walk from entering the same sub-folder
        // again on return.
        ++next;
        if (const auto* sub_folder = dynamic_cast<const CShaderFolder*>(child)) {
            walk.emplace_back(sub_folder, 0);
            continue;
        }
        if (auto* item = dynamic_cast<CShaderBaseItem*>(child)) {
            return item;
        }
    }
    return nullptr;
}

template <class Item>
Item* FindOfClass(const CShaderFolder* root, uint32_t id) {
    // The walk is local, so a search may run in the middle of a GetFirstItem walk without moving
    // its place.
    Walk walk{{root, 0}};
    for (CShaderBaseItem* item = Step(walk); item != nullptr; item = Step(walk)) {
        if (item->GetID() == id) {
            // An item with the right ID but another class does not end the search; a later one of
            // the wanted class can still be found.
            if (auto* found = dynamic_cast<Item*>(item)) {
                return found;
            }
        }
    }
    return nullptr;
}

std::unique_ptr<CShaderTreeItem> MakeItem(int kind) {
    switch (kind) {
        case kShaderItemShader:
            return std::make_unique<CShader>();
        case kShaderItemTechnique:
            return std::make_unique<CTechnique>();
        case kShaderItemValue:
            return std::make_unique<CValue>();
        default:
            return nullptr;
    }
}

}  // namespace

CShaderFolder::~CShaderFolder() = default;

void CShaderFolder::Serialize(CKyrelStream& stream, bool skip_bodies) {
    if (stream.IsStoring()) {
        Write(stream, skip_bodies);
    } else {
        // The top folder counts as depth 1, so with a limit of 256 at most 255 levels can lie
        // below it.
        Read(stream, skip_bodies, 1);
    }
}

void CShaderFolder::Write(CKyrelStream& stream, bool skip_bodies) {
    CItem::Serialize(stream, skip_bodies);
    version = 0;
    int count = GetCount();
    stream.Transfer(version, count);
    for (const std::unique_ptr<CShaderTreeItem>& child : children_) {
        // The flag and kind go before the child's own record, because the reader needs them to
        // decide which object to create.
        bool is_folder = child->IsFolder();
        int kind = child->GetType();
        stream.Transfer(is_folder, kind);
        child->Serialize(stream, skip_bodies);
    }
}

// Mirrors Write field by field, replacing what the folder held. When the stream ends or is
// damaged, the children read up to then stay in the folder.
void CShaderFolder::Read(CKyrelStream& stream, bool skip_bodies, int depth) {
    Clear();
    CItem::Serialize(stream, skip_bodies);
    int count = 0;
    stream.Transfer(version, count);
    // The stored version is read to keep the position right and then dropped.
    version = 0;
    // The count is checked against the least space that many children would need before any child
    // is created, so a corrupt count does not drive the loop.
    if (count == 0 || !stream.CanHold(count, kSmallestChildRecord)) {
        return;
    }
    for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
        bool is_folder = false;
        int kind = -1;
        stream.Transfer(is_folder, kind);
        if (stream.GetLastCount() != sizeof(kind)) {
            break;  // the stream ended
        }
        // The flag alone decides for a folder; its kind is read but not used.
        if (is_folder) {
            // Reading recurses once per level, so this bound also limits how much stack a stored
            // file can use.
            if (depth >= kMaxDepth) {
                stream.MarkDamaged();
                break;
            }
            auto folder = std::make_unique<CShaderFolder>();
            folder->shader_parent_ = this;
            folder->Read(stream, skip_bodies, depth + 1);
            children_.push_back(std::move(folder));
            continue;
        }
        std::unique_ptr<CShaderTreeItem> item = MakeItem(kind);
        if (!item) {
            // Without its class the record's length is unknown, so nothing after it can be read.
            stream.MarkDamaged();
            break;
        }
        item->shader_parent_ = this;
        item->Serialize(stream, skip_bodies);
        children_.push_back(std::move(item));
    }
}

void CShaderFolder::Clear() {
    // The walk holds plain pointers to sub-folders that are about to be destroyed with the
    // children.
    walk_.clear();
    children_.clear();
}

CShaderTreeItem* CShaderFolder::GetChild(int index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return children_[static_cast<size_t>(index)].get();
}

CShaderBaseItem* CShaderFolder::FindItem(uint32_t id) const {
    return FindOfClass<CShaderBaseItem>(this, id);
}

CShader* CShaderFolder::FindShader(uint32_t id) const {
    return FindOfClass<CShader>(this, id);
}

CTechnique* CShaderFolder::FindTechnique(uint32_t id) const {
    return FindOfClass<CTechnique>(this, id);
}

CValue* CShaderFolder::FindValue(uint32_t id) const {
    return FindOfClass<CValue>(this, id);
}

CShaderBaseItem* CShaderFolder::GetFirstItem() {
    // Starting again drops any walk in progress, so a folder can have only one at a time.
    walk_.assign(1, {this, 0});
    return Step(walk_);
}

CShaderBaseItem* CShaderFolder::GetNextItem() {
    return Step(walk_);
}

CShaderTreeItem* CShaderFolder::GetNextItem(const CShaderTreeItem* item) {
    const CShaderFolder* parent = item != nullptr ? item->GetShaderParent() : nullptr;
    if (parent == nullptr) {
        return nullptr;
    }
    const int index = parent->GetItemIndex(item);
    // For the last child, index + 1 equals the count and GetChild answers null.
    return index < 0 ? nullptr : parent->GetChild(index + 1);
}

int CShaderFolder::GetItemIndex(const CShaderTreeItem* item) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (children_[static_cast<size_t>(i)].get() == item) {
            return i;
        }
    }
    return -1;
}

int CShaderFolder::AddItem(std::unique_ptr<CShaderTreeItem> item, int index) {
    // An index equal to the count is valid and means the end. With three children, both -1 and 7
    // become 3. The item itself must not be null.
    if (index < 0 || index > GetCount()) {
        index = GetCount();
    }
    item->shader_parent_ = this;
    children_.insert(children_.begin() + index, std::move(item));
    return index;
}

void CShaderFolder::DeleteItem(int index) {
    if (index >= 0 && index < GetCount()) {
        children_.erase(children_.begin() + index);
    }
}

bool CShaderFolder::ToUp(int i) {
    if (i < 1 || i >= GetCount()) {
        return false;
    }
    std::swap(children_[static_cast<size_t>(i)], children_[static_cast<size_t>(i - 1)]);
    return true;
}

bool CShaderFolder::ToDown(int i) {
    // The count is a signed int, so an empty folder compares with -1 and every index is refused.
    if (i < 0 || i >= GetCount() - 1) {
        return false;
    }
    std::swap(children_[static_cast<size_t>(i)], children_[static_cast<size_t>(i) + 1]);
    return true;
}

void CShaderFolder::Exchange(int i) {
    ToDown(i);
}

CKyrelString CShaderFolder::GetPath(const CShaderTreeItem* item) {
    CKyrelString path = item->name;
    // Climbs from the item to the top and puts each name in front. An item "Glow" in "Fire" under
    // an unnamed top folder gives "Fire/Glow"; a folder without a name adds no slash.
    for (const CShaderFolder* folder = item->GetShaderParent(); folder != nullptr; folder = folder->GetShaderParent()) {
        if (!folder->name.empty()) {
            path = folder->name + "/" + path;
        }
    }
    return path;
}

void CShaderBaseItem::Serialize(CKyrelStream& stream, bool skip_bodies) {
    CItem::Serialize(stream, skip_bodies);
    stream.Transfer(item_version, library_id, comment);
    item_version = 0;
}

}  // namespace Quenvaro
