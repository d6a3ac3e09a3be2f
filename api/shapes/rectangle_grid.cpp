#include <algorithm>
#include <cstdint>

#include "foundation/random.h"
#include "shapes/circle_shapes.h"
#include "shapes/shared_birth_loop.h"

namespace Quenvaro {

namespace {

/// Where the cells of one axis start and how far apart they lie: edge to edge over [-extent, extent], or all
/// at the centre for fewer than two cells.
struct GridAxis {
    float start = 0.0f;
    float step = 0.0f;

    GridAxis(int64_t cells, float extent) {
        if (cells >= 2) {
            start = -extent;
            step = 2.0f * extent / static_cast<float>(cells - 1);
        }
    }
    float At(int64_t cell) const { return static_cast<float>(cell) * step + start; }
};

/// Attempts one call makes at most, over all its parents. A birth zone that refuses every particle keeps the
/// emitter from ever filling, and file-sized grid counts would then hold one frame for hours; no authored grid
/// comes near this many cells a frame.
constexpr int64_t kMostGridAttempts = int64_t{1} << 24;

}  // namespace

bool CEmiterTypeRectangleLib::ResolveGrid(bool in_3d, GridCounts& counts) const {
    int64_t c = birth::NotNegative(columns);
    int64_t r = birth::NotNegative(rows);
    int64_t l = in_3d ? birth::NotNegative(layers) : 0;
    if ((c == 0 && r == 0 && l == 0) || perimeter_) {
        return false;
    }
    // A count left at 0 takes its neighbour's, so that one count makes a square (or cube) grid.
    if (c != 0) {
        r = r != 0 ? r : c;
    } else {
        c = r;
    }
    if (in_3d) {
        if (l != 0 && c == 0) {
            c = l;
            r = l;
        } else if (l == 0) {
            l = r;
        }
    } else {
        l = 1;
    }
    counts = {c, r, l};
    return true;
}

int CEmiterTypeRectangleLib::CreateParticles(CBirthSink& set, int count, float /*birth_time*/, unsigned int advance,
                                             float step_factor) {
    BIRTH_PARAMETERS params;
    set.GetBirthParameters(params);
    const bool in_3d = params.birth_shape_3d;
    GridCounts grid;
    if (!ResolveGrid(in_3d, grid)) {
        return birth::SharedBirthLoop(*this, set, params, count, advance, step_factor);
    }
    BIRTH_COUNTERS& counters = set.GetBirthCounters();
    const GridAxis across(grid.columns, params.size_a);
    const GridAxis down(grid.rows, params.size_b);
    const GridAxis deep(grid.layers, depth_);
    const float elevation_min = birth::ElevationRadians(params.elevation_min);
    const float elevation_max = birth::ElevationRadians(params.elevation_max);
    const int64_t limit = std::max<int64_t>(params.particle_limit, 0);
    const int64_t cells_per_layer = grid.columns * grid.rows;
    // Every cell of every count is tried, refused or not, and only a full emitter stops the grid early.
    const int64_t per_parent =
        birth::CappedProduct(birth::NotNegative(count),
                             birth::CappedProduct(grid.layers, cells_per_layer, kMostGridAttempts), kMostGridAttempts);

    const birth::ParentWalk parents(set, params);
    const int parent_count = parents.Count();
    int64_t created = 0;
    for (int position = 0; position < parent_count; ++position) {
        const BIRTH_PARENT parent = parents.Get(position);
        if (parent.detached) {
            continue;
        }
        parents.PrepareDirection(parent);
        for (int64_t made = 0; made < per_parent; ++made) {
            if (created >= kMostGridAttempts) {
                return birth::CreatedResult(created);
            }
            // The set's angle counter numbers the cells, so a grid continues from call to call.
            const uint64_t cell = counters.angle % static_cast<uint64_t>(cells_per_layer);
            if (set.GetEmitterParticleCount() >= limit) {
                return birth::CreatedResult(created);
            }
            const auto column = static_cast<int64_t>(cell / static_cast<uint64_t>(grid.rows));
            const auto row = static_cast<int64_t>(cell % static_cast<uint64_t>(grid.rows));
            ++counters.angle;
            const int index = set.AddNewParticle();

            BIRTH_RECORD record;
            record.position.x = across.At(column);
            const float v = down.At(row);
            if (in_3d) {
                const int64_t layer = (made / cells_per_layer) % grid.layers;
                record.position.z = -v;
                record.position.y = deep.At(layer);
                record.elevation = GetRndFloat(elevation_min, elevation_max);
            } else {
                record.position.y = v;
            }
            record.direction = birth::DirectionRadians(GetRndFloat(params.direction_min, params.direction_max) +
                                                       birth::kDirectionOffset);
            birth::FinishBirth(set, params, index, record, parent, true, advance, step_factor);
            ++created;
        }
    }
    return birth::CreatedResult(created);
}

}  // namespace Quenvaro
