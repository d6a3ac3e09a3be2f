/*
 * Keeps the trail behind a particle as a chain of segment vectors, each pointing from a newer
 * point to an older one, stored as linked items of a shared pool and named by index. Update
 * lengthens the chain at its head, cuts it at its tail to the maximum length and segment count,
 * and later shrinks it with time. In a continuous trail the pieces cut off move to a second chain,
 * the deleted one, which carries on from the live tail. CreateTrailPath adds the vectors up from
 * the particle's position to get the points to draw. The pool has to exist before a segment is
 * added or read, and `count`, `length` and both chain ends must change together.
 */
#include "particles/particle_trail.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/stream.h"
#include "particles/auxiliary_data.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

static_assert(sizeof(TRAIL_SEGMENT) <= AUXILIARY_DATA::kTrailSegmentBytes, "a segment fits a pool item");

// The bytes one segment vector takes in the state stream.
constexpr uint64_t kStoredVectorBytes = 3 * sizeof(float);
// The tolerance of the length check.
constexpr float kLengthTolerance = 0.1f;
// A kept piece is lengthened rather than joined by a new one when its direction agrees this closely.
constexpr float kSameDirection = 0.99f;

float LengthOf(const CPointVector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

CPointVector3 Scaled(const CPointVector3& v, float factor) {
    return {v.x * factor, v.y * factor, v.z * factor};
}

// `v` of length `l` at length `to`: its direction first, then the new length.
CPointVector3 Resized(const CPointVector3& v, float l, float to) {
    // `l` must not be zero. Callers make sure of it by testing that `l` is above zero or above the
    // amount they cut.
    return {v.x / l * to, v.y / l * to, v.z / l * to};
}

// The item comes back unlinked and uncounted: the caller joins it to a chain and updates the ends
// and the count.
int NewItem(const CPointVector3& vector) {
    CIndexedRAM* pool = PARTICLE_TRAIL::Pool();
    const unsigned index = pool->Add();
    // The pool hands out raw bytes: the segment's life begins here.
    ::new (pool->Item(index)) TRAIL_SEGMENT{vector, PARTICLE_TRAIL::kNone, PARTICLE_TRAIL::kNone};
    return static_cast<int>(index);
}

void FreeItem(int index) {
    PARTICLE_TRAIL::Pool()->Delete(static_cast<unsigned>(index));
}

}  // namespace

CIndexedRAM* PARTICLE_TRAIL::Pool() {
    return auximilary_data.trails.get();
}

TRAIL_SEGMENT& PARTICLE_TRAIL::Segment(int index) {
    // `index` must name an item that NewItem made and that is not yet freed. The launder is needed
    // because the pool's pointer is to raw bytes, not to the segment built in them.
    return *std::launder(static_cast<TRAIL_SEGMENT*>(Pool()->Item(static_cast<unsigned>(index))));
}

// Forgets both chains without giving their items back to the pool, so it suits a trail that holds
// none. DestroyTrailData is the call that frees them. `end_vector` and `normal_memory` keep their
// values.
void PARTICLE_TRAIL::Clear() {
    count = 0;
    length = 0.0f;
    first = kNone;
    last = kNone;
    detach_mark = 0.0f;
    deleted_count = 0;
    deleted_first = kNone;
    deleted_last = kNone;
    full_tail = {};
    half_width = kNoHalfWidth;
    shrinking = false;
}

void PARTICLE_TRAIL::DestroyTrailData() {
    if (Pool() == nullptr) {
        return;
    }
    for (int index = first, left = count; index != kNone && left > 0; --left) {
        // The link is read before the item is freed. `left` bounds the walk by the count as well
        // as by the end mark.
        const int next = Segment(index).next;
        FreeItem(index);
        index = next;
    }
    DestroyDeletedTrail();
    Clear();
}

// Leaves `last` and `length` to the caller: Grow sets `last` when this was the first item, and
// adds the piece's length.
int PARTICLE_TRAIL::PushHead(const CPointVector3& vector) {
    const int item = NewItem(vector);
    Segment(item).next = first;
    if (first != kNone) {
        Segment(first).previous = item;
    }
    first = item;
    ++count;
    return item;
}

// The newest deleted piece goes to the front, next to the live tail. Unlike PushHead, this keeps
// both ends of its chain itself.
void PARTICLE_TRAIL::PushDeleted(const CPointVector3& vector) {
    const int item = NewItem(vector);
    Segment(item).next = deleted_first;
    if (deleted_first != kNone) {
        Segment(deleted_first).previous = item;
    } else {
        deleted_last = item;
    }
    deleted_first = item;
    ++deleted_count;
}

void PARTICLE_TRAIL::TrimDeleted() {
    // The far end holds the oldest pieces, so those go first and the part that joins the live tail
    // stays.
    while (deleted_count > kMaxSegments && deleted_last != kNone) {
        const int oldest = deleted_last;
        deleted_last = Segment(oldest).previous;
        if (deleted_last != kNone) {
            Segment(deleted_last).next = kNone;
        } else {
            deleted_first = kNone;
        }
        FreeItem(oldest);
        --deleted_count;
    }
}

// Unlinks the oldest live segment and returns its item, which is still taken in the pool: the
// caller has to free it. An empty chain gives kNone.
int PARTICLE_TRAIL::DetachLatest(bool keep) {
    detach_mark = 0.0f;
    if (count == 0 || last == kNone) {
        return kNone;
    }
    if (keep) {
        // The deleted chain gets the tail at its full length, not what shrinking left of it. A
        // tail of 10 shrunk to 3 is kept as 10, while `length` falls by 3.
        PushDeleted(full_tail);
    }
    const int tail = last;
    TRAIL_SEGMENT& old_tail = Segment(tail);
    end_vector = old_tail.vector;
    length -= LengthOf(old_tail.vector);
    last = old_tail.previous;
    if (last == kNone) {
        full_tail = {};
    } else {
        old_tail.previous = kNone;
        TRAIL_SEGMENT& new_tail = Segment(last);
        new_tail.next = kNone;
        // The new tail has not been shortened yet, so its present vector is its full one.
        full_tail = new_tail.vector;
    }
    --count;
    if (count == 0) {
        first = kNone;
        last = kNone;
    }
    return tail;
}

// Takes one step of a cut and lowers `amount` by what it removed. True means that a whole segment
// went and more may follow; false means that the tail was just shortened or that there is no
// chain. With amount 5 and tails of 3 and then 4, the first call removes the 3 and leaves 2, and
// the second shortens the 4 to 2 and leaves 0.
bool PARTICLE_TRAIL::TurnTail(float& amount, bool keep) {
    if (count == 0 || last == kNone) {
        return false;
    }
    TRAIL_SEGMENT& tail = Segment(last);
    const float l = LengthOf(tail.vector);
    // An equal length goes this way too, so no tail of zero length stays behind. The negated test
    // also sends a NaN length here.
    if (!(l > amount)) {
        const int detached = DetachLatest(keep);
        if (detached != kNone) {
            FreeItem(detached);
        }
        amount -= l;
        return true;
    }
    tail.vector = Resized(tail.vector, l, l - amount);
    length -= amount;
    amount = 0.0f;
    return false;
}

// Returns the length really removed, which is less than asked when the chain runs out: asking 5 of
// a chain of 3 gives 3.
float PARTICLE_TRAIL::CutTail(float amount, bool keep) {
    const float asked = amount;
    while (amount > 0.0f && count > 0) {
        TurnTail(amount, keep);
    }
    return asked - std::max(amount, 0.0f);
}

void PARTICLE_TRAIL::DestroyDeletedTrail() {
    if (deleted_count != 0 && Pool() != nullptr) {
        for (int index = deleted_first, left = deleted_count; index != kNone && left > 0; --left) {
            TRAIL_SEGMENT& entry = Segment(index);
            const int next = entry.next;
            entry.previous = kNone;
            entry.next = kNone;
            FreeItem(index);
            index = next;
        }
    }
    // The fields are reset even when there is no pool to return items to.
    deleted_count = 0;
    deleted_first = kNone;
    deleted_last = kNone;
}

// Lays `d`, which runs from the particle's new position to the older end of its head segment, as
// pieces of at most one segment length. The first piece replaces the old head, and the others go
// in front of it. Returns what a segment that is both head and tail has gained, and adds to `cut`
// the length that was dropped here already.
float PARTICLE_TRAIL::Grow(const Settings& settings, const CPointVector3& d, float& cut) {
    const float total = LengthOf(d);
    // A move that is not finite adds nothing, and neither does one lost in rounding.
    if (!(total > 0.0f) || !std::isfinite(total)) {
        return 0.0f;
    }
    const float segment = settings.segment_length > 0.0f ? settings.segment_length : kDefaultSegmentLength;
    const CPointVector3 unit{d.x / total, d.y / total, d.z / total};
    float remaining = total;
    float growth = 0.0f;

    // Pieces wholly beyond the maximum length would be cut in this very step: a long move makes only the
    // newest ones the maximum keeps (never more than the chain keeps), and the whole old chain goes as the
    // length cut would take it.
    const double pieces = std::ceil(static_cast<double>(total) / segment);
    // The one extra piece allows for a short head. With a maximum of 25 and segments of 10, reach
    // is 3 + 1 = 4: a head of 1 needs 10, 10 and 4 more behind it. A NaN maximum falls back to the
    // segment limit.
    const double reach = std::ceil(static_cast<double>(settings.maximum_length) / segment) + 1.0;
    const double kept_pieces = std::isnan(reach) ? kMaxSegments : std::clamp(reach, 1.0, double{kMaxSegments});
    const bool long_move = pieces > kept_pieces;
    if (long_move) {
        // The first piece fills the head as in a short move, and the pieces after it that the cut would take
        // whole go where it would put them: behind the old chain, into the kept chain.
        const double full_pieces = std::floor(static_cast<double>(total) / segment);
        // The remainder becomes the newest piece. A move of 73 in segments of 10 leaves a head of
        // 3; a move of 70 leaves nothing over, so its head is a full 10.
        float head = static_cast<float>(static_cast<double>(total) - full_pieces * segment);
        if (!(head > 0.0f)) {
            head = segment;
        }
        const int made = static_cast<int>(kept_pieces);
        const CPointVector3 whole = Scaled(unit, segment);
        double skipped = pieces - made;
        // The first piece is counted in the chain's length once it fills the head; what the cut takes beyond
        // the old chain is then only the pieces after it.
        float first_piece = 0.0f;
        if (count > 0) {
            TRAIL_SEGMENT& old_head = Segment(first);
            const float old_head_length = LengthOf(old_head.vector);
            // The old head is filled to a full segment before the chain is taken off, so
            // `old_length` below includes that first piece.
            length += segment - old_head_length;
            old_head.vector = whole;
            if (count == 1) {
                last = first;
                full_tail = whole;
                half_width = kNoHalfWidth;
                growth = segment - old_head_length;
            }
            first_piece = segment;
            skipped -= 1.0;
        } else {
            // A new chain, whose first piece is a full one.
            half_width = kNoHalfWidth;
            growth = segment;
        }
        const float old_length = length;
        // Pieces leave from the oldest on, so in a continuous trail the deleted chain ends up with
        // the newest of them in front.
        while (count > 0) {
            FreeItem(DetachLatest(settings.continuous));
        }
        // The skipped pieces are newer than the old chain, so they are pushed after it. The clamp
        // is done in double because a huge count would not fit an int.
        if (settings.continuous) {
            // Only the newest of them stay.
            const int kept = static_cast<int>(std::clamp(skipped, 0.0, double{kMaxSegments}));
            for (int i = 0; i < kept; ++i) {
                PushDeleted(whole);
            }
        }
        // Starting again from exact zero also drops the rounding error left by the subtractions
        // above.
        length = 0.0f;
        remaining = head + static_cast<float>(made - 1) * segment;
        // With an old chain, `total` 73, segment 10 and 4 pieces made, `remaining` is 3 + 30 = 33.
        // The cut is then the old chain, its filled head included, plus 73 - 10 - 33 = 30, which
        // is the 3 pieces skipped.
        cut += old_length + (total - first_piece - remaining);
        // The last piece the cut took whole.
        end_vector = whole;
        detach_mark = 0.0f;
    } else if (count > 0) {
        TRAIL_SEGMENT& head = Segment(first);
        const float old_head = LengthOf(head.vector);
        const float piece = std::min(remaining, segment);
        // The head is laid again rather than added to. With segment 10, a head of 6 and a straight
        // move of 7, `d` is 13 long: the head becomes 10, the loop below adds a new head of 3, and
        // `length` grows by 4 + 3 = 7.
        length -= old_head;
        head.vector = Scaled(unit, piece);
        if (count == 1) {
            last = first;
            full_tail = head.vector;
            half_width = kNoHalfWidth;
            growth = piece - old_head;
        }
        length += piece;
        remaining -= piece;
    }
    // Pieces are laid from the oldest to the newest, so a short last piece becomes the head: 33
    // gives 10, 10, 10 and 3.
    while (remaining > 0.0f) {
        const float piece = std::min(remaining, segment);
        if (count == 0 && !long_move) {
            end_vector = Scaled(unit, kEndVectorLength);
            half_width = kNoHalfWidth;
        }
        const int item = PushHead(Scaled(unit, piece));
        // PushHead does not set the tail, so the first item of an empty chain is made the tail
        // here.
        if (count == 1) {
            last = item;
            full_tail = Segment(item).vector;
            // After a long move the chain is laid anew behind what the cut took: it was never a lone segment.
            if (!long_move) {
                half_width = kNoHalfWidth;
                growth = piece;
            }
        }
        length += piece;
        remaining -= piece;
    }
    return growth;
}

// The order matters: growth comes first, then the cuts to the maximum length and segment count,
// and the shrinking takes just what those have not already removed. Without both positions nothing
// grows, but the cuts and the shrinking still run. A step of zero milliseconds changes nothing.
void PARTICLE_TRAIL::Update(const Settings& settings, unsigned int elapsed_ms, const CPointVector3* before,
                            const CPointVector3* after, unsigned int life_left_ms) {
    if (elapsed_ms == 0) {
        return;
    }
    float growth = 0.0f;
    float cut = 0.0f;
    if (before != nullptr && after != nullptr) {
        CPointVector3 older_end = *before;
        if (count > 0) {
            const CPointVector3& head = Segment(first).vector;
            // Adding the head's vector to the old position gives the head's older end, from which
            // the head is laid again. A particle at x = 6 with a head vector of -6 has that end at
            // 0; after a move to 13, `d` is -13.
            older_end = {older_end.x + head.x, older_end.y + head.y, older_end.z + head.z};
        }
        growth = Grow(settings, {older_end.x - after->x, older_end.y - after->y, older_end.z - after->z}, cut);
    }
    const float excess = length - settings.maximum_length;
    if (excess > 0.0f) {
        cut += CutTail(excess, settings.continuous);
    }
    // However small the segments, a chain keeps only its newest ones.
    while (count > kMaxSegments) {
        float whole = LengthOf(Segment(last).vector);
        // The length is counted before the call because TurnTail lowers `whole`. An amount equal
        // to the tail's own length makes it remove the entire segment.
        cut += whole;
        TurnTail(whole, settings.continuous);
    }
    if (!shrinking) {
        constexpr unsigned int kLastMoments = 2;
        // Shrinking starts once the trail has reached its minimum length or the particle is about
        // to end, and takes effect from the next step. The flag then stays up until Clear, even if
        // the trail gets shorter.
        if (length >= settings.minimum_length || life_left_ms < kLastMoments) {
            shrinking = true;
        }
    } else {
        constexpr float kMillisecondsPerSecond = 1000.0f;
        // What this step has already cut, and what a lone segment has grown, counts towards the
        // shrinking. 50 ms at speed 100 asks for 5; with a cut of 2 and a growth of 1, 2 remain. A
        // result of zero or less shrinks nothing.
        float amount = static_cast<float>(elapsed_ms) / kMillisecondsPerSecond * settings.shrink_speed - cut - growth;
        while (amount > 0.0f && count > 0) {
            if (!TurnTail(amount, settings.continuous)) {
                break;
            }
        }
    }
    // The steps above may push the deleted chain past its limit, so it is trimmed once, at the
    // end.
    TrimDeleted();
}

// Writes the vectors in chain order and no pool indices, since the reader builds its own items.
// The order of the fields must match LoadFromStream.
void PARTICLE_TRAIL::SaveToStream(CKyrelStream& stream) {
    stream.Transfer(count, length, detach_mark);
    end_vector.Serialize(stream);
    for (CPointVector& normal : normal_memory) {
        normal.Serialize(stream);
    }
    stream.Transfer(deleted_count);
    full_tail.Serialize(stream);
    stream.Transfer(half_width, shrinking);
    for (int index = first, left = count; index != kNone && left > 0; --left) {
        TRAIL_SEGMENT& segment = Segment(index);
        segment.vector.Serialize(stream);
        index = segment.next;
    }
    for (int index = deleted_first, left = deleted_count; index != kNone && left > 0; --left) {
        TRAIL_SEGMENT& segment = Segment(index);
        segment.vector.Serialize(stream);
        index = segment.next;
    }
}

// The trail must hold no items when this is called, because Clear does not free them. `count` is
// built up from the segments really added, not taken from the stream.
void PARTICLE_TRAIL::LoadFromStream(CKyrelStream& stream) {
    Clear();
    int stored_count = 0;
    int stored_deleted = 0;
    stream.Transfer(stored_count, length, detach_mark);
    end_vector.Serialize(stream);
    for (CPointVector& normal : normal_memory) {
        normal.Serialize(stream);
    }
    stream.Transfer(stored_deleted);
    full_tail.Serialize(stream);
    stream.Transfer(half_width, shrinking);
    // This test comes before any pool item is taken, so a refused count leaves an empty trail.
    if (!stream.CanHold(stored_count, kStoredVectorBytes)) {
        Clear();
        return;
    }
    bool trimmed = false;
    for (int i = 0; i < stored_count && !stream.IsDamaged(); ++i) {
        CPointVector3 vector;
        vector.Serialize(stream);
        // A chain keeps only its newest segments, which come first.
        if (i >= kMaxSegments) {
            // The vector has still been read, so that the stream stands at the start of the
            // deleted chain after the loop.
            trimmed = true;
            continue;
        }
        const int item = NewItem(vector);
        if (last == kNone) {
            first = item;
        } else {
            Segment(last).next = item;
            Segment(item).previous = last;
        }
        last = item;
        ++count;
    }
    if (trimmed) {
        // The stored length included the segments left out, so it is summed again from those kept.
        length = 0.0f;
        for (int index = first; index != kNone; index = Segment(index).next) {
            length += LengthOf(Segment(index).vector);
        }
    }
    if (!stream.CanHold(stored_deleted, kStoredVectorBytes)) {
        // The live chain already read stays; the deleted one is left empty.
        return;
    }
    for (int i = 0; i < stored_deleted && !stream.IsDamaged(); ++i) {
        CPointVector3 vector;
        vector.Serialize(stream);
        if (i >= kMaxSegments) {
            continue;
        }
        const int item = NewItem(vector);
        if (deleted_last == kNone) {
            deleted_first = item;
        } else {
            Segment(deleted_last).next = item;
            Segment(item).previous = deleted_last;
        }
        deleted_last = item;
        ++deleted_count;
    }
}

// After a plain assignment both trails would name the same pool items, and destroying one would
// free the other's. The links are therefore dropped and the chains rebuilt on new items. This
// trail must hold no items beforehand, as its indices are overwritten. Without a pool the copy has
// empty chains.
void PARTICLE_TRAIL::CopyFrom(const PARTICLE_TRAIL& source) {
    *this = source;
    first = kNone;
    last = kNone;
    count = 0;
    deleted_first = kNone;
    deleted_last = kNone;
    deleted_count = 0;
    if (Pool() == nullptr) {
        return;
    }
    // Each chain is copied segment by segment onto fresh pool items, in its order.
    auto copy_chain = [&](int from, int from_count, int& to_first, int& to_last, int& to_count) {
        for (int index = from, left = from_count; index != kNone && left > 0; --left) {
            const CPointVector3 vector = Segment(index).vector;
            // The vector and the link are read before NewItem, so no reference into the pool has
            // to last while an item is added.
            index = Segment(index).next;
            const int item = NewItem(vector);
            if (to_last == kNone) {
                to_first = item;
            } else {
                Segment(to_last).next = item;
                Segment(item).previous = to_last;
            }
            to_last = item;
            ++to_count;
        }
    };
    copy_chain(source.first, source.count, first, last, count);
    copy_chain(source.deleted_first, source.deleted_count, deleted_first, deleted_last, deleted_count);
}

// Entry 1 is the particle's position, followed by the end of each live segment up to `live_last`
// and then the deleted ones up to `last`. Entry 0 is counted in the size but not written here.
// With 3 live and 2 deleted segments there are 7 entries, `live_last` is 4 and `last` is 6.
TRAIL_POINT_LIST PARTICLE_TRAIL::CreateTrailPath(Context* context, const KYREL_POSITION* start, bool continuous,
                                                 float segment_length, bool is3d) const {
    TRAIL_POINT_LIST list;
    list.is3d = is3d;
    const int entries = count + 2 + deleted_count;
    const int entry_bytes = is3d ? static_cast<int>(sizeof(CPointVector3)) : static_cast<int>(sizeof(CPointVector));
    list.points = context->CreateTemporaryArray(entries * entry_bytes);
    // The points are worked out in three dimensions and stored as the ribbon needs them.
    auto store = [&list](int i, const CPointVector3& p) {
        if (list.is3d) {
            list.Points3D()[i] = p;
        } else {
            list.Points2D()[i] = {p.x, p.y};
        }
    };
    auto load = [&list](int i) {
        if (list.is3d) {
            return list.Points3D()[i];
        }
        const CPointVector& p = list.Points2D()[i];
        return CPointVector3{p.x, p.y, 0.0f};
    };

    CPointVector3 point{start->x, start->y, start->z};
    store(1, point);
    int i = 1;
    for (int index = first, left = count; index != kNone && left > 0; --left) {
        const TRAIL_SEGMENT& segment = Segment(index);
        point = {point.x + segment.vector.x, point.y + segment.vector.y, point.z + segment.vector.z};
        ++i;
        store(i, point);
        index = segment.next;
    }
    list.live_last = i;
    if (continuous && i >= 2) {
        // The tail is drawn at its full length, so that the ribbon does not creep as it shrinks.
        const CPointVector3 before_tail = load(i - 1);
        // `point` is moved as well, so the deleted pieces start at the end of the full tail. With
        // a tail of 10 shrunk to 4 behind a point at 20, the live part ends at 30, not 24.
        point = {before_tail.x + full_tail.x, before_tail.y + full_tail.y, before_tail.z + full_tail.z};
        store(i, point);
        if (count >= 2) {
            // And the head at a full segment, so that the growing head does not stretch the texture.
            const CPointVector3 head = load(1);
            const CPointVector3 second = load(2);
            // The head is moved along its own line away from the second point: a head of 3 in
            // segments of 10 is drawn 7 beyond the particle. A head of zero length has no
            // direction and stays at the second point.
            CPointVector3 along{head.x - second.x, head.y - second.y, head.z - second.z};
            const float l = LengthOf(along);
            if (l > 0.0f) {
                along = Resized(along, l, segment_length);
            }
            store(1, {second.x + along.x, second.y + along.y, second.z + along.z});
        }
    }
    for (int index = deleted_first, left = deleted_count; index != kNone && left > 0; --left) {
        const TRAIL_SEGMENT& segment = Segment(index);
        point = {point.x + segment.vector.x, point.y + segment.vector.y, point.z + segment.vector.z};
        ++i;
        store(i, point);
        index = segment.next;
    }
    list.last = i;
    return list;
}

// Removes the newest segment but adds its vector to the next one, so the older points of the path
// stay where they were. A lone segment leaves an empty chain.
void PARTICLE_TRAIL::DetachHead() {
    if (count == 0 || first == kNone) {
        return;
    }
    const int head = first;
    const TRAIL_SEGMENT removed = Segment(head);
    length -= LengthOf(removed.vector);
    if (removed.next != kNone) {
        TRAIL_SEGMENT& next = Segment(removed.next);
        length -= LengthOf(next.vector);
        next.vector = {next.vector.x + removed.vector.x, next.vector.y + removed.vector.y,
                       next.vector.z + removed.vector.z};
        next.previous = kNone;
        // Both old lengths come off and the merged one goes on, because a bend is shorter once
        // joined: (3, 0, 0) and (0, 4, 0) take off 7 and put back 5.
        length += LengthOf(next.vector);
    }
    first = removed.next;
    FreeItem(head);
    --count;
    if (count == 0) {
        first = kNone;
        last = kNone;
    }
}

// `direction` must have unit length, both for the comparison and for the length of a new piece.
// The live chain and `length` are not touched.
void PARTICLE_TRAIL::TailToDeletedHead(const CPointVector3* direction, float piece_length) {
    if (deleted_first != kNone) {
        TRAIL_SEGMENT& newest = Segment(deleted_first);
        const float l = LengthOf(newest.vector);
        if (l > 0.0f) {
            const CPointVector3 unit{newest.vector.x / l, newest.vector.y / l, newest.vector.z / l};
            const float agreement = direction->x * unit.x + direction->y * unit.y + direction->z * unit.z;
            // The cosine limit of 0.99 is about 8 degrees. Within it the newest piece grows along
            // its own direction, from 10 to 12 for a piece of 2, and the chain gets no new item.
            if (agreement >= kSameDirection) {
                newest.vector = Resized(newest.vector, l, l + piece_length);
                return;
            }
        }
    }
    PushDeleted(Scaled(*direction, piece_length));
}

// `length` is kept by adding and subtracting, so it drifts from the true sum by rounding; this
// adds the live chain up again and accepts a small absolute difference. A NaN on either side gives
// false.
bool PARTICLE_TRAIL::VerifyLength() const {
    float sum = 0.0f;
    for (int index = first, left = count; index != kNone && left > 0; --left) {
        sum += LengthOf(Segment(index).vector);
        index = Segment(index).next;
    }
    return std::fabs(sum - length) <= kLengthTolerance;
}

}  // namespace Quenvaro
