/*
 * Holds the settings of one particle type inside an emitter template and derives from them what
 * creation and drawing read. A type knows its parent by ID, and family questions are answered by
 * searching the owner's list of types. Curves are reached by index through CurveAt, and
 * CompilationParams rebuilds the tables that BindTables tied to them. RefreshFlags works out the
 * drawing flags from the settings, the owner and the mesh count; RefreshConstant_fast_position
 * then overrides some of them, so it has to run second.
 */
#include "effect/particle_type.h"

#include <algorithm>
#include <cmath>

#include "effect/emitter_template.h"
#include "materials/material.h"
#include "materials/track_material.h"
#include "resources/picture_list.h"

namespace Quenvaro {

namespace {

/// Curves of the motion and the life, switched off for a type that only shows a mesh.
constexpr int kFirstMeshOffCurve = CParticlesLib::kVelocity;
constexpr int kLastMeshOffCurve = CParticlesLib::kVisibility;
constexpr int kFirstMeshOffLifeCurve = CParticlesLib::kVelocityOverLife;
constexpr int kLastMeshOffLifeCurve = CParticlesLib::kVisibilityOverLife;

/// Quaternions this close to the identity leave positions where they are.
constexpr float kNoTurn = 0.9999999f;

}  // namespace

// An index outside the axis table falls back to the default axis, so a bad value from a record
// cannot read past the array.
void GetForwardVector(int index, CPointVector3& out) {
    if (index < 0 || index >= CParticlesLib::kForwardAxisCount) {
        index = CParticlesLib::kDefaultForwardAxis;
    }
    out = forward_axis_array[static_cast<size_t>(index)];
}

// The shape holder is created and initialised first, because the current shape index is read from
// it and later methods such as PrepareEmiter and CopyFrom use the holder without a null check.
CParticlesLib::CParticlesLib(CParticleSystemLib* owner) : owner_(owner) {
    shape_holder = std::make_unique<CEmiterLib>();
    shape_holder->InitEmiter();
    own_current_shape = shape_holder->GetCurrentIndex();
    BindTables();
}

CParticlesLib::~CParticlesLib() = default;

// Ties each table to the curve it is built from and to the life tables of this same object. The
// order of over_life_tables is a convention shared with CompilationParams: 0 velocity, 1 weight, 2
// spin, 3 angular velocity, 4 motion randomness. Changing it in one place would fill a table on
// behalf of another curve.
void CParticlesLib::BindTables() {
    colour_table.SetOwner(&colour_over_life);
    size_table.SetOwner(&size_over_life);
    over_life_tables[0].SetOwner(&velocity_over_life);
    over_life_tables[1].SetOwner(&weight_over_life);
    over_life_tables[2].SetOwner(&spin_over_life);
    over_life_tables[3].SetOwner(&angular_velocity_over_life);
    over_life_tables[4].SetOwner(&motion_randomness_over_life);
    visibility_table.SetOwner(&visibility_over_life);
    trail_alpha_table.SetOwner(&trail_alpha);
    colour_table.SetParticles(&life_tables);
    size_table.SetParticles(&life_tables);
    for (CCompilatorArray& table : over_life_tables) {
        table.SetParticles(&life_tables);
    }
    visibility_table.SetParticles(&life_tables);
    trail_alpha_table.SetParticles(&life_tables);
}

// Maps a curve index to the member that holds it, and gives null for an unknown index. The pointer
// refers into this object, so it must not outlive it.
CParamLib* CParticlesLib::CurveAt(int index) {
    switch (index) {
        case kColourOverLife:
            return &colour_over_life;
        case kTrailAlpha:
            return &trail_alpha;
        case kLife:
            return &life;
        case kNumber:
            return &number;
        case kSize:
            return &size;
        case kVelocity:
            return &velocity;
        case kWeight:
            return &weight;
        case kSpin:
            return &spin;
        case kAngularVelocity:
            return &angular_velocity;
        case kMotionRandomness:
            return &motion_randomness;
        case kVisibility:
            return &visibility;
        case kSizeOverLife:
            return &size_over_life;
        case kVelocityOverLife:
            return &velocity_over_life;
        case kWeightOverLife:
            return &weight_over_life;
        case kSpinOverLife:
            return &spin_over_life;
        case kAngularVelocityOverLife:
            return &angular_velocity_over_life;
        case kMotionRandomnessOverLife:
            return &motion_randomness_over_life;
        case kVisibilityOverLife:
            return &visibility_over_life;
        // This curve belongs to the current shape and not to the type itself, so the answer
        // changes when another shape becomes current and is null when there is none.
        case kOwnShapeSize: {
            CEmiterTypeLib* shape = shape_holder ? shape_holder->GetCurrent() : nullptr;
            return shape != nullptr ? &shape->GetSizeCurve() : nullptr;
        }
        case kDirectionRange:
            return &direction_range;
        case kStartAngleRange:
            return &start_angle_range;
        default:
            return nullptr;
    }
}

CParamLib* CParticlesLib::GetParam(int index) {
    return CurveAt(index);
}

// Copies the settings but not the place in a template: owner_ stays as it is, and whatever was
// worked out from the source's neighbours is dropped. Members are listed by hand, so a new setting
// has to be added here too or copies will silently lack it.
void CParticlesLib::CopyFrom(const CParticlesLib& source) {
    if (this == &source) {
        return;
    }
    version = source.version;
    sub_version = source.sub_version;
    name = source.name;
    item_flag = source.item_flag;
    life_tables = source.life_tables;
    spare_switch = source.spare_switch;
    colour_switches = source.colour_switches;
    mesh_animation = source.mesh_animation;
    mesh_speed_range = source.mesh_speed_range;
    meshes = source.meshes;
    // A list that refers into the file's meshes stays a reference to the same list.
    if (source.meshes.IsIntoManager()) {
        meshes.id = source.meshes.id;
        meshes.current = source.meshes.current;
    }
    meshes.cached_index = source.meshes.cached_index;
    meshes.manager = source.meshes.manager;
    material = source.material;
    alignment = source.alignment;
    order_flags = source.order_flags;
    random_angle_low = source.random_angle_low;
    random_angle_high = source.random_angle_high;
    texture_pivot = source.texture_pivot;
    image_pivot = source.image_pivot;
    single_particle = source.single_particle;
    id = source.id;
    parent_id = source.parent_id;
    // The cached parent belongs to the template this type was in before the copy took a new
    // parent_id. With null here, the next GetParentParticles call looks the ID up in this type's
    // own owner.
    parent_ = nullptr;
    own_angle_step_count = source.own_angle_step_count;
    own_directed = source.own_directed;
    particle_limit = source.particle_limit;
    born_from_parent = source.born_from_parent;
    orbit = source.orbit;
    orbit_in_degrees = source.orbit_in_degrees;
    orbit_axis = source.orbit_axis;
    has_parent = source.has_parent;
    die_with_parent = source.die_with_parent;
    parent_direction_setting = source.parent_direction_setting;
    own_elevation_range = source.own_elevation_range;
    own_elevation_step_count = source.own_elevation_step_count;
    first_orientation_range = source.first_orientation_range;
    spare_mode = source.spare_mode;
    spin_axis_mode = source.spin_axis_mode;
    seed_offset = source.seed_offset;
    mesh_facing_mode = source.mesh_facing_mode;
    regular_swing = source.regular_swing;
    turns_with_emitter = source.turns_with_emitter;
    orientation = source.orientation;
    orientation_quaternion = source.orientation_quaternion;
    orientation_vector = source.orientation_vector;
    tail = source.tail;
    variables = source.variables;
    collision_radius = source.collision_radius;
    events = source.events;
    pivot_3d = source.pivot_3d;
    type_mode = source.type_mode;
    beam = source.beam;
    path_end_mode = source.path_end_mode;
    path_follows_direction = source.path_follows_direction;
    // The path is owned through a pointer, so its keys are copied into a new array; sharing it
    // would let two types edit one path. A source without a path leaves this type without one,
    // even if it had one before.
    path.reset();
    if (source.path) {
        CreateKeyArrayPath();
        path->CopyKeyArray(source.path.get());
        // Set again although CreateKeyArrayPath did so, because CopyKeyArray comes in between and
        // the mark must hold afterwards.
        path->is_path = true;
    }
    surface = source.surface;
    trail = source.trail;
    beam_config = source.beam_config;
    spare_int = source.spare_int;
    colour_formats = source.colour_formats;
    second_orientation_range = source.second_orientation_range;
    spare_axis = source.spare_axis;
    forward_axis = source.forward_axis;
    weight_before_frame = source.weight_before_frame;
    rotate_with_particle = source.rotate_with_particle;
    birth_offset = source.birth_offset;
    swing_divisor = source.swing_divisor;
    motion_randomness_mode = source.motion_randomness_mode;
    hold_time = source.hold_time;
    pause_time = source.pause_time;
    hold_distance = source.hold_distance;
    pause_distance = source.pause_distance;

    colour_over_life = source.colour_over_life;
    trail_alpha = source.trail_alpha;
    life = source.life;
    number = source.number;
    size = source.size;
    velocity = source.velocity;
    weight = source.weight;
    spin = source.spin;
    angular_velocity = source.angular_velocity;
    motion_randomness = source.motion_randomness;
    visibility = source.visibility;
    size_over_life = source.size_over_life;
    velocity_over_life = source.velocity_over_life;
    weight_over_life = source.weight_over_life;
    spin_over_life = source.spin_over_life;
    angular_velocity_over_life = source.angular_velocity_over_life;
    motion_randomness_over_life = source.motion_randomness_over_life;
    visibility_over_life = source.visibility_over_life;
    direction_range = source.direction_range;
    start_angle_range = source.start_angle_range;

    // A new holder is built from the source's, which must exist. Pointers taken earlier from this
    // type's old holder, such as its size curve from CurveAt, are dead after this line.
    shape_holder = std::make_unique<CEmiterLib>(*source.shape_holder);
    own_current_shape = source.own_current_shape;
    mesh_count = source.mesh_count;
    editor_visible = source.editor_visible;
    host_visible = source.host_visible;
    // Both lists describe types by their place in the source's template, which means nothing here;
    // CreateChildrenForCreation and RefreshConstants fill them again.
    children_for_creation.clear();
    attached_trail_children.clear();
    BindTables();
}

// An ID of 0 means no parent. The cached pointer is used only while its ID still equals parent_id,
// so assigning another parent_id is enough to make the next call search the owner again. A type
// without an owner has nowhere to search and gets null.
CParticlesLib* CParticlesLib::GetParentParticles() {
    if (parent_id == 0) {
        return nullptr;
    }
    if (parent_ != nullptr && parent_->id == parent_id) {
        return parent_;
    }
    parent_ = owner_ != nullptr ? owner_->GetParticlesID(parent_id) : nullptr;
    return parent_;
}

bool CParticlesLib::HasChildren() {
    return GetChildrenCount() > 0;
}

int CParticlesLib::GetChildrenCount() {
    if (owner_ == nullptr) {
        return 0;
    }
    int count = 0;
    for (const std::unique_ptr<CParticlesLib>& type : owner_->particle_types) {
        // The cheap ID test comes first. The pointer test settles duplicates: if two types carry
        // the same ID, the child counts just for the one that the lookup by ID resolves to.
        if (type->parent_id == id && type->GetParentParticles() == this) {
            ++count;
        }
    }
    return count;
}

// Measures the depth of the tree below this type by climbing from each type of the template until
// it meets this one. With A the parent of B and B the parent of C, asking A finds B after 1 step
// and C after 2, so the answer is 2; asking C gives 0.
int CParticlesLib::GetChildrenLevel() {
    if (owner_ == nullptr) {
        return 0;
    }
    const int limit = owner_->GetParticlesCount();
    int deepest = 0;
    for (const std::unique_ptr<CParticlesLib>& type : owner_->particle_types) {
        int steps = 0;
        // The step limit ends the climb when parent IDs form a ring that does not contain this
        // type; a proper chain never needs more steps than there are types.
        for (CParticlesLib* walk = type->GetParentParticles(); walk != nullptr && steps < limit;
             walk = walk->GetParentParticles()) {
            ++steps;
            if (walk == this) {
                deepest = std::max(deepest, steps);
                break;
            }
        }
    }
    return deepest;
}

// Counts the ancestors: 0 for a type without a parent, 2 for a grandchild. The type count caps the
// climb, so two types naming each other as parent yield 2 instead of looping forever.
int CParticlesLib::GetLevel() {
    const int limit = owner_ != nullptr ? owner_->GetParticlesCount() : 0;
    int level = 0;
    for (CParticlesLib* walk = GetParentParticles(); walk != nullptr && level < limit;
         walk = walk->GetParentParticles()) {
        ++level;
    }
    return level;
}

int CParticlesLib::GetChildrenForCreationCount() {
    if (owner_ == nullptr) {
        return 0;
    }
    int count = 0;
    for (const std::unique_ptr<CParticlesLib>& type : owner_->particle_types) {
        // The same three conditions select the entries in CreateChildrenForCreation, so this count
        // matches the length of that list; keep them in step.
        if (type->born_from_parent && type->parent_id == id && type->GetParentParticles() == this) {
            ++count;
        }
    }
    return count;
}

namespace {

/// The count a child's number curve gives at its first point on `line`, corrected; 0 for a line without
/// points.
float FirstPointCount(CParamMinMax& curve, int line) {
    const std::span<CPset> points = curve.GetArrayNPoint(line);
    if (points.empty()) {
        return 0.0f;
    }
    // A local copy is corrected, so the point stored in the curve keeps its edited value.
    float y = points.front().point.y;
    curve.CorrectCompilatorY(y);
    return y;
}

}  // namespace

// Rebuilds the list of children that are born from this type's particles, with the range of their
// numbers. Entries hold positions in the owner's list, so adding, removing or reordering types
// makes the list stale until this runs again. Without an owner the list ends up empty.
void CParticlesLib::CreateChildrenForCreation() {
    children_for_creation.clear();
    if (owner_ != nullptr) {
        for (int i = 0; i < owner_->GetParticlesCount(); ++i) {
            CParticlesLib* child = owner_->particle_types[static_cast<size_t>(i)].get();
            if (!child->born_from_parent || child->parent_id != id || child->GetParentParticles() != this) {
                continue;
            }
            CParamMinMax& curve = child->number;
            const int activity = curve.GetActivity();
            PARTICLES_CHILD_FOR_CREATION entry;
            entry.index = i;
            const int minimum_line = (activity & CParamIntervalLib::kValueLineBit) != 0 ? 0 : 1;
            const int maximum_line = (activity & CParamIntervalLib::kIntervalLineBit) != 0 ? 1 : 0;
            entry.minimum_count = FirstPointCount(curve, minimum_line);
            entry.maximum_count = FirstPointCount(curve, maximum_line);
            children_for_creation.push_back(entry);
        }
    }
    // The setting takes effect only while a parent can really be found; a stale parent_id leaves
    // it off.
    parent_direction = GetParentParticles() != nullptr && parent_direction_setting;
}

bool CParticlesLib::HasChildrenAttachedTrail() {
    const int own = IndexInOwner();
    // A found index implies an owner, so owner_ needs no test of its own here.
    return own >= 0 && owner_->GetAttachedTrailBelow()[static_cast<size_t>(own)];
}

int CParticlesLib::IndexInOwner() const {
    if (owner_ == nullptr) {
        return -1;
    }
    const auto& types = owner_->particle_types;
    const auto own = std::find_if(types.begin(), types.end(),
                                  [this](const std::unique_ptr<CParticlesLib>& type) { return type.get() == this; });
    return own != types.end() ? static_cast<int>(own - types.begin()) : -1;
}

// A type without a material counts as being in the manager, whereas a material without a first
// picture list does not.
bool CParticlesLib::IsIntoManager() const {
    const CMaterial* resolved = material.GetMaterial();
    if (resolved == nullptr) {
        return true;
    }
    const CPictureListLib* pictures = resolved->GetPictureList(0);
    return pictures != nullptr && pictures->IsIntoManager();
}

bool CParticlesLib::Is3dParticle() {
    return meshes.GetCount() > 0;
}

// Asks the shape this type's particles are born on: the parent's when there is a parent, otherwise
// the template's. The type's own shape_holder is not consulted, since it serves the types born
// from this one.
bool CParticlesLib::Is3d() {
    CParticlesLib* parent = GetParentParticles();
    const CEmiterLib* holder =
        parent != nullptr ? parent->shape_holder.get() : (owner_ != nullptr ? owner_->shape_holder.get() : nullptr);
    const CEmiterTypeLib* shape = holder != nullptr ? holder->GetCurrent() : nullptr;
    return shape != nullptr && shape->Is3d();
}

// Stores a count that other methods read as the test for being shown as a mesh. It is not
// refreshed when meshes, type_mode or the template change, so it has to be calculated again after
// such a change.
void CParticlesLib::CalculateMeshCount() {
    // The template's answer costs a walk over its types; a type without meshes needs none.
    mesh_count = type_mode < kModeBeam && meshes.GetCount() > 0 && owner_ != nullptr && owner_->Is3d(false)
                     ? meshes.GetCount()
                     : 0;
}

bool CParticlesLib::IsOrientationDirectionCondition() const {
    if (mesh_count != 0 && type_mode != kModeMeshBeam) {
        return false;
    }
    return orientation < kOrientationFollowsDirection;
}

// Modes past the path mode cannot align. On a flat shape, or with meshes, alignment is available;
// a type without meshes on a 3-D shape has it only while the template itself is not 3-D, or when
// there is no template.
bool CParticlesLib::IsAlignToMotionEnabled() {
    if (type_mode > kModePath) {
        return false;
    }
    if (!Is3d() || mesh_count != 0) {
        return true;
    }
    return owner_ == nullptr || !owner_->Is3d(false);
}

// A beam answers true before the owner is looked at; other modes need a 3-D template, a nonzero
// mesh count and facing mode 0.
bool CParticlesLib::IsRotatedMeshEnabled() {
    if (type_mode == kModeBeam) {
        return true;
    }
    if (owner_ == nullptr || !owner_->Is3d(false) || mesh_count == 0) {
        return false;
    }
    return mesh_facing_mode == 0;
}

// Gives the direction the particle faces, stored in orientation_vector. While all three components
// hold the unset mark, it is derived from the quaternion as the third row of its rotation matrix:
// the identity (0, 0, 0, 1) gives (0, 0, 1). Once derived, the vector is kept, so a later change
// of the quaternion has no effect unless the mark is put back.
const CPointVector3& CParticlesLib::GetOrientationVector() {
    CPointVector3& v = orientation_vector;
    if (v.x == kUnsetOrientation && v.y == kUnsetOrientation && v.z == kUnsetOrientation) {
        const KYREL_QUATERNION& q = orientation_quaternion;
        v.x = 2.0f * q.x * q.z - 2.0f * q.y * q.w;
        v.y = 2.0f * q.y * q.z + 2.0f * q.x * q.w;
        v.z = 1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y;
        return v;
    }
    const float length = Length(v);
    // A zero vector has no direction to scale to and is returned as it is, avoiding a division by
    // zero.
    if (length > 0.0f) {
        v *= 1.0f / length;
    }
    return v;
}

void CParticlesLib::GetForwardVector(CPointVector3& out) const {
    Quenvaro::GetForwardVector(forward_axis, out);
}

// The parent is asked first: a type with a parent gives 1 even when the owner's interval_1 is
// nonzero.
int CParticlesLib::MaybeMagnet() {
    if (GetParentParticles() != nullptr) {
        return 1;
    }
    return owner_ != nullptr && owner_->interval_1 != 0.0f ? 2 : 0;
}

// Here the interval is asked first, and counts only when the owner is a template other than
// own_template. A type with a parent and a nonzero interval_1 therefore gives 2 for a foreign
// template and 1 for its own.
int CParticlesLib::MaybeEmitter(const CParticleSystemLib* own_template) {
    if (owner_ != own_template && owner_ != nullptr && owner_->interval_1 != 0.0f) {
        return 2;
    }
    return GetParentParticles() != nullptr ? 1 : 0;
}

void CParticlesLib::PrepareEmiter() {
    if (CEmiterTypeLib* shape = shape_holder->GetCurrent()) {
        shape->PrepareEmiterToCreateParticles();
    }
}

// Rebuilds just those tables whose curve reports a change. The pairs must be the ones made in
// BindTables, since the curve decides whether its table is rebuilt.
void CParticlesLib::CompilationParams() {
    const auto rebuild = [](CParamLib& curve, auto& table) {
        if (curve.NeedsRecompilation()) {
            table.Compilation();
        }
    };
    rebuild(size_over_life, size_table);
    rebuild(velocity_over_life, over_life_tables[0]);
    rebuild(weight_over_life, over_life_tables[1]);
    rebuild(spin_over_life, over_life_tables[2]);
    rebuild(angular_velocity_over_life, over_life_tables[3]);
    rebuild(motion_randomness_over_life, over_life_tables[4]);
    rebuild(visibility_over_life, visibility_table);
    rebuild(colour_over_life, colour_table);
    rebuild(trail_alpha, trail_alpha_table);
}

void CParticlesLib::InitTextures(CPictureManager* file_textures) {
    TextureUse use;
    use.image_pivot = image_pivot;
    // Uses the stored count, so CalculateMeshCount should have run for the current meshes and mode
    // beforehand.
    use.has_meshes = mesh_count != 0;
    use.particle_kind = type_mode;
    use.texture_repeat = surface.texture_repeat;
    use.textures = file_textures;
    material.InitTextures(use);
}

// Answers a pointer that is never null for a bad layer or frame: those get one shared empty
// texture, which lives as long as the program and must not be freed.
const KYREL_TEXTURE* CParticlesLib::GetTextureForSave(const CTrackMaterial* layer, int frame) {
    static const KYREL_TEXTURE kEmptyTexture{};
    const int group = material.FindGroup(layer);
    if (group < 0 || frame < 0 || frame >= material.GetFrameCount(group)) {
        return &kEmptyTexture;
    }
    return material.GetTexturePtr(group) + frame;
}

void CParticlesLib::CreateKeyArrayPath() {
    path = std::make_unique<CKeyArrayPosition>();
    path->is_path = true;
}

// Both loops use the result of CurveAt unchecked, so each index between the two ends of a range
// must name a curve that exists.
void CParticlesLib::CreateFromMesh(const CMeshListLib& mesh_list, const CMaterial& model_material) {
    for (int i = kFirstMeshOffCurve; i <= kLastMeshOffCurve; ++i) {
        CurveAt(i)->SetEnable(false);
    }
    for (int i = kFirstMeshOffLifeCurve; i <= kLastMeshOffLifeCurve; ++i) {
        CurveAt(i)->SetEnable(false);
    }
    meshes = mesh_list;
    if (mesh_list.IsIntoManager()) {
        meshes.id = mesh_list.id;
    }
    meshes.manager = mesh_list.manager;
    material.SetSingleMaterial(model_material);
}

void CParticlesLib::RefreshConstants() {
    RefreshFlags();
    // Cleared before the search, so a type that is not in its owner's list ends with no attached
    // children instead of old ones.
    attached_trail_children.clear();
    const int own = IndexInOwner();
    if (own >= 0) {
        attached_trail_children = std::move(owner_->GetAttachedTrailChildren()[static_cast<size_t>(own)]);
    }
}

// Starts from cleared flags and sets them in an order that matters: the quad and alignment choices
// below read the mesh and rotation flags set before them.
void CParticlesLib::RefreshFlags() {
    flags = ParticleTypeFlags{};
    if (type_mode == kModeParticles || type_mode == kModePath) {
        if (IsAlignToMotionEnabled()) {
            flags.align_to_motion_at_birth = alignment[0];
            // Alignment during flight needs alignment at birth here: switches {on, off} align once
            // at birth, and {off, on} do nothing. In the branch below the second switch decides
            // alone, so {off, on} does align.
            flags.align_to_motion = alignment[0] && alignment[1];
        } else {
            flags.align_to_motion = alignment[1];
        }
        flags.random_integer_angle = alignment[2];
    }
    flags.rotate_with_emitter = owner_ != nullptr && owner_->drawn_in_3d;
    flags.shape_3d = Is3d();
    // On a flat shape drawn_as_mesh stays false whatever mesh_count holds from an earlier
    // calculation.
    if (flags.shape_3d) {
        CalculateMeshCount();
        flags.drawn_as_mesh = mesh_count > 0;
    }
    flags.pivot = texture_pivot.x != 0 || texture_pivot.y != 0;
    flags.centre_position = !flags.pivot;
    const bool template_flat = owner_ != nullptr && owner_->flat_in_3d;
    if (!flags.drawn_as_mesh && flags.rotate_with_emitter) {
        (template_flat ? flags.flat_quad : flags.quad_3d) = true;
    }
    if (flags.align_to_motion) {
        if (!template_flat && flags.rotate_with_emitter) {
            flags.oriented_by_direction = true;
        } else {
            flags.flat_aligned = true;
        }
        flags.mesh_aligned = flags.drawn_as_mesh;
    }
}

// Applies to a type drawn in 3-D whose template is not itself 3-D, trails excepted; other types
// keep the flags from RefreshFlags. It reads flags.pivot, which that method sets.
void CParticlesLib::RefreshConstant_fast_position(int track_rotation_kind, const KYREL_QUATERNION& rotation) {
    if (owner_ == nullptr || !owner_->drawn_in_3d || owner_->Is3d(false) || type_mode == kModeTrail) {
        return;
    }
    flags.centre_position = false;
    flags.rotate_with_emitter = false;
    constexpr int kRotationKindsWithoutKeys = 2;
    if (orientation == kRecordOrientation && track_rotation_kind < kRotationKindsWithoutKeys && !flags.pivot) {
        // For a unit quaternion w is the cosine of half the angle, so this lets through turns of
        // less than about a tenth of a degree. A larger turn would move the positions, and the
        // centre shortcut stays off.
        flags.centre_position = rotation.w >= kNoTurn;
    }
}

}  // namespace Quenvaro
