/*
 * Holds the built-in tables of blending modes, texture addressing modes and texture filters, each
 * filled by its constructor when its shared instance is first asked for. Blendings are looked up
 * by position with a fallback, while addressing modes and filters are searched by ID and answer -1
 * when it is absent.
 */
#include "materials/render_state_names.h"

#include <array>

#include "foundation/stream.h"

namespace Quenvaro {

namespace {

struct StandardBlend {
    const char* name;
    int mode;
    bool blended;
    bool uses_alpha;
};

// A row's position must equal its mode, because layers store the position and `Entry` indexes with
// it.
constexpr std::array<StandardBlend, kBlendingCount> kStandardBlends{{
    {"Normal", kBlendNormal, true, true},
    {"Add", kBlendAdd, true, false},
    {"Opacity", kBlendOpacity, false, false},
    {"Mask", kBlendMask, false, true},
}};

constexpr std::array<const char*, 4> kAddressNames{"Wrap", "Mirror", "Clamp", "Border"};
constexpr std::array<const char*, 6> kFilterNames{"NONE",        "POINT",         "LINEAR",
                                                  "ANISOTROPIC", "PYRAMIDALQUAD", "GAUSSIANQUAD"};

}  // namespace

Blending& Blending::GetInstance() {
    static Blending instance;
    return instance;
}

Blending::Blending() {
    CreateStandardBlending();
}

void Blending::CreateStandardBlending() {
    // Emptying first keeps a repeated call from appending a second set; it also destroys the old
    // entries, so references obtained from `Entry` end here.
    Clear();
    for (const StandardBlend& standard : kStandardBlends) {
        auto entry = std::make_unique<BLEND_DATA>();
        entry->name = standard.name;
        entry->number = standard.mode;
        entry->mode = standard.mode;
        entry->blended = standard.blended;
        entry->uses_alpha = standard.uses_alpha;
        entries_.push_back(std::move(entry));
    }
}

const BLEND_DATA& Blending::Entry(int index) const {
    // Layers ask for their mode wherever they are drawn, so a table left empty by `Clear` still answers, with
    // what a new entry holds.
    static const BLEND_DATA kNewEntry;
    if (entries_.empty()) {
        return kNewEntry;
    }
    // An index of -1 or 4 in the standard table therefore answers entry 0, "Normal".
    if (index < 0 || index >= GetCount()) {
        index = kBlendNormal;
    }
    return *entries_[static_cast<size_t>(index)];
}

Taddress& Taddress::GetInstance() {
    static Taddress instance;
    return instance;
}

Taddress::Taddress() {
    for (size_t i = 0; i < kAddressNames.size(); ++i) {
        // IDs equal positions here, so "Clamp" has ID 2.
        ids_.push_back(static_cast<int>(i));
        names_.emplace_back(kAddressNames[i]);
    }
}

// Check for -1 before passing the result to `GetId` or `GetName`, whose range check throws on it.
int Taddress::Find(int id) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (ids_[static_cast<size_t>(i)] == id) {
            return i;
        }
    }
    return -1;
}

void FILTER_DATA::Serialize(CKyrelStream& stream) {
    // The name goes between the two words, unlike in the declaration; reading and writing share
    // this order.
    stream.Transfer(first_word, name, second_word, id);
}

Tfilter& Tfilter::GetInstance() {
    static Tfilter instance;
    return instance;
}

Tfilter::Tfilter() {
    for (size_t i = 0; i < kFilterNames.size(); ++i) {
        FILTER_DATA entry;
        // The second word repeats the ID, while the first stays 0.
        entry.second_word = static_cast<int>(i);
        entry.id = static_cast<int>(i);
        entry.name = kFilterNames[i];
        entries_.push_back(std::move(entry));
    }
}

int Tfilter::Find(int id) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (entries_[static_cast<size_t>(i)].id == id) {
            return i;
        }
    }
    return -1;
}

}  // namespace Quenvaro
