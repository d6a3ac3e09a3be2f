// An emitter's saved state: the same bytes again after a restore, a restored emitter that goes on as the
// original, refused streams that leave an emitter to play with, files on a full disk, and the warm-up to
// interval 1 through its cache.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "effect/emitter_template.h"
#include "emitter/kyrel_emitter.h"
#include "emitter/live_emitter.h"
#include "foundation/stream.h"
#include "particles/auxiliary_data.h"
#include "particles/particle_system.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::KeyArrayRecord;
using testing::KeyRecord;
using testing::LiveEmitter;
using testing::TemplateRecord;

constexpr int kDone = CKyrelEmitter::kDone;
constexpr int kFailed = CKyrelEmitter::kFailed;

// One second of births; the particles live one and a half seconds, and the emitter waits for them.
EffectBuilder Fountain(const std::function<void(TemplateRecord&)>& change = {}) {
    // The change runs after the defaults, so it can override a default as well as add to it;
    // LateStart relies on this to replace the interpolation switch.
    EffectBuilder builder;
    TemplateRecord& t = builder.Template(0);
    t.Duration(1000);
    t.interpolation = false;
    t.ParticleType(0).Number(40.0f).Life(1.5f).Velocity(50.0f, 120.0f);
    // An empty std::function converts to false, and calling one throws std::bad_function_call. The
    // plain kind passes an empty one, so this test is what lets it through.
    if (change) {
        change(t);
    }
    return builder;
}

// Adds a second particle type whose parent is type 0, so the emitter has two particle sets and a
// saved state holds more than one set.
void WithChildren(TemplateRecord& t) {
    t.AddParticleType("sparks").Number(20.0f).Life(0.5f).Parent(t.ParticleType(0));
}

void WithTrails(TemplateRecord& t) {
    t.ParticleType(0).Mode(3);
}

// The beam needs a path: two keys, a default one and one at frame 24 with x at 100, joined without
// a curve.
void WithBeams(TemplateRecord& t) {
    testing::ParticleTypeRecord& type = t.ParticleType(0);
    type.type_mode = 2;
    KeyRecord last;
    last.frame = 24;
    last.xyz = {100.0, 0.0, 0.0};
    type.path = KeyArrayRecord::Path({KeyRecord{}, last});
    type.path->curved = false;
    type.beam_config.first_int = 5;
}

// One variation of the fountain. The name goes into the failure trace; an empty change means the
// fountain as it stands.
struct Kind {
    const char* name;
    std::function<void(TemplateRecord&)> change;
};

const std::vector<Kind>& Kinds() {
    // Built once at the first call and kept until the program ends, so the returned reference
    // stays valid for each caller.
    static const std::vector<Kind> kinds = {
        {"plain", {}}, {"children", WithChildren}, {"trails", WithTrails}, {"beams", WithBeams}};
    return kinds;
}

// The bytes are copied into a vector, so they outlive the local stream. The check is an EXPECT
// because an ASSERT returns without a value and so does not compile in a function that returns
// one.
std::vector<uint8_t> SaveState(CKyrelEmitter& emitter) {
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    EXPECT_EQ(emitter.SaveEmitterToStream(stream), kDone);
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetLength()};
}

// Hands the result back unchecked, since some tests want a load to succeed and others want it
// refused. The bytes belong to the caller and outlast the stream that reads them.
int LoadState(CKyrelEmitter& emitter, const std::vector<uint8_t>& bytes) {
    CKyrelStreamMemory stream;
    stream.Open(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), kStreamRead);
    return emitter.LoadEmitterFromStream(stream);
}

// What shows of the particles of every set: the live slots with their place, size and life.
std::vector<float> Picture(LiveEmitter& live) {
    std::vector<float> values;
    CDimensionSystem* sets = live.emitter.GetDimensionSystem();
    // Goes through each type's set in order, so children and their parents both appear and two
    // pictures can be compared value by value.
    for (int type = 0; type < sets->GetCount(); ++type) {
        CDimension& set = *sets->GetDimension(type);
        for (uint32_t slot : live.LiveSlots(type)) {
            const PARTICLE_MAIN& particle = set.main[slot];
            // Six values for each particle. Difference divides by six to name the particle and the
            // value, so a value added here means changing the sixes there too. The slot is among
            // them, so the same particles in other slots count as a difference.
            values.insert(values.end(), {static_cast<float>(type), static_cast<float>(slot), particle.x, particle.y,
                                         particle.size, static_cast<float>(particle.life_left)});
        }
    }
    return values;
}

// Where two pictures part, for a readable failure: "" when they are equal.
std::string Difference(const std::vector<float>& got, const std::vector<float>& expected) {
    // The floats are compared exactly, without a tolerance: a restored emitter has to match to the
    // last bit, not just closely.
    if (got == expected) {
        return "";
    }
    size_t i = 0;
    // Stops at the first unequal value, or at the end of the shorter picture when one is merely
    // the beginning of the other.
    while (i < got.size() && i < expected.size() && got[i] == expected[i]) {
        ++i;
    }
    // When one picture is shorter, the index lies past its end; the text "(end)" stands in for a
    // value that cannot be read.
    const auto at = [i](const std::vector<float>& values) {
        return i < values.size() ? std::to_string(values[i]) : std::string("(end)");
    };
    // Index 13, for example, gives particle 2 and value 1, which is the slot of the third particle
    // in the list. The last number is how many particles were expected.
    return "particle " + std::to_string(i / 6) + " value " + std::to_string(i % 6) + ": " + at(got) + " against " +
           at(expected) + " of " + std::to_string(expected.size() / 6);
}

std::string TemporaryPath(const std::string& name) {
    // The running test's name is part of the file name, which keeps tests from meeting each
    // other's files. GoogleTest has no current test outside a running one, so this may only be
    // called while a test runs.
    return (std::filesystem::temp_directory_path() /
            ("kyrel-state-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + name))
        .string();
}

class EmitterState : public ::testing::Test {
protected:
    // The trail data is a global shared by the tests, so it is set up before each one and no test
    // depends on another having run first.
    void SetUp() override { auximilary_data.InitTrailsData(); }
};

TEST_F(EmitterState, SavingWhatWasRestoredGivesTheSameBytes) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        const EffectBuilder builder = Fountain(kind.change);
        LiveEmitter original(builder);
        ASSERT_TRUE(original.Loaded());
        // 700 ms falls inside the 1000 ms of births, so the state is taken while the emitter is
        // still creating particles.
        original.Run(700.0, 20.0);
        ASSERT_GT(original.LiveCount(), 0);
        const std::vector<uint8_t> saved = SaveState(original.emitter);
        // The ID, then run time, warm-up time, angle and time.
        ASSERT_GT(saved.size(), 32u);
        // The offsets follow from the field sizes: the ID takes bytes 0 to 3, run time starts at
        // 4, warm-up time at 12, the angle, a float, at 20, and time at 24. That ends at byte 32,
        // hence the size check above.
        uint32_t id = 0;
        double time = 0.0;
        std::memcpy(&id, saved.data(), 4);
        // Copied rather than read through a cast pointer, because a double at an arbitrary place
        // in a byte buffer may be misaligned.
        std::memcpy(&time, saved.data() + 24, 8);
        EXPECT_EQ(id, original.emitter.GetEmitterID());
        EXPECT_DOUBLE_EQ(time, original.emitter.time);

        // Built from the same builder, because a state is only accepted by an emitter with the ID
        // it was saved under.
        LiveEmitter restored(builder);
        ASSERT_TRUE(restored.Loaded());
        ASSERT_EQ(LoadState(restored.emitter, saved), kDone);
        // The bytes also cover state that the picture leaves out; the picture in turn checks the
        // live particles without going through the save code.
        EXPECT_EQ(SaveState(restored.emitter), saved);
        EXPECT_EQ(Difference(Picture(restored), Picture(original)), "");
    }
}

TEST_F(EmitterState, ARestoredEmitterWhoseBirthsAreOverGoesOnAsTheOriginal) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        const EffectBuilder builder = Fountain(kind.change);
        LiveEmitter original(builder);
        ASSERT_TRUE(original.Loaded());
        // 1200 ms is past the 1000 ms of births. The 30 frames of 20 ms below lead to 1800 ms,
        // while a particle born at the end of the births lasts until about 2500 ms, so there is
        // something to compare throughout.
        original.Run(1200.0, 20.0);
        const std::vector<uint8_t> saved = SaveState(original.emitter);

        LiveEmitter restored(builder);
        ASSERT_TRUE(restored.Loaded());
        // The restore keeps the modes the emitter had, and the place it is put at.
        restored.emitter.SetEmitterPositionMode(false);
        ASSERT_EQ(LoadState(restored.emitter, saved), kDone);
        EXPECT_FALSE(restored.emitter.GetEmitterPositionMode());
        // Switched back before the frames are stepped, after the line above has shown that the
        // load left the mode alone.
        restored.emitter.SetEmitterPositionMode(true);
        EXPECT_DOUBLE_EQ(restored.emitter.GetUpdatePosition(), original.emitter.GetUpdatePosition());

        for (int frame = 0; frame < 30; ++frame) {
            const bool original_alive = original.emitter.UpdateInterpolation(20.0);
            // Both emitters are stepped in lockstep and must also agree on whether they are still
            // alive. An ASSERT ends the test at the first frame that differs, as the frames after
            // it would only repeat the failure.
            ASSERT_EQ(restored.emitter.UpdateInterpolation(20.0), original_alive) << frame;
            ASSERT_EQ(Difference(Picture(restored), Picture(original)), "") << frame;
        }
        // Two empty pictures are equal too; this makes sure the loop compared real particles up to
        // its last frame.
        EXPECT_GT(original.LiveCount(), 0);
    }
}

TEST_F(EmitterState, AFolderRestoresItsOwnClockAndThenEachChilds) {
    EffectBuilder builder;
    testing::FolderRecord& folder = builder.AddFolder("pair");
    // The children get different durations and IDs of their own, so the two are distinct entries.
    folder.AddTemplate("first", builder.NextId()).Duration(2000);
    folder.AddTemplate("second", builder.NextId()).Duration(3000);
    LiveEmitter original(builder, "pair");
    ASSERT_TRUE(original.Loaded());
    ASSERT_EQ(original.emitter.GetEmitterCount(), 2);
    original.Run(400.0, 20.0);
    const std::vector<uint8_t> saved = SaveState(original.emitter);

    LiveEmitter restored(builder, "pair");
    ASSERT_TRUE(restored.Loaded());
    ASSERT_EQ(LoadState(restored.emitter, saved), kDone);
    EXPECT_DOUBLE_EQ(restored.emitter.time, original.emitter.time);
    for (int i = 0; i < 2; ++i) {
        // The children's clocks are compared one by one, since the folder's own clock could be
        // right while a child's was not.
        EXPECT_DOUBLE_EQ(restored.emitter.GetEmitter(i)->time, original.emitter.GetEmitter(i)->time) << i;
    }
    EXPECT_EQ(SaveState(restored.emitter), saved);
}

// An emitter refused a state starts again with empty sets, and plays as a fresh one.
void ExpectRestartedAndPlaying(LiveEmitter& live, const EffectBuilder& builder) {
    // Nothing may remain of the particles from before the load, nor of those a damaged stream
    // delivered before the fault was found.
    EXPECT_EQ(live.LiveCount(), 0);
    LiveEmitter fresh(builder);
    ASSERT_TRUE(fresh.Loaded());
    live.Run(300.0, 20.0);
    fresh.Run(300.0, 20.0);
    EXPECT_GT(live.LiveCount(), 0);
    // Both have run the same 300 ms, one after a refused load and one newly built. Exact equality
    // means that neither the earlier run nor the refused bytes have any influence left.
    EXPECT_EQ(Difference(Picture(live), Picture(fresh)), "");
}

TEST_F(EmitterState, ForeignCutAndDamagedStatesAreRefused) {
    const EffectBuilder builder = Fountain(WithChildren);
    LiveEmitter original(builder);
    ASSERT_TRUE(original.Loaded());
    original.Run(600.0, 20.0);
    const std::vector<uint8_t> saved = SaveState(original.emitter);

    // Another entry's state is refused by its ID and touches nothing.
    EffectBuilder other = builder;
    // The copy keeps the first entry and gains a second, and the foreign emitter plays that second
    // one, so its ID differs from the saved one.
    other.AddTemplate("elsewhere");
    {
        LiveEmitter foreign(other, "elsewhere");
        ASSERT_TRUE(foreign.Loaded());
        foreign.Run(200.0, 20.0);
        // Counted before the load, because a refusal by ID must come before anything is changed,
        // unlike the later refusals, which restart the emitter.
        const int live_before = foreign.LiveCount();
        ASSERT_GT(live_before, 0);
        EXPECT_EQ(LoadState(foreign.emitter, saved), kFailed);
        EXPECT_EQ(foreign.LiveCount(), live_before);
    }

    // Overwrites a few bytes in a copy of the good state. The length stays the same, so each case
    // built this way is wrong in one field only.
    const auto with = [&](size_t offset, const void* bytes, size_t size) {
        std::vector<uint8_t> changed = saved;
        std::memcpy(changed.data() + offset, bytes, size);
        return changed;
    };
    const double not_a_number = std::nan("");
    const double negative = -5.0;
    const int huge = 0x7FFFFFFF;
    const int below = -1;
    // After the ID (4) and the block's times and angle (28) the first set begins: its capacity is its 35th
    // byte (limit, alive count, remainder, two reserved ints, three walk ints, two switches).
    constexpr size_t kFirstSet = 32;
    // Eight values of four bytes and two switches of one byte make 34, so the capacity starts at
    // byte 66 and the used count follows at 70. A change to the saved layout shifts these offsets,
    // and the cases would then damage other fields.
    constexpr size_t kCapacity = kFirstSet + 34;
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> damaged = {
        {"cut in the ID", {saved.begin(), saved.begin() + 3}},
        {"cut in the block", {saved.begin(), saved.begin() + 20}},
        {"cut in the first set", {saved.begin(), saved.begin() + kFirstSet + 50}},
        {"cut by one byte", {saved.begin(), saved.end() - 1}},
        {"time not a number", with(24, &not_a_number, 8)},
        {"negative run time", with(4, &negative, 8)},
        {"capacity beyond the stream", with(kCapacity, &huge, 4)},
        {"negative capacity", with(kCapacity, &below, 4)},
        {"used count above the capacity", with(kCapacity + 4, &huge, 4)},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        LiveEmitter live(builder);
        ASSERT_TRUE(live.Loaded());
        // Gives the emitter particles of its own first, so the check for empty sets afterwards has
        // something to prove.
        live.Run(200.0, 20.0);
        EXPECT_EQ(LoadState(live.emitter, bytes), kFailed);
        // The stream cut to 3 bytes does not hold a whole ID. The restart is only expected of
        // streams whose ID can be read and matches.
        if (bytes.size() >= 4) {
            ExpectRestartedAndPlaying(live, builder);
        }
    }
}

TEST_F(EmitterState, AFileThatCannotBeWrittenWholeIsAFailureAndGoes) {
    const EffectBuilder builder = Fountain();
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    live.Run(600.0, 20.0);

    // A full disk: the device stays, and so does the emitter.
    EXPECT_EQ(live.emitter.SaveToFile("/dev/full"), kFailed);
    // On Linux each write to /dev/full fails for lack of space. A failed save removes its partial
    // file, as the case below shows, but it must not remove a device.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    EXPECT_GT(live.LiveCount(), 0);
    EXPECT_EQ(live.emitter.SaveToFile("/nonexistent-folder/state.bin"), kFailed);
    EXPECT_EQ(live.emitter.LoadFromFile("/nonexistent-folder/state.bin"), kFailed);

    // A file that may not grow past 64 bytes is cut short and removed.
    const std::string path = TemporaryPath(".bin");
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error instead, and that error is what the save has
    // to notice.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit limit = old_limit;
    // Only the soft limit is lowered. An ordinary process cannot raise its hard limit again, so
    // lowering that one could not be undone.
    limit.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int cut = live.emitter.SaveToFile(path.c_str());
    // The limit goes back before the signal handler and before any check, so that no write of the
    // test program itself can run into it, least of all with the default action in place.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(cut, kFailed);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Whole, it round-trips.
    ASSERT_EQ(live.emitter.SaveToFile(path.c_str()), kDone);
    LiveEmitter restored(builder);
    ASSERT_TRUE(restored.Loaded());
    EXPECT_EQ(restored.emitter.LoadFromFile(path.c_str()), kDone);
    EXPECT_EQ(Difference(Picture(restored), Picture(live)), "");
    std::filesystem::remove(path);
}

TEST_F(EmitterState, TheScalarFieldsRoundTripWithTheNameAsALengthAndItsBytes) {
    LiveEmitter live(Fountain());
    ASSERT_TRUE(live.Loaded());
    live.Run(300.0, 20.0);
    // Writes only the main fields, without the ID, times and particle sets of a full state. It
    // serves both emitters, so their bytes can be compared directly.
    const auto fields_of = [](CKyrelEmitter& emitter) {
        CKyrelStreamMemory stream;
        stream.Open(nullptr, 0, kStreamWrite);
        emitter.SaveToStreamMainFields(stream);
        return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
    };
    const std::vector<uint8_t> saved = fields_of(live.emitter);
    // Before the name: 2 bools, a float, 4 doubles, a float, an int, 2 bools, 3 bytes, 2 words, a bool, 2 words,
    // 3 ints, a word, a float, 3 bytes, a float, 4 doubles, 2 ints, a bool and the addend.
    constexpr size_t kName = 2 + 4 + 32 + 4 + 4 + 2 + 3 + 8 + 1 + 8 + 12 + 4 + 4 + 3 + 4 + 32 + 8 + 1 + 4;
    const std::string name = live.emitter.name.c_str();
    ASSERT_FALSE(name.empty());
    // The field sizes add up to 140, so the length of the name is at byte 140 and its characters
    // start at 144. The comparison is strict because more fields follow the name.
    ASSERT_GT(saved.size(), kName + 4 + name.size());
    int32_t length = 0;
    std::memcpy(&length, saved.data() + kName, 4);
    EXPECT_EQ(length, static_cast<int32_t>(name.size()));
    EXPECT_EQ(std::string(saved.begin() + kName + 4, saved.begin() + kName + 4 + length), name);

    // This emitter has not been run, so the time it shows at the end can only have come from the
    // stream.
    LiveEmitter other(Fountain());
    ASSERT_TRUE(other.Loaded());
    CKyrelStreamMemory stream;
    stream.Open(reinterpret_cast<const char*>(saved.data()), static_cast<uint32_t>(saved.size()), kStreamRead);
    other.emitter.LoadFromStreamMainFields(stream);
    EXPECT_FALSE(stream.IsDamaged());
    // Ending exactly at the last byte shows that loading reads as much as saving wrote; a field
    // missing on either side would leave the position short or damage the stream.
    EXPECT_EQ(stream.GetPosition(), saved.size());
    EXPECT_EQ(fields_of(other.emitter), saved);
    EXPECT_DOUBLE_EQ(other.emitter.time, live.emitter.time);
}

// Interval 1 at 30 per cent of one second: 300 ms.
EffectBuilder LateStart(bool interpolation) {
    return Fountain([interpolation](TemplateRecord& t) {
        t.interval_1 = 30.0f;
        t.interval_2 = 80.0f;
        // Replaces the false that Fountain sets, which works because the change is applied last.
        t.interpolation = interpolation;
    });
}

TEST_F(EmitterState, ACachedWarmUpEqualsAComputedOne) {
    for (const bool interpolation : {false, true}) {
        SCOPED_TRACE(interpolation ? "interpolation mode" : "plain");
        const EffectBuilder builder = LateStart(interpolation);

        // Into an empty stream: the warm-up runs and writes the state it reached.
        CKyrelStreamMemory cache;
        cache.Open(nullptr, 0, kStreamWrite);
        LiveEmitter computed(builder);
        ASSERT_TRUE(computed.Loaded());
        // The stream is open but has no content, and that makes this call compute the warm-up
        // rather than read it.
        ASSERT_EQ(computed.emitter.EmitterToInterval1(4.0f, nullptr, &cache), kDone);
        EXPECT_DOUBLE_EQ(computed.emitter.time, 300.0);
        EXPECT_DOUBLE_EQ(computed.emitter.warm_up_time, 300.0);
        EXPECT_FLOAT_EQ(computed.emitter.GetParticleSystem()->update_speed, 1.0f) << "the speed is put back";
        EXPECT_GT(computed.LiveCount(), 0);
        ASSERT_GT(cache.GetLength(), 0u);

        // From the same, now filled, stream: the state is read back, and nothing is run.
        LiveEmitter cached(builder);
        ASSERT_TRUE(cached.Loaded());
        ASSERT_EQ(cached.emitter.EmitterToInterval1(4.0f, nullptr, &cache), kDone);
        // The test opened this stream for writing, so finding it in read mode shows that the call
        // switched it over and took the state from it.
        EXPECT_EQ(cache.GetMode(), kStreamRead);
        EXPECT_EQ(SaveState(cached.emitter), SaveState(computed.emitter));
        EXPECT_EQ(Difference(Picture(cached), Picture(computed)), "");

        // A file works the same way; a second warm-up takes the file the first one wrote.
        const std::string path = TemporaryPath(interpolation ? "-i.bin" : ".bin");
        // A file left by an earlier run would be taken as the cache, and the first warm-up would
        // then not be computed at all.
        std::filesystem::remove(path);
        LiveEmitter first(builder);
        ASSERT_TRUE(first.Loaded());
        ASSERT_EQ(first.emitter.EmitterToInterval1(4.0f, path.c_str(), nullptr), kDone);
        ASSERT_TRUE(std::filesystem::exists(path));
        LiveEmitter second(builder);
        ASSERT_TRUE(second.Loaded());
        ASSERT_EQ(second.emitter.EmitterToInterval1(4.0f, path.c_str(), nullptr), kDone);
        EXPECT_EQ(SaveState(second.emitter), SaveState(first.emitter));
        // Compared with the stream's result as well, so the two kinds of cache must lead to the
        // same state.
        EXPECT_EQ(SaveState(second.emitter), SaveState(computed.emitter));
        std::filesystem::remove(path);
    }
}

TEST_F(EmitterState, AFolderWarmsUpToItsFirstChildAndAttachedEntriesToTheirLast) {
    for (const bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "attached" : "side by side");
        EffectBuilder builder;
        testing::FolderRecord& folder = builder.AddFolder("pair");
        folder.second_flag = attached;
        // With a duration of 1000 ms, the starts of 30 and 60 per cent put interval 1 at 300 ms
        // for the early child and 600 ms for the late one.
        for (const float start : {30.0f, 60.0f}) {
            TemplateRecord& t = folder.AddTemplate(start < 50.0f ? "early" : "late", builder.NextId());
            t.Duration(1000);
            t.interval_1 = start;
            t.interpolation = false;
        }
        LiveEmitter live(builder, "pair");
        ASSERT_TRUE(live.Loaded());
        ASSERT_EQ(live.emitter.GetEmitterCount(), 2);
        ASSERT_EQ(live.emitter.EmitterToInterval1(2.0f, nullptr, nullptr), kDone);
        CKyrelEmitter& early = *live.emitter.GetEmitter(0);
        CKyrelEmitter& late = *live.emitter.GetEmitter(1);
        ASSERT_GT(early.GetInterval1(), 0.0);
        // Holds in both modes. With attached entries the run goes on until the late child arrives,
        // yet the early one must stand exactly at its own interval 1 and not run past it.
        EXPECT_DOUBLE_EQ(early.time, early.GetInterval1());
        if (attached) {
            EXPECT_DOUBLE_EQ(late.time, late.GetInterval1());
        } else {
            // Side by side, the run stops when the early child arrives at 300 ms, which leaves the
            // late one under way, short of its 600 ms.
            EXPECT_LT(late.time, late.GetInterval1());
            EXPECT_GT(late.time, 0.0);
        }
        // Each child records the time it reached itself, whether or not that is its interval 1.
        EXPECT_DOUBLE_EQ(early.warm_up_time, early.time);
        EXPECT_DOUBLE_EQ(late.warm_up_time, late.time);
    }
}

// Side by side, the run ends with the first child to arrive, so a child without speed does not stop it; attached
// entries wait for every child, and would wait for that one for ever.
TEST_F(EmitterState, AFolderChildWithoutSpeedOnlyStopsAttachedEntries) {
    for (const bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "attached" : "side by side");
        EffectBuilder builder;
        testing::FolderRecord& folder = builder.AddFolder("pair");
        folder.second_flag = attached;
        for (const float speed : {0.0f, 1.0f}) {
            TemplateRecord& t = folder.AddTemplate(speed == 0.0f ? "still" : "moving", builder.NextId());
            t.Duration(1000);
            t.interval_1 = 40.0f;
            t.interpolation = false;
            t.update_speed = speed;
        }
        LiveEmitter live(builder, "pair");
        ASSERT_TRUE(live.Loaded());
        ASSERT_EQ(live.emitter.GetEmitterCount(), 2);
        CKyrelEmitter& still = *live.emitter.GetEmitter(0);
        CKyrelEmitter& moving = *live.emitter.GetEmitter(1);
        const int result = live.emitter.EmitterToInterval1(2.0f, nullptr, nullptr);
        // Checked before the two modes part, because the speed has to be restored after a failed
        // warm-up as well as after a successful one.
        EXPECT_FLOAT_EQ(moving.GetParticleSystem()->update_speed, 1.0f);
        if (attached) {
            EXPECT_EQ(result, kFailed);
            continue;
        }
        ASSERT_EQ(result, kDone);
        // 40 per cent of 1000 ms. The child with speed 0 has the same interval 1 but stays at 0.
        EXPECT_DOUBLE_EQ(moving.time, 400.0);
        EXPECT_DOUBLE_EQ(moving.warm_up_time, 400.0);
        EXPECT_DOUBLE_EQ(still.time, 0.0);
    }
}

TEST_F(EmitterState, AWarmUpWithNothingToRunOnlyRestarts) {
    const EffectBuilder builder = Fountain();
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    live.Run(300.0, 20.0);
    // Fountain sets no interval 1, so there is no way to go; the call below still restarts the
    // emitter and drops the particles of the 300 ms run.
    EXPECT_TRUE(live.emitter.IsInterval1On0());
    const std::string path = TemporaryPath(".bin");
    std::filesystem::remove(path);
    EXPECT_EQ(live.emitter.EmitterToInterval1(2.0f, path.c_str(), nullptr), kDone);
    // With no warm-up computed there is no state worth caching, so the path must stay unused.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(live.LiveCount(), 0);
    EXPECT_DOUBLE_EQ(live.emitter.time, 0.0);
    EXPECT_TRUE(live.emitter.IsRestart());
}

TEST_F(EmitterState, AWarmUpThatCannotGetThereEnds) {
    const std::vector<std::pair<const char*, std::function<void(TemplateRecord&)>>> cases = {
        {"no speed", [](TemplateRecord& t) { t.update_speed = 0.0f; }},
        {"held before interval 1",
         [](TemplateRecord& t) {
             // 5 per cent of 1000 ms puts interval 2 at 50 ms, ahead of interval 1 at 300 ms. The
             // clock is held there, or in the next case sent back to the start, and never gets to
             // 300 ms; the warm-up has to notice this and give up rather than run for ever.
             t.interval_2 = 5.0f;
             t.Loop(2);
         }},
        {"starting again before interval 1",
         [](TemplateRecord& t) {
             t.interval_2 = 5.0f;
             t.Loop(0);
         }},
    };
    for (const bool interpolation : {false, true}) {
        for (const auto& [name, change] : cases) {
            SCOPED_TRACE(std::string(name) + (interpolation ? ", interpolation mode" : ""));
            EffectBuilder builder = LateStart(interpolation);
            change(builder.Template(0));
            LiveEmitter live(builder);
            ASSERT_TRUE(live.Loaded());
            // Remembered instead of assumed to be 1, because in the first case the emitter's own
            // speed is 0 and that is what must come back.
            const float speed = live.emitter.GetParticleSystem()->update_speed;
            const std::string path = TemporaryPath(".bin");
            std::filesystem::remove(path);
            EXPECT_EQ(live.emitter.EmitterToInterval1(1.5f, path.c_str(), nullptr), kFailed);
            EXPECT_FALSE(std::filesystem::exists(path)) << "no cache of a warm-up that did not arrive";
            EXPECT_FLOAT_EQ(live.emitter.GetParticleSystem()->update_speed, speed);
        }
    }
}

TEST_F(EmitterState, AWarmUpRefusesTheCacheOfAnotherEmitter) {
    const std::string path = TemporaryPath(".bin");
    EffectBuilder other = LateStart(false);
    other.AddTemplate("elsewhere").interval_1 = 30.0f;
    LiveEmitter foreign(other, "elsewhere");
    ASSERT_TRUE(foreign.Loaded());
    ASSERT_EQ(foreign.emitter.EmitterToInterval1(2.0f, path.c_str(), nullptr), kDone);

    // Plays the first entry of the same effect, so the cache written for "elsewhere" carries
    // another ID.
    LiveEmitter live(LateStart(false));
    ASSERT_TRUE(live.Loaded());
    // A cache that does not fit is a failure and not the same as having none: the call neither
    // falls back to computing the warm-up nor moves the clock.
    EXPECT_EQ(live.emitter.EmitterToInterval1(2.0f, path.c_str(), nullptr), kFailed);
    EXPECT_DOUBLE_EQ(live.emitter.time, 0.0) << "no warm-up runs";
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace Quenvaro
