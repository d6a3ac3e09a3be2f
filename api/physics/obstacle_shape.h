#pragma once

#include <kyrel/kyrel.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/vector.h"
#include "physics/collision_info.h"
#include "physics/triangle_geometry.h"
#include "physics/visit_stamps.h"

namespace Quenvaro {

/// What `GetPart` and `SetPart` answer.
inline constexpr int kPartDone = -1;
inline constexpr int kPartRefused = -2;

/// The kinds `GetType` answers: the `KYREL_OBSTACLE` types, and -1 for the 2-D shapes no host can make.
inline constexpr int kShapeTypeNone = -1;
inline constexpr int kShapeTypeSphere = KYREL_OBSTACLE_SPHERE;
inline constexpr int kShapeTypeTriangles = KYREL_OBSTACLE_TRIANGLES;

/// A shape particles collide with, in coordinates relative to its obstacle's position. It answers one
/// question: where along a move a sphere of a given radius first touches it, and which way it leaves.
///
/// Shapes are shared by the obstacles that use them, counted in `reference_count` (1 when made); the owner
/// that drops the count below 1 deletes the shape (`Release`). Each shape keeps the record of its last test.
class CObstacleObject {
public:
    CObstacleObject() = default;
    CObstacleObject(const CObstacleObject&) = delete;
    CObstacleObject& operator=(const CObstacleObject&) = delete;
    virtual ~CObstacleObject() = default;

    /// The number of parts (segments or triangles); 0 for round shapes.
    virtual int GetPartCount() const = 0;
    /// Copies part `index` out (a `KYREL_SEGMENT` or `KYREL_TRIANGLE`): `kPartDone`, or `kPartRefused` for an
    /// index outside the parts or a shape without parts.
    virtual int GetPart(int index, void* out) const = 0;
    /// Replaces part `index`; the owner calls `Recalc` afterwards. The same answers as `GetPart`.
    virtual int SetPart(int index, const void* in) = 0;
    /// Rebuilds the box and whatever the tests look up (normals, the grid).
    virtual void Recalc() = 0;
    virtual bool Is3d() const = 0;
    /// `kShapeTypeSphere`, `kShapeTypeTriangles` or `kShapeTypeNone`.
    virtual int GetType() const = 0;
    /// The first contact of a sphere of `radius` swept from `start` by `move` with this shape placed at
    /// `obstacle_position`; `swept_box` bounds the sweep, radius included. A contact is written to this shape's
    /// record and merged into `accumulator`; the answer is whether there was one. With `report_leaving`, a
    /// sphere that starts on the shape and moves away reports a contact flagged as started in contact. Grids
    /// mark the triangles they have collected in `visits`.
    virtual bool Test(const KYREL_POSITION* obstacle_position, const KYREL_POSITION* start, const KYREL_POSITION* move,
                      const KYREL_BBOX* swept_box, float radius, bool report_leaving, COLLISION_INFO* accumulator,
                      ObstacleVisitStamps& visits) = 0;
    /// The squared distance between two points, in the shape's dimensions.
    virtual float DistanceToPoint(const KYREL_POSITION* a, const KYREL_POSITION* b) const = 0;
    /// The squared distance from `point` to `element` and its nearest point in `nearest`. For round shapes the
    /// element is the sweep (a `KYREL_SEGMENT`); for triangles a `TRIANGLE_ELEMENT`, with the squared limit
    /// read from the first float of `nearest` on entry.
    virtual float DistanceToElement(const KYREL_POSITION* point, const void* element,
                                    KYREL_POSITION* nearest) const = 0;

    /// The record's direction becomes the sweep's direction reflected about the unit normal `n`.
    void SelectReflectVector(const KYREL_SEGMENT* sweep, const CPointVector3* n);

    void AddReference() { ++reference_count; }
    /// Drops one reference and deletes the shape when none is left.
    static void Release(CObstacleObject* shape);

    /// The box, in shape coordinates.
    CPointVector3 box_min;
    CPointVector3 box_max;
    /// The record of the last test.
    COLLISION_INFO info;
    int reference_count = 1;
};

/// A disc in the x-y plane; the sphere's base.
class CObstacleCircle : public CObstacleObject {
public:
    explicit CObstacleCircle(float radius) : radius(radius) {}

    int GetPartCount() const override { return 0; }
    int GetPart(int, void*) const override { return kPartRefused; }
    int SetPart(int, const void*) override { return kPartRefused; }
    void Recalc() override;
    bool Is3d() const override { return false; }
    int GetType() const override { return kShapeTypeNone; }
    bool Test(const KYREL_POSITION* obstacle_position, const KYREL_POSITION* start, const KYREL_POSITION* move,
              const KYREL_BBOX* swept_box, float radius, bool report_leaving, COLLISION_INFO* accumulator,
              ObstacleVisitStamps& visits) override;
    float DistanceToPoint(const KYREL_POSITION* a, const KYREL_POSITION* b) const override;
    float DistanceToElement(const KYREL_POSITION* point, const void* element, KYREL_POSITION* nearest) const override;

    float radius;
};

/// A ball about the obstacle's position.
class CObstacleSphere : public CObstacleCircle {
public:
    explicit CObstacleSphere(float radius) : CObstacleCircle(radius) {}

    bool Is3d() const override { return true; }
    int GetType() const override { return kShapeTypeSphere; }
    float DistanceToPoint(const KYREL_POSITION* a, const KYREL_POSITION* b) const override;
    float DistanceToElement(const KYREL_POSITION* point, const void* element, KYREL_POSITION* nearest) const override;
};

/// Segments in the x-y plane, each tested on its own. Segments of zero length are left out: they have no
/// direction to cross a sweep by.
class CObstacleSegment : public CObstacleObject {
public:
    CObstacleSegment(int count, const KYREL_SEGMENT* segments);

    int GetPartCount() const override { return count; }
    int GetPart(int index, void* out) const override;
    /// Also `kPartRefused` for a segment of zero length.
    int SetPart(int index, const void* in) override;
    void Recalc() override;
    bool Is3d() const override { return false; }
    int GetType() const override { return kShapeTypeNone; }
    bool Test(const KYREL_POSITION* obstacle_position, const KYREL_POSITION* start, const KYREL_POSITION* move,
              const KYREL_BBOX* swept_box, float radius, bool report_leaving, COLLISION_INFO* accumulator,
              ObstacleVisitStamps& visits) override;
    float DistanceToPoint(const KYREL_POSITION* a, const KYREL_POSITION* b) const override;
    float DistanceToElement(const KYREL_POSITION* point, const void* element, KYREL_POSITION* nearest) const override;

    // Element operations, which the shared contact search works through. Elements are moved to the
    // obstacle's position before they are handed in.
    virtual const void* GetElement(int index) const;
    /// Whether the sweep crosses the element, and where.
    virtual bool IsCrossingElement(const void* element, const KYREL_SEGMENT* sweep, const EQUATION_LINE* line,
                                   KYREL_POSITION* point) const;
    /// The element's normal, facing the side the sweep comes from.
    virtual void GetElementNormal(const void* element, const KYREL_SEGMENT* sweep, CPointVector3* normal) const;
    virtual bool InBBox(const void* element, const KYREL_BBOX* box) const;
    /// The contact kind at `point` (0 face; 2-D: 1 near an end).
    virtual int IsEdge(const void* element, const KYREL_POSITION* point, float radius) const;
    virtual float GetAngle(const void* element, const KYREL_SEGMENT* sweep, int kind) const;
    /// The point of the sweep nearest to `point` and the squared distance to it.
    virtual float DistanceToPath(const KYREL_POSITION* point, const KYREL_SEGMENT* sweep,
                                 KYREL_POSITION* nearest) const;

    /// The contact of the sweep with one element, written to this shape's record. For triangles `radius` is
    /// squared, like every distance of the triangle routines; `box` is not read.
    bool TestElement(const void* element, const KYREL_SEGMENT* sweep, const KYREL_BBOX* box, const EQUATION_LINE* line,
                     float radius, bool report_leaving);

    int count = 0;
    std::vector<SEGMENT_ELEMENT> segments;

protected:
    /// For the triangle lists, which keep triangles in place of segments.
    CObstacleSegment() = default;
    /// The element test through `Shape`'s own operations, called without a table.
    template <class Shape>
    bool TestElementAs(const void* element, const KYREL_SEGMENT* sweep, const EQUATION_LINE* line, float radius,
                       bool report_leaving);
};

/// A column-and-row grid of cells, each listing the indices of the elements that touch it.
struct OBSTACLE_CELL {
    /// Appends `index` and answers its position.
    int Add(int index);
    /// Lets go of the capacity past the count.
    void DeleteExcess();

    std::vector<int> indices;
};

/// Segments tested through a grid of square cells of `cell_size`.
class CObstacleSegmentCell : public CObstacleSegment {
public:
    CObstacleSegmentCell(int count, const KYREL_SEGMENT* segments, int cell_size);

    void Recalc() override;
    bool Test(const KYREL_POSITION* obstacle_position, const KYREL_POSITION* start, const KYREL_POSITION* move,
              const KYREL_BBOX* swept_box, float radius, bool report_leaving, COLLISION_INFO* accumulator,
              ObstacleVisitStamps& visits) override;

    /// False when the grid would not be finite or small enough to hold: the segments are then tested as a
    /// plain list.
    bool HasGrid() const { return !cells.empty(); }
    const OBSTACLE_CELL& Cell(int column, int row) const {
        return cells[static_cast<size_t>(column) * static_cast<size_t>(rows) + static_cast<size_t>(row)];
    }

    int cell_size;
    int columns = 0;
    int rows = 0;
    /// Column-major: all rows of column 0 first.
    std::vector<OBSTACLE_CELL> cells;
};

/// Triangles in space, each tested on its own.
class CObstacleTriangle : public CObstacleSegment {
public:
    CObstacleTriangle(int count, const KYREL_TRIANGLE* triangles);

    int GetPart(int index, void* out) const override;
    int SetPart(int index, const void* in) override;
    void Recalc() override;
    bool Is3d() const override { return true; }
    int GetType() const override { return kShapeTypeTriangles; }
    bool Test(const KYREL_POSITION* obstacle_position, const KYREL_POSITION* start, const KYREL_POSITION* move,
              const KYREL_BBOX* swept_box, float radius, bool report_leaving, COLLISION_INFO* accumulator,
              ObstacleVisitStamps& visits) override;
    float DistanceToPoint(const KYREL_POSITION* a, const KYREL_POSITION* b) const override;
    float DistanceToElement(const KYREL_POSITION* point, const void* element, KYREL_POSITION* nearest) const override;

    const void* GetElement(int index) const override;
    bool IsCrossingElement(const void* element, const KYREL_SEGMENT* sweep, const EQUATION_LINE* line,
                           KYREL_POSITION* point) const override;
    void GetElementNormal(const void* element, const KYREL_SEGMENT* sweep, CPointVector3* normal) const override;
    bool InBBox(const void* element, const KYREL_BBOX* box) const override;
    /// The `TriangleContact` at `point`; `radius` is squared.
    int IsEdge(const void* element, const KYREL_POSITION* point, float radius) const override;
    float GetAngle(const void* element, const KYREL_SEGMENT* sweep, int kind) const override;
    float DistanceToPath(const KYREL_POSITION* point, const KYREL_SEGMENT* sweep,
                         KYREL_POSITION* nearest) const override;

    std::vector<TRIANGLE_ELEMENT> triangles;

protected:
    /// Tests triangle `index` (moved by `offset`) and merges a contact; true for a contact.
    bool TestTriangle(int index, const CPointVector3& offset, const KYREL_SEGMENT& sweep, const KYREL_BBOX& box,
                      const EQUATION_LINE& line, float squared_radius, bool report_leaving,
                      COLLISION_INFO* accumulator);
};

/// Triangles tested through a uniform grid of cubic cells of `cell_size`: a triangle is listed in every cell
/// its box overlaps, so a query visits only the cells its swept box covers.
class CObstacleTriangleCell : public CObstacleTriangle {
public:
    /// The most cells a grid may have, about a million (some tens of megabytes of cell lists); a shape that
    /// would need more is tested as a plain list.
    static constexpr int64_t kMaximalCellCount = int64_t{1} << 20;

    CObstacleTriangleCell(int count, const KYREL_TRIANGLE* triangles, int cell_size);

    void Recalc() override;
    bool Test(const KYREL_POSITION* obstacle_position, const KYREL_POSITION* start, const KYREL_POSITION* move,
              const KYREL_BBOX* swept_box, float radius, bool report_leaving, COLLISION_INFO* accumulator,
              ObstacleVisitStamps& visits) override;

    /// Collects the triangles listed in the cells that `box` (world coordinates) covers, each once, into
    /// `visits.collected`; answers how many.
    int GetIndexes(const KYREL_POSITION* obstacle_position, const KYREL_BBOX* box, ObstacleVisitStamps& visits) const;

    /// False when the grid would not be finite or small enough to hold: the triangles are then tested as a
    /// plain list.
    bool HasGrid() const { return !cells.empty(); }
    const OBSTACLE_CELL& Cell(int x, int y, int z) const {
        return cells[(static_cast<size_t>(x) * static_cast<size_t>(cells_y) + static_cast<size_t>(y)) *
                         static_cast<size_t>(cells_z) +
                     static_cast<size_t>(z)];
    }

    int cell_size;
    int cells_x = 0;
    int cells_y = 0;
    int cells_z = 0;
    /// Per x column, per y row, the z cells.
    std::vector<OBSTACLE_CELL> cells;
};

/// The number of grid cells along an axis of `extent` for cells of `cell_size`: the quotient rounded up, at
/// least 1; -1 when it is not finite or above `limit`.
int64_t GridCellsAlong(float extent, int cell_size, int64_t limit);

}  // namespace Quenvaro
