/*
 * Speeds up collision tests against large triangle and segment shapes by sorting their elements
 * into a uniform grid of cells laid over the shape's box. Recalc builds the grid after the base
 * class has done its own recalculation; Test turns the swept box into a range of cells, gathers
 * each listed element once, sorts the indexes and runs the exact test on them. A shape without a
 * usable grid is tested by its base class as a plain list. The grid is in the shape's own
 * coordinates, so moving the obstacle needs no rebuild, but changing its elements does.
 */
#include <algorithm>
#include <cmath>

#include "foundation/numeric.h"
#include "physics/obstacle_shape.h"

namespace Quenvaro {

namespace {

// A cell's capacity grows by this many entries at a time.
constexpr size_t kCellGrowth = 10;
// A segment is listed in the cells it crosses, each grown by this much on every side, so that a sphere
// grazing a cell's border still finds it.
constexpr float kSegmentCellMargin = 0.3f;

// The cells along one axis that the interval [low, high] (grid coordinates) overlaps, bounds included.
void CellRange(float low, float high, int cell_size, int cells, int& first, int& last) {
    // With cells of 10 and 4 of them, the interval 12 to 30 gives cells 1 to 3: an upper bound
    // lying on a border also takes the cell beyond it. The shape's far edge at 40 would give cell
    // 4, which the clamp brings back to 3.
    first = std::clamp(FloorToInt(static_cast<double>(low) / cell_size), 0, cells - 1);
    last = std::clamp(FloorToInt(static_cast<double>(high) / cell_size), 0, cells - 1);
}

// The cells along one axis that a query from `low` to `high` (grid coordinates) visits; false when it lies
// wholly off the grid.
bool QueryRange(float low, float high, int cell_size, int cells, int& first, int& last) {
    // The upper bound is rounded up, so a query visits up to one cell more than it overlaps: with
    // cells of 10, the interval 12 to 17 visits cells 1 and 2. The off-grid check comes before the
    // clamping, which would otherwise pull a distant query onto the border cells.
    first = TruncateToInt(static_cast<double>(low) / cell_size);
    last = TruncateToInt(std::ceil(static_cast<double>(high) / cell_size));
    if (first > cells - 1 || last < 0) {
        return false;
    }
    first = std::max(first, 0);
    last = std::min(last, cells - 1);
    return true;
}

// Whether the segment from a to b (x and y) meets the rectangle, edges included.
bool SegmentMeetsRectangle(const CPointVector3& a, const CPointVector3& b, float x0, float y0, float x1, float y1) {
    // Clips the segment's parameter range 0..1 against the four edges in turn; what is left
    // between t0 and t1 lies inside. For a segment from (0, 0) to (10, 0) and a rectangle from (4,
    // -1) to (6, 1), the left edge raises t0 to 0.4 and the right edge lowers t1 to 0.6, so they
    // meet.
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(a.x) - x0, x1 - static_cast<double>(a.x), static_cast<double>(a.y) - y0,
                         y1 - static_cast<double>(a.y)};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge never crosses it: it is wholly outside when q is
        // negative, and otherwise the edge sets no limit. This also avoids dividing by zero.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return false;
        }
    }
    return true;
}

}  // namespace

int OBSTACLE_CELL::Add(int index) {
    // Reserving before the push keeps the vector from growing by its own, usually larger, factor,
    // which would add up over many cells.
    if (indices.size() == indices.capacity()) {
        indices.reserve(indices.capacity() + kCellGrowth);
    }
    indices.push_back(index);
    return static_cast<int>(indices.size()) - 1;
}

void OBSTACLE_CELL::DeleteExcess() {
    if (indices.capacity() > indices.size()) {
        // The temporary is built from the entries alone and takes the old, larger buffer with it
        // when it is destroyed.
        std::vector<int>(indices.begin(), indices.end()).swap(indices);
    }
}

// Rounds the number of cells up, with at least one, and answers -1 when no grid is possible. An
// extent of 25 with cells of 10 gives 3; an extent of 0, as in a flat shape, gives 1.
int64_t GridCellsAlong(float extent, int cell_size, int64_t limit) {
    if (cell_size <= 0) {
        return -1;
    }
    const double quotient = static_cast<double>(extent) / cell_size;
    // Checked before the cast below, because converting a non-finite or far too large double to an
    // integer is undefined.
    if (!std::isfinite(quotient) || quotient < 0.0 || quotient > static_cast<double>(limit)) {
        return -1;
    }
    int64_t cells = static_cast<int64_t>(quotient);
    if (static_cast<double>(cells) < quotient) {
        ++cells;
    }
    cells = std::max<int64_t>(cells, 1);
    return cells <= limit ? cells : -1;
}

// ---- triangles ----

CObstacleTriangleCell::CObstacleTriangleCell(int triangle_count, const KYREL_TRIANGLE* list, int cell)
    : CObstacleTriangle(triangle_count, list), cell_size(cell) {}

void CObstacleTriangleCell::Recalc() {
    CObstacleTriangle::Recalc();
    cells.clear();
    cells_x = cells_y = cells_z = 0;
    if (count == 0) {
        return;
    }
    // Each count is held to the limit on its own first, and the product of two is checked before
    // the third is multiplied in, which keeps the products from growing unchecked.
    const int64_t nx = GridCellsAlong(box_max.x - box_min.x, cell_size, kMaximalCellCount);
    const int64_t ny = GridCellsAlong(box_max.y - box_min.y, cell_size, kMaximalCellCount);
    const int64_t nz = GridCellsAlong(box_max.z - box_min.z, cell_size, kMaximalCellCount);
    // A grid that would not be finite, or too big to hold, is no grid: the triangles are tested as a list.
    if (nx < 0 || ny < 0 || nz < 0 || nx * ny > kMaximalCellCount || nx * ny * nz > kMaximalCellCount) {
        return;
    }
    cells_x = static_cast<int>(nx);
    cells_y = static_cast<int>(ny);
    cells_z = static_cast<int>(nz);
    cells.resize(static_cast<size_t>(nx * ny * nz));
    // Each triangle goes into every cell its box overlaps: the work follows the triangles' sizes, not cells
    // times triangles, and no cell a triangle crosses can miss it.
    for (int i = 0; i < count; ++i) {
        const TRIANGLE_ELEMENT& t = triangles[static_cast<size_t>(i)];
        // A triangle without area is listed in no cell, so a grid query never returns it; its
        // index stays in use, and the indexes of the others do not shift.
        if (!t.HasArea()) {
            continue;
        }
        int x0, x1, y0, y1, z0, z1;
        CellRange(t.box_min.x - box_min.x, t.box_max.x - box_min.x, cell_size, cells_x, x0, x1);
        CellRange(t.box_min.y - box_min.y, t.box_max.y - box_min.y, cell_size, cells_y, y0, y1);
        CellRange(t.box_min.z - box_min.z, t.box_max.z - box_min.z, cell_size, cells_z, z0, z1);
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                for (int z = z0; z <= z1; ++z) {
                    // The z index runs fastest, then y, then x: in a grid of 4 x 3 x 2, cell (1,
                    // 2, 1) is entry (1 * 3 + 2) * 2 + 1 = 11. Code that looks cells up must use
                    // the same layout.
                    cells[(static_cast<size_t>(x) * static_cast<size_t>(cells_y) + static_cast<size_t>(y)) *
                              static_cast<size_t>(cells_z) +
                          static_cast<size_t>(z)]
                        .Add(i);
                }
            }
        }
    }
    for (OBSTACLE_CELL& cell : cells) {
        cell.DeleteExcess();
    }
}

int CObstacleTriangleCell::GetIndexes(const KYREL_POSITION* obstacle_position, const KYREL_BBOX* box,
                                      ObstacleVisitStamps& visits) const {
    int x0, x1, y0, y1, z0, z1;
    // Grid coordinates start at the corner of the shape's box, so both the obstacle's position and
    // box_min are taken off the world box.
    const float ox = obstacle_position->x + box_min.x;
    const float oy = obstacle_position->y + box_min.y;
    const float oz = obstacle_position->z + box_min.z;
    if (!QueryRange(box->minimum.x - ox, box->maximum.x - ox, cell_size, cells_x, x0, x1) ||
        !QueryRange(box->minimum.y - oy, box->maximum.y - oy, cell_size, cells_y, y0, y1) ||
        !QueryRange(box->minimum.z - oz, box->maximum.z - oz, cell_size, cells_z, z0, z1)) {
        return 0;
    }
    const int stamp = visits.CreateArrayForObstacle(count);
    int* marks = visits.stamps.data();
    int* collected = visits.collected.data();
    int found = 0;
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            for (int z = z0; z <= z1; ++z) {
                for (const int index : Cell(x, y, z).indices) {
                    // A triangle spanning several cells turns up in each of them; the stamp lets
                    // only the first meeting through, so found cannot exceed count.
                    if (marks[index] != stamp) {
                        marks[index] = stamp;
                        collected[found++] = index;
                    }
                }
            }
        }
    }
    return found;
}

bool CObstacleTriangleCell::Test(const KYREL_POSITION* obstacle_position, const KYREL_POSITION* start,
                                 const KYREL_POSITION* move, const KYREL_BBOX* swept_box, float radius,
                                 bool report_leaving, COLLISION_INFO* accumulator, ObstacleVisitStamps& visits) {
    if (!HasGrid()) {
        return CObstacleTriangle::Test(obstacle_position, start, move, swept_box, radius, report_leaving, accumulator,
                                       visits);
    }
    const CPointVector3 c = ToVector(*obstacle_position);
    if (!OverlapsXYZ(box_min, box_max, c, *swept_box)) {
        return false;
    }
    info.Reset();
    const int found = GetIndexes(obstacle_position, swept_box, visits);
    if (found == 0) {
        return false;
    }
    // In triangle order, as the plain list meets them, so that both merge their contacts alike.
    int* collected = visits.collected.data();
    std::sort(collected, collected + found);
    const KYREL_SEGMENT sweep{*start, ToPosition(ToVector(*start) + ToVector(*move))};
    EQUATION_LINE line;
    line.Create(sweep);
    // The element tests compare squared distances, so the radius is handed on squared, although
    // their parameter is called just radius.
    const float squared_radius = radius * radius;
    bool contact = false;
    for (int i = 0; i < found; ++i) {
        // A contact does not end the loop, since a later triangle may be hit earlier along the
        // move.
        if (TestTriangle(collected[i], c, sweep, *swept_box, line, squared_radius, report_leaving, accumulator)) {
            contact = true;
        }
    }
    return contact;
}

// ---- segments ----

CObstacleSegmentCell::CObstacleSegmentCell(int segment_count, const KYREL_SEGMENT* list, int cell)
    : CObstacleSegment(segment_count, list), cell_size(cell) {}

void CObstacleSegmentCell::Recalc() {
    CObstacleSegment::Recalc();
    cells.clear();
    columns = rows = 0;
    if (count == 0) {
        return;
    }
    constexpr int64_t kLimit = CObstacleTriangleCell::kMaximalCellCount;
    const int64_t nx = GridCellsAlong(box_max.x - box_min.x, cell_size, kLimit);
    const int64_t ny = GridCellsAlong(box_max.y - box_min.y, cell_size, kLimit);
    if (nx < 0 || ny < 0 || nx * ny > kLimit) {
        return;
    }
    columns = static_cast<int>(nx);
    rows = static_cast<int>(ny);
    cells.resize(static_cast<size_t>(nx * ny));
    const float size = static_cast<float>(cell_size);
    for (int i = 0; i < count; ++i) {
        const SEGMENT_ELEMENT& s = segments[static_cast<size_t>(i)];
        int x0, x1, y0, y1;
        // The margin widens the range too: with cells of 10, a segment ending at x = 9.8 reaches
        // 10.1 and is also considered for cell 1.
        CellRange(s.box_min.x - box_min.x - kSegmentCellMargin, s.box_max.x - box_min.x + kSegmentCellMargin, cell_size,
                  columns, x0, x1);
        CellRange(s.box_min.y - box_min.y - kSegmentCellMargin, s.box_max.y - box_min.y + kSegmentCellMargin, cell_size,
                  rows, y0, y1);
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                const float left = box_min.x + static_cast<float>(x) * size - kSegmentCellMargin;
                const float bottom = box_min.y + static_cast<float>(y) * size - kSegmentCellMargin;
                const float right = box_min.x + static_cast<float>(x) * size + size + kSegmentCellMargin;
                const float top = box_min.y + static_cast<float>(y) * size + size + kSegmentCellMargin;
                // The range comes from the segment's box, which for a long diagonal covers many
                // cells the segment never enters; this keeps only those it really meets.
                if (SegmentMeetsRectangle(s.a, s.b, left, bottom, right, top)) {
                    cells[static_cast<size_t>(x) * static_cast<size_t>(rows) + static_cast<size_t>(y)].Add(i);
                }
            }
        }
    }
    for (OBSTACLE_CELL& cell : cells) {
        cell.DeleteExcess();
    }
}

bool CObstacleSegmentCell::Test(const KYREL_POSITION* obstacle_position, const KYREL_POSITION* start,
                                const KYREL_POSITION* move, const KYREL_BBOX* swept_box, float radius,
                                bool report_leaving, COLLISION_INFO* accumulator, ObstacleVisitStamps& visits) {
    if (!HasGrid()) {
        return CObstacleSegment::Test(obstacle_position, start, move, swept_box, radius, report_leaving, accumulator,
                                      visits);
    }
    const CPointVector3 c = ToVector(*obstacle_position);
    // Only x and y count for segments; z is left out of the box tests and the grid.
    if (!OverlapsXY(box_min, box_max, c, *swept_box)) {
        return false;
    }
    info.Reset();
    int x0, x1, y0, y1;
    const float ox = c.x + box_min.x;
    const float oy = c.y + box_min.y;
    if (!QueryRange(swept_box->minimum.x - ox, swept_box->maximum.x - ox, cell_size, columns, x0, x1) ||
        !QueryRange(swept_box->minimum.y - oy, swept_box->maximum.y - oy, cell_size, rows, y0, y1)) {
        return false;
    }
    const int stamp = visits.CreateArrayForObstacle(count);
    int* marks = visits.stamps.data();
    int* collected = visits.collected.data();
    int found = 0;
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            for (const int index : Cell(x, y).indices) {
                if (marks[index] != stamp) {
                    marks[index] = stamp;
                    collected[found++] = index;
                }
            }
        }
    }
    // Ascending order is the order of the plain list, so contacts are merged in the same sequence
    // with or without a grid.
    std::sort(collected, collected + found);
    const KYREL_SEGMENT sweep{*start, ToPosition(ToVector(*start) + ToVector(*move))};
    EQUATION_LINE line;
    line.Create(sweep);
    const float squared_radius = radius * radius;
    bool contact = false;
    for (int i = 0; i < found; ++i) {
        const SEGMENT_ELEMENT& segment = segments[static_cast<size_t>(collected[i])];
        // Sharing a cell does not mean being near, so the segment's own box is checked before the
        // costlier exact test.
        if (!OverlapsXY(segment.box_min, segment.box_max, c, *swept_box)) {
            continue;
        }
        const SEGMENT_ELEMENT moved = segment.Moved(c);
        // Each successful test overwrites info, so its contact has to be merged before the next
        // segment is tried.
        if (TestElementAs<CObstacleSegment>(&moved, &sweep, &line, squared_radius, report_leaving)) {
            accumulator->Combine(&info, &sweep);
            contact = true;
        }
    }
    return contact;
}

}  // namespace Quenvaro
