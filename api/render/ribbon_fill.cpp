// The fill of ribbon pieces: the quads of trails and beams. They take their texture coordinates along the
// ribbon and their alpha from the trail's opacity over its length, so that a texture runs on without a seam
// from one piece to the next and a ribbon fades towards its tail. Each piece reads its place along the ribbon
// from its own field, never from the sort distance, so that every pass of a group draws the same ribbon.

#include <kyrel/kyrel.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "animation/life_table.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/numeric.h"
#include "materials/material_link.h"
#include "materials/track_material.h"
#include "particles/particle.h"
#include "particles/particle_set.h"
#include "particles/work_context.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"
#include "render/render_state.h"
#include "render/ribbon_sections.h"
#include "render/vertex_colours.h"

namespace Quenvaro {

namespace {

constexpr int kQuadVertices = 4;
constexpr int kBytesPerFloat = 4;
constexpr float kCornerMarker = 2000000.0f;
constexpr int kMillisecondsPerSecond = 1000;
constexpr int kAlphaShift = 24;
constexpr uint32_t kColourBits = 0x00FFFFFFu;

inline void StoreFloat(uint8_t* at, float value) {
    std::memcpy(at, &value, sizeof value);
}
inline void StoreWord(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, sizeof value);
}

/// What the coordinate and colour functions of a ribbon pass read and write, for the piece at hand.
struct FAST_PARAM_UV_PARTICLE {
    /// u and v of vertices 0 to 3.
    float* uv = nullptr;
    const KYREL_TEXTURE* texture = nullptr;
    /// How often the texture repeats along the ribbon.
    float v_scale = 1.0f;
    /// The work context's ribbon lengths, one per particle slot from `first_ribbon_length` on.
    const float* ribbon_lengths = nullptr;
    size_t ribbon_length_count = 0;
    const KYREL_PARTICLE_SORT_2D* record = nullptr;
    /// The record's place on its ribbon.
    const RIBBON_PLACE* place = nullptr;
    int first_ribbon_length = 0;
    int colour_order = KYREL_COLOUR_ABGR;
    /// The trail's opacity when it is one value over the whole length.
    float visibility = 1.0f;
    /// The trail's opacity over its length, read at (place along the ribbon / ribbon length) x `table_length`.
    const CLifeTableValues* table = nullptr;
    float table_length = 0.0f;
    /// The colours of the leading pair (vertices 0 and 1) and of the trailing pair (2 and 3).
    uint32_t colour_leading = 0;
    uint32_t colour_trailing = 0;
    /// The leaf's weight while it fades in or out during a change of detail level.
    float weight = 1.0f;
};

/// The whole ribbon length of the piece's particle; 0 when the array holds none for it.
float RibbonLength(const FAST_PARAM_UV_PARTICLE& p) {
    const long long at = static_cast<long long>(p.first_ribbon_length) + p.record->particle_index;
    if (p.ribbon_lengths == nullptr || at < 0 || static_cast<size_t>(at) >= p.ribbon_length_count) {
        return 0.0f;
    }
    return p.ribbon_lengths[at];
}

/// `part` as a fraction of `whole`; a ribbon without length has every piece at its start.
float Fraction(float part, float whole) {
    if (!(whole > 0.0f) || !std::isfinite(whole)) {
        return 0.0f;
    }
    const float fraction = part / whole;
    return std::isfinite(fraction) ? fraction : 0.0f;
}

/// u of the four corners: the whole frame.
void WholeU(FAST_PARAM_UV_PARTICLE* p) {
    const KYREL_TEXTURE& t = *p->texture;
    p->uv[0] = t.left;
    p->uv[2] = t.right;
    p->uv[4] = t.right;
    p->uv[6] = t.left;
}
/// u of one half of a piece of a many-surface ribbon: the halves on the side of corners 0 and 3 carry negative
/// starts and take the frame's left half, the others its right half. Answers the piece's place along the
/// ribbon, made positive.
float HalfU(FAST_PARAM_UV_PARTICLE* p) {
    const KYREL_TEXTURE& t = *p->texture;
    const float middle = t.left + (t.right - t.left) * 0.5f;
    const float start = p->place->start;
    const bool near_half = start < 0.0f;
    p->uv[0] = near_half ? t.left : middle;
    p->uv[2] = near_half ? middle : t.right;
    p->uv[4] = near_half ? middle : t.right;
    p->uv[6] = near_half ? t.left : middle;
    return std::fabs(start);
}

void SetV(FAST_PARAM_UV_PARTICLE* p, float leading, float trailing) {
    p->uv[1] = leading;
    p->uv[3] = leading;
    p->uv[5] = trailing;
    p->uv[7] = trailing;
}

/// How far V runs over `length` units of ribbon: one texel of the picture's height per unit. It is worked in
/// frame heights and then the frame's share of the picture; the two cancel, but their rounding is the one
/// effects were made with. A picture without height gives none.
float ByLength(float length, const KYREL_TEXTURE& t, float v_scale) {
    const auto frame = static_cast<float>(t.frame_height);
    const auto picture = static_cast<float>(t.texture_height);
    if (!(picture > 0.0f)) {
        return 0.0f;
    }
    const float v = frame > 0.0f ? length / frame * v_scale * (frame / picture) : length * v_scale / picture;
    return std::isfinite(v) ? v : 0.0f;
}

// V by mode, from the piece's place d and length g along a ribbon of length Len.
void StretchedV(FAST_PARAM_UV_PARTICLE* p, float d) {
    const KYREL_TEXTURE& t = *p->texture;
    const float len = RibbonLength(*p);
    const float g = p->record->ribbon_length;
    const float span = (t.bottom - t.top) * p->v_scale;
    SetV(p, t.top + span * (1.0f - Fraction(g + d, len)), t.top + span * (1.0f - Fraction(d, len)));
}
void EachSegmentV(FAST_PARAM_UV_PARTICLE* p, float) {
    const KYREL_TEXTURE& t = *p->texture;
    SetV(p, t.top, t.top + (t.bottom - t.top) * p->v_scale);
}
void LengthV(FAST_PARAM_UV_PARTICLE* p, float d) {
    const KYREL_TEXTURE& t = *p->texture;
    const float len = RibbonLength(*p);
    const float g = p->record->ribbon_length;
    SetV(p, t.top + ByLength(len - d - g, t, p->v_scale), t.top + ByLength(len - d, t, p->v_scale));
}

void SetUVParticleSimple(FAST_PARAM_UV_PARTICLE* p) {
    const KYREL_TEXTURE& t = *p->texture;
    WholeU(p);
    SetV(p, t.top, t.bottom);
}
void SetUVParticleTrailStretched(FAST_PARAM_UV_PARTICLE* p) {
    WholeU(p);
    StretchedV(p, p->place->start);
}
void SetUVParticleTrailEachSegment(FAST_PARAM_UV_PARTICLE* p) {
    WholeU(p);
    EachSegmentV(p, p->place->start);
}
void SetUVParticleTrailLength(FAST_PARAM_UV_PARTICLE* p) {
    WholeU(p);
    LengthV(p, p->place->start);
}
void SetUVParticleTrailStretched2(FAST_PARAM_UV_PARTICLE* p) {
    StretchedV(p, HalfU(p));
}
void SetUVParticleTrailEachSegment2(FAST_PARAM_UV_PARTICLE* p) {
    EachSegmentV(p, HalfU(p));
}
void SetUVParticleTrailLength2(FAST_PARAM_UV_PARTICLE* p) {
    LengthV(p, HalfU(p));
}

using UvFunction = void (*)(FAST_PARAM_UV_PARTICLE*);
/// By ribbon coordinate mode + 1, three further for many-surface ribbons; 0 is the plain quad's.
constexpr std::array<UvFunction, 7> function_uv_particle = {
    SetUVParticleSimple,      SetUVParticleTrailStretched,  SetUVParticleTrailEachSegment,
    SetUVParticleTrailLength, SetUVParticleTrailStretched2, SetUVParticleTrailEachSegment2,
    SetUVParticleTrailLength2};
constexpr int kHalfSurfaceFunctions = 3;

uint32_t WithAlpha(uint32_t colour, uint32_t alpha) {
    return (colour & kColourBits) | (alpha << kAlphaShift);
}

/// The alpha a fading leaf draws: `alpha` times the leaf's weight; a leaf at full weight draws `alpha` itself.
template <bool Faded>
uint32_t FadedAlpha(const FAST_PARAM_UV_PARTICLE* p, uint32_t alpha) {
    if constexpr (Faded) {
        return ScaledAlpha(alpha, p->weight);
    } else {
        return alpha;
    }
}

template <bool Faded>
void FillParticleColor(FAST_PARAM_UV_PARTICLE* p, uint32_t colour) {
    if constexpr (Faded) {
        colour = WithAlpha(colour, FadedAlpha<Faded>(p, colour >> kAlphaShift));
    }
    const uint32_t word = function_transform_color[static_cast<size_t>(p->colour_order)](colour);
    p->colour_leading = word;
    p->colour_trailing = word;
}
template <bool Faded>
void FillTrailConstColor(FAST_PARAM_UV_PARTICLE* p, uint32_t colour) {
    FillParticleColor<false>(
        p, WithAlpha(colour, FadedAlpha<Faded>(p, ScaledAlpha(colour >> kAlphaShift, p->visibility))));
}
template <bool Faded>
void FillTrailColor(FAST_PARAM_UV_PARTICLE* p, uint32_t colour) {
    const float len = RibbonLength(*p);
    const float d = std::fabs(p->place->start);
    const float g = p->record->ribbon_length;
    const int leading_at = TruncateToInt(Fraction(g + d, len) * p->table_length);
    const int trailing_at = TruncateToInt(Fraction(d, len) * p->table_length);
    const float leading = p->table != nullptr ? p->table->GetYFromArray(leading_at) : 1.0f;
    const float trailing = p->table != nullptr ? p->table->GetYFromArray(trailing_at) : 1.0f;
    const uint32_t alpha = colour >> kAlphaShift;
    const TransformColour transform = function_transform_color[static_cast<size_t>(p->colour_order)];
    p->colour_leading = transform(WithAlpha(colour, FadedAlpha<Faded>(p, ScaledAlpha(alpha, leading))));
    p->colour_trailing = transform(WithAlpha(colour, FadedAlpha<Faded>(p, ScaledAlpha(alpha, trailing))));
}

using ColourFunction = void (*)(FAST_PARAM_UV_PARTICLE*, uint32_t);
/// By opacity kind, for a leaf at full weight and for a fading one.
constexpr std::array<std::array<ColourFunction, 3>, 2> function_particle_colors = {
    {{FillParticleColor<false>, FillTrailConstColor<false>, FillTrailColor<false>},
     {FillParticleColor<true>, FillTrailConstColor<true>, FillTrailColor<true>}}};
constexpr int kConstantOpacity = 1;
constexpr int kOpacityAlongRibbon = 2;

}  // namespace

void CParticleSorter::FillRibbonPass(int g, const RENDER_PASS& pass) {
    const RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
    if (group.particles == nullptr || group.record_count <= 0) {
        return;
    }
    const CParticlesLib& type = *group.particles;
    const KYREL_PARTICLE_SORT_2D* records = quads.data() + group.first_record;
    // The ribbon gathering gives every piece its place; records made otherwise read places of 0.
    if (ribbon_places.size() < quads.size()) {
        ribbon_places.resize(quads.size());
    }
    const RIBBON_PLACE* places = ribbon_places.data() + group.first_record;
    const bool emitter_3d = emitter != nullptr && emitter->Is3d();

    FAST_PARAM_UV_PARTICLE param;
    std::array<float, size_t{2} * kQuadVertices> uv{};
    param.uv = uv.data();
    param.v_scale = CParticlesLib::HasRibbonVScale() ? type.GetRibbonVScale() : 1.0f;
    Context& context = GetContext();
    param.ribbon_lengths = reinterpret_cast<const float*>(context.temporary2.data());
    param.ribbon_length_count = context.temporary2.size() / sizeof(float);
    param.first_ribbon_length = group.first_ribbon_length;
    const CLifeTableValues* opacity = group.dimension != nullptr && group.dimension->trail_alpha_table != nullptr
                                          ? static_cast<const CLifeTableValues*>(group.dimension->trail_alpha_table)
                                          : &type.trail_alpha_table;
    // A table that is switched off is skipped: the trail is as opaque as its particle.
    const bool constant_opacity = !opacity->IsEnabled() || opacity->IsConstant();
    param.visibility = opacity->IsEnabled() ? opacity->GetConstantValue() : 1.0f;
    param.table = opacity;
    param.table_length =
        static_cast<float>(group.dimension != nullptr ? group.dimension->life_points : type.life_tables.sample_count);

    // Positions and colours.
    const bool coloured =
        IsVertexFormatColor(pass.vertex_format) && colour_descriptor.memory != nullptr && colour_descriptor.count > 0;
    param.colour_order = coloured ? colour_order : KYREL_COLOUR_ABGR;
    // A fading leaf's pieces draw their alpha times its weight, after the trail's opacity: the function is
    // chosen once per pass, so that a leaf at full weight pays nothing for it.
    const bool faded = group.emitter != nullptr && group.emitter->level_weight < 1.0f;
    param.weight = faded ? group.emitter->level_weight : 1.0f;
    const ColourFunction colour_function =
        function_particle_colors[faded ? 1 : 0]
                                [static_cast<size_t>(constant_opacity ? kConstantOpacity : kOpacityAlongRibbon)];
    const float marker = pass.corner_marker ? kCornerMarker : 0.0f;
    const ptrdiff_t position_stride = position_descriptor.stride;
    uint8_t* position = position_descriptor.memory + static_cast<ptrdiff_t>(pass.first_vertex) * position_stride;
    const ptrdiff_t colour_stride = colour_descriptor.stride;
    uint8_t* colour =
        coloured ? colour_descriptor.memory + static_cast<ptrdiff_t>(pass.first_vertex) * colour_stride : nullptr;
    for (int k = 0; k < group.record_count; ++k) {
        const KYREL_PARTICLE_SORT_2D& record = records[k];
        param.record = &record;
        param.place = &places[k];
        if (coloured) {
            colour_function(&param, record.colour);
        }
        for (int i = 0; i < kQuadVertices; ++i) {
            const KYREL_POSITION& corner = record.corners[i];
            // Corner 1 right, 2 right and down, 3 down; corner 0 unchanged.
            const float x = (i == 1 || i == 2) ? corner.x + marker : corner.x;
            const float y = (i == 2 || i == 3) ? corner.y + marker : corner.y;
            StoreFloat(position, x);
            StoreFloat(position + kBytesPerFloat, y);
            if (emitter_3d) {
                StoreFloat(position + ptrdiff_t{2} * kBytesPerFloat, corner.z);
            }
            position += position_stride;
            if (coloured) {
                StoreWord(colour, i < 2 ? param.colour_leading : param.colour_trailing);
                colour += colour_stride;
            }
        }
    }

    if (normal_descriptor.memory != nullptr && IsVertexFormatNormal(pass.vertex_format)) {
        FillQuadNormals(g, pass);
    }

    // Texture coordinates along the ribbon, one coordinate entry of the pass after another.
    const int uv_index = std::clamp(type.surface.ribbon_uv, 0, kHalfSurfaceFunctions - 1) + 1 +
                         (RibbonSurfaceCount(type) >= 2 ? kHalfSurfaceFunctions : 0);
    const UvFunction uv_function = function_uv_particle[static_cast<size_t>(uv_index)];
    CMaterialLink* link = group.render_part->link != nullptr ? group.render_part->link : group.material_link;
    const int owned_targets = TargetsOfPass(pass);
    const std::vector<PARTICLE_MAIN>* main = group.dimension != nullptr ? &group.dimension->main : nullptr;
    const uint32_t emitter_time = group.emitter != nullptr ? TruncateToUnsigned(group.emitter->time) : 0u;
    for (const RENDER_COORDINATE_ENTRY& entry : pass.coordinates) {
        if (entry.packed_position < 0 || entry.packed_position + 1 >= owned_targets || link == nullptr ||
            entry.layer == nullptr) {
            continue;
        }
        const KYREL_TEXTURE* frames = link->GetTexturePtr(entry.texture_slot);
        if (frames == nullptr) {
            continue;
        }
        const int frame_count = link->GetFrameCount(entry.texture_slot);
        const CTrackMaterial& layer = *entry.layer;
        const bool animated = layer.HasUvAnimation();
        uint64_t duration_ms = 0;
        if (animated && layer.life_time_uv && layer.GetTimeline() != nullptr) {
            duration_ms = TruncateToUnsigned(layer.GetTimeline()->settings.length * kMillisecondsPerSecond);
        }
        const TEXTURE_TARGET& u = texture_targets[static_cast<size_t>(entry.packed_position)];
        const TEXTURE_TARGET& v = texture_targets[static_cast<size_t>(entry.packed_position) + 1];
        uint8_t* u_at = u.first + static_cast<ptrdiff_t>(pass.first_vertex) * u.stride_bytes;
        uint8_t* v_at = v.first + static_cast<ptrdiff_t>(pass.first_vertex) * v.stride_bytes;
        TRANSFORM_UV transform;
        static constexpr int kCorners[kQuadVertices] = {0, 1, 2, 3};
        for (int k = 0; k < group.record_count; ++k) {
            const KYREL_PARTICLE_SORT_2D& record = records[k];
            const int index = record.particle_index;
            const PARTICLE_MAIN* particle =
                main != nullptr && index >= 0 && static_cast<size_t>(index) < main->size() ? &(*main)[index] : nullptr;
            const uint32_t life = particle != nullptr ? particle->TotalLife() : 0u;
            const uint32_t age = particle != nullptr ? life - particle->life_left : 0u;
            const KYREL_TEXTURE* frame = frames;
            if (frame_count > 1 && particle != nullptr) {
                // The frame the quads of the same particle would take, so that the portion walk binds its page.
                const int seed = static_cast<int>(life + static_cast<uint32_t>(index));
                const int chosen = layer.GetTextureFrame(age, life, seed);
                frame = frames + (chosen > 0 && chosen < frame_count ? chosen : 0);
            }
            param.record = &record;
            param.place = &places[k];
            param.texture = frame;
            uv_function(&param);
            if (animated) {
                uint32_t time = emitter_time;
                if (layer.life_time_uv) {
                    time = life > 0 ? static_cast<uint32_t>(static_cast<uint64_t>(age) * duration_ms / life) : 0u;
                }
                std::array<CPointVector, kQuadVertices> in;
                std::array<CPointVector, kQuadVertices> out;
                for (int i = 0; i < kQuadVertices; ++i) {
                    in[static_cast<size_t>(i)] = {uv[2 * static_cast<size_t>(i)], uv[2 * static_cast<size_t>(i) + 1]};
                }
                out = in;
                layer.TransformUV(&transform, time, kQuadVertices, kCorners, in.data(), out.data(), frame);
                for (int i = 0; i < kQuadVertices; ++i) {
                    uv[2 * static_cast<size_t>(i)] = out[static_cast<size_t>(i)].x;
                    uv[2 * static_cast<size_t>(i) + 1] = out[static_cast<size_t>(i)].y;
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

    CopyShaderValues(g, pass);
}

}  // namespace Quenvaro
