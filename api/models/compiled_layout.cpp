/*
 * Turns the faces of one object part into a compact vertex layout, then stores, reads back, checks
 * and measures such layouts. Compiling gives each face corner a row of local indices, one per set
 * the format names, and corners with equal rows share one vertex; the rows are then split into one
 * index array per attribute. The scratch sizing, the drawing checks and the area sum read those
 * arrays, reaching the object's values through each render part's map. Reading a stored layout
 * only bounds its counts against the stream, so the fit check has to follow once the object and
 * its colour compilations are in place.
 */
#include "models/compiled_layout.h"

#include <algorithm>

#include "foundation/stream.h"
#include "models/first_appearance.h"
#include "models/model.h"

namespace Quenvaro {

namespace {

constexpr int kCornersPerFace = 3;

/// The index entries of a corner key: one per set type the format uses, then one per UV channel.
struct CornerKeyLayout {
    // -1 marks a type the format does not set, which gets no column. Two set types and two UV
    // channels give type columns 0 and 1, `uv_column` 2 and `width` 4. A further set type would
    // need its own -1 here, because a missing initialiser becomes 0, which is a valid column.
    std::array<int, kFormatSetTypeCount> type_column{-1, -1, -1, -1, -1, -1};
    int uv_column = 0;
    int width = 0;
};

/// Writes or reads `values` as one block of 32-bit words.
void TransferWords(CKyrelStream& stream, std::vector<int>& values) {
    // An empty vector has no block to move, and its data() may be null.
    if (values.empty()) {
        return;
    }
    const uint32_t bytes = static_cast<uint32_t>(values.size() * sizeof(int));
    // The length is not part of the block: the size of `values` decides it in both directions, so
    // a reader must size the vector beforehand, as ReadWords does.
    if (stream.IsStoring()) {
        stream.Write(values.data(), bytes);
    } else {
        stream.Read(values.data(), bytes);
    }
}

/// Reads a block of `count` words into `values` after checking the stream holds them; false when it does not.
bool ReadWords(CKyrelStream& stream, std::vector<int>& values, int count) {
    // The check comes before the resize, so that a count the stream refuses never decides an
    // allocation.
    if (!stream.CanHold(count, sizeof(int))) {
        return false;
    }
    values.resize(static_cast<size_t>(count));
    TransferWords(stream, values);
    return true;
}

// With limit 3 the values 0, 1 and 2 pass, while 3 and -1 fail. An empty vector passes under any
// limit, and limit 0 refuses every non-empty one.
bool AllBelow(const std::vector<int>& values, int limit) {
    return std::all_of(values.begin(), values.end(), [limit](int value) { return value >= 0 && value < limit; });
}

}  // namespace

// `object`, `part` and `version` keep their values too; Compilation and the loading side of
// Serialize set the first two again right after calling this.
void MESH_COMPI::Clear() {
    format.Clear();
    requested_format.reset();
    colour_part = -1;
    vertex_count = 0;
    for (std::vector<int>& indices : attribute_indices) {
        // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
        std::vector<int>().swap(indices);
    }
    has_attribute.fill(false);
    std::vector<std::vector<int>>().swap(uv_indices);
    std::vector<MESH_FACE>().swap(faces);
    // The cached coordinates belong to the compilation just dropped, so the key and layer return
    // to their initial values.
    cached_frame_key = {-1, -1};
    cached_layer = nullptr;
}

// Works in order: correct the format, find the part's faces, find or compile the colours, number
// the distinct corner rows, then spread the rows over the index arrays. Each early return leaves
// no vertices and no faces, a layout that draws nothing but still answers lookups with its format.
void MESH_COMPI::Compilation(MESH_OBJECT* owner, int part_index, const MESH_FORMAT* requested,
                             const MESH_FORMAT_COLOR* colour) {
    // This empties `format` before the request is copied in, so `requested` must not point at this
    // layout's own format. A null request leaves the cleared format in place.
    Clear();
    object = owner;
    part = part_index;
    if (requested != nullptr) {
        format = *requested;
    }
    colour_format = colour != nullptr ? *colour : MESH_FORMAT_COLOR();
    if (object == nullptr) {
        return;
    }

    // Indices past what the object holds fall back to its first set of the type. An object without any set of
    // a type keeps the index, and drawing supplies a neutral value for it.
    bool corrected = false;
    for (int type = 0; type < kFormatSetTypeCount; ++type) {
        int& index = format.set_indices[static_cast<size_t>(type)];
        if (index != kFormatSetUnused && index >= object->GetSetCountByType(type)) {
            // Only a real change counts. With two normal sets, index 5 becomes 0 and is a
            // correction; with no normal sets, index 0 is rewritten as 0 and is not.
            corrected = corrected || index != 0;
            index = 0;
        }
    }
    const uint32_t uv_set_count = static_cast<uint32_t>(object->GetSetCountByType(kUvSetType));
    for (uint32_t& index : format.uv_sets) {
        if (index >= uv_set_count) {
            corrected = corrected || index != 0;
            index = 0;
        }
    }
    // Lookups compare against the request. Without this copy, a request for index 5 would not
    // match the corrected 0, and asking again would not find this layout.
    if (corrected && requested != nullptr) {
        requested_format = std::make_unique<MESH_FORMAT>(*requested);
    }

    const MESH_RENDER_PART* vertex_part = nullptr;
    if (format.IsSet(kFormatVertexSet)) {
        if (const MESH_SET* vertices = object->GetSetByType(kVertexSetType, format.set_indices[kFormatVertexSet])) {
            vertex_part = vertices->GetRenderPart(part);
        }
    }
    // The vertex set alone decides how many triangles there are. A format without a vertex set, a
    // missing render part and a part without faces all end here with 0.
    const int face_count = vertex_part != nullptr ? vertex_part->GetFaceCount() : 0;
    if (face_count == 0) {
        return;
    }

    // With colour layers, the colour entry of a corner is its colour in the part's colour compilation.
    const int requested_colour_index = format.set_indices[kFormatColourSet];
    const MESH_COLOR_PART* colours = nullptr;
    if (colour_format.HasLayers()) {
        // This may compile a colour blend and enlarge the object's part compilations, so the
        // colours are looked up only afterwards. FindColourPart goes by `object`, `part` and
        // `colour_part`, which are all set by now.
        colour_part = object->FindCompiFormat(part, &colour_format);
        colours = FindColourPart();
        if (colours == nullptr || colours->GetFaceCount() < face_count) {
            // A compilation that cannot colour every corner draws nothing rather than read past its colours.
            colour_part = -1;
            return;
        }
        // A blend needs a colour column even if the format names no colour set, and index 0 marks
        // the type as set for the loop below. The failure return above comes before this change,
        // so it has nothing to restore.
        format.set_indices[kFormatColourSet] = 0;
    }

    CornerKeyLayout key;
    std::array<const MESH_FACE*, kFormatSetTypeCount> type_faces{};
    for (int type = 0; type < kFormatSetTypeCount; ++type) {
        if (!format.IsSet(type)) {
            continue;
        }
        key.type_column[static_cast<size_t>(type)] = key.width++;
        // Blended colours take the place of the object's own colour set; their corners index the
        // colour compilation's colours, not a render part's map.
        if (type == kFormatColourSet && colours != nullptr) {
            type_faces[static_cast<size_t>(type)] = colours->corner_colours.data();
            continue;
        }
        const MESH_SET* set = object->GetSetByType(type, format.set_indices[static_cast<size_t>(type)]);
        const MESH_RENDER_PART* render_part = set != nullptr ? set->GetRenderPart(part) : nullptr;
        // The corner loop reads this array for each face of the vertex part. With 12 vertex faces
        // and only 10 here, faces 10 and 11 would be read past the end, so a shorter part is
        // treated as a missing set.
        if (render_part != nullptr && render_part->GetFaceCount() >= face_count) {
            type_faces[static_cast<size_t>(type)] = render_part->faces.data();
        }
    }
    key.uv_column = key.width;
    const int uv_count = format.GetUVCount();
    std::vector<const MESH_FACE*> uv_faces(static_cast<size_t>(uv_count), nullptr);
    for (int channel = 0; channel < uv_count; ++channel) {
        const MESH_SET* set = object->GetSetByType(kUvSetType, static_cast<int>(format.uv_sets[channel]));
        const MESH_RENDER_PART* render_part = set != nullptr ? set->GetRenderPart(part) : nullptr;
        if (render_part != nullptr && render_part->GetFaceCount() >= face_count) {
            uv_faces[static_cast<size_t>(channel)] = render_part->faces.data();
        }
    }
    key.width += uv_count;

    // A set the object lacks gives every corner entry 0, which drawing fills with a neutral value.
    const int corner_count = face_count * kCornersPerFace;
    // A row can be new at every corner at most, so the corner count bounds the number of vertices.
    FirstAppearanceNumbering<int, IntRowTraits> numbering(key.width, corner_count);
    std::vector<int> row(static_cast<size_t>(key.width));
    faces.resize(static_cast<size_t>(face_count));
    for (int face = 0; face < face_count; ++face) {
        for (size_t corner = 0; corner < kCornersPerFace; ++corner) {
            for (int type = 0; type < kFormatSetTypeCount; ++type) {
                const int column = key.type_column[static_cast<size_t>(type)];
                if (column >= 0) {
                    const MESH_FACE* source = type_faces[static_cast<size_t>(type)];
                    row[static_cast<size_t>(column)] = source != nullptr ? source[face].corners[corner] : 0;
                }
            }
            for (int channel = 0; channel < uv_count; ++channel) {
                const MESH_FACE* source = uv_faces[static_cast<size_t>(channel)];
                row[static_cast<size_t>(key.uv_column) + channel] =
                    source != nullptr ? source[face].corners[corner] : 0;
            }
            // Corners share a vertex only when their whole rows match. Two triangles with rows A,
            // B, C and C, B, D become faces 0, 1, 2 and 2, 1, 3 over four vertices. If C had
            // another normal index in the second triangle, it would be a fifth vertex.
            faces[static_cast<size_t>(face)].corners[corner] = numbering.Insert(row.data());
        }
    }

    vertex_count = numbering.GetCount();
    // Turns rows into columns: the rows (4, 7) and (4, 9) for vertices 0 and 1 become the arrays
    // {4, 4} for the first column and {7, 9} for the second.
    for (int type = 0; type < kFormatSetTypeCount; ++type) {
        const int column = key.type_column[static_cast<size_t>(type)];
        if (column < 0) {
            continue;
        }
        // Set even when the object lacks the set, in which case the array holds zeros. The flag
        // says that the entries exist, not that the set does.
        has_attribute[static_cast<size_t>(type)] = true;
        std::vector<int>& indices = attribute_indices[static_cast<size_t>(type)];
        indices.resize(static_cast<size_t>(vertex_count));
        for (int vertex = 0; vertex < vertex_count; ++vertex) {
            indices[static_cast<size_t>(vertex)] = numbering.GetRow(vertex)[column];
        }
    }
    uv_indices.assign(static_cast<size_t>(uv_count), std::vector<int>(static_cast<size_t>(vertex_count)));
    for (int channel = 0; channel < uv_count; ++channel) {
        std::vector<int>& indices = uv_indices[static_cast<size_t>(channel)];
        for (int vertex = 0; vertex < vertex_count; ++vertex) {
            indices[static_cast<size_t>(vertex)] = numbering.GetRow(vertex)[key.uv_column + channel];
        }
    }

    // The colour entry served the compilation only: the format goes back to what was asked, so that the same
    // request finds this layout again.
    if (colours != nullptr) {
        // `has_attribute` stays true for the colours even if the restored index says unused, so
        // the flag, not the format, tells whether colour entries exist.
        format.set_indices[kFormatColourSet] = requested_colour_index;
    }
}

// One sequence of transfers serves both directions, so the order of the statements is the record's
// layout. When loading, a refused count ends the read at once, and the arrays not yet reached stay
// empty from Clear.
void MESH_COMPI::Serialize(CKyrelStream& stream, MESH_OBJECT* owner) {
    if (stream.IsLoading()) {
        Clear();
        object = owner;
    }
    stream.Transfer(version, part);
    format.Serialize(stream);
    bool has_requested = requested_format != nullptr;
    stream.Transfer(has_requested);
    if (has_requested) {
        // The flag has just been read, so the format it announces must be created before it can be
        // filled.
        if (stream.IsLoading()) {
            requested_format = std::make_unique<MESH_FORMAT>();
        }
        requested_format->Serialize(stream);
    }
    colour_format.Serialize(stream);
    // `colour_part` cannot be checked here: the colour compilations it points into are stored
    // after all the layouts of the part. Fits checks it later.
    stream.Transfer(colour_part, vertex_count);
    // The count on its own promises no bytes, hence the element size 0; each index array below
    // checks its own words. Going back to 0 keeps the count in step with the arrays, which are
    // still empty.
    if (stream.IsLoading() && !stream.CanHold(vertex_count, 0)) {
        vertex_count = 0;
        return;
    }
    for (int type = 0; type < kFormatSetTypeCount; ++type) {
        // Only the flag is stored, not a length. The reader takes `vertex_count` words for a
        // present array, so a stored array must have exactly that many or all that follows is read
        // out of place.
        bool present = has_attribute[static_cast<size_t>(type)];
        stream.Transfer(present);
        std::vector<int>& indices = attribute_indices[static_cast<size_t>(type)];
        if (stream.IsStoring()) {
            if (present) {
                TransferWords(stream, indices);
            }
        } else if (present) {
            if (!ReadWords(stream, indices, vertex_count)) {
                return;
            }
            // Set only after the words have arrived, so that the flag never stands for an array
            // that was not read.
            has_attribute[static_cast<size_t>(type)] = true;
        }
    }
    int uv_count = static_cast<int>(uv_indices.size());
    stream.Transfer(uv_count);
    if (stream.IsLoading()) {
        if (uv_count > MESH_FORMAT::kMaxUVSets) {
            stream.MarkDamaged();
        }
        // Widened to 64 bits before multiplying: 1,073,741,824 vertices take 4,294,967,296 bytes
        // per channel, which a 32-bit product would wrap to 0.
        if (!stream.CanHold(uv_count, static_cast<uint64_t>(vertex_count) * sizeof(int))) {
            return;
        }
        uv_indices.resize(static_cast<size_t>(uv_count));
        for (std::vector<int>& indices : uv_indices) {
            if (!ReadWords(stream, indices, vertex_count)) {
                return;
            }
        }
    } else {
        for (std::vector<int>& indices : uv_indices) {
            TransferWords(stream, indices);
        }
    }
    // When loading, this is 0 after Clear and the transfer replaces it. `faces` is then resized,
    // which lets the loop at the end serve both directions.
    int face_count = GetFaceCount();
    stream.Transfer(face_count);
    if (stream.IsLoading()) {
        if (!stream.CanHold(face_count, sizeof(MESH_FACE))) {
            return;
        }
        faces.resize(static_cast<size_t>(face_count));
    }
    for (MESH_FACE& face : faces) {
        face.Serialize(stream);
    }
}

// A reader goes from a vertex's local index through `map` to the set's value: with a map of {5,
// 2}, local index 1 means values[2]. The pointers refer to the object's own arrays and hold only
// while those stay unchanged.
template <class Value>
MESH_COMPI::Source<Value> MESH_COMPI::FindSource(int type, int index) const {
    Source<Value> source;
    if (object == nullptr || index < 0) {
        return source;
    }
    const MESH_SET* set = object->GetSetByType(type, index);
    if (set == nullptr) {
        return source;
    }
    const MESH_RENDER_PART* render_part = set->GetRenderPart(part);
    if (render_part == nullptr) {
        return source;
    }
    // The cast is unchecked, so `Value` must match the set type: CPointVector3 for positions,
    // normals and binormals, CPointVector4 for tangents, CPointVector for UVs.
    const auto* values = static_cast<const MeshValueSet<Value>*>(set);
    source.values = values->GetValues().data();
    source.map = render_part->map.data();
    source.count = render_part->GetMapCount();
    source.value_count = values->GetCount();
    return source;
}

// The template's body is in this source file, so a value type used from another one needs its line
// here to link.
template MESH_COMPI::Source<CPointVector3> MESH_COMPI::FindSource(int, int) const;
template MESH_COMPI::Source<CPointVector4> MESH_COMPI::FindSource(int, int) const;
template MESH_COMPI::Source<CPointVector> MESH_COMPI::FindSource(int, int) const;

// Looks the colours up by index on each call, because the object's compilations may move as parts
// are added. An index out of range, -1 included, gives null.
const MESH_COLOR_PART* MESH_COMPI::FindColourPart() const {
    if (object == nullptr || part < 0 || part >= static_cast<int>(object->part_compilations.size())) {
        return nullptr;
    }
    const MESH_PART_COMPI& compilations = object->part_compilations[static_cast<size_t>(part)];
    if (colour_part < 0 || colour_part >= static_cast<int>(compilations.colour_parts.size())) {
        return nullptr;
    }
    return compilations.colour_parts[static_cast<size_t>(colour_part)].get();
}

// Counts map entries, not unified vertices: a cube with a separate normal per side can have 8
// positions and 24 vertices.
int MESH_COMPI::GetPositionCount() const {
    return FindSource<CPointVector3>(kVertexSetType, format.set_indices[kFormatVertexSet]).count;
}

// One vertex capacity serves positions, normals, tangents and binormals, so the largest count
// wins: 8 positions and 24 normals need room for 24.
MESH_COMPI::ScratchNeeds MESH_COMPI::GetScratchNeeds() const {
    ScratchNeeds needs;
    const unsigned attributes = GetAttributes();
    // Room for at least one value, which stands in for a set the object lacks.
    needs.vertices = std::max(1, FindSource<CPointVector3>(kVertexSetType, format.set_indices[kFormatVertexSet]).count);
    if (attributes & kLayoutNormals) {
        needs.vertices = std::max(
            needs.vertices, FindSource<CPointVector3>(kNormalSetType, format.set_indices[kFormatNormalSet]).count);
    }
    if (attributes & kLayoutTangents) {
        needs.vertices = std::max(
            needs.vertices, FindSource<CPointVector4>(kTangentSetType, format.set_indices[kFormatTangentSet]).count);
    }
    // No attribute bit stands for binormals, so their count goes in whatever the layout writes.
    needs.vertices = std::max(
        needs.vertices, FindSource<CPointVector3>(kBinormalSetType, format.set_indices[kFormatBinormalSet]).count);
    if (attributes & kLayoutUVs) {
        for (uint32_t index : format.uv_sets) {
            // Sized by all values of the set, not by the part's map, and by the largest of the
            // channels.
            needs.uvs = std::max(needs.uvs, FindSource<CPointVector>(kUvSetType, static_cast<int>(index)).value_count);
        }
    }
    if (attributes & kLayoutBlendedColour) {
        if (const MESH_COLOR_PART* colours = FindColourPart()) {
            // Colours are held three to a face, rounded up: 7 colours give (7 + 2) / 3 = 3 faces,
            // 6 give 2.
            needs.faces = (colours->GetColourCount() + kCornersPerFace - 1) / kCornersPerFace;
        }
    }
    return needs;
}

bool MESH_COMPI::ScratchCovers(const MESH_TEMPORARY_ARRAYS& scratch, const ScratchNeeds& needs) {
    return scratch.vertex_capacity >= needs.vertices && scratch.uv_capacity >= needs.uvs &&
           scratch.face_capacity >= needs.faces;
}

// Checks that arrays exist and have the right length, not the range of their entries, which is
// left to Fits. A layout without vertices passes at once, since there is nothing to read.
bool MESH_COMPI::IsDrawable() const {
    if (vertex_count == 0) {
        return true;
    }
    const unsigned attributes = GetAttributes();
    const auto holds = [this](int type) {
        return has_attribute[static_cast<size_t>(type)] &&
               static_cast<int>(attribute_indices[static_cast<size_t>(type)].size()) == vertex_count;
    };
    // Positions need both their index array and the set itself. Normals and tangents below need
    // only the array, because a neutral value can stand in for their set.
    if (!holds(kFormatVertexSet) ||
        !FindSource<CPointVector3>(kVertexSetType, format.set_indices[kFormatVertexSet]).Present()) {
        return false;
    }
    if (((attributes & kLayoutNormals) && !holds(kFormatNormalSet)) ||
        ((attributes & kLayoutTangents) && !holds(kFormatTangentSet))) {
        return false;
    }
    if ((attributes & kLayoutBlendedColour) && (!holds(kFormatColourSet) || FindColourPart() == nullptr)) {
        return false;
    }
    if (attributes & kLayoutUVs) {
        if (static_cast<int>(uv_indices.size()) != format.GetUVCount()) {
            return false;
        }
        for (const std::vector<int>& indices : uv_indices) {
            if (static_cast<int>(indices.size()) != vertex_count) {
                return false;
            }
        }
    }
    return true;
}

bool MESH_COMPI::Fits() const {
    // The order matters: IsDrawable and the checks below use `object` and `part`, so both are
    // settled first.
    if (object == nullptr || part < 0 || part >= object->GetPartCount() || vertex_count < 0 || !IsDrawable()) {
        return false;
    }
    for (const MESH_FACE& face : faces) {
        for (int corner : face.corners) {
            if (corner < 0 || corner >= vertex_count) {
                return false;
            }
        }
    }
    // Applies even to a layout whose class writes no blended colours: a stored index other than -1
    // must name an existing compilation.
    if (colour_part != -1 && FindColourPart() == nullptr) {
        return false;
    }
    // Every index stays within the values it names; where the object lacks the set, only entry 0 exists.
    for (int type = 0; type < kFormatSetTypeCount; ++type) {
        if (!has_attribute[static_cast<size_t>(type)]) {
            continue;
        }
        const std::vector<int>& indices = attribute_indices[static_cast<size_t>(type)];
        if (static_cast<int>(indices.size()) != vertex_count) {
            return false;
        }
        int limit = 1;
        if (type == kFormatColourSet && colour_format.HasLayers()) {
            const MESH_COLOR_PART* colours = FindColourPart();
            // A limit of 0 lets no entry pass, so a layout with vertices fails when its colours
            // are missing.
            limit = colours != nullptr ? colours->GetColourCount() : 0;
        } else if (const MESH_SET* set = object->GetSetByType(type, format.set_indices[static_cast<size_t>(type)])) {
            const MESH_RENDER_PART* render_part = set->GetRenderPart(part);
            limit = render_part != nullptr ? render_part->GetMapCount() : 0;
        }
        if (!AllBelow(indices, limit)) {
            return false;
        }
    }
    // Keeps `format.uv_sets[channel]` in range below. Fewer arrays than channels must be allowed,
    // since a layout compiled without faces keeps its format's channels but has no arrays;
    // IsDrawable demands equality where UVs are written and vertices exist.
    if (static_cast<int>(uv_indices.size()) > format.GetUVCount()) {
        return false;
    }
    for (size_t channel = 0; channel < uv_indices.size(); ++channel) {
        int limit = 1;
        if (const MESH_SET* set = object->GetSetByType(kUvSetType, static_cast<int>(format.uv_sets[channel]))) {
            const MESH_RENDER_PART* render_part = set->GetRenderPart(part);
            limit = render_part != nullptr ? render_part->GetMapCount() : 0;
        }
        if (static_cast<int>(uv_indices[channel].size()) != vertex_count || !AllBelow(uv_indices[channel], limit)) {
            return false;
        }
    }
    return true;
}

// The scratch must still hold the positions this layout's own transformation left, since they are
// picked by its local indices.
double MESH_COMPI::GetSquare(const MESH_COPY_GPU* request) const {
    if (request == nullptr || request->scratch == nullptr || !has_attribute[kFormatVertexSet]) {
        return 0.0;
    }
    const std::vector<CPointVector3>& positions = request->scratch->positions;
    const std::vector<int>& local = attribute_indices[kFormatVertexSet];
    double area = 0.0;
    for (const MESH_FACE& face : faces) {
        MTriangle triangle;
        for (size_t corner = 0; corner < kCornersPerFace; ++corner) {
            const int vertex = face.corners[corner];
            // An index out of range ends the sum, and the area of the faces before it is returned.
            if (vertex < 0 || vertex >= static_cast<int>(local.size())) {
                return area;
            }
            const int value = local[static_cast<size_t>(vertex)];
            if (value < 0 || value >= static_cast<int>(positions.size())) {
                return area;
            }
            triangle.corners[corner] = positions[static_cast<size_t>(value)];
        }
        area += triangle.GetSquare();
    }
    return area;
}

// The lists own their entries, so pointers obtained from GetCompi are dead after this.
void MESH_PART_COMPI::Clear() {
    layouts.clear();
    colour_parts.clear();
    dropped_layouts_ = false;
}

int MESH_PART_COMPI::AddCompi(MESH_OBJECT* object, int part, const MESH_FORMAT* format,
                              const MESH_FORMAT_COLOR* colour) {
    // Compiling a colour blend gives the object a part compilation for every part it lacks, which may move the
    // object's compilations, this one among them: the place is kept so that the layout goes where this one is then.
    int place = -1;
    if (object != nullptr) {
        for (size_t i = 0; i < object->part_compilations.size(); ++i) {
            if (&object->part_compilations[i] == this) {
                place = static_cast<int>(i);
                break;
            }
        }
    }
    std::unique_ptr<MESH_COMPI> layout = MESH_COMPI::CreateCompi(format, colour);
    layout->Compilation(object, part, format, colour);
    // If the object's list grew during the compilation, `this` points at storage given up, so
    // members are reached through `target` from here on. A part compilation outside the object has
    // no place and cannot have been moved that way.
    MESH_PART_COMPI& target = place >= 0 ? object->part_compilations[static_cast<size_t>(place)] : *this;
    target.layouts.push_back(std::move(layout));
    // New layouts go to the end, so the indices already handed out keep their meaning.
    return target.GetCompiCount() - 1;
}

MESH_COMPI* MESH_PART_COMPI::GetCompi(int index) const {
    return index >= 0 && index < GetCompiCount() ? layouts[static_cast<size_t>(index)].get() : nullptr;
}

void MESH_PART_COMPI::Serialize(CKyrelStream& stream, MESH_OBJECT* object) {
    if (stream.IsStoring()) {
        int count = GetCompiCount();
        stream.Transfer(count);
        for (const auto& layout : layouts) {
            // The id goes ahead of the record because the reader needs it to pick the class before
            // it can read the rest.
            int id = layout->GetType();
            stream.Transfer(id);
            layout->Serialize(stream, object);
        }
        int colour_count = static_cast<int>(colour_parts.size());
        stream.Transfer(colour_count);
        for (const auto& colours : colour_parts) {
            colours->Serialize(stream);
        }
        return;
    }

    Clear();
    int count = 0;
    stream.Transfer(count);
    // Each layout takes at least its id and the smallest record, which bounds the count before the
    // loop starts.
    if (!stream.CanHold(count, sizeof(int) + MESH_COMPI::kSmallestRecordSize)) {
        return;
    }
    for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
        int id = -1;
        stream.Transfer(id);
        std::unique_ptr<MESH_COMPI> layout = MESH_COMPI::CreateCompi(id);
        if (layout == nullptr) {
            // The record does not depend on the id: read it into a stand-in and let it go.
            dropped_layouts_ = true;
            MESH_COMPI::CreateCompi(kLayoutVertex)->Serialize(stream, object);
            continue;
        }
        layout->Serialize(stream, object);
        layouts.push_back(std::move(layout));
    }
    int colour_count = 0;
    stream.Transfer(colour_count);
    if (!stream.CanHold(colour_count, MESH_COLOR_PART::kSmallestRecordSize)) {
        return;
    }
    for (int i = 0; i < colour_count && !stream.IsDamaged(); ++i) {
        colour_parts.push_back(std::make_unique<MESH_COLOR_PART>());
        colour_parts.back()->Serialize(stream);
    }
}

bool MESH_PART_COMPI::Fits(const MESH_OBJECT* object, int part) const {
    // Dropping a layout moves the later ones down: if the second of three is dropped, the third
    // answers to index 1, not 2, and no longer lines up with the other parts.
    if (dropped_layouts_) {
        return false;
    }
    // A colour compilation colours the corners of the part's faces in the first vertex set, as compiling one does;
    // one with another number of faces would leave new layouts of the part uncoloured.
    int face_count = 0;
    if (const MESH_SET* vertices = object != nullptr ? object->GetVertexSet(0) : nullptr) {
        const MESH_RENDER_PART* render_part = vertices->GetRenderPart(part);
        face_count = render_part != nullptr ? render_part->GetFaceCount() : 0;
    }
    for (const auto& colours : colour_parts) {
        if (colours->GetFaceCount() != face_count) {
            return false;
        }
        const int colour_count = colours->GetColourCount();
        for (const MESH_FACE& face : colours->corner_colours) {
            for (int index : face.corners) {
                if (index < 0 || index >= colour_count) {
                    return false;
                }
            }
        }
    }
    for (const auto& layout : layouts) {
        // Ownership is compared before the deeper check. That check finds colour compilations
        // through the object's own list, so this part compilation must already be in its place
        // there.
        if (layout->object != object || layout->part != part || !layout->Fits()) {
            return false;
        }
    }
    return true;
}

}  // namespace Quenvaro
