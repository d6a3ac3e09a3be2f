/*
 * Keeps one mesh entry per animation frame, whose models may be shared between entries, and
 * answers which entry a particle shows, which materials the models use and which compiled layout
 * matches a format. Entries that own a model slot stand for the models, and GetModelCount and
 * GetModel walk just those. The material table, the objects' material maps and the greatest
 * figures are derived from the models by RefreshModelsInfo. Loading takes the table from the
 * stream instead, tests it with IndicesFit, then recomputes the figures and drops layouts that do
 * not fit.
 */
#include "models/mesh_list.h"

#include <algorithm>

#include "foundation/numeric.h"
#include "foundation/random.h"
#include "foundation/stream.h"
#include "models/compiled_layout.h"
#include "models/mesh_file_record.h"
#include "models/model.h"

namespace Quenvaro {

namespace {

/// With the frames spread over the life, the last one ends this fraction of a frame after the life.
constexpr double kStretchOverrun = 0.01;
constexpr double kMillisecondsToSeconds = 0.001;

/// The greatest figures of the objects of one model.
struct ModelFigures {
    int part_values = 0;
    int uv_values = 0;
    int part_faces = 0;
};

// UV sets are measured whole by GetCount, the other sets by their largest render part. The maxima
// are independent, so part_values and part_faces may come from different render parts.
ModelFigures FiguresOf(const MESH_MODEL& model) {
    ModelFigures figures;
    for (const auto& object : model.objects) {
        for (int type = 0; type < kValueSetTypeCount; ++type) {
            for (const auto& set : object->sets[static_cast<size_t>(type)]) {
                if (type == kUvSetType) {
                    figures.uv_values = std::max(figures.uv_values, set->GetCount());
                    continue;
                }
                for (const MESH_RENDER_PART& render_part : set->GetRenderParts()) {
                    figures.part_values = std::max(figures.part_values, render_part.GetMapCount());
                    if (type == kVertexSetType) {
                        figures.part_faces = std::max(figures.part_faces, render_part.GetFaceCount());
                    }
                }
            }
        }
    }
    return figures;
}

/// Two layouts that one index may name in different parts: the same class compiled for the same request.
bool SameLayout(const MESH_COMPI& a, const MESH_COMPI& b) {
    return a.GetType() == b.GetType() && a.GetFormatOfCompilation() == b.GetFormatOfCompilation() &&
           a.colour_format == b.colour_format;
}

}  // namespace

// The pair holds indices rather than a pointer, so it can be resolved against a copied list too. A
// bad entry index and an entry without a model both end in null.
MESH_MATERIAL* MATERIAL_PTR::Get(CMeshListLib* list) const {
    if (list == nullptr) {
        return nullptr;
    }
    const FilerMesh* holder = list->GetEntry(entry);
    if (holder == nullptr || holder->model == nullptr) {
        return nullptr;
    }
    return holder->model->GetMaterial(material);
}

CMeshListLib::~CMeshListLib() {
    DeleteEntries();
}

void CMeshListLib::DeleteEntries() {
    // Links name earlier entries, so going from the back never leaves an entry borrowing from a freed one; each
    // entry leaves the array before it goes, so the others it may hand its model to are all still there.
    while (!records.empty()) {
        std::unique_ptr<Filer> last = std::move(records.back());
        records.pop_back();
        last.reset();
    }
}

// The entries are destroyed before the base Clear runs, so their back to front order does not
// depend on what the base does. The table and the figures describe the entries and go with them.
void CMeshListLib::Clear() {
    DeleteEntries();
    CListLib::Clear();
    material_table.clear();
    greatest_uv_set_count = 0;
    greatest_part_value_count = 0;
    greatest_uv_value_count = 0;
    greatest_part_face_count = 0;
}

bool CMeshListLib::Delete(int index) {
    if (index < 0 || index >= GetOwnCount()) {
        return false;
    }
    std::unique_ptr<Filer> removed = std::move(records[static_cast<size_t>(index)]);
    records.erase(records.begin() + index);
    // Destroyed once out of the list and with the rest of it whole, so that its model passes to a borrower.
    removed.reset();
    // With three entries and current 2, deleting one leaves current 1; deleting the sole entry
    // leaves -1.
    if (current >= GetOwnCount()) {
        current = GetOwnCount() - 1;
    }
    OnChanges();
    return true;
}

std::unique_ptr<Filer> CMeshListLib::CreateFiler(CListLib* owner) {
    return std::make_unique<FilerMesh>(owner);
}

CMeshListLib& CMeshListLib::operator=(const CMeshListLib& source) {
    if (this == &source) {
        return *this;
    }
    Clear();
    id = kOwnList;
    current = source.current;
    for (const std::unique_ptr<Filer>& record : source.records) {
        records.push_back(CreateFiler(this));
        auto* copy = static_cast<FilerMesh*>(records.back().get());
        if (const auto* entry = dynamic_cast<const FilerMesh*>(record.get())) {
            *copy = *entry;
        } else if (record != nullptr) {
            // A record that is not a mesh entry gives just its Filer part, and a null one leaves a
            // blank entry, so positions still match the source and the copied table stays valid.
            copy->Filer::operator=(*record);
        }
    }
    material_table = source.material_table;
    greatest_uv_set_count = source.greatest_uv_set_count;
    greatest_part_value_count = source.greatest_part_value_count;
    greatest_uv_value_count = source.greatest_uv_value_count;
    greatest_part_face_count = source.greatest_part_face_count;
    return *this;
}

FilerMesh* CMeshListLib::GetEntry(int index) const {
    if (index < 0 || index >= GetOwnCount()) {
        return nullptr;
    }
    return dynamic_cast<FilerMesh*>(records[static_cast<size_t>(index)].get());
}

// An owner is counted even while its model is null, so loops over the models still test each
// GetModel result.
int CMeshListLib::GetModelCount() const {
    int count = 0;
    for (int i = 0; i < GetOwnCount(); ++i) {
        const FilerMesh* entry = GetEntry(i);
        if (entry != nullptr && entry->OwnsModelSlot()) {
            ++count;
        }
    }
    return count;
}

// The countdown moves only on entries that own a slot: with entries owning, borrowing and owning,
// GetModel(1) passes entry 0 and returns the model of entry 2. A negative index never meets 0 and
// gives null.
MESH_MODEL* CMeshListLib::GetModel(int index) const {
    for (int i = 0; i < GetOwnCount(); ++i) {
        const FilerMesh* entry = GetEntry(i);
        if (entry != nullptr && entry->OwnsModelSlot() && index-- == 0) {
            return entry->model;
        }
    }
    return nullptr;
}

int CMeshListLib::GetFrameByModel(const MESH_MODEL* model) const {
    for (int i = 0; i < GetOwnCount(); ++i) {
        const FilerMesh* entry = GetEntry(i);
        if (entry != nullptr && entry->OwnsModelSlot() && entry->model == model) {
            return i;
        }
    }
    return -1;
}

MESH_MATERIAL* CMeshListLib::GetPart(int index) {
    if (index < 0 || index >= static_cast<int>(material_table.size())) {
        return nullptr;
    }
    return material_table[static_cast<size_t>(index)].Get(this);
}

// Chooses by share of the life when stretched, otherwise by speed, wrapping round after the last
// frame. With no frames it returns 0, which names no entry, so a caller with an empty list must
// still test for that.
int CMeshListLib::GetMeshFrame(unsigned long age, unsigned int life, int seed, int frame_count,
                               const MESH_ANIMATION& animation) {
    if (frame_count < 1) {
        return 0;
    }
    if (animation.stretch_over_life) {
        const float frame_length = static_cast<float>(life) / static_cast<float>(frame_count);
        // With a life of 1000 and 4 frames, a frame of 250 becomes 252.5, so age 1000 gives 3.96
        // and truncates to frame 3; without the overrun it would give 4, one too many.
        const double stretched = kStretchOverrun * frame_length + frame_length;
        // A life of 0 or an age past it lands on the last frame rather than past it.
        const int frame = TruncateToInt(static_cast<double>(age) / stretched);
        return std::clamp(frame, 0, frame_count - 1);
    }
    float speed = animation.speed_minimum;
    if (animation.speed_minimum != animation.speed_maximum) {
        // The particle's own draw, which leaves the generator as it was: a particle keeps its speed for life.
        const unsigned int saved = GetRndIndex();
        SetRndIndex(static_cast<unsigned int>(seed));
        speed = GetRndFloat(animation.speed_minimum, animation.speed_maximum);
        SetRndIndex(saved);
    }
    const int start = animation.random_start ? seed : 0;
    // Age is in milliseconds and speed in frames per second: age 1600 at speed 4 gives 6.4, so 6
    // frames played, and with 4 entries and no random start the remainder is frame 2.
    const int played = TruncateToInt(static_cast<float>(age) * speed * kMillisecondsToSeconds);
    // The sum is formed unsigned because a large seed plus the frames played could overflow an
    // int, which is undefined, while unsigned addition wraps. The remainder of a negative int is
    // not positive: -1 with 4 entries stays -1, and the next step makes it 3.
    const int frame =
        static_cast<int>(static_cast<unsigned int>(played) + static_cast<unsigned int>(start)) % frame_count;
    // A negative speed or seed counts back from the last frame.
    return frame < 0 ? frame + frame_count : frame;
}

// Searches first and compiles only on a miss, so a repeated request costs one search. A miss adds
// the layout to every part of every model, which is what lets one index serve them all.
int CMeshListLib::FindCompiFormat(const MESH_FORMAT* format, const MESH_FORMAT_COLOR* colour) {
    if (records.empty() || format == nullptr || colour == nullptr) {
        return -1;
    }
    // Every part holds its layouts in the same order, so the first part compilation there is answers for all.
    // (The first object of the first model is the one a list as authored has; any will do.)
    if (const MESH_PART_COMPI* reference = FirstPartCompilation()) {
        for (int i = 0; i < reference->GetCompiCount(); ++i) {
            const MESH_COMPI& layout = *reference->layouts[static_cast<size_t>(i)];
            if (layout.GetFormatOfCompilation() == *format && layout.colour_format == *colour) {
                return i;
            }
        }
    }
    int index = -1;
    for (int m = 0; m < GetModelCount(); ++m) {
        MESH_MODEL* model = GetModel(m);
        if (model == nullptr) {
            continue;
        }
        for (const auto& object : model->objects) {
            if (object->part_compilations.size() < object->parts.size()) {
                object->part_compilations.resize(object->parts.size());
            }
            for (int part = 0; part < object->GetPartCount(); ++part) {
                // Each call overwrites index; as the parts hold their layouts in one order, the
                // last result stands for all. It stays -1 when no model has parts.
                index =
                    object->part_compilations[static_cast<size_t>(part)].AddCompi(object.get(), part, format, colour);
            }
        }
    }
    return index;
}

const MESH_PART_COMPI* CMeshListLib::FirstPartCompilation() const {
    for (int m = 0; m < GetModelCount(); ++m) {
        const MESH_MODEL* model = GetModel(m);
        if (model == nullptr) {
            continue;
        }
        for (const auto& object : model->objects) {
            if (object->GetPartCount() > 0 && !object->part_compilations.empty()) {
                return &object->part_compilations.front();
            }
        }
    }
    return nullptr;
}

void CMeshListLib::RefreshFigures() {
    greatest_uv_set_count = 0;
    greatest_part_value_count = 0;
    greatest_uv_value_count = 0;
    greatest_part_face_count = 0;
    for (int m = 0; m < GetModelCount(); ++m) {
        const MESH_MODEL* model = GetModel(m);
        if (model == nullptr) {
            continue;
        }
        greatest_uv_set_count = std::max(greatest_uv_set_count, model->greatest_set_counts[kUvSetType]);
        const ModelFigures figures = FiguresOf(*model);
        greatest_part_value_count = std::max(greatest_part_value_count, figures.part_values);
        greatest_uv_value_count = std::max(greatest_uv_value_count, figures.uv_values);
        greatest_part_face_count = std::max(greatest_part_face_count, figures.part_faces);
    }
}

// Runs in two passes: the table is completed over all models first, since each object's map needs
// one slot per table row.
void CMeshListLib::RefreshModelsInfo() {
    material_table.clear();
    RefreshFigures();

    // The distinct materials of all models, each named by the first model that holds one equal to it.
    std::vector<const MESH_MATERIAL*> distinct;
    for (int m = 0; m < GetModelCount(); ++m) {
        const MESH_MODEL* model = GetModel(m);
        if (model == nullptr) {
            continue;
        }
        for (size_t i = 0; i < model->materials.size(); ++i) {
            const MESH_MATERIAL* material = model->materials[i].get();
            const bool known = std::any_of(distinct.begin(), distinct.end(),
                                           [material](const MESH_MATERIAL* other) { return *other == *material; });
            // distinct and material_table grow together, so row t of one is row t of the other,
            // and the second pass depends on this. Materials are compared by value: models holding
            // A, B and B, C give three rows, A and B from the first model and C from the second.
            if (!known) {
                distinct.push_back(material);
                material_table.push_back({GetFrameByModel(model), static_cast<int>(i)});
            }
        }
    }

    for (int m = 0; m < GetModelCount(); ++m) {
        MESH_MODEL* model = GetModel(m);
        if (model == nullptr) {
            continue;
        }
        for (const auto& object : model->objects) {
            // The map runs from table row to part number, with -1 for a material the object lacks.
            // With rows A, B, C, an object whose part 0 uses C and part 1 uses B gets -1, 1, 0.
            object->material_map.assign(distinct.size(), -1);
            for (int p = 0; p < object->GetPartCount(); ++p) {
                const MESH_MATERIAL* material = model->GetMaterial(object->parts[static_cast<size_t>(p)].material);
                if (material == nullptr) {
                    continue;
                }
                for (size_t t = 0; t < distinct.size(); ++t) {
                    if (*distinct[t] == *material) {
                        object->material_map[t] = p;
                        break;
                    }
                }
            }
        }
    }
}

// Table rows must resolve to a material, each entry's frame must exist in its model, and the maps
// must have one slot per table row. An entry without a model passes, having no frames to index,
// but a table row naming it does not.
bool CMeshListLib::IndicesFit() {
    for (const MATERIAL_PTR& pointer : material_table) {
        if (pointer.Get(this) == nullptr) {
            return false;
        }
    }
    for (int i = 0; i < GetOwnCount(); ++i) {
        const FilerMesh* entry = GetEntry(i);
        if (entry == nullptr || entry->model == nullptr) {
            continue;
        }
        // An entry is drawn as one frame of its model.
        if (entry->frame_index < 0 || entry->frame_index >= static_cast<int>(entry->model->frames.size())) {
            return false;
        }
    }
    for (int m = 0; m < GetModelCount(); ++m) {
        const MESH_MODEL* model = GetModel(m);
        if (model == nullptr) {
            continue;
        }
        for (const auto& object : model->objects) {
            if (object->material_map.size() != material_table.size()) {
                return false;
            }
        }
    }
    return true;
}

// Looks for a reason to reject first, comparing each part with the first one met, and changes
// nothing until that is settled.
void CMeshListLib::DropUnfitLayouts() {
    bool fits = true;
    const MESH_PART_COMPI* reference = nullptr;
    for (int m = 0; m < GetModelCount() && fits; ++m) {
        const MESH_MODEL* model = GetModel(m);
        if (model == nullptr) {
            continue;
        }
        for (const auto& object : model->objects) {
            if (object->part_compilations.size() != object->parts.size()) {
                fits = false;
                break;
            }
            for (int part = 0; part < object->GetPartCount() && fits; ++part) {
                const MESH_PART_COMPI& compilations = object->part_compilations[static_cast<size_t>(part)];
                fits = compilations.Fits(object.get(), part);
                if (reference == nullptr) {
                    reference = &compilations;
                    continue;
                }
                fits = fits && compilations.GetCompiCount() == reference->GetCompiCount();
                for (int i = 0; fits && i < compilations.GetCompiCount(); ++i) {
                    fits = SameLayout(*compilations.layouts[static_cast<size_t>(i)],
                                      *reference->layouts[static_cast<size_t>(i)]);
                }
            }
            if (!fits) {
                break;
            }
        }
    }
    if (fits) {
        return;
    }
    // One index must name the matching layout in every part, so all go and are compiled again on request.
    for (int m = 0; m < GetModelCount(); ++m) {
        MESH_MODEL* model = GetModel(m);
        if (model == nullptr) {
            continue;
        }
        for (const auto& object : model->objects) {
            object->part_compilations.clear();
            object->part_compilations.resize(object->parts.size());
        }
    }
}

// The stored order is fixed: version, ID, entry count, entries, state, table, figures. Storing and
// loading have separate branches, so a change to one needs the same change in the other, under a
// new version where older records must still read.
void CMeshListLib::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        version = kCurrentVersion;
        uint32_t list_id = static_cast<uint32_t>(id);
        int count = GetOwnCount();
        stream.Transfer(version, list_id, count);
        for (const std::unique_ptr<Filer>& record : records) {
            record->Serialize(stream);
        }
        stream.Transfer(state);
        int table_count = static_cast<int>(material_table.size());
        stream.Transfer(table_count);
        for (MATERIAL_PTR& pointer : material_table) {
            stream.Transfer(pointer.entry, pointer.material);
        }
        stream.Transfer(greatest_uv_set_count, greatest_part_value_count, greatest_uv_value_count,
                        greatest_part_face_count);
        return;
    }

    Clear();
    int stored_version = 0;
    uint32_t list_id = static_cast<uint32_t>(kOwnList);
    int count = 0;
    stream.Transfer(stored_version, list_id, count);
    id = static_cast<int>(list_id);
    version = kCurrentVersion;
    if (!stream.CanHold(count, FilerMesh::kSmallestRecordSize)) {
        Clear();
        return;
    }
    if (count != 0) {
        current = 0;
    }
    for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
        std::unique_ptr<Filer> entry = CreateFiler(this);
        entry->Serialize(stream);
        records.push_back(std::move(entry));
    }
    // A record of version 0 holds no state, so reading one there would shift all that follows.
    if (stored_version > 0) {
        stream.Transfer(state);
    }
    int table_count = 0;
    stream.Transfer(table_count);
    // Tested before the resize, so that a wild count is not turned into an allocation; the table
    // then stays empty.
    if (stream.CanHold(table_count, MATERIAL_PTR::kRecordSize)) {
        material_table.resize(static_cast<size_t>(table_count));
        for (MATERIAL_PTR& pointer : material_table) {
            stream.Transfer(pointer.entry, pointer.material);
        }
    }
    stream.Transfer(greatest_uv_set_count, greatest_part_value_count, greatest_uv_value_count,
                    greatest_part_face_count);
    // IndicesFit resolves the table through the entries, so it can run only after both are read. A
    // misfit is then handled just like a damaged stream.
    if (!stream.IsDamaged() && !IndicesFit()) {
        stream.MarkDamaged();
    }
    if (stream.IsDamaged()) {
        // Nothing of a list that did not read whole may reach a draw.
        Clear();
        return;
    }
    id = static_cast<int>(list_id);
    if (IsIntoManager()) {
        current = 0;
    }
    // Render preparation sizes its scratch arrays by these figures, so they are what the models need rather
    // than what the record claims.
    RefreshFigures();
    DropUnfitLayouts();
}

}  // namespace Quenvaro
