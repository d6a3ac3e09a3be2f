/*
 * Stores, copies, edits and sorts an item's table of detail levels, each a distance with its
 * variants, where a variant may own a template. Reading runs from the table down through levels to
 * variants and on into an own template's record, which can hold a table again. Own templates are
 * made, copied and released through the installed makers, so those must be in place before a
 * template is read and stay while one is held. Sorting fills a separate list of level indices and
 * leaves the table's order alone.
 */
#include "items/level_of_detail.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/stream.h"
#include "items/common_block.h"
#include "items/item_part_makers.h"

namespace Quenvaro {

namespace {

// How deep the own templates being read are nested in each other.
int template_nesting = 0;

// Counts one nested read for as long as the object lives, so early returns restore the depth too.
// The limit is inclusive: the 256th nested template is still read, the 257th is refused, which
// bounds the recursion a file can cause.
class NestingLevel {
public:
    NestingLevel() { ++template_nesting; }
    ~NestingLevel() { --template_nesting; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    bool TooDeep() const { return template_nesting > LOD_VARIANT::kMaxTemplateNesting; }
};

// The current index after the element at `removed` has gone from a list now `count` long.
int CurrentAfterRemoval(int removed, int count) {
    // The element after the removed one has moved into its place. Removing 1 of three gives min(1,
    // 1) = 1, the follower; removing 2 gives min(2, 1) = 1, the new last.
    return count == 0 ? -1 : std::min(removed, count - 1);
}

}  // namespace

// The reference passes over without touching the count, and the source's destructor then finds
// null. Being noexcept lets a growing vector move its variants instead of deep copying their
// templates.
LOD_VARIANT::LOD_VARIANT(LOD_VARIANT&& source) noexcept
    : version(source.version),
      refers_to_child(source.refers_to_child),
      fade_time(source.fade_time),
      template_id(source.template_id),
      own_template(std::exchange(source.own_template, nullptr)) {}

LOD_VARIANT& LOD_VARIANT::operator=(const LOD_VARIANT& source) {
    if (this == &source) {
        return *this;
    }
    // The version is left out of the copy, whereas a move takes the source's.
    Clear();
    refers_to_child = source.refers_to_child;
    fade_time = source.fade_time;
    template_id = source.template_id;
    if (source.own_template != nullptr) {
        // A template can only exist through the makers, so they are there to copy it.
        own_template = GetItemPartMakers().copy_template(*source.own_template);
    }
    return *this;
}

LOD_VARIANT& LOD_VARIANT::operator=(LOD_VARIANT&& source) noexcept {
    if (this != &source) {
        Clear();
        version = source.version;
        refers_to_child = source.refers_to_child;
        fade_time = source.fade_time;
        template_id = source.template_id;
        own_template = std::exchange(source.own_template, nullptr);
    }
    return *this;
}

void LOD_VARIANT::Clear() {
    if (own_template != nullptr) {
        // The member is already null when the release runs, so clearing twice releases once.
        GetItemPartMakers().release_template(std::exchange(own_template, nullptr));
    }
}

void LOD_VARIANT::Serialize(CKyrelStream& stream) {
    bool has_template = false;
    if (stream.IsLoading()) {
        Clear();
    }
    stream.Transfer(version, refers_to_child, fade_time, template_id, has_template);
    version = 0;
    if (stream.IsStoring() || !has_template) {
        return;
    }
    NestingLevel nesting;
    const ItemPartMakers& makers = GetItemPartMakers();
    if (nesting.TooDeep() || !makers.HasTemplates()) {
        stream.MarkDamaged();
        return;
    }
    // The new template comes with a count of 1, which is the reference this variant holds and
    // `Clear` gives back.
    own_template = makers.new_template();
    own_template->Serialize(stream, false);
}

// Null just lets go of the held template.
void LOD_VARIANT::SetSys(CItem2* level_template) {
    // Taking the template it already holds must not release it first.
    if (level_template != own_template) {
        Clear();
        own_template = level_template;
    }
    if (own_template != nullptr) {
        own_template->levels.Clear();
    }
}

void CLOD::Clear() {
    variants.clear();
    distance = kDefaultDistance;
    current = -1;
}

void CLOD::Serialize(CKyrelStream& stream) {
    int count = GetCount();
    if (stream.IsLoading()) {
        Clear();
        count = 0;
    }
    stream.Transfer(version, distance, count, current);
    // The count is tested before memory is taken, so a damaged one cannot ask for a huge table:
    // 100 variants need at least 1400 bytes in the stream.
    if (stream.IsLoading() && count != 0 && stream.CanHold(count, LOD_VARIANT::kSmallestRecordSize)) {
        variants.resize(static_cast<size_t>(count));
    }
    // Serves both directions: reading fills the variants just made, writing stores those held.
    // After a refused count there are none to visit.
    for (LOD_VARIANT& variant : variants) {
        variant.Serialize(stream);
    }
    version = 0;
}

LOD_VARIANT* CLOD::Add() {
    variants.emplace_back();
    return &variants.back();
}

void CLOD::Delete() {
    // The index is taken from the stream as it stands, so its range is tested here, before the
    // erase.
    if (current < 0 || current >= GetCount()) {
        return;
    }
    variants.erase(variants.begin() + current);
    current = CurrentAfterRemoval(current, GetCount());
}

CLODs& CLODs::operator=(const CLODs& source) {
    if (this != &source) {
        levels = source.levels;
        current = source.current;
        trailing_flag = source.trailing_flag;
        trailing_int = source.trailing_int;
        sorted.clear();
    }
    return *this;
}

void CLODs::Clear() {
    levels.clear();
    current = -1;
    sorted.clear();
}

void CLODs::Serialize(CKyrelStream& stream) {
    int count = GetCount();
    if (stream.IsLoading()) {
        Clear();
        count = 0;
    }
    stream.Transfer(version, count, current);
    if (stream.IsLoading() && count != 0 && stream.CanHold(count, CLOD::kSmallestRecordSize)) {
        levels.resize(static_cast<size_t>(count));
    }
    for (CLOD& level : levels) {
        level.Serialize(stream);
    }
    stream.Transfer(trailing_flag, trailing_int);
    version = 0;
}

// The new level is missing from the sorted order until `Sort` runs again, and the pointer holds
// only until the list next changes size.
CLOD* CLODs::Add() {
    levels.emplace_back();
    return &levels.back();
}

void CLODs::Delete() {
    if (current < 0 || current >= GetCount()) {
        return;
    }
    levels.erase(levels.begin() + current);
    current = CurrentAfterRemoval(current, GetCount());
    // Indices behind the removed level have shifted by one, so the old order no longer fits the
    // table.
    sorted.clear();
}

// Distances 300, 100 and 200 give the order 1, 2, 0.
int CLODs::Sort(bool skip_empty) {
    sorted.clear();
    for (int i = 0; i < GetCount(); ++i) {
        if (!skip_empty || !levels[static_cast<size_t>(i)].variants.empty()) {
            sorted.push_back(i);
        }
    }
    // Distances come from the file; one that is no number would break the order, so it goes last.
    auto before = [this](int a, int b) {
        const float da = levels[static_cast<size_t>(a)].distance;
        const float db = levels[static_cast<size_t>(b)].distance;
        if (std::isnan(da) || std::isnan(db)) {
            // A number comes before a NaN and two NaNs tie, which keeps the strict weak ordering
            // that `stable_sort` requires.
            return !std::isnan(da) && std::isnan(db);
        }
        return da < db;
    };
    std::stable_sort(sorted.begin(), sorted.end(), before);
    return GetSortedCount();
}

// Turns a table index into a place in the order: with the order 1, 2, 0 and current 0 the answer
// is 2. It is -1 too when `Sort` has not run or left the current level out as empty.
int CLODs::GetSortedCurrentLevel() const {
    const auto at = std::find(sorted.begin(), sorted.end(), current);
    return at == sorted.end() ? -1 : static_cast<int>(at - sorted.begin());
}

}  // namespace Quenvaro
