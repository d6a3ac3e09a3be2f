#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "animation/key_array.h"
#include "animation/mask_type.h"
#include "foundation/kyrel_string.h"

namespace Quenvaro {

class CKyrelStream;
class CTrack;
class CProperty;
// Known to the diagram groups only by pointer; they live in the effect model above.
class CParticleSystemLib;
class CParticlesLib;

/// A track keeps its key arrays in a small tree: a root list, groups under it, and properties (the leaves)
/// that own the key arrays.
enum NodeType : int {
    kNodeRoot = 0,
    kNodeGroup = 1,
    kNodeProperty = 2,
};

/// Group kinds, as stored. There is no kind 4; diagram groups store as plain groups.
enum GroupSubType : int {
    kGroupPlain = 0,
    kGroupTransform = 1,
    kGroupMask = 2,
    kGroupWind = 3,
    kGroupPath = 5,
};

/// Property kinds, as stored.
enum PropertySubType : int {
    kPropertyTransform = 1,
    kPropertyWind = 2,
    kPropertyMask = 3,
    kPropertyPath = 4,
};

class CNode {
public:
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;
    virtual ~CNode() = default;

    virtual int GetType() const = 0;
    virtual bool IsList() const { return false; }

    CKyrelString name;
    /// A node whose flag is clear is left out when its list is written.
    bool stored = true;
    CNode* parent;
    CNode* next = nullptr;

protected:
    CNode(CNode* parent_node, const char* node_name) : name(node_name), parent(parent_node) {}
};

/// A node with children, which it owns.
class CNodeList : public CNode {
public:
    bool IsList() const override { return true; }
    /// Deletes every child.
    virtual void Clear();

    /// Takes `node` in at `index` (the end for -1 or an index past it), links it between its neighbours and
    /// answers the new child count. The node's parent is set by its own constructor.
    int AddNode(std::unique_ptr<CNode> node, int index);
    /// Deletes the child at `index` and links its neighbours; nothing outside the children.
    void DeleteNode(int index);

    int GetChildCount() const { return static_cast<int>(children_.size()); }
    CNode* GetChild(int index) const;

    /// Starts a walk of the subtree of `root`: answers root.
    static CNode* FindFirstNode(CNode* root);
    /// The node after `node` in depth-first pre-order within the subtree the walk started at; null at its end.
    static CNode* FindNextNode(CNode* node);

protected:
    using CNode::CNode;

    /// The root of the current walk. Walks are process-wide and not re-entrant: one at a time.
    inline static CNode* find_parent_end = nullptr;

private:
    std::vector<std::unique_ptr<CNode>> children_;
};

/// A group of properties: transform, mask, wind, path or diagram.
class CPossibility : public CNodeList {
public:
    CPossibility(CNodeList* parent_list, const char* group_name) : CNodeList(parent_list, group_name) {}

    int GetType() const override { return kNodeGroup; }
    virtual bool IsVisibled() const { return true; }
    virtual int GetSubType() const { return kGroupPlain; }
    /// A plain group's record is empty.
    virtual void Serialize(CKyrelStream&) {}

    /// Starts a walk of this group's subtree and answers its first property, or null.
    CProperty* FindFirstProperty();
    /// The property after `from` in the current walk, or null.
    CProperty* FindNextProperty(CNode* from);
    /// Starts an enumeration of every key array of every property below this node, in tree order, and
    /// answers the first. The enumeration shares the walk's cursors.
    KEY_ARRAY* FindFirstKey();
    /// The next key array of the enumeration, or null at its end.
    KEY_ARRAY* FindNextKey();

    /// The number of visible groups from this one up to the root, less one; worked out once.
    int GetPosition();
    /// The track that owns the tree, or null.
    CTrack* GetTrack() const;

    /// A new group of a stored kind (plain, transform, mask or wind), or null for any other kind.
    static std::unique_ptr<CPossibility> CreatePossibility(CNodeList* parent_list, int sub_type);

protected:
    /// Reads or writes the group's properties; reading replaces them with new ones made by `make`.
    void SerializeProperties(CKyrelStream& stream, const std::function<std::unique_ptr<CProperty>()>& make);

    inline static CProperty* find_property = nullptr;
    inline static int find_key = 0;

private:
    int cached_position_ = -1;
};

/// The group every track is made with: one transform property and its five channels.
class CPossibilityTransform : public CPossibility {
public:
    explicit CPossibilityTransform(CNodeList* parent_list);

    bool IsVisibled() const override { return false; }
    int GetSubType() const override { return kGroupTransform; }
    void Serialize(CKyrelStream& stream) override;

protected:
    /// The group with no property yet, for the kinds derived from it.
    CPossibilityTransform(CNodeList* parent_list, const char* group_name);
};

class CPossibilityMask final : public CPossibility {
public:
    explicit CPossibilityMask(CNodeList* parent_list) : CPossibility(parent_list, "NMasks") {}

    int GetSubType() const override { return kGroupMask; }
    void Serialize(CKyrelStream& stream) override;
};

/// A wind's strength and direction in place of the transform.
class CPossibilityWind final : public CPossibilityTransform {
public:
    explicit CPossibilityWind(CNodeList* parent_list);

    int GetSubType() const override { return kGroupWind; }
    void Serialize(CKyrelStream& stream) override;
};

/// Shows a particle type's path among a track's groups. It borrows the path and is never stored.
class CPossibilityPath final : public CPossibility {
public:
    CPossibilityPath(CNodeList* parent_list, CKeyArrayPosition* path);

    bool IsVisibled() const override { return false; }
    int GetSubType() const override { return kGroupPath; }
};

/// One entry of a diagram group's table.
struct DiagramEntry {
    uint32_t result = 0;
    int value = 0;
    const char* name = "";
};

/// What a diagram group is told of one particle type of a template.
struct DiagramParticleType {
    CParticlesLib* type = nullptr;
    CKyrelString name;
    /// Index of the type it is born on, or -1 for a type born by the emitter.
    int parent = -1;
};

/// A group that shows an emitter template, or a particle type, as a diagram. Stored as a plain group.
class CPossibilityDiagram : public CPossibility {
public:
    using CPossibility::CPossibility;

    virtual int GetDiagramInfoCount() const = 0;
    /// Entry `index` of the diagram table: fills `name` and `value` and answers the entry's result; 0 and
    /// nothing filled outside the table.
    uint32_t GetDiagramInfo(int index, CKyrelString& name, int& value) const;

protected:
    /// The library fills no diagram table.
    virtual std::span<const DiagramEntry> DiagramTable() const { return {}; }
};

class CPossibilityEmitter final : public CPossibilityDiagram {
public:
    static constexpr int kDiagramInfoCount = 14;

    /// The template's diagram: one child group per particle type the emitter itself gives birth to.
    CPossibilityEmitter(CNodeList* parent_list, CParticleSystemLib* system, const CKyrelString& template_name,
                        std::span<const DiagramParticleType> types);

    int GetDiagramInfoCount() const override { return kDiagramInfoCount; }

    CParticleSystemLib* system;
};

class CPossibilityParticles final : public CPossibilityDiagram {
public:
    static constexpr int kDiagramInfoCount = 16;
    static constexpr int kDiagramInfoCountWithChildren = 19;

    /// Particle type `index` of `types`, with one child group per type born on it.
    CPossibilityParticles(CNodeList* parent_list, std::span<const DiagramParticleType> types, int index);

    int GetDiagramInfoCount() const override {
        return has_children_ ? kDiagramInfoCountWithChildren : kDiagramInfoCount;
    }

    CParticlesLib* particles;

private:
    bool has_children_ = false;
};

/// The root of a track's tree.
class CPossibilityList final : public CPossibility {
public:
    CPossibilityList() : CPossibility(nullptr, "") {}

    int GetType() const override { return kNodeRoot; }
    /// Reads or writes the list of stored children. A child of a kind that has no class marks the stream
    /// damaged and ends the reading.
    void Serialize(CKyrelStream& stream) override;

    CTrack* owner_track = nullptr;
};

/// A leaf of the tree: a few settings and the key arrays it owns.
class CProperty : public CNode {
public:
    /// Bytes of the smallest property record: kind value, empty name, flag, array count.
    static constexpr int kMinRecordSize = 10;

    int GetType() const override { return kNodeProperty; }
    /// Reads or writes the settings and the first stored-count key arrays. A count above the number of
    /// arrays of the property's kind marks the stream damaged.
    virtual void Serialize(CKyrelStream& stream);
    virtual int GetSubType() const = 0;
    virtual bool IsSingle() const { return false; }
    virtual bool IsDrawSelect() const { return false; }
    virtual bool IsDrawLock() const { return false; }

    int GetKeyArrayCount() const { return static_cast<int>(arrays_.size()); }
    KEY_ARRAY* GetKeyArray(int index) const;
    CTrack* GetTrack() const;

    /// A new property of a stored kind (transform, wind or mask), or null for any other kind.
    static std::unique_ptr<CProperty> CreateProperty(CNodeList* parent_list, int sub_type);

    /// Stored only.
    int kind_value = -1;
    bool flag = false;

protected:
    CProperty(CNode* parent_node, const char* property_name) : CNode(parent_node, property_name) {}

    template <class Array>
    Array* MakeArray() {
        auto array = std::make_unique<Array>(this);
        Array* made = array.get();
        arrays_.push_back(made);
        owned_arrays_.push_back(std::move(array));
        return made;
    }
    void BorrowArray(KEY_ARRAY* array) { arrays_.push_back(array); }

private:
    std::vector<KEY_ARRAY*> arrays_;
    std::vector<std::unique_ptr<KEY_ARRAY>> owned_arrays_;
};

/// The five transform channels: anchor, position, scale, rotation, opacity with colour.
class CPropertyTransform : public CProperty {
public:
    static constexpr int kArrayCount = 5;

    explicit CPropertyTransform(CNode* parent_node);

    int GetSubType() const override { return kPropertyTransform; }

protected:
    /// A property of a derived kind, which makes its own arrays.
    struct NoArrays {};
    CPropertyTransform(CNode* parent_node, NoArrays) : CProperty(parent_node, "") {}
};

class CPropertyWind final : public CPropertyTransform {
public:
    static constexpr int kArrayCount = 2;

    explicit CPropertyWind(CNode* parent_node);

    int GetSubType() const override { return kPropertyWind; }
};

class CPropertyMask final : public CProperty {
public:
    static constexpr int kArrayCount = 4;

    explicit CPropertyMask(CNode* parent_node);

    int GetSubType() const override { return kPropertyMask; }
    bool IsDrawSelect() const override { return true; }
    bool IsDrawLock() const override { return true; }

    /// Replaces the mask's mode; a type without a mode leaves the mask without one.
    void SetMaskType(int type) { mask_mode_ = CMaskType::CreateMask(type); }
    const CMaskType* GetMaskType() const { return mask_mode_.get(); }

private:
    std::unique_ptr<CMaskType> mask_mode_;
};

/// Wraps a particle type's path, which stays the particle type's and must outlive the tree that shows it.
class CPropertyPath final : public CPropertyTransform {
public:
    CPropertyPath(CNode* parent_node, CKeyArrayPosition* path);
    ~CPropertyPath() override;

    int GetSubType() const override { return kPropertyPath; }

private:
    CKeyArrayPosition* path_;
};

}  // namespace Quenvaro
