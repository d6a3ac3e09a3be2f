// The physics sample effects play as their manifest describes them: drops bounce off a floor in a breeze,
// shots shatter on a ball, motes fly to a magnet only when it is loaded, and rockets report their birth and
// death and leave embers.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "../effect/sample_manifest.h"

namespace {

using Quenvaro::testing::JsonValue;

// Plays the emitters of one sample file frame by frame and checks positions, sizes, colours and
// events against what the effects should do. The fixture reads the manifest and opens the file,
// and the tests then load an emitter by path and collect its frames through Play. Names from the
// manifest are turned into type indices, which select particles within a Frame. The library
// advances only when updated, and its events and particles are read out between updates. Tests
// that need a particle's speed or its place by ID step one frame at a time and ask the library
// directly.
constexpr double kFrame = 20.0;
// 20 ms is 0.02 s, the divisor that turns movement per frame into units a second.
constexpr float kSeconds = static_cast<float>(kFrame / 1000.0);

/// One update of a played emitter: its events and, per leaf and particle type, its particles.
struct Frame {
    std::vector<KYREL_EVENT> events;
    // Indexed by leaf, then type, then particle, in the order in which Play visits them.
    std::vector<std::vector<std::vector<KYREL_PARTICLE>>> particles;

    // The indices are not checked, so they must lie within what Play collected. The reference is
    // valid only while the Frame lives.
    const std::vector<KYREL_PARTICLE>& Of(int leaf, int type) const {
        return particles[static_cast<size_t>(leaf)][static_cast<size_t>(type)];
    }
    int Count(int kind) const {
        return static_cast<int>(
            std::count_if(events.begin(), events.end(), [&](const KYREL_EVENT& event) { return event.kind == kind; }));
    }
};

KYREL_POSITION Minus(const KYREL_POSITION& a, const KYREL_POSITION& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Length(const KYREL_POSITION& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

/// The bytes of a particle colour: red in the lowest byte, alpha in the highest.
int Red(uint32_t colour) {
    // For example 0xFF0080FF has red 0xFF, green 0x80, blue 0x00 and alpha 0xFF.
    return static_cast<int>(colour & 0xFF);
}
int Green(uint32_t colour) {
    return static_cast<int>((colour >> 8) & 0xFF);
}
int Blue(uint32_t colour) {
    return static_cast<int>((colour >> 16) & 0xFF);
}

// Holds the parsed manifest and the open file for one test. Without the sample directory the test
// is skipped, not failed, and TearDown still runs.
class PhysicsSamples : public ::testing::Test {
protected:
    void SetUp() override {
        const std::optional<std::string> dir = Quenvaro::testing::SampleDir();
        if (!dir) {
            GTEST_SKIP() << "KYREL_SAMPLE_DIR is not set";
        }
        manifest_ = Quenvaro::testing::ReadManifest(*dir);
        sample_ = manifest_.Find("physics.kyr");
        ASSERT_NE(sample_, nullptr);
        file_ = Kyrel_OpenFile((*dir + "/physics.kyr").c_str());
        ASSERT_GE(file_, 1);
    }
    void TearDown() override { Kyrel_DestroyAll(); }

    // A missing path marks the test as failed but still has to return a reference, so it hands
    // back the whole sample entry. The result points into manifest_.
    const JsonValue& Entry(const std::string& path) const {
        for (const JsonValue& entry : sample_->Find("entries")->items) {
            if (entry.Text("path") == path) {
                return entry;
            }
        }
        ADD_FAILURE() << path << " is not in the manifest";
        return *sample_;
    }

    /// The index of the particle type called `name` in the manifest's entry.
    int TypeIndex(const std::string& path, const std::string& name) const {
        // The position in the manifest's list is used directly as the library's type index, so
        // both must keep the same order.
        const std::vector<JsonValue>& types = Entry(path).Find("particle_types")->items;
        for (size_t i = 0; i < types.size(); ++i) {
            if (types[i].text == name) {
                return static_cast<int>(i);
            }
        }
        ADD_FAILURE() << name << " is no type of " << path;
        return 0;
    }

    // ASSERT macros cannot be used in a function that returns a value, so a failed load is
    // recorded and the bad handle goes back to the caller.
    int Load(const std::string& path) {
        const int emitter = Kyrel_LoadEmitter(file_, path.c_str());
        EXPECT_GE(emitter, 1) << path;
        return emitter;
    }

    /// Plays `frames` host frames; the first update is the start, which takes no time.
    static std::vector<Frame> Play(int emitter, int frames) {
        std::vector<Frame> played;
        for (int f = 0; f < frames; ++f) {
            Kyrel_Update(emitter, kFrame);
            Frame frame;
            KYREL_EVENT event;
            // Events are drained right after the update that raised them, so each one lands in the
            // frame it belongs to.
            while (Kyrel_GetNextEvent(&event) == KYREL_RESULT_SUCCESS) {
                frame.events.push_back(event);
            }
            // A folder such as //magnet has several leaves, and a plain emitter is read through
            // leaf 0 in the same way.
            for (int leaf = 0; leaf < Kyrel_GetEmitterCount(emitter); ++leaf) {
                const int handle = Kyrel_GetEmitter(emitter, leaf);
                std::vector<std::vector<KYREL_PARTICLE>>& types = frame.particles.emplace_back();
                for (int type = 0; type < Kyrel_GetParticlesTypeCount(handle); ++type) {
                    std::vector<KYREL_PARTICLE>& particles = types.emplace_back();
                    // Kyrel_GetNextParticle takes no handle: the lock decides which type it walks,
                    // and has to be released before the next type is locked.
                    EXPECT_EQ(Kyrel_LockParticlesType(handle, type), KYREL_RESULT_SUCCESS);
                    KYREL_PARTICLE particle;
                    while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
                        particles.push_back(particle);
                    }
                    EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
                }
            }
            played.push_back(std::move(frame));
        }
        return played;
    }

    JsonValue manifest_;
    // Points into manifest_, so the manifest must not be replaced while this is in use.
    const JsonValue* sample_ = nullptr;
    int file_ = 0;
};

// Compares one drop's movement over a frame before its first hit with its movement over a frame
// after it. The frame of the hit is left out, since it mixes falling and rising.
TEST_F(PhysicsSamples, DropsBounceOffTheFloorAtHalfSpeedInABreeze) {
    const int emitter = Load("//bounce");
    constexpr float kFloor = -150.0f;
    constexpr float kTolerance = 1.0f;
    // At 60 units a second the breeze carries a drop 1.2 units along x per frame, which is
    // subtracted before speeds are compared.
    const KYREL_POSITION breeze{60.0f, 0.0f, 0.0f};

    // The first drop to hit is followed by its descriptor, one frame before and after the hit.
    uint32_t drop = 0;
    // With a hit in frame 40 these hold the places from frames 38, 39, 41 and 42, in that order.
    KYREL_POSITION before_two{}, before_one{}, after_one{}, after_two{};
    float speed_before = 0.0f;
    float speed_after = 0.0f;
    int hits = 0;
    int hit_frame = -1;
    // Frames are played singly because the position and property calls below see only the current
    // moment. 150 frames are just under three seconds.
    for (int f = 0; f < 150; ++f) {
        const Frame frame = Play(emitter, 1).front();
        for (const KYREL_PARTICLE& particle : frame.Of(0, 0)) {
            ASSERT_GE(particle.y, kFloor - kTolerance) << "a drop fell through the floor at frame " << f;
        }
        for (const KYREL_EVENT& event : frame.events) {
            ASSERT_EQ(event.kind, KYREL_EVENT_COLLISION);
            EXPECT_NEAR(event.second.y, kFloor, kTolerance) << "the hit point";
            ++hits;
            // 0 stands for no hit yet, so only the first collision picks the drop to follow.
            if (drop == 0) {
                drop = event.particle;
                hit_frame = f;
            }
        }
        if (drop == 0) {
            // Until a drop hits, the first drop born (slot 0) is the candidate; keep its last two places.
            const uint32_t first = static_cast<uint32_t>(Kyrel_GetEmitter(emitter, 0));
            // The older place is saved before it is overwritten. Once a drop hits, this branch
            // stops running and the last two places before the hit remain.
            before_two = before_one;
            Kyrel_ParticleGetPosition(first, &before_one);
            speed_before = Kyrel_ParticleGetProperty(first, KYREL_PROPERTY_VELOCITY);
        } else if (f == hit_frame + 1) {
            Kyrel_ParticleGetPosition(drop, &after_one);
        } else if (f == hit_frame + 2) {
            Kyrel_ParticleGetPosition(drop, &after_two);
            speed_after = Kyrel_ParticleGetProperty(drop, KYREL_PROPERTY_VELOCITY);
        }
    }
    ASSERT_NE(drop, 0u) << "no drop reported a hit";
    // The upper 16 bits of the ID carry the slot. Were they not zero, the places before the hit
    // would belong to another drop than those after it.
    ASSERT_EQ(drop & 0xFFFF0000u, 0u) << "the first drop born is the first to hit";
    EXPECT_GT(hits, 10);
    // The drop's own motion is what it moves beyond the breeze's 60 units a second along +x.
    const KYREL_POSITION falling = Minus(Minus(before_one, before_two), {breeze.x * kSeconds, 0.0f, 0.0f});
    const KYREL_POSITION rising = Minus(Minus(after_two, after_one), {breeze.x * kSeconds, 0.0f, 0.0f});
    EXPECT_LT(falling.y, 0.0f);
    EXPECT_GT(rising.y, 0.0f);
    // One frame's path divided by 0.02 s must match the reported velocity within 1%: 4 units in a
    // frame would mean 200 a second. As the breeze was subtracted, the property has to leave it
    // out too.
    EXPECT_NEAR(Length(falling) / kSeconds, speed_before, 0.01f * speed_before);
    EXPECT_NEAR(Length(rising) / Length(falling), 0.5f, 0.01f);
    EXPECT_NEAR(speed_after, 0.5f * speed_before, 0.01f * speed_before);
}

TEST_F(PhysicsSamples, ShotsEndOnTheBallAndSendBackSplintersOfTwiceTheirSize) {
    const int emitter = Load("//shatter");
    const int shot = TypeIndex("//shatter", "shot");
    const int splinter = TypeIndex("//shatter", "splinter");
    constexpr float kBallTop = -90.0f;
    const std::vector<Frame> frames = Play(emitter, 150);
    // Keeps the size of the latest shot seen. Shots are visited before splinters in each frame,
    // and a splinter seen before any shot would be compared with 0 and fail.
    float shot_size = 0.0f;
    // Starting at the ball's top means that a run without rising splinters cannot pass the height
    // check below.
    float highest_splinter = kBallTop;
    int splinters = 0;
    for (const Frame& frame : frames) {
        for (const KYREL_PARTICLE& particle : frame.Of(0, shot)) {
            ASSERT_GE(particle.y, kBallTop - 1.0f) << "a shot passed the top of the ball";
            shot_size = particle.size;
        }
        for (const KYREL_PARTICLE& particle : frame.Of(0, splinter)) {
            ++splinters;
            EXPECT_GE(particle.y, kBallTop - 1.0f);
            highest_splinter = std::max(highest_splinter, particle.y);
            EXPECT_FLOAT_EQ(particle.size, 2.0f * shot_size);
            EXPECT_EQ(Red(particle.colour), 0xFF);
            // Accepts green from 0x60 to 0xA0, since the shade may vary a little around the
            // middle.
            EXPECT_NEAR(Green(particle.colour), 0x80, 0x20) << "orange";
            EXPECT_LT(Blue(particle.colour), 0x20);
        }
    }
    ASSERT_GT(shot_size, 0.0f);
    EXPECT_GT(splinters, 0);
    // Splinters fly back up from the ball.
    EXPECT_GT(highest_splinter, kBallTop + 30.0f);
    // A shot stays on the ball only for a moment: shots do not pile up there.
    size_t most_shots = 0;
    // The peak over all frames counts, so shots lingering in even one frame would push it over the
    // limit of five.
    for (const Frame& frame : frames) {
        most_shots = std::max(most_shots, frame.Of(0, shot).size());
    }
    EXPECT_LE(most_shots, 5u);
}

// Plays the swarm twice for the same number of frames, first with the core and then without, so
// that the two peak mote counts can be compared.
TEST_F(PhysicsSamples, MotesStreamToTheCoreOnlyWhenItIsLoaded) {
    const KYREL_POSITION core{100.0f, 0.0f, 0.0f};
    constexpr int kFrames = 150;
    // Declared outside both blocks because the second run is measured against the first one's
    // peak.
    size_t swarm_with_core = 0;
    {
        SCOPED_TRACE("the folder with both");
        const int folder = Load("//magnet");
        // Leaf 0 is the swarm and leaf 1 the core, which the indices below rely on.
        ASSERT_EQ(Kyrel_GetEmitterCount(folder), 2);
        const std::vector<Frame> frames = Play(folder, kFrames);
        int arrivals = 0;
        // Lies far to the left of where the motes start, at x = -100, so the first mote replaces
        // it.
        float farthest = -1000.0f;
        size_t most_motes = 0;
        for (const Frame& frame : frames) {
            for (const KYREL_EVENT& event : frame.events) {
                ASSERT_EQ(event.kind, KYREL_EVENT_MAGNET);
                EXPECT_NEAR(Length(Minus(event.second, core)), 0.0f, 1.0f) << "a mote arrives at the core";
                ++arrivals;
            }
            for (const KYREL_PARTICLE& mote : frame.Of(0, 0)) {
                EXPECT_LE(mote.x, core.x + 1.0f);
                farthest = std::max(farthest, mote.x);
            }
            most_motes = std::max(most_motes, frame.Of(0, 0).size());
            ASSERT_EQ(frame.Of(1, 0).size(), 1u) << "one core";
            const KYREL_PARTICLE& dot = frame.Of(1, 0).front();
            // The core does not move, so its tolerance is far tighter than the one for arriving
            // motes.
            EXPECT_NEAR(Length(Minus({dot.x, dot.y, dot.z}, core)), 0.0f, 0.01f);
            EXPECT_EQ(Red(dot.colour), 0xFF);
            EXPECT_LT(Green(dot.colour) + Blue(dot.colour), 0x20);
        }
        EXPECT_GT(arrivals, 5);
        EXPECT_GT(farthest, 90.0f);
        // Arrived motes vanish: fewer are left than a swarm alone keeps.
        swarm_with_core = most_motes;
        // The core has to be gone before the swarm is loaded alone, or the second run would not
        // show what its absence does.
        ASSERT_EQ(Kyrel_UnloadEmitter(folder), KYREL_RESULT_SUCCESS);
    }
    {
        SCOPED_TRACE("the swarm alone");
        const int swarm = Load("//magnet/swarm");
        const std::vector<Frame> frames = Play(swarm, kFrames);
        size_t most_motes = 0;
        for (size_t f = 0; f < frames.size(); ++f) {
            // With no core loaded there is nothing to arrive at, so not one magnet event may
            // appear.
            EXPECT_EQ(frames[f].Count(KYREL_EVENT_MAGNET), 0);
            for (const KYREL_PARTICLE& mote : frames[f].Of(0, 0)) {
                EXPECT_LT(mote.x, 0.0f) << "motes leave x = -100 slowly, at frame " << f;
            }
            most_motes = std::max(most_motes, frames[f].Of(0, 0).size());
        }
        // The margin keeps a chance difference from passing: with a peak of 30 beside the core,
        // the lone swarm must exceed 50.
        EXPECT_GT(most_motes, swarm_with_core + 20);
    }
}

TEST_F(PhysicsSamples, RocketsReportBirthAndDeathAndLeaveEmbers) {
    const std::string path = "//rocket";
    const int emitter = Load(path);
    const int rocket = TypeIndex(path, "rocket");
    const int smoke = TypeIndex(path, "smoke");
    const int halo = TypeIndex(path, "halo");
    const int ember = TypeIndex(path, "ember");
    // The run length comes from the manifest. At 4000 ms it is 200 frames, and about 12 births are
    // expected.
    const double duration = Entry(path).Find("duration_ms")->number;
    const int frames_count = static_cast<int>(duration / kFrame);
    const std::vector<Frame> frames = Play(emitter, frames_count);
    int births = 0;
    int deaths = 0;
    for (size_t f = 0; f < frames.size(); ++f) {
        const Frame& frame = frames[f];
        births += frame.Count(KYREL_EVENT_CREATION);
        for (const KYREL_EVENT& event : frame.events) {
            ASSERT_TRUE(event.kind == KYREL_EVENT_CREATION || event.kind == KYREL_EVENT_DESTRUCTION) << event.kind;
            // Creation events are only counted. The checks on height and embers concern the place
            // of death.
            if (event.kind != KYREL_EVENT_DESTRUCTION) {
                continue;
            }
            ++deaths;
            EXPECT_NEAR(event.position.y, 200.0f, 20.0f) << "a rocket rises about 200 units";
            // An ember is born where the rocket died.
            const std::vector<KYREL_PARTICLE>& embers = frame.Of(0, ember);
            // The ember must be in the same frame as the death event. The 5 units allow for
            // movement since its birth within that update.
            const bool near = std::any_of(embers.begin(), embers.end(), [&](const KYREL_PARTICLE& p) {
                return Length(Minus({p.x, p.y, p.z}, event.position)) < 5.0f;
            });
            EXPECT_TRUE(near) << "no ember where a rocket died at frame " << f;
        }
        for (const KYREL_PARTICLE& p : frame.Of(0, ember)) {
            EXPECT_EQ(Red(p.colour), 0xFF);
            EXPECT_LT(Green(p.colour) + Blue(p.colour), 0x20) << "red";
        }
        for (const KYREL_PARTICLE& p : frame.Of(0, rocket)) {
            EXPECT_EQ(Red(p.colour), 0xFF);
            EXPECT_EQ(Green(p.colour), 0xFF);
            EXPECT_LT(Blue(p.colour), 0x20) << "yellow";
            // Every rocket carries a halo.
            const std::vector<KYREL_PARTICLE>& halos = frame.Of(0, halo);
            // It is enough that some halo lies within half a unit of the rocket and is larger than
            // it. Halos are not tied to a rocket by ID.
            EXPECT_TRUE(std::any_of(halos.begin(), halos.end(), [&](const KYREL_PARTICLE& h) {
                return Length(Minus({h.x, h.y, h.z}, {p.x, p.y, p.z})) < 0.5f && h.size > p.size;
            }));
        }
    }
    // Three a second over the run, and every rocket dies once it has risen.
    EXPECT_NEAR(births, 3.0 * duration / 1000.0, 1.0);
    // Rockets born near the end may still be flying when the run stops, so up to three missing
    // deaths are accepted.
    EXPECT_GE(deaths, births - 3);
    size_t most_smoke = 0;
    for (const Frame& frame : frames) {
        most_smoke = std::max(most_smoke, frame.Of(0, smoke).size());
    }
    EXPECT_GT(most_smoke, 10u) << "a smoke track";
}

// Passes the shared floor from one holder to the next by unloading emitters in turn, and checks
// each time that the remaining one still collides.
TEST_F(PhysicsSamples, TwoBouncesShareTheFileFloorAndEitherMayGoInMidPlay) {
    // The second emitter finds the floor and breeze the first one's events made, by their IDs.
    const int first = Load("//bounce");
    const int second = Load("//bounce");
    // Returns the collisions read after each update of emitter. The also handle is updated after
    // those events are read, to keep a second effect playing, and 0 means there is none.
    const auto hits = [](int emitter, int frames, int also) {
        int count = 0;
        for (int f = 0; f < frames; ++f) {
            Kyrel_Update(emitter, kFrame);
            KYREL_EVENT event;
            while (Kyrel_GetNextEvent(&event) == KYREL_RESULT_SUCCESS) {
                count += event.kind == KYREL_EVENT_COLLISION ? 1 : 0;
            }
            if (also != 0) {
                Kyrel_Update(also, kFrame);
            }
        }
        return count;
    };
    EXPECT_GT(hits(second, 60, first), 0);
    // The emitter whose events made the floor goes first, so the second one's later hits show that
    // the floor does not depend on its maker.
    ASSERT_EQ(Kyrel_UnloadEmitter(first), KYREL_RESULT_SUCCESS);
    EXPECT_GT(hits(second, 60, 0), 0) << "the floor stays while an emitter holds it";
    // Loaded while the second still holds the floor, so there is a holder at every moment until
    // the third is unloaded.
    const int third = Load("//bounce");
    ASSERT_EQ(Kyrel_UnloadEmitter(second), KYREL_RESULT_SUCCESS);
    EXPECT_GT(hits(third, 60, 0), 0);
    ASSERT_EQ(Kyrel_UnloadEmitter(third), KYREL_RESULT_SUCCESS);
    // With the last holder gone the floor is gone too; a new load makes it again from the file.
    const int again = Load("//bounce");
    EXPECT_GT(hits(again, 60, 0), 0);
}

}  // namespace
