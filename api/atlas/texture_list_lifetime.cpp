/*
 * Keeps the single texture list and the installed emitters, which may be set before or after the
 * list is made: a new list takes the stored pointer, and an existing one is updated.
 */
#include <memory>

#include "atlas/atlas_emitters.h"
#include "atlas/texture_list.h"

namespace Quenvaro {

namespace {

CAtlasEmitters* installed_emitters = nullptr;
std::unique_ptr<CTextureList> library_texture_list;

}  // namespace

void SetAtlasEmitters(CAtlasEmitters* emitters) {
    installed_emitters = emitters;
    if (library_texture_list) {
        library_texture_list->registry = emitters;
    }
}

CAtlasEmitters* GetAtlasEmitters() {
    return installed_emitters;
}

CTextureList& GetTextureList() {
    if (!library_texture_list) {
        library_texture_list = std::make_unique<CTextureList>();
        library_texture_list->registry = installed_emitters;
    }
    return *library_texture_list;
}

// The installed emitters stay set, so the next list starts with them.
void DestroyTextureList() {
    if (library_texture_list) {
        library_texture_list->Clear();
        library_texture_list.reset();
    }
}

}  // namespace Quenvaro
