/*
 * Finds, for a list that a particle type holds, the managed list that carries its meshes. A list
 * that refers into the manager is matched by ID, and the position found is remembered in the
 * caller's list; any other list is matched by content.
 */
#include "models/mesh_manager.h"

#include "models/mesh_list.h"

namespace Quenvaro {

std::unique_ptr<CListLib> CMeshManager::CreateObject() {
    return std::make_unique<CMeshListLib>();
}

CMeshListLib* CMeshManager::GetMeshList(CMeshListLib* list) {
    if (list == nullptr) {
        return nullptr;
    }
    if (list->IsIntoManager()) {
        const int count = GetCount();
        const int cached = list->cached_index;
        // The remembered position is only a hint: the managed lists may have changed, so the ID
        // must still match.
        if (cached >= 0 && cached < count && lists[static_cast<size_t>(cached)]->id == list->id) {
            return dynamic_cast<CMeshListLib*>(lists[static_cast<size_t>(cached)].get());
        }
        for (int i = 0; i < count; ++i) {
            if (lists[static_cast<size_t>(i)]->id == list->id) {
                list->cached_index = i;
                return dynamic_cast<CMeshListLib*>(lists[static_cast<size_t>(i)].get());
            }
        }
        return nullptr;
    }
    for (const std::unique_ptr<CListLib>& managed : lists) {
        if (*managed == *list) {
            return dynamic_cast<CMeshListLib*>(managed.get());
        }
    }
    return nullptr;
}

CMeshListLib* CMeshManager::GetMeshListByIndex(int index) {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return dynamic_cast<CMeshListLib*>(lists[static_cast<size_t>(index)].get());
}

}  // namespace Quenvaro
