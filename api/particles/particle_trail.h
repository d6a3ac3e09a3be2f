#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/axis.h"
#include "foundation/vector.h"
#include "particles/auxiliary_data.h"

namespace Quenvaro {

class CKyrelStream;
class Context;

/// One straight piece of a trail or beam chain, an item of the process's trail-segment pool.
struct TRAIL_SEGMENT {
    /// From the piece's newer end (towards the particle) to its older end.
    CPointVector3 vector;
    /// The neighbour towards the head, -1 for none.
    int previous = -1;
    /// The neighbour towards the tail, -1 for none.
    int next = -1;
};

/// Where `PARTICLE_TRAIL::CreateTrailPath` left the chain's points: entries 1 .. `live_last` are the live
/// chain from the particle to the tail, `live_last` + 1 .. `last` the kept chain of detached pieces; entry 0
/// is left free for the ribbon builder. The entries are `CPointVector` for flat ribbons and `CPointVector3`
/// otherwise, and hold until the next use of the context's first temporary array.
struct TRAIL_POINT_LIST {
    void* points = nullptr;
    int live_last = 0;
    int last = 0;
    bool is3d = false;

    CPointVector* Points2D() const { return static_cast<CPointVector*>(points); }
    CPointVector3* Points3D() const { return static_cast<CPointVector3*>(points); }
};

/// The path a particle has travelled, as a chain of straight segments in the process-wide trail pool. The
/// chain starts at the particle and runs backwards: point 0 is the particle, point k + 1 is point k plus
/// the k-th segment from the head. A second chain keeps the pieces cut off the tail until the next ribbon
/// is built, so that a continuous ribbon does not jump.
///
/// A trail is plain data: copying one copies pool indices, not segments, so exactly one copy may own them
/// (`CopyFrom` makes a copy with segments of its own).
struct PARTICLE_TRAIL {
    static constexpr int kNone = -1;
    static constexpr int kNormalMemories = 4;
    /// The half-width memo when the normal memory holds for no width.
    static constexpr float kNoHalfWidth = -1.0f;
    /// The end vector of a new chain is the direction of its first move at this length.
    static constexpr float kEndVectorLength = 100.0f;
    /// Each of the two chains keeps at most the newest this many segments, and one step makes no more.
    static constexpr int kMaxSegments = 4096;
    /// A segment length not above 0 counts as this.
    static constexpr float kDefaultSegmentLength = 20.0f;

    /// How a step grows and cuts the chain: the particle type's trail settings.
    struct Settings {
        float segment_length = kDefaultSegmentLength;
        float maximum_length = 120.0f;
        /// Units per second.
        float shrink_speed = 30.0f;
        float minimum_length = 0.0f;
        /// Pieces cut off the tail are kept for the ribbon.
        bool continuous = true;
    };

    /// Empty chains; the end vector and the normal memory are kept. No segment goes back to the pool.
    void Clear();
    /// Returns every segment of both chains to the pool, then clears; nothing when the pool does not exist.
    void DestroyTrailData();
    /// Takes the tail segment off (into the kept chain with `keep`) and answers its pool index, which the
    /// caller frees; -1 for an empty chain.
    int DetachLatest(bool keep);
    /// Cuts up to `amount` off the tail, less what it cut; true when a whole segment went.
    bool TurnTail(float& amount, bool keep);
    /// Returns the kept chain to the pool.
    void DestroyDeletedTrail();
    void SaveToStream(CKyrelStream& stream);
    /// Clears (no segment is freed: the caller destroys what the trail held) and reads a saved trail.
    void LoadFromStream(CKyrelStream& stream);
    /// Becomes a copy of `source` with segments of its own; what this trail held is not freed.
    void CopyFrom(const PARTICLE_TRAIL& source);

    /// One step: grows the head by the particle's move from `before` to `after` (where the particle is and
    /// where it will be; both null for a step without a move), then cuts the tail by length and, once the
    /// shrinking has begun, by time. `life_left_ms` starts the shrinking of a dying particle's trail. An
    /// elapsed time of 0 does nothing.
    void Update(const Settings& settings, unsigned int elapsed_ms, const CPointVector3* before,
                const CPointVector3* after, unsigned int life_left_ms);

    /// The chain as points for the ribbon builder, in the context's first temporary array (see
    /// `TRAIL_POINT_LIST`). With `continuous` the tail is drawn at its full length and the head, when
    /// there are at least two segments, at `segment_length`.
    TRAIL_POINT_LIST CreateTrailPath(Context* context, const KYREL_POSITION* start, bool continuous,
                                     float segment_length, bool is3d) const;

    // Kept for the chain's completeness; nothing in the library calls them.
    /// Takes the head segment off, folding its vector into the next one.
    void DetachHead();
    /// Lengthens the kept chain's newest piece by `length` when it runs along `direction` (a unit vector),
    /// else starts a new one.
    void TailToDeletedHead(const CPointVector3* direction, float length);
    /// Whether the stored length agrees with the segments within 0.1.
    bool VerifyLength() const;
    /// Joins the ribbon records first .. end - 1 seen through `matrix`: each record's trailing corners become
    /// the previous record's leading ones, and a leading corner that folds back over its record is moved
    /// onto the matching trailing corner. `Record` is a quad record (a `PARTICLE_RECT`).
    template <class Record>
    static void UniteOnCamera(const KYREL_MATRIX* matrix, int first, int end, Record* records);

    /// The pool's segment `index`; the reference holds until the pool next grows.
    static TRAIL_SEGMENT& Segment(int index);
    /// The process's pool, null when it does not exist.
    static CIndexedRAM* Pool();

    int count = 0;
    /// The sum of the segment lengths.
    float length = 0.0f;
    /// The head segment, next to the particle.
    int first = kNone;
    /// The tail segment, the oldest.
    int last = kNone;
    /// Reset by clearing and every detach, and carried by the state stream; nothing else reads it.
    float detach_mark = 0.0f;
    /// The first move's direction at `kEndVectorLength` when the chain starts; afterwards the vector of the
    /// piece most recently cut off the tail.
    CPointVector3 end_vector;
    /// The ribbon's normal for each surface, valid for `half_width`.
    std::array<CPointVector, kNormalMemories> normal_memory{};
    int deleted_count = 0;
    /// The newest of the kept pieces; its links run like the live chain's.
    int deleted_first = kNone;
    /// The tail segment's vector when it became the tail, before any shortening; zero when empty.
    CPointVector3 full_tail;
    float half_width = kNoHalfWidth;
    /// The shrinking by time has begun.
    bool shrinking = false;

    /// The oldest of the kept pieces; not stored, it follows from the chain.
    int deleted_last = kNone;

private:
    /// A new pool item with `vector` becomes the head; answers its index.
    int PushHead(const CPointVector3& vector);
    /// A new pool item with `vector` becomes the newest kept piece.
    void PushDeleted(const CPointVector3& vector);
    /// Frees the kept chain's oldest pieces beyond `kMaxSegments`.
    void TrimDeleted();
    /// Grows the head by `d`; answers the growth g of a lone segment. Adds what it dropped to `cut`.
    float Grow(const Settings& settings, const CPointVector3& d, float& cut);
    /// Cuts `amount` off the tail; answers what was cut.
    float CutTail(float amount, bool keep);
};

template <class Record>
void PARTICLE_TRAIL::UniteOnCamera(const KYREL_MATRIX* matrix, int first, int end, Record* records) {
    constexpr std::ptrdiff_t kColumns = 4;
    // Screen coordinates of a corner: the first two columns of the matrix.
    auto screen = [matrix](const KYREL_POSITION& p) {
        const float* m = matrix->m;
        return CPointVector(p.x * m[0] + p.y * m[kColumns] + p.z * m[2 * kColumns] + m[3 * kColumns],
                            p.x * m[1] + p.y * m[kColumns + 1] + p.z * m[2 * kColumns + 1] + m[3 * kColumns + 1]);
    };
    // Which side of the line from a to b the point p lies on.
    auto side = [](const CPointVector& a, const CPointVector& b, const CPointVector& p) {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    };
    constexpr int kLeading0 = 0;
    constexpr int kLeading1 = 1;
    constexpr int kTrailing1 = 2;
    constexpr int kTrailing0 = 3;
    for (int i = first + 1; i < end; ++i) {
        PARTICLE_RECT& rect = records[i];
        const PARTICLE_RECT& previous = records[i - 1];
        rect.corners[kTrailing1] = previous.corners[kLeading1];
        rect.corners[kTrailing0] = previous.corners[kLeading0];
        const CPointVector t0 = screen(rect.corners[kTrailing0]);
        const CPointVector t1 = screen(rect.corners[kTrailing1]);
        // The previous record lies behind the shared edge; a leading corner on its side folds back.
        const CPointVector b0 = screen(previous.corners[kTrailing0]);
        const CPointVector b1 = screen(previous.corners[kTrailing1]);
        const float behind = side(t0, t1, CPointVector((b0.x + b1.x) * 0.5f, (b0.y + b1.y) * 0.5f));
        if (side(t0, t1, screen(rect.corners[kLeading0])) * behind > 0.0f) {
            rect.corners[kLeading0] = rect.corners[kTrailing0];
        }
        if (side(t0, t1, screen(rect.corners[kLeading1])) * behind > 0.0f) {
            rect.corners[kLeading1] = rect.corners[kTrailing1];
        }
    }
}

}  // namespace Quenvaro
