#include "models/mesh_file_record.h"

#include <utility>

#include "models/model.h"
#include "resources/record_list.h"

namespace Quenvaro {

FilerMesh::FilerMesh(CListLib* owner) : owner_list(owner) {}

FilerMesh::~FilerMesh() {
    ClearMeshData();
}

FilerMesh* FilerMesh::OwnerEntry(int index) const {
    if (owner_list == nullptr || index < 0 || index >= owner_list->GetOwnCount()) {
        return nullptr;
    }
    return dynamic_cast<FilerMesh*>(owner_list->records[static_cast<size_t>(index)].get());
}

int FilerMesh::IndexInOwner(const FilerMesh* entry) const {
    if (owner_list == nullptr || entry == nullptr) {
        return -1;
    }
    for (int i = 0; i < owner_list->GetOwnCount(); ++i) {
        if (owner_list->records[static_cast<size_t>(i)].get() == entry) {
            return i;
        }
    }
    return -1;
}

void FilerMesh::SetModel(std::unique_ptr<MESH_MODEL> new_model) {
    ClearMeshData();
    owned_model_ = std::move(new_model);
    model = owned_model_.get();
}

void FilerMesh::HandOverModel(FilerMesh* heir) {
    // The heir keeps its own record and frame: it shows what it showed before, now from a model of its own.
    heir->owned_model_ = std::move(owned_model_);
    heir->model = model;
    heir->link = nullptr;
    if (heir->data.empty()) {
        heir->data = std::move(data);
        data.clear();
    }
    model = nullptr;
}

void FilerMesh::ClearMeshData() {
    if (link == nullptr && owner_list != nullptr) {
        FilerMesh* heir = nullptr;
        for (int i = 0; i < owner_list->GetOwnCount(); ++i) {
            FilerMesh* entry = OwnerEntry(i);
            if (entry == nullptr || entry == this || entry->link != this) {
                continue;
            }
            if (heir == nullptr) {
                heir = entry;
                HandOverModel(heir);
            } else {
                entry->link = heir;
            }
        }
    }
    owned_model_.reset();
    model = nullptr;
    link = nullptr;
    frame_index = -1;
}

void FilerMesh::Clear() {
    Filer::Clear();
    ClearMeshData();
}

void FilerMesh::Move(FilerMesh* other) {
    // Onto its own lender an entry has nothing to hand over: the lender holds the model already.
    if (other == nullptr || other == this || other == link) {
        return;
    }
    std::vector<unsigned char> bytes = std::move(data);
    data.clear();
    std::unique_ptr<MESH_MODEL> taken = std::move(owned_model_);
    MESH_MODEL* shown = model;
    FilerMesh* shown_link = link;
    const int shown_frame = frame_index;
    model = nullptr;
    link = nullptr;
    frame_index = -1;

    other->Filer::operator=(*this);
    other->ClearMeshData();
    other->data = std::move(bytes);
    other->mesh_version = mesh_version;
    other->frame_index = shown_frame;
    if (shown_link == nullptr) {
        other->owned_model_ = std::move(taken);
        other->model = shown;
        RelinkBorrowers(other);
    } else if (owner_list != nullptr && other->owner_list == owner_list) {
        other->link = shown_link;
        other->model = shown;
    } else if (shown != nullptr) {
        // A borrowed model is handed on only within its list, so an entry of another list gets a copy.
        other->owned_model_ = std::make_unique<MESH_MODEL>(*shown);
        other->model = other->owned_model_.get();
    }
    Filer::Clear();
}

void FilerMesh::RelinkBorrowers(FilerMesh* new_owner) {
    if (owner_list == nullptr) {
        return;
    }
    // Only the list's own entries hand a model on when they go, so borrowers follow an owner of their list; an
    // owner in another list leaves them a copy of their own instead, which the first of them holds.
    const bool same_list = new_owner->owner_list == owner_list;
    FilerMesh* heir = same_list ? new_owner : nullptr;
    for (int i = 0; i < owner_list->GetOwnCount(); ++i) {
        FilerMesh* entry = OwnerEntry(i);
        if (entry == nullptr || entry == new_owner || entry->link != this) {
            continue;
        }
        if (heir == nullptr) {
            entry->link = nullptr;
            entry->owned_model_ =
                new_owner->model != nullptr ? std::make_unique<MESH_MODEL>(*new_owner->model) : nullptr;
            entry->model = entry->owned_model_.get();
            heir = entry;
            continue;
        }
        entry->link = heir;
        entry->model = heir->model;
    }
}

FilerMesh& FilerMesh::operator=(const FilerMesh& source) {
    if (this == &source) {
        return *this;
    }
    // Entries borrowing this one's model keep it: it passes to the first of them rather than being freed.
    ClearMeshData();
    Filer::operator=(source);
    ClearMeshData();
    mesh_version = source.mesh_version;
    frame_index = source.frame_index;
    if (source.link == nullptr) {
        if (source.model != nullptr) {
            owned_model_ = std::make_unique<MESH_MODEL>(*source.model);
            model = owned_model_.get();
        }
        return *this;
    }
    // Lists are copied entry by entry in order: the entry lent from in the source's list has its copy at the
    // same place in this one.
    for (int i = 0; source.owner_list != nullptr && i < source.owner_list->GetOwnCount(); ++i) {
        const FilerMesh* entry = source.OwnerEntry(i);
        if (entry != nullptr && entry->link == nullptr && entry->model == source.model) {
            FilerMesh* lender = OwnerEntry(i);
            if (lender != nullptr && lender != this && lender->link == nullptr) {
                link = lender;
                model = lender->model;
            }
            break;
        }
    }
    return *this;
}

void FilerMesh::SetLink(FilerMesh* entry, int frame) {
    Clear();
    // A link always names the entry that owns the model.
    if (entry != nullptr && entry->link != nullptr) {
        entry = entry->link;
    }
    // Only an entry of the same list hands its model on to this one when it goes.
    if (entry == nullptr || entry == this || owner_list == nullptr || entry->owner_list != owner_list) {
        return;
    }
    link = entry;
    model = entry->model;
    frame_index = frame;
}

void FilerMesh::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        Filer::Serialize(stream);
        bool owns_slot = link == nullptr;
        stream.Transfer(mesh_version, owns_slot);
        if (owns_slot) {
            bool has_model = model != nullptr;
            stream.Transfer(has_model);
            if (model != nullptr) {
                model->Serialize(stream);
            }
        } else {
            int linked = IndexInOwner(link);
            stream.Transfer(linked);
        }
        stream.Transfer(frame_index);
        mesh_version = 0;
        return;
    }

    // The entries before this one are those already read; an entry read on its own counts the whole list.
    const int own_index = IndexInOwner(this);
    const int earlier = own_index >= 0 ? own_index : (owner_list != nullptr ? owner_list->GetOwnCount() : 0);
    Filer::Serialize(stream);
    ClearMeshData();
    bool owns_slot = true;
    stream.Transfer(mesh_version, owns_slot);
    if (owns_slot) {
        bool has_model = false;
        stream.Transfer(has_model);
        if (has_model) {
            owned_model_ = std::make_unique<MESH_MODEL>();
            owned_model_->Serialize(stream);
            model = owned_model_.get();
        }
    } else {
        int linked = -1;
        stream.Transfer(linked);
        // An index that names no earlier entry leaves the entry without a model; one that names an entry
        // which itself borrows is followed to the owner, so that every link names an owner.
        FilerMesh* lender = linked < earlier ? OwnerEntry(linked) : nullptr;
        if (lender != nullptr && lender->link != nullptr) {
            lender = lender->link;
        }
        if (lender != nullptr && lender != this) {
            link = lender;
            model = lender->model;
        }
    }
    stream.Transfer(frame_index);
    // A mesh entry keeps only its model.
    std::vector<unsigned char>().swap(data);
    mesh_version = 0;
}

}  // namespace Quenvaro
