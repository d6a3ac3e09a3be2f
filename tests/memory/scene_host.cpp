/*
 * Plays one fixed effect through the Kyrel C API, from opening it in memory to Kyrel_DestroyAll,
 * and gathers the answers, the allocation counts and a hash of what was shown into an Outcome. A
 * Player lives for one play and passes its handles from stage to stage in its members, so the
 * stages must run in the order Play gives them. TearDown runs whichever stage was refused and
 * releases just the handles that were made. A Call is set up right before the library call it
 * measures, and its Refused, asked once afterwards, books the result. The Host keeps the effect
 * and the drawing memory across plays.
 */
#include "memory/scene_host.h"

#include <kyrel/kyrel.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "memory/allocation_hook.h"
#include "memory/scene_effect.h"

namespace memory_scene {

namespace {

constexpr int kFrames = 8;
// Eight steps of 33 ms play 264 ms of the effect. The step is a constant, not a measured time, so
// that the digests of two plays can be compared.
constexpr double kFrameMs = 33.0;
constexpr int kAtlasSize = 256;
constexpr int kAtlasGap = 2;
constexpr float kAtlasScaleStep = 0.1f;
constexpr int kOneVertexArray = 1;
constexpr bool kWideIndices = true;
constexpr int kMostArrays = 8;
// Enough for every array of every leaf of one preparation, many times over.
constexpr size_t kArenaBytes = size_t{4} << 20;
// Written over each array before the library fills it. The arena is shared by all plays, so
// without this the bytes the library leaves alone would hash as leftovers of an earlier draw.
constexpr uint8_t kArenaFill = 0xA5;

/// FNV-1a over 64 bits.
class Digest {
public:
    // The hash depends on the order of the bytes, so the same records added in another order give
    // another value. The product wraps modulo 2^64, which unsigned arithmetic defines.
    void Add(const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            value_ = (value_ ^ bytes[i]) * kPrime;
        }
    }
    // Hashes the record's bytes as they lie in memory, padding included. A record holding an
    // address would hash the address, not what it points at.
    template <class Record>
    void AddRecord(const Record& record) {
        Add(&record, sizeof(record));
    }
    uint64_t value() const { return value_; }

private:
    static constexpr uint64_t kPrime = 0x100000001B3ull;
    uint64_t value_ = 0xCBF29CE484222325ull;
};

/// One library call: the allocations it made are charged to its stage, and the failure value it answered is
/// noted, as is the stage of the allocation the hook was told to fail.
class Call {
public:
    // The counters are read here, so whatever is allocated between construction and Refused is
    // charged to the stage.
    Call(Outcome& outcome, Stage stage)
        : outcome_(outcome),
          stage_(stage),
          attempts_before_(allocation_hook::Attempts()),
          failed_before_(allocation_hook::Failed()) {}

    /// Notes the call's answer; true when it was the failure value.
    bool Refused(bool refused) {
        const int stage = static_cast<int>(stage_);
        // Adds the difference since construction; a second Refused on the same Call would count
        // the same allocations again.
        outcome_.attempts[static_cast<size_t>(stage)] += allocation_hook::Attempts() - attempts_before_;
        if (refused) {
            ++outcome_.refusals[static_cast<size_t>(stage)];
        }
        // Only the call during which the hook's flag turned from false to true claims the failure.
        // Later calls find failed_before_ already true and leave the stage as it is.
        if (!failed_before_ && allocation_hook::Failed()) {
            outcome_.failure_stage = stage;
            outcome_.failure_reported = refused;
        }
        return refused;
    }

private:
    Outcome& outcome_;
    Stage stage_;
    uint64_t attempts_before_;
    bool failed_before_;
};

}  // namespace

// The table is indexed by the enum's value, so its names must keep the order of Stage. kCount, 7,
// is out of range and gives "?".
const char* StageName(Stage stage) {
    static constexpr const char* kNames[kStageCount] = {"open",   "load", "physics", "atlas",
                                                        "update", "draw", "teardown"};
    const int index = static_cast<int>(stage);
    return index >= 0 && index < kStageCount ? kNames[index] : "?";
}

namespace {

/// One play of the scene: the handles it holds and the hash of what it was shown.
class Player {
public:
    // Both vectors are held by reference and must outlive the Player.
    Player(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& arena) : bytes_(bytes), arena_(arena) {}

    Outcome Play() {
        // The && chain stops at the first refused stage. If Load fails, physics and atlases are
        // skipped and completed stays false, but TearDown still closes the file that Open got.
        if (Open() && Load() && GivePhysics() && BuildAtlases()) {
            for (int frame = 0; frame < kFrames; ++frame) {
                Call call(outcome_, Stage::kUpdate);
                call.Refused(!Kyrel_Update(emitter_, kFrameMs));
                DrainEvents();
                Show();
            }
            outcome_.completed = true;
        }
        TearDown();
        outcome_.digest = digest_.value();
        return outcome_;
    }

private:
    bool Open() {
        Call call(outcome_, Stage::kOpen);
        file_ = Kyrel_OpenFileInMemory(bytes_.data());
        return !call.Refused(file_ < 1);
    }

    bool Load() {
        Call call(outcome_, Stage::kLoad);
        emitter_ = Kyrel_LoadEmitter(file_, "scene");
        return !call.Refused(emitter_ < 1);
    }

    /// A ball in the drops' way and a breeze across them, made by the host, with the actions that tie the
    /// drops to them: bounce and burst into splashes on the ball, be pushed by the breeze.
    bool GivePhysics() {
        constexpr int kPush = 3;
        constexpr int kSpawn = 4;
        // Index of the splash type within the drops: SceneBytes gives them the drop, sparks, smoke
        // and splash, 0 to 3. A type added before splash there moves this number.
        constexpr int kSplashType = 3;
        {
            Call call(outcome_, Stage::kPhysics);
            const KYREL_OBSTACLE ball{KYREL_OBSTACLE_SPHERE, 25.0f, 0, nullptr};
            const KYREL_POSITION above{10.0f, 90.0f, 0.0f};
            obstacle_ = Kyrel_CreateObstacle(&ball, &above, 0);
            if (call.Refused(obstacle_ < 1)) {
                return false;
            }
        }
        {
            Call call(outcome_, Stage::kPhysics);
            const KYREL_WIND breeze{1.0f, 0.0f, 0.5f, 40.0f};
            wind_ = Kyrel_CreateWind(&breeze);
            if (call.Refused(wind_ < 1)) {
                return false;
            }
        }
        {
            Call call(outcome_, Stage::kPhysics);
            const int drops = Kyrel_GetEmitter(emitter_, 0);
            // The lookup is tested first, so a failed handle is never locked. The actions below
            // are created while this particle type is locked.
            if (call.Refused(drops < 1 || Kyrel_LockParticlesType(drops, 0) != KYREL_RESULT_SUCCESS)) {
                return false;
            }
        }
        bool made = true;
        for (const KYREL_ACTION& action :
             {Action(KYREL_EVENT_COLLISION, obstacle_, kPush, 0.6f),
              Action(KYREL_EVENT_COLLISION, obstacle_, kSpawn, 0.0f), Action(KYREL_EVENT_WIND, wind_, kPush, 0.8f)}) {
            // The elements of the list are const, so the spawn type is set on a copy.
            KYREL_ACTION made_action = action;
            if (action.action == kSpawn) {
                made_action.spawn_type = kSplashType;
            }
            Call call(outcome_, Stage::kPhysics);
            // `made` stands last so that && cannot skip the creation: after one refusal the
            // remaining actions are still tried, and the lock is still released.
            made = !call.Refused(Kyrel_CreateAction(&made_action) != KYREL_RESULT_SUCCESS) && made;
        }
        Call call(outcome_, Stage::kPhysics);
        call.Refused(Kyrel_UnlockParticlesType() != KYREL_RESULT_SUCCESS);
        return made;
    }

    static KYREL_ACTION Action(int event, int source, int action, float factor) {
        KYREL_ACTION record;
        // Called before the four fields are set, since it would otherwise overwrite them.
        KYREL_ACTION_Identity(&record);
        record.event = event;
        record.source = source;
        record.action = action;
        record.factor = factor;
        return record;
    }

    bool BuildAtlases() {
        {
            Call call(outcome_, Stage::kAtlas);
            const float filled =
                Kyrel_CreateAtlasesForEmitters(kAtlasSize, kAtlasSize, 1, &emitter_, kAtlasGap, kAtlasScaleStep);
            // Written as a negation so that a NaN counts as a failure too; `filled <= 0.0f` would
            // let it pass.
            if (call.Refused(!(filled > 0.0f))) {
                return false;
            }
        }
        for (;;) {
            Call call(outcome_, Stage::kAtlas);
            KYREL_CHANGE_ATLAS change{};
            const bool more = Kyrel_GetNextAtlasChange(&change) == KYREL_RESULT_SUCCESS;
            // The answer that ends the list is the expected one, so it is noted as no refusal. The
            // call is still made, because it charges the allocations to the stage.
            call.Refused(false);
            if (!more) {
                return true;
            }
            for (const int field : {change.type, change.x, change.y, change.width, change.height}) {
                digest_.AddRecord(field);
            }
        }
    }

    void DrainEvents() {
        KYREL_EVENT event{};
        for (;;) {
            Call call(outcome_, Stage::kUpdate);
            const bool more = Kyrel_GetNextEvent(&event) == KYREL_RESULT_SUCCESS;
            call.Refused(false);
            if (!more) {
                return;
            }
            digest_.AddRecord(event.kind);
            digest_.AddRecord(event.position);
        }
    }

    void Show() {
        const int leaves = Kyrel_GetEmitterCount(emitter_);
        for (int leaf = 0; leaf < leaves; ++leaf) {
            const int handle = Kyrel_GetEmitter(emitter_, leaf);
            Walk(handle);
            Draw(handle);
        }
    }

    void Walk(int emitter) {
        const int types = Kyrel_GetParticlesTypeCount(emitter);
        for (int type = 0; type < types; ++type) {
            {
                Call call(outcome_, Stage::kDraw);
                // A refused lock leaves nothing to unlock, so the loop goes straight to the next
                // type.
                if (call.Refused(Kyrel_LockParticlesType(emitter, type) != KYREL_RESULT_SUCCESS)) {
                    continue;
                }
            }
            KYREL_PARTICLE particle{};
            while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
                digest_.AddRecord(particle);
                ++outcome_.particles;
            }
            Kyrel_UnlockParticlesType();
        }
    }

    // Draws one leaf: prepare, learn the size of each array and hand over memory for it, fill,
    // then read the portions. A refusal on the way ends this leaf only; Show goes on with the
    // next.
    void Draw(int emitter) {
        KYREL_RENDERING_START start{};
        void* context = nullptr;
        {
            Call call(outcome_, Stage::kDraw);
            context = Kyrel_PrepareRenderArrays(emitter, &start, kOneVertexArray, KYREL_COLOUR_ARGB, kWideIndices);
            // Refused comes first so that the call is booked even when there are no particles,
            // which ends the draw without counting as a refusal.
            if (call.Refused(context == nullptr) || start.particles == 0) {
                return;
            }
        }
        // Checked before the loop, because infos has room for just kMostArrays entries.
        if (start.arrays < 0 || start.arrays > kMostArrays) {
            Abandon("the preparation asks for more arrays than a host gives");
        }
        KYREL_ARRAY_INFO infos[kMostArrays]{};
        size_t used = 0;
        for (int i = 0; i < start.arrays; ++i) {
            KYREL_ARRAY_INFO& info = infos[i];
            Call call(outcome_, Stage::kDraw);
            if (call.Refused(Kyrel_GetRenderArrayData(context, i, &info) != KYREL_RESULT_SUCCESS)) {
                return;
            }
            const size_t size = static_cast<size_t>(info.end) * static_cast<size_t>(info.element_size);
            // A negative count has become a huge size_t by now, but is caught here before the size
            // is used. Comparing with the room left avoids the overflow that used + size could
            // have; used never passes the arena's size, as each size added to it went through this
            // test.
            if (info.end < 0 || info.element_size < 0 || size > arena_.size() - used) {
                Abandon("the arrays outgrow the host's memory");
            }
            std::memset(arena_.data() + used, kArenaFill, size);
            Call handing(outcome_, Stage::kDraw);
            if (handing.Refused(Kyrel_SetRenderArrayData(context, i, arena_.data() + used, 0, 0) !=
                                KYREL_RESULT_SUCCESS)) {
                return;
            }
            used += size;
        }
        {
            Call call(outcome_, Stage::kDraw);
            if (call.Refused(Kyrel_FillRenderArrays(context) != KYREL_RESULT_SUCCESS)) {
                return;
            }
        }
        // The arrays lie back to back, so one run of `used` bytes covers them all. What lies
        // beyond may belong to an earlier draw and stays out of the hash.
        digest_.Add(arena_.data(), used);
        KYREL_PORTION portion{};
        KYREL_RENDER_STATE state{};
        for (;;) {
            Call call(outcome_, Stage::kDraw);
            const bool more = Kyrel_GetVertices(context, &portion) == KYREL_RESULT_SUCCESS;
            call.Refused(false);
            if (!more) {
                return;
            }
            digest_.AddRecord(portion);
            outcome_.indices += portion.count;
            // The states are drained before the next portion is asked for.
            while (Kyrel_GetNextRenderState(context, &state) == KYREL_RESULT_SUCCESS) {
                digest_.AddRecord(state);
            }
        }
    }

    /// Lets go of everything as a host does, then tears the library down.
    void TearDown() {
        // One Call spans the whole teardown, so several refusals here count as one.
        Call call(outcome_, Stage::kTeardown);
        bool refused = false;
        if (emitter_ >= 1) {
            refused = Kyrel_UnloadEmitter(emitter_) != KYREL_RESULT_SUCCESS;
        }
        if (obstacle_ >= 1) {
            // The library call stands left of || so that it runs even when an earlier release was
            // refused.
            refused = Kyrel_DestroyPhysicObject(KYREL_PHYSIC_OBSTACLE, obstacle_) != KYREL_RESULT_SUCCESS || refused;
        }
        if (wind_ >= 1) {
            refused = Kyrel_DestroyPhysicObject(KYREL_PHYSIC_WIND, wind_) != KYREL_RESULT_SUCCESS || refused;
        }
        if (file_ >= 1) {
            refused = Kyrel_CloseFile(file_) != KYREL_RESULT_SUCCESS || refused;
        }
        Kyrel_DestroyAll();
        call.Refused(refused);
    }

    [[noreturn]] static void Abandon(const char* why) {
        std::fprintf(stderr, "memory scene: %s\n", why);
        std::abort();
    }

    const std::vector<uint8_t>& bytes_;
    std::vector<uint8_t>& arena_;
    Outcome outcome_;
    Digest digest_;
    // Handles start at 1, so 0 means that nothing was made and TearDown passes it over.
    int file_ = 0;
    int emitter_ = 0;
    int obstacle_ = 0;
    int wind_ = 0;
};

}  // namespace

Host::Host() : bytes_(SceneBytes()), arena_(kArenaBytes) {}

Outcome Host::Play() {
    // A new Player for each play starts with no handles, zero counts and a fresh digest.
    return Player(bytes_, arena_).Play();
}

}  // namespace memory_scene
