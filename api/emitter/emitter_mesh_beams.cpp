/*
 * Turns an emitter's path, given as points or sampled from its position keys, into the ribbon
 * vertices and texture coordinates of mesh beams. The emitter holds the measured path and one
 * BeamObject per mesh-beam particle set; that object lays the pieces out as distance pairs and
 * builds BeamPath variants on demand, plain or jagged by random breaks. A BeamPath keeps a table
 * of points and miters that its BeamSegments share. To render, a segment swaps its two cut ends
 * into that table, computes its vertices and swaps them out again, so BeginSegment and EndSegment
 * belong in pairs. A new emitter path drops the variants, and they are rebuilt when next asked
 * for.
 */
#include "emitter/emitter_mesh_beams.h"

#include <algorithm>
#include <cmath>

#include "animation/bezier_point_set.h"
#include "animation/key_array.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/random.h"
#include "items/beam_trail_settings.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"

namespace Quenvaro {

namespace {

// Upper bound of the clamp in the BeamPath constructor; each surface holds its own copy of the
// path's miter table.
constexpr int kMaxSurfaces = 64;
/// The lateral share of a miter's width: a miter 100 units off the path is as wide as the ribbon.
constexpr float kMiterWidthShare = 0.01f;
/// Random breaks of a jagged path when their distance is not fixed.
constexpr int kFewestBreaks = 2;
constexpr int kMostBreaks = 4;
/// The stretch of a carried point never exceeds this.
constexpr float kMaxStretch = 2.0f;

CPointVector3 PointOf(const BEAM_PATH_POINT& p) {
    return {p.x, p.y, p.z};
}

// A vector of zero or non-finite length gives the zero vector, so coincident points add no
// direction instead of spreading NaN through the later sums.
CPointVector3 Unit(const CPointVector3& v) {
    const float l = Length(v);
    return l > 0.0f && std::isfinite(l) ? v * (1.0f / l) : CPointVector3{};
}

/// The direction across the ribbon of a piece running along `d`.
CPointVector3 Across(const CPointVector3& d) {
    // A quarter turn in the x-y plane: (1, 0, 0) gives (0, -1, 0). The z part is dropped, so a
    // piece running straight along z has no width direction.
    return {d.y, -d.x, 0.0f};
}

KYREL_POSITION ToPosition(const CPointVector3& v) {
    return {v.x, v.y, v.z};
}

bool IsMeshBeam(const CDimension* set) {
    return set != nullptr && set->particles != nullptr && set->particles->type_mode == CParticlesLib::kModeMeshBeam;
}

}  // namespace

// Rewrites both measures of every point. `length` is the piece that leaves the point and
// `cumulative` the distance at that piece's end, so the point itself lies at cumulative - length.
// Points at x = 0, 3, 7 get lengths 3, 4, 0 and cumulatives 3, 7, 7.
float MeasureBeamPath(std::vector<BEAM_PATH_POINT>& points, bool closed) {
    float total = 0.0f;
    const size_t n = points.size();
    for (size_t k = 0; k < n; ++k) {
        float piece = 0.0f;
        if (k + 1 < n) {
            piece = Length(PointOf(points[k + 1]) - PointOf(points[k]));
        } else if (closed && n > 1) {
            // The closing piece belongs to the last point: for x = 0, 3, 7 it adds 7, and the
            // total becomes 14.
            piece = Length(PointOf(points[0]) - PointOf(points[k]));
        }
        total += piece;
        points[k].length = piece;
        points[k].cumulative = total;
    }
    return total;
}

// ---- the emitter's path ----

bool CKyrelEmitter::SetBeamPath(int count, const KYREL_POSITION* points) {
    // Reset before the checks, so each early return leaves a path length of 0.
    beam_path_length = 0.0f;
    if (!IsLeaf()) {
        return false;
    }
    beam_path_points.clear();
    beam_path_reversed.clear();
    // The reversed copy belongs to the old points; GetBeamPath makes it again on the next request.
    beam_path_reversed_made = false;
    bool any = false;
    const int sets = particle_sets != nullptr ? particle_sets->GetCount() : 0;
    for (int i = 0; i < sets; ++i) {
        any = any || IsMeshBeam(particle_sets->GetDimension(i));
    }
    if (!any) {
        return false;
    }
    // With no points given the path stays empty, yet the beams are still told below; their
    // variants then fall back to EmptyPath.
    if (count > 0 && points != nullptr) {
        beam_path_points.resize(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            beam_path_points[static_cast<size_t>(k)] = {points[k].x, points[k].y, points[k].z, 0.0f, 0.0f};
        }
        // Measured as an open path even if a beam closes it: the setting belongs to each particle
        // set, so closed beams add the closing piece themselves.
        beam_path_length = MeasureBeamPath(beam_path_points, false);
    }
    for (int i = 0; i < sets; ++i) {
        CDimension* set = particle_sets->GetDimension(i);
        if (IsMeshBeam(set)) {
            // Variants built from the former points are dropped here and the pieces are laid out
            // on the new length.
            GetBeamObject(set)->CopyBeamPath();
        }
    }
    return true;
}

// The reference shows the emitter's own storage, so its contents change with the next SetBeamPath.
const std::vector<BEAM_PATH_POINT>& CKyrelEmitter::GetBeamPath(bool reversed) {
    if (!reversed) {
        return beam_path_points;
    }
    if (!beam_path_reversed_made) {
        beam_path_reversed.assign(beam_path_points.rbegin(), beam_path_points.rend());
        // Reversing moves each point to the other end of its piece, so the old measures no longer
        // fit: lengths 3, 4, 0 must become 4, 3, 0.
        MeasureBeamPath(beam_path_reversed, false);
        beam_path_reversed_made = true;
    }
    return beam_path_reversed;
}

// Finds the set's beam by pointer or makes it on first use. The objects are held through
// unique_ptr, so a returned pointer stays valid when the list grows.
BeamObject* CKyrelEmitter::GetBeamObject(CDimension* set) {
    for (const std::unique_ptr<BeamObject>& object : beam_objects) {
        if (object->set == set) {
            return object.get();
        }
    }
    beam_objects.push_back(std::make_unique<BeamObject>(this, set));
    BeamObject* made = beam_objects.back().get();
    made->CopyBeamPath();
    return made;
}

void CKyrelEmitter::CopyBeamPathFromTimeline() {
    // The path follows the own track's position keys, each interval as its sampled curve.
    CTrack* track = own_track.get();
    // Without a track or position keys the line stays empty, and SetBeamPath then clears the path.
    const CKeyArrayPosition* keys = track != nullptr ? track->PositionChannel() : nullptr;
    std::vector<KYREL_POSITION> line;
    const int key_count = keys != nullptr ? keys->GetKeyCount() : 0;
    for (int i = 0; i < key_count; ++i) {
        const CKeyPosition& key = *keys->GetPositionKey(i);
        if (i + 1 == key_count) {
            // The last key has no interval after it and gives just its own point; a single key
            // therefore makes a path of one point.
            line.push_back(
                {static_cast<float>(key.value.x), static_cast<float>(key.value.y), static_cast<float>(key.value.z)});
            break;
        }
        const CKeyPosition& next = *keys->GetPositionKey(i + 1);
        CPset from(track->is_3d);
        CPset to(track->is_3d);
        from.curved_coef = track->curved_coef;
        to.curved_coef = track->curved_coef;
        // The samples of the curve are offsets from this point, which is why it is added back to
        // each of them below.
        from.point = {static_cast<float>(key.value.x), static_cast<float>(key.value.y)};
        from.point_z = static_cast<float>(key.value.z);
        from.handle_out = {static_cast<float>(key.second_handle.x), static_cast<float>(key.second_handle.y)};
        from.handle_out_z = static_cast<float>(key.second_handle.z);
        to.point = {static_cast<float>(next.value.x), static_cast<float>(next.value.y)};
        to.point_z = static_cast<float>(next.value.z);
        to.handle_in = {static_cast<float>(next.first_handle.x), static_cast<float>(next.first_handle.y)};
        to.handle_in_z = static_cast<float>(next.first_handle.z);
        from.CreateBezierForPset(&to, true, track->is_3d);
        // The interval's last sample is left out, because the next interval or the last key
        // supplies the point there; taking both would put a piece of no length into the path.
        for (int s = 0; s + 1 < from.GetSampleCount(); ++s) {
            // z samples may be fewer than x-y samples; a missing one counts as no change from the
            // first key's z.
            const float z =
                static_cast<size_t>(s) < from.z_samples.size() ? from.z_samples[static_cast<size_t>(s)] : 0.0f;
            line.push_back({from.point.x + from.samples[static_cast<size_t>(s)].x,
                            from.point.y + from.samples[static_cast<size_t>(s)].y, from.point_z + z});
        }
    }
    // The points are copied, so the local list may go when this returns.
    SetBeamPath(static_cast<int>(line.size()), line.data());
}

void CKyrelEmitter::DestroyTrailData() {
    const int sets = particle_sets != nullptr ? particle_sets->GetCount() : 0;
    for (int i = 0; i < sets; ++i) {
        particle_sets->GetDimension(i)->DestroyTrailData();
    }
}

// ---- the beam of a particle set ----

BeamObject::BeamObject(CKyrelEmitter* owner, CDimension* particle_set) : emitter(owner), set(particle_set) {}

// A beam without a set or particle type reads one shared default block, so callers need no null
// test.
const BEAM_PROPERTIES& BeamObject::Properties() const {
    static const BEAM_PROPERTIES kDefaults;
    return set != nullptr && set->particles != nullptr ? set->particles->beam : kDefaults;
}

const std::vector<BEAM_PATH_POINT>& BeamObject::EmitterPath() const {
    return emitter->GetBeamPath(Properties().IsReversed());
}

// Length of the open path. It serves both directions, since reversing the points does not change
// the sum.
float BeamObject::EmitterLength() const {
    return emitter->beam_path_length;
}

void BeamObject::Clear() {
    paths.clear();
    segment_list.clear();
    segment_count = 0;
}

// Leaves the variant slots empty; GetBeamPath fills each when it is first asked for. The offset
// and the total length must be set before RecalcSegments, which reads both.
void BeamObject::CopyBeamPath() {
    Clear();
    paths.resize(Properties().noise ? kNoiseVariants : 1);
    start_offset = static_cast<float>(Properties().start_offset);
    total_length = EmitterLength();
    RecalcSegments();
}

void BeamObject::Restart() {
    start_offset = static_cast<float>(Properties().start_offset);
}

// Just the count goes to 0; the stored pieces and their buffers stay for reuse.
void BeamObject::ClearSegments() {
    segment_count = 0;
}

// Shifts the laid pieces without touching start_offset, so a later RecalcSegments lays them from
// the offset again. A variant picks up the shift at its next GetBeamPath.
void BeamObject::OffsetSegments(float offset) {
    for (int k = 0; k < segment_count; ++k) {
        segment_list[static_cast<size_t>(k)].first += offset;
        segment_list[static_cast<size_t>(k)].second += offset;
    }
}

void BeamObject::DecrementTrailPath(float distance) {
    for (const std::unique_ptr<BeamPath>& path : paths) {
        // Slots not yet asked for are still null and have nothing to shorten.
        if (path != nullptr) {
            path->DecrementTrailPath(distance);
        }
    }
}

// Lays the pieces as start and end distances on the undisplaced path; each variant scales them to
// its own length. With a path of 100, pieces of 30, gaps of 10 and no offset, two whole pieces
// fit: 0 to 30 and 40 to 70.
void BeamObject::RecalcSegments() {
    const BEAM_PROPERTIES& properties = Properties();
    float total = total_length;
    int n = 0;
    auto place = [&](int k, float start, float end) {
        if (static_cast<size_t>(k) >= segment_list.size()) {
            segment_list.resize(static_cast<size_t>(k) + 1);
        }
        segment_list[static_cast<size_t>(k)] = {start, end};
    };
    if (properties.whole_path) {
        // The whole path is one piece, and neither the start offset nor the gap enters it.
        n = 1;
        place(0, 0.0f, total);
    } else {
        const bool loop = properties.path_mode == BEAM_PROPERTIES::kPathClosedLoop;
        const std::vector<BEAM_PATH_POINT>& path = EmitterPath();
        if (loop && path.size() > 1) {
            // The emitter's length leaves out the closing piece, so a loop adds the way from the
            // last point back to the first.
            total += Length(PointOf(path.front()) - PointOf(path.back()));
        }
        const int limit = properties.segment_limit < 1 ? BEAM_PROPERTIES::kNoSegmentLimit : properties.segment_limit;
        const float a = static_cast<float>(properties.segment_length);
        const float g = static_cast<float>(properties.gap_length);
        const float s = start_offset;
        // Pieces on a loop may run past the start again, so the offset costs no length there; an
        // open path loses what lies before the offset.
        const float usable = loop ? total : total - s;
        const double step = static_cast<double>(a) + g;
        // Pieces and gaps of no length between them would never reach the end, and a start offset past the
        // end leaves nothing to lay.
        if (step > 0.0 && std::isfinite(usable) && usable >= 0.0f) {
            const double pieces = std::trunc(static_cast<double>(usable) / step);
            // Capped while still a double: a tiny step could give a count too large for int, and
            // casting that would be undefined.
            n = pieces > 0.0 ? static_cast<int>(std::min(pieces, static_cast<double>(limit))) : 0;
            // One more piece takes the rest of the path. In the example of 100 with pieces of 30
            // and gaps of 10, a third piece starts at 80 and is cut to end at 100.
            if (properties.path_mode == BEAM_PROPERTIES::kPathPiecesWithPartial && pieces >= 0.0 &&
                pieces < static_cast<double>(limit) && usable >= step * (pieces - 1.0) + g) {
                n = static_cast<int>(pieces) + 1;
            }
            n = std::min(n, limit);
        }
        float from = s;
        for (int k = 0; k < n; ++k) {
            float to = from + a;
            // A loop's piece may end beyond the total; BeamPosition::Offset folds that distance
            // back into the loop.
            if (!loop) {
                to = std::min(to, total);
            }
            // Equal ends would make SetSegmentPosition treat the piece as empty, so it gets a
            // shortest length.
            if (to == from) {
                to = from + kShortestPiece;
            }
            place(k, from, to);
            from = to + g;
        }
    }
    // Keeps at least one entry more than there are pieces. The list is not shortened here, so
    // entries from segment_count on may be left over from an earlier layout.
    if (segment_list.size() < static_cast<size_t>(n) + 1) {
        segment_list.resize(static_cast<size_t>(n) + 1);
    }
    segment_count = n;
}

// Builds the variant on first request, which is also when a noisy one draws its random breaks. An
// index outside the variants gives null.
BeamPath* BeamObject::GetBeamPath(int index) {
    if (index < 0 || static_cast<size_t>(index) >= paths.size()) {
        return nullptr;
    }
    std::unique_ptr<BeamPath>& path = paths[static_cast<size_t>(index)];
    if (path == nullptr) {
        path = std::make_unique<BeamPath>(this);
    }
    // Placed on every call, since the pieces may have been shifted meanwhile; a piece that has not
    // moved returns early and keeps its vertices.
    path->RecalcSegments();
    return path.get();
}

// A variant starts with one segment and its list is not cut back to the count, hence the smaller
// of the two numbers. Asking for the count also builds the variant, which BeginSegment does not
// do.
int BeamObject::GetSegmentCount(int path) {
    BeamPath* variant = GetBeamPath(path);
    return variant != nullptr ? static_cast<int>(std::min<size_t>(variant->segments.size(), segment_count)) : 0;
}

// The variant must have been built by GetBeamPath or GetSegmentCount, otherwise the result is
// empty. End this segment before beginning another of the same variant, because its ends sit in
// the table both share. The spans point into the segment's own buffers and outlive EndSegment.
std::span<const MESH_BEAM_SURFACE> BeamObject::BeginSegment(int path, int segment, float overlap_width, float width,
                                                            float uv_length) {
    if (path < 0 || static_cast<size_t>(path) >= paths.size() || paths[static_cast<size_t>(path)] == nullptr) {
        return {};
    }
    BeamPath& variant = *paths[static_cast<size_t>(path)];
    if (segment < 0 || static_cast<size_t>(segment) >= variant.segments.size()) {
        return {};
    }
    BeamSegment& piece = *variant.segments[static_cast<size_t>(segment)];
    piece.BeginRender(overlap_width, width);
    // Must follow BeginRender, as the texture coordinates are measured along the vertices it
    // makes.
    piece.CreateUV(uv_length);
    return piece.GetSurfaces();
}

void BeamObject::EndSegment(int path, int segment) {
    if (path < 0 || static_cast<size_t>(path) >= paths.size() || paths[static_cast<size_t>(path)] == nullptr) {
        return;
    }
    BeamPath& variant = *paths[static_cast<size_t>(path)];
    if (segment >= 0 && static_cast<size_t>(segment) < variant.segments.size()) {
        // Does nothing when BeginSegment found its vertices up to date or had no columns to make.
        variant.segments[static_cast<size_t>(segment)]->EndRender();
    }
}

// ---- path variants ----

BeamPath::BeamPath(BeamObject* beam) : owner(beam) {
    const BEAM_PROPERTIES& properties = owner->Properties();
    flags = 0;
    if (!properties.whole_path) {
        flags |= kSegmented;
    }
    if (properties.path_mode == BEAM_PROPERTIES::kPathClosedLoop) {
        flags |= kClosedLoop;
    } else {
        flags |= properties.path_mode == BEAM_PROPERTIES::kPathWholePieces ? kWholePieces : kPiecesWithPartial;
        if (properties.wrap) {
            flags |= kWrap;
        }
    }
    // At least one surface is needed, because CreateParticlesVertex reads the ends from the first.
    surface_count = std::clamp(properties.surface_count, 1, kMaxSurfaces);
    const std::vector<BEAM_PATH_POINT>& source = owner->EmitterPath();
    if (source.empty()) {
        EmptyPath();
    } else if (properties.noise) {
        CreateBeamNoise();
    } else {
        std::vector<BEAM_PATH_POINT> copy = source;
        // A loop is measured again to include its closing piece; an open path already has the
        // emitter's measure.
        length = IsClosed() ? MeasureBeamPath(copy, true) : owner->EmitterLength();
        if (!IsClosed()) {
            copy.back().length = 0.0f;
            copy.back().cumulative = length;
        }
        length_factor = 1.0f;
        TakePoints(std::move(copy));
    }
}

// Two points a tiny length apart along x, so that a piece with a direction exists and nothing
// divides by a zero length.
void BeamPath::EmptyPath() {
    std::vector<BEAM_PATH_POINT> two(2);
    two[1] = {kEmptyLength, 0.0f, 0.0f, 0.0f, kEmptyLength};
    two[0] = {0.0f, 0.0f, 0.0f, kEmptyLength, kEmptyLength};
    length = kEmptyLength;
    length_factor = 1.0f;
    TakePoints(std::move(two));
}

// Takes over a non-empty list and rebuilds all that depends on it. `length` must be set first,
// since the extra point records it. `count` leaves that extra point out, so index count is still
// readable in `points`.
void BeamPath::TakePoints(std::vector<BEAM_PATH_POINT> source) {
    count = static_cast<int>(source.size());
    capacity = count;
    // Copied before the loop, which turns the first point itself into zero.
    const CPointVector3 origin = PointOf(source.front());
    for (BEAM_PATH_POINT& p : source) {
        p.x -= origin.x;
        p.y -= origin.y;
        p.z -= origin.z;
    }
    // One point past the end: an open path runs on along its last piece, a loop comes back to its start.
    BEAM_PATH_POINT extra = source.front();
    if (!IsClosed() && count > 1) {
        const CPointVector3 last = PointOf(source[static_cast<size_t>(count - 1)]);
        const CPointVector3 on = last + Unit(last - PointOf(source[static_cast<size_t>(count - 2)])) * kExtension;
        extra = {on.x, on.y, on.z, 0.0f, length};
    }
    source.push_back(extra);
    points = std::move(source);
    // Midpoint of each point and its successor; the extra point gives the last one a successor
    // too.
    centers.assign(static_cast<size_t>(count), CPointVector3{});
    for (int k = 0; k < count; ++k) {
        centers[static_cast<size_t>(k)] =
            (PointOf(points[static_cast<size_t>(k)]) + PointOf(points[static_cast<size_t>(k) + 1])) * 0.5f;
    }
    // Segments hold cursors and slot numbers of the old points and cannot be kept. Their positions
    // are set by the next RecalcSegments.
    segments.clear();
    segments.push_back(std::make_unique<BeamSegment>(this));
    Refresh();
}

// Puts random breaks on the path, moves them sideways and carries the points between them along.
// The result has its own length, and length_factor maps the laid pieces onto it.
void BeamPath::CreateBeamNoise() {
    const BEAM_PROPERTIES& properties = owner->Properties();
    std::vector<BEAM_PATH_POINT> path = owner->EmitterPath();
    const bool closed = IsClosed();
    if (closed && path.size() > 1) {
        // The loop's closing piece is walked like any other.
        path.push_back(path.front());
    }
    const float total = MeasureBeamPath(path, false);
    // A single point, or a path with no usable length, has no place for a break and is taken over
    // unchanged.
    if (path.size() < 2 || !(total > 0.0f) || !std::isfinite(total)) {
        length = owner->EmitterLength();
        length_factor = 1.0f;
        // Takes off the copied start again, because TakePoints adds its own.
        if (closed && path.size() > 1) {
            path.pop_back();
        }
        TakePoints(std::move(path));
        return;
    }
    int breaks = 0;
    if (properties.fixed_break_distance && properties.break_distance > 0) {
        // A path of 100 with a break distance of 30 gets 3 breaks, which divide it into 4 parts of
        // 25.
        breaks = std::max(1, static_cast<int>(std::trunc(total / static_cast<float>(properties.break_distance))));
    } else if (properties.fixed_break_distance) {
        // A break distance of nothing: one break in the middle.
        breaks = 1;
    } else {
        breaks = GetRndInt(kFewestBreaks, kMostBreaks);
    }
    const float part = total / static_cast<float>(breaks + 1);

    // The breaks along the path, undisplaced and displaced; the start and the end close the list.
    struct Break {
        float distance;
        CPointVector3 at;
        CPointVector3 moved;
    };
    // Finds the point at a distance and the direction of its piece. On points at x = 0, 3, 7 a
    // distance of 5 passes the first piece and lies 2 into the second. The bound k + 2 keeps point
    // k + 1 inside the list.
    auto locate = [&](float distance, CPointVector3& direction) {
        size_t k = 0;
        while (k + 2 < path.size() && path[k].cumulative < distance) {
            ++k;
        }
        const CPointVector3 a = PointOf(path[k]);
        direction = Unit(PointOf(path[k + 1]) - a);
        const float into = distance - (path[k].cumulative - path[k].length);
        return a + direction * into;
    };
    std::vector<Break> list;
    list.push_back({0.0f, PointOf(path.front()), PointOf(path.front())});
    // Every break is placed before any is displaced: the draws of a variant come in that order.
    std::vector<CPointVector3> directions(static_cast<size_t>(breaks));
    for (int i = 0; i < breaks; ++i) {
        const float centre = static_cast<float>(i + 1) * part;
        // Each break may stray a third of a part from its centre: with parts of 25 the first lies
        // between about 16.7 and 33.3. Neighbouring ranges cannot overlap, so the breaks stay in
        // path order, which the walk below relies on.
        const float distance = std::clamp(GetRndFloat(centre - part / 3.0f, centre + part / 3.0f), 0.0f, total);
        const CPointVector3 at = locate(distance, directions[static_cast<size_t>(i)]);
        list.push_back({distance, at, at});
    }
    // A negative amplitude would turn the random range round, so just its size counts.
    const int amplitude = std::abs(properties.noise_amplitude);
    for (int i = 0; i < breaks; ++i) {
        const int side = GetRndInt(-amplitude, amplitude);
        Break& placed = list[static_cast<size_t>(i) + 1];
        placed.moved = placed.at + Across(directions[static_cast<size_t>(i)]) * static_cast<float>(side);
    }
    // The start and the end are not moved, so every variant keeps the ends of the emitter's path.
    list.push_back({total, PointOf(path.back()), PointOf(path.back())});

    std::vector<BEAM_PATH_POINT> jagged;
    jagged.push_back(path.front());
    size_t next_point = 1;
    for (size_t b = 0; b + 1 < list.size(); ++b) {
        const Break& from = list[b];
        const Break& to = list[b + 1];
        const CPointVector3 chord = to.at - from.at;
        const CPointVector3 moved = to.moved - from.moved;
        const float chord_length = Length(CPointVector3{chord.x, chord.y, 0.0f});
        const float moved_length = Length(moved);
        const CPointVector3 u = Unit(moved);
        // Fits distances along the old chord to the moved one. Two moved breaks on the same spot
        // would divide by zero, so they use 1.
        const float stretch = moved_length > 0.0f ? std::min(kMaxStretch, Length(chord) / moved_length) : 1.0f;
        const CPointVector3 along =
            chord_length > 0.0f ? CPointVector3{chord.x / chord_length, chord.y / chord_length, 0.0f} : CPointVector3{};
        const CPointVector3 side{along.y, -along.x, 0.0f};
        // The points of the path between the two breaks, carried with them.
        while (next_point + 1 < path.size() && path[next_point - 1].cumulative <= to.distance) {
            const BEAM_PATH_POINT& p = path[next_point];
            // Where this point lies on the path, which is the end of the piece before it. A point
            // at or beyond the break waits for the next pair of breaks.
            const float at_distance = path[next_point - 1].cumulative;
            if (at_distance >= to.distance) {
                break;
            }
            // Split into a part along the old chord and a part across it, then put together again
            // on the moved chord, so a bend in the path survives the move.
            const CPointVector3 offset = PointOf(p) - from.at;
            const float a = offset.x * along.x + offset.y * along.y;
            const float h = offset.x * side.x + offset.y * side.y;
            const CPointVector3 carried = from.moved + u * a * stretch + CPointVector3{u.y, -u.x, 0.0f} * h;
            jagged.push_back({carried.x, carried.y, carried.z, 0.0f, 0.0f});
            ++next_point;
        }
        jagged.push_back({to.moved.x, to.moved.y, to.moved.z, 0.0f, 0.0f});
    }
    // The last break of a loop lies on its first point; it goes, and the closing piece is measured
    // instead.
    if (closed && jagged.size() > 2) {
        jagged.pop_back();
    }
    length = MeasureBeamPath(jagged, closed);
    if (!closed) {
        jagged.back().length = 0.0f;
    }
    const float emitter_total = closed ? total : owner->EmitterLength();
    // With a path of 100 that became 110 the factor is 1.1, and a piece laid from 40 to 70 covers
    // 44 to 77 of the jagged path.
    length_factor = emitter_total > 0.0f ? length / emitter_total : 1.0f;
    TakePoints(std::move(jagged));
}

// Computes for each point the direction across the ribbon and a width factor, and gives every
// surface a copy. It overwrites the whole table, so no segment may have its ends swapped in
// meanwhile.
void BeamPath::Refresh() {
    std::vector<BEAM_SURFACE_ENTRY> entries(static_cast<size_t>(count));
    auto piece_direction = [&](int k) {
        return Unit(PointOf(points[static_cast<size_t>(k) + 1]) - PointOf(points[static_cast<size_t>(k)]));
    };
    for (int k = 0; k < count; ++k) {
        BEAM_SURFACE_ENTRY& entry = entries[static_cast<size_t>(k)];
        entry.point = PointOf(points[static_cast<size_t>(k)]);
        const bool open_end = !IsClosed() && k == count - 1;
        // No miter is made here: the direction comes from one piece alone, and the ribbon keeps
        // its plain width.
        if (k == 0 || open_end || count < 2) {
            const int piece = open_end ? std::max(0, count - 2) : 0;
            entry.normal = Across(piece_direction(piece));
            entry.width = 1.0f;
            continue;
        }
        // A miter: where the two lines beside the pieces before and after the point meet.
        const CPointVector3 d1 = piece_direction(k - 1);
        const CPointVector3 d2 = piece_direction(k);
        const CPointVector3 n1 = Across(d1);
        const CPointVector3 n2 = Across(d2);
        const CPointVector3 a = entry.point + n1 * kMiterOffset;
        const CPointVector3 b = entry.point + n2 * kMiterOffset;
        // Zero when the two pieces are parallel; the lines then have no single meeting point and
        // the offset point itself serves. For a right-angled turn and an offset of 100 they meet
        // 141.4 away, a width factor of 1.414 before the cap.
        const float denominator = d1.x * d2.y - d1.y * d2.x;
        CPointVector3 meet = b;
        if (denominator != 0.0f) {
            const float t = ((b.x - a.x) * d2.y - (b.y - a.y) * d2.x) / denominator;
            meet = a + d1 * t;
            // The ribbon's width stays in the x-y plane, so height gained along a sloping piece is
            // taken out.
            meet.z = entry.point.z;
        }
        const CPointVector3 out = meet - entry.point;
        entry.normal = Unit(out);
        // In a sharp turn the lines meet far away; the cap stops the corner from growing into a
        // spike.
        entry.width = std::min(kMaxMiterWidth, kMiterWidthShare * Length(out));
    }
    surfaces.assign(static_cast<size_t>(surface_count), entries);
    columns_in_use = 0;
}

// Adds missing segments and sets the first segment_count of them; surplus ones stay for reuse. The
// distances are scaled from the emitter's path to this variant.
void BeamPath::RecalcSegments() {
    while (segments.size() < static_cast<size_t>(owner->segment_count)) {
        segments.push_back(std::make_unique<BeamSegment>(this));
    }
    for (int k = 0; k < owner->segment_count; ++k) {
        const std::pair<float, float>& piece = owner->segment_list[static_cast<size_t>(k)];
        segments[static_cast<size_t>(k)]->SetSegmentPosition(piece.first * length_factor, piece.second * length_factor);
    }
}

// Shortens the path from its far end, down to kEmptyLength at the least. Points at 0, 3, 7
// shortened by 2 become 0, 3, 5. The segments are made anew, so they need RecalcSegments before
// use.
void BeamPath::DecrementTrailPath(float distance) {
    const float target = std::max(kEmptyLength, length - distance);
    // Written as a negation so that a NaN distance is turned away too.
    if (!(target < length) || count < 2) {
        return;
    }
    // Keep the points before the target distance and end on the piece it falls in.
    std::vector<BEAM_PATH_POINT> kept;
    for (int k = 0; k + 1 < count; ++k) {
        const BEAM_PATH_POINT& p = points[static_cast<size_t>(k)];
        kept.push_back(p);
        if (p.cumulative >= target) {
            const CPointVector3 a = PointOf(p);
            const CPointVector3 d = Unit(PointOf(points[static_cast<size_t>(k) + 1]) - a);
            const CPointVector3 cut = a + d * (target - (p.cumulative - p.length));
            kept.push_back({cut.x, cut.y, cut.z, 0.0f, 0.0f});
            break;
        }
    }
    if (kept.size() < 2) {
        return;
    }
    length = MeasureBeamPath(kept, false);
    kept.back().length = 0.0f;
    // A shortened loop no longer comes back to its start.
    flags = static_cast<uint8_t>(flags & ~kClosedLoop);
    TakePoints(std::move(kept));
}

void BeamPath::SetMaximumParticlesInPath(int limit) {
    // Can raise the capacity but not lower it; the next TakePoints sets it back to the point
    // count.
    capacity = std::max(capacity, limit);
}

// ---- cursors ----

void BeamPosition::ToBegin() {
    distance = 0.0f;
    index = 0;
    inside = 0.0f;
}

void BeamPosition::ToEnd() {
    distance = path->length;
    // A loop has as many pieces as points, the last being the closing one; an open path has one
    // fewer.
    index = std::max(0, path->IsClosed() ? path->count - 1 : path->count - 2);
    const BEAM_PATH_POINT& p = path->Point(index);
    inside = distance - (p.cumulative - p.length);
}

// Moves the cursor and finds its piece again from the start of the path. On a loop of 14 a
// distance of 16 becomes 2 and -2 becomes 12. On an open path a distance past the end stays on the
// last piece, with `inside` running beyond it.
void BeamPosition::Offset(float delta) {
    float d = distance + delta;
    const float total = path->length;
    if (path->IsClosed() && total > 0.0f) {
        d = std::fmod(d, total);
        if (d < 0.0f) {
            d += total;
        }
    }
    distance = d;
    const int last_piece = std::max(0, path->IsClosed() ? path->count - 1 : path->count - 2);
    // Zero, negative and NaN distances stay on the first piece; a negative `inside` then reaches
    // back before the start.
    if (!(d > 0.0f)) {
        index = 0;
        inside = d;
        return;
    }
    int k = 0;
    // With <= a cursor exactly on a point belongs to the piece that starts there: at distance 3 on
    // points 0, 3, 7 it has index 1 and inside 0.
    while (k < last_piece && path->Point(k).cumulative <= d) {
        ++k;
    }
    index = k;
    const BEAM_PATH_POINT& p = path->Point(k);
    inside = d - (p.cumulative - p.length);
}

CPointVector3 BeamPosition::GetDirection() const {
    // Index + 1 is readable even on a loop's last piece, thanks to the extra point TakePoints
    // adds.
    return Unit(PointOf(path->Point(index + 1)) - PointOf(path->Point(index)));
}

CPointVector3 BeamPosition::GetPoint() const {
    return PointOf(path->Point(index)) + GetDirection() * inside;
}

// ---- pieces ----

void BeamSurface::SetCurrentPsetCount(int wanted) {
    // Buffers grow but do not shrink, so rows may hold old vertices beyond `count`; readers must
    // go by `count`.
    if (wanted > capacity) {
        capacity = wanted;
        rows[0].resize(static_cast<size_t>(capacity));
        rows[1].resize(static_cast<size_t>(capacity));
    }
    count = wanted;
}

BeamSegment::BeamSegment(BeamPath* owner) : path(owner), begin(owner), end(owner), work_begin(owner), work_end(owner) {
    surface_count = owner->surface_count;
    surfaces.resize(static_cast<size_t>(surface_count));
    begin_entries.resize(static_cast<size_t>(surface_count));
    end_entries.resize(static_cast<size_t>(surface_count));
}

BeamPosition BeamSegment::CalculatePosition(float distance) {
    BeamPosition cursor(path);
    cursor.ToBegin();
    cursor.Offset(distance);
    return cursor;
}

// Places the piece between two distances on this variant and works out which slots of the path's
// table it covers.
void BeamSegment::SetSegmentPosition(float start, float finish) {
    // An unmoved piece keeps its vertices, as last_overlap and last_width are left alone.
    if (start == start_distance && finish == end_distance) {
        return;
    }
    start_distance = start;
    end_distance = finish;
    begin = CalculatePosition(start);
    end = CalculatePosition(finish);
    for (int s = 0; s < surface_count; ++s) {
        // A cut end takes the plain direction of the piece it lies in and width 1, not the miter
        // of a path point.
        begin_entries[static_cast<size_t>(s)] = {Across(begin.GetDirection()), begin.GetPoint(), 1.0f};
        end_entries[static_cast<size_t>(s)] = {Across(end.GetDirection()), end.GetPoint(), 1.0f};
    }
    const int n = std::max(1, path->count);
    begin_index = begin.index;
    // A closed piece may run past the start into the path's first pieces again.
    int last_piece = end.index;
    // Counted on past the last point so the range stays ascending. On a loop of 4 points, a piece
    // from index 3 to index 1 gets last_piece 5, end_index 6 and 4 columns, in slots 3, 0, 1 and
    // 2.
    if (last_piece < begin_index) {
        last_piece += n;
    }
    end_index = last_piece + 1;
    // The two cut ends plus the path points between them, the same as end_index - begin_index + 1.
    columns = 2 - begin_index + last_piece;
    if (start == finish && path->owner->Properties().minimum_flag_value == 0.0f) {
        columns = 0;
    }
    // Forces the next BeginRender to make the vertices anew, even at the same widths.
    last_overlap = kNotSet;
    last_width = kNotSet;
}

bool BeamSegment::EndsWhereItBegins() const {
    return end_index - begin_index >= std::max(1, path->count);
}

// Exchanges the piece's cut ends with the path entries just outside the cuts, so slots begin_index
// to end_index read as the piece. It is its own inverse: a second call restores the path, and the
// calls must therefore come in pairs.
void BeamSegment::SwapEntries() {
    const int n = std::max(1, path->count);
    const size_t at_begin = static_cast<size_t>(begin_index % n);
    const size_t at_end = static_cast<size_t>(end_index % n);
    // A piece round a whole loop ends in the slot it begins in: its end stays with the piece.
    const bool shared = EndsWhereItBegins();
    for (int s = 0; s < surface_count && static_cast<size_t>(s) < path->surfaces.size(); ++s) {
        std::vector<BEAM_SURFACE_ENTRY>& entries = path->surfaces[static_cast<size_t>(s)];
        std::swap(entries[at_begin], begin_entries[static_cast<size_t>(s)]);
        if (!shared) {
            std::swap(entries[at_end], end_entries[static_cast<size_t>(s)]);
        }
    }
    std::swap(path->centers[at_begin], begin_center);
    if (!shared) {
        std::swap(path->centers[at_end], end_center);
    }
}

// The same exchange for the centres alone; calling it twice undoes it.
void BeamSegment::ExchangeCenterData() {
    const int n = std::max(1, path->count);
    std::swap(path->centers[static_cast<size_t>(begin_index % n)], begin_center);
    if (!EndsWhereItBegins()) {
        std::swap(path->centers[static_cast<size_t>(end_index % n)], end_center);
    }
}

void BeamSegment::BeginRender(float overlap_width, float width) {
    // The vertices still fit. Nothing is swapped and `rendering` stays false, so the matching
    // EndRender leaves the path alone.
    if (overlap_width == last_overlap && width == last_width) {
        return;
    }
    // An empty piece sets its counts to 0, which makes GetSurfaces return empty spans.
    if (columns <= 0 || path->count < 1) {
        last_overlap = overlap_width;
        last_width = width;
        for (BeamSurface& surface : surfaces) {
            surface.count = 0;
        }
        return;
    }
    rendering = true;
    // The vertices are about to change, so the texture coordinates must be computed again even for
    // the same length.
    last_uv_length = kNotSet;
    SwapEntries();
    CreateParticlesVertex(overlap_width, width);
    last_overlap = overlap_width;
    last_width = width;
}

void BeamSegment::EndRender() {
    if (rendering) {
        SwapEntries();
        rendering = false;
    }
}

// Must run while the piece's ends are swapped into the path, since it reads them from there.
void BeamSegment::CreateParticlesVertex(float overlap_width, float width) {
    const int n = path->count;
    const size_t at_begin = static_cast<size_t>(begin_index % n);
    const size_t at_end = static_cast<size_t>(end_index % n);
    const bool shared = EndsWhereItBegins();
    std::vector<BEAM_SURFACE_ENTRY>& first_surface = path->surfaces.front();
    const BEAM_SURFACE_ENTRY begin_entry = first_surface[at_begin];
    // When both ends share a slot, that slot holds the begin entry and the end is read from the
    // piece.
    const BEAM_SURFACE_ENTRY end_entry = shared ? end_entries.front() : first_surface[at_end];
    // The ends reach half the overlap past the cut, so neighbouring pieces join.
    const float push = overlap_width * 0.5f;
    // With an overlap of 4 and a width factor of 1 each end moves 2 outwards along its direction.
    const CPointVector3 pushed_begin = begin_entry.point - begin.GetDirection() * (push * begin_entry.width);
    const CPointVector3 pushed_end = end_entry.point + end.GetDirection() * (push * end_entry.width);
    // With just two columns no path point lies between the cuts, and the other end is the
    // neighbour.
    const CPointVector3 after_begin =
        columns > 2 ? first_surface[static_cast<size_t>((begin_index + 1) % n)].point : pushed_end;
    const CPointVector3 before_end =
        columns > 2 ? first_surface[static_cast<size_t>((end_index - 1) % n)].point : pushed_begin;
    // The piece's centres are in the path while it renders; taking the piece out again keeps them.
    path->centers[at_begin] = (pushed_begin + after_begin) * 0.5f;
    (shared ? end_center : path->centers[at_end]) = (before_end + pushed_end) * 0.5f;
    const float half = width * 0.5f;
    for (int s = 0; s < surface_count; ++s) {
        BeamSurface& surface = surfaces[static_cast<size_t>(s)];
        surface.SetCurrentPsetCount(columns);
        const std::vector<BEAM_SURFACE_ENTRY>& entries = path->surfaces[static_cast<size_t>(s)];
        for (int j = 0; j < columns; ++j) {
            // Slot numbers are taken modulo the point count, so a piece running over a loop's
            // start goes on at slot 0.
            const BEAM_SURFACE_ENTRY& entry = shared && j == columns - 1
                                                  ? end_entries[static_cast<size_t>(s)]
                                                  : entries[static_cast<size_t>((begin_index + j) % n)];
            CPointVector3 p = entry.point;
            if (j == 0) {
                p = pushed_begin;
            } else if (j == columns - 1) {
                p = pushed_end;
            }
            // Both rows lie at this offset, one on each side: a ribbon 10 wide with a width factor
            // of 1.414 is about 7.07 off the path at that corner.
            const CPointVector3 across = entry.normal * entry.width * half;
            surface.rows[0][static_cast<size_t>(j)] = ToPosition(p + across);
            surface.rows[1][static_cast<size_t>(j)] = ToPosition(p - across);
        }
    }
    // The largest column count since the last Refresh, which sets it to 0.
    path->columns_in_use = std::max(path->columns_in_use, columns);
}

void BeamSegment::CreateUV(float uv_length) {
    if (uv_length == last_uv_length) {
        return;
    }
    last_uv_length = uv_length;
    const bool own = path->owner->Properties().own_uv_length;
    // A segmented beam starts its texture anew on each piece, since FillUV_Beam takes this base
    // off the start distance.
    const float base = (path->flags & BeamPath::kSegmented) != 0 ? start_distance : 0.0f;
    const int n = surfaces.empty() ? 0 : surfaces.front().count;
    uv_scratch_.resize(static_cast<size_t>(n));
    for (int row = 0; row < 2; ++row) {
        u[static_cast<size_t>(row)].resize(static_cast<size_t>(n));
        if (n == 0) {
            continue;
        }
        // Each row is measured along its own edge, so in a bend the outer edge runs through more
        // texture than the inner. The first surface's coordinates serve all surfaces.
        FillUV_Beam(uv_length, own, start_distance, base, n, uv_scratch_.data(),
                    surfaces.front().rows[static_cast<size_t>(row)].data(), static_cast<float>(row));
        for (int k = 0; k < n; ++k) {
            u[static_cast<size_t>(row)][static_cast<size_t>(k)] = uv_scratch_[static_cast<size_t>(k)].x;
        }
    }
}

// The spans refer to this segment's buffers and hold until its vertices or coordinates are next
// rebuilt.
std::span<const MESH_BEAM_SURFACE> BeamSegment::GetSurfaces() {
    view_.resize(surfaces.size());
    for (size_t s = 0; s < surfaces.size(); ++s) {
        const BeamSurface& surface = surfaces[s];
        const size_t n = static_cast<size_t>(surface.count);
        for (size_t row = 0; row < 2; ++row) {
            view_[s].rows[row] = std::span<const KYREL_POSITION>(surface.rows[row].data(), n);
            view_[s].u[row] = std::span<const float>(u[row].data(), std::min(n, u[row].size()));
        }
    }
    return view_;
}

// u is the distance run along the points, less `base`, divided by the texture length. Points 0, 3,
// 7 with start and base 0 and a length of 14 give 0, 0.214 and 0.5; with `own` set the row's
// length of 7 is the divisor and u ends at 1.
void FillUV_Beam(float length, bool own, float start, float base, int n, CPointVector* uv, const KYREL_POSITION* points,
                 float v) {
    auto step = [points](int k) {
        const KYREL_POSITION& a = points[k - 1];
        const KYREL_POSITION& b = points[k];
        return Length(CPointVector3{b.x - a.x, b.y - a.y, b.z - a.z});
    };
    float scale = length;
    if (own) {
        scale = 0.0f;
        for (int k = 1; k < n; ++k) {
            scale += step(k);
        }
    }
    // A texture of no length has nowhere to run: u stays at 0.
    const bool runs = scale != 0.0f && std::isfinite(scale);
    float running = start;
    for (int k = 0; k < n; ++k) {
        if (k > 0) {
            running += step(k);
        }
        uv[k] = {runs ? (running - base) / scale : 0.0f, v};
    }
}

}  // namespace Quenvaro
