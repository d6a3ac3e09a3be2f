/*
 * Turns a colour blend into a table of distinct packed colours and, for each face corner, an index
 * into it. FindCompiFormat is the way in: it returns the part's existing compilation of an equal
 * blend, or has AddColorFormat build and append one. Compilation works on one float colour per
 * corner and goes through the layers, the channel switches, the grey setting, and last the
 * numbering and packing; that order affects the result. Serialize uses one routine for loading and
 * storing, with each count ahead of its elements.
 */
#include "models/colour_compilation.h"

#include <algorithm>

#include "foundation/numeric.h"
#include "foundation/stream.h"
#include "models/colour_blend_tables.h"
#include "models/compiled_layout.h"
#include "models/first_appearance.h"
#include "models/model.h"

namespace Quenvaro {

namespace {

constexpr int kCornersPerFace = 3;
constexpr float kByteScale = 255.0f;
// Stands in for a missing colour. A layer that multiplies by it unchanged leaves the target as it
// was.
constexpr CPointVector4 kOpaqueWhite{1.0f, 1.0f, 1.0f, 1.0f};

// 0xFF0000FF gives x = 1, y = 0, z = 0, w = 1: opaque red.
CPointVector4 UnpackModelColour(uint32_t colour) {
    // Model colours keep red in the lowest byte.
    return {static_cast<float>(colour & 0xFFu) / kByteScale, static_cast<float>((colour >> 8) & 0xFFu) / kByteScale,
            static_cast<float>((colour >> 16) & 0xFFu) / kByteScale,
            static_cast<float>((colour >> 24) & 0xFFu) / kByteScale};
}

// Expects a value in 0..1. The mask keeps a larger one from spilling into the neighbouring
// channels, but does not saturate it. 1.0 with shift 16 gives 0x00FF0000.
uint32_t PackChannel(float value, int shift) {
    return (static_cast<uint32_t>(TruncateToInt(value * kByteScale)) & 0xFFu) << shift;
}

/// The host's order: blue in the lowest byte, then green, red and alpha.
uint32_t PackHostColour(const CPointVector4& colour) {
    // Red and blue trade places compared with UnpackModelColour: the model's opaque red 0xFF0000FF
    // comes out as 0xFFFF0000.
    return PackChannel(colour.z, 0) | PackChannel(colour.y, 8) | PackChannel(colour.x, 16) | PackChannel(colour.w, 24);
}

/// The colour set a layer reads: the one it names, set 0 for an index past the object's sets, or none.
const MESH_COLOR_SET* LayerColourSet(const MESH_OBJECT* object, int index) {
    const int count = object->GetSetCountByType(kColorSetType);
    // With three sets, both index 3 and index -1 read set 0.
    if (index < 0 || index >= count) {
        index = 0;
    }
    return object->GetColorSet(index);
}

/// Corner c's colour in `set`, through render part `part`; white where the set gives none.
class CornerColours {
public:
    // Each early return leaves faces_ null, the single sign Get needs to answer white for the
    // whole part.
    CornerColours(const MESH_COLOR_SET* set, int part, int face_count) {
        if (set == nullptr) {
            return;
        }
        const MESH_RENDER_PART* render_part = set->GetRenderPart(part);
        // Get indexes faces_ without a bounds check, so a set with fewer faces than the part being
        // compiled is rejected as a whole.
        if (render_part == nullptr || render_part->GetFaceCount() < face_count) {
            return;
        }
        faces_ = render_part->faces.data();
        map_ = &render_part->map;
        values_ = set->GetValues();
    }

    // Goes through two indices: if the face corner holds 5 and map_[5] is 12, the colour is
    // values_[12]. Each index is checked, so a bad one turns just that corner white. The caller
    // keeps face below face_count and corner in 0..2.
    CPointVector4 Get(int face, int corner) const {
        if (faces_ == nullptr) {
            return kOpaqueWhite;
        }
        const int local = faces_[face].corners[static_cast<size_t>(corner)];
        if (local < 0 || local >= static_cast<int>(map_->size())) {
            return kOpaqueWhite;
        }
        const int value = (*map_)[static_cast<size_t>(local)];
        if (value < 0 || value >= static_cast<int>(values_.size())) {
            return kOpaqueWhite;
        }
        return UnpackModelColour(values_[static_cast<size_t>(value)]);
    }

private:
    // Borrowed from the render part, so this object must not outlive it or a change to its faces.
    const MESH_FACE* faces_ = nullptr;
    const std::vector<int>* map_ = nullptr;
    std::span<const uint32_t> values_;
};

}  // namespace

// clear() alone keeps the capacity, hence the requests to shrink. The version is left alone.
void MESH_COLOR_PART::Clear() {
    corner_colours.clear();
    corner_colours.shrink_to_fit();
    colours.clear();
    colours.shrink_to_fit();
    colour_format.Clear();
}

// `colour` must not point at this object's own colour_format, which Clear resets before the copy
// is made.
void MESH_COLOR_PART::Compilation(const MESH_OBJECT* object, int part, const MESH_FORMAT_COLOR* colour) {
    Clear();
    if (colour != nullptr) {
        colour_format = *colour;
    }
    // Vertex set 0 decides how many faces the result has. If the object, the set or the part is
    // missing, the count stays 0 and the result has no faces or colours.
    int face_count = 0;
    if (object != nullptr) {
        if (const MESH_VERTEX_SET* vertices = object->GetVertexSet(0)) {
            if (const MESH_RENDER_PART* render_part = vertices->GetRenderPart(part)) {
                face_count = render_part->GetFaceCount();
            }
        }
    }
    const int corner_count = face_count * kCornersPerFace;
    std::vector<CPointVector4> working(static_cast<size_t>(corner_count));

    for (const MESH_COLOR_BLEND& layer : colour_format.layers) {
        const CornerColours source_colours(LayerColourSet(object, layer.colour_set), part, face_count);
        CMeshColorSetParam* rgb_parameter = mesh_color_set_param_rgb.Get(layer.rgb_parameter);
        CMeshColorSetParam* alpha_parameter = mesh_color_set_param_alpha.Get(layer.alpha_parameter);
        CMeshColorSetOperation* rgb_operation = mesh_color_set_operation_rgb.Get(layer.rgb_operation);
        CMeshColorSetOperation* alpha_operation = mesh_color_set_operation_alpha.Get(layer.alpha_operation);
        // The source is fetched anew for each corner because the parameters overwrite it. Corner 7
        // is corner 1 of face 2.
        for (int corner = 0; corner < corner_count; ++corner) {
            CPointVector4 source = source_colours.Get(corner / kCornersPerFace, corner % kCornersPerFace);
            // An id outside the tables names nothing, so that step of the layer does nothing.
            if (rgb_parameter != nullptr) {
                rgb_parameter->Convertation(&source);
            }
            if (alpha_parameter != nullptr) {
                alpha_parameter->Convertation(&source);
            }
            // A reference, so each layer builds on what the earlier ones left in this corner.
            CPointVector4& target = working[static_cast<size_t>(corner)];
            if (rgb_operation != nullptr) {
                rgb_operation->Execute(&target, &source);
            }
            if (alpha_operation != nullptr) {
                alpha_operation->Execute(&target, &source);
            }
        }
    }

    // Runs before the grey step, so a channel that is off cannot set the brightness: (0.9, 0.4,
    // 0.2) with red off turns into grey 0.4.
    if (!colour_format.KeepsAllChannels()) {
        for (CPointVector4& value : working) {
            if (!colour_format.red_on) {
                value.x = 0.0f;
            }
            if (!colour_format.green_on) {
                value.y = 0.0f;
            }
            if (!colour_format.blue_on) {
                value.z = 0.0f;
            }
            if (!colour_format.alpha_on) {
                // Alpha goes to 1 rather than 0, so switching it off gives an opaque colour.
                value.w = 1.0f;
            }
        }
    }
    if (colour_format.maximum_grey) {
        for (CPointVector4& value : working) {
            const float grey = std::max(std::max(value.x, value.y), value.z);
            value.x = grey;
            value.y = grey;
            value.z = grey;
        }
    }

    constexpr int kChannels = 4;
    // Equal rows share a number: corners coloured A, B, A get the indices 0, 1, 0 and leave two
    // colours. Numbering uses the float values; packing comes afterwards, once per distinct row.
    FirstAppearanceNumbering<float, FloatRowTraits> numbering(kChannels, corner_count);
    corner_colours.resize(static_cast<size_t>(face_count));
    for (int corner = 0; corner < corner_count; ++corner) {
        const CPointVector4& value = working[static_cast<size_t>(corner)];
        const float row[kChannels] = {value.x, value.y, value.z, value.w};
        corner_colours[static_cast<size_t>(corner / kCornersPerFace)]
            .corners[static_cast<size_t>(corner % kCornersPerFace)] = numbering.Insert(row);
    }
    colours.resize(static_cast<size_t>(numbering.GetCount()));
    for (int i = 0; i < numbering.GetCount(); ++i) {
        const float* row = numbering.GetRow(i);
        colours[static_cast<size_t>(i)] = PackHostColour({row[0], row[1], row[2], row[3]});
    }
}

void MESH_COLOR_PART::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
    }
    stream.Transfer(version);
    colour_format.Serialize(stream);
    int face_count = GetFaceCount();
    stream.Transfer(face_count);
    if (stream.IsLoading()) {
        // Checked before the resize, so a count the stream refuses never sizes the vector.
        if (!stream.CanHold(face_count, sizeof(MESH_FACE))) {
            return;
        }
        corner_colours.resize(static_cast<size_t>(face_count));
    }
    for (MESH_FACE& face : corner_colours) {
        face.Serialize(stream);
    }
    int colour_count = GetColourCount();
    stream.Transfer(colour_count);
    if (stream.IsLoading()) {
        if (!stream.CanHold(colour_count, sizeof(uint32_t))) {
            // The faces just read index colours that will not arrive, so they are dropped too and
            // the compilation ends up empty.
            corner_colours.clear();
            return;
        }
        colours.resize(static_cast<size_t>(colour_count));
    }
    for (uint32_t& value : colours) {
        stream.Transfer(value);
    }
    // A version read from the stream is not kept.
    version = 0;
}

// Appends without looking for an equal blend; FindCompiFormat does that first. The result is the
// new entry's index, 2 when two were there already.
int MESH_PART_COMPI::AddColorFormat(MESH_OBJECT* object, int part, const MESH_FORMAT_COLOR* colour) {
    auto compilation = std::make_unique<MESH_COLOR_PART>();
    compilation->Compilation(object, part, colour);
    colour_parts.push_back(std::move(compilation));
    return static_cast<int>(colour_parts.size()) - 1;
}

int MESH_OBJECT::FindCompiFormat(int part, const MESH_FORMAT_COLOR* colour) {
    if (part < 0 || colour == nullptr) {
        return -1;
    }
    // A part compilation for every part, also for an object put together in memory.
    if (static_cast<int>(part_compilations.size()) <= part) {
        // With no compilations yet, asking for part 2 of a five-part object makes max(3, 5) = 5. A
        // part past the object's count still gets its slot.
        part_compilations.resize(static_cast<size_t>(std::max(part + 1, GetPartCount())));
    }
    // Taken after the resize, which may move the elements and would leave an earlier reference
    // dangling.
    MESH_PART_COMPI& compilations = part_compilations[static_cast<size_t>(part)];
    for (size_t i = 0; i < compilations.colour_parts.size(); ++i) {
        // The whole blend is compared, including layers that are off. Passing blends through
        // Correction first lets those that draw alike share one compilation.
        if (compilations.colour_parts[i]->colour_format == *colour) {
            return static_cast<int>(i);
        }
    }
    return compilations.AddColorFormat(this, part, colour);
}

}  // namespace Quenvaro
