#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "foundation/vector.h"
#include "models/mesh_particle.h"

namespace Quenvaro {

class CDimension;
class CKyrelEmitter;
struct BEAM_PROPERTIES;
class BeamObject;
class BeamPath;

/// One point of a mesh beam's path: where it is, the length of the piece to the next point and the length
/// from the first point to the end of that piece. The last point of an open path has length 0 and the total.
struct BEAM_PATH_POINT {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float length = 0.0f;
    float cumulative = 0.0f;
};

/// Fills the lengths of `points` from their positions; answers the total. With `closed` the last point's
/// piece runs back to the first.
float MeasureBeamPath(std::vector<BEAM_PATH_POINT>& points, bool closed);

/// What a ribbon surface knows of one path point: the direction across the ribbon, the point, and how much
/// wider the ribbon is there (a miter at a bend).
struct BEAM_SURFACE_ENTRY {
    CPointVector3 normal;
    CPointVector3 point;
    float width = 1.0f;
};

/// A cursor on a path variant: the distance along it, the piece it lies on and the distance into that piece.
class BeamPosition {
public:
    explicit BeamPosition(BeamPath* owner = nullptr) : path(owner) {}
    void ToBegin();
    void ToEnd();
    /// Moves along the path by `delta`; before the first point and past the last the cursor stays on the
    /// first or last piece with the distance beyond kept.
    void Offset(float delta);
    /// The point under the cursor and the unit direction of its piece.
    CPointVector3 GetPoint() const;
    CPointVector3 GetDirection() const;

    BeamPath* path;
    float distance = 0.0f;
    int index = 0;
    float inside = 0.0f;
};

/// The two rows of vertices of one surface of a piece.
class BeamSurface {
public:
    /// Grows the rows to hold `count` columns.
    void SetCurrentPsetCount(int count);

    int capacity = 0;
    int count = 0;
    std::array<std::vector<KYREL_POSITION>, 2> rows;
};

/// One visible piece of a mesh beam between two distances along its path.
class BeamSegment {
public:
    static constexpr float kNotSet = -1.0f;

    explicit BeamSegment(BeamPath* owner);

    void SetSegmentPosition(float start, float end);
    /// Puts the piece's end entries into the path and builds its vertices: `overlap_width` pushes its ends
    /// out by half of it, `width` is the ribbon's.
    void BeginRender(float overlap_width, float width);
    /// Takes the piece's end entries out of the path again.
    void EndRender();
    /// The U coordinates of both rows for a texture `length` long.
    void CreateUV(float length);
    /// Swaps the piece's centres with the path's; nothing in the library calls it.
    void ExchangeCenterData();
    /// The surfaces as the mesh builder reads them, valid until the next render of the piece.
    std::span<const MESH_BEAM_SURFACE> GetSurfaces();

    BeamPath* path;
    int surface_count = 1;
    std::vector<BeamSurface> surfaces;
    BeamPosition begin;
    BeamPosition end;
    BeamPosition work_begin;
    BeamPosition work_end;
    float start_distance = kNotSet;
    float end_distance = kNotSet;
    std::array<float, 6> direction_scratch{};
    /// Per surface.
    std::vector<BEAM_SURFACE_ENTRY> begin_entries;
    std::vector<BEAM_SURFACE_ENTRY> end_entries;
    std::array<std::vector<float>, 2> u;
    CPointVector3 begin_center;
    CPointVector3 end_center;
    int begin_index = 0;
    /// The end point's index + 1; past the point count when a closed piece wraps.
    int end_index = 0;
    int columns = 0;
    bool rendering = false;
    float last_overlap = kNotSet;
    float last_width = kNotSet;
    float last_uv_length = kNotSet;

private:
    /// A closed piece that runs round the whole loop: its end falls in its begin's slot of the path.
    bool EndsWhereItBegins() const;
    void SwapEntries();
    void CreateParticlesVertex(float overlap_width, float width);
    BeamPosition CalculatePosition(float distance);

    std::vector<MESH_BEAM_SURFACE> view_;
    std::vector<CPointVector> uv_scratch_;
};

/// One variant of a set's mesh beam path: the emitter's path, possibly made jagged, moved to start at the
/// origin, with the ribbon surfaces along it and its pieces.
class BeamPath {
public:
    enum Flags : uint8_t {
        kSegmented = 1,
        kClosedLoop = 2,
        kWholePieces = 4,
        kPiecesWithPartial = 8,
        kWrap = 16,
    };
    /// How far an open path's extra point lies past its end, and how far the miter lines lie off the path.
    static constexpr float kExtension = 100.0f;
    static constexpr float kMiterOffset = 100.0f;
    static constexpr float kMaxMiterWidth = 1.5f;
    /// Length of the path used while the emitter has none.
    static constexpr float kEmptyLength = 0.001f;

    explicit BeamPath(BeamObject* owner);

    void CreateBeamNoise();
    /// Rebuilds the surfaces from the points.
    void Refresh();
    void RecalcSegments();
    /// The two-point path used while the emitter has none.
    void EmptyPath();
    /// Shortens the path from its end by `distance`, never below 0.001; nothing in the library calls it.
    void DecrementTrailPath(float distance);
    /// Nothing in the library calls it.
    void SetMaximumParticlesInPath(int count);

    bool IsClosed() const { return (flags & kClosedLoop) != 0; }
    /// The point after `index`: the extra point at the end.
    const BEAM_PATH_POINT& Point(int index) const { return points[static_cast<size_t>(index)]; }

    BeamObject* owner;
    float length_factor = 1.0f;
    float length = 0.0f;
    int capacity = 0;
    int count = 0;
    /// `count` points and one more past the end.
    std::vector<BEAM_PATH_POINT> points;
    int surface_count = 1;
    std::vector<std::vector<BEAM_SURFACE_ENTRY>> surfaces;
    std::vector<CPointVector3> centers;
    std::vector<std::unique_ptr<BeamSegment>> segments;
    int columns_in_use = 0;
    uint8_t flags = 0;

private:
    void TakePoints(std::vector<BEAM_PATH_POINT> source);
};

/// The mesh beam of one particle set: the pieces laid along the emitter's path and the path variants they
/// are drawn on (32 with noise, else 1).
class BeamObject final : public MeshBeamSource {
public:
    static constexpr int kNoiseVariants = 32;
    /// A piece whose end equals its start ends this much later.
    static constexpr float kShortestPiece = 0.001f;

    BeamObject(CKyrelEmitter* emitter, CDimension* set);
    ~BeamObject() { Clear(); }

    void CopyBeamPath();
    BeamPath* GetBeamPath(int index);
    void RecalcSegments();
    void Clear();
    // Kept for the beam's completeness; nothing in the library calls them.
    void Restart();
    void ClearSegments();
    void OffsetSegments(float offset);
    void DecrementTrailPath(float distance);

    const BEAM_PROPERTIES& Properties() const;
    /// The emitter's path in the direction the type uses it, and its total.
    const std::vector<BEAM_PATH_POINT>& EmitterPath() const;
    float EmitterLength() const;

    int GetPathCount() override { return static_cast<int>(paths.size()); }
    int GetSegmentCount(int path) override;
    std::span<const MESH_BEAM_SURFACE> BeginSegment(int path, int segment, float overlap_width, float width,
                                                    float uv_length) override;
    void EndSegment(int path, int segment) override;

    CKyrelEmitter* emitter;
    CDimension* set;
    std::vector<std::unique_ptr<BeamPath>> paths;
    float start_offset = 0.0f;
    float total_length = 0.0f;
    /// The pieces as (start, end) distances; the list never shrinks.
    std::vector<std::pair<float, float>> segment_list;
    int segment_count = 0;
};

/// Texture coordinates of one row of `n` points: u runs with the distance from `start` less `base` over the
/// row's own length (`own`) or over `length`; v is `v`.
void FillUV_Beam(float length, bool own, float start, float base, int n, CPointVector* uv, const KYREL_POSITION* points,
                 float v);

}  // namespace Quenvaro
