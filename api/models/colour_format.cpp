/*
 * Keeps the editable description of vertex-colour blends, and copies, compares, normalises and
 * stores it. Correction reduces a blend to the layers that count, so that an equality test can
 * recognise blends that draw alike. The list does the same work entry by entry and owns each blend
 * separately, so copies are deep. The Serialize methods both load and store, which makes the order
 * of their Transfer arguments the record layout.
 */
#include "models/colour_format.h"

#include <utility>

#include "foundation/stream.h"
#include "models/colour_blend_tables.h"

namespace Quenvaro {

bool MESH_COLOR_BLEND::operator==(const MESH_COLOR_BLEND& other) const {
    return on == other.on && colour_set == other.colour_set && rgb_operation == other.rgb_operation &&
           rgb_parameter == other.rgb_parameter && alpha_operation == other.alpha_operation &&
           alpha_parameter == other.alpha_parameter;
}

void MESH_COLOR_BLEND::Serialize(CKyrelStream& stream) {
    // Six four-byte integers and a one-byte flag make the 25 bytes of kRecordSize. A field added
    // here has to be counted there, since loading checks the layer count against it.
    stream.Transfer(version, on, colour_set, rgb_operation, rgb_parameter, alpha_operation, alpha_parameter);
    version = 0;
}

MESH_FORMAT_COLOR& MESH_FORMAT_COLOR::operator=(const MESH_FORMAT_COLOR& other) {
    if (this != &other) {
        layers = other.layers;
        red_on = other.red_on;
        green_on = other.green_on;
        blue_on = other.blue_on;
        alpha_on = other.alpha_on;
        maximum_grey = other.maximum_grey;
        particle_tint = other.particle_tint;
    }
    return *this;
}

bool MESH_FORMAT_COLOR::operator==(const MESH_FORMAT_COLOR& other) const {
    return layers == other.layers && red_on == other.red_on && green_on == other.green_on && blue_on == other.blue_on &&
           alpha_on == other.alpha_on && maximum_grey == other.maximum_grey && particle_tint == other.particle_tint;
}

// Goes through operator=, so the version survives. The shrink then asks for the layers' memory
// back.
void MESH_FORMAT_COLOR::Clear() {
    *this = MESH_FORMAT_COLOR();
    layers.shrink_to_fit();
}

void MESH_FORMAT_COLOR::Correction(const MESH_FORMAT_COLOR* source) {
    // Clear would wipe the source before it was read, so a blend corrected in place works from a
    // copy. The copy has another address, so the call nests only once.
    if (source == this) {
        const MESH_FORMAT_COLOR copy(*this);
        Correction(&copy);
        return;
    }
    Clear();
    if (source == nullptr) {
        return;
    }
    // Layers off, add, multiply become replace, multiply: the off layer goes and the first one
    // left changes its operations but keeps its parameters.
    for (const MESH_COLOR_BLEND& layer : source->layers) {
        if (layer.on) {
            layers.push_back(layer);
        }
    }
    // Returns before the switches are copied, so all blends with no layer on compare equal
    // whatever their switches say.
    if (layers.empty()) {
        return;
    }
    // Whatever the first drawn layer meets is nothing, so it always replaces.
    layers.front().rgb_operation = kColourReplace;
    layers.front().alpha_operation = kColourReplace;
    red_on = source->red_on;
    green_on = source->green_on;
    blue_on = source->blue_on;
    alpha_on = source->alpha_on;
    maximum_grey = source->maximum_grey;
    particle_tint = source->particle_tint;
}

// The pointer holds only until the layers next change; another Add may move them.
MESH_COLOR_BLEND* MESH_FORMAT_COLOR::Add() {
    layers.emplace_back();
    return &layers.back();
}

void MESH_FORMAT_COLOR::Delete(int i) {
    if (i >= 0 && i < GetLayerCount()) {
        layers.erase(layers.begin() + i);
    }
}

void MESH_FORMAT_COLOR::Exchange(int i, int j) {
    if (i >= 0 && i < GetLayerCount() && j >= 0 && j < GetLayerCount()) {
        std::swap(layers[static_cast<size_t>(i)], layers[static_cast<size_t>(j)]);
    }
}

void MESH_FORMAT_COLOR::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
    }
    int count = GetLayerCount();
    stream.Transfer(version, count);
    if (stream.IsLoading()) {
        // A refused count is taken as 0, and the switches are still transferred after it.
        if (!stream.CanHold(count, MESH_COLOR_BLEND::kRecordSize)) {
            count = 0;
        }
        layers.resize(static_cast<size_t>(count));
    }
    for (MESH_COLOR_BLEND& layer : layers) {
        layer.Serialize(stream);
    }
    // These five one-byte switches plus the version and the count make the 13 bytes of
    // kEmptyRecordSize. On loading, alpha_on keeps the true that Clear gave it.
    stream.Transfer(red_on, green_on, blue_on, maximum_grey, particle_tint);
}

MESH_FORMAT_COLOR_LIST& MESH_FORMAT_COLOR_LIST::operator=(const MESH_FORMAT_COLOR_LIST& other) {
    if (this != &other) {
        // The copy is completed before it replaces the entries, so an allocation that throws
        // leaves this list unchanged.
        std::vector<std::unique_ptr<MESH_FORMAT_COLOR>> copy;
        copy.reserve(other.entries.size());
        for (const auto& entry : other.entries) {
            copy.push_back(std::make_unique<MESH_FORMAT_COLOR>(*entry));
        }
        entries = std::move(copy);
    }
    return *this;
}

bool MESH_FORMAT_COLOR_LIST::operator==(const MESH_FORMAT_COLOR_LIST& other) const {
    if (entries.size() != other.entries.size()) {
        return false;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        // Compares the blends themselves, not the pointers to them.
        if (*entries[i] != *other.entries[i]) {
            return false;
        }
    }
    return true;
}

void MESH_FORMAT_COLOR_LIST::Clear() {
    entries.clear();
    entries.shrink_to_fit();
}

// GetPart(2) on an empty list adds three blends. A returned pointer stays valid while the list
// grows, because each blend has its own allocation, but not past Clear.
MESH_FORMAT_COLOR* MESH_FORMAT_COLOR_LIST::GetPart(int i) {
    if (i < 0) {
        return nullptr;
    }
    while (GetCount() <= i) {
        entries.push_back(std::make_unique<MESH_FORMAT_COLOR>());
    }
    return entries[static_cast<size_t>(i)].get();
}

void MESH_FORMAT_COLOR_LIST::Correction(const MESH_FORMAT_COLOR_LIST* source) {
    if (source == this) {
        const MESH_FORMAT_COLOR_LIST copy(*this);
        Correction(&copy);
        return;
    }
    Clear();
    if (source == nullptr) {
        return;
    }
    entries.reserve(source->entries.size());
    for (const auto& entry : source->entries) {
        // A blend with no layer on still gets an entry, so index i means the same material part in
        // both lists.
        auto corrected = std::make_unique<MESH_FORMAT_COLOR>();
        corrected->Correction(entry.get());
        entries.push_back(std::move(corrected));
    }
}

void MESH_FORMAT_COLOR_LIST::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
    }
    int count = GetCount();
    stream.Transfer(count);
    if (stream.IsLoading()) {
        // The size of a blend without layers is the least an entry can take, so it bounds the
        // count before memory is reserved.
        if (!stream.CanHold(count, MESH_FORMAT_COLOR::kEmptyRecordSize)) {
            return;
        }
        entries.reserve(static_cast<size_t>(count));
        // Stops once the stream reports damage, so the list can end up shorter than the stored
        // count.
        for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
            entries.push_back(std::make_unique<MESH_FORMAT_COLOR>());
            entries.back()->Serialize(stream);
        }
        return;
    }
    for (const auto& entry : entries) {
        entry->Serialize(stream);
    }
}

}  // namespace Quenvaro
