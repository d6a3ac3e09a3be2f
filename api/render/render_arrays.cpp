// The layout of a preparation's arrays: which vertex attributes exist, where each pass's vertices lie, and how
// the attributes are split into the arrays the host allocates.

#include <kyrel/kyrel.h>

#include <algorithm>
#include <cstddef>

#include "emitter/kyrel_emitter.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"
#include "render/render_state.h"

namespace Quenvaro {

namespace {

constexpr int kPositionFloats3d = 3;
constexpr int kPositionFloats2d = 2;
constexpr int kColourFloats = 1;
constexpr int kVectorFloats = 3;
constexpr int kTextureSetFloats = 2;
/// Floats of one packed texture-coordinate array.
constexpr int kPackedFloats = 4;
constexpr int kBytesPerFloat = 4;
constexpr int kShortIndexBytes = 2;
constexpr int kWideIndexBytes = 4;
// Vertex bytes besides the position, by component.
constexpr int kColourBytes = 4;
constexpr int kNormalBytes = 12;
constexpr int kTangentAndBinormalBytes = 24;
constexpr int kTextureSetBytes = 8;
/// Indices per record: two triangles per quad, one per mesh triangle.
constexpr int kQuadIndices = 6;
constexpr int kTriangleIndices = 3;
constexpr int kQuadVertices = 4;
/// The two arrays an interleaved layout reports: the vertices, then the indices.
constexpr int kInterleavedVertexArray = 0;
constexpr int kInterleavedIndexArray = 1;
constexpr int kInterleavedArrayCount = 2;

int VertexSize(uint32_t format) {
    int size = 0;
    if (IsVertexFormatColor(format)) {
        size += kColourBytes;
    }
    if (IsVertexFormatNormal(format)) {
        size += kNormalBytes;
    }
    if (IsVertexFormatBinormal(format)) {
        size += kTangentAndBinormalBytes;
    }
    return size + kTextureSetBytes * GetVertexFormatTexture(format);
}

/// The texture-coordinate arrays that `texture_field` (a pass's, or the layout's largest) spans.
int TextureArraysOf(int texture_field, bool packed) {
    return packed ? (texture_field + kPackedFloats - 1) / kPackedFloats : texture_field;
}

void List(RENDER_ARRAY_DESCRIPTOR& descriptor, int first, int count) {
    descriptor.first = first;
    descriptor.count = count;
    descriptor.memory = nullptr;
    descriptor.stride = descriptor.floats * kBytesPerFloat;
}

/// Makes `descriptor` reach from the first pass that uses it to `last`, the last vertex of a later pass.
void Cover(RENDER_ARRAY_DESCRIPTOR& descriptor, int first, int last) {
    descriptor.first = std::min(descriptor.first, first);
    descriptor.count = last - descriptor.first + 1;
}

}  // namespace

void CParticleSorter::InitArrayDescriptors() {
    position_descriptor.kind = RENDER_ARRAY_DESCRIPTOR::kPosition;
    position_descriptor.floats = kPositionFloats3d;
    normal_descriptor.kind = RENDER_ARRAY_DESCRIPTOR::kNormal;
    normal_descriptor.floats = kVectorFloats;
    tangent_descriptor.kind = RENDER_ARRAY_DESCRIPTOR::kTangent;
    tangent_descriptor.floats = kVectorFloats;
    binormal_descriptor.kind = RENDER_ARRAY_DESCRIPTOR::kBinormal;
    binormal_descriptor.floats = kVectorFloats;
    colour_descriptor.kind = RENDER_ARRAY_DESCRIPTOR::kColour;
    colour_descriptor.floats = kColourFloats;
    for (int set = 0; set < kTextureSetCount; ++set) {
        RENDER_ARRAY_DESCRIPTOR& descriptor = texture_descriptors[static_cast<size_t>(set)];
        descriptor.kind = RENDER_ARRAY_DESCRIPTOR::kTextureCoordinates;
        descriptor.index = set;
        descriptor.floats = kTextureSetFloats;
    }
    // Normal-kind descriptors that no layout lists, numbered 1 to 3 in turn.
    constexpr int kFurtherIndices = 3;
    for (int i = 0; i < kFurtherDescriptorCount; ++i) {
        RENDER_ARRAY_DESCRIPTOR& descriptor = further_descriptors[static_cast<size_t>(i)];
        descriptor.kind = RENDER_ARRAY_DESCRIPTOR::kNormal;
        descriptor.index = 1 + i % kFurtherIndices;
        descriptor.floats = 1;
    }
    index_descriptor.kind = RENDER_ARRAY_DESCRIPTOR::kIndices;
    index_descriptor.floats = 1;
}

void CParticleSorter::DropLayout() {
    laid_out = false;
    filled = false;
    interleaved = false;
    for (RENDER_ARRAY_DESCRIPTOR* descriptor : active_descriptors) {
        descriptor->Reset();
    }
    active_descriptors.clear();
    index_descriptor.Reset();
    array_count = 0;
    pass_count = 0;
    vertex_count = 0;
    index_count = 0;
    texture_target_count = 0;
}

int CParticleSorter::CalculateBuffers(KYREL_VERTEX_FORMAT* format, int alignment, int extra_position_floats,
                                      int maximal_arrays, int order, bool wide_indices) {
    DropLayout();
    colour_order = order;
    four_byte_indices = wide_indices;

    // The sorted list, group after group, and the passes of all groups.
    int length = 0;
    int passes_needed = 0;
    for (int g = 0; g < group_count; ++g) {
        RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
        group.first_sorted = length;
        if (static_cast<size_t>(length) + static_cast<size_t>(group.record_count) > sorted.size()) {
            sorted.resize(static_cast<size_t>(length) + static_cast<size_t>(group.record_count));
        }
        for (int i = 0; i < group.record_count; ++i) {
            const size_t record = static_cast<size_t>(group.first_record) + static_cast<size_t>(i);
            KYREL_PARTICLE_SORT_BASE* base =
                group.mesh_group ? static_cast<KYREL_PARTICLE_SORT_BASE*>(&triangles[record]) : &quads[record];
            base->group = g;
            sorted[static_cast<size_t>(length++)] = base;
        }
        if (group.render_part != nullptr) {
            passes_needed += group.render_part->GetPassCount();
        }
    }
    sorted_count = length;

    // Each grown on its own: one that failed to grow must not be taken for grown next time by the other's size.
    if (passes.size() < static_cast<size_t>(passes_needed)) {
        passes.resize(static_cast<size_t>(passes_needed));
    }
    if (pass_groups.size() < static_cast<size_t>(passes_needed)) {
        pass_groups.resize(static_cast<size_t>(passes_needed));
    }
    format_sum.Clear();
    pass_count = 0;
    for (int g = 0; g < group_count; ++g) {
        RENDER_PART* part = groups[static_cast<size_t>(g)].render_part;
        if (part == nullptr) {
            continue;
        }
        for (RENDER_PASS& pass : part->passes) {
            pass.pass_group = nullptr;
            pass.vertex_size = VertexSize(pass.vertex_format);
            pass.first_vertex = 0;
            pass.last_vertex = 0;
            format_sum.CalculateFormatSum(&pass);
            passes[static_cast<size_t>(pass_count)] = &pass;
            pass_groups[static_cast<size_t>(pass_count)] = g;
            ++pass_count;
        }
    }

    // Largest vertex first: each place takes the first of the largest passes still to place.
    for (int i = 0; i < pass_count; ++i) {
        int largest = i;
        for (int j = i + 1; j < pass_count; ++j) {
            if (passes[static_cast<size_t>(j)]->vertex_size > passes[static_cast<size_t>(largest)]->vertex_size) {
                largest = j;
            }
        }
        std::swap(passes[static_cast<size_t>(i)], passes[static_cast<size_t>(largest)]);
        std::swap(pass_groups[static_cast<size_t>(i)], pass_groups[static_cast<size_t>(largest)]);
    }

    // Each pass its own vertex range, in that order.
    int vertices = 0;
    int indices = 0;
    for (int i = 0; i < pass_count; ++i) {
        RENDER_PASS& pass = *passes[static_cast<size_t>(i)];
        const RENDER_LOCKER& group = groups[static_cast<size_t>(pass_groups[static_cast<size_t>(i)])];
        const int count = group.mesh_group ? group.mesh_vertex_count : kQuadVertices * group.record_count;
        pass.first_vertex = vertices;
        pass.last_vertex = vertices + count - 1;
        vertices += count;
        indices += (group.mesh_group ? kTriangleIndices : kQuadIndices) * group.record_count;
    }
    vertex_count = vertices;
    index_count = indices;

    const bool is_3d = emitter != nullptr && emitter->Is3d();
    const bool packed = program != nullptr && program->packed_coordinates;
    position_descriptor.kind = RENDER_ARRAY_DESCRIPTOR::kPosition;
    position_descriptor.index = 0;
    position_descriptor.floats = (is_3d ? kPositionFloats3d : kPositionFloats2d) + std::max(0, extra_position_floats);
    List(position_descriptor, 0, vertices);
    position_floats = position_descriptor.floats;

    // The program decides about normals, tangents and binormals, whatever the passes' words say.
    uint32_t flags = format_sum.flags & FORMAT_VERTEX_SUM::kColour;
    if (normals_wanted) {
        flags |= KYREL_VERTEX_NORMAL;
    }
    if (tangents_wanted) {
        flags |= KYREL_VERTEX_TANGENT;
    }
    if (packed) {
        flags |= KYREL_VERTEX_PACKED_TEXTURE;
    }

    active_descriptors.push_back(&position_descriptor);
    if ((flags & KYREL_VERTEX_NORMAL) != 0) {
        List(normal_descriptor, 0, vertices);
        active_descriptors.push_back(&normal_descriptor);
    }
    if ((flags & KYREL_VERTEX_TANGENT) != 0) {
        List(tangent_descriptor, 0, vertices);
        List(binormal_descriptor, 0, vertices);
        active_descriptors.push_back(&tangent_descriptor);
        active_descriptors.push_back(&binormal_descriptor);
    }
    if ((flags & KYREL_VERTEX_COLOUR) != 0) {
        // From the first coloured pass to the last one, in vertex-size order.
        int first = -1;
        int last = -1;
        for (int i = 0; i < pass_count; ++i) {
            const RENDER_PASS& pass = *passes[static_cast<size_t>(i)];
            if (IsVertexFormatColor(pass.vertex_format)) {
                if (first < 0) {
                    first = pass.first_vertex;
                }
                last = pass.last_vertex;
            }
        }
        List(colour_descriptor, std::max(first, 0), first < 0 ? 0 : last - first + 1);
        active_descriptors.push_back(&colour_descriptor);
    }
    const int texture_field = std::min(format_sum.texture_sets,
                                       packed ? kPackedFloats * kTextureSetCount : static_cast<int>(kTextureSetCount));
    const int texture_arrays = TextureArraysOf(texture_field, packed);
    for (int a = 0; a < texture_arrays; ++a) {
        RENDER_ARRAY_DESCRIPTOR& descriptor = texture_descriptors[static_cast<size_t>(a)];
        descriptor.kind = RENDER_ARRAY_DESCRIPTOR::kTextureCoordinates;
        descriptor.index = a;
        descriptor.floats = kTextureSetFloats;
        if (packed) {
            const int remainder = texture_field - a * kPackedFloats;
            descriptor.floats = std::min(kPackedFloats, remainder);
        }
        descriptor.Reset();
        descriptor.stride = descriptor.floats * kBytesPerFloat;
        active_descriptors.push_back(&descriptor);
    }
    // A coordinate array spans the passes that use it, from the first to the last in vertex-size order.
    for (int i = 0; i < pass_count; ++i) {
        const RENDER_PASS& pass = *passes[static_cast<size_t>(i)];
        if (pass.last_vertex < pass.first_vertex) {
            continue;
        }
        const int used = std::min(TextureArraysOf(GetVertexFormatTexture(pass.vertex_format), packed), texture_arrays);
        for (int a = 0; a < used; ++a) {
            Cover(texture_descriptors[static_cast<size_t>(a)], pass.first_vertex, pass.last_vertex);
        }
    }
    // A coordinate array that no pass with vertices reaches is empty, not a million vertices in.
    for (int a = 0; a < texture_arrays; ++a) {
        RENDER_ARRAY_DESCRIPTOR& descriptor = texture_descriptors[static_cast<size_t>(a)];
        if (descriptor.count == 0) {
            descriptor.first = 0;
        }
    }

    const int listed = static_cast<int>(active_descriptors.size());
    if (listed > maximal_arrays) {
        interleaved = true;
        int floats = 0;
        for (const RENDER_ARRAY_DESCRIPTOR* descriptor : active_descriptors) {
            floats += descriptor->floats;
        }
        if (alignment > 0) {
            floats = (floats + alignment - 1) / alignment * alignment;
        }
        position_descriptor.kind = RENDER_ARRAY_DESCRIPTOR::kInterleaved;
        position_descriptor.floats = floats;
        for (RENDER_ARRAY_DESCRIPTOR* descriptor : active_descriptors) {
            descriptor->stride = floats * kBytesPerFloat;
        }
    }

    List(index_descriptor, 0, indices);
    index_descriptor.stride = four_byte_indices ? kWideIndexBytes : kShortIndexBytes;
    active_descriptors.push_back(&index_descriptor);
    array_count = static_cast<int>(active_descriptors.size());

    RestartPortions();
    laid_out = true;

    if (format != nullptr) {
        format->flags = flags;
        format->texture_count = texture_field;
    }
    return interleaved ? kInterleavedArrayCount : array_count;
}

int CParticleSorter::GetVertexArrayData(int index, KYREL_ARRAY_INFO* info) {
    const RENDER_ARRAY_DESCRIPTOR* descriptor = nullptr;
    if (interleaved) {
        if (index == kInterleavedVertexArray) {
            descriptor = &position_descriptor;
        } else if (index == kInterleavedIndexArray) {
            descriptor = &index_descriptor;
        }
    } else if (index >= 0 && index < array_count) {
        descriptor = active_descriptors[static_cast<size_t>(index)];
    }
    if (descriptor == nullptr || info == nullptr) {
        return KYREL_RESULT_ERROR;
    }
    info->kind = descriptor->kind;
    info->index = descriptor->index;
    info->end = descriptor->first + descriptor->count;
    info->element_size = descriptor == &index_descriptor ? (four_byte_indices ? kWideIndexBytes : kShortIndexBytes)
                                                         : descriptor->floats * kBytesPerFloat;
    info->first = descriptor->first;
    info->count = descriptor->count;
    return KYREL_RESULT_SUCCESS;
}

int CParticleSorter::SetVertexArrayData(int index, void* memory, int offset, int stride) {
    // A negative stride would walk the library backwards out of the host's memory, and one below the element
    // would lay elements over each other and write past the `end` elements the host was told to hold.
    if (stride < 0) {
        return KYREL_RESULT_ERROR;
    }
    uint8_t* const start = memory != nullptr ? static_cast<uint8_t*>(memory) + offset : nullptr;
    const int index_bytes = four_byte_indices ? kWideIndexBytes : kShortIndexBytes;
    auto set_listed = [&](int entry) {
        if (entry < 0 || entry >= array_count) {
            return KYREL_RESULT_ERROR;
        }
        RENDER_ARRAY_DESCRIPTOR& descriptor = *active_descriptors[static_cast<size_t>(entry)];
        if (&descriptor == &index_descriptor) {
            if (stride != 0 && stride != index_bytes) {
                return KYREL_RESULT_ERROR;
            }
            descriptor.stride = index_bytes;
        } else {
            // The bytes the fill writes through this array's pointer: the position alone, even where the
            // descriptor stands for the interleaved vertex.
            const int written =
                (&descriptor == &position_descriptor ? position_floats : descriptor.floats) * kBytesPerFloat;
            if (stride != 0 && stride < written) {
                return KYREL_RESULT_ERROR;
            }
            descriptor.stride = stride != 0 ? stride : descriptor.floats * kBytesPerFloat;
        }
        descriptor.memory = start;
        return KYREL_RESULT_SUCCESS;
    };
    if (!interleaved) {
        return set_listed(index);
    }
    if (index == kInterleavedIndexArray) {
        if (stride != 0 && stride != index_bytes) {
            return KYREL_RESULT_ERROR;
        }
        index_descriptor.stride = index_bytes;
        index_descriptor.memory = start;
        return KYREL_RESULT_SUCCESS;
    }
    if (index == kInterleavedVertexArray) {
        const int vertex_bytes = position_descriptor.floats * kBytesPerFloat;
        if (stride != 0 && stride < vertex_bytes) {
            return KYREL_RESULT_ERROR;
        }
        const int vertex_stride = stride != 0 ? stride : vertex_bytes;
        position_descriptor.memory = start;
        position_descriptor.stride = vertex_stride;
        // Every attribute after the position lies in the same vertex, after the attributes before it.
        int floats = position_floats;
        for (RENDER_ARRAY_DESCRIPTOR* descriptor : active_descriptors) {
            if (descriptor == &position_descriptor || descriptor == &index_descriptor) {
                continue;
            }
            descriptor->memory = start != nullptr ? start + static_cast<ptrdiff_t>(floats) * kBytesPerFloat : nullptr;
            descriptor->stride = vertex_stride;
            floats += descriptor->floats;
        }
        return KYREL_RESULT_SUCCESS;
    }
    return set_listed(index - kInterleavedArrayCount);
}

}  // namespace Quenvaro
