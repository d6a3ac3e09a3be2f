#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/kyrel_string.h"
#include "items/item.h"

namespace Quenvaro {

class CShader;
class CShaderBaseItem;
class CShaderFolder;
class CTechnique;
class CValue;

/// The kinds of shader library item, as a folder record stores them and `GetType` answers them.
enum ShaderItemKind : int {
    kShaderItemShader = 0,
    kShaderItemTechnique = 1,
    kShaderItemValue = 2,
};

/// Every node of a shader library: a folder or an item, and the folder that holds it.
class CShaderTreeItem : public CItem {
public:
    /// The folder that holds the node; null for a top folder. Set by that folder; not owned.
    CShaderFolder* GetShaderParent() const { return shader_parent_; }

private:
    friend class CShaderFolder;
    CShaderFolder* shader_parent_ = nullptr;
};

/// A folder of a shader library: its items and further folders, owned, in order. The library is two trees of
/// them: one of shaders, functions and techniques, one of values.
class CShaderFolder final : public CShaderTreeItem {
public:
    /// How deep folders may nest in a stored library: far beyond any authored one, near enough to keep the
    /// readers and walks on the stack.
    static constexpr int kMaxDepth = 256;

    CShaderFolder() = default;
    ~CShaderFolder() override;

    bool IsFolder() const override { return true; }
    int GetIcon() const override { return 0; }
    int GetIconOpened() const override { return 1; }
    /// The folder record with every child's. A child of a kind that has no record, a count that is negative or
    /// more than the stream holds, or folders nested deeper than `kMaxDepth`, mark the stream damaged.
    void Serialize(CKyrelStream& stream, bool skip_bodies) override;

    void Clear();
    int GetCount() const { return static_cast<int>(children_.size()); }
    /// The child at `index`, or null.
    CShaderTreeItem* GetChild(int index) const;

    /// The first item below this folder, depth first, whose `GetID` is `id`; null when there is none.
    CShaderBaseItem* FindItem(uint32_t id) const;
    /// The same among the items of one class: an item of another class with the ID is passed over.
    CShader* FindShader(uint32_t id) const;
    CTechnique* FindTechnique(uint32_t id) const;
    CValue* FindValue(uint32_t id) const;

    /// Starts a walk over the items below this folder, depth first, and answers the first; null when there is
    /// none. The folder keeps the walk's place for `GetNextItem`.
    CShaderBaseItem* GetFirstItem();
    /// The next item of the walk this folder started; null at its end.
    CShaderBaseItem* GetNextItem();
    /// The sibling after `item` in the folder that holds it; null for the last child or a top folder.
    static CShaderTreeItem* GetNextItem(const CShaderTreeItem* item);
    /// The child index of `item` in this folder, or -1.
    int GetItemIndex(const CShaderTreeItem* item) const;
    /// Takes `item` and inserts it before `index` (at the end for -1 or an index outside the children);
    /// answers where it went.
    int AddItem(std::unique_ptr<CShaderTreeItem> item, int index);
    /// Deletes the child at `index`; nothing outside the children.
    void DeleteItem(int index);
    /// Swaps child `i` with the one before it; false for the first child or one outside the children.
    bool ToUp(int i);
    /// Swaps child `i` with the one after it; false for the last child or one outside the children.
    bool ToDown(int i);
    /// Swaps children `i` and `i + 1` when both exist.
    void Exchange(int i);
    /// The names of `item`'s folders from the top that have one, each followed by "/", then `item`'s name.
    static CKyrelString GetPath(const CShaderTreeItem* item);

    uint32_t version = 0;

private:
    void Read(CKyrelStream& stream, bool skip_bodies, int depth);
    void Write(CKyrelStream& stream, bool skip_bodies);

    std::vector<std::unique_ptr<CShaderTreeItem>> children_;
    // The walk of `GetFirstItem` and `GetNextItem`: the folders entered and the next child of each.
    std::vector<std::pair<const CShaderFolder*, size_t>> walk_;
};

/// The base of the library's items. Every item has an ID of its own within the library, by which shaders,
/// techniques and material layers name it; `GetID` answers that ID, not the header's.
class CShaderBaseItem : public CShaderTreeItem {
public:
    bool IsFolder() const override { return false; }
    uint32_t GetID() const override { return library_id; }
    void SetID(uint32_t id) override { library_id = id; }
    /// The item header: the tree header, then the item's version, its ID and its comment.
    void Serialize(CKyrelStream& stream, bool skip_bodies) override;

    virtual bool IsShader() const { return false; }
    virtual bool IsFunction() const { return false; }
    virtual bool IsTechnique() const { return false; }
    virtual bool IsValue() const { return false; }

    int item_version = 0;
    uint32_t library_id = 0;
    /// Listed with each shader of a merged program.
    CKyrelString comment;

protected:
    CShaderBaseItem() = default;
};

}  // namespace Quenvaro
