#pragma once

#include <cstdint>
#include <vector>

namespace Quenvaro {

class CItem2;
class CKyrelStream;

/// One variant of a level of detail: another child of the folder, known by its template's ID, or a template
/// of its own whose curves change those of the folder's children. The own template is held by its reference
/// count (templates stand above the items: `ItemPartMakers`).
struct LOD_VARIANT {
    static constexpr uint32_t kNoTemplateID = 0xFFFFFFFF;
    static constexpr float kDefaultFadeTime = 0.5f;
    /// Own templates hold level tables of their own, whose variants may own templates again; deeper than this
    /// a record is taken as damaged.
    static constexpr int kMaxTemplateNesting = 256;
    /// The least a stored variant takes.
    static constexpr uint64_t kSmallestRecordSize = 4 + 1 + 4 + 4 + 1;

    LOD_VARIANT() = default;
    LOD_VARIANT(const LOD_VARIANT& source) { *this = source; }
    LOD_VARIANT(LOD_VARIANT&& source) noexcept;
    /// Copies the settings; an own template is copied deep into a new one.
    LOD_VARIANT& operator=(const LOD_VARIANT& source);
    LOD_VARIANT& operator=(LOD_VARIANT&& source) noexcept;
    ~LOD_VARIANT() { Clear(); }

    /// Lets go of the own template.
    void Clear();
    /// Reading lets go of the own template first and reads a stored one with the item flag false; it marks the
    /// stream damaged when templates nest too deep or none can be made. Templates have no writer, so writing
    /// stores none. The version is 0 afterwards.
    void Serialize(CKyrelStream& stream);
    /// Takes `level_template` as the own template, without adding to its count, and clears its own level
    /// table.
    void SetSys(CItem2* level_template);

    int version = 0;
    bool refers_to_child = false;
    /// Seconds.
    float fade_time = kDefaultFadeTime;
    /// The template ID of the child a referring variant shows.
    uint32_t template_id = kNoTemplateID;
    CItem2* own_template = nullptr;
};

/// One level of detail: from which distance it shows, and its variants.
class CLOD {
public:
    static constexpr float kDefaultDistance = 100.0f;
    /// The least a stored level takes.
    static constexpr uint64_t kSmallestRecordSize = 4 + 4 + 4 + 4;

    CLOD() = default;
    CLOD(const CLOD&) = default;
    CLOD(CLOD&&) noexcept = default;
    CLOD& operator=(const CLOD&) = default;
    CLOD& operator=(CLOD&&) noexcept = default;
    virtual ~CLOD() = default;

    /// No variants, the default distance, no current variant.
    void Clear();
    /// Reading starts with `Clear`; a variant count that is negative or more than the stream holds marks the
    /// stream damaged. The version is 0 afterwards.
    void Serialize(CKyrelStream& stream);
    /// Appends a variant with the defaults and answers it.
    LOD_VARIANT* Add();
    /// Removes the current variant; nothing without one. The current variant is then the one after it, or the
    /// last.
    void Delete();
    int GetCount() const { return static_cast<int>(variants.size()); }

    int version = 0;
    float distance = kDefaultDistance;
    int current = -1;
    std::vector<LOD_VARIANT> variants;
};

/// The level-of-detail table of an item.
class CLODs {
public:
    CLODs() = default;
    /// A deep copy of the levels, the current level and the trailing values; not of the sorted order.
    CLODs(const CLODs& source) { *this = source; }
    CLODs& operator=(const CLODs& source);
    virtual ~CLODs() = default;

    /// No levels, no current level, no sorted order.
    void Clear();
    /// Reading starts with `Clear`; a level count that is negative or more than the stream holds marks the
    /// stream damaged. The version is 0 afterwards.
    void Serialize(CKyrelStream& stream);
    CLOD* Add();
    /// Removes the current level; nothing without one. The current level is then the one after it, or the last.
    void Delete();
    int GetCount() const { return static_cast<int>(levels.size()); }

    /// Orders the levels by ascending distance (table order among equal ones; a distance that is no number
    /// comes last), leaving out those without variants when `skip_empty`; answers how many are ordered.
    int Sort(bool skip_empty);
    /// Where the current level stands in the order, or -1.
    int GetSortedCurrentLevel() const;
    int GetSortedCount() const { return static_cast<int>(sorted.size()); }

    int version = 0;
    int current = -1;
    std::vector<CLOD> levels;
    /// Level indices by ascending distance, as `Sort` left them.
    std::vector<int> sorted;
    bool trailing_flag = false;
    int trailing_int = 0;
};

}  // namespace Quenvaro
