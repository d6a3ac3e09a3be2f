#pragma once

#include <cstdint>

#include "foundation/kyrel_string.h"

namespace Quenvaro {

class CFolder;
class CKyrelStream;

/// Icons of the tree items, as `GetIcon` answers them.
enum ItemIcon : int {
    kIconNone = -1,
    kIconObstacle = 12,
    kIconWind = 13,
    kIconCamera = 14,
    kIconPicture = 15,
    kIconVideo = 16,
    kIconText = 17,
    kIconModel = 18,
};

/// What every node of an effect's tree is known by: its name and ID, and the version of its record.
///
/// An item's record is read by the most derived class's `Serialize`, which reads its parts in turn: this
/// header (`CItem::Serialize`), the common blocks (`CItem2::Serialize`, `CItem2::Serialize2`) and its own.
class CItem {
public:
    /// Stands in front of the header of every record but the oldest.
    static constexpr uint32_t kHeaderMarker = 0xFFFFFFFF;
    /// The least a stored header takes: an old one, with its version, an empty name and the flag.
    static constexpr uint64_t kSmallestHeaderSize = 4 + 1 + 1;

    CItem() = default;
    CItem(const CItem&) = delete;
    CItem& operator=(const CItem&) = delete;
    virtual ~CItem() = default;

    /// The item header: marker, header word, sub-version word, ID, block version, name and flag. A record that
    /// starts with any other word is an old one whose first word is the block version; it has no ID. The
    /// header word is 0 afterwards. `skip_bodies` is not used here (see the item block).
    virtual void Serialize(CKyrelStream& stream, bool skip_bodies);
    virtual bool IsFolder() const = 0;
    virtual bool IsParticleSystem() const { return false; }
    virtual bool IsObstacle() const { return false; }
    virtual bool IsWind() const { return false; }
    virtual bool IsCamera() const { return false; }
    virtual bool IsPicture() const { return false; }
    virtual bool IsVideo() const { return false; }
    virtual bool IsText() const { return false; }
    virtual bool IsModel() const { return false; }
    virtual bool IsGraphics() const { return false; }
    virtual int GetType() const { return -1; }
    virtual uint32_t GetID() const { return id; }
    virtual void SetID(uint32_t new_id) { id = new_id; }
    virtual int GetIcon() const { return kIconNone; }
    virtual int GetIconOpened() const { return GetIcon(); }
    virtual int GetLinkCount() const { return 0; }

    uint32_t header_word = 0;
    /// The version of the derived class's own record, as the header stores it.
    uint32_t block_version = 0;
    uint32_t sub_version = 0;
    CKyrelString name;
    uint32_t id = 0;
    /// The folder that holds the item; set by the folder, not stored, not owned.
    CFolder* parent = nullptr;
    bool header_flag = false;
};

}  // namespace Quenvaro
