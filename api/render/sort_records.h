#pragma once

#include <kyrel/kyrel.h>

#include <cstdint>

#include "foundation/axis.h"
#include "foundation/matrix.h"
#include "foundation/vector.h"

namespace Quenvaro {

class CKyrelEmitter;
class MESH_MODEL;

/// What every drawable piece of a preparation becomes: a quad (a particle, or a piece of a ribbon) or one
/// triangle of a mesh particle. The sorted list holds pointers to these, so that sorting moves pointers only.
struct KYREL_PARTICLE_SORT_BASE {
    KYREL_PARTICLE_SORT_BASE() = default;
    KYREL_PARTICLE_SORT_BASE(const KYREL_PARTICLE_SORT_BASE&) = default;
    KYREL_PARTICLE_SORT_BASE& operator=(const KYREL_PARTICLE_SORT_BASE&) = default;
    virtual ~KYREL_PARTICLE_SORT_BASE() = default;

    virtual bool Is3d() const = 0;
    /// Indices the record takes in the index array: 6 for a quad, 3 for a triangle.
    virtual int GetIndexPerParticle() const = 0;

    /// The pass group of the record, set when the sorted list is built.
    int group = 0;
    /// The particle's slot in its particle set.
    int particle_index = 0;
    /// The 16-bit sort key; the radix passes consume it.
    int radix_key = 0;
    /// The squared camera distance, negated unless the layer sorts by the stored value. A ribbon piece keeps
    /// its place along the ribbon here until the distance is written.
    float distance = 0.0f;
    /// The record's place within its group (quads) or its triangle run (triangles).
    int index_in_group = 0;
};

/// A quad: its corners and colour, its centre (which the camera distance is measured from) and its mix order.
struct KYREL_PARTICLE_SORT_2D : KYREL_PARTICLE_SORT_BASE, PARTICLE_RECT {
    static constexpr int kIndicesPerRecord = 6;
    static constexpr int kVerticesPerRecord = 4;

    bool Is3d() const override { return false; }
    int GetIndexPerParticle() const override { return kIndicesPerRecord; }

    CPointVector3 centre{};
    /// The particle's number from its mix level's mixer; a ribbon piece keeps its length here instead
    /// (`ribbon_length`).
    union {
        uint32_t mix_order = 0;
        float ribbon_length;
    };
};
// Every frame walks the quad records several times: what only ribbons need lives beside them (`RIBBON_PLACE`),
// so that a record stays this size on 64-bit targets.
static_assert(sizeof(void*) != 8 || sizeof(KYREL_PARTICLE_SORT_2D) == 96);

// ---- ribbons ----
/// Where a ribbon piece lies on its ribbon. The sorter keeps one beside each quad record it makes for a ribbon,
/// at the record's own index, so that the quads of plain particles, the bulk of every frame, do not carry it.
struct RIBBON_PLACE {
    /// The ribbon length from the tail end of the piece's surface to its trailing edge (the first piece of a
    /// surface carries `kRibbonFirstStart`); the halves split off a many-surface ribbon carry it negated. Kept
    /// apart from the record's `distance`, which the sort overwrites, so that every pass reads the same place.
    float start = 0.0f;
    /// The piece's segment, counted from the tail end (0) towards the particle, and its ribbon surface.
    int16_t segment = 0;
    int16_t surface = 0;
};

/// The start of the first piece of every ribbon surface: not 0, so that its sign still tells the halves of a
/// split ribbon apart.
inline constexpr float kRibbonFirstStart = 0.00001f;
// ---- end of ribbons ----

/// One triangle of a mesh particle.
struct KYREL_PARTICLE_SORT_3D : KYREL_PARTICLE_SORT_BASE {
    static constexpr int kIndicesPerRecord = 3;

    bool Is3d() const override { return true; }
    int GetIndexPerParticle() const override { return kIndicesPerRecord; }

    /// The triangle's three vertex indices in the mesh's own numbering (the mesh list's memory, which no
    /// update moves).
    const int* triangle = nullptr;
    /// The mesh's first vertex within its group's pass range, and its vertex count in one pass.
    int first_vertex = 0;
    int vertex_count = 0;
};

/// A particle drawn as a mesh, before it is expanded into triangles. It holds copies of what it needs of the
/// particle, never a pointer into the particle set, whose arrays an update may move.
struct MESH_PARTICLE_RECORD {
    KYREL_PARTICLE particle{};
    int mesh_frame = 0;
    /// The model of that frame (template data).
    const MESH_MODEL* model = nullptr;
    /// The particle's turn at gathering time.
    ROTATER rotater;
    int particle_index = 0;
};

/// A run of the sorted list sorted by one emitter's mode.
struct SORT_LAYER {
    int first = 0;
    int count = 0;
    int mode = 0;
    /// The emitter whose mode the layer took.
    CKyrelEmitter* emitter = nullptr;
};

/// The sorting modes of an emitter.
enum SortingMode : int {
    kSortNone = 0,
    /// Merge the particle types of each mix level by mix order number.
    kSortMix = 1,
    /// The same, each merged level reversed.
    kSortMixReversed = 2,
    /// Farthest first; the distance is stored negated.
    kSortDistanceNegated = 3,
    /// Farthest first; the distance is stored as it is.
    kSortDistance = 4,
};

inline constexpr bool IsDistanceSort(int mode) {
    return mode == kSortDistanceNegated || mode == kSortDistance;
}
inline constexpr bool IsMixSort(int mode) {
    return mode == kSortMix || mode == kSortMixReversed;
}

}  // namespace Quenvaro
