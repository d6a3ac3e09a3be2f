#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "items/common_block.h"

namespace Quenvaro {

class CParticleSystemLib;

/// The inner node of an effect's tree: an item holding an ordered list of child items (templates, folders,
/// obstacles, winds, cameras, picture, video, text and model items), which it owns. An animated folder is
/// loaded as a folder emitter whose children become child emitters.
class CFolder : public CItem2 {
public:
    /// Stands in place of the child count in records that carry a version, the item blocks and the flags.
    static constexpr int32_t kRecordMarker = 0x1B4DA8;
    static constexpr uint32_t kCurrentVersion = 4;
    static constexpr uint32_t kSubVersion = 2;
    /// The first versions that store the item block and the second block.
    static constexpr uint32_t kVersionWithItemBlock = 2;
    static constexpr uint32_t kVersionWithSecondBlock = 3;
    /// Up to this version an animated folder handed its sorting mode to its templates.
    static constexpr uint32_t kLastVersionSharedSorting = 3;
    /// Versions from this on were never written; they are read as this one.
    static constexpr uint32_t kFirstUnknownVersion = 5;
    static constexpr uint32_t kUnknownVersionReadAs = 1;

    /// The byte in front of each child record: what the child is.
    enum ChildType : uint8_t {
        kChildTemplate = 0,
        kChildFolder = 1,
        kChildObstacle = 2,
        kChildWind = 3,
        kChildCamera = 4,
        kChildPicture = 5,
        kChildVideo = 6,
        kChildText = 7,
        kChildModel = 8,
    };

    /// Icons of a folder shown as an emitter, when it names none of its own.
    static constexpr int kIconAnimated = 2;
    static constexpr int kIconAnimatedOpened = 3;
    static constexpr int kIconClosed = 0;
    static constexpr int kIconOpened = 1;

    CFolder();
    ~CFolder() override;

    /// Reads the folder record, and every child record below it; the record has no writing form, and a
    /// writing stream is left untouched. A child of a type the record cannot name, or a child count that is
    /// negative or larger than the rest of the stream, damages the stream and ends the folder.
    void Serialize(CKyrelStream& stream, bool skip_bodies) override;
    bool IsFolder() const override { return true; }
    int GetIcon() const override;
    int GetIconOpened() const override;

    /// The item's defaults, and no children.
    void Clear();
    int GetChildCount() const { return static_cast<int>(children.size()); }
    /// Child `index`, or null.
    CItem* GetChild(int index) const;
    /// The index of `item` among the children, or -1.
    int GetItemIndex(const CItem* item) const;
    /// The sibling after `item` in its folder; null when it is the last, or not in its folder.
    static CItem* GetNextItem(const CItem* item);
    /// Inserts `item` at `index` (-1, or any index outside 0..count, appends) and answers the index used.
    int AddItem(std::unique_ptr<CItem> item, int index);
    /// Deletes child `index`; nothing outside the children.
    void DeleteItem(int index);
    /// Takes child `index` out of the folder and hands it over; null outside the children.
    std::unique_ptr<CItem> DeleteItemButSaveIt(int index);
    /// Swap child `index` with the one before (`ToUp`) or after it (`ToDown`); false when there is none.
    bool ToUp(int index);
    bool ToDown(int index);
    /// Swaps children `index` and `index + 1`; nothing unless both exist.
    void Exchange(int index);
    void SetAnimation(bool on) { animated = on; }
    /// Some template below the folder, at any depth, is 3-D or marked so.
    bool Is3d();

    /// Appends every item below the folder whose icon is at least `minimum`, with its icon; every other item
    /// forgets its icon.
    void CollectIconToList(std::vector<CItem*>& items, std::vector<int>& icons, int minimum);
    /// Moves every icon below the folder by `delta`; items without an icon keep none.
    void OffsetIconIndex(int delta);

    /// A walk over the items below the folder in pre-order, with one cursor for the whole library: the
    /// templates, or every item that is not a folder. Each answers null at the end.
    CParticleSystemLib* GetFirstParticleSystem();
    CParticleSystemLib* GetNextParticleSystem();
    CItem* GetFirstObject();
    CItem* GetNextObject();
    /// Prepares the shapes of every template below the folder.
    void PrepareEmiter();

    uint32_t folder_version = kCurrentVersion;
    std::vector<std::unique_ptr<CItem>> children;
    bool animated = false;
    bool second_flag = false;

private:
    void ReadRecord(CKyrelStream& stream, bool skip_bodies);
    /// Moves the walk's cursor one item on in pre-order below this folder; null at the end.
    CItem* StepWalk(CItem* at);
    /// Every item below the folder, in pre-order.
    std::vector<CItem*> Descendants() const;

    static CItem* next;
};

/// A new, empty item of a folder's child type; null for a byte that names none.
std::unique_ptr<CItem> CreateFolderChild(uint8_t type);

}  // namespace Quenvaro
