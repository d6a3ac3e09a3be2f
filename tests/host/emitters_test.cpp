// Emitters as a host sees them: handles and folders, updates, settings, the particle-type lock and walk, and
// particles named by descriptor.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "support/effect_builder.h"

namespace {

using Quenvaro::testing::EffectBuilder;
using Quenvaro::testing::TemplateRecord;

// Drives emitters through the C interface as a host would, and checks results, handles and
// read-back values. The fixture builds one effect in memory, opens it and gives each test the file
// handle; tests load emitters from it, advance them with timed updates and look at particles
// through the type lock or by packed descriptor. Handles, axes and the lock are state shared by
// the whole library, so setup and teardown reset them, and handle numbers such as 9 hold only
// after a fresh start. The last two tests stand outside the fixture because they need effects of
// their own, and they do the same cleanup themselves.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Both values are fed to setters that must refuse them. NaN compares false with every bound, so a
// plain "too low or too high" test would let it through.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// slot << 16 | type << 11 | emitter handle.
uint32_t Descriptor(int emitter, int type, int slot) {
    // The handle takes bits 0 to 10, the type bits 11 to 15 and the slot the upper 16. Emitter 9,
    // type 0, slot 3 gives 3 * 65536 + 9 = 196617. Nothing is masked, so an emitter above 2047 or
    // a type above 31 would spill into the next field, and a negative argument would set the high
    // bits.
    return static_cast<uint32_t>(slot) << 16 | static_cast<uint32_t>(type) << 11 | static_cast<uint32_t>(emitter);
}

/// An effect with the fountain at the root, a folder "group" of three fountains and a 3D fountain "deep",
/// opened from memory.
class HostEmitters : public ::testing::Test {
protected:
    // Resets the library before building, because the tests count on the first handle being 9 and
    // on plain axes. The ASSERT on the file handle stops a test whose effect did not open.
    void SetUp() override {
        Kyrel_DestroyAll();
        ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_pXpYpZ), KYREL_RESULT_SUCCESS);
        auto& group = builder_.AddFolder("group");
        for (const char* name : {"first", "second", "third"}) {
            // The assignment replaces the whole new record, which is why the name is given both to
            // the folder entry and to the fountain put into it.
            group.AddTemplate(name, builder_.NextId()) = TemplateRecord::Fountain(builder_.NextId(), name);
        }
        builder_.AddTemplate("deep") = TemplateRecord::Fountain(builder_.NextId(), "deep");
        builder_.Template("//deep").Is3d();
        bytes_ = builder_.Build();
        // The call gets a bare pointer without a length, so the buffer is a member that stays in
        // place as long as the test runs.
        file_ = Kyrel_OpenFileInMemory(bytes_.data());
        ASSERT_GE(file_, 1);
    }
    // Releases the lock first, since a test may end holding it, either by plan or after a failed
    // ASSERT. The result is ignored because usually there is no lock left to release. The axes are
    // put back because they would otherwise carry over into the next test.
    void TearDown() override {
        Kyrel_UnlockParticlesType();
        Kyrel_DestroyAll();
        Kyrel_SetAxis(KYREL_AXIS_pXpYpZ);
    }

    // Each call makes a new emitter from the same entry and takes the next handle off the stack; 0
    // means the load failed.
    int LoadFountain() { return Kyrel_LoadEmitter(file_, "fountain"); }

    /// Runs an emitter for `ticks` updates of 33 ms.
    static void Run(int emitter, int ticks) {
        for (int i = 0; i < ticks; ++i) {
            Kyrel_Update(emitter, 33.0);
        }
    }

    /// The particles of type 0 as the host's walk gives them.
    static std::vector<KYREL_PARTICLE> Walk(int emitter) {
        std::vector<KYREL_PARTICLE> particles;
        EXPECT_EQ(Kyrel_LockParticlesType(emitter, 0), KYREL_RESULT_SUCCESS);
        KYREL_PARTICLE particle{};
        while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
            particles.push_back(particle);
        }
        EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
        return particles;
    }

    /// The first slot of type 0 whose particle can be read by descriptor; -1 when none.
    static int FirstLiveSlot(int emitter) {
        for (int slot = 0; slot < 64; ++slot) {
            if (Kyrel_ParticleGetProperty(Descriptor(emitter, 0, slot), KYREL_PROPERTY_VISIBILITY) != 0.0f) {
                return slot;
            }
        }
        return -1;
    }

    EffectBuilder builder_;
    // Kept after the file is opened because tests also open the same bytes a second time.
    std::vector<uint8_t> bytes_;
    int file_ = 0;
};

// Pins the exact order in which handles are given out and returned. Any change to the stack's
// first contents, its growth or the order of release shows up here as a different number.
TEST_F(HostEmitters, HandlesComeFromAStackAndFoldersRegisterTheirChildren) {
    const int fountain = LoadFountain();
    // The folder takes its own handle, 8, before its children take 7, 6 and 5 in the order they
    // were added.
    const int folder = Kyrel_LoadEmitter(file_, "group");
    EXPECT_EQ(fountain, 9);
    EXPECT_EQ(folder, 8);

    EXPECT_TRUE(Kyrel_IsFolder(folder));
    EXPECT_FALSE(Kyrel_IsFolder(fountain));
    EXPECT_EQ(Kyrel_GetEmitterCount(folder), 3);
    EXPECT_EQ(Kyrel_GetEmitter(folder, 0), 7);
    EXPECT_EQ(Kyrel_GetEmitter(folder, 1), 6);
    EXPECT_EQ(Kyrel_GetEmitter(folder, 2), 5);
    // An index past the end or below zero gives 0, which is not a valid handle.
    EXPECT_EQ(Kyrel_GetEmitter(folder, 3), 0);
    EXPECT_EQ(Kyrel_GetEmitter(folder, -1), 0);
    // A single emitter counts as its own one leaf, so a host can loop over count and index without
    // asking first whether it holds a folder.
    EXPECT_EQ(Kyrel_GetEmitterCount(fountain), 1);
    EXPECT_EQ(Kyrel_GetEmitter(fountain, 0), fountain);
    EXPECT_EQ(Kyrel_GetEmitter(fountain, 1), 0);
    EXPECT_STREQ(Kyrel_GetEmitterName(folder), "group");
    EXPECT_STREQ(Kyrel_GetEmitterName(7), "first");
    EXPECT_STREQ(Kyrel_GetEmitterName(fountain), "fountain");

    // A child lives and dies with its folder.
    EXPECT_EQ(Kyrel_UnloadEmitter(6), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_DuplicateEmitter(6), 0);
    EXPECT_EQ(Kyrel_GetEmitterCount(folder), 3);
    EXPECT_EQ(Kyrel_UnloadEmitter(folder), KYREL_RESULT_SUCCESS);
    // Child 7 went with its folder, so its handle now answers as a bad one does.
    EXPECT_EQ(Kyrel_GetEmitterCount(7), 0);
    EXPECT_EQ(Kyrel_UnloadEmitter(folder), KYREL_RESULT_ERROR);
    // Children were released first and the folder last, so the folder's handle comes back first.
    EXPECT_EQ(LoadFountain(), 8);
    // The release pushed 7, 6, 5 and then 8, so after 8 the children's handles come off in
    // reverse: 5, 6, 7.
    EXPECT_EQ(LoadFountain(), 5);
    EXPECT_EQ(LoadFountain(), 6);
    EXPECT_EQ(LoadFountain(), 7);
    // Handles 4 to 1 are what remains of the first nine. Once those run out the stack grows in
    // batches, and each batch is handed out from its highest number: 11 and 10, then 14 and on to
    // 13 for the duplicate below.
    for (int expected : {4, 3, 2, 1, 11, 10, 14}) {
        EXPECT_EQ(LoadFountain(), expected);
    }
    const int copy = Kyrel_DuplicateEmitter(fountain);
    EXPECT_EQ(copy, 13);
    // A missing entry and an unknown file both give 0, and neither may use up a handle or disturb
    // the emitters already loaded.
    EXPECT_EQ(Kyrel_LoadEmitter(file_, "no such entry"), 0);
    EXPECT_EQ(Kyrel_LoadEmitter(file_ + 1, "fountain"), 0);

    // Teardown starts the handles again and leaves old ones bad.
    Kyrel_DestroyAll();
    EXPECT_FALSE(Kyrel_Update(fountain, 33.0));
    EXPECT_EQ(Kyrel_GetEmitterCount(fountain), 0);
    const int file = Kyrel_OpenFileInMemory(bytes_.data());
    // Getting 9 again shows that the stack was rebuilt in its first order, not just refilled with
    // the released handles.
    EXPECT_EQ(Kyrel_LoadEmitter(file, "fountain"), 9);
}

// Fixes what each getter answers when there is no emitter to ask, since hosts may use these values
// without checking a result first.
TEST_F(HostEmitters, BadHandlesAnswerTheirNeutralValues) {
    const int fountain = LoadFountain();
    ASSERT_EQ(fountain, 9);
    // The records start out nonzero so that the zeros expected below prove the getters cleared
    // them in spite of the error.
    KYREL_POSITION position{1, 2, 3};
    KYREL_QUATERNION direction{1, 2, 3, 4};
    // With 9 as the one loaded emitter, 8 is a handle still waiting on the stack, 10 lies just
    // past the first nine, and the others are zero, negative or far out of range.
    for (int bad : {0, -1, 8, 10, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Kyrel_Update(bad, 33.0));
        EXPECT_EQ(Kyrel_Stop(bad), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_UnloadEmitter(bad), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_DuplicateEmitter(bad), 0);
        EXPECT_EQ(Kyrel_GetLoopMode(bad), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetEmitterMode(bad), KYREL_RESULT_ERROR);
        // The tint is returned unsigned, so the error code has to be cast the same way before the
        // two can be compared.
        EXPECT_EQ(Kyrel_GetTint(bad), static_cast<uint32_t>(KYREL_RESULT_ERROR));
        EXPECT_EQ(Kyrel_GetData(bad), 0);
        EXPECT_EQ(Kyrel_GetParticlesTypeCount(bad), 0);
        // Scale and diagram factor answer 1, the value that changes nothing when multiplied in,
        // where counts and durations answer 0.
        EXPECT_EQ(Kyrel_GetScale(bad), 1.0f);
        EXPECT_EQ(Kyrel_GetDiagramFactor(bad, 0, 0), 1.0f);
        EXPECT_EQ(Kyrel_GetDuration(bad), 0.0);
        // These two answer true for a bad handle, so neither can serve as a test of whether a
        // handle is valid.
        EXPECT_TRUE(Kyrel_Is3d(bad));
        EXPECT_TRUE(Kyrel_GetEmitterPositionMode(bad));
        EXPECT_FALSE(Kyrel_IsFolder(bad));
        EXPECT_EQ(Kyrel_GetEmitterName(bad), nullptr);
        EXPECT_EQ(Kyrel_SetLoopMode(bad, 1), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetEmitterPosition(bad, &position), KYREL_RESULT_ERROR);
        EXPECT_EQ(position.x, 0.0f);
        EXPECT_EQ(Kyrel_GetEmitterDirection(bad, &direction), KYREL_RESULT_ERROR);
        EXPECT_EQ(direction.w, 0.0f);
        EXPECT_EQ(Kyrel_LockParticlesType(bad, 0), KYREL_RESULT_ERROR);
    }
}

// Follows the lock through each way it can be refused, used up, interrupted and released. The
// steps depend on each other: every block starts from the lock state the one before it left.
TEST_F(HostEmitters, TheLockIsOneAndAlwaysReleases) {
    const int fountain = LoadFountain();
    const int folder = Kyrel_LoadEmitter(file_, "group");
    Run(fountain, 30);
    KYREL_PARTICLE particle{};
    KYREL_ORIENTATION orientation{};

    // Without a lock every lock-bound call refuses.
    EXPECT_EQ(Kyrel_GetNextParticle(&particle), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetParticlesTypeMode(), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetOrientation(&orientation), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetPathLength(), KYREL_RESULT_ERROR);

    // The fountain has the single type 0, so 1 and -1 miss on either side. A refused lock must
    // leave nothing locked, or the next call would fail.
    EXPECT_EQ(Kyrel_LockParticlesType(fountain, 1), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_LockParticlesType(fountain, -1), KYREL_RESULT_ERROR);
    ASSERT_EQ(Kyrel_LockParticlesType(fountain, 0), KYREL_RESULT_SUCCESS);
    // The lock is not counted: the same type cannot be locked twice, and another emitter is
    // refused as well while it is held.
    EXPECT_EQ(Kyrel_LockParticlesType(fountain, 0), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_LockParticlesType(folder, 0), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetParticlesTypeMode(), 0);
    int walked = 0;
    while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
        ++walked;
    }
    EXPECT_GT(walked, 0);
    // A finished walk stays finished. Reading on does not start again from the first particle,
    // even though the lock is still held.
    EXPECT_EQ(Kyrel_GetNextParticle(&particle), KYREL_RESULT_ERROR);

    // An update ends the walk but not the host's lock, which still releases.
    Kyrel_Update(fountain, 33.0);
    EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
    // The lock was released exactly once, so a second release is an error.
    EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_ERROR);

    // A folder locks its first child; unloading the locked emitter frees the lock.
    ASSERT_EQ(Kyrel_LockParticlesType(folder, 0), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_UnloadEmitter(folder), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetNextParticle(&particle), KYREL_RESULT_ERROR);
    // This lock succeeds without an unlock before it, which shows that the unload really gave the
    // lock up.
    EXPECT_EQ(Kyrel_LockParticlesType(fountain, 0), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
}

// Loading alone creates no particles. The lock still succeeds, and the first read ends the walk.
TEST_F(HostEmitters, AnEmptyWalkEndsAtOnce) {
    const int fountain = LoadFountain();
    EXPECT_TRUE(Walk(fountain).empty());
}

// The orientation calls take no emitter handle and act on the locked type, so the lock is held
// throughout and left for the teardown to release.
TEST_F(HostEmitters, OrientationModesFollowTheHostsAxes) {
    const int fountain = LoadFountain();
    ASSERT_EQ(Kyrel_LockParticlesType(fountain, 0), KYREL_RESULT_SUCCESS);
    KYREL_ORIENTATION orientation{0, 0, 0, 0};
    ASSERT_EQ(Kyrel_SetOrientation(&orientation), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_GetOrientation(&orientation), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(orientation.mode, 0);

    // With x and y swapped, the type bound to x is bound to the host's y, and the reverse.
    ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_pYpXpZ), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_GetOrientation(&orientation), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(orientation.mode, 1);
    // Modes 5 and 6 form a second pair that trades places when x and y do: 6 set under swapped
    // axes reads back as 5 under plain ones.
    orientation = {6, 0, 0, 0};
    ASSERT_EQ(Kyrel_SetOrientation(&orientation), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_pXpYpZ), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_GetOrientation(&orientation), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(orientation.mode, 5);

    // A vector mode keeps its vector, in the host's axes.
    ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_nZnYnX), KYREL_RESULT_SUCCESS);
    // These axes reverse the order and flip the signs, so (0, 0.6, 0.8) corresponds to (-0.8,
    // -0.6, 0) inside. The round trip holds only if setting and getting both convert, in opposite
    // directions.
    orientation = {3, 0.0f, 0.6f, 0.8f};
    ASSERT_EQ(Kyrel_SetOrientation(&orientation), KYREL_RESULT_SUCCESS);
    // A separate zeroed record makes sure that the values come from the call and are not left over
    // from the input.
    KYREL_ORIENTATION read{};
    ASSERT_EQ(Kyrel_GetOrientation(&read), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(read.mode, 3);
    EXPECT_NEAR(read.x, 0.0f, 1e-6f);
    EXPECT_NEAR(read.y, 0.6f, 1e-6f);
    EXPECT_NEAR(read.z, 0.8f, 1e-6f);

    for (int refused : {9, 10, -1}) {
        orientation = {refused, 0, 0, 0};
        EXPECT_EQ(Kyrel_SetOrientation(&orientation), KYREL_RESULT_ERROR) << refused;
    }
    // The fountain's spray follows no path.
    KYREL_KEY keys[2]{};
    // The lock is still held at this point, so these errors come from the type having no path and
    // not from a missing lock.
    EXPECT_EQ(Kyrel_GetPathLength(), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetPath(keys), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_SetPath(2, keys), KYREL_RESULT_ERROR);
}

// For each setting a good value goes in first and bad ones follow; the read afterwards shows that
// a refused call left the good value alone.
TEST_F(HostEmitters, SettingsRefuseWhatWouldSpoilTheEmitter) {
    const int fountain = LoadFountain();
    ASSERT_EQ(Kyrel_SetScale(fountain, 2.0f), KYREL_RESULT_SUCCESS);
    for (float bad : {0.0f, -1.0f, kNaN, kInfinity}) {
        EXPECT_EQ(Kyrel_SetScale(fountain, bad), KYREL_RESULT_ERROR) << bad;
    }
    EXPECT_EQ(Kyrel_GetScale(fountain), 2.0f);

    // A quarter turn about z: the sine and cosine of the 45 degree half angle are both sqrt(0.5).
    KYREL_QUATERNION turned{0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)};
    ASSERT_EQ(Kyrel_SetEmitterDirection(fountain, &turned), KYREL_RESULT_SUCCESS);
    // A quaternion of zero length has no direction and cannot be normalized, and one non-finite
    // component would spread into every position turned by it.
    const KYREL_QUATERNION bad_directions[] = {{0, 0, 0, 0}, {kNaN, 0, 0, 1}, {0, kInfinity, 0, 1}};
    for (const KYREL_QUATERNION& bad : bad_directions) {
        EXPECT_EQ(Kyrel_SetEmitterDirection(fountain, &bad), KYREL_RESULT_ERROR);
    }
    KYREL_QUATERNION direction{};
    ASSERT_EQ(Kyrel_GetEmitterDirection(fountain, &direction), KYREL_RESULT_SUCCESS);
    EXPECT_NEAR(direction.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(direction.w, std::sqrt(0.5f), 1e-6f);

    // A 3D emitter sorts by none, or by distance in one of two ways.
    for (int mode = -1; mode <= 5; ++mode) {
        const bool allowed = mode == 0 || mode == 3 || mode == 4;
        EXPECT_EQ(Kyrel_SetSortingMode(fountain, mode), allowed ? KYREL_RESULT_SUCCESS : KYREL_RESULT_ERROR) << mode;
    }
    // Mode 4 was the last one accepted; the refused 5 after it must not have replaced it.
    EXPECT_EQ(Kyrel_GetSortingMode(fountain), 4);

    EXPECT_EQ(Kyrel_SetInterval2(fountain, -0.5), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_SetInterval2(fountain, std::nan("")), KYREL_RESULT_ERROR);
    // The emitter lasts 10000 ms, so an interval end at 20000 lies beyond it.
    EXPECT_EQ(Kyrel_SetInterval2(fountain, 20000.0), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_SetInterval2(fountain, 6000.0), KYREL_RESULT_SUCCESS);
    EXPECT_DOUBLE_EQ(Kyrel_GetInterval2(fountain), 6000.0);
    // 7000 is within the duration, so the refusal comes from the interval end set to 6000 just
    // above. The start may not pass the end, which makes the order of these calls matter.
    EXPECT_EQ(Kyrel_SetInterval1(fountain, 7000.0), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_SetInterval1(fountain, 2000.0), KYREL_RESULT_SUCCESS);
    EXPECT_DOUBLE_EQ(Kyrel_GetInterval1(fountain), 2000.0);
    EXPECT_TRUE(Kyrel_IsInterval1(fountain));
}

// A setting made on a folder is checked against all its children before it is written to one of
// them.
TEST_F(HostEmitters, FolderSettingsReachEveryChildOrNone) {
    const int folder = Kyrel_LoadEmitter(file_, "group");
    const int last = Kyrel_GetEmitter(folder, 2);
    // The last child gets the tighter limit on purpose. A setter that wrote child by child would
    // already have changed the first two when the third refused 5000, and the zeros below would
    // catch it.
    ASSERT_EQ(Kyrel_SetInterval2(last, 4000.0), KYREL_RESULT_SUCCESS);
    // Above the last child's interval end: no child changes.
    EXPECT_EQ(Kyrel_SetInterval1(folder, 5000.0), KYREL_RESULT_ERROR);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(Kyrel_GetInterval1(Kyrel_GetEmitter(folder, i)), 0.0);
    }
    // 3000 lies below the last child's end of 4000, so now the whole folder accepts it.
    EXPECT_EQ(Kyrel_SetInterval1(folder, 3000.0), KYREL_RESULT_SUCCESS);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(Kyrel_GetInterval1(Kyrel_GetEmitter(folder, i)), 3000.0);
    }

    ASSERT_EQ(Kyrel_SetLoopMode(folder, 2), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_SetTint(folder, 0x123456), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_SetTintStrength(folder, 40.0f), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_SetData(folder, 77), KYREL_RESULT_SUCCESS);
    for (int i = 0; i < 3; ++i) {
        const int child = Kyrel_GetEmitter(folder, i);
        EXPECT_EQ(Kyrel_GetLoopMode(child), 2);
        EXPECT_EQ(Kyrel_GetTint(child), 0x123456u);
        EXPECT_EQ(Kyrel_GetTintStrength(child), 40.0f);
        EXPECT_EQ(Kyrel_GetData(child), 77);
    }

    // The limiter is the emitter's own: a child is refused, and the host's record is left as it was.
    KYREL_LIMITER limiter{KYREL_LIMITER_SPHERE, {1, 2, 3}, {4, 5, 6}, 7};
    EXPECT_EQ(Kyrel_SetLimiter(last, &limiter), KYREL_RESULT_ERROR);
    // Swapping x and y forces a conversion of the limiter. If the library converted the host's
    // record in place, its x would no longer be 1.
    ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_pYnXpZ), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_SetLimiter(folder, &limiter), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(limiter.position.x, 1.0f);
    KYREL_LIMITER read{};
    ASSERT_EQ(Kyrel_GetLimiter(folder, &read), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(read.type, KYREL_LIMITER_SPHERE);
    EXPECT_EQ(read.position.x, 1.0f);
    EXPECT_EQ(read.position.y, 2.0f);
    EXPECT_EQ(read.position.z, 3.0f);
    EXPECT_EQ(read.radius, 7.0f);
}

// Covers reading and writing single particles outside a walk. No lock is taken: the descriptor
// alone finds the particle.
TEST_F(HostEmitters, ParticlesByDescriptor) {
    const int fountain = LoadFountain();
    // A fresh emitter's slots never held a particle: they name none.
    EXPECT_EQ(Kyrel_ParticleGetProperty(Descriptor(fountain, 0, 0), KYREL_PROPERTY_VISIBILITY), 0.0f);
    Run(fountain, 30);
    const int slot = FirstLiveSlot(fountain);
    ASSERT_GE(slot, 0);
    const uint32_t particle = Descriptor(fountain, 0, slot);
    // Four ways to name nothing: handle 0, a type the fountain lacks, the highest slot a
    // descriptor can hold, and an emitter that was not loaded. The position starts at 9 so that
    // the expected 0 proves it was written.
    for (uint32_t none : {0u, Descriptor(fountain, 1, slot), Descriptor(fountain, 0, 65535), Descriptor(3, 0, slot)}) {
        SCOPED_TRACE(none);
        KYREL_POSITION position{9, 9, 9};
        Kyrel_ParticleGetPosition(none, &position);
        EXPECT_EQ(position.x, 0.0f);
        EXPECT_EQ(Kyrel_ParticleGetData(none), nullptr);
        EXPECT_EQ(Kyrel_ParticleGetProperty(none, KYREL_PROPERTY_SIZE), 0.0f);
        EXPECT_EQ(Kyrel_ParticleGetRadius(none), 0.0f);
        // Setting returns nothing to check; the point is that writing through such a descriptor is
        // ignored.
        Kyrel_ParticleSetProperty(none, KYREL_PROPERTY_SIZE, 5.0f);
    }

    int host_value = 0;
    // A particle starts with no host data, and afterwards the very pointer that was set comes
    // back, compared by address.
    EXPECT_EQ(Kyrel_ParticleGetData(particle), nullptr);
    Kyrel_ParticleSetData(particle, &host_value);
    EXPECT_EQ(Kyrel_ParticleGetData(particle), &host_value);

    // What is set reads back, however the property is kept.
    const int ids[] = {KYREL_PROPERTY_ANGLE, KYREL_PROPERTY_SIZE, KYREL_PROPERTY_WEIGHT, KYREL_PROPERTY_SPIN,
                       KYREL_PROPERTY_VISIBILITY};
    const float values[] = {33.0f, 4.5f, 2.0f, 1.5f, 60.0f};
    Kyrel_ParticleSetProperties(particle, 5, ids, values);
    float read[5] = {};
    Kyrel_ParticleGetProperties(particle, 5, ids, read);
    for (int i = 0; i < 5; ++i) {
        // The tolerance scales with the value, about 0.0033 for the angle of 33, because a
        // property may pass through a conversion on its way in and out. A test value of 0 would
        // leave no tolerance at all.
        EXPECT_NEAR(read[i], values[i], 1e-4f * std::fabs(values[i])) << ids[i];
    }
    // Property ids just outside the range read 0, the same answer as for a particle that does not
    // exist.
    EXPECT_EQ(Kyrel_ParticleGetProperty(particle, 8), 0.0f);
    EXPECT_EQ(Kyrel_ParticleGetProperty(particle, -1), 0.0f);

    // A position set in any axes and at any scale reads back.
    ASSERT_EQ(Kyrel_SetScale(fountain, 2.5f), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_nYpZnX), KYREL_RESULT_SUCCESS);
    // The three coordinates differ in size and one is negative, so a swapped axis, a lost sign or
    // a scale applied in one direction only would show up in the read-back.
    const KYREL_POSITION wanted{100.0f, -50.0f, 25.0f};
    Kyrel_ParticleSetPosition(particle, &wanted);
    KYREL_POSITION position{};
    Kyrel_ParticleGetPosition(particle, &position);
    EXPECT_NEAR(position.x, wanted.x, 1e-3f);
    EXPECT_NEAR(position.y, wanted.y, 1e-3f);
    EXPECT_NEAR(position.z, wanted.z, 1e-3f);
}

// Detaching turns a particle's values from the emitter's units into world units. The scale of 3 is
// set first so that the two differ and a missed conversion can be seen.
TEST_F(HostEmitters, ADetachedParticleStaysWhereItIsInTheWorld) {
    const int fountain = LoadFountain();
    Run(fountain, 30);
    const int slot = FirstLiveSlot(fountain);
    ASSERT_GE(slot, 0);
    const uint32_t detached = Descriptor(fountain, 0, slot);
    ASSERT_EQ(Kyrel_SetScale(fountain, 3.0f), KYREL_RESULT_SUCCESS);
    // Read after scaling yet still without the factor of 3, since the size of an attached particle
    // is kept in the emitter's own units.
    const float size = Kyrel_ParticleGetProperty(detached, KYREL_PROPERTY_SIZE);
    KYREL_POSITION before{};
    Kyrel_ParticleGetPosition(detached, &before);

    Kyrel_ParticleDetaching(detached);
    // The second call must do nothing. If it converted again, the size would come out nine times
    // as large instead of three.
    Kyrel_ParticleDetaching(detached);
    EXPECT_FLOAT_EQ(Kyrel_ParticleGetProperty(detached, KYREL_PROPERTY_SIZE), size * 3.0f);
    EXPECT_EQ(Kyrel_ParticleGetProperty(detached, KYREL_PROPERTY_VELOCITY), 0.0f);
    KYREL_POSITION after{};
    Kyrel_ParticleGetPosition(detached, &after);
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-3f);

    // Moving the emitter, which carries its other particles along, leaves it; setting its place moves it in
    // world units.
    const KYREL_POSITION moved{500.0f, 400.0f, 0.0f};
    ASSERT_EQ(Kyrel_SetEmitterPosition(fountain, &moved), KYREL_RESULT_SUCCESS);
    Kyrel_ParticleGetPosition(detached, &after);
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-3f);
    // Ten units to the side in the world. Were the emitter's scale or its new place still applied
    // to the detached particle, the position would not read back as given.
    const KYREL_POSITION wanted{before.x + 10.0f, before.y, before.z};
    Kyrel_ParticleSetPosition(detached, &wanted);
    Kyrel_ParticleGetPosition(detached, &after);
    EXPECT_NEAR(after.x, wanted.x, 1e-3f);
}

// The emitter has to keep all it needs from the file, since particles must still be there after 20
// more updates with the file closed.
TEST_F(HostEmitters, EmittersOutliveTheirFile) {
    const int fountain = LoadFountain();
    Run(fountain, 10);
    ASSERT_EQ(Kyrel_CloseFile(file_), KYREL_RESULT_SUCCESS);
    Run(fountain, 20);
    EXPECT_FALSE(Walk(fountain).empty());
    // Opening the same bytes again must neither disturb the emitter from the first opening nor
    // stop new ones from loading.
    const int again = Kyrel_OpenFileInMemory(bytes_.data());
    ASSERT_GE(again, 1);
    Run(fountain, 5);
    EXPECT_FALSE(Walk(fountain).empty());
    EXPECT_GE(Kyrel_LoadEmitter(again, "fountain"), 1);
}

TEST_F(HostEmitters, TimeCanBeSetRestartedAndStopped) {
    const int fountain = LoadFountain();
    Run(fountain, 3);
    ASSERT_EQ(Kyrel_SetPosition(fountain, 3000.0), KYREL_RESULT_SUCCESS);
    EXPECT_NEAR(Kyrel_GetPosition(fountain), 3000.0, 1e-6);
    // A time that is not finite moves nothing.
    EXPECT_TRUE(Kyrel_Update(fountain, std::nan("")));
    EXPECT_TRUE(Kyrel_Update(fountain, -std::numeric_limits<double>::infinity()));
    EXPECT_NEAR(Kyrel_GetPosition(fountain), 3000.0, 1e-6);
    // From 3000 ms this runs to about 3990, well inside the 10000 ms duration, so the emitter is
    // still producing.
    Run(fountain, 30);
    EXPECT_FALSE(Walk(fountain).empty());
    // Stopping clears the live particles at once instead of letting them die out.
    ASSERT_EQ(Kyrel_Stop(fountain), KYREL_RESULT_SUCCESS);
    EXPECT_TRUE(Walk(fountain).empty());

    // A stopped emitter can be restarted; it goes back to time 0.
    ASSERT_EQ(Kyrel_Restart(fountain), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetPosition(fountain), 0.0);
    EXPECT_DOUBLE_EQ(Kyrel_GetDuration(fountain), 10000.0);
    EXPECT_FALSE(Kyrel_IsInterval1(fountain));

    ASSERT_EQ(Kyrel_SetInterrupt(fountain, true), KYREL_RESULT_SUCCESS);
    EXPECT_TRUE(Kyrel_IsInterrupt(fountain));
    // The interrupt belongs to the current run, so a restart clears it.
    ASSERT_EQ(Kyrel_Restart(fountain), KYREL_RESULT_SUCCESS);
    EXPECT_FALSE(Kyrel_IsInterrupt(fountain));

    ASSERT_EQ(Kyrel_SetRandomMode(fountain, true), KYREL_RESULT_SUCCESS);
    EXPECT_TRUE(Kyrel_IsRandomMode(fountain));
    EXPECT_EQ(Kyrel_GetNextEvent(nullptr), KYREL_RESULT_ERROR);
}

TEST_F(HostEmitters, TailSettingsAndViewsOfTheOrbitCamera) {
    const int fountain = LoadFountain();
    ASSERT_EQ(Kyrel_LockParticlesType(fountain, 0), KYREL_RESULT_SUCCESS);
    KYREL_TAIL tail{};
    // The properties are read, two fields changed and the whole record written back, which leaves
    // the other fields as they were.
    ASSERT_EQ(Kyrel_GetTailProperties(&tail), KYREL_RESULT_SUCCESS);
    tail.particle_count = 17;
    tail.step = 2.5f;
    ASSERT_EQ(Kyrel_SetTailProperties(&tail), KYREL_RESULT_SUCCESS);
    KYREL_TAIL read{};
    ASSERT_EQ(Kyrel_GetTailProperties(&read), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(read.particle_count, 17);
    EXPECT_EQ(read.step, 2.5f);
    ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
    // Like the other calls on a type, this one needs the lock and fails as soon as it is released.
    EXPECT_EQ(Kyrel_GetTailProperties(&read), KYREL_RESULT_ERROR);

    // A 2D template loads into a 3D emitter with a fixed view of its own.
    KYREL_VIEW view{};
    EXPECT_EQ(Kyrel_GetView(fountain, &view), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetView(fountain, nullptr), KYREL_RESULT_ERROR);
    // A 3D emitter bound to no camera of its file shows the view of its orbit camera.
    const int deep = Kyrel_LoadEmitter(file_, "deep");
    ASSERT_GE(deep, 1);
    // The view is filled in even though the result is not success; the comparison with the default
    // camera below relies on that.
    EXPECT_EQ(Kyrel_GetView(deep, &view), KYREL_RESULT_UNSUPPORTED);
    KYREL_CAMERA camera{};
    ASSERT_EQ(Kyrel_GetCameraDefault(deep, &camera), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(camera.type, KYREL_CAMERA_FREE);
    EXPECT_NEAR(camera.position.x, view.position.x, 1e-3f);
    EXPECT_NEAR(camera.position.y, view.position.y, 1e-3f);
    EXPECT_NEAR(camera.position.z, view.position.z, 1e-3f);
    KYREL_MATRIX matrix{};
    EXPECT_EQ(Kyrel_GetViewMatrixDefault(deep, &matrix, 1.0f), KYREL_RESULT_SUCCESS);
    // Handle 0 gives an error, while the emitter without a camera of its own still gets a default
    // matrix.
    EXPECT_EQ(Kyrel_GetViewMatrixDefault(0, &matrix, 1.0f), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetCameraDefault(0, &camera), KYREL_RESULT_ERROR);
}

// Values are set on the folder and read from its first and last leaf, so a setter that stopped
// early would be noticed. Each call uses a different number, so a value stored under the wrong
// diagram cannot pass for the right one.
TEST_F(HostEmitters, DiagramsTakeFactorsAndAdditionsOnEveryLeaf) {
    const int folder = Kyrel_LoadEmitter(file_, "group");
    const int first = Kyrel_GetEmitter(folder, 0);
    const int last = Kyrel_GetEmitter(folder, 2);
    EXPECT_TRUE(Kyrel_IsDiagramEnabled(folder, 0, 0));
    EXPECT_FALSE(Kyrel_IsDiagramEnabled(folder, 0, 10));
    ASSERT_EQ(Kyrel_SetDiagramFactor(folder, 0, 1, 2.5f), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_SetDiagramAddition(folder, 0, 9, -3.0f), KYREL_RESULT_SUCCESS);
    // The type index -1 is accepted by the emitter diagrams and must be read back with the same
    // -1.
    ASSERT_EQ(Kyrel_SetDiagramEmitterFactor(folder, -1, true, 0.5f), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_SetDiagramEmitterAddition(folder, 0, false, 7.0f), KYREL_RESULT_SUCCESS);
    for (int leaf : {first, last}) {
        EXPECT_EQ(Kyrel_GetDiagramFactor(leaf, 0, 1), 2.5f);
        EXPECT_EQ(Kyrel_GetDiagramAddition(leaf, 0, 9), -3.0f);
        EXPECT_EQ(Kyrel_GetDiagramEmitterFactor(leaf, -1, true), 0.5f);
        EXPECT_EQ(Kyrel_GetDiagramEmitterAddition(leaf, 0, false), 7.0f);
    }
    // A diagram no leaf has: the first leaf refuses, and its neutral values are read.
    EXPECT_EQ(Kyrel_SetDiagramFactor(folder, 0, 10, 2.0f), KYREL_RESULT_UNSUPPORTED);
    EXPECT_EQ(Kyrel_SetDiagramFactor(folder, 5, 0, 2.0f), KYREL_RESULT_UNSUPPORTED);
    // The refused set left the neutral values in place: factor 1 and addition 0.
    EXPECT_EQ(Kyrel_GetDiagramFactor(folder, 0, 10), 1.0f);
    EXPECT_EQ(Kyrel_GetDiagramAddition(folder, 0, 10), 0.0f);
    EXPECT_EQ(Kyrel_SetDiagramFactor(0, 0, 0, 2.0f), KYREL_RESULT_ERROR);
}

// Guards against the emitter's internal lock replacing the host's. Both are on the same type here,
// and the host's must still answer afterwards.
TEST(HostEmitterVariables, TheLockedTypesVariablesOutliveAnUpdate) {
    Kyrel_DestroyAll();
    EffectBuilder builder;
    Quenvaro::testing::UserVariableRecord gust;
    gust.name = "gust";
    gust.int_value = 7;
    builder.Template("//fountain").ParticleType(0).variables.variables.push_back(gust);
    const std::vector<uint8_t> bytes = builder.Build();
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    const int fountain = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(fountain, 1);
    // A limiter that reads the positions of particles makes every update lock the type while it is born.
    KYREL_LIMITER zone{KYREL_LIMITER_CIRCLE, {0, 0, 0}, {0, 0, 0}, 1000.0f};
    ASSERT_EQ(Kyrel_SetLimiter(fountain, &zone), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetParticlesTypeVariableCount(), KYREL_RESULT_ERROR);
    ASSERT_EQ(Kyrel_LockParticlesType(fountain, 0), KYREL_RESULT_SUCCESS);
    // The updates end the emitter's own walk, not the host's lock, and so not what the lock reads.
    for (bool updated : {false, true}) {
        SCOPED_TRACE(updated);
        if (updated) {
            for (int i = 0; i < 10; ++i) {
                Kyrel_Update(fountain, 33.0);
            }
        }
        EXPECT_EQ(Kyrel_GetParticlesTypeVariableCount(), 1);
        KYREL_VARIABLE variable{};
        ASSERT_EQ(Kyrel_GetParticlesTypeVariable(0, &variable), KYREL_RESULT_SUCCESS);
        EXPECT_STREQ(variable.name, "gust");
        EXPECT_EQ(variable.kind, KYREL_VARIABLE_INT);
        int value = 0;
        // The variable carries its value as raw storage, so it is copied out into an int once the
        // kind has been checked. Copying avoids any question of alignment or aliasing.
        std::memcpy(&value, variable.value, sizeof(value));
        EXPECT_EQ(value, 7);
        // There is one variable, at index 0, so 1 and -1 are out of range on either side.
        EXPECT_EQ(Kyrel_GetParticlesTypeVariable(1, &variable), KYREL_RESULT_ERROR);
        EXPECT_EQ(Kyrel_GetParticlesTypeVariable(-1, &variable), KYREL_RESULT_ERROR);
    }
    EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
    Kyrel_DestroyAll();
}

// Follows a camera from the file's tracks to the view a host reads: position, direction, angle,
// aspect, size and planes, each with a value that can be worked out by hand.
TEST(HostEmitterViews, AnEmitterLooksThroughTheCameraOfItsFile) {
    Kyrel_DestroyAll();
    EffectBuilder builder;
    // A still camera at (1, 2, 3) looking at (1, 2, 13), 90 degrees wide, its aspect scaled by half.
    Quenvaro::testing::CameraItemRecord& camera = builder.AddCamera("eye");
    Quenvaro::testing::TrackRecord& track = camera.common.track_3d;
    track.Channel(Quenvaro::testing::kKeyPosition).initial = {1, 2, 3};
    track.Channel(Quenvaro::testing::kKeyAnchor).initial = {1, 2, 13};
    track.Channel(Quenvaro::testing::kKeyScale).initial = {90, 90, 90};
    track.Channel(Quenvaro::testing::kKeyRotation).initial = {0, 0, 0};
    // The opacity channel carries the camera's aspect factor in percent. 800 by 400 is an aspect
    // of 2, and 50 percent of that gives the 1 expected below.
    track.Channel(Quenvaro::testing::kKeyOpacity).initial = {50, 0, 0};
    camera.width = 800;
    camera.height = 400;
    camera.near_plane = 2.0f;
    camera.far_plane = 500.0f;
    TemplateRecord& deep = builder.AddTemplate("deep") = TemplateRecord::Fountain(builder.NextId(), "deep");
    deep.Is3d();
    // The id is what ties the emitter to the camera. Without it the view would be that of the
    // orbit camera, and the result would be UNSUPPORTED.
    deep.common.camera = camera.id;
    const std::vector<uint8_t> bytes = builder.Build();
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    const int emitter = Kyrel_LoadEmitter(file, "deep");
    ASSERT_GE(emitter, 1);

    ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_pYnXpZ), KYREL_RESULT_SUCCESS);
    KYREL_VIEW view{};
    ASSERT_EQ(Kyrel_GetView(emitter, &view), KYREL_RESULT_SUCCESS);
    // Out of the library's axes into the host's, which make (x, y, z) into (y, -x, z).
    EXPECT_NEAR(view.position.x, -2.0f, 1e-5f);
    EXPECT_NEAR(view.position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(view.position.z, 3.0f, 1e-5f);
    // The camera looks from z = 3 to z = 13 with x and y unchanged, so its direction is straight
    // along z, which these axes leave alone.
    EXPECT_NEAR(view.direction.z, 1.0f, 1e-6f);
    // The angle goes in as 90 degrees and comes out in radians, as pi / 2.
    EXPECT_NEAR(view.field_of_view, 3.14159265f / 2.0f, 1e-6f);
    EXPECT_NEAR(view.aspect, 1.0f, 1e-6f);
    EXPECT_EQ(view.width, 800);
    EXPECT_EQ(view.height, 400);
    EXPECT_EQ(view.near_plane, 2.0f);
    EXPECT_EQ(view.far_plane, 500.0f);
    // The camera outlives the file's close.
    ASSERT_EQ(Kyrel_CloseFile(file), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetView(emitter, &view), KYREL_RESULT_SUCCESS);
    // No fixture cleans up after this test, so the axes are put back here for the tests that
    // follow.
    Kyrel_SetAxis(KYREL_AXIS_pXpYpZ);
    Kyrel_DestroyAll();
}

}  // namespace
