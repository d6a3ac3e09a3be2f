#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/colour_life_table.h"
#include "animation/curve_kinds.h"
#include "animation/key_array.h"
#include "animation/life_table.h"
#include "effect/child_creation.h"
#include "foundation/kyrel_string.h"
#include "foundation/stream.h"
#include "foundation/vector.h"
#include "items/beam_trail_settings.h"
#include "items/collision_radius.h"
#include "items/events.h"
#include "items/tail_settings.h"
#include "items/user_variables.h"
#include "materials/material_link.h"
#include "models/colour_format.h"
#include "models/mesh_list.h"
#include "shapes/shape_holder.h"

namespace Quenvaro {

class CParticleSystemLib;
class CPictureManager;
class CTrackMaterial;

/// The flags a particle type derives from itself and its template each time the template is bound to an
/// emitter (`CParticleSystemLib::RefreshConstants`). They are named by what the particle code and the
/// renderer use them for.
struct ParticleTypeFlags {
    /// Particles take the direction of their motion when they are born.
    bool align_to_motion_at_birth = false;
    /// Particles keep turning towards their motion.
    bool align_to_motion = false;
    /// Particles start at a whole random angle between the type's two angle bounds.
    bool random_integer_angle = false;
    /// The type turns with its emitter: the template is drawn in 3-D.
    bool rotate_with_emitter = false;
    /// The 3-D switch: the shape that births the type is 3-D, which makes it a 3-D particle type.
    bool shape_3d = false;
    /// The type is drawn as meshes, turned in 3-D.
    bool drawn_as_mesh = false;
    /// The texture pivot moves the quads off their particles.
    bool pivot = false;
    /// Positions need no turn by the emitter.
    bool centre_position = false;
    /// Quads of a 2-D template shown flat in a 3-D scene.
    bool flat_quad = false;
    /// Quads of a 3-D template.
    bool quad_3d = false;
    /// Aligned quads in the plane of the emitter.
    bool flat_aligned = false;
    /// Aligned quads turned along their direction in 3-D.
    bool oriented_by_direction = false;
    /// Aligned meshes.
    bool mesh_aligned = false;
};

/// One kind of particle of an emitter template: how its particles are born, move, look and die. It holds the
/// particle curves and their per-life tables, the material link and mesh list that give it its look, a birth
/// shape of its own for the child types born on its particles, its parent type, orientation, tail, beam and
/// trail settings, user variables and events. Everything but the derived flags is fixed once read; the flags
/// change at every binding of the template.
class CParticlesLib {
public:
    static constexpr uint32_t kCurrentVersion = 26;
    static constexpr uint32_t kCurrentSubVersion = 1;

    /// What the particles are.
    enum TypeMode : int {
        kModeParticles = 0,
        kModePath = 1,
        kModeBeam = 2,
        kModeTrail = 3,
        kModeMeshBeam = 4,
    };

    /// The curves by their index (`GetParam`).
    enum CurveIndex : int {
        kColourOverLife = 0,
        kTrailAlpha = 1,
        kLife = 2,
        kNumber = 3,
        kSize = 4,
        kVelocity = 5,
        kWeight = 6,
        kSpin = 7,
        kAngularVelocity = 8,
        kMotionRandomness = 9,
        kVisibility = 10,
        kSizeOverLife = 11,
        kVelocityOverLife = 12,
        kWeightOverLife = 13,
        kSpinOverLife = 14,
        kAngularVelocityOverLife = 15,
        kMotionRandomnessOverLife = 16,
        kVisibilityOverLife = 17,
        /// The size curve of the own shape.
        kOwnShapeSize = 18,
        /// For a child type, the birth direction range and the start-angle range its parent's particles use.
        kDirectionRange = 19,
        kStartAngleRange = 20,
        kCurveCount = 21,
    };

    /// Orientation settings below this follow the particle's direction.
    static constexpr int kOrientationFollowsDirection = 4;
    static constexpr int kDefaultOrientation = 4;
    /// The orientation of a type read from a record that stores none.
    static constexpr int kRecordOrientation = 2;
    /// A component of the orientation vector before it is worked out.
    static constexpr float kUnsetOrientation = -32000.0f;
    static constexpr int kForwardAxisCount = 6;
    static constexpr int kDefaultForwardAxis = 1;
    /// The per-life table size beyond which a record makes no sense.
    static constexpr int kMaxLifeTableSize = 1000000;
    static constexpr int kDefaultParticleLimit = 5000;

    explicit CParticlesLib(CParticleSystemLib* owner);
    CParticlesLib(const CParticlesLib&) = delete;
    CParticlesLib& operator=(const CParticlesLib&) = delete;
    virtual ~CParticlesLib();

    /// Reads or writes the type's record. `names_only` matters when writing: the texture block then carries
    /// the pictures' names without their lists' records. `no_textures` leaves the texture block out. Reading
    /// links the type to the lists of the file being loaded (`CurrentRecordLoadContext`).
    virtual void Serialize(CKyrelStream& stream, bool names_only, bool no_textures);
    /// Curve `index` (`CurveIndex`); null above 20, and for 18 when the own holder has no current shape.
    virtual CParamLib* GetParam(int index);
    /// The host's view flag with `api`, else the editor's.
    virtual bool IsVisibledParticles(bool api) { return api ? host_visible : editor_visible; }
    /// The parent type, found by its ID among the owner's types on first use; null without one.
    virtual CParticlesLib* GetParentParticles();

    /// Makes this type an independent copy of `source`: every stored field, curve, block, the own shape and
    /// the path. The owner, the index and the derived flags stay this type's.
    void CopyFrom(const CParticlesLib& source);

    CParticleSystemLib* GetOwner() const { return owner_; }
    void SetOwner(CParticleSystemLib* owner) { owner_ = owner; }
    void SetVisibledParticles(bool value, bool api) { (api ? host_visible : editor_visible) = value; }
    /// Forgets the cached parent; the next `GetParentParticles` looks it up again.
    void ResetParentCache() { parent_ = nullptr; }

    // Family. The owner's types are walked at most as many steps as there are types, so that a parent chain
    // that loops ends all the same.
    bool HasChildren();
    int GetChildrenCount();
    /// The most parent steps from any of the owner's types up to this one; 0 when none descends from it.
    int GetChildrenLevel();
    /// The number of ancestors.
    int GetLevel();
    /// Child types whose particles are born together with each particle of this one.
    int GetChildrenForCreationCount();
    /// Rebuilds the list of child types born on this type's particles, and the parent-direction flag.
    void CreateChildrenForCreation();
    /// Some child attached to its parent is a trail, or has such a child itself, at any depth.
    bool HasChildrenAttachedTrail();

    // Look.
    /// Without a material; else whether the material's first picture list refers into a manager.
    bool IsIntoManager() const;
    /// The mesh list has an entry.
    bool Is3dParticle();
    /// The shape that births this type (its parent's own shape, else the template's) is 3-D.
    bool Is3d();
    /// The mesh list's entries when the type is drawn as particles or along a path and the template is 3-D of
    /// its own; else 0.
    void CalculateMeshCount();
    bool IsSpinEnabled() const { return type_mode < kModeBeam; }
    /// The particles face along their direction.
    bool IsOrientationDirectionCondition() const;
    bool IsAlignToMotionEnabled();
    bool IsRotatedMeshEnabled();
    /// The stored orientation vector, normalised; worked out from the orientation quaternion while unset.
    const CPointVector3& GetOrientationVector();
    void GetForwardVector(CPointVector3& out) const;
    /// 1 with a parent type; else 2 when the template's interval 1 is not 0; else 0.
    int MaybeMagnet();
    /// 2 when this type belongs to another template whose interval 1 is not 0; else 1 with a parent type, 0
    /// without.
    int MaybeEmitter(const CParticleSystemLib* own_template);

    /// Runs the own shape's preparation before it births particles.
    void PrepareEmiter();
    /// Rebuilds the per-life tables whose curves changed, each once its curve's countdown allows.
    void CompilationParams();
    /// Prepares the material link's texture records for this type; `file_textures` are the textures of the
    /// file the type is loaded from, in which shader textures are found (none for null).
    void InitTextures(CPictureManager* file_textures = nullptr);
    /// The frame records of group `group` of the material link, or null.
    KYREL_TEXTURE* GetTexturePtr(int group) { return material.GetTexturePtr(group); }
    /// Frame record `frame` of the group that belongs to `layer`; the empty default record when there is none.
    const KYREL_TEXTURE* GetTextureForSave(const CTrackMaterial* layer, int frame);
    /// A fresh path, marked as the one the particles follow; `ClearKeyArrayPath` drops it.
    void CreateKeyArrayPath();
    void ClearKeyArrayPath() { path.reset(); }
    /// Switches the motion and over-life curves off and takes a copy of the mesh list and material.
    void CreateFromMesh(const CMeshListLib& mesh_list, const CMaterial& model_material);

    /// The derived flags for a binding (`CParticleSystemLib::RefreshConstants`), and the attached-trail list.
    void RefreshConstants();
    /// The derived flags alone.
    void RefreshFlags();
    /// In a 2-D template drawn in 3-D, whether positions still need the emitter's turn: `track_rotation_kind`
    /// is the kind of rotation of the emitter's track, `rotation` the emitter's.
    void RefreshConstant_fast_position(int track_rotation_kind, const KYREL_QUATERNION& rotation);

    // Roles settled without a stored switch of their own, or by guess; the one place each choice is made.
    /// The orbit settings ride with the born-from-parent flag.
    bool IsOrbit() const { return orbit; }
    /// The ribbon texture's V scale is always applied, and meshes of a mesh beam are always flat.
    static constexpr bool HasRibbonVScale() { return true; }
    static constexpr bool IsFlatMesh() { return true; }
    float GetRibbonVScale() const { return surface.texture_repeat; }
    /// The spin seed and the seed offset are one stored int.
    int GetSpinSeed() const { return seed_offset; }
    /// Meshes use the particle's rotation exactly when the particles rotate with themselves.
    bool UsesParticleRotation() const { return rotate_with_particle; }
    bool IsSpinOff() const { return flags.flat_aligned; }
    bool IsKeepAngle() const { return flags.quad_3d; }
    bool IsDirectionFollowsParent() const { return parent_direction; }
    bool IsBirthChildren() const { return parent_direction; }
    /// Flags that serve under more than one name.
    bool IsAlignToMotion2d() const { return flags.flat_aligned; }
    bool IsDirectionSwitch() const { return flags.oriented_by_direction; }
    bool Is3dRotation() const { return flags.drawn_as_mesh; }
    bool HasMeshes() const { return flags.drawn_as_mesh; }
    /// The beams turn with their particles' direction.
    bool IsBeamDirection() const { return beam_config.follow_direction; }
    /// The three mesh integers are the 3-D pivot.
    std::array<int, 3> GetMeshIntegers() const { return {pivot_3d.x, pivot_3d.y, pivot_3d.z}; }

    // Stored fields, in the order the record stores them.
    uint32_t version = kCurrentVersion;
    /// 0 for records without the leading marker, which then carry no collision radius, events or 3-D pivot.
    uint32_t sub_version = kCurrentSubVersion;
    /// Position in the owner's array; set when a particle set is made for the type.
    int index = -1;
    CKyrelString name;
    /// Stored; the template's record sets it for each type when it carries only these flags.
    bool item_flag = true;
    /// How often the colour curve repeats over a life, and the number of life points of every per-life table.
    LifeTableSource life_tables;
    /// Stored, never used.
    bool spare_switch = false;
    std::array<bool, 3> colour_switches{};
    MESH_ANIMATION mesh_animation{false, false, 3.0f, 3.0f};
    /// When off, the mesh animation speed is its minimum.
    bool mesh_speed_range = false;
    /// The model frames of mesh particles; refers into the loading file's meshes.
    CMeshListLib meshes;
    CMaterialLink material;
    /// Align to motion and its two options, as stored.
    std::array<bool, 3> alignment{};
    /// The two particle orders the live emitter may walk the type in.
    std::array<bool, 2> order_flags{true, true};
    int random_angle_low = 0;
    int random_angle_high = 0;
    /// The quads' pivot in pixels, and the image pivot copied into every texture record.
    CKyrelPoint texture_pivot;
    CPointVector image_pivot;
    /// The type made from a picture, text or model item: its particle sets hold a single particle.
    bool single_particle = false;
    uint32_t id = 0;
    /// The parent type's ID; 0 for none.
    uint32_t parent_id = 0;
    /// The own shape's birth settings, as the template's for its shape.
    int own_angle_step_count = 0;
    bool own_directed = true;
    /// The limit of the type's particle set; 0 for none.
    int particle_limit = 0;
    bool born_from_parent = false;
    bool orbit = false;
    bool orbit_in_degrees = false;
    int orbit_axis = 1;
    /// Particles stay attached to their parent particle.
    bool has_parent = false;
    bool die_with_parent = false;
    /// What the parent-direction flag becomes for a type with a parent.
    bool parent_direction_setting = false;
    std::array<float, 2> own_elevation_range{0.0f, 1.0f};
    int own_elevation_step_count = 0;
    std::array<float, 2> first_orientation_range{-1.0f, 1.0f};
    /// Stored, never used.
    int spare_mode = 0;
    int spin_axis_mode = 1;
    int seed_offset = 0;
    /// 0 by particle, 1 towards the camera's up, other values perpendicular to the camera; a value other than 0
    /// keeps meshes from turning.
    int mesh_facing_mode = 0;
    /// The motion randomness swings regularly instead of drawing its offset.
    bool regular_swing = false;
    /// The particles turn with a rotated emitter.
    bool turns_with_emitter = false;
    int orientation = kDefaultOrientation;
    KYREL_QUATERNION orientation_quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    /// Not stored: worked out from the quaternion on first use (`GetOrientationVector`).
    CPointVector3 orientation_vector{kUnsetOrientation, kUnsetOrientation, kUnsetOrientation};
    KYREL_TAIL_EX tail;
    CMetaList variables;
    PHYSIC_RADIUS collision_radius;
    CEventList events;
    /// The offset meshes turn about; its three values are also the three mesh integers.
    PIVOT_3D pivot_3d;
    int type_mode = kModeParticles;
    BEAM_PROPERTIES beam;
    /// What a particle does at the end of its path: 0 dies, 1 stays, 2 loops, 3 goes on.
    int path_end_mode = 0;
    bool path_follows_direction = false;
    /// The path particles follow in path mode; null without one.
    std::unique_ptr<CKeyArrayPosition> path;
    TB_PROPERTIES surface;
    TRAILS_PROPERTIES trail;
    BEAM_CONFIG beam_config;
    /// Stored, never used.
    int spare_int = 5;
    MESH_FORMAT_COLOR_LIST colour_formats;
    std::array<float, 2> second_orientation_range{0.0f, 360.0f};
    /// Stored, never used.
    int spare_axis = 0;
    /// Index into `forward_axis_array`.
    int forward_axis = kDefaultForwardAxis;
    bool weight_before_frame = true;
    bool rotate_with_particle = true;
    CPointVector3 birth_offset;
    float swing_divisor = 1.5f;
    /// 0 continuous, 1 by time, 2 by distance.
    int motion_randomness_mode = 0;
    float hold_time = 0.5f;
    float pause_time = 0.0f;
    float hold_distance = 35.0f;
    float pause_distance = 0.0f;

    // Curves.
    CParamLib colour_over_life;
    CParamLib trail_alpha;
    CParamMinMax life;
    CParamMinMax number;
    CParamMinMax size;
    CParamMinMax velocity;
    CParamMinMax weight;
    CParamMinMax spin;
    CParamMinMax angular_velocity;
    CParamIntervalLib motion_randomness;
    CParamIntervalLib visibility;
    CParamNCoefLib size_over_life;
    CParamCoefLib velocity_over_life;
    CParamCoefLib weight_over_life;
    CParamCoefLib spin_over_life;
    CParamCoefLib angular_velocity_over_life;
    CParamLib motion_randomness_over_life;
    CParamLib visibility_over_life;
    CParamIntervalLib direction_range;
    CParamIntervalLib start_angle_range;

    /// The shape that births this type's children.
    std::unique_ptr<CEmiterLib> shape_holder;
    int own_current_shape = -1;

    // Per-life tables, bound to their curves.
    CCompilatorArrayColor colour_table;
    CCompilatorArraySize size_table;
    /// Velocity, weight, spin, angular velocity and motion randomness over life.
    std::array<CCompilatorArray, 5> over_life_tables;
    CCompilatorArrayVisible visibility_table;
    CCompilatorArrayTrailAlpha trail_alpha_table;

    // Derived.
    int mesh_count = 0;
    bool editor_visible = true;
    bool host_visible = true;
    ParticleTypeFlags flags;
    /// Set from the parent-direction setting for a type with a parent: children follow the parent's direction.
    bool parent_direction = false;
    std::vector<PARTICLES_CHILD_FOR_CREATION> children_for_creation;
    /// Indices of the child types attached to this one that draw trails.
    std::vector<int> attached_trail_children;

private:
    void BindTables();
    CParamLib* CurveAt(int index);
    /// Where this type stands in its owner's array; -1 outside it.
    int IndexInOwner() const;

    // The record, by direction and part.
    void ReadRecord(CKyrelStream& stream, bool no_textures);
    void ReadHeadAndLook(CKyrelStream& stream, bool no_textures);
    void ReadMainBlock(CKyrelStream& stream);
    /// The fields of the main block that a record may lack, at the values such a record gives them.
    void ResetMainBlockDefaults();
    void ReadTextureBlock(CKyrelStream& stream);
    void ReadCurves(CKyrelStream& stream, bool no_textures);
    void WriteRecord(CKyrelStream& stream, bool names_only, bool no_textures);
    void WriteTextureBlock(CKyrelStream& stream, bool names_only);

    CParticleSystemLib* owner_;
    CParticlesLib* parent_ = nullptr;
};

/// The forward axes of paths and meshes, by index.
inline constexpr std::array<CPointVector3, CParticlesLib::kForwardAxisCount> forward_axis_array{{
    {1.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 1.0f},
    {-1.0f, 0.0f, 0.0f},
    {0.0f, -1.0f, 0.0f},
    {0.0f, 0.0f, -1.0f},
}};

/// Axis `index` of the table; an index outside it counts as the default axis.
void GetForwardVector(int index, CPointVector3& out);

}  // namespace Quenvaro
