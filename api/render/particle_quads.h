#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <cstdint>
#include <span>

#include "foundation/axis.h"
#include "foundation/vector.h"
#include "materials/texture_record.h"
#include "particles/dimension_render_temp.h"

namespace Quenvaro {

class CDimension;
class CKyrelEmitter;

/// Everything a quad builder reads and writes besides its output: the quad as the layout leaves it (an anchor
/// and four corner offsets in the quad's own plane), and what it is laid against (the camera, the emitter and
/// the particle set's orientation scratch). A plain record, so that quads can be built without an emitter.
struct QUAD_CONTEXT {
    /// The particle's position; the builders of a 3-D scene and the pivot rule leave the quad's centre here.
    CPointVector3 anchor;
    /// Corner k lies at (a[k], b[k]) from the anchor, in corner order, turned by the particle's angle.
    std::array<float, 4> a{};
    std::array<float, 4> b{};

    CPointVector3 camera_position;
    CPointVector3 camera_right{1.0f, 0.0f, 0.0f};
    CPointVector3 camera_up{0.0f, 1.0f, 0.0f};
    /// What the quads of a 3-D scene turn about.
    CPointVector3 emitter_position;

    /// The particle's own turn and its direction of motion (not necessarily of unit length).
    KYREL_QUATERNION particle_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    CPointVector3 direction{0.0f, 1.0f, 0.0f};

    /// The particle set's orientation: its tables' indices, axis, matrix and caches. Never null while
    /// building.
    DIMENSION_RENDER_TEMP* scratch = nullptr;
};

/// One way of facing a quad: fills the four corners from the layout in `q`.
using QuadBuilder = void (*)(PARTICLE_RECT* out, QUAD_CONTEXT* q);

// The facings of the particles of 2-D and 3-D emitters.
void OrientationX(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationY(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationZ(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationAxis(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationCamera(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationCameraX(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationCameraY(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationCameraZ(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationCameraAxis(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationDirection(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void Orientation2D(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationDirectionX(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationDirectionY(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationDirectionZ(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationDirectionAxis(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationDirectionCamera(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationDirectionWithoutAxis(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationCameraAdvanced(PARTICLE_RECT* out, QUAD_CONTEXT* q);

// The facings of a 2-D emitter's quads placed in a 3-D scene. They turn the flat quad about the emitter and
// leave its centre in the anchor.
void OrientationSurfaceByAxisZ(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationSurfaceByAxis(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationSurfaceByCamera(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationSurfaceByAxisZ_Direction(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationSurfaceByCameraWithMovedEmitter(PARTICLE_RECT* out, QUAD_CONTEXT* q);
void OrientationSurfaceByCameraAxisWithMovedEmitter(PARTICLE_RECT* out, QUAD_CONTEXT* q);

/// An axis-bound billboard: the height runs along `axis`, the width turns towards the camera.
void RotateSurfaceOnVector(const CPointVector3& axis, PARTICLE_RECT* out, QUAD_CONTEXT* q);
/// Lays the quad across `direction`: its width along Y x n, its height along n x (Y x n). The basis is
/// written into the first three floats of rows 0 to 2 of `basis`.
void RotateVertexesOnVector(KYREL_MATRIX* basis, const CPointVector3* direction, PARTICLE_RECT* out, QUAD_CONTEXT* q);
/// The flat quad turned about the emitter by the set's matrix; the anchor becomes its centre.
void RotateSurfaceByMatrix(PARTICLE_RECT* out, QUAD_CONTEXT* q);

inline constexpr int kOrientationCount = 18;
inline constexpr int kSceneOrientationCount = 6;
/// The set's scene index when its quads use the first table.
inline constexpr int kNoSceneOrientation = -1;

/// The builders by the set's orientation index.
extern const std::array<QuadBuilder, kOrientationCount> function_orientation;
/// The builders by the set's 3-D-scene index.
extern const std::array<QuadBuilder, kSceneOrientationCount> function_orientation_3d_scene;

/// The anchor and the corner offsets of `particle`'s quad for its current frame. The untrimmed frame spans
/// `size` across and `size` x `size_factor` x (source height / source width) down; the trimmed part of it is
/// drawn, moved so that the pivot pixel lands on the particle when `pivot` is set. A missing frame, or one
/// without a source width, is laid out as a square, untrimmed frame without a pivot.
void LayOutQuad(const KYREL_PARTICLE& particle, const KYREL_TEXTURE* frame, bool pivot, QUAD_CONTEXT* q);

/// Faces the laid-out quad by the set's builder (the scene table when the set has a scene index), finds its
/// centre when `pivot` is set, converts the corners by axis convention `axis` and copies `colour`.
void FinishQuad(bool pivot, int axis, uint32_t colour, QUAD_CONTEXT* q, PARTICLE_RECT* out);

/// Fills `q` for slot `index` of `set` of `emitter`: the set's scratch, the render camera, the emitter's place,
/// and the slot's own turn and direction (left as they are for a slot outside the set).
void FillQuadContext(CKyrelEmitter& emitter, CDimension& set, int index, QUAD_CONTEXT* q);

/// Moves the anchor and the emitter's place in `q` by slot `index`'s emitter offset in a 3-D scene, in world
/// units; a world-placed particle has left its emitter, whose place becomes the offset itself.
void ApplyEmitterOffset(CKyrelEmitter& emitter, const CDimension& set, int index, QUAD_CONTEXT* q);

/// The unit right and up vectors of the 3-D-scene builder `scene_index` for the particle described by `q`,
/// with the builder's side effects on the set's caches. False, with nothing written, for an index outside
/// the table.
bool GetParticleVectorsRightUpFor3DScene(int scene_index, QUAD_CONTEXT* q, KYREL_POSITION* right, KYREL_POSITION* up);

/// Whether the facing of a set with this scratch reads the particles' directions (only the facings along the
/// direction do), so that a run needs them.
bool FacingReadsDirection(const DIMENSION_RENDER_TEMP& scratch);

/// A run of particles of one set whose quads are built together.
struct QUAD_RUN {
    std::span<const KYREL_PARTICLE> particles;
    /// The current frame of each particle (a null entry, or one without a source width, is a square).
    const KYREL_TEXTURE* const* frames = nullptr;
    /// The direction of each particle, read by the facings along the direction; may be null for the others,
    /// which then see `QUAD_CONTEXT::direction`.
    const CPointVector3* directions = nullptr;
    /// The particle type's pivot flag.
    bool pivot = false;
    /// The host's axis convention.
    int axis = 0;
    /// Receives each quad's anchor as the builders leave it, when not null.
    CPointVector3* centres = nullptr;
    /// Bytes from one quad's output to the next, and from one centre to the next: records that hold a quad
    /// and its centre among other fields are written in place.
    size_t out_stride = sizeof(PARTICLE_RECT);
    size_t centre_stride = sizeof(CPointVector3);
    // For a set drawn by `function_orientation_3d_scene`: each particle's own turn, what its emitter offset
    // adds to its anchor, and where its emitter stands. Null arrays leave `QUAD_CONTEXT`'s values.
    const KYREL_QUATERNION* rotations = nullptr;
    const CPointVector3* anchor_shifts = nullptr;
    const CPointVector3* emitter_positions = nullptr;
};

/// Builds `run`'s quads into `out` (one per particle), four at a time, by the set's builder (the scene table
/// when the set has a scene index). `untrimmed` promises that every frame is untrimmed and the type has no
/// pivot, which the caller knows once per set; the result is the same, bit for bit, as one `LayOutQuad`, the
/// emitter offset and `FinishQuad` per particle.
void BuildQuadRun(const QUAD_RUN& run, bool untrimmed, QUAD_CONTEXT* q, PARTICLE_RECT* out);

// The same, for the particle the walk returned last: the work context's locked particle set, its emitter and
// camera stand in for the plain record.

/// Fills `out` for the current particle of the work context's active locker (which must be locked on the
/// particle's set, with the camera of the emitter in the context). `centre`, when given, receives the anchor
/// the builders leave: the quad's centre for the scene builders and under a pivot.
void GetParticleVertexes(const KYREL_PARTICLE* particle, const KYREL_TEXTURE* frame, PARTICLE_RECT* out,
                         CPointVector3* centre = nullptr);
/// `GetParticleVectorsRightUpFor3DScene` for the current particle of the work context's active locker.
bool GetParticleVectorsRightUpFor3DScene(int scene_index, KYREL_POSITION* right, KYREL_POSITION* up);

}  // namespace Quenvaro
