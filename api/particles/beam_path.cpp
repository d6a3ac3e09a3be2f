/*
 * Turns a keyed path into a beam: a chain of pooled trail segments laid from the path's end back
 * to its start. RefreshPath samples the curves between keys into a polyline, divides it into
 * pieces of nearly equal length and builds one segment per piece. RefreshNoise then displaces the
 * division points by seed and writes the segment vectors, so it needs both the points and the
 * chain to exist. IncreasePath cuts the chain down to what has grown at a given age. The splitting
 * functions at the end stand apart and insert points into a cubic without changing its shape.
 */
#include "particles/beam_path.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "animation/bezier_point_set.h"
#include "animation/key_array.h"
#include "animation/timeline.h"
#include "animation/track.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "foundation/numeric.h"
#include "foundation/random.h"
#include "particles/auxiliary_data.h"
#include "particles/emitter_frame.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"

namespace Quenvaro {

namespace {

// Used when the source gives a frame rate below 1, so that the division in GrowthTime has a usable
// divisor.
constexpr int kDefaultFrameRate = 25;
/// Shorter lengths tried after the first division: this share of the first length, over 1, 2, ...
constexpr float kShorterShare = 0.67f;
constexpr int kShorterTries = 30;
// Bounds the search between a length that makes too many pieces and the first length; RefreshPath
// has a fallback when this runs out.
constexpr int kBisections = 50;
/// A division's score counts each piece as this much distance.
constexpr float kPieceScore = 1000.0f;
/// The halving of a cut on its line stops when the interval is this short, or after that many halvings.
constexpr float kCutPrecision = 0.5f;
constexpr int kCutHalvings = 32;
/// The growing tip is never shorter than this.
constexpr float kShortestTip = 0.1f;
/// A noise point's sign is flipped when a draw of 0..100 lies above this.
constexpr double kSignThreshold = 50.0;
// The drawn components are made a unit vector afterwards, so only their ratio matters and not this
// size.
constexpr float kNoiseComponentRange = 1000.0f;

CPointVector3 ToVector(const KYREL_POSITION& p) {
    return {p.x, p.y, p.z};
}
KYREL_POSITION ToPosition(const CPointVector3& v) {
    return {v.x, v.y, v.z};
}

float Distance(const KYREL_POSITION& a, const KYREL_POSITION& b) {
    return Length(ToVector(a) - ToVector(b));
}

/// The unit vector of `v`; zero for a vector without length, so that a degenerate path stays finite.
CPointVector3 Unit(const CPointVector3& v) {
    const float length = Length(v);
    return length > 0.0f && std::isfinite(length) ? v * (1.0f / length) : CPointVector3{};
}

/// A draw from [low, high]; none when the range is a single value.
float DrawRange(float low, float high) {
    return low == high ? low : GetRndFloat(low, high);
}

/// The time in ms at which a path point at `distance` into a key interval is reached.
int GrowthTime(int first_frame, int frame_span, float distance, float interval_length, int frame_rate) {
    // An interval without length is reached at its first frame.
    const float frames = interval_length > 0.0f ? static_cast<float>(first_frame) +
                                                      static_cast<float>(frame_span) * distance / interval_length
                                                : static_cast<float>(first_frame);
    // With first frame 25, span 50, a point halfway along the interval and 25 frames per second,
    // this is (25 + 25) / 25 * 1000 = 2000 ms.
    return TruncateToInt(frames / static_cast<float>(frame_rate) * 1000.0f);
}

/// One key interval of the path, sampled.
struct PathInterval {
    int first_frame = 0;
    // Counts both end frames, so keys at frames 0 and 24 give 25.
    int frame_span = 1;
    // The sum of the distances between samples, in the same units as the distance passed to
    // GrowthTime.
    float length = 0.0f;
    /// The index of its first sample in the polyline.
    int first_sample = 0;
};

}  // namespace

// Drops the division only: the segment chain, the previous noise and segment_count stay as they
// are.
void BEAM_PATH::Clear() {
    points = {};
    noisy_points = {};
    growth_times = {};
    point_count = 0;
    piece_length = 0.0f;
    last_seed = kNoSeed;
}

// Empties the path together with its chain. RefreshPath starts with this, so each early return
// there leaves a path of no points and a segment_count of 0.
void BEAM_PATH::ClearPsets() {
    points = {};
    noisy_points = {};
    previous_noisy_points = {};
    growth_times = {};
    trail.DestroyTrailData();
    point_count = 0;
    piece_length = 0.0f;
    segment_count = 0;
}

// Gathers the source settings from the set and hands them to the other overload. The frame rate is
// settled by precedence: the template's stored rate if at least 1, else the track's timeline, else
// the source's default.
void BEAM_PATH::RefreshPath(CDimension* set) {
    BEAM_PATH_SOURCE source;
    source.keys = set->path_keys.get();
    // The path is seen through the template's track of the template's own dimension: the set is divided while
    // it is being made, before the emitter has a frame to lend its track.
    const CTrack* track = nullptr;
    if (CParticleSystemLib* owner = set->particle_system) {
        track = owner->Is3d(true) ? owner->track_3d.get() : owner->track_2d.get();
    }
    if (track == nullptr && set->system != nullptr) {
        track = set->Frame().track;
    }
    if (track != nullptr) {
        source.curved_coef = track->curved_coef;
        if (const CTimeline* timeline = track->GetTimeline()) {
            source.frame_rate = timeline->GetFrameRate();
        }
    }
    if (set->particle_system != nullptr) {
        source.is_3d = set->particle_system->drawn_in_3d;
        source.flat_in_3d = set->particle_system->flat_in_3d;
        // The template's tracks run on its own timeline, whose rate is the one the template stores; the
        // emitter's timeline is given the same rate when it is bound.
        if (set->particle_system->timeline_frame_rate >= 1) {
            source.frame_rate = set->particle_system->timeline_frame_rate;
        }
    }
    // The beam settings live in the particle set, so without one there is nothing to divide by and
    // any older path is dropped.
    if (set->particles == nullptr) {
        ClearPsets();
        return;
    }
    RefreshPath(source, set->particles->beam_config);
}

// Rebuilds everything from the keys: sample, divide, time the growth, take segments, then write
// the first shape. Fewer than two keys, a wanted count below 1 or a path without measurable length
// leaves the path empty.
void BEAM_PATH::RefreshPath(const BEAM_PATH_SOURCE& source, const BEAM_CONFIG& config) {
    ClearPsets();
    const bool is3d = !source.flat_in_3d && source.is_3d;
    // A set that is flat in 3D is divided as a 2D path. The points keep their own y, and the sign
    // is applied only when the chain is written.
    y_sign = source.flat_in_3d ? -1.0f : 1.0f;
    const int frame_rate = source.frame_rate >= 1 ? source.frame_rate : kDefaultFrameRate;

    const CKeyArrayPosition* keys = source.keys;
    const int key_count = keys != nullptr ? keys->GetKeyCount() : 0;
    if (key_count < 2) {
        return;
    }
    const int wanted = std::min(config.segment_count, kMaxSegmentCount);
    if (wanted < 1) {
        return;
    }

    // The key points relative to the last key, each sampled towards the next.
    const KeyVector& end = keys->GetPositionKey(key_count - 1)->value;
    // Everything below is relative to the last key, so the path ends at the origin. The distance
    // of a point from the end is then simply its length, which the division test relies on.
    std::vector<CPset> psets;
    psets.reserve(static_cast<size_t>(key_count));
    for (int i = 0; i < key_count; ++i) {
        const CKeyPosition& key = *keys->GetPositionKey(i);
        CPset& pset = psets.emplace_back(is3d);
        // The difference is taken before narrowing to float. Handles need no such shift because
        // they are offsets from their own point.
        pset.point = {static_cast<float>(key.value.x - end.x), static_cast<float>(key.value.y - end.y)};
        pset.handle_in = {static_cast<float>(key.first_handle.x), static_cast<float>(key.first_handle.y)};
        pset.handle_out = {static_cast<float>(key.second_handle.x), static_cast<float>(key.second_handle.y)};
        if (is3d) {
            pset.point_z = static_cast<float>(key.value.z - end.z);
            pset.handle_in_z = static_cast<float>(key.first_handle.z);
            pset.handle_out_z = static_cast<float>(key.second_handle.z);
        }
        pset.curved_coef = source.curved_coef;
    }

    // The polyline from the start to the end, and the intervals it is made of.
    std::vector<KYREL_POSITION> line;
    std::vector<float> along;  // Distance of each polyline point from its interval's first sample.
    std::vector<PathInterval> intervals(static_cast<size_t>(key_count - 1));
    float total_length = 0.0f;
    for (int i = 0; i + 1 < key_count; ++i) {
        CPset& pset = psets[static_cast<size_t>(i)];
        pset.CreateBezierForPset(&psets[static_cast<size_t>(i) + 1], keys->curved, is3d);
        PathInterval& interval = intervals[static_cast<size_t>(i)];
        // A negative first frame counts as 0, and the span is measured from that: keys at -10 and
        // 20 give first frame 0 and span 21.
        interval.first_frame = std::max(0, keys->GetKeyAt(i)->GetFrame());
        interval.frame_span = keys->GetKeyAt(i + 1)->GetFrame() - interval.first_frame + 1;
        interval.first_sample = static_cast<int>(line.size());
        const int samples = pset.GetSampleCount();
        float running = 0.0f;
        KYREL_POSITION previous{};
        for (int s = 0; s < samples; ++s) {
            const float z =
                is3d && static_cast<size_t>(s) < pset.z_samples.size() ? pset.z_samples[static_cast<size_t>(s)] : 0.0f;
            // Samples are offsets from the interval's first key, so the key point is added back to
            // place them on the path.
            const KYREL_POSITION p{pset.point.x + pset.samples[static_cast<size_t>(s)].x,
                                   pset.point.y + pset.samples[static_cast<size_t>(s)].y,
                                   (is3d ? pset.point_z : 0.0f) + z};
            if (s > 0) {
                running += Distance(p, previous);
            }
            // The last sample of an interval is the same place as the first of the next, so it is
            // measured but not stored. The end of the whole path is added after the loop.
            if (s + 1 < samples) {
                line.push_back(p);
                along.push_back(running);
            }
            previous = p;
        }
        interval.length = running;
        total_length += running;
    }
    line.push_back({0.0f, 0.0f, 0.0f});
    along.push_back(intervals.back().length);
    // A path without length, or one too long to measure, has nothing to divide.
    if (!(total_length > 0.0f) || !std::isfinite(total_length)) {
        return;
    }
    // Where the path starts as seen from its end. IncreasePath begins its walk here.
    start_offset = line.front();
    segment_count = wanted;
    const int m = static_cast<int>(line.size());
    // A path 300 long with 6 segments starts from pieces of 50. On a curve this is only a first
    // guess, because pieces are straight chords and a chord spans more of the curve than its own
    // length.
    const float first_length = total_length / static_cast<float>(segment_count);

    if (m == 2) {
        // One straight interval: exact pieces along its direction.
        const CPointVector3 direction = Unit(ToVector(line.front()));
        piece_length = first_length;
        point_count = segment_count;
        points.resize(static_cast<size_t>(point_count));
        for (int k = 1; k <= point_count; ++k) {
            // Point k lies k pieces from the end towards the start: for length 100 and 4 segments
            // they stand at 25, 50, 75 and 100. The end itself is never stored; the chain starts
            // from it implicitly.
            points[static_cast<size_t>(k - 1)] = ToPosition(direction * (first_length * static_cast<float>(k)));
        }
        if (config.grow_along_path) {
            const PathInterval& interval = intervals.front();
            growth_times.resize(static_cast<size_t>(point_count));
            // Growth times run from the start while points run from the end. The pieces are equal
            // here, so the same k serves both directions.
            for (int k = 1; k <= point_count; ++k) {
                growth_times[static_cast<size_t>(k - 1)] =
                    GrowthTime(interval.first_frame, interval.frame_span, first_length * static_cast<float>(k),
                               interval.length, frame_rate);
            }
        }
    } else {
        // Has room for more cuts than wanted, so that a trial length that is too short shows up as
        // too many pieces. Each trial overwrites the previous one.
        std::vector<BEAM_POS_SEG_TEMP> cuts(static_cast<size_t>(segment_count) * kCutsPerSegment);
        auto divide = [&](float length) { return BreakingCurved(m, line.data(), length, cuts); };
        // Must be set before the first test, which compares the last piece with it. It stays at
        // the first length through all the trials, and StoreCuts replaces it once a division is
        // accepted.
        piece_length = first_length;
        bool accepted = TestCurvedDividingEnd(cuts.data(), divide(first_length), first_length);
        float low = first_length;
        // Looks for a length that makes too many pieces, to serve as the lower bound of the
        // bisection. A first length of 30 is followed by about 20.1, 10.05, 6.7 and so on.
        for (int r = 1; !accepted && r <= kShorterTries; ++r) {
            const float length = kShorterShare * first_length / static_cast<float>(r);
            low = length;
            const int count = divide(length);
            if (count > segment_count) {
                break;
            }
            accepted = TestCurvedDividingEnd(cuts.data(), count, length);
        }
        float high = first_length;
        for (int i = 0; !accepted && i < kBisections; ++i) {
            const float middle = low + (high - low) * 0.5f;
            const int count = divide(middle);
            accepted = TestCurvedDividingEnd(cuts.data(), count, middle);
            if (!accepted) {
                const BEAM_POS_SEG_TEMP& last = cuts[static_cast<size_t>(count - 1)];
                const float e = Length(CPointVector3{last.x, last.y, last.z});
                // Reads as pieces first, remainder second. With 5 wanted, 5 pieces and a remainder
                // of 12 score -5012, below -5000, so longer pieces are tried; 4 pieces and a
                // remainder of 300 score -4300, so shorter ones are tried.
                const float score = -kPieceScore * static_cast<float>(count) - e;
                if (score < -kPieceScore * static_cast<float>(segment_count)) {
                    low = middle;
                } else {
                    high = middle;
                }
            }
        }
        if (!accepted) {
            // Whatever the first length gives, as many pieces as it makes.
            const int count = divide(first_length);
            segment_count = count;
            StoreCuts(cuts.data(), count, first_length);
        }
        if (config.grow_along_path) {
            // Pieces from the start: each is whole when the path reaches its far cut; the last one's far end
            // is the path's end.
            growth_times.resize(static_cast<size_t>(point_count));
            const int key_intervals = static_cast<int>(intervals.size());
            for (int k = 0; k < point_count; ++k) {
                int time = 0;
                if (k + 1 < point_count) {
                    // Undoes the reversal made by StoreCuts: with 4 points, k = 0 reads points[2],
                    // which is the same place as cuts[1].
                    const KYREL_POSITION& cut = points[static_cast<size_t>(point_count - 2 - k)];
                    // The cut lies after this sample; cuts are recorded in start-to-end order.
                    const BEAM_POS_SEG_TEMP& record = cuts[static_cast<size_t>(k) + 1];
                    const int sample = std::clamp(record.index, 0, m - 1);
                    int which = 0;
                    // Finds the last interval that begins at or before the sample, because each
                    // interval has its own frames and therefore its own growth speed.
                    while (which + 1 < key_intervals &&
                           intervals[static_cast<size_t>(which) + 1].first_sample <= sample) {
                        ++which;
                    }
                    const PathInterval& interval = intervals[static_cast<size_t>(which)];
                    const float d =
                        along[static_cast<size_t>(sample)] + Distance(cut, line[static_cast<size_t>(sample)]);
                    time = GrowthTime(interval.first_frame, interval.frame_span, d, interval.length, frame_rate);
                } else {
                    const PathInterval& interval = intervals.back();
                    time = GrowthTime(interval.first_frame, interval.frame_span, interval.length, interval.length,
                                      frame_rate);
                }
                growth_times[static_cast<size_t>(k)] = time;
            }
        }
    }

    if (config.noise) {
        noisy_points.assign(static_cast<size_t>(point_count), KYREL_POSITION{});
        if (config.noise_interpolation) {
            previous_noisy_points.assign(static_cast<size_t>(point_count), KYREL_POSITION{});
        }
    }
    // Has to come before RefreshNoise, which writes into existing segments and adds none.
    BuildChain(point_count);
    if (trail.count != point_count) {
        // No pool to take segments from: nothing can be drawn.
        ClearPsets();
        return;
    }
    // Forgetting the seed makes the call below draw and write even if seed 0 was the last one
    // used.
    last_seed = kNoSeed;
    RefreshNoise(&config, 0, 0.0f, is3d);
    if (config.noise && config.noise_interpolation) {
        // Interpolation needs two shapes. Seed 1 moves the seed 0 noise to the previous slot, and
        // fraction 0 then shows exactly that shape.
        RefreshNoise(&config, 1, 0.0f, is3d);
    }
}

// Accepts a division when it has the wanted count and its last piece, from the last cut to the
// origin, is long enough against piece_length. On success it also stores the cuts, so a caller
// must not store them again.
bool BEAM_PATH::TestCurvedDividingEnd(const BEAM_POS_SEG_TEMP* cuts, int count, float length) {
    if (count != segment_count || count < 1) {
        return false;
    }
    const BEAM_POS_SEG_TEMP& last = cuts[count - 1];
    const float e = Length({last.x, last.y, last.z});
    if (!(e >= piece_length || kShortRemainder * e > piece_length)) {
        return false;
    }
    StoreCuts(cuts, count, length);
    return true;
}

// Reverses the cuts, which run from start to end: c0, c1, c2 become c2, c1, c0. The path's start
// is therefore the last point.
void BEAM_PATH::StoreCuts(const BEAM_POS_SEG_TEMP* cuts, int count, float length) {
    piece_length = length;
    points.resize(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const BEAM_POS_SEG_TEMP& cut = cuts[count - 1 - k];
        points[static_cast<size_t>(k)] = {cut.x, cut.y, cut.z};
    }
    point_count = count;
}

// Walks the polyline and places each cut about `length` in a straight line from the one before.
// The first cut is the start itself, so the count returned is also the number of pieces, the last
// one running to the end. Returns 0 for an empty polyline or buffer, and stops when the buffer is
// full.
int BreakingCurved(int count, const KYREL_POSITION* points, float length, std::span<BEAM_POS_SEG_TEMP> cuts) {
    if (count < 1 || cuts.empty()) {
        return 0;
    }
    const CPointVector3 end = ToVector(points[count - 1]);
    CPointVector3 c = ToVector(points[0]);
    cuts[0] = {c.x, c.y, c.z, 0};
    int made = 1;
    int i = 1;
    while (made < static_cast<int>(cuts.size())) {
        // Skips samples closer than a piece. The index is not advanced after a cut, so one distant
        // sample can yield several cuts. The negated comparison also skips a distance that is not
        // a number.
        while (i < count && !(Length(ToVector(points[i]) - c) >= length)) {
            ++i;
        }
        if (i >= count) {
            break;
        }
        const CPointVector3 towards = ToVector(points[i]) - c;
        const CPointVector3 direction = Unit(towards);
        float low = 0.0f;
        float high = Length(towards);
        CPointVector3 q = c;
        // With the sample 20 away and a length of 10, the middles are 10, 5, 7.5, 8.75, 9.375 and
        // 9.6875. There the interval is 0.3125, so the cut stands at 9.6875 and not at 10.
        for (int halving = 0; halving < kCutHalvings; ++halving) {
            const float middle = low + (high - low) * 0.5f;
            q = c + direction * middle;
            if (Length(q - c) < length) {
                low = middle;
            } else {
                high = middle;
            }
            if (high - low <= kCutPrecision) {
                break;
            }
        }
        const CPointVector3 cut = q + end;
        // Records the sample before the one aimed at; the growth timing measures the cut's
        // distance from it.
        cuts[static_cast<size_t>(made)] = {cut.x, cut.y, cut.z, i - 1};
        ++made;
        // A cut that does not move would repeat for ever.
        if (q.x == c.x && q.y == c.y && q.z == c.z) {
            break;
        }
        c = q;
    }
    if (made >= 2) {
        const BEAM_POS_SEG_TEMP& second_last = cuts[static_cast<size_t>(made - 2)];
        // When the cut before the last is already this near to the end, the last cut is dropped
        // and the two closing pieces become one.
        if (Length(CPointVector3{second_last.x, second_last.y, second_last.z} - end) <=
            BEAM_PATH::kShortRemainder * length) {
            return made - 1;
        }
    }
    return made;
}

// Replaces the chain by `count` linked segments with zero vectors. Without a pool it returns
// early, which RefreshPath detects by comparing trail.count with the point count.
void BEAM_PATH::BuildChain(int count) {
    trail.DestroyTrailData();
    trail.Clear();
    CIndexedRAM* pool = PARTICLE_TRAIL::Pool();
    if (pool == nullptr) {
        return;
    }
    int previous = PARTICLE_TRAIL::kNone;
    for (int k = 0; k < count; ++k) {
        // Add may move the pool's block, so segments are linked by index and looked up again after
        // each call. A reference held across it could dangle.
        const int index = static_cast<int>(pool->Add());
        // The pool hands out raw bytes: the segment's life begins here.
        ::new (pool->Item(static_cast<unsigned>(index)))
            TRAIL_SEGMENT{CPointVector3{}, previous, PARTICLE_TRAIL::kNone};
        if (previous != PARTICLE_TRAIL::kNone) {
            PARTICLE_TRAIL::Segment(previous).next = index;
        } else {
            trail.first = index;
        }
        previous = index;
    }
    trail.last = previous;
    trail.count = count;
}

// Stores each point as the step from the point before, beginning at the origin. Points at 25 and
// 50 thus become two vectors of 25, and the first segment touches the path's end.
void BEAM_PATH::WriteChain(const std::vector<KYREL_POSITION>& source) {
    CPointVector3 before{};
    float length = 0.0f;
    int index = trail.first;
    for (int j = 0; j < point_count && index != PARTICLE_TRAIL::kNone; ++j) {
        const KYREL_POSITION& p = source[static_cast<size_t>(j)];
        const CPointVector3 here{p.x, y_sign * p.y, p.z};
        TRAIL_SEGMENT& segment = PARTICLE_TRAIL::Segment(index);
        segment.vector = here - before;
        length += Length(segment.vector);
        before = here;
        if (index == trail.last) {
            trail.full_tail = segment.vector;
        }
        index = segment.next;
    }
    trail.length = length;
}

// Fraction 0 gives the previous noise and 1 the current one. Both arrays must hold point_count
// entries, which RefreshNoise ensures before calling.
void BEAM_PATH::BlendChain(float fraction) {
    CPointVector3 before{};
    float length = 0.0f;
    int index = trail.first;
    for (int j = 0; j < point_count && index != PARTICLE_TRAIL::kNone; ++j) {
        const CPointVector3 from = ToVector(previous_noisy_points[static_cast<size_t>(j)]);
        const CPointVector3 to = ToVector(noisy_points[static_cast<size_t>(j)]);
        CPointVector3 here = from + (to - from) * fraction;
        here.y *= y_sign;
        TRAIL_SEGMENT& segment = PARTICLE_TRAIL::Segment(index);
        segment.vector = here - before;
        length += Length(segment.vector);
        before = here;
        if (index == trail.last) {
            trail.full_tail = segment.vector;
        }
        index = segment.next;
    }
    trail.length = length;
}

// Moves each point but the path's start across the path. Needs at least one point. The order and
// number of draws decide the shape a seed gives, so reordering them changes existing beams.
void BEAM_PATH::MakeNoise(const BEAM_CONFIG& config, bool is3d) {
    const float a = static_cast<float>(config.amplitude_a);
    const float b = static_cast<float>(config.amplitude_b);
    const float low = config.random_amplitude_range ? std::min(a, b) : a;
    // Without a random range both bounds are amplitude_a, so amplitude_b is ignored and DrawRange
    // takes nothing from the generator.
    const float high = config.random_amplitude_range ? std::max(a, b) : a;
    const int n = point_count;
    noisy_points[static_cast<size_t>(n - 1)] = points[static_cast<size_t>(n - 1)];
    CPointVector3 previous{};
    for (int j = 0; j + 1 < n; ++j) {
        const CPointVector3 p = ToVector(points[static_cast<size_t>(j)]);
        const CPointVector3 towards_end = Unit(previous - p);
        const CPointVector3 from_next = Unit(p - ToVector(points[static_cast<size_t>(j) + 1]));
        // The mean direction of the path at this point, facing the end. One side of it uses the
        // already displaced neighbour, so each displacement influences the next.
        const CPointVector3 m = Unit((towards_end + from_next) * 0.5f);
        CPointVector3 direction;
        float size = 0.0f;
        bool signed_draw = true;
        if (!is3d) {
            // A quarter turn of the path direction: for m = (-1, 0, 0) it is (0, -1, 0), so the
            // point moves in y.
            direction = {-m.y, m.x, m.z};
            size = DrawRange(low, high);
        } else if (config.noise_3d_mode == 1) {
            // Keeps the displacement in the xy plane. The turned vector is not rescaled, so it
            // shrinks as the path tilts towards z: m = (0.6, 0, 0.8) moves the point by 0.6 of the
            // size. Straight along z it would vanish, hence the fixed y direction.
            direction = m.z * m.z == 1.0f ? CPointVector3{0.0f, 1.0f, 0.0f} : CPointVector3{-m.y, m.x, 0.0f};
            size = DrawRange(low, high);
        } else if (config.noise_3d_mode == 2) {
            size = DrawRange(low, high);
            // Displacement here stays in the xz plane. A path straight along y has no sideways
            // direction in the formula below, so a random one is drawn.
            if (m.y * m.y == 1.0f) {
                const float x = GetRndFloat(-kNoiseComponentRange, kNoiseComponentRange);
                const float z = GetRndFloat(-kNoiseComponentRange, kNoiseComponentRange);
                direction = Unit({x, 0.0f, z});
            } else {
                direction = {m.z, 0.0f, -m.x};
            }
        } else {
            // Any direction across the bisector; other modes count as this one.
            CPointVector3 v;
            v.x = GetRndFloat(-kNoiseComponentRange, kNoiseComponentRange);
            v.y = GetRndFloat(-kNoiseComponentRange, kNoiseComponentRange);
            v.z = GetRndFloat(-kNoiseComponentRange, kNoiseComponentRange);
            // Removing the part of v that lies along m leaves a vector across the path. It can
            // already point to either side, so no sign is drawn for this case.
            direction = Unit(v - m * Dot(v, m));
            size = DrawRange(low, high);
            signed_draw = false;
        }
        if (signed_draw && GetRndDouble(0.0, 100.0) > kSignThreshold) {
            size = -size;
        }
        const CPointVector3 noisy = p + direction * size;
        noisy_points[static_cast<size_t>(j)] = ToPosition(noisy);
        previous = noisy;
    }
}

// Brings the chain up to date for a seed and fraction. A repeated seed without interpolation
// changes nothing; with interpolation it only blends again at the new fraction.
void BEAM_PATH::RefreshNoise(const BEAM_CONFIG* config, unsigned int seed, float fraction, bool is3d) {
    if (config == nullptr || point_count == 0) {
        return;
    }
    const bool interpolating = config->noise && config->noise_interpolation;
    const size_t n = static_cast<size_t>(point_count);
    // The settings may have gained noise after the path was divided.
    if (config->noise && noisy_points.size() != n) {
        noisy_points.assign(n, KYREL_POSITION{});
    }
    if (interpolating && previous_noisy_points.size() != n) {
        previous_noisy_points.assign(n, KYREL_POSITION{});
    }
    if (static_cast<int>(seed) != last_seed) {
        last_seed = static_cast<int>(seed);
        if (interpolating) {
            // The shape drawn last becomes the one to blend from, and its array is overwritten by
            // the new draw: after seeds 3 and 4, the blend runs from 3 to 4.
            std::swap(noisy_points, previous_noisy_points);
        }
        if (config->noise) {
            // The shared generator is set to the seed so that a seed repeats its shape, then
            // restored so that other users' sequences are not disturbed.
            const unsigned int saved = GetRndIndex();
            SetRndIndex(seed);
            MakeNoise(*config, is3d);
            SetRndIndex(saved);
        }
        if (!interpolating) {
            WriteChain(config->noise ? noisy_points : points);
            return;
        }
    }
    if (interpolating) {
        BlendChain(fraction);
    }
}

// Shortens the chain in place to the part grown at `age_ms` and moves `offset` from the start to
// the growing tip. When the age is past every time, the chain stays whole.
void BEAM_PATH::IncreasePath(unsigned int age_ms, KYREL_POSITION& offset) {
    offset = start_offset;
    // Without growth times, or with a chain already shortened to fewer segments, only the start
    // offset is given.
    if (trail.count == 0 || growth_times.size() != static_cast<size_t>(trail.count)) {
        return;
    }
    const double age = static_cast<double>(age_ms);
    float running = 0.0f;
    double previous_time = 0.0;
    // Growth begins at the path's start, which is the chain's last segment, so the walk goes
    // backwards.
    int index = trail.last;
    for (int i = 0; i < trail.count && index != PARTICLE_TRAIL::kNone; ++i) {
        TRAIL_SEGMENT& segment = PARTICLE_TRAIL::Segment(index);
        const double time = growth_times[static_cast<size_t>(i)];
        const float piece = Length(segment.vector);
        if (age > time) {
            // Vectors point from the end towards the start, so subtracting one moves the offset
            // towards the end.
            offset.x -= segment.vector.x;
            offset.y -= segment.vector.y;
            offset.z -= segment.vector.z;
            running += piece;
            previous_time = time;
            index = segment.previous;
            continue;
        }
        // The growing piece: the chain starts at its tip, which grows at the division's piece length per piece
        // time, whatever the noise made of this piece's own length.
        const double span = time - previous_time;
        // With times 400, 800 and 1200, age 600 and piece length 50, the second piece has share
        // 200 / 400 and length 25. A piece with no time of its own counts as whole.
        const double share = span > 0.0 ? (age - previous_time) / span : 1.0;
        const float length = std::max(kShortestTip, static_cast<float>(share) * piece_length);
        const CPointVector3 tip = Unit(segment.vector) * length;
        const int next = segment.next;
        // The chain's first segment is reused as the tip and linked straight to the finished
        // pieces, so trail.first stays valid and the ungrown segments between are bypassed.
        TRAIL_SEGMENT& head = PARTICLE_TRAIL::Segment(trail.first);
        head.vector = tip;
        head.next = next;
        trail.length = running + length;
        offset.x -= tip.x;
        offset.y -= tip.y;
        offset.z -= tip.z;
        trail.count = i + 1;
        // Nothing is finished yet, so the tip is the only segment and has to be both ends of the
        // chain.
        if (i == 0) {
            trail.last = trail.first;
        }
        return;
    }
}

// ---- splitting of path segments ----

namespace {

/// One split of the cubic a -> b at t. Handles are offsets from their points, scaled by `k` meanwhile.
void Split(float t, PSET_DATA* a, PSET_DATA* b, PSET_DATA* out, float k, bool with_z) {
    // A scale of 0 counts as 1, because the results are divided by it again below.
    const float s = k != 0.0f ? k : 1.0f;
    const CPointVector3 p0{a->point.x, a->point.y, with_z ? a->point_z : 0.0f};
    const CPointVector3 p3{b->point.x, b->point.y, with_z ? b->point_z : 0.0f};
    const CPointVector3 p1 = p0 + CPointVector3{a->handle_out.x, a->handle_out.y, with_z ? a->handle_out_z : 0.0f} * s;
    const CPointVector3 p2 = p3 + CPointVector3{b->handle_in.x, b->handle_in.y, with_z ? b->handle_in_z : 0.0f} * s;
    auto lerp = [t](const CPointVector3& u, const CPointVector3& v) { return u + (v - u) * t; };
    const CPointVector3 q0 = lerp(p0, p1);
    const CPointVector3 q1 = lerp(p1, p2);
    const CPointVector3 q2 = lerp(p2, p3);
    const CPointVector3 r0 = lerp(q0, q1);
    const CPointVector3 r1 = lerp(q1, q2);
    const CPointVector3 point = lerp(r0, r1);
    const float inverse = 1.0f / s;
    const CPointVector3 a_out = (q0 - p0) * inverse;
    const CPointVector3 b_in = (q2 - p3) * inverse;
    const CPointVector3 in = (r0 - point) * inverse;
    const CPointVector3 o = (r1 - point) * inverse;
    out->point = {point.x, point.y};
    out->handle_in = {in.x, in.y};
    out->handle_out = {o.x, o.y};
    // The two neighbours are changed as well: the facing handles must shrink for the two halves to
    // retrace the original curve. Their points do not move.
    a->handle_out = {a_out.x, a_out.y};
    b->handle_in = {b_in.x, b_in.y};
    if (with_z) {
        out->point_z = point.z;
        out->handle_in_z = in.z;
        out->handle_out_z = o.z;
        a->handle_out_z = a_out.z;
        b->handle_in_z = b_in.z;
    }
}

}  // namespace

// Splits in the plane only; the z fields of all three points are left untouched.
void BezierDivide(float t, PSET_DATA* a, PSET_DATA* b, PSET_DATA* out, float k) {
    Split(t, a, b, out, k, false);
}

void BezierDivide3(float t, PSET_DATA* a, PSET_DATA* b, PSET_DATA* out, float k) {
    Split(t, a, b, out, k, true);
}

// Inserts n evenly spaced parameters, and `out` must have room for n points. Each new point
// becomes the left end of the next split.
void BezierDivide(PSET_DATA* a, PSET_DATA* b, int n, PSET_DATA* out, float k) {
    // Each split takes the next even step of what is left of the parameter range.
    PSET_DATA* from = a;
    for (int i = 0; i < n; ++i) {
        // For n = 3 the shares are 1/4, 1/3 and 1/2 of what remains, which lands on 0.25, 0.5 and
        // 0.75 of the whole curve.
        const float t = 1.0f / static_cast<float>(n + 1 - i);
        Split(t, from, b, &out[i], k, true);
        from = &out[i];
    }
}

// Does the same at given parameters, which must ascend within 0 to 1 because each split works on
// the part after the one before.
void BezierDivide(PSET_DATA* a, PSET_DATA* b, int n, const float* t, PSET_DATA* out, float k) {
    PSET_DATA* from = a;
    float done = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float rest = 1.0f - done;
        // Converts a parameter of the whole curve into one of the remaining part: 0.75 after 0.25
        // is 0.5 / 0.75, or two thirds. With nothing left, the new point falls on the left end.
        const float share = rest > 0.0f ? (t[i] - done) / rest : 0.0f;
        Split(share, from, b, &out[i], k, true);
        from = &out[i];
        done = t[i];
    }
}

// ---- end of splitting of path segments ----

void CDimension::RefreshBeamPath() {
    // A set that is no longer a beam gives up its path; a beam keeps its object and has it divided
    // anew on each call.
    if (particles == nullptr || particles->type_mode != CParticlesLib::kModeBeam) {
        beam_path.reset();
        return;
    }
    if (beam_path == nullptr) {
        beam_path = std::make_unique<BEAM_PATH>();
    }
    beam_path->RefreshPath(this);
}

}  // namespace Quenvaro
