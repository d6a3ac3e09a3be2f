// Ribbon records: every trail or beam of a particle set becomes one quad record per segment and ribbon surface,
// laid along the chain from the particle to the tail.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/fast_trig.h"
#include "foundation/matrix.h"
#include "foundation/numeric.h"
#include "particles/beam_path.h"
#include "particles/emitter_frame.h"
#include "particles/particle.h"
#include "particles/particle_set.h"
#include "particles/particle_trail.h"
#include "particles/render_position.h"
#include "render/particle_quads.h"
#include "render/particle_sorter.h"
#include "render/ribbon_sections.h"

namespace Quenvaro {

namespace {

// How far ahead of the particle the builder places the point the head's pair is aimed at.
constexpr float kLeadPointDistance = 100.0f;
// A front cut of an interpolated trail shorter than this leaves the chain as it is; a segment after which no
// more than this is left to cut stays, shortened.
constexpr float kSmallestCut = 0.001f;
// The length a trail whose whole chain is cut away keeps, along its tail.
constexpr float kCutAwayLength = 0.001f;
// What stands in for a zero span of the interpolated update's times.
constexpr double kTinyStep = 1e-8;
constexpr double kMillisecondsPerSecond = 1000.0;
constexpr float kHalfTurnDegrees = 180.0f;
constexpr float kRadiansPerDegree = 3.14159265358979323846f / 180.0f;
// The corners of a ribbon piece: 0 and 1 lead (towards the particle), 2 and 3 trail; 0 and 3 share a side.
constexpr int kLead0 = 0;
constexpr int kLead1 = 1;
constexpr int kTrail1 = 2;
constexpr int kTrail0 = 3;

CPointVector3 Load(const KYREL_POSITION& p) {
    return {p.x, p.y, p.z};
}
KYREL_POSITION Store(const CPointVector3& p) {
    return {p.x, p.y, p.z};
}
CPointVector3 Midpoint(const KYREL_POSITION& a, const KYREL_POSITION& b) {
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}
// From `from` towards `to` by `share` of the way.
KYREL_POSITION Towards(const KYREL_POSITION& from, const KYREL_POSITION& to, float share) {
    return {from.x - (from.x - to.x) * share, from.y - (from.y - to.y) * share, from.z - (from.z - to.z) * share};
}
// A direction of no length stays zero: a piece without length must still give finite corners.
CPointVector3 UnitOrZero(const CPointVector3& v) {
    const float l = Length(v);
    return l > 0.0f && std::isfinite(l) ? v * (1.0f / l) : CPointVector3{};
}
bool IsFinite(const KYREL_POSITION& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The point lists of flat ribbons and of ribbons in space, behind one face.
struct FlatPoints {
    using Point = CPointVector;
    static CPointVector3 Get(const TRAIL_RENDER_TEMP& temp, int i) {
        const CPointVector& p = temp.Points2D()[i];
        return {p.x, p.y, 0.0f};
    }
    static void Set(TRAIL_RENDER_TEMP& temp, int i, const CPointVector3& p) { temp.Points2D()[i] = {p.x, p.y}; }
    static Point* At(TRAIL_RENDER_TEMP& temp, int i) { return temp.Points2D() + i; }
    static void First(TRAIL_RENDER_TEMP& temp, int a, int b, float, CPointVector* memory) {
        GetTrailVertex2DFirst(At(temp, a), At(temp, b), &temp, memory);
    }
    static void Pair(TRAIL_RENDER_TEMP& temp, int a, int b, float) {
        GetTrailVertex2D(At(temp, a), At(temp, b), &temp);
    }
    static void Separated(TRAIL_RENDER_TEMP& temp, int a, int b, float) {
        GetTrailSeparatedVertex2D(At(temp, a), At(temp, b), &temp);
    }
};

struct SpacePoints {
    using Point = CPointVector3;
    static CPointVector3 Get(const TRAIL_RENDER_TEMP& temp, int i) { return temp.Points3D()[i]; }
    static void Set(TRAIL_RENDER_TEMP& temp, int i, const CPointVector3& p) { temp.Points3D()[i] = p; }
    static Point* At(TRAIL_RENDER_TEMP& temp, int i) { return temp.Points3D() + i; }
    static void First(TRAIL_RENDER_TEMP& temp, int a, int b, float angle, CPointVector* memory) {
        GetTrailVertex3DFirst(At(temp, a), At(temp, b), &temp, angle, memory);
    }
    static void Pair(TRAIL_RENDER_TEMP& temp, int a, int b, float angle) {
        GetTrailVertex3D(At(temp, a), At(temp, b), &temp, angle);
    }
    static void Separated(TRAIL_RENDER_TEMP& temp, int a, int b, float angle) {
        GetTrailSeparatedVertex3D(At(temp, a), At(temp, b), &temp, angle);
    }
};

// What a build changes of a chain for its own sake, put back after each particle.
struct SAVED_CHAIN {
    CPointVector3 head_vector;
    int head_next = PARTICLE_TRAIL::kNone;
    float length = 0.0f;
    int count = 0;
    int last = PARTICLE_TRAIL::kNone;

    void Take(const PARTICLE_TRAIL& chain) {
        const TRAIL_SEGMENT& head = PARTICLE_TRAIL::Segment(chain.first);
        head_vector = head.vector;
        head_next = head.next;
        length = chain.length;
        count = chain.count;
        last = chain.last;
    }
    void PutBack(PARTICLE_TRAIL& chain) const {
        TRAIL_SEGMENT& head = PARTICLE_TRAIL::Segment(chain.first);
        head.vector = head_vector;
        head.next = head_next;
        chain.length = length;
        chain.count = count;
        chain.last = last;
    }
};

// Cuts the front `cut` off `chain` for this build: an interpolated particle is drawn behind where it is, and its
// trail must start where it is drawn.
void CutChainFront(PARTICLE_TRAIL& chain, float cut) {
    TRAIL_SEGMENT& head = PARTICLE_TRAIL::Segment(chain.first);
    if (chain.length <= cut) {
        const CPointVector3 along = UnitOrZero(PARTICLE_TRAIL::Segment(chain.last).vector);
        chain.count = 1;
        head.next = PARTICLE_TRAIL::kNone;
        head.vector = along * kCutAwayLength;
        return;
    }
    chain.length -= cut;
    float left = cut;
    for (int index = chain.first; index != PARTICLE_TRAIL::kNone;) {
        const TRAIL_SEGMENT& segment = PARTICLE_TRAIL::Segment(index);
        const float piece = Length(segment.vector);
        if (left - piece >= kSmallestCut && chain.count > 1) {
            left -= piece;
            --chain.count;
            index = segment.next;
            continue;
        }
        const CPointVector3 rest = UnitOrZero(segment.vector) * std::max(piece - left, 0.0f);
        const int next = segment.next;
        head.vector = rest;
        head.next = next;
        return;
    }
}

// What the quad builder of a 3-D scene needs to face the quad of the particle `locker`'s walk returned last,
// `particle`: the camera, the emitter it turns about, the particle's own turn and direction, and the anchor the
// particle's emitter offset moves with the emitter. False when the set's quads are not faced by a scene builder.
bool SceneQuadOf(CKyrelEmitter* emitter, CDimension& set, const RENDER_LOCKER& locker, const KYREL_PARTICLE& particle,
                 QUAD_CONTEXT& q) {
    const int scene_index = set.render_temp.scene_index;
    if (scene_index < 0 || scene_index >= kSceneOrientationCount || emitter == nullptr) {
        return false;
    }
    FillQuadContext(*emitter, set, locker.particle_index, &q);
    q.anchor = {particle.x, particle.y, particle.z};
    ApplyEmitterOffset(*emitter, set, locker.particle_index, &q);
    return true;
}

}  // namespace

int CParticleSorter::CountRibbonRecords(const CDimension& set, const CParticlesLib& type) {
    const bool beam = type.type_mode == CParticlesLib::kModeBeam;
    if (!beam && type.type_mode != CParticlesLib::kModeTrail) {
        return 0;
    }
    const int surfaces = RibbonSurfaceCount(type);
    const int per_segment = surfaces > 1 ? 2 * surfaces : surfaces;
    long long segments = 0;
    const int used = std::max(set.used, 0);
    if (beam) {
        const int live = std::min(set.alive.count, used);
        segments =
            set.beam_path != nullptr ? static_cast<long long>(set.beam_path->trail.count) * std::max(live, 0) : 0;
    } else {
        const size_t slots = std::min(set.trails.size(), static_cast<size_t>(used));
        for (size_t i = 0; i < slots; ++i) {
            segments += std::clamp(set.trails[i].count, 0, PARTICLE_TRAIL::kMaxSegments);
        }
    }
    // Only a bound: the appends grow the records whenever the walk hands out more.
    constexpr long long kLargestBound = 1 << 24;
    return static_cast<int>(std::min(segments * per_segment, kLargestBound));
}

void CParticleSorter::GatherRibbons(CKyrelEmitter& leaf, int, RENDER_LOCKER& locker, int& ribbon_offset) {
    CreateTrailVertexes(&leaf, locker.dimension, &locker, ribbon_offset, false);
    // Each set keeps one ribbon length per slot.
    ribbon_offset += locker.dimension != nullptr ? locker.dimension->used : 0;
}

namespace {

// One particle's ribbon build: the records go to the sorter's list, from `first_record` on.
struct RIBBON_BUILD {
    CParticleSorter* sorter = nullptr;
    RENDER_LOCKER* locker = nullptr;
    TRAIL_RENDER_TEMP temp;
    int slot = 0;
    uint32_t colour = 0;
    float ribbon_length = 0.0f;
    int first_record = 0;
    int surface = 0;

    KYREL_PARTICLE_SORT_2D& Append(int segment) {
        std::vector<KYREL_PARTICLE_SORT_2D>& quads = sorter->quads;
        if (static_cast<size_t>(sorter->quad_count) >= quads.size()) {
            quads.resize(quads.size() + std::max<size_t>(16, quads.size() / 4));
        }
        std::vector<RIBBON_PLACE>& places = sorter->ribbon_places;
        if (places.size() < quads.size()) {
            places.resize(quads.size());
        }
        RIBBON_PLACE& place = places[static_cast<size_t>(sorter->quad_count)];
        place.segment = static_cast<int16_t>(std::min(segment, 0x7FFF));
        place.surface = static_cast<int16_t>(surface);
        KYREL_PARTICLE_SORT_2D& record = quads[static_cast<size_t>(sorter->quad_count++)];
        record.group = 0;
        record.particle_index = slot;
        record.radix_key = 0;
        record.index_in_group = locker->record_count++;
        record.colour = colour;
        return record;
    }
    KYREL_PARTICLE_SORT_2D& Record(int index) { return sorter->quads[static_cast<size_t>(index)]; }
    RIBBON_PLACE& PlaceOf(const KYREL_PARTICLE_SORT_2D& record) {
        return sorter->ribbon_places[static_cast<size_t>(&record - sorter->quads.data())];
    }
    // The piece's place and length; the sort distance starts out as the place too, until the fill writes it.
    void Place(KYREL_PARTICLE_SORT_2D& record, float length) {
        PlaceOf(record).start = ribbon_length;
        record.distance = ribbon_length;
        record.ribbon_length = length;
        ribbon_length += length;
    }
    void MarkFirst(int index) {
        KYREL_PARTICLE_SORT_2D& record = Record(index);
        PlaceOf(record).start = kRibbonFirstStart;
        record.distance = kRibbonFirstStart;
    }
};

void SetCentre(KYREL_PARTICLE_SORT_2D& record) {
    record.centre = Midpoint(record.corners[kLead0], record.corners[kTrail1]);
}

template <class Points>
void BuildSeparated(RIBBON_BUILD& b, int surfaces, float start_angle) {
    TRAIL_RENDER_TEMP& temp = b.temp;
    const int n = temp.live_last_index;
    for (int j = 0; j < surfaces; ++j) {
        b.surface = j;
        b.ribbon_length = 0.0f;
        temp.previous_direction = {};
        const float angle = start_angle + static_cast<float>(j) * kHalfTurnDegrees / static_cast<float>(surfaces);
        const int first = b.sorter->quad_count;
        for (int i = n; i >= 2; --i) {
            Points::Separated(temp, i, i - 1, angle);
            KYREL_PARTICLE_SORT_2D& record = b.Append(n - i);
            for (int k = 0; k < 4; ++k) {
                record.corners[k] = Store(temp.vertex[k]);
            }
            b.Place(record, Length(Points::Get(temp, i - 1) - Points::Get(temp, i)));
        }
        if (b.sorter->quad_count > first) {
            b.MarkFirst(first);
        }
    }
}

template <class Points>
void BuildContinuous(RIBBON_BUILD& b, PARTICLE_TRAIL& chain, int surfaces, float start_angle, bool keep_memory,
                     bool stale_memory, float d0) {
    TRAIL_RENDER_TEMP& temp = b.temp;
    const int n = temp.live_last_index;
    const float tail = Length(PARTICLE_TRAIL::Segment(chain.last).vector);
    const float full_tail = Length(chain.full_tail);
    const float tail_share = full_tail > 0.0f ? tail / full_tail : 1.0f;
    const float head = Length(PARTICLE_TRAIL::Segment(chain.first).vector);
    // The point the head's pair is aimed at lies ahead of the particle.
    const CPointVector3 p1 = Points::Get(temp, 1);
    Points::Set(temp, 0, p1 + UnitOrZero(p1 - Points::Get(temp, 2)) * kLeadPointDistance);

    for (int j = 0; j < surfaces; ++j) {
        b.surface = j;
        b.ribbon_length = 0.0f;
        temp.previous_direction = {};
        const float angle = start_angle + static_cast<float>(j) * kHalfTurnDegrees / static_cast<float>(surfaces);
        // The bounding box must not move the memory the drawing continues from.
        CPointVector scratch_memory{};
        CPointVector* memory = &scratch_memory;
        if (j < PARTICLE_TRAIL::kNormalMemories) {
            scratch_memory = stale_memory ? CPointVector{} : chain.normal_memory[static_cast<size_t>(j)];
            if (keep_memory) {
                memory = &chain.normal_memory[static_cast<size_t>(j)];
            }
        }
        Points::First(temp, n, n - 1, angle, memory);
        KYREL_POSITION previous0 = Store(temp.vertex[0]);
        KYREL_POSITION previous1 = Store(temp.vertex[1]);
        const int first = b.sorter->quad_count;
        for (int i = n - 2; i >= 0; --i) {
            Points::Pair(temp, i + 1, i, angle);
            KYREL_PARTICLE_SORT_2D& record = b.Append(n - 2 - i);
            record.corners[kTrail0] = previous0;
            record.corners[kTrail1] = previous1;
            record.corners[kLead0] = Store(temp.vertex[0]);
            record.corners[kLead1] = Store(temp.vertex[1]);
            previous0 = record.corners[kLead0];
            previous1 = record.corners[kLead1];
            // The piece spans the two points whose pairs are its edges.
            float length = Length(Points::Get(temp, i + 1) - Points::Get(temp, i + 2));
            if (i == n - 2) {
                length -= full_tail - tail;
            }
            b.Place(record, length);
        }
        const int last = b.sorter->quad_count - 1;
        if (last < first) {
            continue;
        }
        // The tail is drawn at its full length and the shortened part cut off here, so that the texture does
        // not creep along a shrinking tail.
        KYREL_PARTICLE_SORT_2D& tail_record = b.Record(first);
        tail_record.corners[kTrail0] = Towards(tail_record.corners[kLead0], tail_record.corners[kTrail0], tail_share);
        tail_record.corners[kTrail1] = Towards(tail_record.corners[kLead1], tail_record.corners[kTrail1], tail_share);
        // Likewise the head, drawn at a full segment, is cut back to its real length.
        if (n > 2) {
            KYREL_PARTICLE_SORT_2D& head_record = b.Record(last);
            const float share = d0 > 0.0f ? head / d0 : 1.0f;
            head_record.corners[kLead0] = Towards(head_record.corners[kTrail0], head_record.corners[kLead0], share);
            head_record.corners[kLead1] = Towards(head_record.corners[kTrail1], head_record.corners[kLead1], share);
            b.ribbon_length += head - head_record.ribbon_length;
            head_record.ribbon_length = head;
        }
        b.MarkFirst(first);
    }
}

// The turn of a beam about its particle.
struct BEAM_TURN {
    /// A flat beam has an angle: a growing tip's offset turns by it. Its points turn only when the sine is not 0.
    bool flat_angle = false;
    bool flat_turn = false;
    float s = 0.0f;
    float c = 1.0f;
    bool space_turn = false;
    KYREL_MATRIX m{};

    /// A point of the path, relative to the particle.
    CPointVector3 Apply(const CPointVector3& v) const { return flat_turn || space_turn ? ApplyToOffset(v) : v; }
    /// The growing tip's offset.
    CPointVector3 ApplyToOffset(const CPointVector3& v) const {
        if (flat_angle) {
            return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
        }
        if (space_turn) {
            const float* r = m.m;
            constexpr ptrdiff_t kRow = 4;
            return {v.x * r[0] + v.y * r[kRow] + v.z * r[2 * kRow],
                    v.x * r[1] + v.y * r[kRow + 1] + v.z * r[2 * kRow + 1],
                    v.x * r[2] + v.y * r[kRow + 2] + v.z * r[2 * kRow + 2]};
        }
        return v;
    }
};

}  // namespace

void CParticleSorter::CreateTrailVertexes(CKyrelEmitter* target, CDimension* set, RENDER_LOCKER* locker, int slot_base,
                                          bool bounds) {
    if (set == nullptr || locker == nullptr || set->particles == nullptr) {
        return;
    }
    locker->first_ribbon_length = slot_base;
    CParticlesLib& type = *set->particles;
    const bool beam = type.type_mode == CParticlesLib::kModeBeam;
    if (!beam && type.type_mode != CParticlesLib::kModeTrail) {
        return;
    }
    BEAM_PATH* path = beam ? set->beam_path.get() : nullptr;
    if (beam ? path == nullptr || path->IsEmpty() || path->trail.count <= 0 : set->trails.empty()) {
        return;
    }
    Context& context = GetContext();
    const EmitterFrame& frame = set->Frame();
    const bool space = type.flags.shape_3d;
    const bool continuous = type.surface.continuous;
    const int surfaces = RibbonSurfaceCount(type);
    const float start_angle = std::isfinite(type.surface.start_angle) ? type.surface.start_angle : 0.0f;
    const RENDER_POSITION* placement = set->render_position;
    const float scale = placement != nullptr ? placement->scale : 1.0f;
    const float second_scale = placement != nullptr && placement->second_scale != 0.0f ? placement->second_scale : 1.0f;
    const bool flat_in_scene = set->particle_system != nullptr && set->particle_system->flat_in_3d;
    const int axis = context.inverse_axis;
    const float segment_length = beam ? path->piece_length
                                 : type.trail.segment_length > 0.0f && std::isfinite(type.trail.segment_length)
                                     ? type.trail.segment_length
                                     : PARTICLE_TRAIL::kDefaultSegmentLength;

    // The room of the ribbon lengths: one float per slot from the slot base on, kept an eighth to a quarter
    // larger than it must be. The slot count of a set whose trails outlive their particles creeps up for as long
    // as a trail takes to fade, and room for the exact count would be made anew in almost every frame.
    const size_t length_slots = static_cast<size_t>(std::max(slot_base, 0) + std::max(set->used, 0));
    const size_t length_headroom = length_slots / 8;
    if (context.temporary2.size() < sizeof(float) * (length_slots + length_headroom)) {
        context.temporary2.resize(sizeof(float) * (length_slots + 2 * length_headroom));
    }

    // The noise state every particle shares, unless it has one of its own.
    const BEAM_CONFIG& config = type.beam_config;
    const double rate = static_cast<double>(config.noise_rate);
    const double period = rate > 0.0 && std::isfinite(rate) ? kMillisecondsPerSecond / rate : 0.0;
    auto noise_state = [period](double time, int& whole, float& fraction) {
        whole = 0;
        fraction = 0.0f;
        // Without a rate the noise never changes.
        if (period > 0.0 && std::isfinite(time)) {
            const double k = std::floor(time / period);
            whole = TruncateToInt(k);
            fraction = static_cast<float>((time - k * period) / period);
        }
    };
    int shared_whole = 0;
    float shared_fraction = 0.0f;
    noise_state(frame.emitter_time, shared_whole, shared_fraction);
    CPointVector3 forward;
    type.GetForwardVector(forward);
    if (config.forward_axis >= 0 && config.forward_axis < CParticlesLib::kForwardAxisCount) {
        forward = forward_axis_array[static_cast<size_t>(config.forward_axis)];
    }

    RIBBON_BUILD b;
    b.sorter = this;
    b.locker = locker;
    b.temp.render_temp = &set->render_temp;

    for (;;) {
        const uintptr_t walked = set->GetNextParticle2();
        if (walked == CDimension::kWalkEnd) {
            break;
        }
        if (walked == CDimension::kWalkSkip || walked == CDimension::kWalkRaw || locker->particle == nullptr) {
            continue;
        }
        // Past the markers, what the walk answers is the record's address.
        const KYREL_PARTICLE& particle =
            *reinterpret_cast<const KYREL_PARTICLE*>(walked);  // NOLINT(performance-no-int-to-ptr)
        const PARTICLE_MAIN& main = *locker->particle;
        const int slot = locker->particle_index;
        ++particle_count;
        PARTICLE_TRAIL* chain = beam ? &path->trail
                                     : (slot >= 0 && static_cast<size_t>(slot) < set->trails.size()
                                            ? &set->trails[static_cast<size_t>(slot)]
                                            : nullptr);
        if (chain == nullptr || chain->count <= 0 || chain->first == PARTICLE_TRAIL::kNone ||
            chain->last == PARTICLE_TRAIL::kNone) {
            continue;
        }
        if (beam) {
            chain->half_width = PARTICLE_TRAIL::kNoHalfWidth;
        }
        SAVED_CHAIN saved;
        saved.Take(*chain);
        CPointVector3 start{particle.x, particle.y, particle.z};

        BEAM_TURN turn;
        if (beam) {
            if (config.anchor_at_start) {
                start -= Load(path->start_offset) * scale;
            }
            const uint32_t age = main.TotalLife() - std::min(main.life_left, main.TotalLife());
            if (config.noise) {
                int whole = shared_whole;
                float fraction = shared_fraction;
                int seed_base = whole;
                if (!config.common_noise && !config.noise_interpolation) {
                    noise_state(static_cast<double>(age), whole, fraction);
                    seed_base = whole * 100 + slot;
                }
                const unsigned int seed =
                    static_cast<unsigned int>(seed_base) + static_cast<unsigned int>(type.seed_offset);
                path->RefreshNoise(&config, seed, fraction, space);
                saved.Take(*chain);
            }
            const float angle = particle.angle * kRadiansPerDegree;
            const bool with_particle = type.rotate_with_particle;
            if (!space) {
                float turn_angle = 0.0f;
                bool turned = false;
                if (!config.follow_direction) {
                    turned = with_particle;
                    turn_angle = with_particle ? -angle : 0.0f;
                } else {
                    CPointVector direction{std::cos(main.direction1), std::sin(main.direction1)};
                    if (static_cast<size_t>(slot) < set->orientation_direction.size()) {
                        const CPointVector3& d = set->orientation_direction[static_cast<size_t>(slot)];
                        direction = {d.x, d.y};
                    }
                    turn_angle = static_cast<float>(GetPolarAngle(direction)) - (with_particle ? angle : 0.0f);
                    turned = true;
                }
                if (turned) {
                    turn.s = sinf_fast(turn_angle);
                    turn.c = cosf_fast(turn_angle);
                    turn.flat_angle = true;
                    turn.flat_turn = turn.s != 0.0f;
                }
            } else {
                KYREL_QUATERNION q{0.0f, 0.0f, 0.0f, 1.0f};
                bool turned = false;
                if (!config.follow_direction) {
                    if (with_particle) {
                        q = main.orientation;
                        turned = true;
                    }
                } else {
                    CPointVector3 v{0.0f, 1.0f, 0.0f};
                    if (static_cast<size_t>(slot) < set->orientation_direction.size()) {
                        v = set->orientation_direction[static_cast<size_t>(slot)];
                    }
                    if (forward.y == 0.0f) {
                        v.y = 0.0f;
                    }
                    v = UnitOrZero(v);
                    CPointVector3 around;
                    around.CrossAndNormalizeSteady(&v, &forward);
                    around = UnitOrZero(around);
                    // A dot product a rounding past 1 must not give not-a-number.
                    const float h = std::acos(std::clamp(Dot(v, forward), -1.0f, 1.0f)) * 0.5f;
                    const float sh = std::sin(h);
                    q = {around.x * sh, around.y * sh, around.z * sh, std::cos(h)};
                    KyrelQuaternionNormalize(&q);
                    if (with_particle) {
                        KYREL_QUATERNION own = main.orientation;
                        KyrelQuaternionMul(&q, &q, &own);
                    }
                    turned = true;
                }
                if (turned) {
                    KyrelMatrixFromQuaternion(&turn.m, q);
                    turn.space_turn = turn.m.m[0] != 1.0f || turn.m.m[5] != 1.0f || turn.m.m[10] != 1.0f;
                }
            }
            if (config.grow_along_path) {
                KYREL_POSITION grown{};
                path->IncreasePath(age, grown);
                CPointVector3 offset = Load(grown) * scale;
                if (!config.anchor_at_start) {
                    offset = turn.ApplyToOffset(offset);
                }
                start += offset;
            }
            chain->full_tail = PARTICLE_TRAIL::Segment(chain->last).vector;
        } else if (const PARTICLE_INTERPOLATION* entry = locker->interpolation; entry != nullptr) {
            double span = frame.step_time - frame.previous_time;
            if (span == 0.0) {
                span = kTinyStep;
            }
            const float u = static_cast<float>((frame.emitter_time - frame.previous_time) / span);
            const CPointVector3 now{main.x, main.y, main.z};
            const CPointVector3 ring{entry->x, entry->y, entry->z};
            const float cut = Length(now - (ring + (now - ring) * u));
            if (cut > kSmallestCut && std::isfinite(cut)) {
                CutChainFront(*chain, cut);
            }
        }

        const KYREL_POSITION start_position = Store(start);
        if (!IsFinite(start_position)) {
            saved.PutBack(*chain);
            continue;
        }
        const float half_width = particle.size * 0.5f / second_scale;
        const TRAIL_POINT_LIST list =
            chain->CreateTrailPath(&context, &start_position, continuous, segment_length, space);
        TRAIL_RENDER_TEMP& temp = b.temp;
        temp.points = list.points;
        temp.last_index = list.last;
        temp.live_last_index = list.live_last;
        temp.half_width = half_width;
        temp.is_3d = space;
        temp.plane_mode = space ? type.surface.plane_mode : kRibbonPlaneFlat;
        temp.surface_count = surfaces;
        temp.normal = {};
        temp.first_normal = {};
        temp.previous_direction = {};
        const int n = list.live_last;
        if (list.points == nullptr || n < 2) {
            saved.PutBack(*chain);
            continue;
        }

        auto get = [&](int i) { return space ? SpacePoints::Get(temp, i) : FlatPoints::Get(temp, i); };
        auto set_point = [&](int i, const CPointVector3& p) {
            space ? SpacePoints::Set(temp, i, p) : FlatPoints::Set(temp, i, p);
        };
        if (turn.flat_turn || turn.space_turn) {
            for (int i = 1; i <= list.last; ++i) {
                set_point(i, start + turn.Apply(get(i) - start));
            }
        }
        const float d0 = Length(get(1) - get(2));

        b.slot = slot;
        b.colour = particle.colour;
        b.first_record = quad_count;
        if (!continuous) {
            space ? BuildSeparated<SpacePoints>(b, surfaces, start_angle)
                  : BuildSeparated<FlatPoints>(b, surfaces, start_angle);
        } else {
            // A new width makes the remembered normals meaningless.
            const bool stale = chain->half_width != half_width;
            if (!bounds && stale) {
                chain->half_width = half_width;
                chain->normal_memory.fill(CPointVector{});
            }
            space ? BuildContinuous<SpacePoints>(b, *chain, surfaces, start_angle, !bounds, stale && bounds, d0)
                  : BuildContinuous<FlatPoints>(b, *chain, surfaces, start_angle, !bounds, stale && bounds, d0);
            // The drawing is done with the pieces the tail lost; the bounding box leaves them to it.
            if (!bounds && !beam) {
                chain->DestroyDeletedTrail();
            }
        }
        if (slot >= 0) {
            const size_t at = sizeof(float) * static_cast<size_t>(slot_base + slot);
            if (at + sizeof(float) <= context.temporary2.size()) {
                std::memcpy(context.temporary2.data() + at, &b.ribbon_length, sizeof(float));
            }
        }
        saved.PutBack(*chain);

        const int end = quad_count;
        if (end <= b.first_record) {
            continue;
        }
        // The ribbon is scaled about the particle's end, and a flat emitter's ribbon in a 3-D scene is laid as the
        // quad of its particle is: each corner is a corner offset from the particle, faced by the set's builder.
        const CPointVector3 pivot = Midpoint(quads[static_cast<size_t>(end - 1)].corners[kLead0],
                                             quads[static_cast<size_t>(end - 1)].corners[kLead1]);
        QUAD_CONTEXT scene;
        const bool in_scene = !space && flat_in_scene &&
                              SceneQuadOf(target != nullptr ? target : locker->emitter, *set, *locker, particle, scene);
        const int scene_index = set->render_temp.scene_index;
        const CPointVector3 scene_anchor = scene.anchor;
        for (int k = b.first_record; k < end; ++k) {
            KYREL_PARTICLE_SORT_2D& record = quads[static_cast<size_t>(k)];
            for (size_t corner = 0; corner < std::size(record.corners); ++corner) {
                CPointVector3 c = Load(record.corners[corner]);
                if (scale != 1.0f) {
                    c = pivot + (c - pivot) * scale;
                }
                scene.a[corner] = c.x - particle.x;
                scene.b[corner] = c.y - particle.y;
                record.corners[corner] = Store(c);
            }
            if (in_scene) {
                // The builder leaves the quad's centre in the anchor.
                scene.anchor = scene_anchor;
                PARTICLE_RECT placed{};
                function_orientation_3d_scene[static_cast<size_t>(scene_index)](&placed, &scene);
                std::copy(std::begin(placed.corners), std::end(placed.corners), std::begin(record.corners));
            }
        }
        // Many surfaces are drawn as halves, each half of a piece a record of its own.
        if (surfaces > 1 && !bounds) {
            for (int k = b.first_record; k < end; ++k) {
                const KYREL_PARTICLE_SORT_2D whole = quads[static_cast<size_t>(k)];
                const RIBBON_PLACE whole_place = ribbon_places[static_cast<size_t>(k)];
                b.surface = whole_place.surface;
                KYREL_PARTICLE_SORT_2D& half = b.Append(whole_place.segment);
                const KYREL_POSITION middle_lead = Store(Midpoint(whole.corners[kLead0], whole.corners[kLead1]));
                const KYREL_POSITION middle_trail = Store(Midpoint(whole.corners[kTrail0], whole.corners[kTrail1]));
                half.corners[kLead0] = whole.corners[kLead0];
                half.corners[kLead1] = middle_lead;
                half.corners[kTrail1] = middle_trail;
                half.corners[kTrail0] = whole.corners[kTrail0];
                half.ribbon_length = whole.ribbon_length;
                b.PlaceOf(half).start = -whole_place.start;
                half.distance = -whole_place.start;
                KYREL_PARTICLE_SORT_2D& kept = quads[static_cast<size_t>(k)];
                kept.corners[kLead0] = middle_lead;
                kept.corners[kTrail0] = middle_trail;
            }
        }
        // Centres stay in our axes, where the camera is; only the corners go out in the host's.
        for (int k = b.first_record; k < quad_count; ++k) {
            KYREL_PARTICLE_SORT_2D& record = quads[static_cast<size_t>(k)];
            SetCentre(record);
            if (axis != 0) {
                for (KYREL_POSITION& corner : record.corners) {
                    function_correct_axis[static_cast<size_t>(axis)](&corner);
                }
            }
        }
    }
}

}  // namespace Quenvaro
