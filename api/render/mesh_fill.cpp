// Filling mesh groups: every mesh particle is placed, transformed and written into each pass's vertex range in
// that pass's own layout, and its triangles become the group's sort records.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "emitter/kyrel_emitter.h"
#include "emitter/library_camera.h"
#include "foundation/axis.h"
#include "foundation/numeric.h"
#include "materials/material_link.h"
#include "materials/texture_record.h"
#include "materials/track_material.h"
#include "materials/uv_animation.h"
#include "models/compiled_layout.h"
#include "models/model.h"
#include "particles/particle_set.h"
#include "particles/work_context.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"
#include "render/vertex_colours.h"

namespace Quenvaro {

namespace {

constexpr int kBytesPerFloat = 4;
constexpr float kMillisecondsPerSecond = 1000.0f;
/// How far the sort point of a triangle stands in from its farthest corner.
constexpr float kSortPointInset = 0.1f;
/// Any non-zero sort mode but the far-first one stores negated keys.
constexpr int kMeshSortNegated = 1;
constexpr int kCornersPerFace = 3;

/// A material's texture layer as the mesh copy sees it: its frame choice and its coordinate animation.
class TrackTextureLayer final : public MeshTextureLayer {
public:
    explicit TrackTextureLayer(const CTrackMaterial* layer = nullptr) : layer_(layer) {}

    int GetTextureFrame(unsigned int age, unsigned int life, int seed) override {
        return layer_->GetTextureFrame(age, life, seed);
    }
    bool HasUVTransform() const override { return layer_->HasUvAnimation(); }
    bool MeasuresTimeOverLife() const override { return layer_->life_time_uv; }
    void TransformUV(TRANSFORM_UV* state, unsigned int time, int count, const int* map, const CPointVector* uvs,
                     CPointVector* out, const MESH_TEXTURE_FRAME& frame) override {
        layer_->TransformUV(state, time, count, map, uvs, out, static_cast<const KYREL_TEXTURE*>(frame.record));
    }

private:
    const CTrackMaterial* layer_;
};

/// What the copy reads of one pass's texture layers, built once per group and pass. Grow-only: one fill runs at
/// a time, and a steady frame allocates nothing.
struct MeshPassLayers {
    std::vector<TrackTextureLayer> adapters;
    std::vector<MESH_PASS_LAYER> layers;
    std::vector<MESH_LAYER_SLOT> slots;
    std::vector<std::vector<MESH_TEXTURE_FRAME>> frames;
    /// The layers' own duration in milliseconds, for coordinates animated over a particle's life.
    unsigned int time_scale = 0;
};

std::vector<MeshPassLayers>& PassLayers() {
    static std::vector<MeshPassLayers> passes;
    return passes;
}

/// The texture coordinate streams of the fill, one per target float; a target whose stride is not whole floats
/// has none.
std::array<MESH_UV_STREAM, CParticleSorter::kTextureTargetCount>& UvStreams() {
    static std::array<MESH_UV_STREAM, CParticleSorter::kTextureTargetCount> streams{};
    return streams;
}

/// The texture layers of `pass` whose coordinates the pass's own targets hold.
void BuildPassLayers(const RENDER_PASS& pass, CMaterialLink* link, int owned_targets, MeshPassLayers& out) {
    const size_t count = pass.coordinates.size();
    out.adapters.clear();
    out.layers.clear();
    out.slots.clear();
    out.time_scale = 0;
    if (out.frames.size() < count) {
        out.frames.resize(count);
    }
    out.adapters.reserve(count);
    for (size_t e = 0; e < count; ++e) {
        const RENDER_COORDINATE_ENTRY& entry = pass.coordinates[e];
        if (link == nullptr || entry.layer == nullptr || entry.packed_position < 0 ||
            entry.packed_position + 1 >= owned_targets) {
            continue;
        }
        const KYREL_TEXTURE* records = link->GetTexturePtr(entry.texture_slot);
        const int frame_count = records != nullptr ? std::max(link->GetFrameCount(entry.texture_slot), 1) : 0;
        std::vector<MESH_TEXTURE_FRAME>& frames = out.frames[out.layers.size()];
        frames.resize(static_cast<size_t>(frame_count));
        for (int f = 0; f < frame_count; ++f) {
            const KYREL_TEXTURE& record = records[f];
            // A frame is told apart by its number on its layer: transformed coordinates are kept only for it.
            frames[static_cast<size_t>(f)] = {
                {record.left, record.top, record.right, record.bottom}, {entry.texture_slot, f}, &record};
        }
        out.adapters.emplace_back(entry.layer);
        const int slot = static_cast<int>(out.slots.size());
        out.slots.push_back({frames, 0, nullptr});
        out.layers.push_back({nullptr, slot, entry.packed_position, entry.target_set});
        if (entry.layer->life_time_uv && entry.layer->GetTimeline() != nullptr && out.time_scale == 0) {
            out.time_scale = TruncateToUnsigned(entry.layer->GetTimeline()->settings.length * kMillisecondsPerSecond);
        }
    }
    // The adapters are in place now: point the layers and slots at them.
    for (size_t i = 0; i < out.layers.size(); ++i) {
        out.layers[i].layer = &out.adapters[i];
        out.slots[i].chooser = &out.adapters[i];
    }
}

CPointVector3 Normalised(CPointVector3 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? v * (1.0f / length) : v;
}

constexpr uint32_t kParticleAlphaBits = 0xFF000000u;

/// How a fading leaf's colours are faded: they are already in the host's order, where the alpha byte lies by
/// that order.
struct MeshFade {
    MeshFade() = default;
    MeshFade(float leaf_weight, int order)
        : weight(leaf_weight),
          alpha_bits(function_transform_color[static_cast<size_t>(order)](kParticleAlphaBits)),
          alpha_shift(std::countr_zero(alpha_bits)) {}

    /// `colour` with its alpha times the weight.
    uint32_t operator()(uint32_t colour) const {
        return (colour & ~alpha_bits) | ScaledAlpha((colour & alpha_bits) >> alpha_shift, weight) << alpha_shift;
    }

    float weight = 1.0f;
    uint32_t alpha_bits = kParticleAlphaBits;
    int alpha_shift = 0;
};

/// Fades the colours a layout blended from the model's own into the scratch: every entry its vertices read,
/// each once, so that passes reusing the transformation see them faded once.
void FadeBlendedColours(const MESH_COMPI& mesh, const MeshFade& fade, std::vector<uint32_t>& colours) {
    const std::vector<int>& index = mesh.attribute_indices[kFormatColourSet];
    int last = -1;
    for (int v = 0; v < mesh.GetVertexCount() && static_cast<size_t>(v) < index.size(); ++v) {
        last = std::max(last, index[static_cast<size_t>(v)]);
    }
    const size_t count = std::min(static_cast<size_t>(last + 1), colours.size());
    for (size_t j = 0; j < count; ++j) {
        colours[j] = fade(colours[j]);
    }
}

}  // namespace

void CParticleSorter::FillMeshGroup(int g) {
    const RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
    if (!group.mesh_group || group.render_part == nullptr || group.dimension == nullptr || group.emitter == nullptr ||
        group.mesh_list_slot < 0 || static_cast<size_t>(group.mesh_list_slot) >= mesh_part_lists.size()) {
        return;
    }
    const RENDER_PART& part = *group.render_part;
    std::vector<MeshPassLayers>& layers = PassLayers();
    if (layers.size() < part.passes.size()) {
        layers.resize(part.passes.size());
    }
    CMaterialLink* link = part.link != nullptr ? part.link : group.material_link;
    for (size_t j = 0; j < part.passes.size(); ++j) {
        BuildPassLayers(part.passes[j], link, TargetsOfPass(part.passes[j]), layers[j]);
    }

    std::array<MESH_UV_STREAM, kTextureTargetCount>& uv_streams = UvStreams();
    for (int t = 0; t < texture_target_count; ++t) {
        const TEXTURE_TARGET& target = texture_targets[static_cast<size_t>(t)];
        const bool whole_floats = target.first != nullptr && target.stride_bytes % kBytesPerFloat == 0;
        uv_streams[static_cast<size_t>(t)] =
            whole_floats ? MESH_UV_STREAM{reinterpret_cast<float*>(target.first), target.stride_floats}
                         : MESH_UV_STREAM{};
    }

    const MESH_PART_LIST& list = mesh_part_lists[static_cast<size_t>(group.mesh_list_slot)];
    const int count = std::min(group.mesh_particle_count, list.count);
    int running_vertex = 0;
    int next_triangle = group.first_record;
    // The leaf's weight holds for the whole group: it is read once, not per particle.
    const float level_weight = group.emitter->level_weight;
    for (int k = 0; k < count; ++k) {
        FillMeshParticle(g, *list.records[static_cast<size_t>(k)], k, level_weight, running_vertex, next_triangle);
    }
}

void CParticleSorter::FillMeshParticle(int g, const MESH_PARTICLE_RECORD& record, int ordinal, float level_weight,
                                       int& running_vertex, int& next_triangle) {
    RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
    if (record.model == nullptr) {
        return;
    }
    const RENDER_PART& part = *group.render_part;
    Context& context = GetContext();
    const bool sorted = IsDistanceSorted(g);
    const bool negated = StoresNegatedDistance(g);

    MESH_COPY_GPU request;
    // The state an animated layer's transform works in, fresh for each particle as the quads have it.
    TRANSFORM_UV transform;
    request.uv_state = &transform;
    PlaceMeshParticle(*group.emitter, *group.dimension, record, camera, request);
    const int order = IsColourOrder(colour_order) ? colour_order : 0;
    const uint32_t colour = function_transform_color[static_cast<size_t>(order)](record.particle.colour);
    request.colour = colour;
    // A leaf fading in or out during a change of detail level draws every vertex colour with its alpha times the
    // leaf's weight: the particle's colour where a layout writes it, and the colours blended from the model's.
    const bool faded = level_weight < 1.0f;
    MeshFade fade;
    if (faded) {
        fade = MeshFade(level_weight, order);
    }
    request.colour_order = colour_order;
    request.axis_convention = context.inverse_axis;
    request.sort_mode = sorted ? (negated ? kMeshSortNegated : kMeshSortFarFirst) : kMeshSortNone;
    request.scratch = &mesh_scratch;
    request.time = TruncateToUnsigned(group.emitter->time);
    request.streams[kPositionStream] = {position_descriptor.memory, position_descriptor.stride};
    request.streams[kNormalStream] = {normal_descriptor.memory, normal_descriptor.stride};
    request.streams[kTangentStream] = {tangent_descriptor.memory, tangent_descriptor.stride};
    request.streams[kColourStream] = {colour_descriptor.memory, colour_descriptor.stride};

    request.uv_streams = std::span<const MESH_UV_STREAM>(UvStreams().data(), static_cast<size_t>(texture_target_count));

    const std::vector<MeshPassLayers>& layers = PassLayers();
    const MESH_COMPI* transformed = nullptr;
    // Passes that number the mesh differently are written corner by corner, as the gathering counted them.
    const int model_frame = group.particles != nullptr ? GetModelFrame(*group.particles, record) : 0;
    const bool shared = PassesShareNumbering(*record.model, model_frame, group.material_part, part);
    const MESH_COMPI* leading = part.passes.empty() ? nullptr
                                                    : FindMeshCompi(*record.model, group.material_part,
                                                                    part.passes[0].vertex_layout, model_frame);
    const int corners = leading != nullptr ? leading->GetFaceCount() * kCornersPerFace : 0;
    if (!shared && static_cast<int>(corner_numbers.size()) < corners) {
        return;
    }
    for (size_t j = 0; j < part.passes.size(); ++j) {
        const RENDER_PASS& pass = part.passes[j];
        MESH_COMPI* mesh = FindMeshCompi(*record.model, group.material_part, pass.vertex_layout, model_frame);
        if (mesh == nullptr) {
            continue;
        }
        int written = mesh->GetVertexCount();
        request.vertex_order = {};
        if (!shared) {
            written = corners;
            corner_order.resize(static_cast<size_t>(corners));
            const bool fits = mesh->GetFaceCount() * kCornersPerFace == corners;
            for (int c = 0; c < corners; ++c) {
                corner_order[static_cast<size_t>(c)] = fits ? mesh->faces[static_cast<size_t>(c / kCornersPerFace)]
                                                                  .corners[static_cast<size_t>(c % kCornersPerFace)]
                                                            : -1;
            }
            request.vertex_order = corner_order;
        }
        const MeshPassLayers& own = layers[j];
        request.layers = own.layers;
        request.slots = own.slots;
        request.time_scale = own.time_scale;
        // Every pass writes what its own layout made for this particle; a pass drawn in the layout just
        // transformed reuses its values.
        if (mesh != transformed) {
            if (faded) {
                // Tinting reads the particle's own colour; the faded one is for the copy alone.
                request.colour = colour;
            }
            mesh->CopyDataToTransformationArray(&request);
            transformed = mesh;
            if (faded && (mesh->GetAttributes() & kLayoutBlendedColour) != 0) {
                FadeBlendedColours(*mesh, fade, mesh_scratch.corner_values);
            }
        }
        if (faded && (mesh->GetAttributes() & kLayoutParticleColour) != 0) {
            request.colour = fade(colour);
        }
        const int first = running_vertex;
        request.first_vertex = pass.first_vertex + first;
        mesh->CopyDataFromTransformArrayToGPU(&request);
        if (j == 0) {
            const int faces = mesh->GetFaceCount();
            const int* position_of = mesh->attribute_indices[kFormatVertexSet].data();
            KYREL_POSITION eye{request.camera.x, request.camera.y, request.camera.z};
            // The scratch positions are in the host's axes; the distance is the same in either once the camera
            // is turned with them.
            function_correct_axis[static_cast<size_t>(request.axis_convention)](&eye);
            const CPointVector3 view{eye.x, eye.y, eye.z};
            const int end = std::min(group.first_record + group.record_count, static_cast<int>(triangles.size()));
            for (int f = 0; f < faces && next_triangle < end; ++f) {
                KYREL_PARTICLE_SORT_3D& triangle = triangles[static_cast<size_t>(next_triangle++)];
                const MESH_FACE& face = mesh->faces[static_cast<size_t>(f)];
                triangle.particle_index = record.particle_index;
                triangle.index_in_group = f;
                triangle.radix_key = 0;
                triangle.distance = 0.0f;
                triangle.triangle =
                    shared ? face.corners.data() : corner_numbers.data() + static_cast<ptrdiff_t>(f) * kCornersPerFace;
                triangle.first_vertex = first;
                triangle.vertex_count = written;
                if (!sorted || position_of == nullptr) {
                    continue;
                }
                // A: the corner of the greatest key; the sort point stands just inside the triangle from it.
                int a = 0;
                for (int c = 1; c < 3; ++c) {
                    if (mesh_scratch.sort_keys[static_cast<size_t>(position_of[face.corners[static_cast<size_t>(c)]])] >
                        mesh_scratch
                            .sort_keys[static_cast<size_t>(position_of[face.corners[static_cast<size_t>(a)]])]) {
                        a = c;
                    }
                }
                const auto corner = [&](int c) {
                    return mesh_scratch
                        .positions[static_cast<size_t>(position_of[face.corners[static_cast<size_t>(c)]])];
                };
                const CPointVector3 pa = corner(a);
                const CPointVector3 pb = corner((a + 1) % 3);
                const CPointVector3 pc = corner((a + 2) % 3);
                const CPointVector3 inward = Normalised(Normalised(pb - pa) + Normalised(pc - pa));
                const CPointVector3 point = pa + inward * kSortPointInset;
                const CPointVector3 d = point - view;
                const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
                triangle.distance = negated ? -distance : distance;
            }
        }
        CopyMeshShaderValues(g, pass, ordinal, request.first_vertex, written);
        running_vertex += written;
    }
}

}  // namespace Quenvaro
