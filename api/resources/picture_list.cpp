/*
 * Copies, stores and resolves lists of pictures that either own their records or share those of a
 * managed list by ID. Reading empties the list first and then takes state, ID, count and records
 * in the order they were written. Copying and storing act on the list's own records, while the
 * size and alpha queries follow the reference through the manager.
 */
#include "resources/picture_list.h"

namespace Quenvaro {

CPictureListLib& CPictureListLib::operator=(const CPictureListLib& source) {
    if (this == &source) {
        return *this;
    }
    records.clear();
    frame_coordinates.clear();
    width = 0;
    height = 0;
    id = kOwnList;
    // The target has lost its records by now, so taking the ID alone turns it into a reference.
    // Its manager pointer is left as it was.
    if (source.IsIntoManager()) {
        id = source.id;
        current = source.current;
        return *this;
    }
    current = source.current;
    for (const std::unique_ptr<Filer>& record : source.records) {
        std::unique_ptr<Filer> copy = CreateFiler(this);
        *copy = *record;
        records.push_back(std::move(copy));
    }
    frame_coordinates = source.frame_coordinates;
    width = source.width;
    height = source.height;
    return *this;
}

void CPictureListLib::Clear() {
    CListLib::Clear();
    frame_coordinates.clear();
    width = 0;
    height = 0;
}

void CPictureListLib::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        // A reference stores the count 0, and an ID with no records behind it is what makes it a
        // reference again on reading.
        int count = GetOwnCount();
        stream.Transfer(state, id, count);
        for (const std::unique_ptr<Filer>& record : records) {
            record->Serialize(stream);
        }
        return;
    }
    Clear();
    int count = 0;
    stream.Transfer(state, id, count);
    if (count != 0) {
        if (!stream.CanHold(count, Filer::kSmallestRecordSize)) {
            return;
        }
        current = 0;
        for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
            records.push_back(CreateFiler(this));
            records.back()->Serialize(stream);
        }
    }
    // A current index of 0 lets a reference answer `GetFiler(-1)` with the first record of the
    // managed list. An own, empty list keeps the -1 set by `Clear`.
    if (IsIntoManager()) {
        current = 0;
    }
}

std::unique_ptr<Filer> CPictureListLib::CreateFiler(CListLib*) {
    return std::make_unique<Filer>();
}

void CPictureListLib::SerializeAPI(CKyrelStream& stream) {
    Serialize(stream);
    // The first record decides for the whole list whether rectangles follow.
    if (stream.IsStoring() || IsIntoManager() || records.empty() || !records.front()->data.empty()) {
        return;
    }
    // This makes 24 bytes, so 3 records need 72. If they do not fit, the rectangles stay empty, as
    // `Serialize` left them.
    constexpr uint64_t kStoredRectangleSize = 4 * 4 + 2 * 4;
    if (!stream.CanHold(GetOwnCount(), kStoredRectangleSize)) {
        return;
    }
    frame_coordinates.assign(records.size(), CTextureFloat{});
    for (CTextureFloat& rectangle : frame_coordinates) {
        rectangle.Serialize(stream);
    }
}

void CPictureListLib::GetSize(int& picture_width, int& picture_height) {
    // A list resolves into a picture manager; should it be pointed elsewhere, it answers for itself.
    const CPictureListLib* list = dynamic_cast<CPictureListLib*>(GetThis());
    if (list == nullptr) {
        list = this;
    }
    picture_width = list->width;
    picture_height = list->height;
}

bool CPictureListLib::IsAlpha() {
    for (const std::unique_ptr<Filer>& record : GetPictureArray()) {
        if (record->alpha > 0) {
            return true;
        }
    }
    return false;
}

void CPictureListLib::UnloadPicturesForAPI() {
    struct Identity {
        CRC checksum;
        CKyrelString name;
        CKyrelString path;
    };
    // The identities are copied out first because the records may sit in the manager, which is
    // forgotten next, or in `records`, which is cleared below.
    std::vector<Identity> identities;
    for (const std::unique_ptr<Filer>& record : GetPictureArray()) {
        identities.push_back({record->checksum, record->name, record->path});
    }
    manager = nullptr;
    if (identities.empty()) {
        return;
    }
    // This has to come before the new records are added: a list with records no longer counts as a
    // reference, and the old ID would stay.
    if (IsIntoManager()) {
        id = kOwnList;
    }
    records.clear();
    for (const Identity& identity : identities) {
        std::unique_ptr<Filer> record = CreateFiler(this);
        record->checksum = identity.checksum;
        record->name = identity.name;
        record->path = identity.path;
        records.push_back(std::move(record));
    }
}

std::unique_ptr<CListLib> CPictureManager::CreateObject() {
    return std::make_unique<CPictureListLib>();
}

CPictureListLib* CPictureManager::GetPictureList(unsigned int list_id) {
    return static_cast<CPictureListLib*>(GetList(list_id));
}

CPictureListLib* CPictureManager::GetPictureList(CPictureListLib* list) {
    for (const std::unique_ptr<CListLib>& managed : lists) {
        // The comparison resolves `list` through its own manager pointer. An empty list matches
        // the first empty managed one.
        if (*managed == *list) {
            return static_cast<CPictureListLib*>(managed.get());
        }
    }
    return nullptr;
}

CPictureListLib* CPictureManager::GetPictureListByIndex(int index) {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return static_cast<CPictureListLib*>(lists[index].get());
}

}  // namespace Quenvaro
