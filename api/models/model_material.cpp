/*
 * Stores, reads and compares model materials through four nested levels: a material's slots hold
 * texture arrays, these hold textures, and these hold the single texture records. Each `Serialize`
 * handles its own fields and count, then calls the level below, so the order of the transfers is
 * the stored layout. On loading, a level drops its old contents and has the stream confirm a count
 * before it creates that many elements. Comparison descends the same levels and ends at the fields
 * of the single records.
 */
#include "models/model_material.h"

#include "foundation/stream.h"

namespace Quenvaro {

namespace {

void TransferPair(CKyrelStream& stream, CPointVector& value) {
    stream.Transfer(value.x, value.y);
}

void TransferTriple(CKyrelStream& stream, CPointVector3& value) {
    stream.Transfer(value.x, value.y, value.z);
}

}  // namespace

void MESH_TEXTURE_INFO::Serialize(CKyrelStream& stream) {
    stream.Transfer(version, first_text, second_text, ignored_value, factor, first_values[0], first_values[1],
                    first_values[2], flags[0], flags[1]);
    // Model records keep version 0 in memory whatever they were stored with.
    version = 0;
    TransferPair(stream, first_pair);
    TransferTriple(stream, first_triple);
    TransferPair(stream, second_pair);
    TransferTriple(stream, second_triple);
    TransferTriple(stream, third_triple);
    stream.Transfer(trailing_value, third_text);
    for (int& value : last_values) {
        stream.Transfer(value);
    }
}

// The floats are compared exactly, so even a tiny difference in `factor` makes two materials
// unequal.
bool MESH_TEXTURE_INFO::operator==(const MESH_TEXTURE_INFO& other) const {
    return first_text == other.first_text && second_text == other.second_text && factor == other.factor &&
           first_values == other.first_values && flags == other.flags && first_pair == other.first_pair &&
           first_triple == other.first_triple && second_pair == other.second_pair &&
           second_triple == other.second_triple && third_triple == other.third_triple &&
           trailing_value == other.trailing_value && third_text == other.third_text && last_values == other.last_values;
}

void MESH_TEXTURE::Serialize(CKyrelStream& stream) {
    int count = static_cast<int>(infos.size());
    if (stream.IsLoading()) {
        Clear();
        count = 0;
    }
    stream.Transfer(version, count);
    version = 0;
    if (stream.IsLoading()) {
        // The count is checked before the resize, so a damaged one cannot trigger a huge
        // allocation. The smallest record adds up to 109 bytes, so a count of 10 needs at least
        // 1090 bytes. A refused count leaves the list empty.
        if (!stream.CanHold(count, MESH_TEXTURE_INFO::kSmallestRecordSize)) {
            return;
        }
        infos.resize(count);
    }
    for (MESH_TEXTURE_INFO& info : infos) {
        info.Serialize(stream);
    }
}

void MESH_TEXTURE_ARRAY::Serialize(CKyrelStream& stream) {
    int count = static_cast<int>(textures.size());
    if (stream.IsLoading()) {
        Clear();
        count = 0;
    }
    stream.Transfer(version, count);
    version = 0;
    if (stream.IsLoading()) {
        if (!stream.CanHold(count, MESH_TEXTURE::kSmallestRecordSize)) {
            return;
        }
        textures.resize(count);
    }
    for (MESH_TEXTURE& texture : textures) {
        // The textures already exist after the resize, so those behind the damage stay as
        // constructed.
        if (stream.IsDamaged()) {
            return;
        }
        texture.Serialize(stream);
    }
}

void MESH_MATERIAL::Clear() {
    for (std::unique_ptr<MESH_TEXTURE_ARRAY>& slot : slots) {
        slot.reset();
    }
}

void MESH_MATERIAL::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        int slot_count = kSlotCount;
        stream.Transfer(version, name, slot_count);
        version = 0;
        for (std::unique_ptr<MESH_TEXTURE_ARRAY>& slot : slots) {
            bool present = slot != nullptr;
            stream.Transfer(present);
            if (present) {
                slot->Serialize(stream);
            }
        }
        return;
    }
    Clear();
    // The record's own slot count drives the loop, not `kSlotCount`. A record with 5 slots leaves
    // slots 5 to 16 empty; one with 19 has its slots 17 and 18 read but not kept.
    int slot_count = 0;
    stream.Transfer(version, name, slot_count);
    version = 0;
    // Each slot takes at least its presence flag.
    if (!stream.CanHold(slot_count, 1)) {
        return;
    }
    for (int i = 0; i < slot_count && !stream.IsDamaged(); ++i) {
        bool present = false;
        stream.Transfer(present);
        if (!present) {
            continue;
        }
        auto textures = std::make_unique<MESH_TEXTURE_ARRAY>();
        textures->Serialize(stream);
        // Slots past the last a material has are read, to reach the record behind them, and dropped.
        if (i < kSlotCount) {
            slots[i] = std::move(textures);
        }
    }
}

bool MESH_MATERIAL::operator==(const MESH_MATERIAL& other) const {
    for (int i = 0; i < kSlotCount; ++i) {
        const MESH_TEXTURE_ARRAY* mine = slots[i].get();
        const MESH_TEXTURE_ARRAY* theirs = other.slots[i].get();
        // Once this test has passed, both pointers are set or both are null, so testing `mine`
        // alone is enough before both are dereferenced.
        if ((mine == nullptr) != (theirs == nullptr)) {
            return false;
        }
        if (mine != nullptr && *mine != *theirs) {
            return false;
        }
    }
    return true;
}

}  // namespace Quenvaro
