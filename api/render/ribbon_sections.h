#pragma once

#include <kyrel/kyrel.h>

#include "foundation/vector.h"
#include "particles/dimension_render_temp.h"

namespace Quenvaro {

class CParticlesLib;
class Context;

// A ribbon is built from cross-sections: at each point of a trail's point list a pair of vertices is placed on
// either side of the path, half the ribbon's width away. A flat ribbon carries a running normal from one pair
// to the next so that it never twists; a ribbon in space is laid in a plane through its direction and drawn in
// that plane's coordinates. Every builder works on one scratch record that the ribbon builder owns for the
// length of one ribbon.

/// Plane modes of a ribbon in space.
inline constexpr int kRibbonPlaneFlat = -1;
inline constexpr int kRibbonPlaneFacing = 0;
inline constexpr int kRibbonPlaneUpright = 1;
inline constexpr int kRibbonPlaneLying = 2;

/// More parallel surfaces than this would only multiply the pieces of one segment.
inline constexpr int kMostRibbonSurfaces = 64;

/// The surfaces a ribbon of particle type `type` is drawn with: flat ribbons, and ribbons facing the camera,
/// have one; otherwise the type's surface count, held to 1..`kMostRibbonSurfaces`. The gathering splits the
/// pieces of a ribbon of several surfaces into halves, and the fill gives those halves half the frame each, so
/// both ask here.
int RibbonSurfaceCount(const CParticlesLib& type);

/// The scratch of one ribbon build.
struct TRAIL_RENDER_TEMP {
    /// The builders' output: a cross-section pair in vertices 0 and 1; the separated builders fill all four
    /// (0 and 1 at the next point, 2 and 3 at the point itself, 0 and 3 on one side).
    CPointVector3 vertex[4]{};
    /// Half the ribbon's width.
    float half_width = 0.0f;
    /// The point list: `CPointVector` entries for a flat ribbon, `CPointVector3` ones for a ribbon in space.
    void* points = nullptr;
    /// The last point, counting the deleted chain, and the last live point.
    int last_index = 0;
    int live_last_index = 0;
    /// The running normal of a flat ribbon, and the one at its tail.
    CPointVector normal{};
    CPointVector first_normal{};
    bool is_3d = false;
    /// `kRibbonPlaneFlat` for flat ribbons, else the trail surfaces' plane mode.
    int plane_mode = kRibbonPlaneFlat;
    int surface_count = 1;
    /// The direction the plane was made for; the ribbon builder clears it at the start of every surface.
    CPointVector3 previous_direction{};
    /// The plane's normal, the rotation taking +Z onto it (`to_plane`, m times a column) and the one taking
    /// it back onto +Z (`from_plane`).
    CPointVector3 plane_normal{};
    float to_plane[3][3]{};
    float from_plane[3][3]{};
    /// The previous point in plane coordinates.
    CPointVector previous_plane_point{};
    /// The particle set's render scratch; the facing plane reads its camera direction.
    DIMENSION_RENDER_TEMP* render_temp = nullptr;

    CPointVector* Points2D() const { return static_cast<CPointVector*>(points); }
    CPointVector3* Points3D() const { return static_cast<CPointVector3*>(points); }
};

/// Advances the running normal over the step from `a` to `b`: the average of the normal and the step's
/// perpendicular, normalised. When the two cancel, the perpendicular is nudged (with draws of the generator)
/// until they do not. A step of no length leaves the normal as it is.
void GetTrailNormalXY(CPointVector* a, CPointVector* b, TRAIL_RENDER_TEMP* temp);

/// The pair at `a` of a flat ribbon whose next point towards the particle is `b`, by the running normal.
void GetTrailVertex2D(CPointVector* a, CPointVector* b, TRAIL_RENDER_TEMP* temp);
/// The tail pair of a continuous flat ribbon. A `memory` of (0, 0) starts the normal afresh from the step;
/// otherwise the normal continues from the memory over the deleted points, and the memory keeps the result,
/// so that a ribbon does not flip where its tail was cut away.
void GetTrailVertex2DFirst(CPointVector* a, CPointVector* b, TRAIL_RENDER_TEMP* temp, CPointVector* memory);
/// A quad of its own for the step from `a` to `b` (all four vertices); no running normal.
void GetTrailSeparatedVertex2D(CPointVector* a, CPointVector* b, TRAIL_RENDER_TEMP* temp);

/// Sets the plane normal of a ribbon in space along `direction`, by the plane mode, turned about the
/// direction by `angle` degrees.
void CreateTrailPlane3D(CPointVector3* direction, TRAIL_RENDER_TEMP* temp, float angle);
/// The pair at `a` of a ribbon in space whose next point is `b`, for the surface at `angle` degrees.
void GetTrailVertex3D(CPointVector3* a, CPointVector3* b, TRAIL_RENDER_TEMP* temp, float angle);
/// The tail pair of a ribbon in space. Ribbons in space keep no normal memory: `memory` is never written.
void GetTrailVertex3DFirst(CPointVector3* a, CPointVector3* b, TRAIL_RENDER_TEMP* temp, float angle,
                           CPointVector* memory);
/// A quad of its own for the step from `a` to `b`, across the surface's plane.
void GetTrailSeparatedVertex3D(CPointVector3* a, CPointVector3* b, TRAIL_RENDER_TEMP* temp, float angle);

/// A left-handed look-at matrix from `eye` towards `direction`, up being +Y; a direction straight up or down
/// is tipped a little towards -Z first.
void CalculateViewMatrix(KYREL_POSITION& eye, KYREL_POSITION& direction, KYREL_MATRIX& matrix);

/// A point list with a normal per point, for building pairs one point at a time.
struct TRAIL_FUNC_PARAM {
    /// `CPointVector` entries when flat, `CPointVector3` ones otherwise.
    const void* points = nullptr;
    int count = 0;
    bool is_3d = false;
    float width = 0.0f;
    /// Filled by `CreateVectorsForTrail`: one entry per point.
    struct TRAIL_VECTOR* vectors = nullptr;
    /// For a list in space: 3 x 3 matrices turning each offset, one per point, or one for all with
    /// `shared_matrix`.
    const float (*matrices)[3][3] = nullptr;
    bool shared_matrix = false;
    /// The pair `GetTrailVertexes` builds.
    CPointVector3 vertex[2]{};
};

/// A unit normal in the plane and a width factor.
struct TRAIL_VECTOR {
    float x = 0.0f;
    float y = 0.0f;
    float factor = 1.0f;
};

/// One normal per point of a flat point list, in the work context's third scratch array: the perpendicular of
/// the adjacent step at both ends, the normalised sum of the two adjacent perpendiculars inside. `out`, when
/// given, receives the array too. Answers the array (null for an empty list).
TRAIL_VECTOR* CreateVectorsForTrail(Context* context, TRAIL_FUNC_PARAM* param, TRAIL_VECTOR** out);
/// The pair at point `index`: the point plus and minus width x factor x normal (turned by the point's matrix
/// in space), into `param->vertex`.
void GetTrailVertexes(int index, TRAIL_FUNC_PARAM* param);

}  // namespace Quenvaro
