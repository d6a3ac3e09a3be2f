// Drives the exported interface with sequences of calls decoded from the input (export_calls.h gives the
// encoding): opens a few built effects, loads, plays, moves and draws their emitters, walks and changes their
// particle types, makes and destroys obstacles, winds, streams and actions, builds atlases, and tears it all
// down. Handles are live ones or bad ones (0, -1, released, INT_MAX), records may be null and numbers
// non-finite. Whatever the order, nothing may crash, hang, leak or write outside the memory the target hands
// over: every array the library fills is allocated to exactly the size it asked for, and every text, record
// and byte block it hands out is read through.

#include <kyrel/kyrel.h>

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "export_calls.h"
#include "support/effect_builder.h"

namespace {

using namespace Quenvaro::fuzzing;
using Quenvaro::testing::EffectBuilder;
using Quenvaro::testing::KeyArrayRecord;
using Quenvaro::testing::KeyRecord;
using Quenvaro::testing::TemplateRecord;

// Calls per input at the most, particles a walk reports, and elements an array argument holds.
constexpr int kMostCalls = 400;
// The event loop in EmitterCall uses the same cap, so neither loop depends on the library ever
// answering that it has no more.
constexpr int kMostWalked = 4096;
// Count() takes its byte modulo this plus one, so 64 stays 64 and 65 becomes 0. The stream calls
// multiply the count by 16, which makes their largest buffer 1024 bytes.
constexpr int kMostElements = 64;
// Descriptors and released handles remembered for later calls.
constexpr size_t kMostRemembered = 64;

// A number's place in this table is part of the input encoding, since Input::Number() picks by the
// byte modulo 32. Byte 20 and byte 52 both give the NaN at index 20. Reordering the values changes
// what stored inputs and seeds mean, and a list shorter than kNumberCount would be filled up with
// zeros without a compile error.
constexpr float kNumbers[kNumberCount] = {
    0.0f,
    1.0f,
    -1.0f,
    0.5f,
    2.0f,
    10.0f,
    16.0f,
    33.0f,
    100.0f,
    250.0f,
    1000.0f,
    -100.0f,
    360.0f,
    45.0f,
    90.0f,
    1.0e4f,
    1.0e6f,
    -1.0e6f,
    1.0e30f,
    -1.0e30f,
    std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    FLT_MAX,
    -FLT_MAX,
    FLT_MIN,
    std::numeric_limits<float>::denorm_min(),
    -0.0f,
    0.1f,
    5.0f,
    50.0f,
    8.0f,
};

// ---------------------------------------------------------------------------------------------------------
// The effects every input may open, built once; their bytes stay put for the whole run.

struct Effects {
    // Indexed by FuzzEffect. The library is given pointers straight into these buffers, so they
    // must not be resized once TheEffects() has returned.
    std::vector<uint8_t> bytes[kEffectCount];
    // What the bytes were, to show a write into memory the host lent for reading.
    std::vector<uint8_t> pristine[kEffectCount];
    // Where each effect is also saved as a file, for Kyrel_OpenFile, in the same order as the
    // bytes.
    std::string paths[kEffectCount];
    // Only a name at first: no file is created for it here. A load through it finds something once
    // an earlier call has written there. The same holds for the cache path.
    std::string state_path;
    std::string cache_path;
    // Its parent folder is not created either, so opening it to write fails just as opening it to
    // read does.
    std::string missing_path;
};

// The entry names used here have to agree with kEntryNames in export_calls.h, or inputs can no
// longer reach the entries by name. The nested template is added to what AddFolder returns, while
// its id comes from the builder itself.
EffectBuilder FountainEffect() {
    EffectBuilder builder;
    builder.Template(0).Duration(2000);
    builder.AddTemplate("second").Shape(Quenvaro::testing::kCircle);
    builder.AddFolder("inner").AddTemplate("nested", builder.NextId());
    return builder;
}

// Holds the 3D emitters, a child particle type, a path and the physics and camera items. Each
// reference to a template is finished with before the next template is added, so the code does not
// depend on earlier records staying where they were. Keep that order when adding to it.
EffectBuilder SceneEffect() {
    EffectBuilder builder;
    TemplateRecord& sparks = builder.Template(0);
    sparks.Name("sparks").Is3d().Duration(1500).Loop(1);
    sparks.interval_1 = 20.0f;
    sparks.ParticleType(0).Number(40.0f).Velocity(40.0f, 90.0f);
    sparks.AddParticleType("children").Number(10.0f).Parent(sparks.ParticleType(0));
    TemplateRecord& trail = builder.AddTemplate("trail");
    trail.Is3d();
    trail.interpolation = false;
    trail.ParticleType(0).Mode(3);
    TemplateRecord& beam = builder.AddTemplate("beam");
    auto& type = beam.ParticleType(0);
    type.type_mode = 2;
    // The path has two keys, a default one and this one at frame 24, 100 units along x. Two is
    // enough to give the beam a stretch to run along.
    KeyRecord last;
    last.frame = 24;
    last.xyz = {100.0, 0.0, 0.0};
    type.path = KeyArrayRecord::Path({KeyRecord{}, last});
    type.beam_config.first_int = 5;
    builder.AddObstacle("wall");
    builder.AddWind("breeze");
    builder.AddCamera("eye");
    return builder;
}

// One entry of each graphics kind, named as in kEntryNames so that LoadEmitter can choose them.
EffectBuilder GraphicsEffect() {
    EffectBuilder builder;
    builder.AddGraphics(Quenvaro::testing::kGraphicsPicture, "picture");
    builder.AddGraphics(Quenvaro::testing::kGraphicsText, "text");
    builder.AddGraphics(Quenvaro::testing::kGraphicsModel, "model");
    return builder;
}

// The first Host triggers the build, and later ones get the same object. Being a function-local
// static it lives until the process exits, so the pointers and path strings handed to the library
// outlast each input.
const Effects& TheEffects() {
    static const Effects effects = [] {
        Effects made;
        // The process id in the name keeps fuzzing processes that run side by side from writing
        // each other's files.
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("kyrel-calls-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // The folder holds only what this process wrote, and goes with it.
        static const std::filesystem::path made_folder = folder;
        // atexit takes a plain function pointer, so the lambda can capture nothing and reads the
        // folder from a static. That static is initialised before this registration, and exit work
        // runs in reverse order, so the path still exists when the handler uses it. An abort skips
        // exit handlers, so after a failed Expect the folder stays on disk.
        std::atexit([] {
            // With an error code remove_all reports failure instead of throwing a filesystem
            // error, and an exception leaving an exit handler would end the process through
            // std::terminate.
            std::error_code ignored;
            std::filesystem::remove_all(made_folder, ignored);
        });
        // The order must follow the FuzzEffect values, because the rest of the target indexes
        // bytes and paths with them.
        const EffectBuilder builders[kEffectCount] = {FountainEffect(), SceneEffect(), GraphicsEffect()};
        for (int i = 0; i < kEffectCount; ++i) {
            made.bytes[i] = builders[i].Build();
            // Copied before an input has run, so Host::Run has an untouched reference to compare
            // with after each one.
            made.pristine[i] = made.bytes[i];
            made.paths[i] = (folder / ("effect" + std::to_string(i) + ".kyr")).string();
            builders[i].SaveTo(made.paths[i]);
        }
        made.state_path = (folder / "state.bin").string();
        made.cache_path = (folder / "cache.bin").string();
        made.missing_path = (folder / "missing" / "none.bin").string();
        return made;
    }();
    return effects;
}

// ---------------------------------------------------------------------------------------------------------
// Reading the input.

class Input {
public:
    // Keeps the caller's pointer and copies nothing, so the buffer must outlive the Input. Host
    // lives only inside one LLVMFuzzerTestOneInput call, which satisfies that.
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return place_ >= size_; }
    // Past the end it answers 0 and leaves the place where it is, so reading on is harmless, and
    // the loops that read while filling arrays need no end test of their own.
    uint8_t Byte() { return place_ < size_ ? data_[place_++] : 0; }
    // Puts the lowest byte first whatever the machine's byte order, so an input means the same
    // everywhere. The bytes 00 00 80 3F give 0x3F800000, which Number() turns into 1.0f. A word
    // cut off by the end of the input has zeros in its upper bytes.
    uint32_t Word() {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            word |= static_cast<uint32_t>(Byte()) << (8 * i);
        }
        return word;
    }
    bool Bool() { return (Byte() & 1) != 0; }
    // Takes one byte for a table value or five for a raw float. Byte 0x34 is 52, and 52 modulo 32
    // picks entry 20, a NaN. Byte 0xF8 and up are followed by four bytes that can spell out
    // whatever float the fuzzer likes.
    float Number() {
        const uint8_t pick = Byte();
        if (pick >= kRawNumber) {
            const uint32_t bits = Word();
            float value;
            // Copies the bit pattern. A cast would convert the integer's value and could not
            // produce NaNs or denormals.
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        return kNumbers[pick % kNumberCount];
    }
    // Bytes 0 to 251 stand for themselves. Many callers reduce the result with %, which keeps the
    // sign in C++: -1 % 4 is -1, and a raw word can give -3 to 3. Modes and kinds below zero
    // therefore reach the library as well, and code here must not use such a remainder as an array
    // index.
    int SmallInt() {
        const uint8_t pick = Byte();
        switch (pick) {
            case kRawInt:
                return -1;
            case kRawInt + 1:
                return INT_MAX;
            case kRawInt + 2:
                return INT_MIN;
            case kRawInt + 3:
                return static_cast<int>(Word());
            default:
                return pick;
        }
    }
    // A small int from -1 up, for indices where -1 means something: the emitter itself, any, none.
    int FromMinusOne() {
        // INT_MIN passes unchanged because subtracting 1 from it would overflow a signed int,
        // which is undefined. Otherwise byte 0 means -1, byte 1 means 0, and the byte for -1 gives
        // -2.
        const int value = SmallInt();
        return value == INT_MIN ? value : value - 1;
    }
    // A count for an array the target owns: 0 to kMostElements, or now and then -1.
    int Count() {
        // The -1 goes to the library as it is, so callers that size memory by the count first
        // clamp it with std::max.
        const uint8_t pick = Byte();
        return pick == kNullPointer ? -1 : pick % (kMostElements + 1);
    }
    // Just one byte value out of 256 means null, so most records are real ones. An exhausted input
    // reads 0 here and so passes the record.
    bool Null() { return Byte() == kNullPointer; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t place_ = 0;
};

// Handles of one kind: those given out and not released, and some that were released.
struct Handles {
    // Holds each live handle once. Released ones stay known up to kMostRemembered, so that Pick
    // can offer stale handles on purpose.
    std::vector<int> live;
    std::vector<int> released;

    // Results below 1 are how the library reports failure, so callers can pass a creation result
    // straight in. The duplicate test matters because the same emitter can be met several times,
    // for instance through its folder and through kCallLeaves.
    void Add(int handle) {
        if (handle >= 1 && std::find(live.begin(), live.end(), handle) == live.end()) {
            live.push_back(handle);
        }
    }
    // A handle that is not live is ignored, so callers may release one that was never recorded.
    // When the released list is full the handle still leaves the live list and is simply not
    // remembered.
    void Release(int handle) {
        const auto found = std::find(live.begin(), live.end(), handle);
        if (found != live.end()) {
            live.erase(found);
            if (released.size() < kMostRemembered) {
                released.push_back(handle);
            }
        }
    }
    void ReleaseAll() {
        // Walks a copy, because Release erases from live and would invalidate the iterators of a
        // loop over live itself.
        for (const int handle : std::vector<int>(live)) {
            Release(handle);
        }
    }
    // With live handles, bytes below 0xF0 choose among them. 0xF0 to 0xF5 give, in order, 0, -1,
    // INT_MAX, INT_MIN, a released handle and a raw word. With none live every byte falls through
    // to that switch, so byte 7 gives 7 % 6 = 1, which is -1. The released case reads a second
    // byte only when there is something to choose from.
    int Pick(Input& in) const {
        const uint8_t pick = in.Byte();
        if (pick < kBadHandle && !live.empty()) {
            return live[pick % live.size()];
        }
        switch (pick % 6) {
            case 0:
                return 0;
            case 1:
                return -1;
            case 2:
                return INT_MAX;
            case 3:
                return INT_MIN;
            case 4:
                return released.empty() ? 0 : released[in.Byte() % released.size()];
            default:
                return static_cast<int>(in.Word());
        }
    }
};

// Memory the host owns, allocated to exactly the bytes asked for so that the sanitizer sees a write past it.
// Byte i holds i times the step (all zero by default), so that what the library reads back is known.
class Block {
public:
    // With a step of 37 the bytes run 0, 37, 74 and so on, wrapping at 256, so byte 7 is 259 - 256
    // = 3. A size of 0 still yields a non-null pointer, which differs from passing null, and not
    // even one byte may be read or written through it.
    explicit Block(size_t bytes, size_t step = 0) : bytes_(bytes), data_(new uint8_t[bytes]) {
        for (size_t i = 0; i < bytes; ++i) {
            data_[i] = static_cast<uint8_t>(i * step);
        }
    }
    uint8_t* data() { return data_.get(); }
    size_t size() const { return bytes_; }

private:
    size_t bytes_;
    std::unique_ptr<uint8_t[]> data_;
};

// Reads what the library hands out, so that a pointer into freed or foreign memory shows at once.
volatile uint32_t g_sink;

void Touch(const void* bytes, size_t size) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum += at[i];
    }
    // Storing to a volatile is an observable effect, so the compiler cannot drop the reads that
    // produced the sum.
    g_sink = g_sink + sum;
}

// Reads the terminator too. A text without one makes strlen run past its memory, which the
// sanitizer reports.
void Touch(const char* text) {
    if (text != nullptr) {
        Touch(text, std::strlen(text) + 1);
    }
}

// Does for 16- and 32-bit units what the overload above does for char, counting units up to the
// zero by hand since strlen only knows bytes.
template <class T>
void TouchText(const T* text) {
    if (text != nullptr) {
        size_t length = 0;
        while (text[length] != 0) {
            ++length;
        }
        Touch(text, (length + 1) * sizeof(T));
    }
}

// For a string variable the value bytes hold a pointer to the text. It is copied out with memcpy,
// so the value field needs neither the alignment nor the type of a pointer.
void TouchVariable(const KYREL_VARIABLE& variable) {
    Touch(variable.name);
    if (variable.kind == KYREL_VARIABLE_STRING) {
        const char* text = nullptr;
        std::memcpy(&text, variable.value, sizeof text);
        Touch(text);
    }
}

// Unlike assert it also works in builds with NDEBUG, and the abort is what makes the fuzzer record
// the input as a failure.
void Expect(bool holds, const char* fault) {
    if (!holds) {
        std::fprintf(stderr, "%s\n", fault);
        std::abort();
    }
}

// A drawing in progress: the context and the arrays handed over for it.
struct Drawing {
    // Belongs to the library and is not released here. It stays null until a preparation succeeds,
    // and drawing calls then pass that null on.
    void* context = nullptr;
    KYREL_RENDERING_START start{};
    // This and the three vectors below run in parallel, one element per render array. An element
    // is null until SetArray has had memory accepted for that array.
    std::vector<std::unique_ptr<Block>> arrays;
    std::vector<KYREL_ARRAY_INFO> infos;
    // The distance really used between elements: SetArray stores the element size here when it was
    // asked for stride 0.
    std::vector<int> strides;
    std::vector<int> offsets;
};

// Plays one input. Each call reads its arguments from in_, and the handles, particle descriptors,
// search record and drawing it leaves behind are what later calls can refer to. That shared state
// is how a random run of bytes gets past the library's first argument tests.
class Host {
public:
    Host(const uint8_t* data, size_t size) : in_(data, size), effects_(TheEffects()) {}

    // Each turn takes at least the byte that chooses the call, so the loop ends with the input or
    // at the cap. Kyrel_DestroyAll must come before the comparisons, so that writes made during
    // teardown show too, and before the Host frees the buffers that streams were reading from.
    void Run() {
        for (int calls = 0; calls < kMostCalls && !in_.Empty(); ++calls) {
            Call(static_cast<ExportCall>(in_.Byte() % kCallCount));
        }
        Kyrel_DestroyAll();
        // Memory lent for reading is read only.
        for (int i = 0; i < kEffectCount; ++i) {
            Expect(effects_.bytes[i] == effects_.pristine[i], "an opened effect's bytes were changed");
        }
        for (const Borrowed& lent : borrowed_) {
            Expect(std::memcmp(lent.block->data(), lent.pristine.data(), lent.pristine.size()) == 0,
                   "the bytes of a memory stream were changed");
        }
    }

private:
    int Emitter() { return emitters_.Pick(in_); }
    // Offers descriptors that events reported earlier. Without one, or for a high byte, even picks
    // give 0 and odd picks a raw word. They are unsigned in the interface and travel through int
    // here, so callers cast them back.
    int Particle() {
        const uint8_t pick = in_.Byte();
        if (pick < kBadHandle && !particles_.empty()) {
            return static_cast<int>(particles_[pick % particles_.size()]);
        }
        return pick % 2 == 0 ? 0 : static_cast<int>(in_.Word());
    }
    // The separate locals fix the reading order as x, y, z. A position takes 3 to 15 bytes, as
    // each number is one byte or five.
    KYREL_POSITION Position() {
        const float x = in_.Number();
        const float y = in_.Number();
        const float z = in_.Number();
        return {x, y, z};
    }
    KYREL_QUATERNION Quaternion() {
        const float x = in_.Number();
        const float y = in_.Number();
        const float z = in_.Number();
        const float w = in_.Number();
        return {x, y, z, w};
    }
    // The order of the reads is the layout of a key in the input: at least 17 bytes, one per
    // value. Moving a line changes the meaning of every input that contains a key.
    KYREL_KEY Key() {
        KYREL_KEY key{};
        key.time = in_.Number();
        key.position = Position();
        key.handle_in = Position();
        key.handle_out = Position();
        key.scale = in_.Number();
        key.turns = in_.SmallInt();
        key.rotation = Quaternion();
        key.opacity = in_.Number();
        return key;
    }
    // The strings belong to the shared effects, so the pointer outlives the call it is used in.
    // Null and an empty path are offered as often as each real one.
    const char* Path() {
        switch (in_.Byte() % 5) {
            case 0:
                return effects_.state_path.c_str();
            case 1:
                return effects_.cache_path.c_str();
            case 2:
                return effects_.missing_path.c_str();
            case 3:
                return "";
            default:
                return nullptr;
        }
    }
    // There are 18 entries, so byte 17 gives the null and byte 18 starts again at "fountain".
    const char* EntryName() { return kEntryNames[in_.Byte() % kEntryNameCount]; }
    // The record, or null when the input says so.
    template <class T>
    T* Maybe(T& record) {
        // Uses up one byte each time. The order in which function arguments are evaluated is
        // unspecified, so a call that needs two input reads should take one into a local first.
        return in_.Null() ? nullptr : &record;
    }

    // Also records up to 16 leaves, so that emitters inside a loaded folder can be picked
    // directly. A negative count just skips the loop.
    void AddEmitter(int handle) {
        if (handle < 1) {
            return;
        }
        emitters_.Add(handle);
        const int leaves = std::min(Kyrel_GetEmitterCount(handle), 16);
        for (int leaf = 0; leaf < leaves; ++leaf) {
            emitters_.Add(Kyrel_GetEmitter(handle, leaf));
        }
    }
    // Goes with Kyrel_DestroyAll. The handles turn into released ones that later calls may still
    // try, while descriptors are dropped altogether. The drawing, the search record and the lent
    // memory are left as they are.
    void ForgetEverything() {
        files_.ReleaseAll();
        emitters_.ReleaseAll();
        obstacles_.ReleaseAll();
        winds_.ReleaseAll();
        streams_.ReleaseAll();
        particles_.clear();
    }

    void Call(ExportCall call);
    void LibraryCall(ExportCall call);
    void StreamCall(ExportCall call);
    void FileCall(ExportCall call);
    void EmitterCall(ExportCall call);
    void SettingCall(ExportCall call);
    void KeyCall(ExportCall call);
    void LockCall(ExportCall call);
    void ParticleCall(ExportCall call);
    void PhysicsCall(ExportCall call);
    void DrawingCall(ExportCall call);

    void SetSetting();
    void ReadSettings(int emitter);
    void Prepare();
    void SetArray(int index, int offset, int stride);
    void CheckIndices();

    Input in_;
    const Effects& effects_;
    Handles files_;
    Handles emitters_;
    Handles obstacles_;
    Handles winds_;
    Handles streams_;
    std::vector<uint32_t> particles_;
    // One record serves all searches, so a FindNext gets what the last successful search wrote,
    // even when it picks a different file, or zeros if there was none.
    KYREL_FIND_DATA search_{};
    Drawing drawing_;
    // Bytes memory streams read from, kept until the end of the input.
    struct Borrowed {
        // What the stream's bytes were when they were lent, for the comparison at the end of Run.
        std::vector<uint8_t> pristine;
        // The bytes sit behind a pointer, so when borrowed_ grows and moves its elements the
        // address given to the library stays valid.
        std::unique_ptr<Block> block;
    };
    std::vector<Borrowed> borrowed_;
};

// Sends a call to its group by comparing with the first call of the next group, so the order of
// the ExportCall values matters. A new call has to stand inside its group's range and needs its
// own case there: each group's last call is handled by the default branch, and a forgotten one
// would quietly run that instead.
void Host::Call(ExportCall call) {
    if (call < kCallStreamOpenMemory) {
        LibraryCall(call);
    } else if (call < kCallOpenFileInMemory) {
        StreamCall(call);
    } else if (call < kCallLoadEmitter) {
        FileCall(call);
    } else if (call < kCallSetSetting) {
        EmitterCall(call);
    } else if (call < kCallCreateKey) {
        SettingCall(call);
    } else if (call < kCallLock) {
        KeyCall(call);
    } else if (call < kCallParticleData) {
        LockCall(call);
    } else if (call < kCallCreateObstacle) {
        ParticleCall(call);
    } else if (call < kCallPrepare) {
        PhysicsCall(call);
    } else {
        DrawingCall(call);
    }
}

void Host::LibraryCall(ExportCall call) {
    switch (call) {
        case kCallVersion:
            Touch(Kyrel_GetVersion());
            break;
        case kCallDestroyAll:
            // Can come in the middle of an input, so that the calls after it meet a library that
            // has just been emptied and handles that have just died.
            Kyrel_DestroyAll();
            ForgetEverything();
            break;
        case kCallSetAxis:
            Kyrel_SetAxis(in_.SmallInt());
            g_sink = g_sink + static_cast<uint32_t>(Kyrel_GetAxis());
            break;
        default: {
            // A text of the input's bytes in one of the three widths, zero-terminated, converted to another.
            const uint8_t which = in_.Byte() % 6;
            const int length = in_.Count();
            // One element more than the length, left at zero, is the terminator. A zero among the
            // units read ends the text earlier.
            std::vector<uint32_t> units(static_cast<size_t>(std::max(length, 0)) + 1, 0);
            for (int i = 0; i < length; ++i) {
                // Choices 0 and 1 start from 8-bit units, 2 and 3 from 16-bit and 4 and 5 from
                // 32-bit. The wider ones spend four input bytes on each unit. Surrogates and
                // values beyond Unicode can all occur.
                units[static_cast<size_t>(i)] = which < 2 ? in_.Byte() : which < 4 ? in_.Word() & 0xFFFFu : in_.Word();
            }
            const bool null = length < 0;
            // Both narrower copies are built whatever the choice. Units too wide for them are cut,
            // which does not matter, as only the copy matching the choice is used.
            std::string narrow(units.begin(), units.end());
            std::vector<uint16_t> wide(units.begin(), units.end());
            switch (which) {
                case 0:
                    TouchText(Kyrel_UTF8to16(null ? nullptr : narrow.c_str()));
                    break;
                case 1:
                    TouchText(Kyrel_UTF8to32(null ? nullptr : narrow.c_str()));
                    break;
                case 2:
                    Touch(Kyrel_UTF16to8(null ? nullptr : wide.data()));
                    break;
                case 3:
                    TouchText(Kyrel_UTF16to32(null ? nullptr : wide.data()));
                    break;
                case 4:
                    Touch(Kyrel_UTF32to8(null ? nullptr : units.data()));
                    break;
                default:
                    TouchText(Kyrel_UTF32to16(null ? nullptr : units.data()));
                    break;
            }
            break;
        }
    }
}

void Host::StreamCall(ExportCall call) {
    switch (call) {
        case kCallStreamOpenMemory: {
            const int mode = in_.SmallInt() % 4;
            const uint8_t source = in_.Byte() % 4;
            int stream = 0;
            if (source == 0) {
                stream = Kyrel_StreamOpenMemory(nullptr, 0, mode);
            } else if (source == 1) {
                // A whole effect, for Kyrel_OpenStream.
                const std::vector<uint8_t>& bytes = effects_.bytes[in_.Byte() % kEffectCount];
                // The interface takes a non-const pointer. The cast relies on the library only
                // reading this memory, and Run compares it with the pristine copy afterwards.
                stream = Kyrel_StreamOpenMemory(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                                                mode);
            } else {
                // An effect with some bytes changed, or cut short: the stream knows where it ends.
                const std::vector<uint8_t>& bytes = effects_.bytes[in_.Byte() % kEffectCount];
                // Source 2 keeps the whole effect, source 3 a part of it. For 1000 bytes, a byte
                // of 128 keeps 501 and 255 keeps 997. The + 1 keeps the size above 0, which the
                // remainder below needs, and for a non-empty effect the result does not exceed its
                // length.
                const size_t kept = source == 2 ? bytes.size() : bytes.size() * in_.Byte() / 256 + 1;
                auto block = std::make_unique<Block>(kept);
                std::memcpy(block->data(), bytes.data(), kept);
                // Up to seven bytes are overwritten, few enough that much of the effect's
                // structure often survives and parsing gets further in.
                for (int changes = in_.Byte() % 8; changes > 0; --changes) {
                    const size_t place = in_.Word() % kept;
                    block->data()[place] = in_.Byte();
                }
                stream = Kyrel_StreamOpenMemory(block->data(), static_cast<uint32_t>(kept), mode);
                // The braces initialise the members left to right, so the copy is taken while
                // block still holds its memory. With the two fields of Borrowed the other way
                // round, block would be empty by the time it is read. The memory is kept even if
                // the stream did not open.
                borrowed_.push_back({std::vector<uint8_t>(block->data(), block->data() + kept), std::move(block)});
            }
            streams_.Add(stream);
            break;
        }
        case kCallStreamOpenFile: {
            const char* path = Path();
            streams_.Add(Kyrel_StreamOpenFile(path, in_.SmallInt() % 4));
            break;
        }
        case kCallStreamClose: {
            const int stream = streams_.Pick(in_);
            // The handle is forgotten only when the library says it was closed, so the live list
            // keeps following the library's own view.
            if (Kyrel_StreamClose(stream) == KYREL_RESULT_SUCCESS) {
                streams_.Release(stream);
            }
            break;
        }
        case kCallStreamCloseAll:
            Kyrel_StreamCloseAll();
            streams_.ReleaseAll();
            break;
        case kCallStreamQuery: {
            const int stream = streams_.Pick(in_);
            g_sink = g_sink + Kyrel_StreamGetLength(stream) + Kyrel_StreamGetPosition(stream) +
                     static_cast<uint32_t>(Kyrel_StreamGetMode(stream));
            Touch(Kyrel_StreamGetFileName(stream));
            break;
        }
        case kCallStreamSetPosition: {
            const int stream = streams_.Pick(in_);
            Kyrel_StreamSetPosition(stream, in_.Bool() ? in_.Word() : in_.Byte());
            break;
        }
        case kCallStreamWrite: {
            const int stream = streams_.Pick(in_);
            const int count = in_.Count();
            // The bytes count up from 0 and wrap at 256. For a count of -1 the length is 0 and the
            // pointer null.
            Block bytes(static_cast<size_t>(std::max(count, 0)) * 16, 1);
            Kyrel_StreamWrite(stream, count < 0 ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()));
            break;
        }
        case kCallStreamRead: {
            const int stream = streams_.Pick(in_);
            const int count = in_.Count();
            // Exactly as long as the length passed on, so a read that stores even one byte too
            // many is caught.
            Block bytes(static_cast<size_t>(std::max(count, 0)) * 16);
            Kyrel_StreamRead(stream, count < 0 ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()));
            break;
        }
        default: {
            const int stream = streams_.Pick(in_);
            Kyrel_StreamSetMode(stream, in_.SmallInt() % 4);
            break;
        }
    }
}

void Host::FileCall(ExportCall call) {
    switch (call) {
        case kCallOpenFileInMemory:
            if (in_.Null()) {
                Kyrel_OpenFileInMemory(nullptr);
            } else {
                // No length goes with the pointer, so only the unaltered effects are opened this
                // way. Changed or shortened ones go through streams, which carry a size.
                files_.Add(Kyrel_OpenFileInMemory(effects_.bytes[in_.Byte() % kEffectCount].data()));
            }
            break;
        case kCallOpenFile: {
            const uint8_t pick = in_.Byte();
            // Bytes 0 to 2 open the saved effects. For other bytes Path() reads one more and may
            // name a state file, a missing file, an empty path or null.
            files_.Add(Kyrel_OpenFile(pick < kEffectCount ? effects_.paths[pick].c_str() : Path()));
            break;
        }
        case kCallOpenStream: {
            const int file = Kyrel_OpenStream(streams_.Pick(in_));
            files_.Add(file);
            break;
        }
        case kCallCloseFile: {
            const int file = files_.Pick(in_);
            if (Kyrel_CloseFile(file) == KYREL_RESULT_SUCCESS) {
                files_.Release(file);
            }
            break;
        }
        case kCallCloseAllFiles:
            Kyrel_CloseAllFiles();
            files_.ReleaseAll();
            break;
        case kCallSetCurrentFolder: {
            const int file = files_.Pick(in_);
            Kyrel_SetCurrentFolder(file, EntryName());
            Touch(Kyrel_GetCurrentFolder(file));
            break;
        }
        case kCallFindFirst: {
            const int file = files_.Pick(in_);
            const int mode = in_.SmallInt() % 5;
            Touch(Kyrel_FindFirst(file, Maybe(search_), mode));
            break;
        }
        case kCallFindNext: {
            const int file = files_.Pick(in_);
            // One to eight steps, each with its own choice between the record and null.
            for (int steps = in_.Byte() % 8 + 1; steps > 0; --steps) {
                Touch(Kyrel_FindNext(file, Maybe(search_)));
            }
            break;
        }
        default: {
            const int file = files_.Pick(in_);
            Touch(Kyrel_GetFileName(file));
            g_sink = g_sink + Kyrel_HasTextures(file);
            const int count = Kyrel_GetStaticAtlasCount(file);
            KYREL_STATIC_ATLAS atlas{};
            // Half the time the index equals the count, one past the last atlas, where an
            // off-by-one in a bounds test shows.
            const int index = in_.Bool() ? count : in_.SmallInt();
            if (Kyrel_GetStaticAtlas(file, index, Maybe(atlas)) == KYREL_RESULT_SUCCESS) {
                Touch(atlas.name);
                Touch(atlas.atlas_name);
            }
            break;
        }
    }
}

void Host::EmitterCall(ExportCall call) {
    switch (call) {
        case kCallLoadEmitter: {
            const int file = files_.Pick(in_);
            AddEmitter(Kyrel_LoadEmitter(file, EntryName()));
            break;
        }
        case kCallDuplicateEmitter:
            AddEmitter(Kyrel_DuplicateEmitter(Emitter()));
            break;
        case kCallUnloadEmitter: {
            const int emitter = Emitter();
            const int leaves = std::min(Kyrel_GetEmitterCount(emitter), 16);
            std::vector<int> children;
            // The children are collected before the unload, because afterwards the folder's handle
            // can no longer be asked for them. The limit of 16 matches AddEmitter, and the folder
            // test leaves out plain emitters.
            for (int leaf = 0; leaf < leaves && Kyrel_IsFolder(emitter); ++leaf) {
                children.push_back(Kyrel_GetEmitter(emitter, leaf));
            }
            if (Kyrel_UnloadEmitter(emitter) == KYREL_RESULT_SUCCESS) {
                emitters_.Release(emitter);
                for (const int child : children) {
                    emitters_.Release(child);
                }
            }
            break;
        }
        case kCallUnloadAllEmitters:
            Kyrel_UnloadAllEmitters();
            emitters_.ReleaseAll();
            break;
        case kCallLeaves: {
            const int emitter = Emitter();
            g_sink = g_sink + Kyrel_IsFolder(emitter);
            emitters_.Add(Kyrel_GetEmitter(emitter, in_.SmallInt()));
            break;
        }
        case kCallUpdate: {
            const int emitter = Emitter();
            const double step = in_.Number();
            // A long stall costs its whole catch-up, which the library bounds: one such frame a call.
            const int repeats = in_.Byte() % 8 + 1;
            // A step of up to 1000 either way runs one to eight times, and a larger one once. For
            // NaN the comparison is false, so it also runs once.
            for (int frames = std::fabs(step) <= 1000.0 ? repeats : 1; frames > 0; --frames) {
                Kyrel_Update(emitter, step);
            }
            break;
        }
        case kCallStop:
            Kyrel_Stop(Emitter());
            break;
        case kCallRestart:
            Kyrel_Restart(Emitter());
            break;
        case kCallSetInterrupt: {
            const int emitter = Emitter();
            Kyrel_SetInterrupt(emitter, in_.Bool());
            g_sink = g_sink + Kyrel_IsInterrupt(emitter);
            break;
        }
        case kCallReadTiming: {
            const int emitter = Emitter();
            // Adding the values up uses every result, and std::isfinite turns the sum into 0 or 1.
            // Casting a NaN or a huge double to an integer would itself be undefined behaviour in
            // the target.
            const double sum = Kyrel_GetUpdateTime(emitter) + Kyrel_GetPosition(emitter) + Kyrel_GetDuration(emitter) +
                               Kyrel_GetInterval1(emitter) + Kyrel_GetInterval2(emitter);
            g_sink = g_sink + static_cast<uint32_t>(std::isfinite(sum)) + Kyrel_InInterval(emitter) +
                     Kyrel_IsInterval1(emitter);
            break;
        }
        case kCallSetPosition: {
            const int emitter = Emitter();
            Kyrel_SetPosition(emitter, in_.Number());
            break;
        }
        case kCallSetInterval: {
            const int emitter = Emitter();
            const bool second = in_.Bool();
            const double at = in_.Number();
            second ? Kyrel_SetInterval2(emitter, at) : Kyrel_SetInterval1(emitter, at);
            break;
        }
        case kCallToInterval1: {
            const int emitter = Emitter();
            const float speed = in_.Number();
            Kyrel_EmitterToInterval1(emitter, speed, Path());
            break;
        }
        case kCallToInterval1Stream: {
            const int emitter = Emitter();
            const float speed = in_.Number();
            // The stream is picked on its own, so it may be closed, of another mode, or filled
            // with an effect's bytes instead of a saved state.
            Kyrel_EmitterToInterval1_Stream(emitter, speed, streams_.Pick(in_));
            break;
        }
        case kCallSaveState: {
            const int emitter = Emitter();
            if (in_.Bool()) {
                Kyrel_SaveArrayToFile(emitter, Path());
            } else {
                Kyrel_SaveArrayToStream(emitter, streams_.Pick(in_));
            }
            break;
        }
        case kCallLoadState: {
            const int emitter = Emitter();
            if (in_.Bool()) {
                // The path may hold what an earlier call saved, nothing at all, or something
                // written by kCallToInterval1.
                Kyrel_LoadArrayFromFile(emitter, Path());
            } else {
                Kyrel_LoadArrayFromStream(emitter, streams_.Pick(in_));
            }
            break;
        }
        default: {
            KYREL_EVENT event{};
            if (in_.Null()) {
                Kyrel_GetNextEvent(nullptr);
                break;
            }
            for (int read = 0; read < kMostWalked && Kyrel_GetNextEvent(&event) == KYREL_RESULT_SUCCESS; ++read) {
                // Events are the only source of particle descriptors. Each is kept once and at
                // most kMostRemembered are kept, so the search through the list stays short.
                if (event.particle != 0 && particles_.size() < kMostRemembered &&
                    std::find(particles_.begin(), particles_.end(), event.particle) == particles_.end()) {
                    particles_.push_back(event.particle);
                }
            }
            break;
        }
    }
}

void Host::SetSetting() {
    const int emitter = Emitter();
    // The emitter is read before the choice of setting, and each case then reads only the value it
    // needs.
    switch (in_.Byte() % 14) {
        case 0:
            Kyrel_SetInterpolationMode(emitter, in_.Bool());
            break;
        case 1:
            Kyrel_SetRandomMode(emitter, in_.Bool());
            break;
        case 2:
            Kyrel_SetLoopMode(emitter, in_.SmallInt());
            break;
        case 3:
            Kyrel_SetColorMode(emitter, in_.SmallInt());
            break;
        case 4:
            Kyrel_SetTint(emitter, in_.Word());
            break;
        case 5:
            Kyrel_SetTintStrength(emitter, in_.Number());
            break;
        case 6:
            Kyrel_SetScale(emitter, in_.Number());
            break;
        case 7:
            Kyrel_SetData(emitter, in_.SmallInt());
            break;
        case 8:
            Kyrel_SetSortingMode(emitter, in_.SmallInt());
            break;
        case 9:
            Kyrel_SetEmitterPositionMode(emitter, in_.Bool());
            break;
        case 10:
            Kyrel_SetEmitterDirectionMode(emitter, in_.Bool());
            break;
        case 11:
            Kyrel_SetBBoxPeriod(emitter, in_.SmallInt());
            break;
        case 12:
            Kyrel_RecalcBBox(emitter);
            break;
        default:
            Kyrel_SetInterrupt(emitter, in_.Bool());
            break;
    }
}

void Host::ReadSettings(int emitter) {
    uint32_t sum = Kyrel_IsInterpolationMode(emitter) + Kyrel_IsRandomMode(emitter) +
                   static_cast<uint32_t>(Kyrel_GetLoopMode(emitter)) +
                   static_cast<uint32_t>(Kyrel_GetColorMode(emitter)) + Kyrel_GetTint(emitter) +
                   static_cast<uint32_t>(Kyrel_GetData(emitter)) +
                   static_cast<uint32_t>(Kyrel_GetSortingMode(emitter)) + Kyrel_GetEmitterID(emitter) +
                   static_cast<uint32_t>(Kyrel_GetEmitterMode(emitter)) + Kyrel_Is3d(emitter) +
                   Kyrel_GetEmitterPositionMode(emitter) + Kyrel_GetEmitterDirectionMode(emitter) +
                   static_cast<uint32_t>(Kyrel_GetBBoxPeriod(emitter));
    // The three floats are reduced to finite or not for g_sink, since converting a NaN or an
    // out-of-range float to an integer is undefined.
    const float numbers = Kyrel_GetTintStrength(emitter) + Kyrel_GetScale(emitter) + Kyrel_GetUpdateSpeed(emitter);
    sum += static_cast<uint32_t>(std::isfinite(numbers));
    Touch(Kyrel_GetEmitterName(emitter));
    const int types = Kyrel_GetParticlesTypeCount(emitter);
    // Runs from -1 to the count itself, so with 3 types it asks for -1, 0, 1, 2 and 3: one index
    // below the range and one above it. The limit of 16 bounds the work.
    for (int type = -1; type <= std::min(types, 16); ++type) {
        Touch(Kyrel_GetParticlesTypeName(emitter, type));
        sum += static_cast<uint32_t>(Kyrel_GetEmitterType(emitter, type));
    }
    int rectangle[4] = {};
    sum += static_cast<uint32_t>(std::isfinite(Kyrel_GetBackgroundRect(emitter, in_.Null() ? nullptr : rectangle)));
    g_sink = g_sink + sum;
}

void Host::SettingCall(ExportCall call) {
    switch (call) {
        case kCallSetSetting:
            SetSetting();
            break;
        case kCallReadSettings:
            ReadSettings(Emitter());
            break;
        case kCallLimiter: {
            const int emitter = Emitter();
            KYREL_LIMITER limiter{};
            if (in_.Bool()) {
                limiter.type = in_.SmallInt() % 6;
                limiter.position = Position();
                limiter.size = Position();
                limiter.radius = in_.Number();
                Kyrel_SetLimiter(emitter, Maybe(limiter));
            } else {
                Kyrel_GetLimiter(emitter, Maybe(limiter));
            }
            break;
        }
        case kCallPlaceEmitter: {
            const int emitter = Emitter();
            // Read before the operation is chosen and also when the position is only an output, so
            // the input has the same layout for all four.
            KYREL_POSITION position = Position();
            switch (in_.Byte() % 4) {
                case 0:
                    Kyrel_SetEmitterPosition(emitter, Maybe(position));
                    break;
                case 1:
                    Kyrel_MoveEmitterParticles(emitter, Maybe(position));
                    break;
                case 2:
                    Kyrel_SetEmitterPositionWithAttachedPhysicObjects(emitter, Maybe(position));
                    break;
                default:
                    Kyrel_GetEmitterPosition(emitter, Maybe(position));
                    break;
            }
            break;
        }
        case kCallMoveWithTail: {
            const int emitter = Emitter();
            KYREL_POSITION position = Position();
            if (in_.Bool()) {
                Kyrel_SetEmitterPositionWithTail3(emitter, position.x, position.y, position.z);
            } else {
                Kyrel_SetEmitterPositionWithTail(emitter, Maybe(position));
            }
            break;
        }
        case kCallTurnEmitter: {
            const int emitter = Emitter();
            KYREL_QUATERNION turn = Quaternion();
            switch (in_.Byte() % 3) {
                case 0:
                    Kyrel_SetEmitterDirection(emitter, Maybe(turn));
                    break;
                case 1:
                    Kyrel_RotateEmitterParticles(emitter, Maybe(turn));
                    break;
                default:
                    Kyrel_GetEmitterDirection(emitter, Maybe(turn));
                    break;
            }
            break;
        }
        case kCallBoundingBox: {
            const int emitter = Emitter();
            KYREL_BBOX box{};
            Kyrel_GetBBox(emitter, Maybe(box));
            Kyrel_GetBBoxMax(emitter, Maybe(box));
            break;
        }
        case kCallVariables: {
            const int emitter = Emitter();
            const int count = Kyrel_GetEmitterVariableCount(emitter);
            KYREL_VARIABLE variable{};
            // Chooses the last variable half the time. With no variables that is -1, an index the
            // library has to refuse.
            const int index = in_.Bool() ? count - 1 : in_.SmallInt();
            if (Kyrel_GetEmitterVariable(emitter, index, Maybe(variable)) == KYREL_RESULT_SUCCESS) {
                TouchVariable(variable);
            }
            break;
        }
        default: {
            const int emitter = Emitter();
            const int type = in_.FromMinusOne();
            const int kind = in_.SmallInt();
            // The emitter-level diagram calls take a flag rather than a kind, and get the lowest
            // bit of the same number.
            const bool second = (kind & 1) != 0;
            const float value = in_.Number();
            switch (in_.Byte() % 6) {
                case 0:
                    Kyrel_SetDiagramFactor(emitter, type, kind, value);
                    break;
                case 1:
                    Kyrel_SetDiagramAddition(emitter, type, kind, value);
                    break;
                case 2:
                    Kyrel_SetDiagramEmitterFactor(emitter, type, second, value);
                    break;
                case 3:
                    Kyrel_SetDiagramEmitterAddition(emitter, type, second, value);
                    break;
                default: {
                    const float sum = Kyrel_GetDiagramFactor(emitter, type, kind) +
                                      Kyrel_GetDiagramAddition(emitter, type, kind) +
                                      Kyrel_GetDiagramEmitterFactor(emitter, type, second) +
                                      Kyrel_GetDiagramEmitterAddition(emitter, type, second);
                    g_sink = g_sink + Kyrel_IsDiagramEnabled(emitter, type, kind) +
                             static_cast<uint32_t>(std::isfinite(sum));
                    break;
                }
            }
            break;
        }
    }
}

// The emitter and the kind are read here for each of these calls, so the image and model changes
// also spend a byte on a kind they do not use.
void Host::KeyCall(ExportCall call) {
    const int emitter = Emitter();
    const int kind = in_.SmallInt() % 5;
    switch (call) {
        case kCallCreateKey: {
            KYREL_KEY key = Key();
            Kyrel_CreateKey(emitter, kind, Maybe(key));
            break;
        }
        case kCallDeleteKey:
            Kyrel_DeleteKey(emitter, kind, in_.SmallInt());
            break;
        case kCallReadKeys: {
            const int count = Kyrel_GetKeyCount(emitter, kind);
            KYREL_KEY key{};
            // With the count as index the call asks for the key just past the last.
            const int index = in_.Bool() ? count : in_.SmallInt();
            Kyrel_GetKey(emitter, kind, Maybe(key), index);
            break;
        }
        case kCallSetKey: {
            KYREL_KEY key = Key();
            const int index = in_.SmallInt();
            Kyrel_SetKey(emitter, kind, Maybe(key), index);
            break;
        }
        case kCallChangeImage: {
            const int type = in_.FromMinusOne();
            const int width = in_.SmallInt();
            const int height = in_.SmallInt();
            const int format = in_.SmallInt() % 5;
            // The pixels the size and format name, when they make sense; a few bytes otherwise.
            const size_t per_pixel = format == KYREL_IMAGE_GREY ? 1 : 3;
            const bool sensible = width >= 0 && height >= 0 && width <= 256 && height <= 256;
            // The buffer is exactly the picture's size, so reading beyond it is caught: 251 by 251
            // in colour is 189003 bytes. The limit of 256 a side keeps allocations small and the
            // product far from overflow. A format with more than three bytes a pixel would need
            // its size added above.
            Block pixels(sensible ? static_cast<size_t>(width) * static_cast<size_t>(height) * per_pixel : 16, 37);
            Kyrel_ChangeImage(emitter, type, width, height, in_.Null() ? nullptr : pixels.data(), format);
            break;
        }
        default: {
            const int type = in_.FromMinusOne();
            const int count = in_.Count();
            // Holds at least one triangle so that data() is a real pointer, while the library is
            // still told the original count, which may be 0 or -1.
            std::vector<KYREL_TRIANGLE> triangles(static_cast<size_t>(std::max(count, 1)));
            for (KYREL_TRIANGLE& triangle : triangles) {
                triangle = {Position(), Position(), Position()};
            }
            Kyrel_ChangeModel(emitter, type, count, in_.Null() ? nullptr : triangles.data());
            break;
        }
    }
}

void Host::LockCall(ExportCall call) {
    switch (call) {
        case kCallLock: {
            const int emitter = Emitter();
            // Locking, walking and unlocking are separate calls, so inputs can also walk or change
            // particle types without a lock, or lock twice.
            Kyrel_LockParticlesType(emitter, in_.FromMinusOne());
            break;
        }
        case kCallUnlock:
            Kyrel_UnlockParticlesType();
            break;
        case kCallWalk: {
            KYREL_PARTICLE particle{};
            if (in_.Null()) {
                Kyrel_GetNextParticle(nullptr);
                break;
            }
            const int most = in_.Bool() ? kMostWalked : in_.Byte();
            // The body is empty because the walk itself is the point: it moves the library on to
            // the next particle, which Kyrel_MoveParticle and Kyrel_RotateParticle have no
            // argument for.
            for (int walked = 0; walked < most && Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS; ++walked) {
            }
            g_sink = g_sink + static_cast<uint32_t>(Kyrel_GetParticlesTypeMode());
            break;
        }
        case kCallOrientation: {
            KYREL_ORIENTATION orientation{};
            if (in_.Bool()) {
                orientation.mode = in_.SmallInt() % 11;
                const KYREL_POSITION axis = Position();
                orientation.x = axis.x;
                orientation.y = axis.y;
                orientation.z = axis.z;
                Kyrel_SetOrientation(Maybe(orientation));
            } else {
                Kyrel_GetOrientation(Maybe(orientation));
            }
            break;
        }
        case kCallTailProperties: {
            KYREL_TAIL tail{};
            if (in_.Bool()) {
                tail.existing_particles = in_.SmallInt() % 6;
                tail.particle_factor = in_.Number();
                tail.particle_count = in_.SmallInt();
                tail.distance_unit = in_.Number();
                tail.step = in_.Number();
                tail.random_placement = in_.Bool();
                tail.without_parent = in_.Bool();
                tail.along_the_tail = in_.Bool();
                tail.curve_position = in_.Number();
                tail.age_from = in_.Number();
                tail.age_to = in_.Number();
                tail.size_at_head = in_.Number();
                tail.size_at_end = in_.Number();
                tail.after_the_end = in_.Bool();
                Kyrel_SetTailProperties(Maybe(tail));
            } else {
                Kyrel_GetTailProperties(Maybe(tail));
            }
            break;
        }
        case kCallPath: {
            if (in_.Bool()) {
                const int count = in_.Count();
                std::vector<KYREL_KEY> keys(static_cast<size_t>(std::max(count, 1)));
                for (KYREL_KEY& key : keys) {
                    key = Key();
                }
                Kyrel_SetPath(count, in_.Null() ? nullptr : keys.data());
            } else {
                const int length = Kyrel_GetPathLength();
                // Kyrel_GetPath is given no size, so the array must hold exactly as many keys as
                // the length just reported. A longer write is caught, and a negative length skips
                // the call.
                std::vector<KYREL_KEY> keys(static_cast<size_t>(std::max(length, 0)));
                if (length >= 0) {
                    Kyrel_GetPath(keys.empty() ? nullptr : keys.data());
                }
            }
            break;
        }
        case kCallTypeVariables: {
            const int count = Kyrel_GetParticlesTypeVariableCount();
            KYREL_VARIABLE variable{};
            const int index = in_.Bool() ? count - 1 : in_.SmallInt();
            if (Kyrel_GetParticlesTypeVariable(index, Maybe(variable)) == KYREL_RESULT_SUCCESS) {
                TouchVariable(variable);
            }
            break;
        }
        case kCallAttached: {
            const int kind = in_.SmallInt() % 4;
            const int count = Kyrel_GetAttachedPhysicObjectsCount(kind);
            // Keeps an absurd count from turning into a huge allocation. Below 1048576 handles the
            // array takes at most about 4 MB.
            if (count >= 0 && count < 1 << 20) {
                std::vector<int> handles(static_cast<size_t>(count));
                Kyrel_GetAttachedPhysicObjects(kind, handles.empty() || in_.Null() ? nullptr : handles.data());
            }
            break;
        }
        case kCallMoveParticle: {
            KYREL_POSITION offset = Position();
            Kyrel_MoveParticle(Maybe(offset));
            break;
        }
        default: {
            KYREL_QUATERNION turn = Quaternion();
            Kyrel_RotateParticle(Maybe(turn));
            break;
        }
    }
}

void Host::ParticleCall(ExportCall call) {
    switch (call) {
        case kCallParticleData: {
            const auto particle = static_cast<uint32_t>(Particle());
            if (in_.Bool()) {
                // The Host serves only as a non-null value, and reading it back compares with null
                // without following it. Run empties the library before the Host goes away.
                Kyrel_ParticleSetData(particle, this);
            } else {
                g_sink = g_sink + (Kyrel_ParticleGetData(particle) != nullptr);
            }
            break;
        }
        case kCallParticlePosition: {
            const auto particle = static_cast<uint32_t>(Particle());
            KYREL_POSITION position = Position();
            if (in_.Bool()) {
                Kyrel_ParticleSetPosition(particle, Maybe(position));
            } else {
                Kyrel_ParticleGetPosition(particle, Maybe(position));
            }
            g_sink = g_sink + static_cast<uint32_t>(std::isfinite(Kyrel_ParticleGetRadius(particle)));
            break;
        }
        case kCallParticleEnd: {
            const auto particle = static_cast<uint32_t>(Particle());
            // The descriptor stays in particles_ afterwards, so later calls can use one whose
            // particle has been detached or destroyed.
            in_.Bool() ? Kyrel_ParticleDetaching(particle) : Kyrel_ParticleDestruction(particle);
            break;
        }
        case kCallParticleProperty: {
            const auto particle = static_cast<uint32_t>(Particle());
            // Byte 0 gives -1, byte 9 gives 8 and byte 10 gives -1 again. Negative small ints go
            // lower still, down to -10.
            const int property = in_.SmallInt() % 10 - 1;
            if (in_.Bool()) {
                Kyrel_ParticleSetProperty(particle, property, in_.Number());
            } else {
                g_sink = g_sink + static_cast<uint32_t>(std::isfinite(Kyrel_ParticleGetProperty(particle, property)));
            }
            break;
        }
        case kCallParticleProperties: {
            const auto particle = static_cast<uint32_t>(Particle());
            const int count = in_.Count();
            // At least one element is held and filled even for a count of 0 or -1, so both arrays
            // have real addresses while the library still gets the original count.
            const size_t held = static_cast<size_t>(std::max(count, 1));
            std::vector<int> properties(held);
            std::vector<float> values(held);
            for (size_t i = 0; i < held; ++i) {
                properties[i] = in_.SmallInt() % 10 - 1;
                values[i] = in_.Number();
            }
            const bool null = in_.Null();
            // The null goes to the list of properties when setting and to the list of values when
            // getting. The other array is a real one.
            if (in_.Bool()) {
                Kyrel_ParticleSetProperties(particle, count, null ? nullptr : properties.data(), values.data());
            } else {
                Kyrel_ParticleGetProperties(particle, count, properties.data(), null ? nullptr : values.data());
            }
            break;
        }
        case kCallReadActions: {
            KYREL_ACTION action{};
            KYREL_ACTION_Identity(in_.Null() ? nullptr : &action);
            const int count = Kyrel_GetActionCount();
            const int index = in_.Bool() ? count - 1 : in_.SmallInt();
            Kyrel_GetAction(index, Maybe(action));
            break;
        }
        case kCallCreateAction: {
            KYREL_ACTION action{};
            KYREL_ACTION_Identity(&action);
            action.event = in_.SmallInt() % 7;
            // What the source means depends on the event, so it is drawn from the matching
            // handles: an obstacle for a collision, an emitter for a magnet, a wind for wind. With
            // plain random numbers these actions would hardly ever name something that exists.
            switch (action.event) {
                case KYREL_EVENT_COLLISION:
                    action.source = obstacles_.Pick(in_);
                    break;
                case KYREL_EVENT_MAGNET:
                    action.source = Emitter();
                    break;
                case KYREL_EVENT_WIND:
                    action.source = winds_.Pick(in_);
                    break;
                default:
                    action.source = in_.FromMinusOne();
                    break;
            }
            action.action = in_.SmallInt() % 8;
            action.factor = in_.Number();
            action.magnet_source_type = in_.FromMinusOne();
            action.magnet_kind = in_.SmallInt() % 5;
            action.magnet_radius = in_.SmallInt();
            action.magnet_centre_strength = in_.Number();
            action.magnet_radius_strength = in_.Number();
            action.spawn_emitter = in_.Bool() ? Emitter() : in_.FromMinusOne();
            action.spawn_type = in_.FromMinusOne();
            action.spawn_kind = in_.SmallInt() % 5;
            for (float& inherited : action.inherited) {
                inherited = in_.Bool() ? -1.0f : in_.Number();
            }
            Kyrel_CreateAction(Maybe(action));
            break;
        }
        default:
            Kyrel_DestroyAction(in_.FromMinusOne());
            break;
    }
}

void Host::PhysicsCall(ExportCall call) {
    switch (call) {
        case kCallCreateObstacle:
        case kCallObstacleData: {
            // Creating takes no handle, so no byte is read for one, and the two calls share the
            // rest of the code.
            const int obstacle = call == kCallObstacleData ? obstacles_.Pick(in_) : 0;
            if (call == kCallObstacleData && in_.Bool()) {
                KYREL_OBSTACLE shape{};
                // When the input chose null, shape keeps its zeros and the null triangle pointer
                // stops the condition before Touch. Otherwise the pointer is the library's own,
                // and it is read through for its full count.
                if (Kyrel_GetObstacleData(obstacle, Maybe(shape)) == KYREL_RESULT_SUCCESS &&
                    shape.type == KYREL_OBSTACLE_TRIANGLES && shape.triangles != nullptr && shape.triangle_count > 0) {
                    Touch(shape.triangles, static_cast<size_t>(shape.triangle_count) * sizeof(KYREL_TRIANGLE));
                }
                break;
            }
            KYREL_OBSTACLE shape{};
            shape.type = in_.SmallInt() % 6;
            shape.radius = in_.Number();
            const int count = in_.Count();
            std::vector<KYREL_TRIANGLE> triangles(static_cast<size_t>(std::max(count, 1)));
            for (KYREL_TRIANGLE& triangle : triangles) {
                triangle = {Position(), Position(), Position()};
            }
            shape.triangle_count = count;
            shape.triangles = in_.Null() ? nullptr : triangles.data();
            const int cell = in_.FromMinusOne();
            if (call == kCallObstacleData) {
                Kyrel_SetObstacleData(obstacle, Maybe(shape), cell);
            } else {
                KYREL_POSITION position = Position();
                // Taken before the call, because two Maybe reads in one argument list could happen
                // in either order and the input would then depend on the compiler.
                const KYREL_OBSTACLE* given = Maybe(shape);
                obstacles_.Add(Kyrel_CreateObstacle(given, Maybe(position), cell));
            }
            break;
        }
        case kCallObstaclePosition: {
            const int obstacle = obstacles_.Pick(in_);
            KYREL_POSITION position = Position();
            if (in_.Bool()) {
                Kyrel_SetObstaclePosition(obstacle, Maybe(position));
            } else {
                Kyrel_GetObstaclePosition(obstacle, Maybe(position));
            }
            break;
        }
        case kCallCreateWind:
        case kCallWindData: {
            const int wind = call == kCallWindData ? winds_.Pick(in_) : 0;
            const KYREL_POSITION direction = Position();
            KYREL_WIND data{direction.x, direction.y, direction.z, in_.Number()};
            if (call == kCallCreateWind) {
                winds_.Add(Kyrel_CreateWind(Maybe(data)));
            } else if (in_.Bool()) {
                Kyrel_SetWindData(wind, Maybe(data));
            } else {
                Kyrel_GetWindData(wind, Maybe(data));
            }
            break;
        }
        case kCallDestroyPhysicObject: {
            const int kind = in_.SmallInt() % 4;
            // Every kind but wind goes to the obstacle handles, including kinds out of range, so a
            // valid handle can meet a kind that does not fit it.
            Handles& handles = kind == KYREL_PHYSIC_WIND ? winds_ : obstacles_;
            const int handle = handles.Pick(in_);
            if (Kyrel_DestroyPhysicObject(kind, handle) == KYREL_RESULT_SUCCESS) {
                handles.Release(handle);
            }
            break;
        }
        case kCallDestroyAllPhysicObjects: {
            const int kind = in_.SmallInt() % 4;
            if (Kyrel_DestroyAllPhysicObjects(kind) == KYREL_RESULT_SUCCESS) {
                (kind == KYREL_PHYSIC_WIND ? winds_ : obstacles_).ReleaseAll();
            }
            break;
        }
        case kCallDuplicatePhysicObject: {
            const int kind = in_.SmallInt() % 4;
            Handles& handles = kind == KYREL_PHYSIC_WIND ? winds_ : obstacles_;
            handles.Add(Kyrel_DuplicatePhysicObject(kind, handles.Pick(in_)));
            break;
        }
        case kCallSetCamera: {
            KYREL_CAMERA camera{};
            if (in_.Bool()) {
                camera.type = in_.SmallInt() % 4;
                camera.position = Position();
                camera.direction = Position();
                Kyrel_SetCamera(Maybe(camera));
            } else {
                Kyrel_GetCamera(Maybe(camera));
            }
            break;
        }
        default: {
            const int emitter = Emitter();
            KYREL_VIEW view{};
            KYREL_MATRIX matrix{};
            KYREL_CAMERA camera{};
            switch (in_.Byte() % 3) {
                case 0:
                    Kyrel_GetView(emitter, Maybe(view));
                    break;
                case 1: {
                    const float distance = in_.Number();
                    Kyrel_GetViewMatrixDefault(emitter, Maybe(matrix), distance);
                } break;
                default:
                    Kyrel_GetCameraDefault(emitter, Maybe(camera));
                    break;
            }
            break;
        }
    }
}

// Gives array `index` memory of exactly the bytes its description and the stride ask for.
void Host::SetArray(int index, int offset, int stride) {
    if (index < 0 || static_cast<size_t>(index) >= drawing_.infos.size()) {
        Kyrel_SetRenderArrayData(drawing_.context, index, nullptr, offset, stride);
        return;
    }
    const KYREL_ARRAY_INFO& info = drawing_.infos[static_cast<size_t>(index)];
    // Stride 0 stands for elements packed without gaps. A negative stride counts as 0 for sizing
    // but is passed on as given.
    const size_t step = static_cast<size_t>(stride == 0 ? info.element_size : std::max(stride, 0));
    // Counts from element 0 up to end, so the memory also covers the elements before first.
    const size_t elements = static_cast<size_t>(std::max(info.end, 0));
    // The last element needs no padding after it. Four elements of 12 bytes at stride 16 and
    // offset 8 need 8 + 3 * 16 + 12 = 68 bytes.
    const size_t bytes = elements == 0 ? 0
                                       : static_cast<size_t>(std::max(offset, 0)) + (elements - 1) * step +
                                             static_cast<size_t>(std::max(info.element_size, 0));
    auto block = std::make_unique<Block>(bytes);
    // If the library refuses, the block is freed on return and the older one stays. If it accepts,
    // the older block for this array is freed, so a later write through the old pointer shows.
    if (Kyrel_SetRenderArrayData(drawing_.context, index, block->data(), offset, stride) == KYREL_RESULT_SUCCESS) {
        // The block stays until the next preparation: the fill may come later.
        drawing_.arrays[static_cast<size_t>(index)] = std::move(block);
        drawing_.strides[static_cast<size_t>(index)] = static_cast<int>(step);
        drawing_.offsets[static_cast<size_t>(index)] = offset;
    }
}

void Host::Prepare() {
    const int emitter = Emitter();
    const int arrays = in_.SmallInt() % 12 - 1;
    const int colour_order = in_.SmallInt() % 6;
    const bool wide = in_.Bool();
    const bool set_now = in_.Bool();
    KYREL_RENDERING_START start{};
    void* context = Kyrel_PrepareRenderArrays(emitter, Maybe(start), arrays, colour_order, wide);
    // A new preparation unbinds the arrays of the last one; their memory goes now, so that a write into it
    // shows.
    drawing_ = Drawing{};
    drawing_.context = context;
    drawing_.start = start;
    if (context == nullptr) {
        return;
    }
    // If the input passed null for start, its count is still 0: the context is kept but no arrays
    // are described or set.
    const int count = std::clamp(start.arrays, 0, 16);
    drawing_.arrays.resize(static_cast<size_t>(count));
    drawing_.infos.resize(static_cast<size_t>(count));
    drawing_.strides.resize(static_cast<size_t>(count));
    drawing_.offsets.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Kyrel_GetRenderArrayData(context, i, &drawing_.infos[static_cast<size_t>(i)]);
        if (set_now) {
            // Offset 0 and stride 0 give the packed layout, the only one for which the indices are
            // examined after a fill.
            SetArray(i, 0, 0);
        }
    }
}

// Every index the fill wrote must name a vertex of the arrays: the host draws through them.
void Host::CheckIndices() {
    // The bound is the largest end among the arrays that are not indices. With 8 vertices index 7
    // passes and index 8 aborts.
    int vertices = 0;
    const KYREL_ARRAY_INFO* indices = nullptr;
    size_t index_array = 0;
    for (size_t i = 0; i < drawing_.infos.size(); ++i) {
        const KYREL_ARRAY_INFO& info = drawing_.infos[i];
        if (info.kind == KYREL_ARRAY_INDICES) {
            indices = &info;
            index_array = i;
        } else {
            vertices = std::max(vertices, info.end);
        }
    }
    if (indices == nullptr || !drawing_.arrays[index_array]) {
        return;
    }
    const uint8_t* memory = drawing_.arrays[index_array]->data();
    const int size = indices->element_size;
    // Reads element i at i times its size from the start of the block, which is right only for a
    // packed array at offset 0. The caller makes sure of that.
    for (int i = std::max(indices->first, 0); i < indices->end; ++i) {
        uint32_t value = 0;
        if (size == 2) {
            uint16_t narrow;
            std::memcpy(&narrow, memory + static_cast<size_t>(i) * 2, 2);
            value = narrow;
        } else {
            std::memcpy(&value, memory + static_cast<size_t>(i) * 4, 4);
        }
        if (value >= static_cast<uint32_t>(vertices)) {
            std::fprintf(stderr, "index %d names vertex %u of %d\n", i, value, vertices);
            std::abort();
        }
    }
}

void Host::DrawingCall(ExportCall call) {
    // A pointer that was never a render context, and the context of the last preparation.
    static uint8_t foreign[64];
    // Read for every drawing call, also for those that take no context, such as atlases and
    // materials. 0xFF passes null, 0xFE the foreign block, and all others the last context.
    const uint8_t pick = in_.Byte();
    void* context = pick == kNullPointer ? nullptr : pick == kNullPointer - 1 ? foreign : drawing_.context;
    switch (call) {
        case kCallPrepare:
            Prepare();
            break;
        case kCallArrayInfo: {
            KYREL_ARRAY_INFO info{};
            Kyrel_GetRenderArrayData(context, in_.FromMinusOne(), Maybe(info));
            break;
        }
        case kCallSetArray: {
            const int index = in_.FromMinusOne();
            const int offset = in_.SmallInt() % 33;
            const int element = index >= 0 && static_cast<size_t>(index) < drawing_.infos.size()
                                    ? drawing_.infos[static_cast<size_t>(index)].element_size
                                    : 4;
            // For an element of 12 bytes these are 0, 12, 16, 11, -4, 2, 4 and 64: packed, padded,
            // too short for one element, negative and unrelated to its size.
            const int strides[] = {0, element, element + 4, element - 1, -4, 2, 4, 64};
            // Before a successful preparation both contexts can be null. SetArray then finds no
            // arrays and passes the library a null pointer.
            if (context == drawing_.context) {
                SetArray(index, offset, strides[in_.Byte() % 8]);
            } else {
                Kyrel_SetRenderArrayData(context, index, foreign, offset, 0);
            }
            break;
        }
        case kCallFill:
            // The indices are examined only if the fill worked on the last context and every array
            // has memory in the packed layout. In the other layouts CheckIndices would read the
            // wrong bytes.
            if (Kyrel_FillRenderArrays(context) == KYREL_RESULT_SUCCESS && context == drawing_.context) {
                bool all_default = true;
                for (size_t i = 0; i < drawing_.infos.size(); ++i) {
                    all_default = all_default && drawing_.arrays[i] &&
                                  drawing_.strides[i] == drawing_.infos[i].element_size && drawing_.offsets[i] == 0;
                }
                if (all_default) {
                    CheckIndices();
                }
            }
            break;
        case kCallPortions: {
            KYREL_PORTION portion{};
            KYREL_RENDER_STATE state{};
            // Takes portions and, for each, the state changes before the next one, as a host does
            // when it draws. Both loops stop at 256, so a library that kept answering success
            // could not hang the target.
            for (int portions = 0;
                 portions < 256 && Kyrel_GetVertices(context, in_.Null() ? nullptr : &portion) == KYREL_RESULT_SUCCESS;
                 ++portions) {
                for (int changes = 0;
                     changes < 256 && Kyrel_GetNextRenderState(context, &state) == KYREL_RESULT_SUCCESS; ++changes) {
                }
            }
            break;
        }
        case kCallRenderSwitches: {
            bool kinds[KYREL_STATE_KIND_COUNT];
            for (bool& kind : kinds) {
                kind = in_.Bool();
            }
            switch (in_.Byte() % 3) {
                case 0: {
                    // Read ahead of the call, which reads a second value for its other argument.
                    const bool* chosen = in_.Null() ? nullptr : kinds;
                    Kyrel_SetRenderStateFilter(chosen, in_.Bool());
                } break;
                case 1:
                    Kyrel_EnableZBuffer(in_.Bool());
                    break;
                default:
                    g_sink = g_sink + Kyrel_IsZBufferEnabled();
                    break;
            }
            break;
        }
        case kCallMaterials: {
            const int count = Kyrel_GetMaterialCount();
            KYREL_MATERIAL material{};
            const int index = in_.Bool() ? count - 1 : in_.SmallInt();
            // The stages are read only if the library both succeeded and gave a non-empty array,
            // since the record stays zero when null was passed.
            if (Kyrel_GetMaterial(index, Maybe(material)) == KYREL_RESULT_SUCCESS && material.stages != nullptr &&
                material.stage_count > 0) {
                Touch(material.stages, static_cast<size_t>(material.stage_count) * sizeof(KYREL_MATERIAL_STAGE));
            }
            break;
        }
        case kCallCreateAtlases:
        case kCallCreateAtlasesForEmitters: {
            const int sizes[] = {0, 1, 16, 64, 128, 256, 512, 1024, 2048, -1, 3, 100};
            const int width = sizes[in_.Byte() % 12];
            const int height = sizes[in_.Byte() % 12];
            const int gap = in_.SmallInt() % 9 - 1;
            const float step = in_.Number();
            if (call == kCallCreateAtlases) {
                Kyrel_CreateAtlases(width, height, gap, step);
                break;
            }
            // The remainder leaves -1 as it is and brings the rest to 0 to 8. The vector holds at
            // least one handle, and handles may be repeated, released or invalid.
            const int count = in_.Count() % 9;
            std::vector<int> emitters(static_cast<size_t>(std::max(count, 1)));
            for (int& emitter : emitters) {
                emitter = Emitter();
            }
            Kyrel_CreateAtlasesForEmitters(width, height, count, in_.Null() ? nullptr : emitters.data(), gap, step);
            break;
        }
        case kCallAtlasChanges: {
            KYREL_CHANGE_ATLAS change{};
            // The byte lets an input stop partway through the changes, while the larger limit is
            // meant to take them all and still ends.
            const int most = in_.Bool() ? 1 << 16 : in_.Byte();
            for (int read = 0; read < most && Kyrel_GetNextAtlasChange(&change) == KYREL_RESULT_SUCCESS; ++read) {
                Touch(change.file_name);
                Touch(change.path);
                if (change.data != nullptr) {
                    Touch(change.data, change.data_length);
                }
            }
            break;
        }
        default:
            Kyrel_SetStartingScaleForAtlas(in_.Number());
            g_sink = g_sink + static_cast<uint32_t>(std::isfinite(Kyrel_GetStartingScaleForAtlas()));
            break;
    }
}

// The switches Kyrel_DestroyAll keeps, as they are at load, so that each input starts alike.
void ResetSwitches() {
    // Runs first, so the settings below are made on an emptied library. Each switch that
    // DrawingCall, LibraryCall or PhysicsCall can change has to be put back here, or a failure
    // could depend on the inputs before it and not repeat on its own.
    Kyrel_DestroyAll();
    Kyrel_SetAxis(KYREL_AXIS_pXpYpZ);
    Kyrel_SetRenderStateFilter(nullptr, true);
    Kyrel_EnableZBuffer(true);
    Kyrel_SetStartingScaleForAtlas(1.0f);
    const KYREL_CAMERA camera{KYREL_CAMERA_FOLLOW, {0.0f, 0.0f, -1000.0f}, {0.0f, 0.0f, 1.0f}};
    Kyrel_SetCamera(&camera);
    // Starts the C generator from the same point, so whatever draws from std::rand repeats for the
    // same input.
    std::srand(1);
}

}  // namespace

// The fuzzer calls this for each input, many times in one process, and data is valid only during
// the call. The reset comes before the Host, and the Host, with all the memory it lent, is gone by
// the time the next input starts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetSwitches();
    Host host(data, size);
    host.Run();
    return 0;
}
