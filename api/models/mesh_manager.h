#pragma once

#include <memory>

#include "resources/record_list.h"

namespace Quenvaro {

class CMeshListLib;

/// The meshes of an effect file, as lists that particle types refer to by ID.
class CMeshManager : public CManager {
public:
    std::unique_ptr<CListLib> CreateObject() override;

    /// For a list that refers into a manager, the managed list with its ID (the cached index tried first);
    /// otherwise the first managed list holding the same files. Null when there is none.
    CMeshListLib* GetMeshList(CMeshListLib* list);
    /// Managed list `index`, or null.
    CMeshListLib* GetMeshListByIndex(int index);
};

}  // namespace Quenvaro
