/*
 * Builds, walks and stores a tree of groups and properties, where the properties hold the key
 * arrays. A list owns its children, while the `next` and `parent` pointers let a walk go depth
 * first without a stack. A walk keeps its end node and key cursor in the object it was started on,
 * so the First call has to come before the Next calls, on that same object. In a stored tree the
 * root list writes a kind and sub-kind ahead of each stored child's own record, and reading
 * creates the child from those two numbers before the child reads the rest.
 */
#include "animation/property_tree.h"

#include <utility>

#include "foundation/stream.h"

namespace Quenvaro {

namespace {

// Bytes of a child's kind and sub-kind in a list record.
constexpr int kChildHeaderSize = 8;

int SubTypeOf(const CNode& node) {
    if (node.GetType() == kNodeProperty) {
        return static_cast<const CProperty&>(node).GetSubType();
    }
    return static_cast<const CPossibility&>(node).GetSubType();
}

}  // namespace

void CNodeList::Clear() {
    children_.clear();
}

// An index outside 0 to the child count appends, and the new child count is returned. The node's
// `parent` is not set here; it has to be given when the node is constructed. Inserting X at 1 into
// A, B sets X's `next` to B and A's `next` to X, and then the vector becomes A, X, B.
int CNodeList::AddNode(std::unique_ptr<CNode> node, int index) {
    const int count = GetChildCount();
    if (index < 0 || index > count) {
        index = count;
    }
    // Taken before the move below, which leaves `node` empty while the links still have to be set.
    CNode* added = node.get();
    added->next = index < count ? children_[static_cast<size_t>(index)].get() : nullptr;
    if (index > 0) {
        children_[static_cast<size_t>(index) - 1]->next = added;
    }
    children_.insert(children_.begin() + index, std::move(node));
    return GetChildCount();
}

void CNodeList::DeleteNode(int index) {
    const int count = GetChildCount();
    if (index < 0 || index >= count) {
        return;
    }
    // The previous sibling is relinked before the erase, which destroys the child; otherwise its
    // `next` would point at a freed node.
    if (index > 0) {
        children_[static_cast<size_t>(index) - 1]->next = index + 1 < count ? GetChild(index + 1) : nullptr;
    }
    children_.erase(children_.begin() + index);
}

CNode* CNodeList::GetChild(int index) const {
    if (index < 0 || index >= GetChildCount()) {
        return nullptr;
    }
    return children_[static_cast<size_t>(index)].get();
}

CNode* CNodeList::FindFirstNode(CNode* root) {
    find_parent_end = root;
    return root;
}

// Pre-order step: the first child if there is one, else the nearest following sibling of the node
// or of an ancestor. The climb stops at `find_parent_end` before looking at that node's own
// `next`, so a walk over a subtree does not run on into the siblings of its root.
CNode* CNodeList::FindNextNode(CNode* node) {
    if (node->IsList()) {
        const auto* list = static_cast<const CNodeList*>(node);
        if (list->GetChildCount() > 0) {
            return list->GetChild(0);
        }
    }
    for (CNode* n = node; n != nullptr && n != find_parent_end; n = n->parent) {
        if (n->next != nullptr) {
            return n->next;
        }
    }
    return nullptr;
}

CProperty* CPossibility::FindFirstProperty() {
    return FindNextProperty(FindFirstNode(this));
}

CProperty* CPossibility::FindNextProperty(CNode* from) {
    for (CNode* n = FindNextNode(from); n != nullptr; n = FindNextNode(n)) {
        if (!n->IsList()) {
            return static_cast<CProperty*>(n);
        }
    }
    return nullptr;
}

// Restarts the key walk. `find_key` is the index of the key array to hand out next, not of the one
// handed out last.
KEY_ARRAY* CPossibility::FindFirstKey() {
    find_property = FindFirstProperty();
    find_key = 0;
    if (find_property == nullptr) {
        return nullptr;
    }
    return FindNextKey();
}

// With two properties of 0 and 2 key arrays, the first call passes over the empty one and returns
// array 0 of the second, leaving `find_key` at 1. The next call returns array 1, and the one after
// finds 2 >= 2, runs out of properties and returns null. The cleared cursor makes further calls
// return null too, until FindFirstKey.
KEY_ARRAY* CPossibility::FindNextKey() {
    CProperty* property = find_property;
    int key = find_key;
    // Properties without key arrays are passed over.
    while (property != nullptr && key >= property->GetKeyArrayCount()) {
        key = 0;
        property = FindNextProperty(property);
    }
    if (property == nullptr) {
        find_property = nullptr;
        find_key = 0;
        return nullptr;
    }
    find_property = property;
    find_key = key + 1;
    return property->GetKeyArray(key);
}

// Counts the visible groups from this one up to the root, which is left out, starting from -1. A
// visible group directly below the root gets 0, and a visible group inside it gets 1. The result
// is kept and returned as it is by later calls; as -1 also means not counted, a group that finds
// no visible one counts again each time.
int CPossibility::GetPosition() {
    if (cached_position_ != -1) {
        return cached_position_;
    }
    for (CNode* n = this; n != nullptr && n->GetType() != kNodeRoot; n = n->parent) {
        const auto* group = dynamic_cast<const CPossibility*>(n);
        if (group != nullptr && group->IsVisibled()) {
            ++cached_position_;
        }
    }
    return cached_position_;
}

// The cast relies on a node of type kNodeRoot being a CPossibilityList. A tree that has no such
// node above this one gives null.
CTrack* CPossibility::GetTrack() const {
    const CNode* n = this;
    while (n != nullptr && n->GetType() != kNodeRoot) {
        n = n->parent;
    }
    return n != nullptr ? static_cast<const CPossibilityList*>(n)->owner_track : nullptr;
}

std::unique_ptr<CPossibility> CPossibility::CreatePossibility(CNodeList* parent_list, int sub_type) {
    switch (sub_type) {
        case kGroupPlain:
            return std::make_unique<CPossibility>(parent_list, "");
        case kGroupTransform:
            return std::make_unique<CPossibilityTransform>(parent_list);
        case kGroupMask:
            return std::make_unique<CPossibilityMask>(parent_list);
        case kGroupWind:
            return std::make_unique<CPossibilityWind>(parent_list);
        default:
            return nullptr;
    }
}

// The record is a count followed by the properties, with no kind before each, so `make` has to
// create the same kind that was written. Child groups are neither counted nor written.
void CPossibility::SerializeProperties(CKyrelStream& stream, const std::function<std::unique_ptr<CProperty>()>& make) {
    if (stream.IsStoring()) {
        int count = 0;
        for (int i = 0; i < GetChildCount(); ++i) {
            count += GetChild(i)->IsList() ? 0 : 1;
        }
        stream.Transfer(count);
        for (int i = 0; i < GetChildCount(); ++i) {
            if (!GetChild(i)->IsList()) {
                static_cast<CProperty*>(GetChild(i))->Serialize(stream);
            }
        }
        return;
    }
    // The constructor may already have added a default property; without this a transform group
    // read from a record of one property would end up with two.
    Clear();
    int count = 0;
    stream.Transfer(count);
    // Checked before the loop, so that a damaged count cannot make it create properties the stream
    // has no bytes for.
    if (!stream.CanHold(count, CProperty::kMinRecordSize)) {
        return;
    }
    for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
        auto property = make();
        property->Serialize(stream);
        AddNode(std::move(property), -1);
    }
}

CPossibilityTransform::CPossibilityTransform(CNodeList* parent_list) : CPossibility(parent_list, "NTransform") {
    AddNode(std::make_unique<CPropertyTransform>(this), -1);
}

CPossibilityTransform::CPossibilityTransform(CNodeList* parent_list, const char* group_name)
    : CPossibility(parent_list, group_name) {}

void CPossibilityTransform::Serialize(CKyrelStream& stream) {
    SerializeProperties(stream, [this] { return std::make_unique<CPropertyTransform>(this); });
}

void CPossibilityMask::Serialize(CKyrelStream& stream) {
    SerializeProperties(stream, [this] { return std::make_unique<CPropertyMask>(this); });
}

// Goes through the base constructor that adds nothing, so the group starts with the wind property
// alone and not with a transform property before it.
CPossibilityWind::CPossibilityWind(CNodeList* parent_list) : CPossibilityTransform(parent_list, "") {
    AddNode(std::make_unique<CPropertyWind>(this), -1);
}

void CPossibilityWind::Serialize(CKyrelStream& stream) {
    SerializeProperties(stream, [this] { return std::make_unique<CPropertyWind>(this); });
}

CPossibilityPath::CPossibilityPath(CNodeList* parent_list, CKeyArrayPosition* path)
    : CPossibility(parent_list, "NPath") {
    // Keeps the group out of both the count and the records that CPossibilityList::Serialize
    // writes. CreatePossibility has no case for this kind either.
    stored = false;
    AddNode(std::make_unique<CPropertyPath>(this, path), -1);
}

// For an index outside the table the result is 0, and `name` and `value` keep what the caller had
// in them.
uint32_t CPossibilityDiagram::GetDiagramInfo(int index, CKyrelString& name, int& value) const {
    const auto table = DiagramTable();
    if (index < 0 || static_cast<size_t>(index) >= table.size()) {
        return 0;
    }
    const DiagramEntry& entry = table[static_cast<size_t>(index)];
    name = entry.name;
    value = entry.value;
    return entry.result;
}

CPossibilityEmitter::CPossibilityEmitter(CNodeList* parent_list, CParticleSystemLib* template_system,
                                         const CKyrelString& template_name, std::span<const DiagramParticleType> types)
    : CPossibilityDiagram(parent_list, ""), system(template_system) {
    name = template_name;
    // `parent` is an index into `types`, with -1 for the top level. Parents of -1, 0, 0, 1 give
    // type 0 here, types 1 and 2 below it and type 3 below type 1. Types whose parents form a loop
    // are not reached from any -1 entry and so do not appear.
    for (int i = 0; i < static_cast<int>(types.size()); ++i) {
        if (types[static_cast<size_t>(i)].parent == -1) {
            AddNode(std::make_unique<CPossibilityParticles>(this, types, i), -1);
        }
    }
}

CPossibilityParticles::CPossibilityParticles(CNodeList* parent_list, std::span<const DiagramParticleType> types,
                                             int index)
    : CPossibilityDiagram(parent_list, ""), particles(types[static_cast<size_t>(index)].type) {
    name = types[static_cast<size_t>(index)].name;
    for (int i = 0; i < static_cast<int>(types.size()); ++i) {
        // A type named as its own parent would nest without end; it has no place in the diagram.
        if (i != index && types[static_cast<size_t>(i)].parent == index) {
            has_children_ = true;
            AddNode(std::make_unique<CPossibilityParticles>(this, types, i), -1);
        }
    }
}

void CPossibilityList::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        int count = 0;
        for (int i = 0; i < GetChildCount(); ++i) {
            // Has to pick the same children as the writing loop below, since the reader takes
            // exactly this many kind and sub-kind pairs.
            count += GetChild(i)->stored ? 1 : 0;
        }
        stream.Transfer(count);
        for (int i = 0; i < GetChildCount(); ++i) {
            CNode* child = GetChild(i);
            if (!child->stored) {
                continue;
            }
            int type = child->GetType();
            int sub_type = SubTypeOf(*child);
            stream.Transfer(type, sub_type);
            if (type == kNodeProperty) {
                static_cast<CProperty*>(child)->Serialize(stream);
            } else {
                static_cast<CPossibility*>(child)->Serialize(stream);
            }
        }
        return;
    }
    Clear();
    int count = 0;
    stream.Transfer(count);
    if (!stream.CanHold(count, kChildHeaderSize)) {
        return;
    }
    for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
        // Kinds that no class has, also those a short stream leaves, end the reading: the record gives no
        // length by which such a child could be passed over.
        int type = -1;
        int sub_type = -1;
        stream.Transfer(type, sub_type);
        if (type == kNodeGroup) {
            auto group = CreatePossibility(this, sub_type);
            if (!group) {
                stream.MarkDamaged();
                return;
            }
            group->Serialize(stream);
            AddNode(std::move(group), -1);
        } else {
            auto property = CProperty::CreateProperty(this, sub_type);
            if (!property) {
                stream.MarkDamaged();
                return;
            }
            property->Serialize(stream);
            AddNode(std::move(property), -1);
        }
    }
}

KEY_ARRAY* CProperty::GetKeyArray(int index) const {
    if (index < 0 || index >= GetKeyArrayCount()) {
        return nullptr;
    }
    return arrays_[static_cast<size_t>(index)];
}

CTrack* CProperty::GetTrack() const {
    const CNode* n = parent;
    while (n != nullptr && n->GetType() != kNodeRoot) {
        n = n->parent;
    }
    return n != nullptr ? static_cast<const CPossibilityList*>(n)->owner_track : nullptr;
}

std::unique_ptr<CProperty> CProperty::CreateProperty(CNodeList* parent_list, int sub_type) {
    switch (sub_type) {
        case kPropertyTransform:
            return std::make_unique<CPropertyTransform>(parent_list);
        case kPropertyWind:
            return std::make_unique<CPropertyWind>(parent_list);
        case kPropertyMask:
            return std::make_unique<CPropertyMask>(parent_list);
        default:
            return nullptr;
    }
}

// Arrays are matched by position alone, so the order in which a constructor makes them is part of
// the stored format. A transform property makes five: a stored count of 3 fills anchor, position
// and scale and leaves the other two as constructed, while 6 marks the stream damaged before any
// array is read.
void CProperty::Serialize(CKyrelStream& stream) {
    int count = GetKeyArrayCount();
    stream.Transfer(kind_value, name, flag, count);
    // The property's kind made its arrays; a record may hold fewer of them, never more.
    if (stream.IsLoading() && (count < 0 || count > GetKeyArrayCount())) {
        stream.MarkDamaged();
        return;
    }
    for (int i = 0; i < count; ++i) {
        arrays_[static_cast<size_t>(i)]->Serialize(stream);
    }
}

CPropertyTransform::CPropertyTransform(CNode* parent_node) : CProperty(parent_node, "") {
    MakeArray<CKeyArrayAnchor>();
    MakeArray<CKeyArrayPosition>();
    MakeArray<CKeyArrayScale>();
    MakeArray<CKeyArrayRotation>();
    MakeArray<CKeyArrayOpacity>();
}

// The NoArrays argument bypasses the constructor above, which would put the five transform arrays
// ahead of these two.
CPropertyWind::CPropertyWind(CNode* parent_node) : CPropertyTransform(parent_node, NoArrays{}) {
    MakeArray<CKeyArrayWindStrength>();
    MakeArray<CKeyArrayWindDirection>();
}

CPropertyMask::CPropertyMask(CNode* parent_node)
    : CProperty(parent_node, "Property"), mask_mode_(CMaskType::CreateMask(kMaskAdd)) {
    MakeArray<CKeyArrayMaskShape>();
    MakeArray<CKeyArrayMaskFeather>();
    MakeArray<CKeyArrayMaskOpacity>();
    MakeArray<CKeyArrayMaskExpansion>();
}

CPropertyPath::CPropertyPath(CNode* parent_node, CKeyArrayPosition* path)
    : CPropertyTransform(parent_node, NoArrays{}), path_(path) {
    if (path_ != nullptr) {
        // The array belongs to the caller and is only borrowed. It has to stay alive until this
        // property is destroyed, because the destructor reads its `owner`.
        path_->owner = this;
        BorrowArray(path_);
    }
}

CPropertyPath::~CPropertyPath() {
    // The path outlives the tree that showed it.
    if (path_ != nullptr && path_->owner == this) {
        path_->owner = nullptr;
    }
}

}  // namespace Quenvaro
