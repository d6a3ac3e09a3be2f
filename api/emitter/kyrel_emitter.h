#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/timeline.h"
#include "animation/track.h"
#include "emitter/emitter_mesh_beams.h"
#include "emitter/library_camera.h"
#include "foundation/kyrel_string.h"
#include "foundation/vector.h"
#include "items/largest_box.h"
#include "items/orbit_camera.h"
#include "items/user_variables.h"
#include "particles/compiled_params.h"
#include "particles/render_locker.h"
#include "particles/render_position.h"
#include "resources/picture_list.h"

namespace Quenvaro {

class CDimension;
class CDimensionSystem;
class CFolder;
class CGraphics;
class CItem2;
class CKyrelFile;
class CLODs;
class CMaterialLink;
struct CMixer;
class CParticleSystemLib;
class CParticlesLib;
class CPhysicBase;
class Filer;
class CRenderChanges;
class EmitterAT;
class FolderAT;
struct LOD_DATA;
struct TAIL;

/// The file being loaded, through which the readers of item records find its lists; null at all other
/// times. It stays set for the whole of a top-level load, nested loads included.
extern CKyrelFile* current_kyrel_file;
/// Whether the header of the file being loaded lists a static atlas.
extern bool loading_static_atlas;

/// Finds the slot of camera `camera_id` of the file `file_id` among the registered cameras: the slot (at
/// least 1), or 0 for none. The camera registry sits above the emitter and installs itself here; without
/// it no camera is found.
using CameraSlotFinder = int (*)(unsigned int file_id, uint32_t camera_id);
extern CameraSlotFinder camera_slot_finder;
/// Fills `view` with what camera `slot` shows at `seconds`, and tells whether the camera takes the emitter's
/// background size as its viewport; false when there is no such camera. Installed like the finder.
using CameraViewProvider = bool (*)(int slot, KYREL_VIEW* view, double seconds, bool& background_size);
extern CameraViewProvider camera_view_provider;

/// The animated placement of an emitter.
struct KEYS_DATA {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float scale = 1.0f;
    /// The opacity factor from the emitter's own track.
    float opacity = 1.0f;
    /// The 2D direction, degrees.
    float angle = 0.0f;
    KYREL_QUATERNION direction{0.0f, 0.0f, 0.0f, 1.0f};
};

/// A value a merged shader program reads that the host supplies, as `GetNextUniform` hands it out.
struct EmitterUniform {
    /// No diagram constant.
    static constexpr int kNoDiagram = -1;

    KYREL_UNIFORM record{};
    /// For a diagram constant, its entry in the emitter's diagram list: the record hands out that entry's
    /// value by address, wherever the list now keeps it.
    int diagram = kNoDiagram;
    /// For a frame rectangle, the link and texture group whose first frame gives the rectangle: the record
    /// hands out that frame's left, top, right and bottom, as the link holds them now.
    CMaterialLink* frame_link = nullptr;
    int frame_group = -1;
};

/// A diagram constant registered for the shaders: the value of a user variable of a leaf, evaluated anew
/// whenever the time has moved.
struct DiagramConstant {
    int variable_index = 0;
    /// The leaf among the emitters; outside them, the emitter itself.
    int child_index = 0;
    float value = 0.0f;
};

/// An obstacle or wind the emitter drives, with the number of its uses by the emitter's particle sets.
struct PhysicControl {
    CPhysicBase* object = nullptr;
    int references = 0;
};

/// The live instance of one entry of an effect file: what a host handle stands for. A leaf is bound to one
/// emitter template, whose particle types it simulates; a compound (a folder, or an entry with attached
/// entries) owns child emitters and no template.
///
/// Throughout, *the emitters of X* are X itself for a leaf, else X's children in order; *the first leaf of X*
/// is X, or its first child descended through first children to a leaf. A compound without children has no
/// first leaf: every operation then answers its neutral value.
class CKyrelEmitter : public KEYS_DATA {
public:
    /// What an emitter was made from (`GetEmitterTypeAdditional`).
    enum Kind : int {
        kCompoundOfAttached = 0,
        kParticleEmitter = 1,
        kPicture = 2,
        kText = 3,
        kModel = 4,
    };

    /// Result codes.
    static constexpr int kDone = -1;
    static constexpr int kFailed = -2;

    CKyrelEmitter();
    CKyrelEmitter(const CKyrelEmitter&) = delete;
    CKyrelEmitter& operator=(const CKyrelEmitter&) = delete;
    virtual ~CKyrelEmitter();

    // Lifecycle.
    virtual void Clear();
    virtual bool IsEditor() const { return false; }
    /// Drops the template reference (deleting the template when it was the last) and forgets it.
    virtual void DestroyParticleSystem();
    void DestroyParticleSystemIndirect();
    /// Asks for a start from the beginning at the next update. The answer carries no meaning.
    virtual double RestartEmitter();
    /// Binds a leaf to a template; null does nothing.
    virtual void SetParticleSystem(CParticleSystemLib* system);
    /// Run by the next update of a restarting emitter.
    virtual void Restart();
    virtual void Restart2();

    // Building and loading.
    /// Makes a live emitter of `path` in `file`: -1 when something was built, -2 otherwise.
    int Load(CKyrelFile* file, const char* path, bool as_child);
    /// Builds from one index entry of an open file: -1, or -2 when the file has no open stream, the record
    /// is damaged or the entry's kind is unknown.
    int LoadObject(CKyrelFile* file, EmitterAT* entry, bool as_child);
    /// Builds a leaf from a picture, text or model item; answers the new template's material link.
    CMaterialLink* CreateFromGraphics(CGraphics* item);
    void InitTimeline(CTimeline* target, CItem2* item);
    /// Replaces the own track with a copy of `source` on the own timeline.
    void CopyTrack(const CTrack* source);

    // Tree.
    int GetEmitterCount() const;
    /// Child `index`, or this emitter for an index outside the children.
    CKyrelEmitter* GetEmitter(int index);
    /// The first leaf, or null for a compound without one.
    CKyrelEmitter* GetFirstLeaf();
    /// The first leaf's template, or null.
    CParticleSystemLib* GetParticleSystem();
    CDimensionSystem* GetDimensionSystem() { return particle_sets.get(); }
    CCompiSystem* GetCompiSystem() { return current_compiled; }
    int GetEmitterTypeAdditional() const { return kind; }
    bool IsLeaf() const { return particle_system != nullptr; }
    bool Is3d() const { return is_3d; }
    /// The compound at the top of the tree: the parent, or this emitter.
    CKyrelEmitter* GetRoot() { return parent != nullptr ? parent : this; }
    CKyrelEmitter* AddEmitter(CParticleSystemLib* system);
    CKyrelEmitter* AddEmitter(CKyrelEmitter* child);
    void AddFolder(CFolder* folder);
    bool IsEmitter() const { return particle_system != nullptr || !children.empty(); }

    // Duplication.
    void Duplicate(CKyrelEmitter* source);
    void Duplicate2(CKyrelEmitter* source);

    // Restart, stop and interrupt.
    void CreateMagnetEvent();
    void Stop();
    void Interrupt(bool interrupt);
    /// Sets the time only, of this emitter and of each of its emitters.
    void SetPosition(double ms);
    void CopyAnimatePosition(CKyrelEmitter* source);
    void CopyAnimatePosition2(CKyrelEmitter* source);
    void ClearPhysicControl();

    // Durations and intervals, in ms.
    double GetDuration();
    double GetInterval2();
    double GetStartTime();
    double GetDurationTime();
    void SetInterval1(double ms);
    void SetInterval2(double ms);
    bool InInterval2();
    bool InInterval();
    double GetDurationOfEmitter();
    /// Per cent.
    double GetMinInterval();
    double GetMaxInterval();

    // Modes.
    void SetInterpolationMode(bool on);
    bool IsInterpolationMode();
    bool GetEmitterPositionMode();
    bool GetEmitterDirectionMode();
    void SetEmitterPositionMode(bool on);
    void SetEmitterDirectionMode(bool on);
    void SetUpdateTemp(float speed);
    double GetUpdateFPS();
    void SetUserTintData();
    void ResetVisibleFrameCount();
    void RefreshConstants();
    void PrepareEmitter();
    void SetSortingMode(int mode);
    int GetSortingMode() const { return sorting_mode; }

    // Accessors of the template; each answers a neutral value without one.
    void GetEmitterPosition(int& x_out, int& y_out);
    void SetEmitterPosition(int x_in, int y_in);
    uint32_t GetBackgroundColor();
    const Filer* GetBackgroundImage();
    float GetBackgroundImageScale();
    void GetBackgroundImagePosition(int& x_out, int& y_out);
    int GetEmitterType();
    int GetEmitterType(int type);
    int GetVariableCount();
    bool GetVariable(int index, KYREL_VARIABLE* out);
    int GetParticlesVariableCount();
    bool GetParticlesVariable(int index, KYREL_VARIABLE* out);
    bool GetView(KYREL_VIEW* out);
    /// Particle types of the template; 0 for a compound, which has none of its own.
    int GetCount();

    // Particle sets and compiled parameters.
    int GetMaxParticleCount(int type);
    int GetOrderData(CParticlesLib* type);
    CFastCompilatorMinMax* GetFastParamMinMax(int type, int param);
    AdditionFactor* GetEmitterAdditionData(int type, bool second);
    AdditionFactor* GetDirectionAdditionData(int type);
    void SetFactorLife(float value);
    float GetFactorLife();
    void SetAdditionLife(float value);
    float GetAdditionLife();
    void SetFactorNumber(float value);
    float GetFactorNumber();
    void SetAdditionNumber(float value);
    float GetAdditionNumber();
    void SetFactorSize(float value);
    float GetFactorSize();
    void SetAdditionSize(float value);
    float GetAdditionSize();
    void SetFactorVelocity(float value);
    float GetFactorVelocity();
    void SetAdditionVelocity(float value);
    float GetAdditionVelocity();
    void SetFactorWeight(float value);
    float GetFactorWeight();
    void SetAdditionWeight(float value);
    float GetAdditionWeight();
    void SetFactorSpin(float value);
    float GetFactorSpin();
    void SetAdditionSpin(float value);
    float GetAdditionSpin();
    void SetFactorAngularVelocity(float value);
    float GetFactorAngularVelocity();
    void SetAdditionAngularVelocity(float value);
    float GetAdditionAngularVelocity();
    void SetFactorMotionRand(float value);
    float GetFactorMotionRand();
    void SetAdditionMotionRand(float value);
    float GetAdditionMotionRand();
    void SetFactorVisibility(float value);
    float GetFactorVisibility();
    void SetAdditionVisibility(float value);
    float GetAdditionVisibility();

    // ---- clock, update and placement --------------------------------------------------------------------
    // Declared here, defined in the clock, update, placement and render-placement files.
    /// The longest time a step or a jump counts, in ms: beyond it a host's clock has surely gone wrong.
    static constexpr double kLongestTime = 1e9;

    /// One step of a leaf by `dt` ms of host time: -1 as a rule; -2 without a template, for a picture, text
    /// or model emitter of no duration or past its end, and for an interrupted emitter with no particle left.
    int Update(double dt);
    /// One host frame of `dt` ms: empties the event queue and updates the emitters of this one. False once
    /// every one of them has finished in this call.
    bool UpdateInterpolation(double dt);
    /// Updates one emitter: by the host's time, or in interpolation mode in fixed steps kept one ahead of it.
    int UpdateInterpolation2(double dt);
    /// The fixed-step clock of interpolation mode starts again at the next update.
    void RestartInterpolation();
    /// Places the emitter from its own track at its time.
    void CalculateProperties();
    /// Jumps a leaf to `ms`; a start that was pending is made first.
    void SetUpdatePosition2(double ms);
    bool IsRestart();
    /// Of the emitter with the smallest fixed step: its update speed (1 without template) and its step in ms
    /// (0 without template).
    float GetUpdateTemp();
    double GetUpdateTime();
    CKyrelEmitter* GetMinUpdateTimeEmitter();
    /// The time on the host's scale: the interpolated time of a leaf in interpolation mode.
    double GetPositionUni();
    /// The time since the first call, which answers 0.
    double GetExportPosition();
    /// The interpolation rings take the live particles.
    void CopyParticlesToInterpolation();
    /// Every particle of a leaf is gone at once.
    void ClearParticleCount();

    void SetBirthGlobal();
    void SetBirthPlace(const KYREL_LIMITER* new_limiter);
    float GetScale() const { return scale; }
    void SetScale(float new_scale);
    void SetEmitterPosition(float new_x, float new_y);
    void SetEmitterPosition(float new_x, float new_y, float new_z);
    void SetEmitterDirection(float new_angle);
    /// A direction of length 0 is ignored.
    void SetEmitterDirection(const KYREL_QUATERNION* new_direction);
    void MoveEmitterParticles(float dx, float dy);
    void MoveEmitterParticles(float dx, float dy, float dz);
    void RotateEmitterParticles(float delta_angle);
    void RotateEmitterParticles(const KYREL_QUATERNION* change);
    void MoveParticle(float dx, float dy);
    void MoveParticle(float dx, float dy, float dz);
    void RotateParticle(float delta_angle);
    void RotateParticle(const KYREL_QUATERNION* change);
    /// The emitter's place in the world, through its parent.
    void GetEmitterPositionAbsolute(CPointVector3* out);
    CTrack* GetTrack() { return own_track.get(); }
    CTimeline* GetTimelineOfEmitter() { return &timeline; }

    void RefreshRenderPosition();
    void RefreshRenderOrientation();
    void RefreshCamera();
    /// Whether the root's copy of the library camera is behind it.
    bool IsCameraBehind();
    void SetStateRefreshRenderPosition();
    void CreateMixer();
    int GetMixLevelCount();
    int GetMixLevelCount(int level);
    CDimension* GetMixLevelDimension(int level, int index);
    /// The sorting mode an emitter starts with: the template's (for a compound, the item's), as this
    /// emitter can use it.
    int GetSortingDefault(CItem2* item);

    /// One mixer per mix level in the mixed sorting modes; the particle sets of a level point into it.
    std::vector<CMixer> mixer_levels;

private:
    /// What the creation of one update shares between its particle types.
    struct CreationRun {
        /// One creation tick in per cent; 0 when there are none.
        float tick = 0.0f;
        /// The creation position at the start of the update.
        float start = 0.0f;
        double effective = 0.0;
        double percent_step = 0.0;
        float step_seconds = 0.0f;
        bool first_of_update = true;
        /// The type locked while it was born, or -1.
        int locked_type = -1;
    };

    void StartFromBeginning();
    bool HasIntervalLongerThan(double ms);
    void ServeBoundingBoxCountdown();
    void EndUpdate(float real_percent);
    int UpdateGraphics(double step_ms);
    void ShowGraphicsFrame(CDimension& set, CParticlesLib& type, int frames, double shown_for);
    void PlaceFrom3dKeys(const CPointVector3& key_position, const KYREL_QUATERNION& key_direction);
    int StepAndCreate(double step_ms, double percent_step, float step_seconds, bool running);
    int StepSet(int index, unsigned int ms, float seconds, float sub_steps, bool release, bool exchange_after_last);
    void CreateForType(int index, CParticlesLib* parent_type, CDimension& set, CreationRun& run);
    bool CreateTick(class CEmiterTypeLib& shape, CDimension& set, int count, float at, double span, double span_percent,
                    float span_seconds, const CreationRun& run);
    int UpdateFixedSteps(double dt);
    void BindRenderPositions();
    void MakeRenderPosition(size_t slot);
    void FillFrame();
    void FillPlacement(struct EmitterFrame& frame);
    uint32_t ParticleTint() const;
    static double ClampedTime(double ms);
    /// The frames per second of interpolation mode; a rate of 0 counts as 30.
    static double FrameRateOf(const CParticleSystemLib& system);

public:
    // ---- end of clock, update and placement ---------------------------------------------------------------

    // ---- render lock --------------------------------------------------------------------------------------
    // Declared here, defined in the render-lock file.
    /// Locks particle type `type` into `locker` (null: the emitter's own) for a walk, refreshing placement and
    /// orientation first when they are stale: -1, or -2 for a type outside the template's (none for a
    /// folder).
    int BeginRender(int type, RENDER_LOCKER* locker);
    /// Ends the lock: -1, or -2 when the emitter is not locked.
    int EndRender(int type);
    /// The template's scale (of the first leaf for a compound), times the parent's scale when attached; the
    /// emitter's own scale without a template.
    float GetEmitterScaleAbsolute();
    /// The camera record: the root's, which the emitters of a compound share.
    CAMERA_DATA* GetCamera() { return &GetRoot()->camera_copy; }
    CRenderChanges* GetRenderChanges(bool second) const {
        return second ? render_changes_post.get() : render_changes.get();
    }
    /// What `RENDER_POSITION::Calculate` reads of the emitter and its parent.
    RENDER_PLACEMENT GetRenderPlacement();
    bool IsLocked() const { return locked; }
    /// Set between `BeginRender` and `EndRender`.
    bool locked = false;
    /// The record walks hand out while a type is locked, and the one that was in use before the lock.
    KYREL_PARTICLE iteration_record{};
    KYREL_PARTICLE* saved_iteration = nullptr;
    // ---- end of render lock -------------------------------------------------------------------------------

    // ---- render programs ----------------------------------------------------------------------------------
    /// What the emitter needs of render programs, which live in the render layer above it; filled in by
    /// `InstallRenderPrograms()` when the library starts. Without it no program is made or built.
    struct RenderProgramHooks {
        /// A new, empty program drawing the ordinary (or, with `second`, the post-effect) passes.
        std::shared_ptr<CRenderChanges> (*make)(bool second) = nullptr;
        /// Clears `program` and builds it for `emitter`.
        void (*build)(CRenderChanges& program, CKyrelEmitter& emitter) = nullptr;
        bool (*is_built)(const CRenderChanges& program) = nullptr;
        /// Page `atlas` was deleted: the program's bindings above it move down.
        void (*delete_atlas)(CRenderChanges& program, int atlas) = nullptr;
    };
    static RenderProgramHooks render_program_hooks;

    /// Makes the emitter's (and each child's) two programs, empty, where there are none yet, so that
    /// duplicates made afterwards share them.
    void MakeRenderPrograms();
    /// Builds the standard program of the emitter and of each child, where it is not built yet.
    void CreateRenderChanges();
    /// Builds the emitter's own standard program when it is not built yet.
    void CreateRenderChanges2();
    /// Clears and rebuilds, in place, the programs of the emitter and each child that are built, so that the
    /// duplicates sharing them follow (after an atlas build moved their frames).
    void RebuildRenderChanges();
    /// Page `atlas` was deleted: lowers the pages above it in both programs of the emitter and each child
    /// and in the texture records of their particle types. For emitters that share programs or templates use
    /// `DeleteAtlasOnce`.
    void DeleteAtlas(int atlas);
    /// Lowers the pages above `atlas` once in every distinct program and every distinct material link of
    /// `emitters` and their children, however many emitters share them.
    static void DeleteAtlasOnce(const std::vector<CKyrelEmitter*>& emitters, int atlas);
    /// Puts `program` in place of the standard (or, with `post`, the post-effect) program; the emitter does
    /// not own it then.
    void SetRenderChangesIndirect(bool post, CRenderChanges* program);
    /// Whether the standard or the post-effect program is built.
    bool IsStandardRender() const;
    bool IsPosteffectRender() const;
    // ---- end of render programs ---------------------------------------------------------------------------

    // ---- textures and render arrays -----------------------------------------------------------------------
    // Declared here, defined in the textures file; `PrepareVertexBuffer` is render preparation's and is
    // defined there.
    /// Gathers the particles of this emitter's tree with its first (`second` false) or second render program
    /// and lays out the arrays for them into `start`; with nothing gathered only the counts are zeroed.
    void PrepareVertexBuffer(KYREL_RENDERING_START* start, bool second, int alignment, int extra_position_floats,
                             int maximal_arrays, int colour_order, bool four_byte_indices);
    // The texture members read the particle type of the current locker.
    /// Frame `frame` of texture layer `layer` of the type's material: -1, or -2 without a template, a
    /// locked type, the layer or the frame.
    int GetTexture(int layer, int frame, KYREL_TEXTURE* out);
    /// Frames of texture layer `layer`; 0 without a template or a locked type.
    int GetTextureCount(int layer);
    /// The atlas page of frame `frame` of texture group `texture`; 0 without one.
    unsigned int GetTextureID(int texture, int frame);
    void SetTextureID(unsigned int id, int texture, int frame);
    int GetTextureFrame() { return 0; }

    /// Makes every preparation that drew this emitter, an emitter of its tree or one it belongs to void:
    /// called when its particle sets are dropped or replaced (stop, restore from a saved state) and when its
    /// render program is rebuilt. Unloading needs no call: a preparation finds its emitter by handle.
    void InvalidateRenderPreparation();
    void InvalidateRenderPreparationOfTree();
    /// Changes at every `InvalidateRenderPreparation` and differs between any two emitters, so that an emitter
    /// loaded under a handle used before is not taken for the one a preparation drew.
    uint64_t render_generation = NextRenderGeneration();
    /// A value no emitter or render program has had before.
    static uint64_t NextRenderGeneration();
    /// Counts the locks of particle types (`BeginRender`): a lock taken after the first portion of a
    /// preparation has been handed out ends its portions.
    static inline uint64_t render_lock_stamp = 0;
    // ---- end of textures and render arrays ----------------------------------------------------------------

    // ---- physics controls and magnet links -----------------------------------------------------------------
    /// Registers one more use of `object` by this emitter's particle sets, so that the emitter's time drives
    /// it. The first use appends it to the emitter's list.
    void AddPhysicControl(CPhysicBase* object);
    /// Drops one use of `object`: true when that was its last use here and its record went, false otherwise
    /// (also when the emitter does not hold it).
    bool DeletePhysicControl(CPhysicBase* object);
    /// The uses of `object` this emitter holds; 0 when it holds none.
    int GetPhysicControlReferences(const CPhysicBase* object) const;
    /// Hands this emitter to every physics object it drives, at the start of each update.
    void DrivePhysicControls();
    /// Releases, in every registered emitter with particle sets, every magnet whose source is the emitter with
    /// `handle`. The interface calls it with the emitter's own handle as it unloads it; nothing happens while
    /// no magnet follows this emitter.
    void DetachMagnetLink(int handle);
    /// Builds the events and actions of every particle set of every emitter of this one again, both passes (a
    /// state load calls it, since the particle stream does not carry them).
    void RebuildParticleEvents();
    /// Writes into the particle sets' frame what the event passes read of the emitter: handle, kind and the
    /// 3-D flags.
    void PrepareEventFrame();
    /// Visits every emitter of the host's registry; the interface installs it with its registry. Without it
    /// magnet links reach no emitter but this one.
    using RegisteredEmitterVisitor = void (*)(CKyrelEmitter& emitter, void* context);
    static inline void (*visit_registered_emitters)(RegisteredEmitterVisitor visit, void* context) = nullptr;
    /// The top emitter's 3-D flag at this leaf's first binding (1 or 0; -1 before it): the file's events of
    /// the particle sets are installed by it for the leaf's whole life, and a duplicate takes it over.
    int events_3d = -1;
    // ---- end of physics controls and magnet links ----------------------------------------------------------

    // ---- bounding box --------------------------------------------------------------------------------------
    // Declared here, defined in the bounding-box file; the geometry is measured by render preparation, which
    // installs `bounding_box_hooks`.
    /// Recalculates the box every `period` update steps, starting at the next one; 0 (or less) stops that and
    /// zeroes the box.
    void SetBBoxPeriod(int period);
    /// The period last set (0 when none).
    int GetBBoxPeriod() const { return bbox_period; }
    /// Copies the box, in the library's axes; true when it encloses something drawn.
    bool GetBBox(KYREL_BBOX* out) const;
    /// Measures the box now: of the particles this emitter draws, or a compound's active children draw.
    void CalculateBBox();
    /// One update step of the period: counts down, or recalculates when due. True when it recalculated.
    bool BBoxPeriod();
    /// What the emitter needs of render preparation to measure its box.
    struct BoundingBoxHooks {
        /// Fills `box` with the extent of every vertex `emitter` draws, in the library's axes, its camera
        /// already refreshed; false when nothing is drawn (the box is then untouched).
        bool (*measure)(CKyrelEmitter& emitter, KYREL_BBOX& box) = nullptr;
    };
    static BoundingBoxHooks bounding_box_hooks;
    // ---- end of bounding box -------------------------------------------------------------------------------

    // ---- merge lists ---------------------------------------------------------------------------------------
    /// Hands out the next uniform the merged programs of the emitter read: -1 (`kDone`); -2 (`kFailed`) at
    /// the end of the list, which starts the next round from the first record.
    int GetNextUniform(KYREL_UNIFORM* out);
    /// Acts on the record handed out last: a negative `value` removes it, any other stores `value` and `data`
    /// as the host's own. -1, or -2 when no record was handed out.
    int SetUniformData(int value, void* data);
    /// Evaluates every diagram constant anew once the emitter's time has moved since the last evaluation.
    void RecalcDiagramConst();
    /// Empties both lists; the next evaluation then takes place whatever the time.
    void ClearMergeLists();
    /// Points the data of every diagram constant and frame rectangle at its value, where it is kept now.
    void BindUniformAddresses();
    // ---- end of merge lists --------------------------------------------------------------------------------

    // ---- snapshot ----
    /// Puts a copy of the particle sets of this leaf into `target`; nothing for an emitter without sets.
    void CopyDimensionSystemTo(CDimensionSystem* target);
    /// Takes the particles of `source`, a copy made from an emitter of the same effect entry (which may be gone
    /// since), into the sets of this leaf, and starts the fixed-step clock of interpolation mode again. False,
    /// with nothing changed, for an emitter without sets or a copy of another number of particle types; false,
    /// with the sets left empty, for particles these sets cannot hold.
    bool CopyDimensionSystemFrom(CDimensionSystem* source);
    // ---- end of snapshot ----

    // ---- keys ----
    // Declared here, defined in the keys file: the own track's keys as the host sees them, and the small
    // services of the interface that no other part of the library calls.
    /// The kinds of key the host edits; each is one channel of the own track.
    enum KeyKind : int {
        kKeyKindPosition = 0,
        kKeyKindScale = 1,
        kKeyKindRotation = 2,
        kKeyKindOpacity = 3,
        kKeyKindCount = 4,
    };
    /// How positions cross the interface: `in` turns the host's axes into the library's, `out` turns them
    /// back. The interface knows the host's convention; the emitter does not.
    struct HostAxes {
        void (*in)(KYREL_POSITION*) = nullptr;
        void (*out)(KYREL_POSITION*) = nullptr;
    };
    /// The own track's channel of `kind`; null for a kind outside the four and without a track.
    KEY_ARRAY* GetKeyArray_ForAPI(int kind);
    /// A new key of `kind` made from the host's record, its time a frame of the own timeline; null when the
    /// kind has no channel or there is no record.
    std::unique_ptr<CKey> GetKeyFrom_KYREL_KEY_ForAPI(int kind, const KYREL_KEY* key, const HostAxes& axes);
    /// Fills the fields of `out` that `kind` uses, and the time, from key `index`; nothing when the channel
    /// or the key is missing. The other fields keep what they held.
    void Fill_KYREL_KEY_FromKey_ForAPI(int kind, int index, KYREL_KEY* out, const HostAxes& axes);
    /// The position and both handles of a host record into a position key, and back; the time is the
    /// caller's. A particle type's path keys cross the interface the same way.
    static void KYREL_KEY_To_KeyPosition(const KYREL_KEY* key, CKeyPosition* out, const HostAxes& axes);
    static void KeyPosition_To_KYREL_KEY(const CKeyPosition* key, KYREL_KEY* out, const HostAxes& axes);
    /// After the current shape of `system`'s holder (type -1) or of its particle type `type` was replaced by
    /// a fresh one: binds the shape-size samplers of every leaf of this tree that runs `system` to the new
    /// shape's curve, which the old ones no longer see.
    void RebindShapeSize(CParticleSystemLib* system, int type);
    /// Writes the current tint into a particle's colour word: alpha in the low byte, then red, green, blue.
    void SetTintToParticle(uint32_t* colour) const { *colour = ParticleTint(); }
    /// Whether any emitter of this one has finished.
    bool IsFrozenUpdate();
    /// The texture pivot of the locked particle type, in pixels; (0, 0) without a template or a lock.
    CKyrelPoint GetPivot();
    /// The template's clip switch: particles outside its rectangle are not born. False without a template.
    bool IsRect();
    /// The template's item rectangle; null without a template.
    CKyrelRect* GetRect();
    // ---- end of keys ----

    // ---- levels ----
    // Declared here, defined in the levels file.
    /// Builds the levels of detail of this compound from `table` (sorted): a state is kept only for more than
    /// one level. Every particle set of every emitter then reads its own type's per-life tables.
    void SetDataLOD(CLODs* table);
    /// Drops the levels of detail: every emitter takes its own compiled parameters and tables back.
    void ClearDataLOD();
    /// No level shown and none coming: a restart chooses afresh.
    void RestartLevels();
    /// Chooses the level by the distance from the root's camera and switches to it, or runs the fade under
    /// way, by `dt` ms.
    void UpdateLevelOfDetail(double dt);
    /// The warm-up starts from level 0, shown at once.
    void ResetLevelsForWarmUp();
    /// Gives this duplicate of `source` the same levels of detail, compiled for its own children.
    void DuplicateLevels(const CKyrelEmitter& source);
    // ---- end of levels ----

    // ---- state ---------------------------------------------------------------------------------------------
    // Declared here, defined in the state and warm-up files. Results are -1 (`kDone`) and -2 (`kFailed`).
    /// The identity a saved state carries: the checksum of the name plus the file's addend, worked out once.
    uint32_t GetEmitterID();
    /// Writes the ID and the state of this emitter and its children: -1, or -2 for a leaf without particle
    /// sets and when the stream did not take every byte.
    int SaveEmitterToStream(CKyrelStream& stream);
    /// Restores what `SaveEmitterToStream` wrote for an emitter of the same ID: -1, or -2 for a leaf without
    /// particle sets, another emitter's stream, and a stream that is cut short or makes no sense. A stream
    /// refused after its ID has been read leaves the emitter restarted with empty sets.
    int LoadEmitterFromStream(CKyrelStream& stream);
    /// The blocks without the ID: a compound's own, then each child's in order. `copy` goes to the particle
    /// sets (false on every road of the library).
    void SaveToStream(CKyrelStream& stream, bool copy);
    /// False when a block is cut short or makes no sense.
    bool LoadFromStream(CKyrelStream& stream, bool copy);
    /// `SaveEmitterToStream` into a file: -2 also when the file does not open; a file that could not be written
    /// whole is removed.
    int SaveToFile(const char* path);
    int LoadFromFile(const char* path);
    /// Runs the emitter from its start up to interval 1 at `speed` times its own speed (at least 1), or takes
    /// the state reached from the cache: a non-empty `stream`, or the file at `path` when it exists. A warm-up
    /// that ran is written to the cache. -1, or -2 when a cache is refused or cannot be written and when the
    /// emitter cannot get there (no speed, or it finishes, starts again or stands still on the way).
    int EmitterToInterval1(float speed, const char* path, CKyrelStream* stream);
    /// Whether there is nothing to run up to: the emitter starts at its beginning.
    bool IsInterval1On0();
    /// Interval 1 in ms; 0 for a compound.
    double GetInterval1();
    /// Puts the emitter and its children back to time 0, to start from the beginning at the next update.
    void SetRestartState();
    /// One round of the warm-up: true while another is needed.
    bool PositionThread();
    /// Jumps to `ms`: a leaf directly, a compound moving each child by its own speed.
    void SetUpdatePosition(double ms);
    double GetUpdatePosition() const { return time; }
    /// The scalar fields of the emitter in one fixed order, for a host that keeps them itself.
    void SaveToStreamMainFields(CKyrelStream& stream);
    void LoadFromStreamMainFields(CKyrelStream& stream);

private:
    /// What one warm-up round found.
    enum class WarmUpRound { kAnother, kArrived, kStuck };
    WarmUpRound PositionRound(int& rounds_without_progress);
    /// The last steps of a warm-up that arrived.
    void FinishWarmUp();
    void SaveToStream2(CKyrelStream& stream, bool copy);
    bool LoadFromStream2(CKyrelStream& stream, bool copy);
    /// How far a state load got with this emitter's particle sets: their events are rebuilt by it afterwards.
    enum class StateSets : uint8_t {
        kUntouched,
        /// Read whole: both event passes are to run.
        kRead,
        /// Refused and rebuilt empty, with the first pass made: the second is to run.
        kReset,
    };
    StateSets state_sets = StateSets::kUntouched;

public:
    // ---- end of state --------------------------------------------------------------------------------------

    // Fields, in the order of the emitter's record. The placement is the `KEYS_DATA` base.
    bool restart_pending = true;
    bool interpolation_restart = false;
    /// Time as per cent of the template's duration.
    float percent = 0.0f;
    /// ms.
    double time = 0.0;
    /// The first time `GetExportPosition` reported; -1 until taken.
    double export_base = -1.0;
    /// Time advanced since the last restart; loops do not reset it.
    double run_time = 0.0;
    /// The time reached when the warm-up to interval 1 ended; zeroed at every restart.
    double warm_up_time = 0.0;
    /// The per cent up to which particles have been created.
    float creation_position = 0.0f;
    int visible_frame_count = 0;
    /// The emitter passed its working interval within one step; its updates do nothing until a restart.
    bool finished = false;
    /// Three colour bytes, as the template colour's bytes low byte first, and alpha.
    std::array<uint8_t, 4> tint{};
    /// 1 while the host's tint applies.
    int user_tint_on = 0;
    uint32_t template_colour = 0;
    std::array<uint8_t, 3> user_tint_bytes{};
    /// Per cent / 100, or 0 while off.
    float user_tint_strength = 0.0f;
    uint32_t user_tint_colour = 0xFFFFFF;
    float user_tint_percent = 100.0f;
    /// Counted reference; null for a compound.
    CParticleSystemLib* particle_system = nullptr;
    bool in_interval = false;
    /// The set the update evaluates: the own set, or a level-of-detail variant's.
    CCompiSystem* current_compiled = nullptr;
    std::unique_ptr<CCompiSystem> own_compiled;
    std::unique_ptr<CDimensionSystem> particle_sets;
    /// The saved state of the library's random generator for this emitter.
    uint32_t random_state = 0;
    /// Every start takes the template's seed; off (random mode), a fresh seed is drawn.
    bool fixed_seed = true;
    uint32_t previous_seed = 0;
    /// The emitter's own particle-type cursor, and the one in use: the own one unless a caller gave another.
    RENDER_LOCKER render_locker;
    RENDER_LOCKER* current_locker = &render_locker;
    /// Kept by the bounding-box calculation.
    int bbox_value = 0;
    int loop_mode = 0;
    /// The emitter's own particle walk record while particles are born.
    std::array<uint8_t, 32> birth_scratch{};
    void* birth_scratch_pointer = nullptr;
    // The clock of interpolation mode.
    double interpolation_base_time = 0.0;
    double interpolated_time = 0.0;
    double look_ahead_time = 0.0;
    double copied_time = 0.0;
    int interpolation_steps = 0;
    int interpolation_last_copied = 0;
    std::vector<std::unique_ptr<CKyrelEmitter>> children;
    /// The compound that owns this emitter, or null.
    CKyrelEmitter* parent = nullptr;
    /// The folder entry's second flag: durations and intervals then measure from interval 1.
    bool attached = false;
    /// The children's handles, made by the interface.
    std::vector<int> child_handles;
    /// The template or item name of a compound.
    CKyrelString title;
    /// No time advance and no creation; existing particles keep moving.
    bool interrupted = false;
    bool is_3d = false;
    CTimeline timeline;
    std::unique_ptr<CTrack> own_track;
    /// The float that follows the item's timeline settings.
    float item_factor = 1.0f;
    Camera camera;
    int camera_state = 0;
    uint8_t camera_state_byte = 0;
    float picture_scale = 1.0f;
    CPictureListLib pictures;
    /// Size and centre of the background picture.
    std::array<int, 4> picture_frame{};
    CMetaList variables;
    /// The path of the folder the emitter was loaded from.
    CKyrelString name;
    /// The file ID, added to the name's checksum to form the emitter ID.
    int id_addend = 0;
    /// 0 until computed.
    uint32_t cached_id = 0;
    bool static_atlas = false;
    int sorting_mode = 0;
    // The bounding box kept for a period.
    int bbox_period = 0;
    int bbox_countdown = 0;
    bool bbox_recalculate = false;
    bool bbox_valid = false;
    std::array<float, 6> bbox{};
    KYREL_LIMITER limiter{};
    // ---- tail ----
    // Declared here, defined in the tail file.
    /// Moves the emitter to `position` (library axes) and fills the way from where it was with new particles
    /// of each particle type, by the type's tail settings, which also say what becomes of the particles that
    /// were there. The move is expected to have a length.
    void MoveTail(CPointVector3 position);
    /// Makes the tail particles of a leaf from its pending tail, for the types that make one once the emitter
    /// is past its end when `after_end` is set. True when any particle was made.
    bool CreateTail(bool after_end);
    /// What particle type `type` of the first leaf does with the particles it had before a move by -`offset`
    /// (`offset` is the old position minus the new one).
    void MoveTailForExistingParticles(int type, CPointVector3 offset);
    /// Ends at once every particle that a tail placed, in every set of every emitter of this one.
    void DestroyTail();
    /// The spreading of existing particles along the way, which needs the particles' drawn positions: render
    /// preparation fills it in (`InstallTailSpreading`). Without it existing particles that would be spread stay
    /// where they are.
    struct TailHooks {
        /// Spreads the particles of the one particle type `emitter`'s sets show, whose way ends at `target`
        /// (world units), `flat` when their moves go to the emitter-offset array. Answers how many it spread.
        int (*spread)(CKyrelEmitter& emitter, const CPointVector3& target, bool flat) = nullptr;
    };
    static TailHooks tail_hooks;
    struct TailDeleter {
        void operator()(TAIL* pending) const;
    };
    /// Made when the emitter is moved with a tail; gone at the end of the update that makes the tail.
    std::unique_ptr<TAIL, TailDeleter> tail;
    // ---- end of tail ----
    // ---- beams ----
    /// Sets the path the mesh beams run along, with the lengths worked out; false for a compound and for a
    /// template without a mesh-beam type.
    bool SetBeamPath(int count, const KYREL_POSITION* points);
    /// The path, or its reversed copy (made on the first request).
    const std::vector<BEAM_PATH_POINT>& GetBeamPath(bool reversed);
    /// The mesh beam of a particle set, made on the first request.
    BeamObject* GetBeamObject(CDimension* set);
    /// Builds the path from the own track's position keys; nothing in the library calls it.
    void CopyBeamPathFromTimeline();
    /// Destroys the trails of every particle set.
    void DestroyTrailData();
    std::vector<BEAM_PATH_POINT> beam_path_points;
    std::vector<BEAM_PATH_POINT> beam_path_reversed;
    bool beam_path_reversed_made = false;
    float beam_path_length = 0.0f;
    std::vector<std::unique_ptr<BeamObject>> beam_objects;
    // ---- end of beams ----
    /// The time step of the last update, ms.
    double step = 0.0;
    std::vector<EmitterUniform> uniforms;
    int uniform_cursor = 0;
    /// The record `GetNextUniform` handed out last; -1 for none.
    int uniform_last = -1;
    std::vector<DiagramConstant> diagram_constants;
    double diagram_time = -1.0;
    /// The render programs of the standard and the post-effect road, shared with duplicates.
    std::shared_ptr<CRenderChanges> render_changes;
    std::shared_ptr<CRenderChanges> render_changes_post;
    /// How many magnets of other emitters follow this one.
    int magnet_link_count = 0;
    std::vector<PhysicControl> physics_controls;
    int handle = 0;
    bool magnet_events_pending = true;
    /// For ordinary, path and beam or trail types, made on demand.
    std::array<std::unique_ptr<RENDER_POSITION>, 3> render_positions;
    bool render_position_dirty = true;
    bool orientation_dirty = true;
    /// Cleared while the particle sets are read from a state stream.
    bool particle_set_load = true;
    /// The file's camera the emitter looks through; 0 for none.
    int camera_index = 0;
    bool converted_to_3d = false;
    int kind = kParticleEmitter;
    /// Seconds.
    double start_delay = 0.0;
    /// Owned; null without levels of detail.
    LOD_DATA* lod_state = nullptr;
    /// False: the update skips this child.
    bool active = true;
    /// The weight of this child in a transition between levels of detail.
    float level_weight = 1.0f;
    /// The open file the emitter was loaded from (borrowed).
    CKyrelFile* file = nullptr;
    BBOX_MAX largest_box;
    /// The pass-order flag: the item's second-block flag.
    uint8_t item_flag = 0;
    /// The root's copy of the library camera.
    CAMERA_DATA camera_copy;
    /// The generation of the camera copy; behind the library camera's at construction.
    int camera_generation = 0;
    /// A value the host keeps with the emitter.
    int host_value = 0;

private:
    /// Resets the clock fields that a duplicate and a clear start from.
    void ResetClock();
    /// Finishes a top-level load: identity, levels of detail, static atlases, render positions, mixer.
    int FinishLoad(CKyrelFile* source_file, const char* path, EmitterAT* source, CLODs* lod_copy);
    /// Gives every frame of the first `count` emitters the static atlas page its picture lies on.
    void BindStaticAtlases(CKyrelFile* source_file, int count);
    /// Loads the nodes below `folder` into this emitter, each once; a top-level folder also reads its own item
    /// record. The first level-of-detail table found is copied into `lod_copy`.
    int LoadFolder(CKyrelFile* source_file, FolderAT* folder, bool as_child, bool& lod_copy_made,
                   std::unique_ptr<CLODs>& lod_copy);
    /// The emitter a just-loaded entry landed in: the first child of a leaf, the last of a compound, else
    /// this one.
    CKyrelEmitter* LoadedChild();
    /// Makes this emitter the compound of an entry with attached entries, with an empty 3D track.
    void BecomeCompoundOfAttached(const CKyrelString& compound_title);
    /// Links the pictures of an item's one particle type to the file's lists, and measures its box.
    void LinkGraphicsPictures(CKyrelEmitter& built, CGraphics& item, CParticlesLib& type, CKyrelFile& source_file);
    /// What every entry gets once built: camera, conversion to 3D, timeline, placement and modes.
    void FinishEntry(CKyrelFile* source_file, CKyrelEmitter* loaded);
    /// The evaluated values an item's single particle shows, and its first slot freed.
    void PresetGraphicsParticle();
    template <class Apply>
    void ForEachCompi(Apply apply);
    template <class Read>
    float ReadFirstCompi(Read read, float neutral);
};

}  // namespace Quenvaro
