// Every export of the interface, called with what a careless or hostile host might hand it: handles that name
// nothing (0, -1, one given out and released, INT_MAX, INT_MIN), null records and texts, values out of range
// and numbers that are not finite. Each must answer the failure value the header gives it and change nothing:
// an emitter playing beside it plays and draws afterwards exactly as it does when none of this happened.
//
// The table is held against the header itself, so an export added without a row fails the build's tests.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/effect_builder.h"

namespace {

using Quenvaro::testing::EffectBuilder;
using Quenvaro::testing::TemplateRecord;

// The float and double forms are kept apart because the interface takes clock times and intervals
// as double, but scales, strengths and factors as float. A NaN never compares equal, not even to
// itself, so the rows hand these values in and then compare a value read back with one saved
// beforehand.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr double kNaNd = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinityd = std::numeric_limits<double>::infinity();
// Walked by the direction row, which puts one of these into a single component at a time. Other
// rows spell out their own lists, because they mix in finite values that are out of range as well.
constexpr float kNonFinite[] = {kNaN, kInfinity, -kInfinity};
// The step of the updates, in milliseconds. PlayIn() plays 10 of them, 330 ms, and PlayOn() 12
// more, so a witness is drawn 726 ms after loading. The reference run and every row's run must use
// the same step, or their hashes could not be compared.
constexpr double kFrame = 33.0;

/// slot << 16 | type << 11 | emitter handle.
uint32_t Descriptor(int emitter, int type, int slot) {
    // The emitter takes bits 0 to 10, the type bits 11 to 15 and the slot bits 16 to 31, so the
    // largest values are 2047, 31 and 65535. Descriptor(3, 1, 2) is 131072 + 2048 + 3 = 133123.
    // Each part is made unsigned before the shift, as 65535 << 16 does not fit a signed int.
    // Nothing is masked: an emitter above 2047 would spill into the type bits.
    return static_cast<uint32_t>(slot) << 16 | static_cast<uint32_t>(type) << 11 | static_cast<uint32_t>(emitter);
}

/// A record filled with a pattern no call writes, to see whether a call wrote it.
template <class T>
T Marked() {
    // The record is left uninitialised on purpose, since the next step fills every byte of it,
    // padding included. T has to be a plain record that may be written and compared as raw bytes.
    T record;
    // An int member reads 0x5A5A5A5A, which is 1515870810, so a call that stores a usual answer
    // such as 0, 1 or -1 is told apart from one that stores nothing.
    std::memset(static_cast<void*>(&record), 0x5A, sizeof record);
    return record;
}

template <class T>
bool Untouched(const T& record) {
    // Compares whole records byte by byte against a freshly marked one, so a single member written
    // by a refused call is enough to fail. Use it for the calls whose refusal leaves the caller's
    // record alone; those that clear it are checked with Zeroed().
    const T marked = Marked<T>();
    return std::memcmp(&record, &marked, sizeof record) == 0;
}

template <class T>
bool Zeroed(const T& record) {
    // For the getters that answer a bad handle with a cleared record, such as those for an
    // emitter's position, direction and bounding box. The rows pass a marked record in, so zeros
    // can only have been written by the call. The comparison is by bytes and therefore strict: a
    // float of -0.0 equals 0.0 but would fail here.
    const T zero{};
    return std::memcmp(&record, &zero, sizeof record) == 0;
}

/// The effect every row plays: the fountain at the root, a second 2D entry and a 3D one, and another effect
/// file (of another ID) that is opened and closed again to give a released file handle.
struct Effects {
    // Holds the three entries the World loads by name: "fountain", "victim" and "deep".
    // Kyrel_OpenFileInMemory() is given a bare pointer into this vector, so the vector must not be
    // changed or freed while a World has the file open.
    std::vector<uint8_t> main;
    std::vector<uint8_t> other;
};

const Effects& TheEffects() {
    // Built on the first call and kept for the rest of the run, so every World opens the very same
    // bytes. The hashes of the reference run and of the rows can only agree because of that, and
    // the pointers into the vectors stay valid from one World to the next.
    static const Effects effects = [] {
        Effects made;
        EffectBuilder builder;
        builder.Template(0) = TemplateRecord::Fountain(builder.NextId(), "fountain");
        builder.AddTemplate("victim") = TemplateRecord::Fountain(builder.NextId(), "victim");
        builder.AddTemplate("deep") = TemplateRecord::Fountain(builder.NextId(), "deep");
        // The entry is looked up by its path, so this has to come after AddTemplate() has put
        // "deep" below the root.
        builder.Template("//deep").Is3d();
        made.main = builder.Build();
        EffectBuilder other;
        // The ID differs from the main file's so that opening this file yields a handle of its
        // own. World::Make() gives up when the two handles are equal, because closing the second
        // would then have closed the file that the rows work on.
        other.FileId(0x5EC0DD);
        made.other = other.Build();
        return made;
    }();
    return effects;
}

/// What the rows work on. `witness` plays before and after the row and must not notice it; `victim` and `deep`
/// are there to be handed odd values that a live handle may meet. The bad lists hold handles of each kind that
/// name nothing.
struct World {
    // Live handles count from 1, and the 0 these members start with therefore means "not made".
    // They are plain numbers that own nothing: the library's registries hold the objects, and the
    // next Make() of any World tears those down.
    int file = 0;
    int witness = 0;
    int victim = 0;
    int deep = 0;
    int read_stream = 0;
    int write_stream = 0;
    int obstacle = 0;
    int wind = 0;
    // The bytes 0 to 15, which the read stream is opened on. They sit in the World itself, so a
    // World should stay where it is while that stream is open. StreamWrite's row looks at the
    // first byte to see that a refused write did not reach the buffer.
    std::array<uint8_t, 16> stream_bytes{};
    // Each of the five int lists has the same shape: 0, -1, a released handle, INT_MAX and
    // INT_MIN. A row loops over the list of its kind and expects the same answer for all five.
    std::vector<int> emitters;
    std::vector<int> files;
    std::vector<int> streams;
    std::vector<int> obstacles;
    std::vector<int> winds;
    std::vector<uint32_t> descriptors;
    std::vector<void*> contexts;
    std::string missing_path;
    // Only its address matters. It serves as a non-null pointer that is no render context, and as
    // the value the rows try to attach to particles that do not exist.
    int dummy = 0;

    // Sets the library up from nothing and returns false if any part of it could not be made, so
    // that a row never runs on a half-built World. Callers wrap it in ASSERT_TRUE and then play
    // the witness in.
    bool Make() {
        // Everything an earlier World made goes first, which is why only one World is usable at a
        // time: once a second one is made, the handles of the first name nothing, or name the new
        // World's objects. Starting from empty registries also makes each run begin alike, as the
        // comparison of hashes needs.
        Kyrel_DestroyAll();
        const Effects& effects = TheEffects();
        file = Kyrel_OpenFileInMemory(effects.main.data());
        witness = Kyrel_LoadEmitter(file, "fountain");
        victim = Kyrel_LoadEmitter(file, "victim");
        deep = Kyrel_LoadEmitter(file, "deep");
        for (size_t i = 0; i < stream_bytes.size(); ++i) {
            stream_bytes[i] = static_cast<uint8_t>(i);
        }
        read_stream =
            Kyrel_StreamOpenMemory(stream_bytes.data(), static_cast<uint32_t>(stream_bytes.size()), KYREL_STREAM_READ);
        // A memory stream for writing is opened with no buffer and length 0. The row of
        // Kyrel_StreamOpenMemory shows the other side of that rule: a buffer or a length in this
        // mode is refused. Its length of 0 later proves that a refused save wrote nothing.
        write_stream = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE);
        const KYREL_OBSTACLE ball{KYREL_OBSTACLE_SPHERE, 5.0f, 0, nullptr};
        // The obstacle is put thousands of units away from where the emitters play, and the wind
        // below has a velocity of 0, so both are live objects for the rows to work on without
        // pushing the witness's particles about.
        const KYREL_POSITION far_away{5000.0f, 5000.0f, 5000.0f};
        obstacle = Kyrel_CreateObstacle(&ball, &far_away, 0);
        const KYREL_WIND still{1.0f, 0.0f, 0.0f, 0.0f};
        wind = Kyrel_CreateWind(&still);

        // Released handles of every kind, made last so that nothing takes their places.
        const int gone_emitter = Kyrel_LoadEmitter(file, "victim");
        Kyrel_UnloadEmitter(gone_emitter);
        // The second effect file is opened only to be closed again, which leaves a file handle
        // that was once valid while the main file stays open.
        const int gone_file = Kyrel_OpenFileInMemory(effects.other.data());
        Kyrel_CloseFile(gone_file);
        const int gone_stream = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE);
        Kyrel_StreamClose(gone_stream);
        const int gone_obstacle = Kyrel_CreateObstacle(&ball, &far_away, 0);
        Kyrel_DestroyPhysicObject(KYREL_PHYSIC_OBSTACLE, gone_obstacle);
        const int gone_wind = Kyrel_CreateWind(&still);
        Kyrel_DestroyPhysicObject(KYREL_PHYSIC_WIND, gone_wind);
        // The failure values of the calls above are not all the same constant, so success is
        // tested as "1 or more" for live and released handles alike. Testing the released ones
        // matters too: had one never been given out, its list would hold a failure value in place
        // of a released handle.
        if (file < 1 || witness < 1 || victim < 1 || deep < 1 || read_stream < 1 || write_stream < 1 || obstacle < 1 ||
            wind < 1 || gone_emitter < 1 || gone_file < 1 || gone_stream < 1 || gone_obstacle < 1 || gone_wind < 1 ||
            gone_file == file) {
            return false;
        }
        // 0 and -1 lie just below the first valid handle, the released one was valid a moment ago,
        // and the two limits are there for lookups that do arithmetic on the handle: INT_MIN - 1
        // and INT_MAX + 1 both overflow an int.
        emitters = {0, -1, gone_emitter, INT_MAX, INT_MIN};
        files = {0, -1, gone_file, INT_MAX, INT_MIN};
        streams = {0, -1, gone_stream, INT_MAX, INT_MIN};
        obstacles = {0, -1, gone_obstacle, INT_MAX, INT_MIN};
        winds = {0, -1, gone_wind, INT_MAX, INT_MIN};
        // Each entry misses in a different field. 0 names emitter 0; the next two name a released
        // emitter and the highest number the field can hold; the two after that use the live
        // witness with type 31 and with slot 65535, so the lookup gets further before it fails.
        // The last two fill several fields at once: INT_MAX splits into slot 32767, type 31 and
        // emitter 2047.
        descriptors = {0u,
                       Descriptor(gone_emitter, 0, 0),
                       Descriptor(2047, 0, 0),
                       Descriptor(witness, 31, 0),
                       Descriptor(witness, 0, 65535),
                       0xFFFFFFFFu,
                       static_cast<uint32_t>(INT_MAX)};
        // The file lies in a directory that is not there, so opening it fails for writing as well
        // as for reading. Rows that save depend on this: a name placed directly in the temporary
        // directory would simply be created. Nothing may create that directory.
        missing_path = (std::filesystem::temp_directory_path() / "kyrel-table-missing" / "none.bin").string();

        // A render context that went stale: its emitter was stopped after the preparation.
        KYREL_RENDERING_START start{};
        // The order makes the context stale: it is prepared while the victim is live, and the stop
        // that follows ends its use. The pointer itself is kept and handed to the drawing calls,
        // which must recognise it as no longer valid.
        void* stale = Kyrel_PrepareRenderArrays(victim, &start, 8, KYREL_COLOUR_ARGB, true);
        Kyrel_Stop(victim);
        // Null, a pointer to something that is no context at all, and the stale one. The drawing
        // rows go through all three and expect the same refusal for each.
        contexts = {nullptr, &dummy, stale};
        // What loading queued for the host's textures is read, so that a row may build atlases of its own.
        KYREL_CHANGE_ATLAS change{};
        // The loop needs no body, since reading a change takes it off the queue. PlayOn() mixes
        // the queue into its hash, so whatever it finds later was queued after this point.
        while (Kyrel_GetNextAtlasChange(&change) == KYREL_RESULT_SUCCESS) {
        }
        // Checked last because a failed preparation would otherwise put a second null into the
        // contexts, and the stale case would go untested without any sign of it.
        return stale != nullptr;
    }

    /// A preparation of the victim that is valid, with its arrays described.
    void* FreshContext(KYREL_RENDERING_START* start) const {
        // Make() left the victim stopped, so it is played for two frames, 66 ms, before it is
        // prepared again. Only the handle is read from the World, hence the const, but the victim
        // in the library does move on. Rows try the bad contexts before they call this, as the
        // stale one stems from the same emitter.
        Kyrel_Update(victim, kFrame);
        Kyrel_Update(victim, kFrame);
        return Kyrel_PrepareRenderArrays(victim, start, 8, KYREL_COLOUR_ARGB, true);
    }
};

// ---------------------------------------------------------------------------------------------------------
// What the witness shows.

uint64_t Mix(uint64_t hash, const void* bytes, size_t size) {
    // Folds the bytes in one at a time, xor first and then a multiplication that wraps round in 64
    // bits, so the order of the bytes counts as well as their values. With a size of 0 the hash
    // comes back as it was and the pointer is not read, which lets empty arrays pass through.
    const auto* at = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ at[i]) * 0x100000001B3ull;
    }
    return hash;
}

template <class T>
uint64_t MixRecord(uint64_t hash, const T& record) {
    // Takes the raw bytes of the record, padding included. That is why the callers start from
    // value-initialised records, and why a record mixed this way must hold nothing that differs
    // between two equal runs, such as an address.
    return Mix(hash, &record, sizeof record);
}

/// Everything a host is handed while it draws the emitter once: the arrays, the portions and the render states.
uint64_t Draw(int emitter, uint64_t hash) {
    KYREL_RENDERING_START start{};
    void* context = Kyrel_PrepareRenderArrays(emitter, &start, 1, KYREL_COLOUR_ARGB, true);
    // Nothing is added when the emitter cannot be prepared. A witness that draws in the reference
    // run but not after a row still shows up, because its hash then lacks the arrays and portions.
    if (context == nullptr) {
        return hash;
    }
    hash = MixRecord(hash, start);
    // One block of memory and one description per array. The blocks are handed to the library by
    // pointer and filled further down, so the outer vector is sized once here and must not grow
    // afterwards.
    std::vector<std::vector<uint8_t>> memory(static_cast<size_t>(start.arrays));
    std::vector<KYREL_ARRAY_INFO> infos(memory.size());
    for (int i = 0; i < start.arrays; ++i) {
        KYREL_ARRAY_INFO& info = infos[static_cast<size_t>(i)];
        EXPECT_EQ(Kyrel_GetRenderArrayData(context, i, &info), KYREL_RESULT_SUCCESS);
        std::vector<uint8_t>& bytes = memory[static_cast<size_t>(i)];
        // Room for all elements lying next to each other: an array that ends at 40 with elements
        // of 12 bytes gets 480 bytes. The zeros matter, since bytes the fill leaves alone are
        // hashed too and must be the same each time. Both factors are widened first so that the
        // product is not worked out in int.
        bytes.assign(static_cast<size_t>(info.end) * static_cast<size_t>(info.element_size), 0);
        EXPECT_EQ(Kyrel_SetRenderArrayData(context, i, bytes.data(), 0, 0), KYREL_RESULT_SUCCESS);
    }
    // An emitter with no particles at that moment is still drawn as far as this, but there is
    // nothing to fill. Its zeroed arrays go into the hash like any others.
    if (start.particles > 0) {
        EXPECT_EQ(Kyrel_FillRenderArrays(context), KYREL_RESULT_SUCCESS);
    }
    // This has to wait until the fill is done; before it, the arrays hold only the zeros they were
    // given.
    for (const std::vector<uint8_t>& bytes : memory) {
        hash = Mix(hash, bytes.data(), bytes.size());
    }
    KYREL_PORTION portion{};
    // Two nested walks: each portion is followed by the render states that belong to it, read
    // until the call refuses. Finishing the inner walk before asking for the next portion ties
    // each state to its portion, so a state that moves from one portion to another changes the
    // hash.
    while (Kyrel_GetVertices(context, &portion) == KYREL_RESULT_SUCCESS) {
        hash = MixRecord(hash, portion);
        KYREL_RENDER_STATE state{};
        while (Kyrel_GetNextRenderState(context, &state) == KYREL_RESULT_SUCCESS) {
            hash = MixRecord(hash, state);
        }
    }
    return hash;
}

/// Plays the witness on for a while, walking its particles and reading its events after every update, and
/// draws it at the end; also takes in the library-wide settings a row could disturb.
uint64_t PlayOn(int witness) {
    // The start value must not be 0. From 0, a leading zero byte would give (0 ^ 0) times the
    // factor, which is 0 again, and zeros at the front would leave no trace.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (int frame = 0; frame < 12; ++frame) {
        // Even the answer of the update counts, so a witness that finishes earlier or later than
        // it should is noticed by that alone.
        hash = MixRecord(hash, Kyrel_Update(witness, kFrame));
        KYREL_EVENT event{};
        // The queue is emptied after each update, so an event is hashed in the frame it is read
        // in. Only its kind and position are taken, not the whole record, so its other members do
        // not affect the comparison.
        while (Kyrel_GetNextEvent(&event) == KYREL_RESULT_SUCCESS) {
            hash = MixRecord(hash, event.kind);
            hash = MixRecord(hash, event.position);
        }
        // Done with the bare calls, not with Lock, so that a refused lock shows as a missing walk
        // in the hash. A lock left over from a row would be refused here for all twelve frames,
        // and this is why the test releases such a lock before it calls PlayOn().
        if (Kyrel_LockParticlesType(witness, 0) == KYREL_RESULT_SUCCESS) {
            KYREL_PARTICLE particle{};
            while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
                hash = MixRecord(hash, particle);
            }
            // Given back in every frame, since the library allows one lock at a time and the next
            // frame takes it again.
            Kyrel_UnlockParticlesType();
        }
    }
    hash = Draw(witness, hash);
    // The changes the host's textures were asked for: a refused build queues none, and a refused read takes
    // none away.
    KYREL_CHANGE_ATLAS change{};
    // Seven members are mixed one by one, not the record as a whole. An emitter handle is among
    // them, so when changes are queued the hashes agree only if both runs were given the same
    // handles, which the fresh start in World::Make() is there to provide.
    while (Kyrel_GetNextAtlasChange(&change) == KYREL_RESULT_SUCCESS) {
        for (const int field :
             {change.type, change.index, change.emitter, change.x, change.y, change.width, change.height}) {
            hash = MixRecord(hash, field);
        }
    }
    KYREL_POSITION position{};
    // The results of these reads need no check of their own: the records start zeroed, so a failed
    // read leaves or writes a value that differs from the reference where the reference had
    // something to show.
    Kyrel_GetEmitterPosition(witness, &position);
    hash = MixRecord(hash, position);
    hash = MixRecord(hash, Kyrel_GetPosition(witness));
    // From here on the settings belong to the library and not to the witness. A row that changed
    // the camera, the axes, the z-buffer switch or the atlas scale without putting it back would
    // be found here even if no particle moved.
    KYREL_CAMERA camera{};
    hash = MixRecord(hash, Kyrel_GetCamera(&camera));
    hash = MixRecord(hash, camera);
    hash = MixRecord(hash, Kyrel_GetAxis());
    hash = MixRecord(hash, Kyrel_IsZBufferEnabled());
    hash = MixRecord(hash, Kyrel_GetStartingScaleForAtlas());
    return hash;
}

/// Plays the witness into the middle of its spray, where a row then runs.
void PlayIn(int witness) {
    // The number of frames is part of the comparison: the reference and every row's witness must
    // be equally old when PlayOn() starts. Ten frames of 33 ms put the row's call at 330 ms.
    for (int frame = 0; frame < 10; ++frame) {
        Kyrel_Update(witness, kFrame);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The rows.

/// How a row's call may touch the witness: not at all, or by design (it tears the registries down).
enum class Touches { kNothing, kByDesign };

// The name is compared letter by letter with the names read from the header. The check is a plain
// function pointer, so a row's lambda cannot capture anything and must take what it needs from the
// World. Leaving out the last member gives kNothing, the strict setting, so a row has to ask for
// the exemption.
struct Row {
    const char* name;
    void (*check)(World&);
    Touches touches = Touches::kNothing;
};

// Several rows hold a lock on the witness's particle type, as a host would, and must let it go again.
struct Lock {
    // Locks type 0, the only one the witness has. The matching release sits in the destructor so
    // that it happens on each way out of a row, also when an ASSERT returns early from the lambda.
    // It expects success, so a row that released the lock by itself is reported.
    explicit Lock(int emitter) { EXPECT_EQ(Kyrel_LockParticlesType(emitter, 0), KYREL_RESULT_SUCCESS); }
    ~Lock() { EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS); }
    // A copy would release the same lock a second time when it went out of scope, and that release
    // would fail.
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

const KYREL_POSITION kSomewhere{10.0f, 20.0f, 30.0f};
const KYREL_QUATERNION kQuarterTurn{0.0f, 0.0f, 0.70710678f, 0.70710678f};

// Each row gets a World of its own, so rows may use up or destroy what they like and do not depend
// on their order. Settings that outlive the registries are the exception: a row that changes one
// must set it back itself. A new export needs a row here and a new total in the test that counts
// the header's names.
const Row kRows[] = {
    // Library, axes and texts.
    {"Kyrel_GetVersion", [](World&) { EXPECT_STREQ(Kyrel_GetVersion(), "Kyrel Particles API 3D 3.34"); }},
    {"Kyrel_DestroyAll", [](World& w) {
        // The second call meets registries that are already empty and must cope with that. The
        // checks after it take one handle of each of several kinds and see that they have all
        // gone.
        Kyrel_DestroyAll();
        Kyrel_DestroyAll();
        EXPECT_EQ(Kyrel_GetEmitterCount(w.witness), 0);
        EXPECT_EQ(Kyrel_GetCurrentFolder(w.file), nullptr);
        EXPECT_EQ(Kyrel_StreamGetMode(w.read_stream), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetWindData(w.wind, nullptr), KYREL_RESULT_ERROR);
    }, Touches::kByDesign},
    {"Kyrel_SetAxis", [](World&) {
        // KYREL_AXIS_COUNT is the first number past the valid conventions. The braces turn it into
        // an int, so that the list has a single element type and can be looped over.
        for (const int convention : {-1, int{KYREL_AXIS_COUNT}, INT_MAX, INT_MIN}) {
            EXPECT_EQ(Kyrel_SetAxis(convention), KYREL_RESULT_ERROR);
        }
    }},
    {"Kyrel_GetAxis", [](World&) { EXPECT_EQ(Kyrel_GetAxis(), KYREL_AXIS_pXpYpZ); }},
    {"Kyrel_UTF8to16", [](World&) {
        EXPECT_EQ(Kyrel_UTF8to16(nullptr), nullptr);
        // The two bytes are the start of a three-byte UTF-8 sequence whose last byte is replaced
        // by the end of the string. The decoder has to stop at the terminator and refuse the text,
        // not read past it.
        EXPECT_EQ(Kyrel_UTF8to16("\xE2\x82"), nullptr);
    }},
    {"Kyrel_UTF8to32", [](World&) {
        EXPECT_EQ(Kyrel_UTF8to32(nullptr), nullptr);
        // Well formed as a bit pattern, but its value is out of range: 4 << 18 plus 0x10 << 12
        // makes 0x110000, one more than the last Unicode code point, 0x10FFFF. UTF32to8's row
        // hands in the same value directly.
        EXPECT_EQ(Kyrel_UTF8to32("\xF4\x90\x80\x80"), nullptr);
    }},
    {"Kyrel_UTF16to8", [](World&) { EXPECT_EQ(Kyrel_UTF16to8(nullptr), nullptr); }},
    {"Kyrel_UTF16to32", [](World&) { EXPECT_EQ(Kyrel_UTF16to32(nullptr), nullptr); }},
    {"Kyrel_UTF32to8", [](World&) {
        EXPECT_EQ(Kyrel_UTF32to8(nullptr), nullptr);
        uint32_t beyond[] = {0x110000, 0};
        EXPECT_EQ(Kyrel_UTF32to8(beyond), nullptr);
    }},
    {"Kyrel_UTF32to16", [](World&) { EXPECT_EQ(Kyrel_UTF32to16(nullptr), nullptr); }},

    // Streams.
    {"Kyrel_StreamOpenFile", [](World& w) {
        // Streams report a failed opening with 0, while the calls that open effect files answer
        // KYREL_RESULT_ERROR. A host has to test the two differently.
        EXPECT_EQ(Kyrel_StreamOpenFile(nullptr, KYREL_STREAM_READ), 0);
        EXPECT_EQ(Kyrel_StreamOpenFile(w.missing_path.c_str(), KYREL_STREAM_READ), 0);
        EXPECT_EQ(Kyrel_StreamOpenFile(w.missing_path.c_str(), KYREL_STREAM_WRITE), 0);
        EXPECT_EQ(Kyrel_StreamOpenFile("", KYREL_STREAM_READ), 0);
        for (const int mode : {-1, 3, INT_MAX}) {
            EXPECT_EQ(Kyrel_StreamOpenFile(w.missing_path.c_str(), mode), 0);
        }
    }},
    {"Kyrel_StreamOpenMemory", [](World& w) {
        for (const int mode : {-1, 3, INT_MAX, INT_MIN}) {
            EXPECT_EQ(Kyrel_StreamOpenMemory(w.stream_bytes.data(), 4, mode), 0);
        }
        // In write mode the library provides the memory, so a buffer from the caller is refused,
        // and so is a length without a buffer.
        EXPECT_EQ(Kyrel_StreamOpenMemory(w.stream_bytes.data(), 4, KYREL_STREAM_WRITE), 0);
        EXPECT_EQ(Kyrel_StreamOpenMemory(nullptr, 4, KYREL_STREAM_WRITE), 0);
    }},
    {"Kyrel_StreamClose", [](World& w) {
        for (const int bad : w.streams) EXPECT_EQ(Kyrel_StreamClose(bad), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_StreamCloseAll", [](World& w) {
        // Closing all streams must leave the rest of the library alone: the witness plays on
        // afterwards and is compared like after any other row.
        Kyrel_StreamCloseAll();
        EXPECT_EQ(Kyrel_StreamGetMode(w.read_stream), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_StreamGetMode(w.write_stream), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_StreamGetLength", [](World& w) {
        // A length of 0 is also what an empty stream answers, so this value alone does not tell a
        // host that the handle was bad. Kyrel_StreamGetMode does, as it answers
        // KYREL_RESULT_ERROR.
        for (const int bad : w.streams) EXPECT_EQ(Kyrel_StreamGetLength(bad), 0u);
    }},
    {"Kyrel_StreamGetPosition", [](World& w) {
        for (const int bad : w.streams) EXPECT_EQ(Kyrel_StreamGetPosition(bad), 0u);
    }},
    {"Kyrel_StreamSetPosition", [](World& w) {
        for (const int bad : w.streams) EXPECT_EQ(Kyrel_StreamSetPosition(bad, 4), KYREL_RESULT_ERROR);
        // A memory stream of known length stops at its end.
        EXPECT_EQ(Kyrel_StreamSetPosition(w.read_stream, UINT32_MAX), KYREL_RESULT_SUCCESS);
        // The seek succeeded but was cut to the length of the stream, the 16 bytes of
        // stream_bytes.
        EXPECT_EQ(Kyrel_StreamGetPosition(w.read_stream), 16u);
    }},
    {"Kyrel_StreamWrite", [](World& w) {
        const char bytes[4] = {1, 2, 3, 4};
        for (const int bad : w.streams) EXPECT_EQ(Kyrel_StreamWrite(bad, bytes, 4), 0u);
        // Two more refusals on live streams: no source to write from, and a stream opened for
        // reading. The checks below confirm that neither had an effect: the write stream is still
        // empty, and the first stream byte is still 0 where the source would have put a 1.
        EXPECT_EQ(Kyrel_StreamWrite(w.write_stream, nullptr, 4), 0u);
        EXPECT_EQ(Kyrel_StreamWrite(w.read_stream, bytes, 4), 0u);
        EXPECT_EQ(Kyrel_StreamGetLength(w.write_stream), 0u);
        EXPECT_EQ(w.stream_bytes[0], 0);
    }},
    {"Kyrel_StreamRead", [](World& w) {
        // The filling of 9 differs from the stream's first bytes, 0, 1, 2 and 3, so a read that
        // should have been refused would show in the buffer. The position must stay at 0 as well,
        // or the next reader would miss bytes.
        uint8_t buffer[4] = {9, 9, 9, 9};
        for (const int bad : w.streams) EXPECT_EQ(Kyrel_StreamRead(bad, buffer, 4), 0u);
        EXPECT_EQ(Kyrel_StreamRead(w.read_stream, nullptr, 4), 0u);
        EXPECT_EQ(Kyrel_StreamRead(w.write_stream, buffer, 4), 0u);
        EXPECT_EQ(buffer[0], 9);
        EXPECT_EQ(Kyrel_StreamGetPosition(w.read_stream), 0u);
    }},
    {"Kyrel_StreamGetMode", [](World& w) {
        for (const int bad : w.streams) EXPECT_EQ(Kyrel_StreamGetMode(bad), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_StreamSetMode", [](World& w) {
        for (const int bad : w.streams) EXPECT_EQ(Kyrel_StreamSetMode(bad, KYREL_STREAM_WRITE), KYREL_RESULT_ERROR);
        // The mode the stream already has is on the list too: setting read mode on this read
        // stream is refused like a number that names no mode.
        for (const int mode : {-1, 3, INT_MAX, int{KYREL_STREAM_READ}}) {
            EXPECT_EQ(Kyrel_StreamSetMode(w.read_stream, mode), KYREL_RESULT_ERROR);
        }
        EXPECT_EQ(Kyrel_StreamGetMode(w.read_stream), KYREL_STREAM_READ);
    }},
    {"Kyrel_StreamGetFileName", [](World& w) {
        for (const int bad : w.streams) EXPECT_EQ(Kyrel_StreamGetFileName(bad), nullptr);
        // A live stream, but one opened on memory, so there is no name to give.
        EXPECT_EQ(Kyrel_StreamGetFileName(w.read_stream), nullptr);
    }},

    // Files and folders.
    {"Kyrel_OpenFile", [](World& w) {
        EXPECT_EQ(Kyrel_OpenFile(nullptr), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_OpenFile(""), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_OpenFile(w.missing_path.c_str()), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_OpenFileInMemory", [](World& w) {
        // The call gets a pointer and no length, so it depends on what the bytes themselves say.
        // The 16 counting bytes used below must be turned down for their content.
        EXPECT_EQ(Kyrel_OpenFileInMemory(nullptr), KYREL_RESULT_ERROR);
        // Bytes that are no effect file.
        EXPECT_EQ(Kyrel_OpenFileInMemory(w.stream_bytes.data()), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_OpenStream", [](World& w) {
        for (const int bad : w.streams) EXPECT_EQ(Kyrel_OpenStream(bad), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_OpenStream(w.read_stream), KYREL_RESULT_ERROR);
        // Refused, the stream is closed but stays registered.
        EXPECT_EQ(Kyrel_StreamGetMode(w.read_stream), KYREL_STREAM_READ);
    }},
    {"Kyrel_CloseFile", [](World& w) {
        // None of the five may be taken for the live file, whose current folder is still the root
        // afterwards.
        for (const int bad : w.files) EXPECT_EQ(Kyrel_CloseFile(bad), KYREL_RESULT_ERROR);
        EXPECT_STREQ(Kyrel_GetCurrentFolder(w.file), "//");
    }},
    {"Kyrel_CloseAllFiles", [](World& w) {
        // Closing the file does not take the emitters loaded from it. The witness still counts as
        // one emitter, and since the row is not exempted it must also play and draw as before.
        Kyrel_CloseAllFiles();
        EXPECT_EQ(Kyrel_GetCurrentFolder(w.file), nullptr);
        EXPECT_EQ(Kyrel_GetEmitterCount(w.witness), 1);
    }},
    {"Kyrel_GetCurrentFolder", [](World& w) {
        for (const int bad : w.files) EXPECT_EQ(Kyrel_GetCurrentFolder(bad), nullptr);
    }},
    {"Kyrel_SetCurrentFolder", [](World& w) {
        for (const int bad : w.files) EXPECT_EQ(Kyrel_SetCurrentFolder(bad, "//"), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SetCurrentFolder(w.file, "nowhere"), KYREL_RESULT_ERROR);
        // "fountain" does exist in the file, but it is an emitter and not a folder, so it cannot
        // become the current folder. After each refusal the folder is still the root.
        EXPECT_EQ(Kyrel_SetCurrentFolder(w.file, "fountain"), KYREL_RESULT_ERROR);
        EXPECT_STREQ(Kyrel_GetCurrentFolder(w.file), "//");
    }},
    {"Kyrel_FindFirst", [](World& w) {
        for (const int bad : w.files) {
            KYREL_FIND_DATA search = Marked<KYREL_FIND_DATA>();
            EXPECT_EQ(Kyrel_FindFirst(bad, &search, KYREL_SEARCH_ALL), nullptr);
        }
        // The file is live here, so the mode is the only thing wrong, and in this case the search
        // record must not have been written.
        for (const int mode : {-1, 4, INT_MAX, INT_MIN}) {
            KYREL_FIND_DATA search = Marked<KYREL_FIND_DATA>();
            EXPECT_EQ(Kyrel_FindFirst(w.file, &search, mode), nullptr);
            EXPECT_TRUE(Untouched(search));
        }
        EXPECT_EQ(Kyrel_FindFirst(w.file, nullptr, KYREL_SEARCH_ALL), nullptr);
    }},
    {"Kyrel_FindNext", [](World& w) {
        KYREL_FIND_DATA search{};
        // A proper search is started first, so that there is a running one which the bad calls
        // could disturb. ASSERT is used because the rest of the row means nothing without it.
        ASSERT_NE(Kyrel_FindFirst(w.file, &search, KYREL_SEARCH_ALL), nullptr);
        for (const int bad : w.files) EXPECT_EQ(Kyrel_FindNext(bad, &search), nullptr);
        EXPECT_EQ(Kyrel_FindNext(w.file, nullptr), nullptr);
        // A record that no Kyrel_FindFirst() has filled. Its marked bytes must be recognised as no
        // search, not followed as if they were one.
        KYREL_FIND_DATA foreign = Marked<KYREL_FIND_DATA>();
        EXPECT_EQ(Kyrel_FindNext(w.file, &foreign), nullptr);
        // The search itself carries on where it was.
        EXPECT_STREQ(Kyrel_FindNext(w.file, &search), "victim");
    }},
    {"Kyrel_GetFileName", [](World& w) {
        for (const int bad : w.files) EXPECT_EQ(Kyrel_GetFileName(bad), nullptr);
    }},
    {"Kyrel_HasTextures", [](World& w) {
        for (const int bad : w.files) EXPECT_FALSE(Kyrel_HasTextures(bad));
    }},
    {"Kyrel_GetStaticAtlasCount", [](World& w) {
        for (const int bad : w.files) EXPECT_EQ(Kyrel_GetStaticAtlasCount(bad), 0);
    }},
    {"Kyrel_GetStaticAtlas", [](World& w) {
        for (const int bad : w.files) {
            KYREL_STATIC_ATLAS atlas = Marked<KYREL_STATIC_ATLAS>();
            EXPECT_EQ(Kyrel_GetStaticAtlas(bad, 0, &atlas), KYREL_RESULT_ERROR);
            EXPECT_TRUE(Untouched(atlas));
        }
        // Index 0 is refused as well, because the effect that every World opens has no static
        // atlas. The marked records show that nothing was written.
        for (const int index : {-1, 0, INT_MAX, INT_MIN}) {
            KYREL_STATIC_ATLAS atlas = Marked<KYREL_STATIC_ATLAS>();
            EXPECT_EQ(Kyrel_GetStaticAtlas(w.file, index, &atlas), KYREL_RESULT_ERROR);
            EXPECT_TRUE(Untouched(atlas));
        }
        EXPECT_EQ(Kyrel_GetStaticAtlas(w.file, 0, nullptr), KYREL_RESULT_ERROR);
    }},

    // Emitters.
    {"Kyrel_LoadEmitter", [](World& w) {
        for (const int bad : w.files) EXPECT_EQ(Kyrel_LoadEmitter(bad, "fountain"), 0);
        EXPECT_EQ(Kyrel_LoadEmitter(w.file, nullptr), 0);
        EXPECT_EQ(Kyrel_LoadEmitter(w.file, "nowhere"), 0);
    }},
    {"Kyrel_DuplicateEmitter", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_DuplicateEmitter(bad), 0);
    }},
    {"Kyrel_UnloadEmitter", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_UnloadEmitter(bad), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_UnloadAllEmitters", [](World& w) {
        // Emitters go while files stay, the reverse of Kyrel_CloseAllFiles. The witness is among
        // those unloaded, so the row is marked as touching it by design and its playing is not
        // compared.
        Kyrel_UnloadAllEmitters();
        EXPECT_EQ(Kyrel_GetEmitterCount(w.witness), 0);
        EXPECT_STREQ(Kyrel_GetCurrentFolder(w.file), "//");
    }, Touches::kByDesign},
    {"Kyrel_GetEmitterCount", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetEmitterCount(bad), 0);
    }},
    {"Kyrel_GetEmitter", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetEmitter(bad, 0), 0);
        // The witness is a single emitter, so index 0 is the only valid one and 1 is the first
        // past the end.
        for (const int index : {-1, 1, INT_MAX, INT_MIN}) EXPECT_EQ(Kyrel_GetEmitter(w.witness, index), 0);
    }},
    {"Kyrel_IsFolder", [](World& w) {
        for (const int bad : w.emitters) EXPECT_FALSE(Kyrel_IsFolder(bad));
    }},
    {"Kyrel_Update", [](World& w) {
        for (const int bad : w.emitters) {
            EXPECT_FALSE(Kyrel_Update(bad, kFrame));
            EXPECT_FALSE(Kyrel_Update(bad, kNaNd));
        }
        // A time that is not finite counts as 0: the clock stays. (An update of 0 ms is an update all the same,
        // so the victim takes it, not the witness.)
        Kyrel_Update(w.victim, kFrame);
        const double before = Kyrel_GetPosition(w.victim);
        // Had NaN been added to the clock even once, the position would be NaN and the comparison
        // below would fail, since NaN equals nothing. The update still answers true: the odd time
        // is replaced, not refused.
        for (const double time : {kNaNd, kInfinityd, -kInfinityd}) {
            EXPECT_TRUE(Kyrel_Update(w.victim, time));
        }
        EXPECT_EQ(Kyrel_GetPosition(w.victim), before);
    }},
    {"Kyrel_Stop", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_Stop(bad), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_Restart", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_Restart(bad), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetInterrupt", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetInterrupt(bad, true), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_IsInterrupt", [](World& w) {
        for (const int bad : w.emitters) EXPECT_FALSE(Kyrel_IsInterrupt(bad));
    }},
    {"Kyrel_GetUpdateTime", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetUpdateTime(bad), 0.0);
    }},
    {"Kyrel_GetPosition", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetPosition(bad), 0.0);
    }},
    {"Kyrel_SetPosition", [](World& w) {
        for (const int bad : w.emitters) {
            // The bad handle is tried with a good time and then with NaN, so that the answer does
            // not depend on which of the two is looked at first.
            EXPECT_EQ(Kyrel_SetPosition(bad, 100.0), KYREL_RESULT_ERROR);
            EXPECT_EQ(Kyrel_SetPosition(bad, kNaNd), KYREL_RESULT_ERROR);
        }
    }},
    {"Kyrel_GetDuration", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetDuration(bad), 0.0);
    }},
    {"Kyrel_GetInterval1", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetInterval1(bad), 0.0);
    }},
    {"Kyrel_SetInterval1", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetInterval1(bad, 0.0), KYREL_RESULT_ERROR);
        const double start = Kyrel_GetInterval1(w.witness);
        // Each time is refused on the live witness, and the start read back must be exactly the
        // one read before. Infinity is refused like the rest and not cut to some largest value.
        for (const double time : {kNaNd, -1.0, -kInfinityd, kInfinityd}) {
            EXPECT_EQ(Kyrel_SetInterval1(w.witness, time), KYREL_RESULT_ERROR);
        }
        EXPECT_EQ(Kyrel_GetInterval1(w.witness), start);
    }},
    {"Kyrel_GetInterval2", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetInterval2(bad), 0.0);
    }},
    {"Kyrel_SetInterval2", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetInterval2(bad, 100.0), KYREL_RESULT_ERROR);
        const double end = Kyrel_GetInterval2(w.witness);
        // The last entry lies 1 ms past the end of the emitter, so the second end of the interval
        // is bounded by the duration as well as by 0.
        for (const double time : {kNaNd, -1.0, -kInfinityd, kInfinityd, Kyrel_GetDuration(w.witness) + 1.0}) {
            EXPECT_EQ(Kyrel_SetInterval2(w.witness, time), KYREL_RESULT_ERROR);
        }
        EXPECT_EQ(Kyrel_GetInterval2(w.witness), end);
    }},
    {"Kyrel_InInterval", [](World& w) {
        for (const int bad : w.emitters) EXPECT_FALSE(Kyrel_InInterval(bad));
    }},
    {"Kyrel_IsInterval1", [](World& w) {
        for (const int bad : w.emitters) EXPECT_FALSE(Kyrel_IsInterval1(bad));
    }},
    {"Kyrel_EmitterToInterval1", [](World& w) {
        for (const int bad : w.emitters) {
            EXPECT_EQ(Kyrel_EmitterToInterval1(bad, 1.0f, nullptr), KYREL_RESULT_ERROR);
            EXPECT_EQ(Kyrel_EmitterToInterval1(bad, kNaN, w.missing_path.c_str()), KYREL_RESULT_ERROR);
        }
        // The path is where the state would have been saved. No file may appear for an emitter
        // that does not exist.
        EXPECT_FALSE(std::filesystem::exists(w.missing_path));
    }},
    {"Kyrel_EmitterToInterval1_Stream", [](World& w) {
        for (const int bad : w.emitters) {
            // Bad emitters are paired with a good stream, and below bad streams with a good
            // emitter, so each refusal has one cause. The stream's length of 0 at the end shows
            // that nothing, not even a header, was written before the emitter was found to be
            // missing.
            EXPECT_EQ(Kyrel_EmitterToInterval1_Stream(bad, 1.0f, w.write_stream), KYREL_RESULT_ERROR);
        }
        for (const int bad : w.streams) {
            EXPECT_EQ(Kyrel_EmitterToInterval1_Stream(w.witness, 1.0f, bad), KYREL_RESULT_ERROR);
        }
        EXPECT_EQ(Kyrel_StreamGetLength(w.write_stream), 0u);
    }},
    {"Kyrel_LoadArrayFromFile", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_LoadArrayFromFile(bad, w.missing_path.c_str()), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_LoadArrayFromFile(w.witness, nullptr), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_LoadArrayFromFile(w.witness, w.missing_path.c_str()), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SaveArrayToFile", [](World& w) {
        const std::string path = (std::filesystem::temp_directory_path() / "kyrel-table-state.bin").string();
        // A file left by an earlier run would make the check for its absence fail, so it is
        // removed first. Unlike missing_path, this path can be written to, which is what gives
        // that check its worth.
        std::filesystem::remove(path);
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SaveArrayToFile(bad, path.c_str()), KYREL_RESULT_ERROR);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(Kyrel_SaveArrayToFile(w.witness, nullptr), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SaveArrayToFile(w.witness, w.missing_path.c_str()), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_LoadArrayFromStream", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_LoadArrayFromStream(bad, w.read_stream), KYREL_RESULT_ERROR);
        for (const int bad : w.streams) EXPECT_EQ(Kyrel_LoadArrayFromStream(w.witness, bad), KYREL_RESULT_ERROR);
        // The stream must not have been read from before the emitter was looked up, so its
        // position is still at the beginning.
        EXPECT_EQ(Kyrel_StreamGetPosition(w.read_stream), 0u);
    }},
    {"Kyrel_SaveArrayToStream", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SaveArrayToStream(bad, w.write_stream), KYREL_RESULT_ERROR);
        for (const int bad : w.streams) EXPECT_EQ(Kyrel_SaveArrayToStream(w.witness, bad), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_StreamGetLength(w.write_stream), 0u);
    }},
    {"Kyrel_GetNextEvent", [](World&) { EXPECT_EQ(Kyrel_GetNextEvent(nullptr), KYREL_RESULT_ERROR); }},

    // Emitter settings.
    {"Kyrel_IsInterpolationMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_FALSE(Kyrel_IsInterpolationMode(bad));
    }},
    {"Kyrel_SetInterpolationMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetInterpolationMode(bad, true), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_IsRandomMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_FALSE(Kyrel_IsRandomMode(bad));
    }},
    {"Kyrel_SetRandomMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetRandomMode(bad, true), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetLoopMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetLoopMode(bad), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetLoopMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetLoopMode(bad, KYREL_LOOP_HOLD), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetColorMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetColorMode(bad), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetColorMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetColorMode(bad, 2), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetTint", [](World& w) {
        // The tint is returned as an unsigned colour, so the failure value has to be converted to
        // the same type before the two are compared.
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetTint(bad), static_cast<uint32_t>(KYREL_RESULT_ERROR));
    }},
    {"Kyrel_SetTint", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetTint(bad, 0xFF0000), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetTintStrength", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetTintStrength(bad), 0.0f);
    }},
    {"Kyrel_SetTintStrength", [](World& w) {
        for (const int bad : w.emitters) {
            EXPECT_EQ(Kyrel_SetTintStrength(bad, 50.0f), KYREL_RESULT_ERROR);
            EXPECT_EQ(Kyrel_SetTintStrength(bad, kNaN), KYREL_RESULT_ERROR);
        }
    }},
    {"Kyrel_GetScale", [](World& w) {
        // A bad handle answers 1.0, the scale that changes nothing, and not 0. The diagram getters
        // follow the same idea: factors answer 1.0 and additions 0.0.
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetScale(bad), 1.0f);
    }},
    {"Kyrel_SetScale", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetScale(bad, 2.0f), KYREL_RESULT_ERROR);
        // Only finite values above 0 are accepted, and 0 itself is refused. The scale read back
        // afterwards is still the 1.0 the witness was loaded with.
        for (const float scale : {kNaN, kInfinity, -kInfinity, 0.0f, -1.0f}) {
            EXPECT_EQ(Kyrel_SetScale(w.witness, scale), KYREL_RESULT_ERROR);
        }
        EXPECT_EQ(Kyrel_GetScale(w.witness), 1.0f);
    }},
    {"Kyrel_GetData", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetData(bad), 0);
    }},
    {"Kyrel_SetData", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetData(bad, 7), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetUpdateSpeed", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetUpdateSpeed(bad), 0.0f);
    }},
    {"Kyrel_GetSortingMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetSortingMode(bad), 0);
    }},
    {"Kyrel_SetSortingMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetSortingMode(bad, 1), KYREL_RESULT_ERROR);
        // Loaded, every emitter is drawn in 3D, and so sorts by 0, 3 or 4.
        for (const int mode : {-1, 1, 2, 5, INT_MAX, INT_MIN}) {
            EXPECT_EQ(Kyrel_SetSortingMode(w.witness, mode), KYREL_RESULT_ERROR);
        }
        EXPECT_EQ(Kyrel_GetSortingMode(w.witness), 0);
    }},
    {"Kyrel_GetEmitterName", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetEmitterName(bad), nullptr);
    }},
    {"Kyrel_GetEmitterType", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetEmitterType(bad, 0), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetEmitterID", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetEmitterID(bad), 0u);
    }},
    {"Kyrel_GetEmitterMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetEmitterMode(bad), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_Is3d", [](World& w) {
        // The failure value is true here, so the answer says nothing about whether the emitter
        // exists. The getters of the position mode and the direction mode behave the same way.
        for (const int bad : w.emitters) EXPECT_TRUE(Kyrel_Is3d(bad));
    }},
    {"Kyrel_GetParticlesTypeCount", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetParticlesTypeCount(bad), 0);
    }},
    {"Kyrel_GetParticlesTypeName", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetParticlesTypeName(bad, 0), nullptr);
        for (const int type : {-1, 1, INT_MAX, INT_MIN}) EXPECT_EQ(Kyrel_GetParticlesTypeName(w.witness, type), nullptr);
    }},
    {"Kyrel_GetBackgroundRect", [](World& w) {
        for (const int bad : w.emitters) {
            // The four numbers add up to 28 before the call, and they must still do so after it:
            // the failure is told by the 0.0 returned and the rectangle is left alone.
            int rectangle[4] = {7, 7, 7, 7};
            EXPECT_EQ(Kyrel_GetBackgroundRect(bad, rectangle), 0.0f);
            EXPECT_EQ(rectangle[0] + rectangle[1] + rectangle[2] + rectangle[3], 28);
        }
        EXPECT_EQ(Kyrel_GetBackgroundRect(w.witness, nullptr), 0.0f);
    }},
    {"Kyrel_GetLimiter", [](World& w) {
        KYREL_LIMITER limiter{};
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetLimiter(bad, &limiter), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetLimiter(w.witness, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetLimiter", [](World& w) {
        const KYREL_LIMITER circle{KYREL_LIMITER_CIRCLE, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f};
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetLimiter(bad, &circle), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SetLimiter(w.witness, nullptr), KYREL_RESULT_ERROR);
        // The witness was loaded without a limiter, so reading back KYREL_LIMITER_NONE shows that
        // none of the refused calls installed the circle.
        KYREL_LIMITER kept{};
        EXPECT_EQ(Kyrel_GetLimiter(w.witness, &kept), KYREL_RESULT_SUCCESS);
        EXPECT_EQ(kept.type, KYREL_LIMITER_NONE);
    }},
    {"Kyrel_GetEmitterPosition", [](World& w) {
        for (const int bad : w.emitters) {
            // This getter clears the record for a bad handle, so a host that ignores the result
            // works with the origin and not with leftover memory. A caller must not count on its
            // old value surviving the call.
            KYREL_POSITION position = Marked<KYREL_POSITION>();
            EXPECT_EQ(Kyrel_GetEmitterPosition(bad, &position), KYREL_RESULT_ERROR);
            EXPECT_TRUE(Zeroed(position));
        }
        EXPECT_EQ(Kyrel_GetEmitterPosition(w.witness, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetEmitterPosition", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetEmitterPosition(bad, &kSomewhere), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SetEmitterPosition(w.witness, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_MoveEmitterParticles", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_MoveEmitterParticles(bad, &kSomewhere), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_MoveEmitterParticles(w.witness, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetEmitterDirection", [](World& w) {
        for (const int bad : w.emitters) {
            KYREL_QUATERNION direction = Marked<KYREL_QUATERNION>();
            EXPECT_EQ(Kyrel_GetEmitterDirection(bad, &direction), KYREL_RESULT_ERROR);
            EXPECT_TRUE(Zeroed(direction));
        }
        EXPECT_EQ(Kyrel_GetEmitterDirection(w.witness, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetEmitterDirection", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetEmitterDirection(bad, &kQuarterTurn), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SetEmitterDirection(w.witness, nullptr), KYREL_RESULT_ERROR);
        // All four components are 0, so the quaternion has no length and cannot be scaled to
        // describe a rotation.
        const KYREL_QUATERNION zero{0.0f, 0.0f, 0.0f, 0.0f};
        EXPECT_EQ(Kyrel_SetEmitterDirection(w.witness, &zero), KYREL_RESULT_ERROR);
        for (const float odd : kNonFinite) {
            // One component is broken and the others are usable, so the check has to look at each
            // of them and not only at the first or the last.
            const KYREL_QUATERNION broken{0.0f, odd, 0.0f, 1.0f};
            EXPECT_EQ(Kyrel_SetEmitterDirection(w.witness, &broken), KYREL_RESULT_ERROR);
        }
    }},
    {"Kyrel_RotateEmitterParticles", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_RotateEmitterParticles(bad, &kQuarterTurn), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_RotateEmitterParticles(w.witness, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetEmitterPositionMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_TRUE(Kyrel_GetEmitterPositionMode(bad));
    }},
    {"Kyrel_SetEmitterPositionMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetEmitterPositionMode(bad, false), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetEmitterDirectionMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_TRUE(Kyrel_GetEmitterDirectionMode(bad));
    }},
    {"Kyrel_SetEmitterDirectionMode", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetEmitterDirectionMode(bad, false), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetEmitterPositionWithTail3", [](World& w) {
        for (const int bad : w.emitters) {
            EXPECT_EQ(Kyrel_SetEmitterPositionWithTail3(bad, 1.0f, 2.0f, 3.0f), KYREL_RESULT_ERROR);
            EXPECT_EQ(Kyrel_SetEmitterPositionWithTail3(bad, kNaN, kInfinity, -kInfinity), KYREL_RESULT_ERROR);
        }
    }},
    {"Kyrel_SetEmitterPositionWithTail", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetEmitterPositionWithTail(bad, &kSomewhere), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SetEmitterPositionWithTail(w.witness, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetEmitterPositionWithAttachedPhysicObjects", [](World& w) {
        for (const int bad : w.emitters) {
            EXPECT_EQ(Kyrel_SetEmitterPositionWithAttachedPhysicObjects(bad, &kSomewhere), KYREL_RESULT_ERROR);
        }
        EXPECT_EQ(Kyrel_SetEmitterPositionWithAttachedPhysicObjects(w.witness, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetBBox", [](World& w) {
        for (const int bad : w.emitters) {
            KYREL_BBOX box = Marked<KYREL_BBOX>();
            EXPECT_EQ(Kyrel_GetBBox(bad, &box), KYREL_RESULT_ERROR);
            EXPECT_TRUE(Zeroed(box));
        }
        EXPECT_EQ(Kyrel_GetBBox(w.witness, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetBBoxMax", [](World& w) {
        KYREL_BBOX box{};
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetBBoxMax(bad, &box), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetBBoxMax(w.witness, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetBBoxPeriod", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetBBoxPeriod(bad, 1), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetBBoxPeriod", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetBBoxPeriod(bad), 0);
    }},
    {"Kyrel_RecalcBBox", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_RecalcBBox(bad), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetEmitterVariableCount", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetEmitterVariableCount(bad), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetEmitterVariable", [](World& w) {
        KYREL_VARIABLE variable{};
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetEmitterVariable(bad, 0, &variable), KYREL_RESULT_ERROR);
        // Index 0 is refused along with the others because the fountain has no variables; for this
        // emitter no index is valid.
        for (const int index : {-1, 0, INT_MAX, INT_MIN}) {
            EXPECT_EQ(Kyrel_GetEmitterVariable(w.witness, index, &variable), KYREL_RESULT_ERROR);
        }
        EXPECT_EQ(Kyrel_GetEmitterVariable(w.witness, 0, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_IsDiagramEnabled", [](World& w) {
        for (const int bad : w.emitters) EXPECT_FALSE(Kyrel_IsDiagramEnabled(bad, 0, 0));
    }},
    {"Kyrel_GetDiagramFactor", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetDiagramFactor(bad, 0, 1), 1.0f);
    }},
    {"Kyrel_SetDiagramFactor", [](World& w) {
        for (const int bad : w.emitters) {
            // As with the clock, a bad handle must give the same answer whether the value beside
            // it is usable or not.
            EXPECT_EQ(Kyrel_SetDiagramFactor(bad, 0, 1, 2.0f), KYREL_RESULT_ERROR);
            EXPECT_EQ(Kyrel_SetDiagramFactor(bad, 0, 1, kNaN), KYREL_RESULT_ERROR);
        }
    }},
    {"Kyrel_GetDiagramAddition", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetDiagramAddition(bad, 0, 1), 0.0f);
    }},
    {"Kyrel_SetDiagramAddition", [](World& w) {
        for (const int bad : w.emitters) {
            EXPECT_EQ(Kyrel_SetDiagramAddition(bad, 0, 1, 2.0f), KYREL_RESULT_ERROR);
            EXPECT_EQ(Kyrel_SetDiagramAddition(bad, 0, 1, kInfinity), KYREL_RESULT_ERROR);
        }
    }},
    {"Kyrel_GetDiagramEmitterFactor", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetDiagramEmitterFactor(bad, -1, false), 1.0f);
    }},
    {"Kyrel_SetDiagramEmitterFactor", [](World& w) {
        for (const int bad : w.emitters) {
            EXPECT_EQ(Kyrel_SetDiagramEmitterFactor(bad, -1, false, 2.0f), KYREL_RESULT_ERROR);
            EXPECT_EQ(Kyrel_SetDiagramEmitterFactor(bad, -1, true, -kInfinity), KYREL_RESULT_ERROR);
        }
    }},
    {"Kyrel_GetDiagramEmitterAddition", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetDiagramEmitterAddition(bad, -1, false), 0.0f);
    }},
    {"Kyrel_SetDiagramEmitterAddition", [](World& w) {
        for (const int bad : w.emitters) {
            EXPECT_EQ(Kyrel_SetDiagramEmitterAddition(bad, -1, false, 2.0f), KYREL_RESULT_ERROR);
            EXPECT_EQ(Kyrel_SetDiagramEmitterAddition(bad, -1, true, kNaN), KYREL_RESULT_ERROR);
        }
    }},

    // Keys and birth shapes.
    {"Kyrel_CreateKey", [](World& w) {
        const KYREL_KEY key{};
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_CreateKey(bad, 0, &key), KYREL_RESULT_ERROR);
        // Kinds of keys run from 0 to 3, so 4 is the first that does not exist.
        for (const int kind : {-1, 4, INT_MAX}) EXPECT_EQ(Kyrel_CreateKey(w.witness, kind, &key), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_CreateKey(w.witness, 0, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_DeleteKey", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_DeleteKey(bad, 0, 0), KYREL_RESULT_ERROR);
        for (const int kind : {-1, 4, INT_MIN}) EXPECT_EQ(Kyrel_DeleteKey(w.witness, kind, 0), KYREL_RESULT_ERROR);
        // All four kinds are tried. The count serves as the first index past the end: with 3 keys
        // it is 3, and with none it is 0, so the check also holds for a kind that has no keys.
        // Reading the count again shows that nothing was deleted.
        for (int kind = 0; kind < 4; ++kind) {
            const int count = Kyrel_GetKeyCount(w.witness, kind);
            for (const int index : {-1, count, INT_MAX}) {
                EXPECT_EQ(Kyrel_DeleteKey(w.witness, kind, index), KYREL_RESULT_ERROR);
            }
            EXPECT_EQ(Kyrel_GetKeyCount(w.witness, kind), count);
        }
    }},
    {"Kyrel_GetKeyCount", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetKeyCount(bad, 0), 0);
        for (const int kind : {-1, 4, INT_MAX}) EXPECT_EQ(Kyrel_GetKeyCount(w.witness, kind), 0);
    }},
    {"Kyrel_GetKey", [](World& w) {
        KYREL_KEY key{};
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetKey(bad, 0, &key, 0), KYREL_RESULT_ERROR);
        for (const int kind : {-1, 4}) EXPECT_EQ(Kyrel_GetKey(w.witness, kind, &key, 0), KYREL_RESULT_ERROR);
        // The count is read from the emitter and not written down here, so the row stays right if
        // the fountain's keys change.
        const int count = Kyrel_GetKeyCount(w.witness, 0);
        for (const int index : {-1, count, INT_MAX}) EXPECT_EQ(Kyrel_GetKey(w.witness, 0, &key, index), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetKey(w.witness, 0, nullptr, 0), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetKey", [](World& w) {
        KYREL_KEY key{};
        // The key holds a position unlike an emitter's resting place, so that a refused call which
        // stored it after all would move the witness and change its hash.
        key.position = kSomewhere;
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_SetKey(bad, 0, &key, 0), KYREL_RESULT_ERROR);
        for (const int kind : {-1, 4}) EXPECT_EQ(Kyrel_SetKey(w.witness, kind, &key, 0), KYREL_RESULT_ERROR);
        const int count = Kyrel_GetKeyCount(w.witness, 0);
        for (const int index : {-1, count, INT_MIN}) EXPECT_EQ(Kyrel_SetKey(w.witness, 0, &key, index), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SetKey(w.witness, 0, nullptr, 0), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_ChangeImage", [](World& w) {
        // Twelve bytes are enough for 2 by 2 pixels of three bytes each, so the calls that are
        // refused for another reason do have a full image behind them.
        const uint8_t pixels[12] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_ChangeImage(bad, -1, 2, 2, pixels, KYREL_IMAGE_GREY), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_ChangeImage(w.witness, -1, -1, 2, pixels, KYREL_IMAGE_GREY), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_ChangeImage(w.witness, -1, 2, -1, pixels, KYREL_IMAGE_GREY), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_ChangeImage(w.witness, -1, 2, 2, nullptr, KYREL_IMAGE_GREY), KYREL_RESULT_ERROR);
        for (const int format : {0, 2, 4, -1}) EXPECT_EQ(Kyrel_ChangeImage(w.witness, -1, 2, 2, pixels, format), KYREL_RESULT_ERROR);
        // -1 is not among the bad types: the other calls pass it as their ordinary type argument.
        // The witness has a single type, number 0, which makes 1 the first too high.
        for (const int type : {1, INT_MAX, -2}) EXPECT_EQ(Kyrel_ChangeImage(w.witness, type, 2, 2, pixels, KYREL_IMAGE_GREY), KYREL_RESULT_ERROR);
        // More than 16843009 pixels, whose byte count would not fit an int.
        EXPECT_EQ(Kyrel_ChangeImage(w.witness, -1, 65536, 65536, pixels, KYREL_IMAGE_RGB), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_ChangeModel", [](World& w) {
        const KYREL_TRIANGLE triangle{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_ChangeModel(bad, -1, 1, &triangle), KYREL_RESULT_ERROR);
        // A model needs at least one triangle, so a count of 0 is refused like the negative ones,
        // even though the pointer is good.
        for (const int count : {0, -1, INT_MIN}) EXPECT_EQ(Kyrel_ChangeModel(w.witness, -1, count, &triangle), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_ChangeModel(w.witness, -1, 1, nullptr), KYREL_RESULT_ERROR);
        for (const int type : {1, INT_MAX, -2}) EXPECT_EQ(Kyrel_ChangeModel(w.witness, type, 1, &triangle), KYREL_RESULT_ERROR);
    }},

    // Particle types through the lock: without one every call refuses, and with one their arguments are checked.
    {"Kyrel_LockParticlesType", [](World& w) {
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_LockParticlesType(bad, 0), KYREL_RESULT_ERROR);
        for (const int type : {-1, 1, INT_MAX, INT_MIN}) EXPECT_EQ(Kyrel_LockParticlesType(w.witness, type), KYREL_RESULT_ERROR);
        // With one lock held, a second is refused both for another emitter and for the type that
        // is already locked: locks do not nest. The refused calls must leave the first one in
        // place, which the destructor of Lock then confirms.
        const Lock lock(w.witness);
        EXPECT_EQ(Kyrel_LockParticlesType(w.victim, 0), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_LockParticlesType(w.witness, 0), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_UnlockParticlesType", [](World&) { EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_ERROR); }},
    {"Kyrel_GetNextParticle", [](World& w) {
        KYREL_PARTICLE particle = Marked<KYREL_PARTICLE>();
        // The rows for the locked type share this order: first the call without a lock, then, with
        // the lock taken, the arguments. The other way round, the first case would no longer be
        // testable, as the lock lasts until the end of the lambda.
        EXPECT_EQ(Kyrel_GetNextParticle(&particle), KYREL_RESULT_ERROR);
        EXPECT_TRUE(Untouched(particle));
        const Lock lock(w.witness);
        EXPECT_EQ(Kyrel_GetNextParticle(nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetParticlesTypeMode", [](World&) { EXPECT_EQ(Kyrel_GetParticlesTypeMode(), KYREL_RESULT_ERROR); }},
    {"Kyrel_GetOrientation", [](World& w) {
        KYREL_ORIENTATION orientation = Marked<KYREL_ORIENTATION>();
        EXPECT_EQ(Kyrel_GetOrientation(&orientation), KYREL_RESULT_ERROR);
        EXPECT_TRUE(Untouched(orientation));
        const Lock lock(w.witness);
        EXPECT_EQ(Kyrel_GetOrientation(nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetOrientation", [](World& w) {
        const KYREL_ORIENTATION along_x{0, 0.0f, 0.0f, 0.0f};
        EXPECT_EQ(Kyrel_SetOrientation(&along_x), KYREL_RESULT_ERROR);
        const Lock lock(w.witness);
        // The record is read before and after the refused calls and compared as bytes. Both copies
        // start zeroed, so bytes that the getter does not write are equal in the two.
        KYREL_ORIENTATION before{};
        ASSERT_EQ(Kyrel_GetOrientation(&before), KYREL_RESULT_SUCCESS);
        for (const int mode : {-1, 9, INT_MAX, INT_MIN}) {
            const KYREL_ORIENTATION odd{mode, 1.0f, 0.0f, 0.0f};
            EXPECT_EQ(Kyrel_SetOrientation(&odd), KYREL_RESULT_ERROR);
        }
        EXPECT_EQ(Kyrel_SetOrientation(nullptr), KYREL_RESULT_ERROR);
        KYREL_ORIENTATION after{};
        ASSERT_EQ(Kyrel_GetOrientation(&after), KYREL_RESULT_SUCCESS);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    }},
    {"Kyrel_GetTailProperties", [](World& w) {
        KYREL_TAIL tail = Marked<KYREL_TAIL>();
        EXPECT_EQ(Kyrel_GetTailProperties(&tail), KYREL_RESULT_ERROR);
        EXPECT_TRUE(Untouched(tail));
        const Lock lock(w.witness);
        EXPECT_EQ(Kyrel_GetTailProperties(nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetTailProperties", [](World& w) {
        const KYREL_TAIL tail{};
        EXPECT_EQ(Kyrel_SetTailProperties(&tail), KYREL_RESULT_ERROR);
        const Lock lock(w.witness);
        EXPECT_EQ(Kyrel_SetTailProperties(nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetPathLength", [](World& w) {
        EXPECT_EQ(Kyrel_GetPathLength(), KYREL_RESULT_ERROR);
        // The fountain's type has no path.
        const Lock lock(w.witness);
        EXPECT_EQ(Kyrel_GetPathLength(), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetPath", [](World& w) {
        KYREL_KEY keys[2] = {Marked<KYREL_KEY>(), Marked<KYREL_KEY>()};
        EXPECT_EQ(Kyrel_GetPath(keys), KYREL_RESULT_ERROR);
        const Lock lock(w.witness);
        // The lock is held now, and the call is refused because the fountain's type has no path.
        // The keys must still carry the mark after both refusals.
        EXPECT_EQ(Kyrel_GetPath(keys), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetPath(nullptr), KYREL_RESULT_ERROR);
        EXPECT_TRUE(Untouched(keys[0]));
    }},
    {"Kyrel_SetPath", [](World& w) {
        KYREL_KEY keys[2] = {};
        // With times 0 and 100 the two keys make a plausible path, so they give no cause for
        // refusal. The count of 2 is refused even under the lock, because this type has no path to
        // set.
        keys[1].time = 100.0;
        EXPECT_EQ(Kyrel_SetPath(2, keys), KYREL_RESULT_ERROR);
        const Lock lock(w.witness);
        for (const int count : {2, 1, 0, -1, INT_MIN}) EXPECT_EQ(Kyrel_SetPath(count, keys), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SetPath(2, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetParticlesTypeVariableCount", [](World&) {
        EXPECT_EQ(Kyrel_GetParticlesTypeVariableCount(), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetParticlesTypeVariable", [](World& w) {
        KYREL_VARIABLE variable = Marked<KYREL_VARIABLE>();
        EXPECT_EQ(Kyrel_GetParticlesTypeVariable(0, &variable), KYREL_RESULT_ERROR);
        EXPECT_TRUE(Untouched(variable));
        const Lock lock(w.witness);
        for (const int index : {-1, 0, INT_MAX, INT_MIN}) {
            EXPECT_EQ(Kyrel_GetParticlesTypeVariable(index, &variable), KYREL_RESULT_ERROR);
        }
        EXPECT_EQ(Kyrel_GetParticlesTypeVariable(0, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetAttachedPhysicObjectsCount", [](World& w) {
        EXPECT_EQ(Kyrel_GetAttachedPhysicObjectsCount(KYREL_PHYSIC_OBSTACLE), KYREL_RESULT_ERROR);
        const Lock lock(w.witness);
        for (const int kind : {-1, 3, INT_MAX}) EXPECT_EQ(Kyrel_GetAttachedPhysicObjectsCount(kind), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetAttachedPhysicObjects", [](World& w) {
        int handles[4] = {7, 7, 7, 7};
        EXPECT_EQ(Kyrel_GetAttachedPhysicObjects(KYREL_PHYSIC_WIND, handles), KYREL_RESULT_ERROR);
        const Lock lock(w.witness);
        for (const int kind : {-1, 3, INT_MIN}) EXPECT_EQ(Kyrel_GetAttachedPhysicObjects(kind, handles), KYREL_RESULT_ERROR);
        // Here the kind is valid and only the destination is missing. The array's first entry must
        // still be 7 after the refused kinds above.
        EXPECT_EQ(Kyrel_GetAttachedPhysicObjects(KYREL_PHYSIC_WIND, nullptr), KYREL_RESULT_ERROR);
        EXPECT_EQ(handles[0], 7);
    }},
    {"Kyrel_MoveParticle", [](World& w) {
        // The call returns nothing, so the row itself has nothing to check. Whether it moved a
        // particle is found afterwards, when the witness's hash is compared with the undisturbed
        // one.
        Kyrel_MoveParticle(&kSomewhere);
        const Lock lock(w.witness);
        // Nothing walked yet: no particle to move.
        Kyrel_MoveParticle(&kSomewhere);
        KYREL_PARTICLE particle{};
        // A particle has to be current before the null position is tried; otherwise the call would
        // have no particle to apply it to and the pointer would not be the thing tested.
        ASSERT_EQ(Kyrel_GetNextParticle(&particle), KYREL_RESULT_SUCCESS);
        Kyrel_MoveParticle(nullptr);
    }},
    {"Kyrel_RotateParticle", [](World& w) {
        Kyrel_RotateParticle(&kQuarterTurn);
        const Lock lock(w.witness);
        Kyrel_RotateParticle(&kQuarterTurn);
        KYREL_PARTICLE particle{};
        ASSERT_EQ(Kyrel_GetNextParticle(&particle), KYREL_RESULT_SUCCESS);
        Kyrel_RotateParticle(nullptr);
    }},

    // Particles by descriptor.
    {"Kyrel_ParticleGetData", [](World& w) {
        for (const uint32_t bad : w.descriptors) EXPECT_EQ(Kyrel_ParticleGetData(bad), nullptr);
    }},
    {"Kyrel_ParticleSetData", [](World& w) {
        // All the writes are made first and all the reads after them. If one bad descriptor's
        // pointer had been stored somewhere that another one reaches, the second loop would still
        // find it.
        for (const uint32_t bad : w.descriptors) Kyrel_ParticleSetData(bad, &w.dummy);
        for (const uint32_t bad : w.descriptors) EXPECT_EQ(Kyrel_ParticleGetData(bad), nullptr);
    }},
    {"Kyrel_ParticleGetPosition", [](World& w) {
        for (const uint32_t bad : w.descriptors) {
            // The function returns nothing, so the cleared record is the only sign a host gets
            // that the descriptor named no particle.
            KYREL_POSITION position = Marked<KYREL_POSITION>();
            Kyrel_ParticleGetPosition(bad, &position);
            EXPECT_TRUE(Zeroed(position));
        }
        Kyrel_ParticleGetPosition(Descriptor(w.witness, 0, 0), nullptr);
    }},
    {"Kyrel_ParticleSetPosition", [](World& w) {
        for (const uint32_t bad : w.descriptors) Kyrel_ParticleSetPosition(bad, &kSomewhere);
        Kyrel_ParticleSetPosition(Descriptor(w.witness, 0, 0), nullptr);
    }},
    {"Kyrel_ParticleGetRadius", [](World& w) {
        for (const uint32_t bad : w.descriptors) EXPECT_EQ(Kyrel_ParticleGetRadius(bad), 0.0f);
    }},
    {"Kyrel_ParticleDetaching", [](World& w) {
        for (const uint32_t bad : w.descriptors) Kyrel_ParticleDetaching(bad);
    }},
    {"Kyrel_ParticleDestruction", [](World& w) {
        // Also without a result. A particle of the witness destroyed by mistake, say through the
        // descriptor with type 31, would be missing from its next walk and change the hash.
        for (const uint32_t bad : w.descriptors) Kyrel_ParticleDestruction(bad);
    }},
    {"Kyrel_ParticleSetProperty", [](World& w) {
        for (const uint32_t bad : w.descriptors) {
            Kyrel_ParticleSetProperty(bad, KYREL_PROPERTY_SIZE, 50.0f);
            Kyrel_ParticleSetProperty(bad, KYREL_PROPERTY_ANGLE, kNaN);
        }
        // Ids that name no property are ignored.
        for (const int property : {-1, int{KYREL_PROPERTY_COUNT}, INT_MAX}) {
            Kyrel_ParticleSetProperty(Descriptor(w.witness, 0, 0), property, 50.0f);
        }
    }},
    {"Kyrel_ParticleSetProperties", [](World& w) {
        const int properties[2] = {KYREL_PROPERTY_SIZE, KYREL_PROPERTY_ANGLE};
        const float values[2] = {kInfinity, 5.0f};
        for (const uint32_t bad : w.descriptors) Kyrel_ParticleSetProperties(bad, 2, properties, values);
        const uint32_t live = Descriptor(w.witness, 0, 0);
        // The descriptor is built for the witness, type 0 and slot 0, so now the arrays and the
        // counts are what is wrong. A negative count must end the call at once: taken as unsigned,
        // -1 would be 4294967295 entries read from arrays of two.
        Kyrel_ParticleSetProperties(live, 2, nullptr, values);
        Kyrel_ParticleSetProperties(live, 2, properties, nullptr);
        Kyrel_ParticleSetProperties(live, -1, properties, values);
        Kyrel_ParticleSetProperties(live, INT_MIN, properties, values);
    }},
    {"Kyrel_ParticleGetProperty", [](World& w) {
        for (const uint32_t bad : w.descriptors) EXPECT_EQ(Kyrel_ParticleGetProperty(bad, KYREL_PROPERTY_SIZE), 0.0f);
        for (const int property : {-1, int{KYREL_PROPERTY_COUNT}, INT_MIN}) {
            EXPECT_EQ(Kyrel_ParticleGetProperty(Descriptor(w.witness, 0, 0), property), 0.0f);
        }
    }},
    {"Kyrel_ParticleGetProperties", [](World& w) {
        const int properties[2] = {KYREL_PROPERTY_SIZE, KYREL_PROPERTY_VISIBILITY};
        for (const uint32_t bad : w.descriptors) {
            // A bad descriptor writes 0.0 to every requested place, whereas the wrong arguments
            // tried further down leave the output at 7.0. The first case is a full answer about
            // nothing, the second no answer at all.
            float out[2] = {7.0f, 7.0f};
            Kyrel_ParticleGetProperties(bad, 2, properties, out);
            EXPECT_EQ(out[0], 0.0f);
            EXPECT_EQ(out[1], 0.0f);
        }
        const uint32_t live = Descriptor(w.witness, 0, 0);
        float out[2] = {7.0f, 7.0f};
        Kyrel_ParticleGetProperties(live, 2, nullptr, out);
        Kyrel_ParticleGetProperties(live, 2, properties, nullptr);
        Kyrel_ParticleGetProperties(live, -1, properties, out);
        EXPECT_EQ(out[0], 7.0f);
    }},

    // Actions, on the locked type.
    {"KYREL_ACTION_Identity", [](World&) { KYREL_ACTION_Identity(nullptr); }},
    // The count of actions is 0 without a lock: no type, no actions.
    {"Kyrel_GetActionCount", [](World&) { EXPECT_EQ(Kyrel_GetActionCount(), 0); }},
    {"Kyrel_GetAction", [](World& w) {
        KYREL_ACTION action = Marked<KYREL_ACTION>();
        EXPECT_EQ(Kyrel_GetAction(0, &action), KYREL_RESULT_ERROR);
        EXPECT_TRUE(Untouched(action));
        const Lock lock(w.witness);
        const int count = Kyrel_GetActionCount();
        // The count read under the lock is the first index past the end. If the type has no
        // actions it is 0, and the row holds just the same.
        for (const int index : {-1, count, INT_MAX, INT_MIN}) EXPECT_EQ(Kyrel_GetAction(index, &action), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetAction(0, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_CreateAction", [](World& w) {
        KYREL_ACTION action{};
        // The action starts from its neutral values and each copy then has one thing changed, so a
        // refusal points to the event number or the source and to nothing else.
        KYREL_ACTION_Identity(&action);
        EXPECT_EQ(Kyrel_CreateAction(&action), KYREL_RESULT_ERROR);
        const Lock lock(w.witness);
        const int count = Kyrel_GetActionCount();
        EXPECT_EQ(Kyrel_CreateAction(nullptr), KYREL_RESULT_ERROR);
        for (const int event : {-1, 6, INT_MAX}) {
            KYREL_ACTION odd = action;
            odd.event = event;
            EXPECT_EQ(Kyrel_CreateAction(&odd), KYREL_RESULT_ERROR);
        }
        // Obstacle and wind events whose source names nothing of the kind.
        for (const int bad : w.obstacles) {
            KYREL_ACTION hit = action;
            hit.event = KYREL_EVENT_COLLISION;
            hit.source = bad;
            EXPECT_EQ(Kyrel_CreateAction(&hit), KYREL_RESULT_ERROR);
        }
        for (const int bad : w.winds) {
            KYREL_ACTION blow = action;
            blow.event = KYREL_EVENT_WIND;
            blow.source = bad;
            EXPECT_EQ(Kyrel_CreateAction(&blow), KYREL_RESULT_ERROR);
        }
        EXPECT_EQ(Kyrel_GetActionCount(), count);
        EXPECT_EQ(Kyrel_GetAttachedPhysicObjectsCount(KYREL_PHYSIC_OBSTACLE), 0);
    }},
    {"Kyrel_DestroyAction", [](World& w) {
        EXPECT_EQ(Kyrel_DestroyAction(0), KYREL_RESULT_ERROR);
        const Lock lock(w.witness);
        const int count = Kyrel_GetActionCount();
        for (const int index : {-1, count, INT_MAX, INT_MIN}) EXPECT_EQ(Kyrel_DestroyAction(index), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetActionCount(), count);
    }},

    // Obstacles and winds.
    {"Kyrel_CreateObstacle", [](World&) {
        const KYREL_OBSTACLE ball{KYREL_OBSTACLE_SPHERE, 1.0f, 0, nullptr};
        EXPECT_EQ(Kyrel_CreateObstacle(nullptr, &kSomewhere, 0), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_CreateObstacle(&ball, nullptr, 0), KYREL_RESULT_ERROR);
        // The last argument must be 0 for a sphere; World::Make() creates its obstacles that way.
        // The shape and the position are good, so the number alone is at fault.
        for (const int cell : {1, 7, -1, INT_MIN}) EXPECT_EQ(Kyrel_CreateObstacle(&ball, &kSomewhere, cell), KYREL_RESULT_ERROR);
        for (const int type : {0, 5, -1, INT_MAX}) {
            const KYREL_OBSTACLE odd{type, 1.0f, 0, nullptr};
            EXPECT_EQ(Kyrel_CreateObstacle(&odd, &kSomewhere, 0), KYREL_RESULT_ERROR);
        }
        KYREL_TRIANGLE triangle{};
        // The two ways in which a triangle shape can contradict itself: a negative count beside a
        // usable pointer, and a count of 2 with no triangles behind it. The second must be refused
        // before the list is read.
        const KYREL_OBSTACLE negative{KYREL_OBSTACLE_TRIANGLES, 0.0f, -1, &triangle};
        const KYREL_OBSTACLE missing{KYREL_OBSTACLE_TRIANGLES, 0.0f, 2, nullptr};
        EXPECT_EQ(Kyrel_CreateObstacle(&negative, &kSomewhere, 0), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_CreateObstacle(&missing, &kSomewhere, 0), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetObstacleData", [](World& w) {
        KYREL_OBSTACLE shape{};
        for (const int bad : w.obstacles) EXPECT_EQ(Kyrel_GetObstacleData(bad, &shape), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetObstacleData(w.obstacle, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetObstacleData", [](World& w) {
        const KYREL_OBSTACLE ball{KYREL_OBSTACLE_SPHERE, 9.0f, 0, nullptr};
        for (const int bad : w.obstacles) EXPECT_EQ(Kyrel_SetObstacleData(bad, &ball, 0), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SetObstacleData(w.obstacle, nullptr, 0), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SetObstacleData(w.obstacle, &ball, 3), KYREL_RESULT_ERROR);
        const KYREL_OBSTACLE odd{6, 9.0f, 0, nullptr};
        EXPECT_EQ(Kyrel_SetObstacleData(w.obstacle, &odd, 0), KYREL_RESULT_ERROR);
        KYREL_OBSTACLE kept{};
        ASSERT_EQ(Kyrel_GetObstacleData(w.obstacle, &kept), KYREL_RESULT_SUCCESS);
        // The radius is the 5.0 given in World::Make(), not the 9.0 that both refused records
        // carried.
        EXPECT_EQ(kept.radius, 5.0f);
    }},
    {"Kyrel_GetObstaclePosition", [](World& w) {
        for (const int bad : w.obstacles) {
            KYREL_POSITION position = Marked<KYREL_POSITION>();
            EXPECT_EQ(Kyrel_GetObstaclePosition(bad, &position), KYREL_RESULT_ERROR);
            EXPECT_TRUE(Zeroed(position));
        }
        EXPECT_EQ(Kyrel_GetObstaclePosition(w.obstacle, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetObstaclePosition", [](World& w) {
        for (const int bad : w.obstacles) EXPECT_EQ(Kyrel_SetObstaclePosition(bad, &kSomewhere), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SetObstaclePosition(w.obstacle, nullptr), KYREL_RESULT_ERROR);
        KYREL_POSITION kept{};
        ASSERT_EQ(Kyrel_GetObstaclePosition(w.obstacle, &kept), KYREL_RESULT_SUCCESS);
        EXPECT_EQ(kept.x, 5000.0f);
    }},
    {"Kyrel_CreateWind", [](World&) { EXPECT_EQ(Kyrel_CreateWind(nullptr), KYREL_RESULT_ERROR); }},
    {"Kyrel_GetWindData", [](World& w) {
        KYREL_WIND wind{};
        for (const int bad : w.winds) EXPECT_EQ(Kyrel_GetWindData(bad, &wind), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetWindData(w.wind, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetWindData", [](World& w) {
        const KYREL_WIND gale{0.0f, 1.0f, 0.0f, 100.0f};
        for (const int bad : w.winds) EXPECT_EQ(Kyrel_SetWindData(bad, &gale), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_SetWindData(w.wind, nullptr), KYREL_RESULT_ERROR);
        KYREL_WIND kept{};
        ASSERT_EQ(Kyrel_GetWindData(w.wind, &kept), KYREL_RESULT_SUCCESS);
        EXPECT_EQ(kept.velocity, 0.0f);
    }},
    {"Kyrel_DestroyPhysicObject", [](World& w) {
        for (const int bad : w.obstacles) EXPECT_EQ(Kyrel_DestroyPhysicObject(KYREL_PHYSIC_OBSTACLE, bad), KYREL_RESULT_ERROR);
        for (const int bad : w.winds) EXPECT_EQ(Kyrel_DestroyPhysicObject(KYREL_PHYSIC_WIND, bad), KYREL_RESULT_ERROR);
        // The handle is that of a live obstacle, so only the kind is wrong. KYREL_PHYSIC_MAGNET
        // has a name but is refused like the numbers that have none. The obstacle must still be
        // there at the end.
        for (const int kind : {-1, int{KYREL_PHYSIC_MAGNET}, 3, INT_MAX}) {
            EXPECT_EQ(Kyrel_DestroyPhysicObject(kind, w.obstacle), KYREL_RESULT_ERROR);
        }
        KYREL_OBSTACLE shape{};
        EXPECT_EQ(Kyrel_GetObstacleData(w.obstacle, &shape), KYREL_RESULT_SUCCESS);
    }},
    {"Kyrel_DestroyAllPhysicObjects", [](World& w) {
        for (const int kind : {-1, int{KYREL_PHYSIC_MAGNET}, 3, INT_MIN}) {
            EXPECT_EQ(Kyrel_DestroyAllPhysicObjects(kind), KYREL_RESULT_ERROR);
        }
        KYREL_WIND wind{};
        EXPECT_EQ(Kyrel_GetWindData(w.wind, &wind), KYREL_RESULT_SUCCESS);
    }},
    {"Kyrel_DuplicatePhysicObject", [](World& w) {
        for (const int bad : w.obstacles) EXPECT_EQ(Kyrel_DuplicatePhysicObject(KYREL_PHYSIC_OBSTACLE, bad), KYREL_RESULT_ERROR);
        for (const int bad : w.winds) EXPECT_EQ(Kyrel_DuplicatePhysicObject(KYREL_PHYSIC_WIND, bad), KYREL_RESULT_ERROR);
        // The failure value depends on the argument: an unknown kind answers 0, while a bad handle
        // of a known kind answers KYREL_RESULT_ERROR. A host should accept only results of 1 or
        // more.
        for (const int kind : {-1, int{KYREL_PHYSIC_MAGNET}, INT_MAX}) EXPECT_EQ(Kyrel_DuplicatePhysicObject(kind, w.obstacle), 0);
    }},

    // Cameras and views.
    {"Kyrel_GetCamera", [](World&) { EXPECT_EQ(Kyrel_GetCamera(nullptr), KYREL_RESULT_ERROR); }},
    {"Kyrel_SetCamera", [](World&) {
        EXPECT_EQ(Kyrel_SetCamera(nullptr), KYREL_RESULT_ERROR);
        for (const int type : {-1, 3, INT_MAX}) {
            const KYREL_CAMERA odd{type, {0.0f, 0.0f, -1000.0f}, {0.0f, 0.0f, 1.0f}};
            EXPECT_EQ(Kyrel_SetCamera(&odd), KYREL_RESULT_ERROR);
        }
        for (const int type : {KYREL_CAMERA_FREE, KYREL_CAMERA_FOLLOW}) {
            // The direction is all zeros, so such a camera looks nowhere. Both the free and the
            // following camera refuse it, and the camera that PlayOn() reads back must be the old
            // one.
            const KYREL_CAMERA blind{type, {0.0f, 0.0f, -1000.0f}, {0.0f, 0.0f, 0.0f}};
            EXPECT_EQ(Kyrel_SetCamera(&blind), KYREL_RESULT_ERROR);
        }
    }},
    {"Kyrel_GetView", [](World& w) {
        KYREL_VIEW view{};
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetView(bad, &view), KYREL_RESULT_ERROR);
        // The null record is tried on the live 3D emitter, so that the missing destination is the
        // only cause left. The next two rows do likewise.
        EXPECT_EQ(Kyrel_GetView(w.deep, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetViewMatrixDefault", [](World& w) {
        KYREL_MATRIX matrix{};
        for (const int bad : w.emitters) {
            EXPECT_EQ(Kyrel_GetViewMatrixDefault(bad, &matrix, 1.0f), KYREL_RESULT_ERROR);
            EXPECT_EQ(Kyrel_GetViewMatrixDefault(bad, &matrix, kNaN), KYREL_RESULT_ERROR);
        }
        EXPECT_EQ(Kyrel_GetViewMatrixDefault(w.deep, nullptr, 1.0f), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetCameraDefault", [](World& w) {
        KYREL_CAMERA camera{};
        for (const int bad : w.emitters) EXPECT_EQ(Kyrel_GetCameraDefault(bad, &camera), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetCameraDefault(w.deep, nullptr), KYREL_RESULT_ERROR);
    }},

    // Drawing: bad emitters, and contexts that are null, foreign or stale.
    {"Kyrel_PrepareRenderArrays", [](World& w) {
        KYREL_RENDERING_START start{};
        for (const int bad : w.emitters) {
            EXPECT_EQ(Kyrel_PrepareRenderArrays(bad, &start, 8, KYREL_COLOUR_ARGB, true), nullptr);
        }
        EXPECT_EQ(Kyrel_PrepareRenderArrays(w.witness, nullptr, 8, KYREL_COLOUR_ARGB, true), nullptr);
    }},
    {"Kyrel_GetRenderArrayData", [](World& w) {
        for (void* context : w.contexts) {
            KYREL_ARRAY_INFO info = Marked<KYREL_ARRAY_INFO>();
            EXPECT_EQ(Kyrel_GetRenderArrayData(context, 0, &info), KYREL_RESULT_ERROR);
            EXPECT_TRUE(Untouched(info));
        }
        KYREL_RENDERING_START start{};
        void* context = w.FreshContext(&start);
        ASSERT_NE(context, nullptr);
        // The number of arrays comes from the preparation itself and is the first index past the
        // end. The context is valid here, unlike in the loop above.
        for (const int index : {-1, start.arrays, INT_MAX, INT_MIN}) {
            KYREL_ARRAY_INFO info = Marked<KYREL_ARRAY_INFO>();
            EXPECT_EQ(Kyrel_GetRenderArrayData(context, index, &info), KYREL_RESULT_ERROR);
        }
        EXPECT_EQ(Kyrel_GetRenderArrayData(context, 0, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_SetRenderArrayData", [](World& w) {
        uint8_t memory[64] = {};
        for (void* context : w.contexts) EXPECT_EQ(Kyrel_SetRenderArrayData(context, 0, memory, 0, 0), KYREL_RESULT_ERROR);
        KYREL_RENDERING_START start{};
        void* context = w.FreshContext(&start);
        ASSERT_NE(context, nullptr);
        ASSERT_GE(start.arrays, 2);
        for (const int index : {-1, start.arrays, INT_MAX}) {
            EXPECT_EQ(Kyrel_SetRenderArrayData(context, index, memory, 0, 0), KYREL_RESULT_ERROR);
        }
        KYREL_ARRAY_INFO info{};
        for (int i = 0; i < start.arrays; ++i) {
            ASSERT_EQ(Kyrel_GetRenderArrayData(context, i, &info), KYREL_RESULT_SUCCESS);
            // The last argument is the distance from one element to the next. It may not be
            // negative or smaller than an element, as neighbours would overlap.
            EXPECT_EQ(Kyrel_SetRenderArrayData(context, i, memory, 0, -1), KYREL_RESULT_ERROR);
            EXPECT_EQ(Kyrel_SetRenderArrayData(context, i, memory, 0, info.element_size - 1), KYREL_RESULT_ERROR);
            if (info.kind == KYREL_ARRAY_INDICES) {
                // Twice the element size is a legal distance for other arrays, but indices have to
                // lie packed, so this kind refuses it.
                EXPECT_EQ(Kyrel_SetRenderArrayData(context, i, memory, 0, info.element_size * 2), KYREL_RESULT_ERROR);
            }
        }
        // Nothing was set by the refusals, so the fill finds arrays without memory and writes nothing.
        EXPECT_EQ(Kyrel_FillRenderArrays(context), KYREL_RESULT_ERROR);
        for (const uint8_t byte : memory) EXPECT_EQ(byte, 0);
    }},
    {"Kyrel_FillRenderArrays", [](World& w) {
        for (void* context : w.contexts) EXPECT_EQ(Kyrel_FillRenderArrays(context), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetVertices", [](World& w) {
        for (void* context : w.contexts) {
            KYREL_PORTION portion = Marked<KYREL_PORTION>();
            EXPECT_EQ(Kyrel_GetVertices(context, &portion), KYREL_RESULT_ERROR);
            EXPECT_TRUE(Untouched(portion));
        }
        KYREL_RENDERING_START start{};
        // Prepared but without memory set or filled, so there is no portion to hand out yet. This
        // shows the order a host must keep: prepare, set the arrays, fill, and only then ask for
        // portions.
        void* context = w.FreshContext(&start);
        ASSERT_NE(context, nullptr);
        KYREL_PORTION portion{};
        EXPECT_EQ(Kyrel_GetVertices(context, &portion), KYREL_RESULT_ERROR);  // not filled
        EXPECT_EQ(Kyrel_GetVertices(context, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetNextRenderState", [](World& w) {
        for (void* context : w.contexts) {
            KYREL_RENDER_STATE state = Marked<KYREL_RENDER_STATE>();
            EXPECT_EQ(Kyrel_GetNextRenderState(context, &state), KYREL_RESULT_ERROR);
            EXPECT_TRUE(Untouched(state));
        }
        KYREL_RENDERING_START start{};
        void* context = w.FreshContext(&start);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(Kyrel_GetNextRenderState(context, nullptr), KYREL_RESULT_ERROR);
    }},
    // The filter and the z-buffer switch outlive the registries; the rows set them as they are at load.
    {"Kyrel_SetRenderStateFilter", [](World&) { Kyrel_SetRenderStateFilter(nullptr, true); }},
    {"Kyrel_EnableZBuffer", [](World&) { Kyrel_EnableZBuffer(true); }},
    {"Kyrel_IsZBufferEnabled", [](World&) { EXPECT_TRUE(Kyrel_IsZBufferEnabled()); }},
    {"Kyrel_GetMaterialCount", [](World&) { EXPECT_GE(Kyrel_GetMaterialCount(), 0); }},
    {"Kyrel_GetMaterial", [](World&) {
        KYREL_MATERIAL material{};
        // The number of materials is asked for at run time, so the second entry stays one past the
        // end whatever is loaded. With none at all it is 0, which is then invalid too.
        for (const int index : {-1, Kyrel_GetMaterialCount(), INT_MAX, INT_MIN}) {
            EXPECT_EQ(Kyrel_GetMaterial(index, &material), KYREL_RESULT_ERROR);
        }
        EXPECT_EQ(Kyrel_GetMaterial(0, nullptr), KYREL_RESULT_ERROR);
    }},
    {"Kyrel_GetNextAtlasChange", [](World&) { EXPECT_EQ(Kyrel_GetNextAtlasChange(nullptr), KYREL_RESULT_ERROR); }},
    {"Kyrel_CreateAtlases", [](World&) {
        // One argument is negative at a time and then all are bad together. The answer is 0.0, and
        // a refused build must queue no changes for the host's textures, which the hash of
        // PlayOn() includes.
        EXPECT_EQ(Kyrel_CreateAtlases(-1, 256, 0, 0.5f), 0.0f);
        EXPECT_EQ(Kyrel_CreateAtlases(256, -1, 0, 0.5f), 0.0f);
        EXPECT_EQ(Kyrel_CreateAtlases(256, 256, -1, 0.5f), 0.0f);
        EXPECT_EQ(Kyrel_CreateAtlases(INT_MIN, INT_MIN, INT_MIN, kNaN), 0.0f);
    }},
    {"Kyrel_CreateAtlasesForEmitters", [](World& w) {
        for (const int bad : w.emitters) {
            // The address of the loop variable makes a list of one emitter, so the count of 1 is
            // right and only the handle in the list is wrong.
            EXPECT_EQ(Kyrel_CreateAtlasesForEmitters(256, 256, 1, &bad, 0, 0.5f), 0.0f);
        }
        EXPECT_EQ(Kyrel_CreateAtlasesForEmitters(256, 256, 1, nullptr, 0, 0.5f), 0.0f);
        EXPECT_EQ(Kyrel_CreateAtlasesForEmitters(256, 256, -1, &w.witness, 0, 0.5f), 0.0f);
        // A negative count comes with a pointer to just one handle. Read as unsigned it would send
        // the call far past that handle.
        EXPECT_EQ(Kyrel_CreateAtlasesForEmitters(256, 256, INT_MIN, &w.witness, 0, 0.5f), 0.0f);
        EXPECT_EQ(Kyrel_CreateAtlasesForEmitters(-1, 256, 1, &w.witness, 0, 0.5f), 0.0f);
        EXPECT_EQ(Kyrel_CreateAtlasesForEmitters(256, 256, 1, &w.witness, -1, 0.5f), 0.0f);
    }},
    {"Kyrel_SetStartingScaleForAtlas", [](World& w) {
        // A scale that is no finite number above 0 counts as 1.0: the 16-pixel dot is loaded at its own size.
        for (const float scale : {kNaN, kInfinity, -kInfinity, 0.0f, -1.0f}) {
            // The scale is set before the emitter is loaded and its atlas built, so that both
            // steps run under it. Each round loads an emitter of its own and unloads it again,
            // which keeps the rounds independent.
            Kyrel_SetStartingScaleForAtlas(scale);
            const int emitter = Kyrel_LoadEmitter(w.file, "victim");
            EXPECT_GT(Kyrel_CreateAtlasesForEmitters(64, 64, 1, &emitter, 0, 0.5f), 0.0f) << scale;
            int loaded_width = 0;
            KYREL_CHANGE_ATLAS change{};
            // Read to the end even after the loaded frame has been seen: every change has to leave
            // the queue, and the width kept is that of the last frame loaded.
            while (Kyrel_GetNextAtlasChange(&change) == KYREL_RESULT_SUCCESS) {
                if (change.type == KYREL_CHANGE_LOAD_FRAME) {
                    loaded_width = change.width;
                }
            }
            EXPECT_EQ(loaded_width, 16) << scale;
            Kyrel_UnloadEmitter(emitter);
            // Unloading can queue further changes. They are taken out here, because PlayOn() mixes
            // what is left in the queue into the witness's hash.
            while (Kyrel_GetNextAtlasChange(&change) == KYREL_RESULT_SUCCESS) {
            }
        }
        // The scale belongs to the library, not to the World, so it is put back by hand. PlayOn()
        // hashes it, and the row after this one expects to read 1.0.
        Kyrel_SetStartingScaleForAtlas(1.0f);
    }},
    {"Kyrel_GetStartingScaleForAtlas", [](World&) { EXPECT_EQ(Kyrel_GetStartingScaleForAtlas(), 1.0f); }},
};

// ---------------------------------------------------------------------------------------------------------
// The header's exports, read from the header itself.

std::string HeaderPath() {
    // The test's own source lies in tests/host of the source tree.
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "include" / "kyrel" / "kyrel.h")
        .string();
}

// If the header cannot be opened, the text stays empty and so does the set. The test asserts that
// the set is not empty, and names the path, so a moved header is not mistaken for one without
// exports.
std::set<std::string> ExportsOfTheHeader() {
    std::ifstream in(HeaderPath());
    std::stringstream text;
    text << in.rdbuf();
    // A declaration: KYREL_API, its return type, then the name before the opening parenthesis. Comments are
    // dropped first so that one naming an export is not taken for it.
    const std::string code = std::regex_replace(std::regex_replace(text.str(), std::regex(R"(/\*[\s\S]*?\*/)"), " "),
                                                std::regex("//[^\n]*"), " ");
    // The middle part may cross neither a semicolon nor an opening parenthesis, so a match stays
    // within one declaration. A line such as "KYREL_API int Kyrel_Stop(int emitter);" yields
    // Kyrel_Stop. A return type that itself begins with KYREL_ is passed over, because no
    // parenthesis follows it.
    const std::regex declaration(R"(KYREL_API\s+[^;(]*?\b((?:Kyrel|KYREL)_\w+)\s*\()");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), declaration); it != std::sregex_iterator(); ++it) {
        // The set keeps a name once however often it is declared, and it is sorted, so failures
        // are listed in a steady order.
        names.insert((*it)[1].str());
    }
    return names;
}

class ExportTable : public ::testing::Test {
protected:
    // Runs after each test, also when an ASSERT has cut it short. The results are not checked,
    // since there may be no lock to release. The axis convention is set back by hand so that the
    // tests that follow in the same program start from the usual one.
    void TearDown() override {
        Kyrel_UnlockParticlesType();
        Kyrel_DestroyAll();
        Kyrel_SetAxis(KYREL_AXIS_pXpYpZ);
    }
};

// Compares the two sets of names in both directions, so a missing row, a row for an export that
// has gone and a name with two rows are each reported by name.
TEST_F(ExportTable, HasOneRowForEveryExportOfTheHeader) {
    const std::set<std::string> exported = ExportsOfTheHeader();
    ASSERT_FALSE(exported.empty()) << "no exports read from " << HeaderPath();
    std::set<std::string> rows;
    for (const Row& row : kRows) {
        // The insertion reports false when the name is already there, which finds a second row for
        // the same export before the set hides it.
        EXPECT_TRUE(rows.insert(row.name).second) << row.name << " has two rows";
    }
    for (const std::string& name : exported) {
        EXPECT_EQ(rows.count(name), 1u) << name << " has no row";
    }
    for (const std::string& name : rows) {
        EXPECT_EQ(exported.count(name), 1u) << name << " is not an export of the header";
    }
    // The total is written down on purpose: if the pattern ever stopped recognising some
    // declarations and their rows were missing too, the comparisons above would still agree. It
    // has to be changed by hand whenever the header gains or loses an export.
    EXPECT_EQ(exported.size(), 194u);
}

// First plays a witness with no row at all and keeps its hash, then repeats the same course for
// each row with the row's call in the middle. Only the hash is carried over from the reference
// World, as its handles are gone once the next World is made.
TEST_F(ExportTable, BadArgumentsGetTheFailureValueAndChangeNothing) {
    World reference;
    ASSERT_TRUE(reference.Make());
    // The same two steps as for every row, in the same order: PlayIn(), then PlayOn(). A change to
    // one course must be made to all three in this test.
    PlayIn(reference.witness);
    const uint64_t undisturbed = PlayOn(reference.witness);

    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        World world;
        ASSERT_TRUE(world.Make());
        PlayIn(world.witness);
        // An ASSERT inside a row returns only from the row's lambda, so the checks below still run
        // and the loop goes on to the next row, with the failure recorded under this row's name.
        row.check(world);
        if (row.touches == Touches::kNothing) {
            // A refusal is the good outcome: there was no lock left to release. If the call does
            // succeed, the failure is reported and the lock is gone at the same time, so PlayOn()
            // can still walk the particles and the next check is not spoilt by it.
            EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_ERROR) << "a lock was left held";
            EXPECT_EQ(PlayOn(world.witness), undisturbed) << "the playing emitter noticed";
        }
        // Whatever the row did, the library serves the next host as a fresh one.
        World after;
        // This part is run for the exempted rows too. They may tear down the current World, but a
        // World made after them must give exactly the hash of the reference run.
        ASSERT_TRUE(after.Make());
        PlayIn(after.witness);
        EXPECT_EQ(PlayOn(after.witness), undisturbed);
    }
}

}  // namespace
