/*
 * Keeps one set of makers for the whole program, all null until installed, replaced whole and read
 * by reference.
 */
#include "items/item_part_makers.h"

namespace Quenvaro {

namespace {

ItemPartMakers& InstalledMakers() {
    static ItemPartMakers makers;
    return makers;
}

}  // namespace

void SetItemPartMakers(const ItemPartMakers& makers) {
    InstalledMakers() = makers;
}

const ItemPartMakers& GetItemPartMakers() {
    return InstalledMakers();
}

}  // namespace Quenvaro
