/*
 * Keeps a tree of items in which a folder owns its children and each child points back to its
 * parent. Descendants lists everything below a folder, parents before their children, while the
 * GetFirst and GetNext calls step through the same order one item at a time by way of StepWalk.
 * Reading a record makes each child from its type byte and lets it read itself, which recurses for
 * nested folders; steps that depend on the children follow after the last one.
 */
#include "effect/folder.h"

#include <utility>

#include "effect/emitter_template.h"
#include "effect/record_nesting.h"
#include "items/camera_item.h"
#include "items/graphics_items.h"
#include "items/physics_items.h"

namespace Quenvaro {

// One cursor serves all folders and both kinds of walk, so starting a walk abandons any other in
// progress. Continue a walk on the folder that started it, since StepWalk stops climbing at
// `this`.
CItem* CFolder::next = nullptr;

// An unknown type gives null, which ReadRecord treats as a damaged stream.
std::unique_ptr<CItem> CreateFolderChild(uint8_t type) {
    switch (type) {
        case CFolder::kChildTemplate:
            return std::make_unique<CParticleSystemLib>();
        case CFolder::kChildFolder:
            return std::make_unique<CFolder>();
        case CFolder::kChildObstacle:
            return std::make_unique<CObstacle>();
        case CFolder::kChildWind:
            return std::make_unique<CWind>();
        case CFolder::kChildCamera:
            return std::make_unique<CCamera>();
        case CFolder::kChildPicture:
            return std::make_unique<CGraphicsImage>();
        case CFolder::kChildVideo:
            return std::make_unique<CGraphicsVideo>();
        case CFolder::kChildText:
            return std::make_unique<CGraphicsText>();
        case CFolder::kChildModel:
            return std::make_unique<CGraphicsModel>();
        default:
            return nullptr;
    }
}

CFolder::CFolder() {
    sub_version = kSubVersion;
    Clear();
}

CFolder::~CFolder() = default;

void CFolder::Clear() {
    ClearValues();
    children.clear();
}

int CFolder::GetIcon() const {
    if (!animated) {
        return kIconClosed;
    }
    return icon_index == kIconNone ? kIconAnimated : icon_index;
}

int CFolder::GetIconOpened() const {
    if (!animated) {
        return kIconOpened;
    }
    return icon_index == kIconNone ? kIconAnimatedOpened : icon_index + 1;
}

CItem* CFolder::GetChild(int index) const {
    if (index < 0 || index >= GetChildCount()) {
        return nullptr;
    }
    return children[static_cast<size_t>(index)].get();
}

int CFolder::GetItemIndex(const CItem* item) const {
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i].get() == item) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Null for a null item, an item without a parent and a last child; the last case relies on
// GetChild refusing an index one past the end.
CItem* CFolder::GetNextItem(const CItem* item) {
    if (item == nullptr || item->parent == nullptr) {
        return nullptr;
    }
    const int index = item->parent->GetItemIndex(item);
    return index < 0 ? nullptr : item->parent->GetChild(index + 1);
}

// Any index outside the present range appends: with 3 children, -1 and 7 both insert at 3, and 3
// is returned. The item must not be null.
int CFolder::AddItem(std::unique_ptr<CItem> item, int index) {
    const int count = GetChildCount();
    const int at = index < 0 || index > count ? count : index;
    item->parent = this;
    children.insert(children.begin() + at, std::move(item));
    return at;
}

// The returned owner is dropped at once, which deletes the item and all it owns.
void CFolder::DeleteItem(int index) {
    DeleteItemButSaveIt(index);
}

// The item keeps its parent pointer to this folder until AddItem sets a new one. A bad index gives
// null and changes nothing.
std::unique_ptr<CItem> CFolder::DeleteItemButSaveIt(int index) {
    if (index < 0 || index >= GetChildCount()) {
        return nullptr;
    }
    std::unique_ptr<CItem> taken = std::move(children[static_cast<size_t>(index)]);
    children.erase(children.begin() + index);
    return taken;
}

bool CFolder::ToUp(int index) {
    if (index < 1 || index >= GetChildCount()) {
        return false;
    }
    std::swap(children[static_cast<size_t>(index)], children[static_cast<size_t>(index - 1)]);
    return true;
}

bool CFolder::ToDown(int index) {
    if (index < 0 || index + 1 >= GetChildCount()) {
        return false;
    }
    std::swap(children[static_cast<size_t>(index)], children[static_cast<size_t>(index) + 1]);
    return true;
}

void CFolder::Exchange(int index) {
    ToDown(index);
}

std::vector<CItem*> CFolder::Descendants() const {
    // An explicit stack: a folder built by hand may nest deeper than records are allowed to.
    std::vector<CItem*> found;
    std::vector<std::pair<const CFolder*, size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [folder, position] = stack.back();
        if (position >= folder->children.size()) {
            stack.pop_back();
            continue;
        }
        // The position is advanced before anything is pushed, because emplace_back may move the
        // stack's storage and leave `folder` and `position` dangling. Neither may be used after
        // the push.
        CItem* child = folder->children[position++].get();
        found.push_back(child);
        if (child->IsFolder()) {
            stack.emplace_back(static_cast<const CFolder*>(child), 0);
        }
    }
    return found;
}

bool CFolder::Is3d() {
    for (CItem* item : Descendants()) {
        if (item->IsParticleSystem() && static_cast<CParticleSystemLib*>(item)->Is3d(true)) {
            return true;
        }
    }
    return false;
}

// The two lists grow in step, so an item and its icon share a position. Items below the minimum
// lose their own icon. The cast requires every item kind kept in a folder to derive from CItem2.
void CFolder::CollectIconToList(std::vector<CItem*>& items, std::vector<int>& icons, int minimum) {
    for (CItem* item : Descendants()) {
        auto* with_block = static_cast<CItem2*>(item);
        const int icon = item->GetIcon();
        if (icon >= minimum) {
            items.push_back(item);
            icons.push_back(icon);
        } else {
            with_block->icon_index = kIconNone;
        }
    }
}

void CFolder::OffsetIconIndex(int delta) {
    for (CItem* item : Descendants()) {
        auto* with_block = static_cast<CItem2*>(item);
        if (with_block->icon_index != kIconNone) {
            with_block->icon_index += delta;
        }
    }
}

// Goes to the first child if there is one, else to the next sibling, else up until an ancestor has
// a next sibling. If this folder holds B and C, and B holds x, the steps are B, x, C, null.
// Climbing ends at this folder, so its own siblings are never entered.
CItem* CFolder::StepWalk(CItem* at) {
    if (at == nullptr) {
        return nullptr;
    }
    if (at->IsFolder()) {
        auto* folder = static_cast<CFolder*>(at);
        if (!folder->children.empty()) {
            return folder->children.front().get();
        }
    }
    for (CItem* climb = at; climb != nullptr && climb != this;) {
        if (CItem* sibling = GetNextItem(climb)) {
            return sibling;
        }
        climb = climb->parent;
    }
    return nullptr;
}

CParticleSystemLib* CFolder::GetFirstParticleSystem() {
    next = this;
    return GetNextParticleSystem();
}

// After the end the cursor is null and StepWalk returns null for it, so further calls keep giving
// null.
CParticleSystemLib* CFolder::GetNextParticleSystem() {
    do {
        next = StepWalk(next);
    } while (next != nullptr && !next->IsParticleSystem());
    return static_cast<CParticleSystemLib*>(next);
}

CItem* CFolder::GetFirstObject() {
    next = this;
    return GetNextObject();
}

CItem* CFolder::GetNextObject() {
    do {
        next = StepWalk(next);
    } while (next != nullptr && next->IsFolder());
    return next;
}

void CFolder::PrepareEmiter() {
    // The loop runs on the shared cursor, so an item's PrepareEmiter must not start a walk of its
    // own.
    for (CParticleSystemLib* item = GetFirstParticleSystem(); item != nullptr; item = GetNextParticleSystem()) {
        item->PrepareEmiter();
    }
}

void CFolder::Serialize(CKyrelStream& stream, bool skip_bodies) {
    if (stream.IsStoring()) {
        return;
    }
    RecordNestingGuard nesting(stream);
    if (!nesting.Allowed()) {
        return;
    }
    ReadRecord(stream, skip_bodies);
}

void CFolder::ReadRecord(CKyrelStream& stream, bool skip_bodies) {
    CItem::Serialize(stream, skip_bodies);
    Clear();
    int32_t count = 0;
    stream >> count;
    // The first number is either the marker, followed by a version and more fields, or the child
    // count itself in the oldest form. With the marker the count comes after those fields.
    if (count == kRecordMarker) {
        stream >> folder_version;
        if (folder_version >= kFirstUnknownVersion) {
            folder_version = kUnknownVersionReadAs;
        }
        if (folder_version >= kVersionWithItemBlock) {
            CItem2::Serialize(stream, skip_bodies);
        }
        if (folder_version >= kVersionWithSecondBlock) {
            Serialize2(stream, skip_bodies);
        }
        stream >> animated >> second_flag >> count;
    } else {
        // The oldest folders store nothing but their children.
        folder_version = 0;
        animated = false;
        second_flag = false;
    }
    // The least a child takes: its type byte and the smallest item header.
    if (count != 0 && !stream.CanHold(count, 1 + CItem::kSmallestHeaderSize)) {
        return;
    }
    for (int32_t i = 0; i < count && !stream.IsDamaged(); ++i) {
        uint8_t type = 0;
        stream >> type;
        std::unique_ptr<CItem> child = CreateFolderChild(type);
        if (child == nullptr) {
            stream.MarkDamaged();
            return;
        }
        // The child is linked and owned before it reads itself, so it can reach its parents
        // meanwhile, and a partly read child still belongs to the tree.
        child->parent = this;
        children.push_back(std::move(child));
        children.back()->Serialize(stream, false);
    }
    if (stream.IsDamaged()) {
        return;
    }
    if (!skip_bodies && !children.empty()) {
        // Is3d looks at the templates below, so this can only follow the reading of the children.
        InitCTrackAndCItem2(item_block_version >= 1, Is3d());
    }
    // In these versions the folder's sorting mode replaces that of its direct templates; those in
    // nested folders are not touched here. The test needs the version as read, so the stamp comes
    // later.
    if (folder_version <= kLastVersionSharedSorting && animated) {
        for (const std::unique_ptr<CItem>& child : children) {
            if (child->IsParticleSystem()) {
                static_cast<CParticleSystemLib*>(child.get())->sorting_mode = sorting_mode;
            }
        }
    }
    if (!animated) {
        picture_scale = 0.0f;
        picture_frame = PictureFrame{};
    }
    folder_version = kCurrentVersion;
    sub_version = kSubVersion;
}

}  // namespace Quenvaro
