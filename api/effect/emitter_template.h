#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "animation/curve_kinds.h"
#include "effect/particle_type.h"
#include "items/common_block.h"
#include "shapes/shape_holder.h"

namespace Quenvaro {

class CGraphics;

/// An emitter template: the stored description of one emitter of an effect, read once and shared by every
/// live emitter bound to it. It holds the emitter-level curves, the birth shape, the particle types in tree
/// order (each parent before its children), the clock (duration, creation rate, intervals, speed, frame rate,
/// interpolation, loop and random modes, seed) and the birth-direction settings.
///
/// Binders count themselves in `reference_count` and delete the template when their release takes it below 1.
class CParticleSystemLib : public CItem2 {
public:
    static constexpr uint32_t kCurrentVersion = 18;
    static constexpr uint32_t kSubVersion = 2;

    /// Stand in place of the angle step count when the loop mode (and the random mode) come first.
    static constexpr int32_t kLoopModeMarker = 0xFFFFFF;
    static constexpr int32_t kLoopAndRandomModeMarker = 0xFFFFFE;

    /// What happens at the end of the working interval.
    enum LoopMode : int {
        /// Creation stops and the emitter restarts.
        kLoopRestart = 0,
        /// The clock jumps back to interval 1.
        kLoopToInterval1 = 1,
        /// The clock holds at interval 2.
        kLoopHold = 2,
    };

    /// The emitter parameters by index (`GetParam`), in the order the compiled parameters take them.
    enum ParamIndex : int {
        /// The size curve of the current shape.
        kShapeSize = 0,
        kDirectionRange = 1,
        kStartAngleRange = 2,
        kColourTakeOver = 3,
        kColourTakeOverFactor = 4,
        kLifeFactor = 5,
        kNumberFactor = 6,
        kSizeFactor = 7,
        kVelocityFactor = 8,
        kWeightFactor = 9,
        kSpinFactor = 10,
        kAngularVelocityFactor = 11,
        kMotionRandomnessFactor = 12,
        kVisibilityFactor = 13,
        kParamCount = 14,
    };

    /// The orientation of every particle type in records that store it once for the template.
    static constexpr int kOldOrientationDefault = 4;

    CParticleSystemLib();
    CParticleSystemLib(const CParticleSystemLib&) = delete;
    /// An independent deep copy of `source`: every stored field, the curves, the shapes with their maps and
    /// trees, and every particle type with all its blocks. The reference count stays this template's.
    CParticleSystemLib& operator=(const CParticleSystemLib& source);
    ~CParticleSystemLib() override;

    /// Reads the template record; the record has no writing form, and a writing stream is left untouched.
    /// With `skip_bodies` (the item flag) only a flag per existing particle type is read in place of the
    /// types, and the picture list and video clip are left out.
    void Serialize(CKyrelStream& stream, bool skip_bodies) override;
    bool IsFolder() const override { return false; }
    bool IsParticleSystem() const override { return true; }
    int GetIcon() const override { return icon_index; }
    int GetIconOpened() const override { return icon_index == kIconNone ? kIconNone : icon_index + 1; }

    /// Every default, a fresh shape, no particle types.
    virtual void Clear();
    /// A new particle type of this template, inserted at `index` (-1 appends).
    virtual CParticlesLib* AddParticles(int index);
    /// Particle type `index`, or null.
    virtual CParticlesLib* GetParticles(int index);
    /// Emitter parameter `index` (`ParamIndex`), or null.
    virtual CParamLib* GetParam(int index);
    virtual void Restart() {}
    /// Per cent of the duration.
    virtual void SetInterval1(float percent) { interval_1 = percent; }
    virtual void SetInterval2(float percent) { interval_2 = percent; }

    int GetParticlesCount() const { return static_cast<int>(particle_types.size()); }
    /// Takes type `index` out of the array without deleting it, and hands it over.
    std::unique_ptr<CParticlesLib> DeleteParticlesButSaveIt(int index);
    void DeleteParticlesIndirect(int index);
    /// Deletes type `index` and, recursively, its descendants.
    void DeleteParticle(int index);
    /// The first type with `type_id`, or null; its index, or -1.
    CParticlesLib* GetParticlesID(uint32_t type_id);
    int GetParticlesIndexID(uint32_t type_id) const;
    bool HasChildrenParticles() const;

    /// The current shape is 3-D, or some type is born on a 3-D shape of its parent; with `marked`, also when
    /// the template is marked 3-D.
    bool Is3d(bool marked);
    void PrepareEmiter();
    /// Shows only `type` until `RestoreParticlesAfterChooseAlone`; the work context keeps the others meanwhile.
    void ChooseAloneParticlesTemporary(CParticlesLib* type);
    void RestoreParticlesAfterChooseAlone();
    /// Puts the types in tree order: each root, then its descendants depth-first, in array order among
    /// siblings. Types that no root reaches follow in their array order.
    void AntiErrorMoveParticles();
    /// Cuts every parent chain that loops: the type whose parent closes a loop gets no parent.
    void BreakParentLoops();
    /// Who has an attached trail below it: per type, whether a child attached to it is a trail or has such a
    /// child itself, at any depth. Worked out in one pass over the types, from the trails up.
    std::vector<bool> GetAttachedTrailBelow();
    /// Per type, in array order, the indices of its attached children that are trails or lead to one.
    std::vector<std::vector<int>> GetAttachedTrailChildren();
    /// The flags of a binding: drawn in 3-D, flat in a 3-D scene, and the types' derived flags.
    /// `has_parent_emitter` and `parent_is_3d` describe the emitter bound to.
    void RefreshConstants(bool has_parent_emitter, bool parent_is_3d);
    /// Fills this one-type template from a picture, text or model item.
    void InitFromGraphics(CGraphics& item);

    // Roles settled by guess; the one place each choice is made.
    /// A template marked 3-D accepts actions of plain 2-D effects.
    bool IsMarked3d() const { return target_exclusion; }
    /// The clip switch and scale come from the rectangle flag and the 2-D scale.
    bool IsClipped() const { return clip; }
    float GetScale() const { return start_scale_2d; }
    /// Whether every particle is drawn whatever the level of detail; nothing in the library asks.
    bool IsDrawAllParticlesAlways() const { return draw_all_particles_always; }

    int reference_count = 1;
    uint32_t colour = 0x808080;
    std::unique_ptr<CEmiterLib> shape_holder;
    /// The holder's current shape index, as last copied.
    int current_shape = -1;
    std::vector<std::unique_ptr<CParticlesLib>> particle_types;
    /// Milliseconds.
    uint32_t duration = 10000;
    /// Creation ticks per second.
    uint32_t creation_rate = 30;
    /// Per cent of the duration.
    float interval_1 = 0.0f;
    float interval_2 = 100.0f;
    bool at_end = true;
    float update_speed = 1.0f;
    bool draw_all_particles_always = false;
    /// Steps per second of interpolation mode.
    uint32_t frame_rate = 30;
    /// Stored; nothing reads it.
    bool spare_flag = false;
    /// The direction counts of the shape's births: even angle and elevation steps, 0 for random ones.
    int angle_step_count = 0;
    int elevation_step_count = 0;
    /// In quarter turns.
    std::array<float, 2> elevation_range{0.0f, 1.0f};
    std::array<float, 2> first_orientation_range{-1.0f, 1.0f};
    /// Degrees: a new particle's angle is drawn between them.
    std::array<float, 2> second_orientation_range{0.0f, 360.0f};
    bool directed = true;
    /// Particles outside the item's rectangle are not born.
    bool clip = false;
    float sub_step_factor = 1.0f;
    float particle_time_factor = 1.0f;
    /// All particles of a creation tick are born at once.
    bool batch = true;
    /// The particle sets keep no copy list of created particles.
    bool no_created_copy = true;
    int particle_limit = 5000;
    int fixed_seed = 0;
    bool position_mode = true;
    bool direction_mode = true;
    bool interpolation_mode = true;
    /// Copied into both modes of a leaf when its timeline is set up.
    bool position_and_direction_mode = false;
    /// Stored as the template's 3-D flag: actions aimed at 3-D effects leave it out.
    bool target_exclusion = false;
    int loop_mode = kLoopRestart;
    bool random_mode = false;

    // Emitter parameters 1 to 13.
    CParamIntervalLib direction_range;
    CParamIntervalLib start_angle_range;
    CParamLib colour_take_over;
    CParamLib colour_take_over_factor;
    CParamLib life_factor;
    CParamLib number_factor;
    CParamLib size_factor;
    CParamLib velocity_factor;
    CParamLib weight_factor;
    CParamLib spin_factor;
    CParamLib angular_velocity_factor;
    CParamLib motion_randomness_factor;
    CParamLib visibility_factor;

    // Derived per binding.
    bool drawn_in_3d = false;
    /// A 2-D template shown in a 3-D scene.
    bool flat_in_3d = false;

private:
    void ReadRecord(CKyrelStream& stream, bool skip_bodies);
    void ReadParticleTypes(CKyrelStream& stream, bool skip_bodies);

    /// While the walks over every type run (loop cutting, reordering, a binding's flags), no type changes its
    /// ID, so they look parents up in a table built once instead of searching the array per type; a template
    /// of many types whose parents name no type then costs a pass per walk, not a search per lookup.
    class IdIndexScope {
    public:
        explicit IdIndexScope(CParticleSystemLib& owner);
        IdIndexScope(const IdIndexScope&) = delete;
        IdIndexScope& operator=(const IdIndexScope&) = delete;
        ~IdIndexScope();

    private:
        CParticleSystemLib& owner_;
        std::unordered_map<uint32_t, int> index_;
        bool installed_ = false;
    };

    /// The first index of each type ID, while an `IdIndexScope` is open.
    const std::unordered_map<uint32_t, int>* id_index_ = nullptr;

    /// Each type's parent as an index, for types attached to it; -1 for the others.
    std::vector<int> AttachedParentIndices();

    /// The answer of `Is3d(false)` while a binding's flags are worked out: every type asks, and nothing that
    /// decides it changes meanwhile.
    int own_3d_answer_ = kOwn3dUnknown;
    static constexpr int kOwn3dUnknown = -1;

    // The types kept aside while one is shown alone, and where the one shown came from.
    std::vector<std::unique_ptr<CParticlesLib>> chosen_aside_;
    int chosen_index_ = 0;
};

}  // namespace Quenvaro
