/*
 * Turns the attribute sets of a mesh object into the host's vertex streams in two steps that share
 * the request's scratch arrays. CopyDataToTransformationArray sizes the scratch and writes each
 * set entry into it once, already turned, placed or tinted. CopyDataFromTransformArrayToGPU then
 * follows the per-vertex index lists into that scratch, copies one entry a vertex to each stream,
 * and works out texture coordinates layer by layer. The second step reads what the first left, so
 * they must run in that order with the same request. CreateCompi picks the template instance that
 * does this.
 */
#include "models/vertex_layouts.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "foundation/axis.h"
#include "models/model.h"

namespace Quenvaro {

namespace {

constexpr float kNoSign = 1.0f;
constexpr float kNegated = -1.0f;

/// An axis convention as a permutation and signs, so that converting a position costs no call. Multiplying by
/// -1 flips the sign exactly as negation does, so the result matches the conversion table bit for bit.
struct AxisMap {
    // Output axis a is sign[a] times component source[a] of the placed position; the defaults
    // leave a position as it is.
    std::array<int, 3> source{0, 1, 2};
    std::array<float, 3> sign{kNoSign, kNoSign, kNoSign};
};

// Splits a convention number into a permutation (the remainder) and a set of negations (the
// quotient). A number outside the table falls back to KYREL_AXIS_pXpYpZ, so neither lookup is made
// with a bad index.
AxisMap MakeAxisMap(int convention) {
    if (convention < 0 || convention >= kAxisConventionCount) {
        convention = KYREL_AXIS_pXpYpZ;
    }
    const int permutation = convention % axis_detail::kPermutationCount;
    const unsigned negated = axis_detail::kNegatedSources[convention / axis_detail::kPermutationCount];
    AxisMap map;
    for (size_t axis = 0; axis < 3; ++axis) {
        map.source[axis] = axis_detail::kPermutationSources[permutation][axis];
        // The negation bits are numbered by source component, not by output axis. With sources {1,
        // 0, 2} and bits 001, output axis 1 is the one negated, as it reads component 0.
        map.sign[axis] = ((negated >> map.source[axis]) & 1u) != 0 ? kNegated : kNoSign;
    }
    return map;
}

/// The 3 x 3 of a row-major matrix applied the way particles turn: x' = m0 x + m4 y + m8 z.
CPointVector3 Rotate(const KYREL_MATRIX& matrix, float x, float y, float z) {
    // Nine entries are read and no translation is added, so the same function serves directions as
    // well as positions; TransformPositions adds the offset itself.
    const float* m = matrix.m;
    return {m[0] * x + m[4] * y + m[8] * z, m[1] * x + m[5] * y + m[9] * z, m[2] * x + m[6] * y + m[10] * z};
}

// Places positions in a fixed order: subtract the pivot, turn, add the request's position, then
// convert the axes. With pivot (1, 0, 0), an identity matrix and position (10, 0, 0), the point
// (3, 0, 0) becomes (2, 0, 0) and then (12, 0, 0). `keys` may be null when kSorted is false.
template <bool kSorted>
void TransformPositions(const CPointVector3* values, const int* map, int count, const MESH_COPY_GPU& request,
                        float key_sign, CPointVector3* out, float* keys) {
    const AxisMap axis = MakeAxisMap(request.axis_convention);
    for (int i = 0; i < count; ++i) {
        const CPointVector3& p = values[map[i]];
        const CPointVector3 turned =
            Rotate(request.position_matrix, p.x - request.pivot.x, p.y - request.pivot.y, p.z - request.pivot.z);
        const float placed[3] = {turned.x + request.position.x, turned.y + request.position.y,
                                 turned.z + request.position.z};
        if constexpr (kSorted) {
            // The key is taken before the axis conversion, so the camera has to be given in the
            // unconverted axes. Squared distances sort just as distances would, without a root.
            const float dx = placed[0] - request.camera.x;
            const float dy = placed[1] - request.camera.y;
            const float dz = placed[2] - request.camera.z;
            keys[i] = (dx * dx + dy * dy + dz * dz) * key_sign;
        }
        out[i] = {axis.sign[0] * placed[axis.source[0]], axis.sign[1] * placed[axis.source[1]],
                  axis.sign[2] * placed[axis.source[2]]};
    }
}

/// A compiled colour (blue, green, red, alpha from the lowest byte) in the host's byte `order`. Unknown orders
/// keep the compiled one.
uint32_t CompiledColourInOrder(uint32_t compiled, int order) {
    // For 0x80FF4020 the parts are alpha 80, red FF, green 40 and blue 20: ABGR gives 0x802040FF,
    // BGRA 0x2040FF80 and RGBA 0xFF402080.
    const uint32_t blue = compiled & 0xFFu;
    const uint32_t green = (compiled >> 8) & 0xFFu;
    const uint32_t red = (compiled >> 16) & 0xFFu;
    const uint32_t alpha = compiled >> 24;
    switch (order) {
        case KYREL_COLOUR_ABGR:
            return alpha << 24 | blue << 16 | green << 8 | red;
        case KYREL_COLOUR_BGRA:
            return blue << 24 | green << 16 | red << 8 | alpha;
        case KYREL_COLOUR_RGBA:
            return red << 24 | green << 16 | blue << 8 | alpha;
        default:
            return compiled;
    }
}

/// Each byte of `colour` scaled by the same byte of the particle's colour; a full particle byte keeps it whole.
uint32_t Tint(uint32_t colour, uint32_t particle) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t channel = (colour >> shift) & 0xFFu;
        // Adding 1 lets a shift do the division and keeps a full byte exact: 200 with 255 gives
        // 200 * 256 >> 8 = 200, and with 127 it gives 100. The largest result is 255, so no
        // channel spills into the next.
        const uint32_t tint = ((particle >> shift) & 0xFFu) + 1u;
        result |= ((channel * tint) >> 8) << shift;
    }
    return result;
}

// Strides of vertex streams count bytes, since the base is a byte pointer.
unsigned char* VertexAddress(const MESH_VERTEX_STREAM& stream, size_t vertex) {
    return stream.base + static_cast<ptrdiff_t>(stream.stride) * static_cast<ptrdiff_t>(vertex);
}

// Here the base is a float pointer, so the stride counts floats: stride 2 puts vertex 3 at base +
// 6.
float* CoordinateAddress(const MESH_UV_STREAM& stream, size_t vertex) {
    return stream.base + static_cast<ptrdiff_t>(stream.stride) * static_cast<ptrdiff_t>(vertex);
}

const MESH_TEXTURE_FRAME kNoFrame{};

/// The vertices a pass writes: the layout's own, or those the request orders, one per output.
struct OutputOrder {
    // Null means the layout's own order; otherwise this points into the request's vector, which
    // must not change meanwhile.
    const int* order = nullptr;
    int count = 0;

    // `count` is initialised from `order`, which works because `order` is declared first; swapping
    // the two fields would read it uninitialised.
    OutputOrder(const MESH_COPY_GPU& request, int vertex_count)
        : order(request.vertex_order.empty() ? nullptr : request.vertex_order.data()),
          count(order != nullptr ? static_cast<int>(request.vertex_order.size()) : vertex_count) {}
    /// The layout's vertex of output `i`.
    int operator[](int i) const { return order != nullptr ? order[i] : i; }
};

}  // namespace

// Fills scratch.positions with one entry for each position of the set, not for each vertex: a cube
// with 8 corners and 24 vertices turns 8 points. The scratch must have been reserved before.
void MESH_COMPI::CopyVertexToTransformationArray(MESH_COPY_GPU* request) {
    MESH_TEMPORARY_ARRAYS& scratch = *request->scratch;
    const auto positions = FindSource<CPointVector3>(kVertexSetType, format.set_indices[kFormatVertexSet]);
    if (positions.count > scratch.vertex_capacity) {
        return;
    }
    if (request->sort_mode == kMeshSortNone) {
        TransformPositions<false>(positions.values, positions.map, positions.count, *request, kNoSign,
                                  scratch.positions.data(), nullptr);
    } else {
        // When far vertices come first the farther one has the greater key; in the other sorted
        // modes the nearer one has, as -4 is greater than -9 for distances 2 and 3.
        TransformPositions<true>(positions.values, positions.map, positions.count, *request,
                                 request->sort_mode == kMeshSortFarFirst ? kNoSign : kNegated, scratch.positions.data(),
                                 scratch.sort_keys.data());
    }
}

namespace {

/// Turns the directions of one set by the normal matrix into `out`, or puts a zero direction at entry 0 for a
/// set the object lacks, which every vertex then reads.
template <class Value>
void TransformDirections(const MESH_COMPI::Source<Value>& source, const KYREL_MATRIX& matrix, Value* out,
                         int capacity) {
    if (!source.Present()) {
        if (capacity > 0) {
            out[0] = Value();
        }
        return;
    }
    if (source.count > capacity) {
        return;
    }
    for (int i = 0; i < source.count; ++i) {
        const Value& value = source.values[source.map[i]];
        // Nothing is normalised here, so a scale in the matrix stays in the direction.
        const CPointVector3 turned = Rotate(matrix, value.x, value.y, value.z);
        if constexpr (std::is_same_v<Value, CPointVector4>) {
            out[i] = {turned.x, turned.y, turned.z, value.w};
        } else {
            out[i] = turned;
        }
    }
}

}  // namespace

void MESH_COMPI::CopyNormalToTransformationArray(MESH_COPY_GPU* request) {
    MESH_TEMPORARY_ARRAYS& scratch = *request->scratch;
    TransformDirections(FindSource<CPointVector3>(kNormalSetType, format.set_indices[kFormatNormalSet]),
                        request->normal_matrix, scratch.normals.data(), scratch.vertex_capacity);
}

void MESH_COMPI::CopyTangentToTransformationArray(MESH_COPY_GPU* request) {
    MESH_TEMPORARY_ARRAYS& scratch = *request->scratch;
    TransformDirections(FindSource<CPointVector4>(kTangentSetType, format.set_indices[kFormatTangentSet]),
                        request->normal_matrix, scratch.tangents.data(), scratch.vertex_capacity);
}

void MESH_COMPI::CopyBinormalToTransformationArray(MESH_COPY_GPU* request) {
    MESH_TEMPORARY_ARRAYS& scratch = *request->scratch;
    TransformDirections(FindSource<CPointVector3>(kBinormalSetType, format.set_indices[kFormatBinormalSet]),
                        request->normal_matrix, scratch.binormals.data(), scratch.vertex_capacity);
}

// Keeps the index of each colour, so the vertices' colour index list addresses corner_values just
// as it would the compiled colours.
void MESH_COMPI::CopyColorToTransformationArray(MESH_COPY_GPU* request) {
    MESH_TEMPORARY_ARRAYS& scratch = *request->scratch;
    const MESH_COLOR_PART* colours = FindColourPart();
    if (colours == nullptr || colours->GetColourCount() > static_cast<int>(scratch.corner_values.size())) {
        return;
    }
    // The colours go into the host's order first; only then do their bytes meet the particle colour's.
    const uint32_t particle = request->colour;
    const int order = request->colour_order;
    const bool tinted = colour_format.particle_tint;
    for (int j = 0; j < colours->GetColourCount(); ++j) {
        const uint32_t colour = CompiledColourInOrder(colours->colours[static_cast<size_t>(j)], order);
        scratch.corner_values[static_cast<size_t>(j)] = tinted ? Tint(colour, particle) : colour;
    }
}

template <unsigned kAttributes>
void MeshCompiLayout<kAttributes>::CopyDataToTransformationArray(MESH_COPY_GPU* request) {
    // Forgets the last layer before any early return, so that texture coordinates worked out for
    // an earlier particle are not taken for this one's.
    cached_frame_key = {-1, -1};
    cached_layer = nullptr;
    if (request == nullptr || request->scratch == nullptr) {
        return;
    }
    MESH_TEMPORARY_ARRAYS& scratch = *request->scratch;
    // Counted up even when the layout has nothing to draw. The serial is part of uv_content, so
    // coordinates left in the shared scratch by an earlier call stop matching.
    ++scratch.transformation_serial;
    if (vertex_count == 0 || !IsDrawable()) {
        return;
    }
    const ScratchNeeds needs = GetScratchNeeds();
    // Must precede the Copy calls, which compare against the capacity set here and fetch their
    // array pointers after any growth.
    scratch.Reserve(needs.vertices, needs.uvs, needs.faces);

    CopyVertexToTransformationArray(request);
    if constexpr ((kAttributes & kLayoutNormals) != 0) {
        CopyNormalToTransformationArray(request);
    }
    if constexpr ((kAttributes & kLayoutTangents) != 0) {
        CopyTangentToTransformationArray(request);
    }
    if constexpr ((kAttributes & kLayoutBlendedColour) != 0) {
        // Untinted colours pass through the scratch too, where they are put into the host's order.
        CopyColorToTransformationArray(request);
    }
}

// Writes vertices from request->first_vertex on. The conditions are tested before the first write,
// so a refused call leaves the streams as they were. The scratch is checked for size; that its
// content belongs to this particle rests on the first step having run.
template <unsigned kAttributes>
void MeshCompiLayout<kAttributes>::CopyDataFromTransformArrayToGPU(MESH_COPY_GPU* request) {
    if (request == nullptr || request->scratch == nullptr || vertex_count == 0 || request->first_vertex < 0 ||
        !IsDrawable() || !ScratchCovers(*request->scratch, GetScratchNeeds())) {
        return;
    }
    constexpr bool kNormals = (kAttributes & kLayoutNormals) != 0;
    constexpr bool kTangents = (kAttributes & kLayoutTangents) != 0;
    constexpr bool kParticleColour = (kAttributes & kLayoutParticleColour) != 0;
    constexpr bool kBlendedColour = (kAttributes & kLayoutBlendedColour) != 0;
    const MESH_VERTEX_STREAM& position_stream = request->streams[kPositionStream];
    const MESH_VERTEX_STREAM& normal_stream = request->streams[kNormalStream];
    const MESH_VERTEX_STREAM& tangent_stream = request->streams[kTangentStream];
    const MESH_VERTEX_STREAM& colour_stream = request->streams[kColourStream];
    // A stream the layout writes and the host did not give means nothing can be drawn from this call.
    if (position_stream.base == nullptr || (kNormals && normal_stream.base == nullptr) ||
        (kTangents && tangent_stream.base == nullptr) ||
        ((kParticleColour || kBlendedColour) && colour_stream.base == nullptr)) {
        return;
    }

    const MESH_TEMPORARY_ARRAYS& scratch = *request->scratch;
    const size_t first = static_cast<size_t>(request->first_vertex);
    const int* position_index = attribute_indices[kFormatVertexSet].data();
    const int* normal_index = attribute_indices[kFormatNormalSet].data();
    const int* tangent_index = attribute_indices[kFormatTangentSet].data();
    const int* colour_index = attribute_indices[kFormatColourSet].data();
    const uint32_t* blended = nullptr;
    if constexpr (kBlendedColour) {
        blended = scratch.corner_values.data();
    }
    const uint32_t particle_colour = request->colour;
    const OutputOrder outputs(*request, vertex_count);
    // An order naming a vertex the layout does not have would read past its attribute lists.
    for (int i = 0; i < outputs.count; ++i) {
        // The whole order is checked up front; CopyUVToGPU runs the same order later and relies on
        // this check.
        if (outputs[i] < 0 || outputs[i] >= vertex_count) {
            return;
        }
    }

    for (int i = 0; i < outputs.count; ++i) {
        // `v` chooses what is read and `i` where it goes: with order {7, 3, 5} and first_vertex
        // 100, output 2 reads vertex 5 and writes slot 102.
        const int v = outputs[i];
        const size_t out = first + static_cast<size_t>(i);
        std::memcpy(VertexAddress(position_stream, out), &scratch.positions[static_cast<size_t>(position_index[v])],
                    sizeof(CPointVector3));
        if constexpr (kNormals) {
            std::memcpy(VertexAddress(normal_stream, out), &scratch.normals[static_cast<size_t>(normal_index[v])],
                        sizeof(CPointVector3));
        }
        if constexpr (kTangents) {
            // x, y and z only: the host's tangent array holds three floats a vertex.
            const CPointVector4& tangent = scratch.tangents[static_cast<size_t>(tangent_index[v])];
            const float xyz[3] = {tangent.x, tangent.y, tangent.z};
            std::memcpy(VertexAddress(tangent_stream, out), xyz, sizeof xyz);
        }
        if constexpr (kParticleColour) {
            std::memcpy(VertexAddress(colour_stream, out), &particle_colour, sizeof(uint32_t));
        }
        if constexpr (kBlendedColour) {
            std::memcpy(VertexAddress(colour_stream, out), &blended[colour_index[v]], sizeof(uint32_t));
        }
    }
    if constexpr ((kAttributes & kLayoutUVs) != 0) {
        CopyUVToGPU(request);
    }
}

// A layer takes one of three paths: zeros when the object lacks the set, the stored coordinates
// with optional mirroring when the layer has no transform, or coordinates transformed in the
// scratch. Layers with missing streams are skipped and the others still go out.
void MESH_COMPI::CopyUVToGPU(MESH_COPY_GPU* request) {
    MESH_TEMPORARY_ARRAYS& scratch = *request->scratch;
    const size_t first = static_cast<size_t>(request->first_vertex);
    const uint32_t life = request->GetLife();
    const uint32_t age = life - request->remaining_life;
    const OutputOrder outputs(*request, vertex_count);
    for (const MESH_PASS_LAYER& entry : request->layers) {
        // u goes to the numbered stream and v to the one after it, so the last stream cannot start
        // a pair: of 8 streams, 6 is the highest number accepted.
        if (entry.stream < 0 || static_cast<size_t>(entry.stream) + 1 >= request->uv_streams.size()) {
            continue;
        }
        const MESH_UV_STREAM& u_stream = request->uv_streams[static_cast<size_t>(entry.stream)];
        const MESH_UV_STREAM& v_stream = request->uv_streams[static_cast<size_t>(entry.stream) + 1];
        if (u_stream.base == nullptr || v_stream.base == nullptr) {
            continue;
        }

        // The frame the particle shows on the layer's slot; a slot of one frame needs no choice.
        const MESH_TEXTURE_FRAME* frame = &kNoFrame;
        if (entry.slot >= 0 && static_cast<size_t>(entry.slot) < request->slots.size()) {
            const MESH_LAYER_SLOT& slot = request->slots[static_cast<size_t>(entry.slot)];
            int number = 0;
            if (slot.frames.size() >= 2 && slot.chooser != nullptr) {
                // Summed as unsigned, so large values wrap round instead of overflowing a signed
                // int. The particle's index lets particles of equal life get different seeds.
                const uint32_t seed =
                    life + static_cast<uint32_t>(request->particle_index) + static_cast<uint32_t>(slot.frame_offset);
                number = slot.chooser->GetTextureFrame(age, life, static_cast<int>(seed));
                // Holds whatever the chooser answers inside the slot: with 4 frames, -1 becomes 0
                // and 9 becomes 3.
                number = std::clamp(number, 0, static_cast<int>(slot.frames.size()) - 1);
            }
            if (!slot.frames.empty()) {
                frame = &slot.frames[static_cast<size_t>(number)];
            }
        }

        const int channel = entry.uv_channel;
        Source<CPointVector> uvs;
        if (channel >= 0 && channel < static_cast<int>(uv_indices.size())) {
            uvs = FindSource<CPointVector>(kUvSetType, static_cast<int>(format.uv_sets[static_cast<size_t>(channel)]));
        }
        if (!uvs.Present()) {
            // The object has no such set: every vertex gets the coordinates (0, 0).
            for (int i = 0; i < outputs.count; ++i) {
                *CoordinateAddress(u_stream, first + static_cast<size_t>(i)) = 0.0f;
                *CoordinateAddress(v_stream, first + static_cast<size_t>(i)) = 0.0f;
            }
            continue;
        }
        const int* local = uv_indices[static_cast<size_t>(channel)].data();

        MeshTextureLayer* layer = entry.layer;
        if (layer == nullptr || !layer->HasUVTransform()) {
            // Without a transform only the direction of the frame's rectangle counts, not its
            // size: when left is greater than right, u 0.25 is written as 0.75.
            const bool mirror_u = frame->uv.left > frame->uv.right;
            const bool mirror_v = frame->uv.top > frame->uv.bottom;
            for (int i = 0; i < outputs.count; ++i) {
                const CPointVector& uv = uvs.values[uvs.map[local[outputs[i]]]];
                *CoordinateAddress(u_stream, first + static_cast<size_t>(i)) = mirror_u ? 1.0f - uv.x : uv.x;
                *CoordinateAddress(v_stream, first + static_cast<size_t>(i)) = mirror_v ? 1.0f - uv.y : uv.y;
            }
            continue;
        }

        // The transform runs once per layer and frame within one particle. The scratch is shared by every
        // layout, so what it holds is checked there too, not only in this layout's cache.
        const MESH_TEMPORARY_ARRAYS::UVContent content{scratch.transformation_serial, uvs.values, layer,
                                                       frame->placement};
        // Reuse needs this layout's record and the scratch's to agree. A second pass over the same
        // particle with the same layer and frame reuses the result, while a new serial or another
        // layout's coordinates force the transform again.
        if (layer != cached_layer || frame->placement != cached_frame_key || !(scratch.uv_content == content)) {
            cached_layer = layer;
            cached_frame_key = frame->placement;
            scratch.uv_content = content;
            unsigned int time = request->time;
            // Such a layer runs on the particle's age scaled to its life, not on the request's
            // clock: age 750 of life 3000 with time_scale 1000 gives 250. A life of 0 gives 0.
            if (layer->MeasuresTimeOverLife()) {
                // In 64 bits: a long life times the scale does not fit in 32.
                time = life != 0 ? static_cast<unsigned int>((static_cast<uint64_t>(age) * request->time_scale) / life)
                                 : 0;
            }
            layer->TransformUV(request->uv_state, time, uvs.count, uvs.map, uvs.values, scratch.uvs.data(), *frame);
        }
        for (int i = 0; i < outputs.count; ++i) {
            // The scratch is read by value index, through uvs.map, unlike positions and
            // directions, which are packed by entry number.
            const CPointVector& uv = scratch.uvs[static_cast<size_t>(uvs.map[local[outputs[i]]])];
            *CoordinateAddress(u_stream, first + static_cast<size_t>(i)) = uv.x;
            *CoordinateAddress(v_stream, first + static_cast<size_t>(i)) = uv.y;
        }
    }
}

namespace {

// Turns a run-time id into a template argument by comparing it with each constant in the sequence;
// an id outside the sequence leaves the pointer null. The `, 0` gives both arms of the conditional
// the same type.
template <size_t... kIds>
std::unique_ptr<MESH_COMPI> CreateById(int id, std::index_sequence<kIds...>) {
    std::unique_ptr<MESH_COMPI> layout;
    ((id == static_cast<int>(kIds) ? (layout = std::make_unique<MeshCompiLayout<kLayoutAttributes[kIds]>>(), 0) : 0),
     ...);
    return layout;
}

}  // namespace

std::unique_ptr<MESH_COMPI> MESH_COMPI::CreateCompi(int id) {
    return CreateById(id, std::make_index_sequence<kLayoutCount>());
}

// A null format means positions only. No normals, normals, or normals with tangents, times with or
// without UVs, times no colour, particle colour or blended colour, makes 3 * 2 * 3 = 18
// combinations.
std::unique_ptr<MESH_COMPI> MESH_COMPI::CreateCompi(const MESH_FORMAT* format, const MESH_FORMAT_COLOR* colour) {
    unsigned attributes = 0;
    if (format != nullptr) {
        // Tangents come only with normals.
        if (format->IsSet(kFormatNormalSet)) {
            attributes |= kLayoutNormals;
            if (format->IsSet(kFormatTangentSet)) {
                attributes |= kLayoutTangents;
            }
        }
        if (format->GetUVCount() > 0) {
            attributes |= kLayoutUVs;
        }
        if (format->colour) {
            attributes |= colour != nullptr && colour->HasLayers() ? kLayoutBlendedColour : kLayoutParticleColour;
        }
    }
    return CreateCompi(LayoutIdOf(attributes));
}

// The member functions are defined in this source, so other sources link to the instances listed
// here. A new layout needs its line here and its extern line in the header.
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertex]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexColor]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormal]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalColor]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangent]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentColor]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentUV]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentUVColor]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexUV]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexUVColor]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalUV]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalUVColor]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexColorSet]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentUVColorSet]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalTangentColorSet]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalUVColorSet]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexNormalColorSet]>;
template class MeshCompiLayout<kLayoutAttributes[kLayoutVertexUVColorSet]>;

}  // namespace Quenvaro
