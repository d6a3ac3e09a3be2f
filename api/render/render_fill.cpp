// The fill: every attribute of every record of every pass into the host's arrays, the camera distances, the
// sort, and the index array in drawing order.
//
// The inner loops are compiled per pass layout (position width, colour order, corner marker, a texture frame
// shared by all quads) and chosen once per pass from a table, so that a quad costs its stores and nothing
// else. Host memory is written through memcpy: the host chooses offsets and strides, so nothing it hands in
// need be aligned.

#include <kyrel/kyrel.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "emitter/library_camera.h"
#include "foundation/numeric.h"
#include "materials/material_link.h"
#include "materials/track_material.h"
#include "particles/particle.h"
#include "particles/particle_set.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"
#include "render/render_state.h"
#include "render/vertex_colours.h"

namespace Quenvaro {

namespace {

constexpr int kQuadVertices = 4;
constexpr int kQuadIndices = 6;
constexpr int kTriangleIndices = 3;
constexpr int kBytesPerFloat = 4;
/// 2-byte indices number vertices 0 to 65535.
constexpr int kMostShortIndexedVertices = 65536;
/// What a pass with the corner marker adds to the far corners of its quads.
constexpr float kCornerMarker = 2000000.0f;
/// The orientation mode whose quads each face their own way, and so each get their own normal.
constexpr int kOrientationPerQuadNormal = 9;
constexpr int kMillisecondsPerSecond = 1000;
/// A colour order for the loops of a pass without colours.
constexpr int kNoColour = kColourOrderCount;

inline void StoreFloat(uint8_t* at, float value) {
    std::memcpy(at, &value, sizeof value);
}
inline void StoreWord(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, sizeof value);
}

/// The eight texture coordinates of a quad's four corners: u then v of each, in corner order.
using QuadUv = std::array<float, size_t{2} * kQuadVertices>;

/// The quad takes the whole frame: left and right along the top, then along the bottom.
QuadUv SetUVParticleSimple(const KYREL_TEXTURE& frame) {
    return {frame.left, frame.top, frame.right, frame.top, frame.right, frame.bottom, frame.left, frame.bottom};
}

/// What the loop of one pass writes: the pass's vertices from its first, one quad record after another.
struct QUAD_PASS_FILL {
    const KYREL_PARTICLE_SORT_2D* records = nullptr;
    int count = 0;
    /// Vertex F (the pass's first) of each array; vertex F + i lies i strides further.
    uint8_t* position = nullptr;
    ptrdiff_t position_stride = 0;
    uint8_t* colour = nullptr;
    ptrdiff_t colour_stride = 0;
    /// The coordinates shared by every quad, and where u and v go.
    uint8_t* u = nullptr;
    ptrdiff_t u_stride = 0;
    uint8_t* v = nullptr;
    ptrdiff_t v_stride = 0;
    QuadUv uv{};
};

/// Where the attributes of vertex `i` of the current quad lie: each array's own pointer and stride, or, when
/// every attribute lies in one interleaved vertex, one pointer and the attributes' offsets from it.
template <bool Interleaved>
struct QuadVertexCursor {
    explicit QuadVertexCursor(const QUAD_PASS_FILL& fill)
        : position(fill.position),
          colour(fill.colour),
          u(fill.u),
          v(fill.v),
          stride(fill.position_stride),
          colour_stride(fill.colour_stride),
          u_stride(fill.u_stride),
          v_stride(fill.v_stride) {
        if constexpr (Interleaved) {
            // Only the attributes the pass writes lie in the vertex; the others have no memory.
            colour_offset = fill.colour != nullptr ? fill.colour - fill.position : 0;
            u_offset = fill.u != nullptr ? fill.u - fill.position : 0;
            v_offset = fill.v != nullptr ? fill.v - fill.position : 0;
        }
    }
    uint8_t* Position() const { return position; }
    uint8_t* Colour() const { return Interleaved ? position + colour_offset : colour; }
    uint8_t* U() const { return Interleaved ? position + u_offset : u; }
    uint8_t* V() const { return Interleaved ? position + v_offset : v; }
    template <bool Coloured, bool Textured>
    void Next() {
        position += stride;
        if constexpr (!Interleaved) {
            if constexpr (Coloured) {
                colour += colour_stride;
            }
            if constexpr (Textured) {
                u += u_stride;
                v += v_stride;
            }
        }
    }

    uint8_t* position;
    uint8_t* colour;
    uint8_t* u;
    uint8_t* v;
    ptrdiff_t stride;
    ptrdiff_t colour_stride;
    ptrdiff_t u_stride;
    ptrdiff_t v_stride;
    ptrdiff_t colour_offset = 0;
    ptrdiff_t u_offset = 0;
    ptrdiff_t v_offset = 0;
};

template <int PositionFloats, int ColourOrder, bool Marker, bool SharedUv, bool Interleaved>
void FillQuadPass(const QUAD_PASS_FILL& fill) {
    constexpr bool kColoured = ColourOrder != kNoColour;
    QuadVertexCursor<Interleaved> at(fill);
    const QuadUv uv = fill.uv;
    if constexpr (Interleaved && PositionFloats == 3 && SharedUv && !Marker) {
        // The usual vertex: a corner's three floats copied whole, v right after u, so that each vertex takes
        // one copy per attribute rather than one store per float. The bytes written are the same.
        if (at.v_offset == at.u_offset + kBytesPerFloat) {
            const ptrdiff_t colour_offset = at.colour_offset;
            const ptrdiff_t uv_offset = at.u_offset;
            const ptrdiff_t stride = at.stride;
            uint8_t* vertex = at.Position();
            // Each corner's u and v as one word, held for the whole pass.
            std::array<uint64_t, kQuadVertices> pair{};
            std::memcpy(pair.data(), uv.data(), sizeof pair);
            const KYREL_PARTICLE_SORT_2D* const end = fill.records + fill.count;
            for (const KYREL_PARTICLE_SORT_2D* record = fill.records; record < end; ++record) {
                uint32_t word = 0;
                if constexpr (kColoured) {
                    word = TransformColourTo<ColourOrder>(record->colour);
                }
                const auto corner = [&](size_t i) __attribute__((always_inline)) {
                    uint8_t* at_vertex = vertex + static_cast<ptrdiff_t>(i) * stride;
                    std::memcpy(at_vertex, &record->corners[i], 3 * sizeof(float));
                    if constexpr (kColoured) {
                        StoreWord(at_vertex + colour_offset, word);
                    }
                    std::memcpy(at_vertex + uv_offset, &pair[i], sizeof pair[i]);
                };
                corner(0);
                corner(1);
                corner(2);
                corner(3);
                vertex += kQuadVertices * stride;
            }
            return;
        }
    }
    for (int k = 0; k < fill.count; ++k) {
        const KYREL_PARTICLE_SORT_2D& record = fill.records[k];
        uint32_t word = 0;
        if constexpr (kColoured) {
            word = TransformColourTo<ColourOrder>(record.colour);
        }
        for (int i = 0; i < kQuadVertices; ++i) {
            const KYREL_POSITION& corner = record.corners[i];
            float x = corner.x;
            float y = corner.y;
            if constexpr (Marker) {
                // Corner 1 right, 2 right and down, 3 down; corner 0 unchanged.
                if (i == 1 || i == 2) {
                    x = x + kCornerMarker;
                }
                if (i == 2 || i == 3) {
                    y = y + kCornerMarker;
                }
            }
            uint8_t* position = at.Position();
            StoreFloat(position, x);
            StoreFloat(position + kBytesPerFloat, y);
            if constexpr (PositionFloats == 3) {
                StoreFloat(position + ptrdiff_t{2} * kBytesPerFloat, corner.z);
            }
            if constexpr (kColoured) {
                StoreWord(at.Colour(), word);
            }
            if constexpr (SharedUv) {
                StoreFloat(at.U(), uv[2 * static_cast<size_t>(i)]);
                StoreFloat(at.V(), uv[2 * static_cast<size_t>(i) + 1]);
            }
            at.template Next<kColoured, SharedUv>();
        }
    }
}

using QuadPassLoop = void (*)(const QUAD_PASS_FILL&);

template <int PositionFloats, int ColourOrder, bool Marker, bool SharedUv>
constexpr std::array<QuadPassLoop, 2> LoopsByArrays() {
    return {FillQuadPass<PositionFloats, ColourOrder, Marker, SharedUv, false>,
            FillQuadPass<PositionFloats, ColourOrder, Marker, SharedUv, true>};
}
template <int PositionFloats, int ColourOrder, bool Marker>
constexpr std::array<std::array<QuadPassLoop, 2>, 2> LoopsByUv() {
    return {LoopsByArrays<PositionFloats, ColourOrder, Marker, false>(),
            LoopsByArrays<PositionFloats, ColourOrder, Marker, true>()};
}
template <int PositionFloats, int ColourOrder>
constexpr std::array<std::array<std::array<QuadPassLoop, 2>, 2>, 2> LoopsByMarker() {
    return {LoopsByUv<PositionFloats, ColourOrder, false>(), LoopsByUv<PositionFloats, ColourOrder, true>()};
}
using LoopsOfColour = std::array<std::array<std::array<QuadPassLoop, 2>, 2>, 2>;
template <int PositionFloats>
constexpr std::array<LoopsOfColour, kColourOrderCount + 1> LoopsByColour() {
    return {LoopsByMarker<PositionFloats, KYREL_COLOUR_ABGR>(), LoopsByMarker<PositionFloats, KYREL_COLOUR_ARGB>(),
            LoopsByMarker<PositionFloats, KYREL_COLOUR_BGRA>(), LoopsByMarker<PositionFloats, KYREL_COLOUR_RGBA>(),
            LoopsByMarker<PositionFloats, kNoColour>()};
}

/// The quad loops by position width (2 or 3), colour order (or none), corner marker, shared coordinates and
/// interleaving.
constexpr std::array<std::array<LoopsOfColour, kColourOrderCount + 1>, 2> function_fill_quad_pass = {
    LoopsByColour<2>(), LoopsByColour<3>()};

template <class Index>
void StoreIndex(uint8_t*& out, uint32_t value) {
    const auto index = static_cast<Index>(value);
    std::memcpy(out, &index, sizeof index);
    out += sizeof index;
}

/// The two triangles of the quad whose first vertex is b: b, b + 1, b + 3 and b + 3, b + 1, b + 2.
template <class Index>
[[gnu::always_inline]] inline void StoreQuadIndices(uint8_t*& out, uint32_t b) {
    const Index quad[kQuadIndices] = {static_cast<Index>(b),     static_cast<Index>(b + 1), static_cast<Index>(b + 3),
                                      static_cast<Index>(b + 3), static_cast<Index>(b + 1), static_cast<Index>(b + 2)};
    std::memcpy(out, quad, sizeof quad);
    out += sizeof quad;
}

using GROUP_INDICES = CParticleSorter::GROUP_INDICES;

template <class Index>
void StoreRecordIndices(uint8_t*& out, const KYREL_PARTICLE_SORT_BASE* record, const GROUP_INDICES& group,
                        const int* pass_first, int pass) {
    const auto base = static_cast<uint32_t>(pass_first[group.first_pass + pass]);
    if (!group.mesh) {
        StoreQuadIndices<Index>(out, base + static_cast<uint32_t>(kQuadVertices * record->index_in_group));
        return;
    }
    const auto* triangle = static_cast<const KYREL_PARTICLE_SORT_3D*>(record);
    const uint32_t offset = base + static_cast<uint32_t>(triangle->first_vertex) +
                            static_cast<uint32_t>(pass) * static_cast<uint32_t>(triangle->vertex_count);
    for (int corner = 0; corner < kTriangleIndices; ++corner) {
        StoreIndex<Index>(out, offset + static_cast<uint32_t>(triangle->triangle[corner]));
    }
}

/// The quads of one pass of a run of records of one group: b, b + 1, b + 3, b + 3, b + 1, b + 2 each, b being
/// the pass's first vertex plus four per record's place in its group.
template <class Index>
uint8_t* StoreQuadRun(uint8_t* out, KYREL_PARTICLE_SORT_BASE* const* list, int start, int end, uint32_t first) {
    for (int position = start; position < end; ++position) {
        StoreQuadIndices<Index>(out, first + static_cast<uint32_t>(kQuadVertices * list[position]->index_in_group));
    }
    return out;
}

/// `StoreQuadRun` over the run of records of the group of record `start`, found as it goes: one walk of the list
/// where finding the run first would take two. Answers the run's end.
template <class Index>
int StoreQuadGroupRun(uint8_t*& out, KYREL_PARTICLE_SORT_BASE* const* list, int start, int length, uint32_t first) {
    const int group = list[start]->group;
    int position = start;
    uint8_t* at = out;
    do {
        const KYREL_PARTICLE_SORT_BASE* record = list[position];
        if (record->group != group) {
            break;
        }
        StoreQuadIndices<Index>(at, first + static_cast<uint32_t>(kQuadVertices * record->index_in_group));
    } while (++position < length);
    out = at;
    return position;
}

/// The end of the run of records of the group of record `start`.
int RunEnd(KYREL_PARTICLE_SORT_BASE* const* list, int start, int length) {
    const int group = list[start]->group;
    int end = start + 1;
    while (end < length && list[end]->group == group) {
        ++end;
    }
    return end;
}

/// Record after record, each in every pass of its group. Records of a single-pass quad group follow each
/// other in one tight loop.
template <class Index>
void WriteIndicesByRecord(uint8_t* out, KYREL_PARTICLE_SORT_BASE* const* list, int length, const GROUP_INDICES* groups,
                          const int* pass_first) {
    int start = 0;
    while (start < length) {
        const GROUP_INDICES& group = groups[list[start]->group];
        if (!group.mesh && group.pass_count == 1) {
            start =
                StoreQuadGroupRun<Index>(out, list, start, length, static_cast<uint32_t>(pass_first[group.first_pass]));
            continue;
        }
        const int end = RunEnd(list, start, length);
        for (int position = start; position < end; ++position) {
            for (int pass = 0; pass < group.pass_count; ++pass) {
                StoreRecordIndices<Index>(out, list[position], group, pass_first, pass);
            }
        }
        start = end;
    }
}

/// Each run of records of one group pass after pass.
template <class Index>
void WriteIndicesByPass(uint8_t* out, KYREL_PARTICLE_SORT_BASE* const* list, int length, const GROUP_INDICES* groups,
                        const int* pass_first) {
    int start = 0;
    while (start < length) {
        const int end = RunEnd(list, start, length);
        const GROUP_INDICES& group = groups[list[start]->group];
        for (int pass = 0; pass < group.pass_count; ++pass) {
            if (!group.mesh) {
                out = StoreQuadRun<Index>(out, list, start, end,
                                          static_cast<uint32_t>(pass_first[group.first_pass + pass]));
                continue;
            }
            for (int position = start; position < end; ++position) {
                StoreRecordIndices<Index>(out, list[position], group, pass_first, pass);
            }
        }
        start = end;
    }
}

CPointVector3 Corner(const PARTICLE_RECT& rect, int i) {
    return {rect.corners[i].x, rect.corners[i].y, rect.corners[i].z};
}

CPointVector3 QuadNormal(const PARTICLE_RECT& rect) {
    const CPointVector3 c0 = Corner(rect, 0);
    const CPointVector3 c1 = Corner(rect, 1);
    const CPointVector3 c2 = Corner(rect, 2);
    const CPointVector3 a{c1.x - c0.x, c1.y - c0.y, c1.z - c0.z};
    const CPointVector3 b{c2.x - c0.x, c2.y - c0.y, c2.z - c0.z};
    CPointVector3 normal;
    normal.CrossAndNormalizeSteady(&a, &b);
    return normal;
}

}  // namespace

int CParticleSorter::FillBuffer() {
    if (!laid_out || !IsColourOrder(colour_order)) {
        return KYREL_RESULT_ERROR;
    }
    for (const RENDER_ARRAY_DESCRIPTOR* descriptor : active_descriptors) {
        if (descriptor->memory == nullptr) {
            return KYREL_RESULT_ERROR;
        }
    }
    if (!four_byte_indices && vertex_count > kMostShortIndexedVertices) {
        // The indices would wrap round: nothing is drawn from this layout.
        filled = false;
        first_portion_pending = false;
        portion_position = -1;
        portion_function = nullptr;
        return KYREL_RESULT_ERROR;
    }

    BuildTextureTargets();
    PrepareSortLayers();
    for (int g = 0; g < group_count; ++g) {
        RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
        if (group.render_part == nullptr || group.record_count <= 0) {
            continue;
        }
        FillShaderValues(g);
        if (group.mesh_group) {
            FillMeshGroup(g);
            continue;
        }
        const bool ribbon = group.particles != nullptr && (group.particles->type_mode == CParticlesLib::kModeTrail ||
                                                           group.particles->type_mode == CParticlesLib::kModeBeam);
        for (const RENDER_PASS& pass : group.render_part->passes) {
            if (ribbon) {
                FillRibbonPass(g, pass);
            } else {
                FillQuadPass(g, pass);
            }
        }
        if (IsDistanceSorted(g)) {
            WriteQuadDistances(g);
        }
    }
    SortLayers();
    // The walk chosen first, so that the indices lie in the order it hands them out.
    SelectPortionFunction();
    WriteIndices();
    filled = true;
    return KYREL_RESULT_SUCCESS;
}

void CParticleSorter::BuildTextureTargets() {
    texture_target_count = 0;
    for (const RENDER_ARRAY_DESCRIPTOR* descriptor : active_descriptors) {
        if (descriptor->kind != RENDER_ARRAY_DESCRIPTOR::kTextureCoordinates) {
            continue;
        }
        for (int f = 0; f < descriptor->floats && texture_target_count < kTextureTargetCount; ++f) {
            TEXTURE_TARGET& target = texture_targets[static_cast<size_t>(texture_target_count++)];
            target.first = descriptor->memory + static_cast<ptrdiff_t>(f) * kBytesPerFloat;
            target.stride_bytes = descriptor->stride;
            target.stride_floats = descriptor->stride / kBytesPerFloat;
        }
    }
}

int CParticleSorter::TargetsOfPass(const RENDER_PASS& pass) const {
    const int field = GetVertexFormatTexture(pass.vertex_format);
    const bool packed = program != nullptr && program->packed_coordinates;
    // Unpacked, a set is two floats; packed, the field counts floats, whole arrays of four at a time.
    int floats = packed ? (field + 3) / 4 * 4 : 2 * field;
    return std::min(floats, texture_target_count);
}

void CParticleSorter::FillQuadPass(int g, const RENDER_PASS& pass) {
    const RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
    const int first = pass.first_vertex;
    QUAD_PASS_FILL fill;
    fill.records = quads.data() + group.first_record;
    fill.count = group.record_count;
    fill.position = position_descriptor.memory + static_cast<ptrdiff_t>(first) * position_descriptor.stride;
    fill.position_stride = position_descriptor.stride;

    const bool coloured =
        IsVertexFormatColor(pass.vertex_format) && colour_descriptor.memory != nullptr && colour_descriptor.count > 0;
    int colour_slot = kNoColour;
    if (coloured) {
        colour_slot = colour_order;
        fill.colour = colour_descriptor.memory + static_cast<ptrdiff_t>(first) * colour_descriptor.stride;
        fill.colour_stride = colour_descriptor.stride;
    }

    // The first coordinate entry whose frame every quad shares goes into the loop; the others, and frames
    // chosen per particle, are written after it.
    CMaterialLink* link = group.render_part->link != nullptr ? group.render_part->link : group.material_link;
    const int owned_targets = TargetsOfPass(pass);
    const RENDER_COORDINATE_ENTRY* shared = nullptr;
    for (const RENDER_COORDINATE_ENTRY& entry : pass.coordinates) {
        if (entry.packed_position < 0 || entry.packed_position + 1 >= owned_targets || link == nullptr ||
            entry.layer == nullptr) {
            continue;
        }
        if (link->GetFrameCount(entry.texture_slot) <= 1 && !entry.layer->HasUvAnimation() &&
            link->GetTexturePtr(entry.texture_slot) != nullptr) {
            shared = &entry;
            break;
        }
    }
    if (shared != nullptr) {
        const TEXTURE_TARGET& u = texture_targets[static_cast<size_t>(shared->packed_position)];
        const TEXTURE_TARGET& v = texture_targets[static_cast<size_t>(shared->packed_position) + 1];
        fill.u = u.first + static_cast<ptrdiff_t>(first) * u.stride_bytes;
        fill.u_stride = u.stride_bytes;
        fill.v = v.first + static_cast<ptrdiff_t>(first) * v.stride_bytes;
        fill.v_stride = v.stride_bytes;
        fill.uv = SetUVParticleSimple(*link->GetTexturePtr(shared->texture_slot));
    }

    const int width = emitter != nullptr && emitter->Is3d() ? 1 : 0;
    // One cursor serves every attribute when they all lie inside the interleaved vertex.
    auto inside_vertex = [&](const uint8_t* attribute, ptrdiff_t stride) {
        const auto offset = reinterpret_cast<uintptr_t>(attribute) - reinterpret_cast<uintptr_t>(fill.position);
        return stride == fill.position_stride && offset < static_cast<uintptr_t>(fill.position_stride);
    };
    const bool one_cursor =
        interleaved && (!coloured || inside_vertex(fill.colour, fill.colour_stride)) &&
        (shared == nullptr || (inside_vertex(fill.u, fill.u_stride) && inside_vertex(fill.v, fill.v_stride)));
    function_fill_quad_pass[static_cast<size_t>(width)][static_cast<size_t>(colour_slot)][pass.corner_marker ? 1 : 0]
                           [shared != nullptr ? 1 : 0][one_cursor ? 1 : 0](fill);

    for (size_t e = 0; e < pass.coordinates.size(); ++e) {
        const RENDER_COORDINATE_ENTRY& entry = pass.coordinates[e];
        if (&entry == shared || entry.packed_position < 0 || entry.packed_position + 1 >= owned_targets ||
            link == nullptr || entry.layer == nullptr) {
            continue;
        }
        FillQuadCoordinates(g, pass, static_cast<int>(e));
    }

    if (normal_descriptor.memory != nullptr && IsVertexFormatNormal(pass.vertex_format)) {
        FillQuadNormals(g, pass);
    }
    CopyShaderValues(g, pass);
}

void CParticleSorter::FillQuadCoordinates(int g, const RENDER_PASS& pass, int entry_index) {
    const RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
    const RENDER_COORDINATE_ENTRY& entry = pass.coordinates[static_cast<size_t>(entry_index)];
    CMaterialLink& link = *(group.render_part->link != nullptr ? group.render_part->link : group.material_link);
    const KYREL_TEXTURE* frames = link.GetTexturePtr(entry.texture_slot);
    if (frames == nullptr) {
        return;
    }
    const int frame_count = link.GetFrameCount(entry.texture_slot);
    const CTrackMaterial& layer = *entry.layer;
    const bool animated = layer.HasUvAnimation();
    const std::vector<PARTICLE_MAIN>* main = group.dimension != nullptr ? &group.dimension->main : nullptr;
    const uint32_t emitter_time = group.emitter != nullptr ? TruncateToUnsigned(group.emitter->time) : 0u;
    uint64_t duration_ms = 0;
    if (animated && layer.life_time_uv && layer.GetTimeline() != nullptr) {
        duration_ms = TruncateToUnsigned(layer.GetTimeline()->settings.length * kMillisecondsPerSecond);
    }

    const TEXTURE_TARGET& u = texture_targets[static_cast<size_t>(entry.packed_position)];
    const TEXTURE_TARGET& v = texture_targets[static_cast<size_t>(entry.packed_position) + 1];
    uint8_t* u_at = u.first + static_cast<ptrdiff_t>(pass.first_vertex) * u.stride_bytes;
    uint8_t* v_at = v.first + static_cast<ptrdiff_t>(pass.first_vertex) * v.stride_bytes;
    TRANSFORM_UV transform;
    const KYREL_PARTICLE_SORT_2D* records = quads.data() + group.first_record;
    for (int k = 0; k < group.record_count; ++k) {
        const int index = records[k].particle_index;
        const PARTICLE_MAIN* particle =
            main != nullptr && index >= 0 && static_cast<size_t>(index) < main->size() ? &(*main)[index] : nullptr;
        const uint32_t life = particle != nullptr ? particle->TotalLife() : 0u;
        const uint32_t age = particle != nullptr ? life - particle->life_left : 0u;
        const KYREL_TEXTURE* frame = frames;
        if (frame_count > 1 && particle != nullptr) {
            // The seed and the bounds the gathering and the portion walk use too, so that the coordinates, the
            // quad's shape and the page bound for the portion all come from one frame.
            const int seed = static_cast<int>(life + static_cast<uint32_t>(index));
            const int chosen = layer.GetTextureFrame(age, life, seed);
            // A frame the group does not have is drawn with its first one, as the gathering and the walk do.
            frame = frames + (chosen > 0 && chosen < frame_count ? chosen : 0);
        }
        QuadUv uv = SetUVParticleSimple(*frame);
        if (animated) {
            uint32_t time = emitter_time;
            if (layer.life_time_uv) {
                time = life > 0 ? static_cast<uint32_t>(static_cast<uint64_t>(age) * duration_ms / life) : 0u;
            }
            UV_RECT rect;
            layer.TransformUV(&transform, time, &rect, frame);
            for (int i = 0; i < kQuadVertices; ++i) {
                uv[2 * static_cast<size_t>(i)] = rect.corners[static_cast<size_t>(i)].u;
                uv[2 * static_cast<size_t>(i) + 1] = rect.corners[static_cast<size_t>(i)].v;
            }
        }
        for (int i = 0; i < kQuadVertices; ++i) {
            StoreFloat(u_at, uv[2 * static_cast<size_t>(i)]);
            StoreFloat(v_at, uv[2 * static_cast<size_t>(i) + 1]);
            u_at += u.stride_bytes;
            v_at += v.stride_bytes;
        }
    }
}

void CParticleSorter::FillQuadNormals(int g, const RENDER_PASS& pass) {
    const RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
    const KYREL_PARTICLE_SORT_2D* records = quads.data() + group.first_record;
    const bool per_quad = group.particles != nullptr && group.particles->orientation == kOrientationPerQuadNormal;
    const ptrdiff_t stride = normal_descriptor.stride;
    uint8_t* at = normal_descriptor.memory + static_cast<ptrdiff_t>(pass.first_vertex) * stride;
    CPointVector3 normal = QuadNormal(records[0]);
    for (int k = 0; k < group.record_count; ++k) {
        if (per_quad) {
            normal = QuadNormal(records[k]);
        }
        for (int i = 0; i < kQuadVertices; ++i) {
            StoreFloat(at, normal.x);
            StoreFloat(at + kBytesPerFloat, normal.y);
            StoreFloat(at + ptrdiff_t{2} * kBytesPerFloat, normal.z);
            at += stride;
        }
    }
}

void CParticleSorter::WriteQuadDistances(int g) {
    const RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
    const KP_VECTOR3 eye = camera != nullptr ? camera->position : KP_VECTOR3{};
    const bool negated = StoresNegatedDistance(g);
    KYREL_PARTICLE_SORT_2D* records = quads.data() + group.first_record;
    for (int k = 0; k < group.record_count; ++k) {
        KYREL_PARTICLE_SORT_2D& record = records[k];
        const float dx = record.centre.x - eye.x;
        const float dy = record.centre.y - eye.y;
        const float dz = record.centre.z - eye.z;
        const float distance = dx * dx + dy * dy + dz * dz;
        record.distance = negated ? -distance : distance;
    }
}

void CParticleSorter::WriteIndices() {
    // Per group, the place of its first pass among the passes' first vertices, in the group's pass order.
    index_groups.resize(static_cast<size_t>(group_count));
    index_pass_first.clear();
    for (int g = 0; g < group_count; ++g) {
        const RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
        GROUP_INDICES& out = index_groups[static_cast<size_t>(g)];
        out.first_pass = static_cast<int>(index_pass_first.size());
        out.pass_count = 0;
        out.mesh = group.mesh_group;
        if (group.render_part == nullptr) {
            continue;
        }
        for (const RENDER_PASS& pass : group.render_part->passes) {
            index_pass_first.push_back(pass.first_vertex);
        }
        out.pass_count = group.render_part->GetPassCount();
    }
    const GROUP_INDICES* bases = index_groups.data();
    const bool by_pass = portion_function == &CParticleSorter::GetPortionPass;
    uint8_t* out = index_descriptor.memory;
    if (four_byte_indices) {
        (by_pass ? WriteIndicesByPass<uint32_t> : WriteIndicesByRecord<uint32_t>)(out, sorted.data(), sorted_count,
                                                                                  bases, index_pass_first.data());
    } else {
        (by_pass ? WriteIndicesByPass<uint16_t> : WriteIndicesByRecord<uint16_t>)(out, sorted.data(), sorted_count,
                                                                                  bases, index_pass_first.data());
    }
}

}  // namespace Quenvaro
