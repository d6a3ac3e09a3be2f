/*
 * Prepares what drawing needs from an emitter: its render positions, its camera, the orientation
 * of each particle set and the grouping of particle types for mixed sorting. A move marks emitters
 * dirty through SetStateRefreshRenderPosition; RefreshRenderPosition and RefreshRenderOrientation
 * clear their own flag and recompute. The camera copy lives on the root, shared by the tree, and
 * RefreshCamera rebuilds it when its generation differs from the library camera's stamp.
 * Orientation reads that copy, so it refreshes the camera first. CreateMixer and GetSortingDefault
 * work apart from this, on levels counted across the emitters.
 */
#include <cmath>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/axis.h"
#include "foundation/matrix.h"
#include "items/common_block.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

// A turn whose scalar part reaches this leaves orientations as they are.
constexpr float kNegligibleTurn = 0.9999999f;
// How far behind the emitter a following camera stands.
constexpr float kFollowDistance = 1000.0f;
constexpr float kHalfSqrt2 = 0.70710678f;
// A component of a unit quaternion never exceeds 1, so this value cannot equal one from a real
// turn.
constexpr float kUnsetParticleQuaternion = 100.0f;

// The three render positions of an emitter and the mode each is placed with.
constexpr int kRenderPositionCount = 3;
constexpr int kBeamOrTrailPosition = 2;
constexpr int kPlainPlacementMode = 0;
constexpr int kBeamOrTrailPlacementMode = 4;

// The entries of the quad builders' tables that render placement picks.
enum OrientationKind : int {
    kFaceX = 0,
    kFaceY = 1,
    kFaceZ = 2,
    kAlongAxis = 3,
    kFaceCamera = 4,
    kCameraAboutX = 5,
    kCameraAboutY = 6,
    kCameraAboutZ = 7,
    kCameraAboutAxis = 8,
    kFaceDirection = 9,
    kScreen = 10,
    kDirectionAboutX = 11,
    kDirectionAboutCamera = 15,
    kDirectionFree = 16,
};

// The entries of the 3-D-scene table, for 2-D shapes shown in a 3-D scene.
enum SceneKind : int {
    kSceneNone = -1,
    kSceneOwnTurn = 0,
    kSceneSetFirst = 1,
    kSceneParticleFirst = 2,
    kSceneOwnTurnAlongDirection = 3,
    kSceneFacingFromCamera = 4,
    kSceneAxisFacingFromCamera = 5,
};

// The sorting modes that interleave particle types by mix level, and the one kept only in 3-D.
constexpr int kSortingMixedFirst = 1;
constexpr int kSortingMixedSecond = 2;
constexpr int kSortingDepth3d = 3;

bool IsMixedSorting(int mode) {
    return mode == kSortingMixedFirst || mode == kSortingMixedSecond;
}

// Keeps a convention usable as an index into function_correct_axis: a value outside 0 to
// kAxisConventionCount - 1 falls back to KYREL_AXIS_pXpYpZ.
int ClampedAxis(int convention) {
    return convention >= 0 && convention < kAxisConventionCount ? convention : KYREL_AXIS_pXpYpZ;
}

CPointVector3 Normalised(const CPointVector3& v) {
    const float length = Length(v);
    if (!(length > 0.0f)) {
        return v;
    }
    return v * (1.0f / length);
}

// A basis from a direction and the up vector: right = up x n, up' = n x right, forward = n, as the rows of the set's
// matrix; the last row holds `origin`.
void FillBasis(KYREL_MATRIX& m, const CPointVector3& direction, const CPointVector3& origin) {
    const CPointVector3 n = Normalised(direction);
    const CPointVector3 world_up(0.0f, 1.0f, 0.0f);
    CPointVector3 right;
    // Refreshed when the host locks or draws as well as in updates: it must not draw from the generator.
    right.CrossAndNormalizeSteady(&world_up, &n);
    // With n and right perpendicular and of unit length, the product needs no scaling. For n = (0,
    // 0, 1), right is (1, 0, 0) and up is (0, 1, 0), so the three rows form the identity.
    const CPointVector3 up = Cross(n, right);
    const CPointVector3 rows[3] = {right, up, n};
    for (int r = 0; r < 3; ++r) {
        m.m[4 * r + 0] = rows[r].x;
        m.m[4 * r + 1] = rows[r].y;
        m.m[4 * r + 2] = rows[r].z;
        m.m[4 * r + 3] = 0.0f;
    }
    m.m[12] = origin.x;
    m.m[13] = origin.y;
    m.m[14] = origin.z;
    m.m[15] = 1.0f;
}

// The vector an orientation setting turns with the emitter: an axis, the type's own vector or the view.
CPointVector3 SettingVector(int setting, const CPointVector3& own, const CPointVector3& view) {
    switch (setting) {
        case 0:
        case 5:
            return {1.0f, 0.0f, 0.0f};
        case 1:
        case 6:
            return {0.0f, 1.0f, 0.0f};
        case 2:
        case 7:
            return {0.0f, 0.0f, 1.0f};
        case 3:
        case 8:
            return own;
        case 4:
            return Normalised(view);
        default:
            return {};
    }
}

CPointVector3 AxisOf(int kind) {
    switch (kind) {
        case kCameraAboutX:
            return {1.0f, 0.0f, 0.0f};
        case kCameraAboutY:
            return {0.0f, 1.0f, 0.0f};
        default:
            return {0.0f, 0.0f, 1.0f};
    }
}

}  // namespace

bool CKyrelEmitter::IsCameraBehind() {
    return GetRoot()->camera_generation != camera_global.stamp;
}

void CKyrelEmitter::SetStateRefreshRenderPosition() {
    auto mark = [](CKyrelEmitter& e) {
        // Magnets of other emitters read this emitter's placement while they step: it must be right at once.
        if (e.magnet_link_count > 0) {
            e.RefreshRenderPosition();
        } else {
            e.render_position_dirty = true;
        }
        // Orientation waits even when the position was refreshed just above: that refresh can put
        // the camera behind, and the orientation depends on the view.
        e.orientation_dirty = true;
        // The particle sets read the placement between updates too (events, the host's particle calls).
        if (e.particle_sets != nullptr) {
            e.FillPlacement(e.particle_sets->frame);
        }
    };
    if (IsLeaf()) {
        mark(*this);
        return;
    }
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        mark(*child);
    }
}

void CKyrelEmitter::RefreshRenderPosition() {
    render_position_dirty = false;
    CKyrelEmitter* root = GetRoot();
    // A camera that follows the emitter or looks at it moves with it.
    if (root->camera_copy.mode != KYREL_CAMERA_FREE) {
        // Moves the root's generation off the library stamp so that the next RefreshCamera
        // rebuilds. With both at 5 this gives 4, and another move gives 3; the library stamp
        // counts upwards, so further moves widen the gap instead of closing it. The copy's stamp
        // follows to stay equal to the generation.
        --root->camera_generation;
        root->camera_copy.stamp = root->camera_generation;
    }
    const RENDER_PLACEMENT placement = GetRenderPlacement();
    for (int i = 0; i < kRenderPositionCount; ++i) {
        if (RENDER_POSITION* position = render_positions[static_cast<size_t>(i)].get()) {
            position->Calculate(placement, i == kBeamOrTrailPosition ? kBeamOrTrailPlacementMode : kPlainPlacementMode);
        }
    }
}

void CKyrelEmitter::RefreshCamera() {
    CKyrelEmitter* root = GetRoot();
    // The emitters of one tree share the root's copy, so the first to call after a change does the
    // work and the rest return here.
    if (root->camera_generation == camera_global.stamp) {
        return;
    }
    CAMERA_DATA& copy = root->camera_copy;
    if (camera_global.mode == KYREL_CAMERA_FREE) {
        copy = static_cast<const CAMERA_DATA&>(camera_global);
    } else {
        const Context& context = GetContext();
        // The host's camera is in its own axes; the emitter's place is taken there too, and the record is built from
        // the two as the host would have given them.
        KYREL_POSITION at{root->x, root->y, root->z};
        // Takes the emitter's place from library axes back to the host's. SetData below applies
        // the forward convention to both of its inputs, so position and look must be in host axes
        // by then.
        function_correct_axis[static_cast<size_t>(ClampedAxis(context.inverse_axis))](&at);
        KYREL_POSITION position;
        KYREL_POSITION look;
        if (camera_global.mode == KYREL_CAMERA_TARGET) {
            position = camera_global.host_position;
            // The camera stays where the host put it and the look is worked out from there, so the
            // host's own direction plays no part in this mode.
            look = {at.x - position.x, at.y - position.y, at.z - position.z};
            // A camera exactly at the emitter looks along +z, like the library's camera at start.
            if (look.x == 0.0f && look.y == 0.0f && look.z == 0.0f) {
                look = {0.0f, 0.0f, 1.0f};
            }
        } else {
            // With the emitter at (10, 0, 0) and a host direction of (0, 0, 2), d is (0, 0, 1) and
            // the camera stands at (10, 0, -1000). Without normalising, the distance would grow
            // with the length the host gave.
            const CPointVector3 d = Normalised(CPointVector3(
                camera_global.host_direction.x, camera_global.host_direction.y, camera_global.host_direction.z));
            look = {d.x, d.y, d.z};
            position = {at.x - kFollowDistance * d.x, at.y - kFollowDistance * d.y, at.z - kFollowDistance * d.z};
        }
        copy.SetData(&position, &look, ClampedAxis(context.axis));
        // SetData does not set the mode; without this line RefreshRenderPosition could take the
        // copy for a free camera and no longer have it rebuilt on moves.
        copy.mode = camera_global.mode;
    }
    copy.stamp = camera_global.stamp;
    root->camera_generation = camera_global.stamp;
}

void CKyrelEmitter::RefreshRenderOrientation() {
    orientation_dirty = false;
    RefreshCamera();
    CParticleSystemLib* system = particle_system;
    CDimensionSystem* sets = particle_sets.get();
    if (system == nullptr || sets == nullptr) {
        return;
    }
    const bool drawn_in_3d = system->drawn_in_3d;
    CPointVector3 view;
    if (drawn_in_3d) {
        const KP_VECTOR3& d = GetRoot()->camera_copy.direction;
        view = {d.x, d.y, d.z};
    }
    const bool template_3d = system->Is3d(false);
    // An emitter with next to no turn skips the rotation below, so a setting such as kFaceX keeps
    // its own entry instead of becoming kAlongAxis.
    const bool turned = direction.w < kNegligibleTurn;
    const CPointVector3 origin(x, y, z);

    for (CDimension* set : sets->sets) {
        DIMENSION_RENDER_TEMP& scratch = set->render_temp;
        // Reset before the branches, because each of them writes just some of these fields and
        // would otherwise leave values from an earlier pass.
        scratch.orientation_index = kFaceZ;
        scratch.scene_index = kSceneNone;
        scratch.direction = {};
        scratch.orientation_axis = {};
        scratch.last_particle_quaternion.x = kUnsetParticleQuaternion;
        scratch.camera_direction = view;
        if (!drawn_in_3d) {
            scratch.orientation_index = kScreen;
            continue;
        }
        CParticlesLib* type = set->particles;
        int kind = type->orientation;
        CPointVector3 axis = type->GetOrientationVector();
        if (type->turns_with_emitter && type->IsOrientationDirectionCondition() && turned) {
            // A turned axis is no longer one of the named ones, so the kind changes with the
            // vector: kFaceX becomes kAlongAxis with (1, 0, 0) turned, and kCameraAboutY becomes
            // kCameraAboutAxis with (0, 1, 0) turned. The view is turned as well and replaces
            // camera_direction for this set.
            CPointVector3 chosen = SettingVector(kind, axis, view);
            CPointVector3 turned_view = view;
            KYREL_QUATERNION turn = direction;
            KyrelQuaternionRotateVector(&turn, &chosen);
            KyrelQuaternionRotateVector(&turn, &turned_view);
            axis = chosen;
            scratch.camera_direction = turned_view;
            kind = kind >= kCameraAboutX && kind <= kCameraAboutAxis ? kCameraAboutAxis : kAlongAxis;
        }

        if (template_3d) {
            if (type->flags.oriented_by_direction) {
                // The offset of 11 keeps the four fixed kinds apart: kFaceZ gives 13 and
                // kAlongAxis gives 14, which also needs its axis. The camera kinds 4 to 8 share
                // one entry, so their axis is not passed on.
                if (kind >= kFaceX && kind <= kAlongAxis) {
                    if (kind == kAlongAxis) {
                        scratch.orientation_axis = axis;
                    }
                    kind += kDirectionAboutX;
                } else if (kind >= kFaceCamera && kind <= kCameraAboutAxis) {
                    kind = kDirectionAboutCamera;
                } else {
                    kind = kDirectionFree;
                }
            } else if (kind == kCameraAboutAxis) {
                scratch.orientation_axis = axis;
            } else if (kind == kAlongAxis) {
                // The origin is zero here, so the matrix holds a turn and no shift; the 2-D shapes
                // below put the emitter's place in it instead.
                FillBasis(scratch.rotation, axis, CPointVector3());
            }
            scratch.orientation_index = kind;
            continue;
        }

        // 2-D shapes in a 3-D scene: the quads are laid by the scene table.
        scratch.orientation_index = kind;
        scratch.scene_index = kSceneSetFirst;
        // Matters to the camera kinds alone: with offsets they take the two FromCamera entries,
        // without them kSceneParticleFirst.
        const bool offsets = !set->emitter_offset.empty();
        bool basis = false;
        CPointVector3 basis_direction;
        switch (kind) {
            case kFaceX:
                // A quarter turn about y: the half angle is 45 degrees, whose sine and cosine are
                // both 0.7071. It sets the shape square to the x axis; the next case does the same
                // about x for the y axis.
                scratch.orientation = {0.0f, kHalfSqrt2, 0.0f, kHalfSqrt2};
                scratch.direction = {1.0f, 0.0f, 0.0f};
                break;
            case kFaceY:
                scratch.orientation = {-kHalfSqrt2, 0.0f, 0.0f, kHalfSqrt2};
                scratch.direction = {0.0f, 1.0f, 0.0f};
                break;
            case kFaceZ:
                scratch.scene_index = kSceneOwnTurn;
                scratch.direction = {0.0f, 0.0f, 1.0f};
                scratch.orientation = kIdentityQuaternion;
                break;
            case kAlongAxis:
                basis = true;
                basis_direction = axis;
                break;
            case kFaceCamera:
                scratch.scene_index = offsets ? kSceneFacingFromCamera : kSceneParticleFirst;
                basis = true;
                basis_direction = scratch.camera_direction;
                break;
            case kCameraAboutX:
            case kCameraAboutY:
            case kCameraAboutZ:
            case kCameraAboutAxis:
                scratch.scene_index = offsets ? kSceneAxisFacingFromCamera : kSceneParticleFirst;
                scratch.orientation_axis = kind == kCameraAboutAxis ? axis : AxisOf(kind);
                basis = true;
                basis_direction = scratch.orientation_axis;
                break;
            case kFaceDirection:
                scratch.scene_index = kSceneOwnTurnAlongDirection;
                scratch.orientation = kIdentityQuaternion;
                break;
            default:
                break;
        }
        if (basis) {
            // The quaternion is taken from the matrix just filled, so both describe the same
            // basis. The kinds that set `orientation` directly leave `rotation` untouched.
            FillBasis(scratch.rotation, basis_direction, origin);
            KyrelQuaternionFromKyrelMatrix(&scratch.orientation, &scratch.rotation);
        }
    }
}

// The count is the highest level plus one, gaps included: types at levels 0 and 2 give 3. With no
// particle system to look at, the highest stays at -1 and the count is 0.
int CKyrelEmitter::GetMixLevelCount() {
    int highest = -1;
    for (int i = 0; i < GetEmitterCount(); ++i) {
        CKyrelEmitter* leaf = GetEmitter(i)->GetFirstLeaf();
        CParticleSystemLib* system = leaf != nullptr ? leaf->particle_system : nullptr;
        if (system == nullptr) {
            continue;
        }
        for (int t = 0; t < system->GetParticlesCount(); ++t) {
            const int level = system->GetParticles(t)->GetLevel();
            highest = level > highest ? level : highest;
        }
    }
    return highest + 1;
}

int CKyrelEmitter::GetMixLevelCount(int level) {
    int count = 0;
    for (int i = 0; i < GetEmitterCount(); ++i) {
        CKyrelEmitter* leaf = GetEmitter(i)->GetFirstLeaf();
        CParticleSystemLib* system = leaf != nullptr ? leaf->particle_system : nullptr;
        if (system == nullptr) {
            continue;
        }
        for (int t = 0; t < system->GetParticlesCount(); ++t) {
            count += system->GetParticles(t)->GetLevel() == level ? 1 : 0;
        }
    }
    return count;
}

// Visits emitters and types in the same order as the counting methods, with `index` starting at 0.
// A leaf that has no particle sets is skipped here but counted there, so an index below the count
// can still end in null; CreateMixer tests for that.
CDimension* CKyrelEmitter::GetMixLevelDimension(int level, int index) {
    int seen = 0;
    for (int i = 0; i < GetEmitterCount(); ++i) {
        CKyrelEmitter* leaf = GetEmitter(i)->GetFirstLeaf();
        CParticleSystemLib* system = leaf != nullptr ? leaf->particle_system : nullptr;
        if (system == nullptr || leaf->particle_sets == nullptr) {
            continue;
        }
        for (int t = 0; t < system->GetParticlesCount(); ++t) {
            if (system->GetParticles(t)->GetLevel() != level) {
                continue;
            }
            if (seen++ == index) {
                return leaf->particle_sets->GetDimension(t);
            }
        }
    }
    return nullptr;
}

void CKyrelEmitter::CreateMixer() {
    if (!IsLeaf()) {
        for (const std::unique_ptr<CKyrelEmitter>& child : children) {
            child->CreateMixer();
        }
        return;
    }
    // The sets point into the levels: they let go before the levels are made anew.
    if (particle_sets != nullptr) {
        for (CDimension* set : particle_sets->sets) {
            set->SetMixer(nullptr);
        }
    }
    mixer_levels.clear();
    const int level_count = GetMixLevelCount();
    if (level_count <= 0) {
        return;
    }
    const bool mixed = IsMixedSorting(sorting_mode);
    if (mixed) {
        // Sized once, before addresses of its elements are handed out below, since growing it
        // later could move the levels that the sets point at.
        mixer_levels.resize(static_cast<size_t>(level_count));
    }
    for (int level = 0; level < level_count; ++level) {
        const int count = GetMixLevelCount(level);
        CMixer* mixer = nullptr;
        if (mixed) {
            mixer = &mixer_levels[static_cast<size_t>(level)];
            mixer->period = static_cast<uint32_t>(count);
        }
        for (int k = 0; k < count; ++k) {
            if (CDimension* set = GetMixLevelDimension(level, k)) {
                // A type alone on its level has nothing to interleave with and gets no mixer. When
                // the sorting is not mixed, `mixer` is null and the sets simply stay detached.
                set->SetMixer(count == 1 ? nullptr : mixer);
            }
        }
    }
}

// A leaf answers from its own particle system and ignores `item`; any other emitter goes by
// `item`, and a null source gives 0.
int CKyrelEmitter::GetSortingDefault(CItem2* item) {
    const CItem2* source = IsLeaf() ? static_cast<const CItem2*>(particle_system) : item;
    if (source == nullptr) {
        return 0;
    }
    const int setting = source->sorting_mode;
    if (setting == kSortingDepth3d) {
        return is_3d ? setting : 0;
    }
    if (IsMixedSorting(setting)) {
        if (is_3d) {
            return 0;
        }
        const int level_count = GetMixLevelCount();
        for (int level = 0; level < level_count; ++level) {
            // A mixed mode holds just where two types share a level: types at levels 0, 0 and 1
            // keep the setting, while levels 0, 1 and 2 fall back to 0.
            if (GetMixLevelCount(level) >= 2) {
                return setting;
            }
        }
        return 0;
    }
    return setting;
}

}  // namespace Quenvaro
