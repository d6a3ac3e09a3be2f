// Actions and attached physics objects as a host sees them: which pairs of event and action a particle type
// takes, how they are listed and removed, what they do in play, how births with magnets and a refusing
// limiter keep the particle arrays small, and that objects and emitters may go in the middle of play.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/effect_builder.h"

namespace {

using Quenvaro::testing::CurveRecord;
using Quenvaro::testing::EffectBuilder;
using Quenvaro::testing::FolderRecord;
using Quenvaro::testing::ParticleTypeRecord;
using Quenvaro::testing::TemplateRecord;

// Milliseconds given to each Kyrel_Update in these tests, so 50 frames play one second and 5
// frames play 0.1 second. The tests work through one pattern: build an effect image, load emitters
// from it, lock a particle type to install actions on it, unlock it, then play frames and read
// back events, particles and attachments. The lock is a single library-wide state that the calls
// on actions and attachments act on, so each helper that takes it also releases it before
// returning.
constexpr double kFrame = 20.0;

/// The actions each event allows, as the library documents them.
const std::array<std::vector<int>, 6> kAllowed = {{
    {0},
    {0, 4},
    {0},
    {0, 1, 2, 3, 4},
    {0, 1, 2, 3, 4, 5},
    {3},
}};

// Component-wise a minus b, so Minus(later, at_hit) points from the place of the hit to the later
// place. Paired with Length it gives the distances the tests compare.
KYREL_POSITION Minus(const KYREL_POSITION& a, const KYREL_POSITION& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Length(const KYREL_POSITION& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Looks the pair up in kAllowed. The bounds check comes first because the first test also asks
// about events -1 and 6, which have no row and must answer false instead of indexing outside the
// array. For example (1, 4) is found in row 1, while (1, 3) is not.
bool IsAllowed(int event, int action) {
    if (event < 0 || event >= static_cast<int>(kAllowed.size())) {
        return false;
    }
    const std::vector<int>& row = kAllowed[static_cast<size_t>(event)];
    return std::find(row.begin(), row.end(), action) != row.end();
}

// The record is filled with 0x5A bytes before the library resets it, so a field that
// KYREL_ACTION_Identity left alone would hold a conspicuous garbage value instead of happening to
// be zero. Tests start from this record and change just the fields they mean.
KYREL_ACTION Identity() {
    KYREL_ACTION action;
    std::memset(&action, 0x5A, sizeof(action));
    KYREL_ACTION_Identity(&action);
    return action;
}

// Prints the same fields that Same compares, so a failed comparison can be traced to the field
// that differs. A field added to one of the two belongs in the other as well.
std::string Describe(const KYREL_ACTION& a) {
    std::string text = "event " + std::to_string(a.event) + " source " + std::to_string(a.source) + " action " +
                       std::to_string(a.action) + " factor " + std::to_string(a.factor) + " magnet type " +
                       std::to_string(a.magnet_source_type) + " magnet " + std::to_string(a.magnet_kind) + "/" +
                       std::to_string(a.magnet_radius) + "/" + std::to_string(a.magnet_centre_strength) + "/" +
                       std::to_string(a.magnet_radius_strength) + " spawn " + std::to_string(a.spawn_emitter) + ":" +
                       std::to_string(a.spawn_type) + " kind " + std::to_string(a.spawn_kind) + " inherited";
    for (float value : a.inherited) {
        text += " " + std::to_string(value);
    }
    return text;
}

// Compares field by field, not byte by byte, so padding inside the struct has no say. Floats must
// match exactly: a value the library stores and lists has to come back unrounded.
bool Same(const KYREL_ACTION& a, const KYREL_ACTION& b) {
    return a.event == b.event && a.source == b.source && a.action == b.action && a.factor == b.factor &&
           a.magnet_source_type == b.magnet_source_type && a.magnet_kind == b.magnet_kind &&
           a.magnet_radius == b.magnet_radius && a.magnet_centre_strength == b.magnet_centre_strength &&
           a.magnet_radius_strength == b.magnet_radius_strength && a.spawn_emitter == b.spawn_emitter &&
           a.spawn_type == b.spawn_type && a.spawn_kind == b.spawn_kind &&
           std::equal(std::begin(a.inherited), std::end(a.inherited), std::begin(b.inherited));
}

/// A 3-D template on a 3-D point shape whose types live `life` ms and are born `rate` a second.
TemplateRecord& Add3d(EffectBuilder& builder, const std::string& name, int types) {
    // A type takes actions only if its content is 3-D too, so both the template and its current
    // shape are marked. With the template flag alone, as in the hollow emitter of a later test,
    // Kyrel_CreateAction is refused.
    TemplateRecord& item = builder.AddTemplate(name);
    item.Is3d().Shape(Quenvaro::testing::kPoint).CurrentShape().is_3d = true;
    // A fresh template already has a particle type, so the list is emptied first to make the
    // number of types exactly the argument. Add3d(builder, "attractor", 3) then yields attractor0,
    // attractor1 and attractor2.
    item.types.clear();
    for (int i = 0; i < types; ++i) {
        item.AddParticleType(name + std::to_string(i));
    }
    return item;
}

class PhysicsHost : public ::testing::Test {
protected:
    // The unlock comes first because a failed ASSERT can leave a test in the middle with a lock
    // still held. Library state outlives the fixture object, so without these two calls a lock,
    // emitter or obstacle would reach the next test. The file images in bytes_ still exist here,
    // as members are destroyed after TearDown.
    void TearDown() override {
        Kyrel_UnlockParticlesType();
        Kyrel_DestroyAll();
    }

    // Builds the file image, keeps it in bytes_ and opens it from there, so the pointer given to
    // the library stays valid until the fixture ends. A later Open may make the outer vector grow,
    // but that moves the inner vectors and leaves their buffers where they are. Callers take a
    // result of 1 or more as a file handle.
    int Open(const EffectBuilder& builder) {
        bytes_.push_back(builder.Build());
        return Kyrel_OpenFileInMemory(bytes_.back().data());
    }

    /// One target emitter with two types, a magnet emitter with three, a host obstacle and a host wind.
    void MakeScene() {
        // The two type counts differ on purpose: type index 2 exists in the attractor but is one
        // past the end in the target, which lets a test tell which emitter an index is checked
        // against.
        EffectBuilder builder;
        Add3d(builder, "target", 2);
        Add3d(builder, "attractor", 3);
        const int file = Open(builder);
        // ASSERT macros return from the function they stand in, so this helper has to return void.
        // Handles are good from 1 up, which leaves 0 in the members to mean that nothing was made.
        ASSERT_GE(file, 1);
        target_ = Kyrel_LoadEmitter(file, "target");
        attractor_ = Kyrel_LoadEmitter(file, "attractor");
        ASSERT_GE(target_, 1);
        ASSERT_GE(attractor_, 1);
        KYREL_OBSTACLE ball{KYREL_OBSTACLE_SPHERE, 20.0f, 0, nullptr};
        const KYREL_POSITION at{0.0f, -100.0f, 0.0f};
        obstacle_ = Kyrel_CreateObstacle(&ball, &at, 0);
        const KYREL_WIND breeze{1.0f, 0.0f, 0.0f, 50.0f};
        wind_ = Kyrel_CreateWind(&breeze);
        ASSERT_GE(obstacle_, 1);
        ASSERT_GE(wind_, 1);
    }

    /// A record of `event` and `action` whose other fields are what that action may carry.
    KYREL_ACTION Record(int event, int action) const {
        // The source is chosen by the event and the remaining fields by the action, independently
        // of each other. A pair that is not allowed is therefore filled in just as plausibly: (5,
        // 4) gets the wind as its source and a spawn type, so its refusal is owed to the pair and
        // not to an empty field.
        KYREL_ACTION record = Identity();
        record.event = event;
        record.action = action;
        switch (event) {
            case 3:
                record.source = obstacle_;
                break;
            case 4:
                record.source = attractor_;
                // A magnet belongs to one particle type of its source emitter, so the type index
                // is required here; -1 is refused, and for the attractor 0 to 2 are valid.
                record.magnet_source_type = 0;
                break;
            case 5:
                record.source = wind_;
                break;
            default:
                break;
        }
        if (action == 3) {
            // Action 3 carries different fields by event. A magnet takes a kind, a radius and two
            // strengths and leaves the factor alone, while an obstacle or a wind takes only the
            // factor.
            if (event == 4) {
                record.magnet_kind = 1;
                record.magnet_radius = 50;
                record.magnet_centre_strength = 20.0f;
                record.magnet_radius_strength = 10.0f;
            } else {
                record.factor = 0.5f;
            }
        } else if (action == 4) {
            // Index 1 is the last type of the two-type target, so one more is already out of
            // range. The values here differ from one another, so fields mixed up on the way
            // through the list would show.
            record.spawn_type = 1;
            record.spawn_kind = 1;
            record.inherited[1] = 2.0f;
        } else if (action == 5) {
            // A spawn in the magnet's own set names no type of its own, so spawn_type keeps its
            // identity value; setting it to 0 makes the record invalid.
            record.spawn_kind = 2;
            record.inherited[0] = 30.0f;
        }
        return record;
    }

    /// What the list shows for an installed record: a magnet's properties without a factor, and a spawn in
    /// the magnet's own set without a target.
    static KYREL_ACTION Listed(KYREL_ACTION record) {
        // Only the pair (4, 5) has its target fields set to fixed values; any other record is
        // expected back as it was installed. The parameter is a copy, so the caller's record keeps
        // its own values.
        if (record.event == 4 && record.action == 5) {
            record.spawn_emitter = 0;
            record.spawn_type = -1;
        }
        return record;
    }

    // Filled by MakeScene and 0 until then. Record reads the last three for its sources, so it
    // gives usable obstacle, magnet and wind records only after MakeScene.
    int target_ = 0;
    int attractor_ = 0;
    int obstacle_ = 0;
    int wind_ = 0;
    std::vector<std::vector<uint8_t>> bytes_;
};

// Counts the attachments of one kind on the locked particle type. The library's result is passed
// on as it is, so without a lock this answers KYREL_RESULT_ERROR and not 0.
int Attached(int kind) {
    return Kyrel_GetAttachedPhysicObjectsCount(kind);
}

TEST_F(PhysicsHost, EveryAllowedPairIsInstalledListedAndRemovedAndEveryOtherRefused) {
    MakeScene();
    ASSERT_EQ(Kyrel_LockParticlesType(target_, 0), KYREL_RESULT_SUCCESS);
    // Maps an event to the kind of object it attaches, with -1 for events 0 to 2, which have no
    // source object. It is indexed only after the pair was found allowed, which keeps the index
    // within 0 to 5.
    const int kind_of_event[6] = {-1, -1, -1, KYREL_PHYSIC_OBSTACLE, KYREL_PHYSIC_MAGNET, KYREL_PHYSIC_WIND};
    // Both loops run one step past each end of the valid range 0 to 5, giving 8 times 8 pairs. Of
    // these 64, kAllowed admits 16 and the other 48 must be refused. Each round has to leave the
    // list empty, since the next one counts from zero.
    for (int event = -1; event <= 6; ++event) {
        for (int action = -1; action <= 6; ++action) {
            SCOPED_TRACE("event " + std::to_string(event) + " action " + std::to_string(action));
            const KYREL_ACTION record = Record(event, action);
            const bool allowed = IsAllowed(event, action);
            ASSERT_EQ(Kyrel_CreateAction(&record), allowed ? KYREL_RESULT_SUCCESS : KYREL_RESULT_ERROR);
            if (!allowed) {
                // A refusal must have no partial effect: neither an action in the list nor an
                // object attached on behalf of the refused record.
                EXPECT_EQ(Kyrel_GetActionCount(), 0);
                for (int kind = 0; kind < 3; ++kind) {
                    EXPECT_EQ(Attached(kind), 0);
                }
                continue;
            }
            // Installing the same action again changes nothing.
            ASSERT_EQ(Kyrel_CreateAction(&record), KYREL_RESULT_SUCCESS);
            // Still one after two calls with the same record, and an ASSERT because the indexes
            // used below rely on it.
            ASSERT_EQ(Kyrel_GetActionCount(), 1);
            // Starting from the identity record, a field that Kyrel_GetAction did not write would
            // show up as a difference from the expected record.
            KYREL_ACTION listed = Identity();
            ASSERT_EQ(Kyrel_GetAction(0, &listed), KYREL_RESULT_SUCCESS);
            const KYREL_ACTION expected = Listed(record);
            EXPECT_TRUE(Same(listed, expected)) << Describe(listed) << "\nagainst\n" << Describe(expected);
            // With a single action, index 0 is the only valid one, so 1 and -1 test both sides of
            // the range.
            EXPECT_EQ(Kyrel_GetAction(1, &listed), KYREL_RESULT_ERROR);
            EXPECT_EQ(Kyrel_GetAction(-1, &listed), KYREL_RESULT_ERROR);
            const int kind = kind_of_event[event];
            if (kind >= 0) {
                ASSERT_EQ(Attached(kind), 1);
                int handle = 0;
                ASSERT_EQ(Kyrel_GetAttachedPhysicObjects(kind, &handle), KYREL_RESULT_SUCCESS);
                // For a magnet the attached handle is that of the source emitter, for the other
                // two kinds that of the obstacle or wind, so record.source is right in each case.
                EXPECT_EQ(handle, record.source);
            }
            // Removing the only action of an attachment detaches it.
            EXPECT_EQ(Kyrel_DestroyAction(1), KYREL_RESULT_ERROR);
            // This follows the failed removal at index 1, so its success also shows that the bad
            // index took nothing away.
            ASSERT_EQ(Kyrel_DestroyAction(0), KYREL_RESULT_SUCCESS);
            EXPECT_EQ(Kyrel_GetActionCount(), 0);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(Attached(k), 0);
            }
        }
    }
    EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
}

TEST_F(PhysicsHost, ActionFieldsSourcesAndSpawnTargetsAreChecked) {
    MakeScene();
    EffectBuilder folders;
    // The leaf is 3-D throughout, so the folder can serve as a magnet source. The case that spawns
    // into the folder is then refused although its leaf has 3-D content.
    TemplateRecord& inside = folders.AddFolder("group").AddTemplate("inside", folders.NextId());
    inside.Is3d().CurrentShape().is_3d = true;
    const int folder_file = Open(folders);
    const int folder = Kyrel_LoadEmitter(folder_file, "group");
    ASSERT_GE(folder, 1);

    // One row of the table: `change` alters a record that Record made valid for the pair, so the
    // outcome depends on that alteration alone. It is a std::function because some rows capture
    // the fixture or the folder handle and others capture nothing.
    struct Case {
        const char* what;
        int event;
        int action;
        std::function<void(KYREL_ACTION&)> change;
        int result;
    };
    const std::vector<Case> cases = {
        {"a report that inherits", 1, 0, [](KYREL_ACTION& a) { a.inherited[7] = 0.0f; }, KYREL_RESULT_ERROR},
        {"a report with a factor", 3, 0, [](KYREL_ACTION& a) { a.factor = 1.0f; }, KYREL_RESULT_ERROR},
        {"a report with a spawn type", 3, 1, [](KYREL_ACTION& a) { a.spawn_type = 0; }, KYREL_RESULT_ERROR},
        {"a stop with a spawn kind", 3, 2, [](KYREL_ACTION& a) { a.spawn_kind = 1; }, KYREL_RESULT_ERROR},
        {"an obstacle factor with a magnet radius", 3, 3, [](KYREL_ACTION& a) { a.magnet_radius = 50; },
         KYREL_RESULT_ERROR},
        {"a factor that inherits", 5, 3, [](KYREL_ACTION& a) { a.inherited[0] = 1.0f; }, KYREL_RESULT_ERROR},
        {"a spawn with a factor", 1, 4, [](KYREL_ACTION& a) { a.factor = 1.0f; }, KYREL_RESULT_ERROR},
        {"a spawn of the type count", 1, 4, [](KYREL_ACTION& a) { a.spawn_type = 2; }, KYREL_RESULT_ERROR},
        {"a spawn of no type", 1, 4, [](KYREL_ACTION& a) { a.spawn_type = -1; }, KYREL_RESULT_ERROR},
        {"a spawn with magnet properties", 4, 4, [](KYREL_ACTION& a) { a.magnet_centre_strength = 1.0f; },
         KYREL_RESULT_ERROR},
        {"a source spawn with a spawn type", 4, 5, [](KYREL_ACTION& a) { a.spawn_type = 0; }, KYREL_RESULT_ERROR},
        {"a creation report with a source", 0, 0, [&](KYREL_ACTION& a) { a.source = obstacle_; }, KYREL_RESULT_ERROR},
        {"an existence report with a source type", 2, 0, [](KYREL_ACTION& a) { a.magnet_source_type = 0; },
         KYREL_RESULT_ERROR},
        {"an obstacle that does not exist", 3, 0, [&](KYREL_ACTION& a) { a.source = obstacle_ + 100; },
         KYREL_RESULT_ERROR},
        {"a wind handle on an obstacle event", 3, 0, [&](KYREL_ACTION& a) { a.source = wind_ + 200; },
         KYREL_RESULT_ERROR},
        {"an obstacle with a source type", 3, 0, [](KYREL_ACTION& a) { a.magnet_source_type = 0; }, KYREL_RESULT_ERROR},
        {"a wind that does not exist", 5, 3, [&](KYREL_ACTION& a) { a.source = wind_ + 100; }, KYREL_RESULT_ERROR},
        {"a magnet without a source type", 4, 0, [](KYREL_ACTION& a) { a.magnet_source_type = -1; },
         KYREL_RESULT_ERROR},
        {"a magnet source type past the count", 4, 0, [](KYREL_ACTION& a) { a.magnet_source_type = 3; },
         KYREL_RESULT_ERROR},
        {"a magnet on no emitter", 4, 0, [](KYREL_ACTION& a) { a.source = 999; }, KYREL_RESULT_ERROR},
        // A folder's magnet is its first leaf's.
        {"a magnet on a folder", 4, 0, [&](KYREL_ACTION& a) { a.source = folder; }, KYREL_RESULT_SUCCESS},
        // The type is checked against the emitter it is born in: the attractor has a third type.
        {"a spawn in another emitter's third type", 1, 4,
         [&](KYREL_ACTION& a) {
             // The target refuses type 2 in an earlier row, having only types 0 and 1. Here the
             // same index is accepted because spawn_emitter names the attractor, whose types run
             // from 0 to 2.
             a.spawn_emitter = attractor_;
             a.spawn_type = 2;
         },
         KYREL_RESULT_SUCCESS},
        {"a spawn in an emitter that does not exist", 1, 4, [](KYREL_ACTION& a) { a.spawn_emitter = 999; },
         KYREL_RESULT_ERROR},
        {"a spawn in a folder", 3, 4, [&](KYREL_ACTION& a) { a.spawn_emitter = folder; }, KYREL_RESULT_ERROR},
        {"a magnet on another type of the attractor", 4, 1, [](KYREL_ACTION& a) { a.magnet_source_type = 2; },
         KYREL_RESULT_SUCCESS},
    };
    ASSERT_EQ(Kyrel_LockParticlesType(target_, 0), KYREL_RESULT_SUCCESS);
    // Rows do not depend on each other, because each ends with an empty list. The checks are
    // mostly EXPECTs, so a row that fails does not hide the ones after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KYREL_ACTION record = Record(c.event, c.action);
        c.change(record);
        // Copied after the change and before the call, so the byte comparison below catches a
        // library that writes into the record it was given.
        const KYREL_ACTION kept = record;
        EXPECT_EQ(Kyrel_CreateAction(&record), c.result);
        EXPECT_EQ(std::memcmp(&kept, &record, sizeof(record)), 0) << "the host's record changed";
        EXPECT_EQ(Kyrel_GetActionCount(), c.result == KYREL_RESULT_SUCCESS ? 1 : 0);
        // Removes index 0 until nothing is left, as later actions move down after each removal.
        // This also clears a record that was accepted against expectation, so it cannot disturb
        // the count of the next row.
        while (Kyrel_GetActionCount() > 0) {
            ASSERT_EQ(Kyrel_DestroyAction(0), KYREL_RESULT_SUCCESS);
        }
    }
    ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);

    // A template marked 3-D whose content is all 2-D takes no actions.
    EffectBuilder hollow_builder;
    // Only the template flag is set here; the shape and the particles stay as the builder makes
    // them, unlike in Add3d.
    hollow_builder.Template(0).Is3d();
    // "fountain" is the name under which the builder's own first template, Template(0), is loaded
    // throughout these tests.
    const int hollow = Kyrel_LoadEmitter(Open(hollow_builder), "fountain");
    ASSERT_EQ(Kyrel_LockParticlesType(hollow, 0), KYREL_RESULT_SUCCESS);
    // The plainest allowed pair, with no source, factor or spawn. The refusal can then come only
    // from the emitter's content.
    const KYREL_ACTION creation = Record(0, 0);
    EXPECT_EQ(Kyrel_CreateAction(&creation), KYREL_RESULT_ERROR);
    ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);

    // Without a lock nothing is listed, installed or removed.
    const KYREL_ACTION report = Record(0, 0);
    KYREL_ACTION out = Identity();
    EXPECT_EQ(Kyrel_CreateAction(&report), KYREL_RESULT_ERROR);
    // Without a lock the action count answers 0, while the attachment count below answers an
    // error. Code that must notice an absent lock cannot use the action count for it.
    EXPECT_EQ(Kyrel_GetActionCount(), 0);
    EXPECT_EQ(Kyrel_GetAction(0, &out), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_DestroyAction(0), KYREL_RESULT_ERROR);
    EXPECT_EQ(Attached(KYREL_PHYSIC_OBSTACLE), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_CreateAction(nullptr), KYREL_RESULT_ERROR);
}

TEST_F(PhysicsHost, TheListKeepsItsOrderAndRemovalFindsTheMagnetOfTheRightSourceType) {
    MakeScene();
    ASSERT_EQ(Kyrel_LockParticlesType(target_, 0), KYREL_RESULT_SUCCESS);
    // Installed out of order; listed set first, then obstacles, winds and magnets, each by its actions.
    std::vector<KYREL_ACTION> installed = {Record(4, 0), Record(4, 0), Record(5, 3), Record(3, 4),
                                           Record(3, 0), Record(2, 0), Record(1, 4), Record(0, 0)};
    // Without this change the first two records would be equal, and installing an equal record
    // adds nothing: the list would hold 7 actions instead of 8.
    installed[1].magnet_source_type = 1;
    for (const KYREL_ACTION& record : installed) {
        ASSERT_EQ(Kyrel_CreateAction(&record), KYREL_RESULT_SUCCESS) << Describe(record);
    }
    // The order does not follow event numbers: the wind, event 5, comes before the magnets, event
    // 4. Within the obstacle, action 0 comes before action 4 although 4 was installed first. In
    // the indexes used below, 0 to 2 are the actions without an object, 3 and 4 the obstacle's, 5
    // the wind's, 6 and 7 the magnets'.
    const std::vector<KYREL_ACTION> order = {installed[7], installed[6], installed[5], installed[4],
                                             installed[3], installed[2], installed[0], installed[1]};
    ASSERT_EQ(Kyrel_GetActionCount(), static_cast<int>(order.size()));
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        KYREL_ACTION listed = Identity();
        ASSERT_EQ(Kyrel_GetAction(i, &listed), KYREL_RESULT_SUCCESS);
        EXPECT_TRUE(Same(listed, order[static_cast<size_t>(i)])) << i << ": " << Describe(listed);
    }
    // Kyrel_GetAttachedPhysicObjects is not told how long the array is, so the count is asserted
    // to be 2 before the call writes into it.
    int magnets[2] = {};
    ASSERT_EQ(Attached(KYREL_PHYSIC_MAGNET), 2);
    ASSERT_EQ(Kyrel_GetAttachedPhysicObjects(KYREL_PHYSIC_MAGNET, magnets), KYREL_RESULT_SUCCESS);
    // Attachments are kept per source type, not per emitter, so an emitter used through two of its
    // types is counted twice and its handle is listed twice.
    EXPECT_EQ(magnets[0], attractor_);
    EXPECT_EQ(magnets[1], attractor_);

    // The report of the second magnet goes with its magnet; the first one, of the same emitter, stays.
    ASSERT_EQ(Kyrel_DestroyAction(7), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Attached(KYREL_PHYSIC_MAGNET), 1);
    // With index 7 gone, index 6 is the last entry. Source type 0 proves that the removal did not
    // pick the other magnet by its equal emitter handle.
    KYREL_ACTION last = Identity();
    ASSERT_EQ(Kyrel_GetAction(6, &last), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(last.magnet_source_type, 0);

    // An obstacle keeps its attachment while one of its actions is left.
    ASSERT_EQ(Kyrel_DestroyAction(3), KYREL_RESULT_SUCCESS);
    // The obstacle's report at index 3 was removed and its spawn moved down into that place. The
    // next removal at 3 takes the spawn, and the one after that the wind, which has moved down in
    // turn.
    EXPECT_EQ(Attached(KYREL_PHYSIC_OBSTACLE), 1);
    ASSERT_EQ(Kyrel_DestroyAction(3), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Attached(KYREL_PHYSIC_OBSTACLE), 0);
    // A wind goes with its one action.
    ASSERT_EQ(Kyrel_DestroyAction(3), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Attached(KYREL_PHYSIC_WIND), 0);
    // Eight were installed and four removed: one magnet report, two obstacle actions and the
    // wind's. The three actions without an object and the first magnet's report are left.
    EXPECT_EQ(Kyrel_GetActionCount(), 4);
    // The kinds are 0 to 2, so 3 and -1 lie just outside on either side; both are errors even
    // though a lock is held.
    EXPECT_EQ(Kyrel_GetAttachedPhysicObjectsCount(3), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetAttachedPhysicObjects(-1, magnets), KYREL_RESULT_ERROR);
    ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
}

/// The capacity of particle set `type` of `emitter`: the first slot a descriptor cannot name. Below it every
/// slot reads a visibility, 100 for a type that keeps none per particle.
int Capacity(int emitter, int type) {
    // The slot takes the upper 16 bits of a descriptor, so there are 65536 values to try and the
    // loop always ends.
    constexpr uint32_t kSlots = 1u << 16;
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        // The slot sits in bits 16 to 31, the type in bits 11 to 15 and the emitter in bits 0 to
        // 10. Slot 3 of type 1 in emitter 2 gives 196608 + 2048 + 2 = 198658.
        const uint32_t descriptor = slot << 16 | static_cast<uint32_t>(type) << 11 | static_cast<uint32_t>(emitter);
        // A reading of 0 is taken as the end of the array, so this works only for types whose
        // visibility is never 0. The types measured with it are given a constant visibility of 100
        // for that reason.
        if (Kyrel_ParticleGetProperty(descriptor, KYREL_PROPERTY_VISIBILITY) == 0.0f) {
            return static_cast<int>(slot);
        }
    }
    return static_cast<int>(kSlots);
}

// Walks the type under its own lock and answers -1 if the lock is refused, so that an unknown type
// differs from an empty one, which gives 0. It ends by unlocking, so it is called when the test
// holds no lock.
int CountParticles(int emitter, int type) {
    if (Kyrel_LockParticlesType(emitter, type) != KYREL_RESULT_SUCCESS) {
        return -1;
    }
    int count = 0;
    KYREL_PARTICLE particle;
    while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
        ++count;
    }
    Kyrel_UnlockParticlesType();
    return count;
}

TEST_F(PhysicsHost, BirthsWithMagnetsAndARefusingLimiterKeepTheCapacityNearTheLivePeak) {
    // A ring of short-lived particles, half of them born outside the limiter, each pulled by the one particle
    // of a core: every birth also places a trial particle in the core's set to find its target.
    EffectBuilder builder;
    TemplateRecord& ring = builder.Template(0);
    // The sizes of the ring lie on both sides of the limiter's radius, so each stretch of play has
    // accepted and refused births. A slot has to come back in both cases.
    ring.Shape(Quenvaro::testing::kCircle).CurrentShape().Size(10.0f, 60.0f);
    ring.params[2] = CurveRecord::Interval(0.0f, 360.0f);
    ParticleTypeRecord& motes = ring.ParticleType(0);
    motes.Number(300.0f);
    // A mote lives at most 0.4 second, which is 20 frames. The 10000 births of this test therefore
    // pass through the same slots many times over, and slots that were not given back would add
    // up.
    motes.curves[Quenvaro::testing::kLife] = CurveRecord::MinMax(0.2f, 0.4f, 0.0f, 100.0f);
    motes.curves[Quenvaro::testing::kVisibilityOverLife] =
        CurveRecord::Constant(Quenvaro::testing::CurveKind::kPlain, 100.0f);
    // Each mote that dies gives birth to a spark where it is, which the limiter refuses outside it.
    ParticleTypeRecord& sparks = ring.AddParticleType("spark");
    // A fixed life of 0.2 second keeps few sparks alive at a time, so the bound on their array
    // stays low as well.
    sparks.curves[Quenvaro::testing::kLife] = CurveRecord::MinMax(0.2f, 0.2f, 0.0f, 100.0f);
    sparks.curves[Quenvaro::testing::kVisibilityOverLife] =
        CurveRecord::Constant(Quenvaro::testing::CurveKind::kPlain, 100.0f);
    // No sparks are born by themselves; those that appear come from the destruction action
    // installed below.
    sparks.Number(0.0f);
    TemplateRecord& core = builder.AddTemplate("core");
    ParticleTypeRecord& dot = core.ParticleType(0);
    dot.Number(2.0f);
    // At 60 seconds these live far longer than the motes, so the magnet keeps a target while motes
    // come and go.
    dot.curves[Quenvaro::testing::kLife] = CurveRecord::MinMax(60.0f, 60.0f, 0.0f, 100.0f);
    dot.curves[Quenvaro::testing::kVisibilityOverLife] =
        CurveRecord::Constant(Quenvaro::testing::CurveKind::kPlain, 100.0f);
    const int file = Open(builder);
    const int swarm = Kyrel_LoadEmitter(file, "fountain");
    const int source = Kyrel_LoadEmitter(file, "core");
    ASSERT_GE(swarm, 1);
    ASSERT_GE(source, 1);
    // Value-initialised, so fields that are not set here are zero.
    KYREL_LIMITER limiter{};
    limiter.type = KYREL_LIMITER_CIRCLE;
    limiter.radius = 35.0f;
    ASSERT_EQ(Kyrel_SetLimiter(swarm, &limiter), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_LockParticlesType(swarm, 0), KYREL_RESULT_SUCCESS);
    KYREL_ACTION pull = Identity();
    pull.event = KYREL_EVENT_MAGNET;
    pull.source = source;
    pull.magnet_source_type = 0;
    pull.action = 3;
    pull.magnet_radius = 100;
    pull.magnet_centre_strength = 50.0f;
    pull.magnet_radius_strength = 10.0f;
    ASSERT_EQ(Kyrel_CreateAction(&pull), KYREL_RESULT_SUCCESS);
    // The identity record is installed without changes: it is the report of a creation, and the
    // loop below counts its events to know how many motes were born.
    KYREL_ACTION births = Identity();
    ASSERT_EQ(Kyrel_CreateAction(&births), KYREL_RESULT_SUCCESS);
    KYREL_ACTION spark = Identity();
    spark.event = KYREL_EVENT_DESTRUCTION;
    spark.action = 4;
    spark.spawn_type = 1;
    ASSERT_EQ(Kyrel_CreateAction(&spark), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);

    int born = 0;
    int peak = 0;
    int core_peak = 0;
    int spark_peak = 0;
    // Play normally ends at 10000 births. The limit of 5000 frames, which is 100 seconds, stops a
    // run in which births dry up; the ASSERT after the loop then reports it.
    for (int frame = 0; frame < 5000 && born < 10000; ++frame) {
        // The events of an update last until the next update of any emitter.
        Kyrel_Update(swarm, kFrame);
        KYREL_EVENT event;
        while (Kyrel_GetNextEvent(&event) == KYREL_RESULT_SUCCESS) {
            born += event.kind == KYREL_EVENT_CREATION ? 1 : 0;
        }
        Kyrel_Update(source, kFrame);
        // The peaks are sampled once per frame after both updates, so a short high within an
        // update can be overlooked. The room in the bounds below allows for that.
        peak = std::max(peak, CountParticles(swarm, 0));
        spark_peak = std::max(spark_peak, CountParticles(swarm, 1));
        core_peak = std::max(core_peak, CountParticles(source, 0));
    }
    ASSERT_GE(born, 10000);
    ASSERT_GT(peak, 0);
    // The arrays grow by a quarter, at least 10, when no slot is free: with every slot given back they never
    // hold much more than the most particles alive at once.
    EXPECT_LE(Capacity(swarm, 0), peak + peak / 2 + 20) << "live peak " << peak;
    // For a live peak of 80 the bound is 80 + 40 + 20 = 140, while an array of 80 grows by only 20
    // at a time. If refused births kept their slots, the arrays would follow the number of births
    // and go far beyond this.
    EXPECT_LE(Capacity(swarm, 1), spark_peak + spark_peak / 2 + 20) << "live peak " << spark_peak;
    EXPECT_LE(Capacity(source, 0), core_peak + core_peak / 2 + 20) << "live peak " << core_peak;
    // The magnet must still be attached at the end: the trial particles placed and withdrawn in
    // the core's set may not cost it its attachment.
    ASSERT_EQ(Kyrel_LockParticlesType(swarm, 0), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Attached(KYREL_PHYSIC_MAGNET), 1);
    EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
}

/// Plays `frames` frames of `emitter`, and of `also` after it, and answers how many events of `kind` the
/// updates of `emitter` raised.
int PlayCounting(int emitter, int frames, int kind, int also = 0) {
    // The events are drained before `also` is updated, because that update ends them; hence events
    // of `also` are not counted. Handles start at 1, so 0 can stand for no second emitter.
    int count = 0;
    for (int frame = 0; frame < frames; ++frame) {
        Kyrel_Update(emitter, kFrame);
        KYREL_EVENT event;
        while (Kyrel_GetNextEvent(&event) == KYREL_RESULT_SUCCESS) {
            count += event.kind == kind ? 1 : 0;
        }
        if (also != 0) {
            Kyrel_Update(also, kFrame);
        }
    }
    return count;
}

TEST_F(PhysicsHost, ObjectsAndEmittersMayGoInTheMiddleOfPlay) {
    EffectBuilder builder;
    // The fountain's drops rise through a ball above it.
    builder.Template(0).ParticleType(0).Number(300.0f).curves[Quenvaro::testing::kLife] =
        CurveRecord::MinMax(0.5f, 0.5f, 0.0f, 100.0f);
    builder.Template(0).AddParticleType("spark");
    TemplateRecord& core = builder.AddTemplate("core");
    // Gives the core types 0 and 1, one for each of the two magnets installed below.
    core.AddParticleType("second");
    builder.AddTemplate("target").AddParticleType("second");
    // This emitter has type 0 only and bears nothing by itself. A particle found in it later could
    // only have come from a spawn directed at the wrong type.
    builder.AddTemplate("single").ParticleType(0).Number(0.0f);
    const int file = Open(builder);
    const int fountain = Kyrel_LoadEmitter(file, "fountain");
    int source = Kyrel_LoadEmitter(file, "core");
    int target = Kyrel_LoadEmitter(file, "target");
    ASSERT_GE(target, 1);
    KYREL_OBSTACLE ball{KYREL_OBSTACLE_SPHERE, 30.0f, 0, nullptr};
    // With radius 30 the ball reaches from y = 30 to y = 90 above the emitter, across the way of
    // the drops.
    const KYREL_POSITION above{0.0f, 60.0f, 0.0f};
    const int obstacle = Kyrel_CreateObstacle(&ball, &above, 0);
    ASSERT_GE(obstacle, 1);

    ASSERT_EQ(Kyrel_LockParticlesType(fountain, 0), KYREL_RESULT_SUCCESS);
    std::vector<KYREL_ACTION> actions;
    KYREL_ACTION hit = Identity();
    hit.event = KYREL_EVENT_COLLISION;
    hit.source = obstacle;
    actions.push_back(hit);
    // The same record is used twice: push_back stored a copy of the report, and the changed record
    // is then the spawn for the same obstacle.
    hit.action = 4;
    hit.spawn_type = 1;
    actions.push_back(hit);
    // Two magnets of the same emitter, one per source type: unloading it takes both.
    for (int type = 0; type < 2; ++type) {
        KYREL_ACTION pull = Identity();
        pull.event = KYREL_EVENT_MAGNET;
        pull.source = source;
        pull.magnet_source_type = type;
        actions.push_back(pull);
    }
    KYREL_ACTION spawn = Identity();
    spawn.event = KYREL_EVENT_DESTRUCTION;
    spawn.action = 4;
    // Deaths in the fountain give birth in type 1 of another emitter. The target is updated along
    // with the fountain, so these particles age and are visible when it is locked.
    spawn.spawn_emitter = target;
    spawn.spawn_type = 1;
    actions.push_back(spawn);
    for (const KYREL_ACTION& action : actions) {
        ASSERT_EQ(Kyrel_CreateAction(&action), KYREL_RESULT_SUCCESS) << Describe(action);
    }
    ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
    ASSERT_GT(PlayCounting(fountain, 100, KYREL_EVENT_COLLISION, target), 0) << "the drops meet the ball";

    // The obstacle goes while drops are on it.
    ASSERT_EQ(Kyrel_DestroyPhysicObject(KYREL_PHYSIC_OBSTACLE, obstacle), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_LockParticlesType(fountain, 0), KYREL_RESULT_SUCCESS);
    // Destroying the obstacle also removes the actions that named it, without the host detaching
    // them from each type first.
    EXPECT_EQ(Attached(KYREL_PHYSIC_OBSTACLE), 0);
    ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(PlayCounting(fountain, 50, KYREL_EVENT_COLLISION, target), 0);

    // The magnet's source goes, and a new emitter takes its handle: no magnet follows it.
    Kyrel_Update(source, kFrame);
    ASSERT_EQ(Kyrel_UnloadEmitter(source), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_LockParticlesType(fountain, 0), KYREL_RESULT_SUCCESS);
    // One unload has to take both attachments; stopping after the first one that matches the
    // handle would leave 1 here.
    EXPECT_EQ(Attached(KYREL_PHYSIC_MAGNET), 0);
    ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
    // The core is loaded again while the fountain plays on. A magnet still held by number would
    // now pull towards this new emitter.
    source = Kyrel_LoadEmitter(file, "core");
    PlayCounting(fountain, 20, KYREL_EVENT_MAGNET, target);

    // The spawn target goes; its handle then names an emitter without the spawned type.
    const int sparks_before = CountParticles(target, 1);
    // Makes sure the spawn worked before its target goes, as otherwise the checks below would pass
    // without testing anything.
    EXPECT_GT(sparks_before, 0) << "dying drops gave birth in the target";
    ASSERT_EQ(Kyrel_UnloadEmitter(target), KYREL_RESULT_SUCCESS);
    // Here drops die while the handle in their spawn action names no emitter.
    PlayCounting(fountain, 50, KYREL_EVENT_DESTRUCTION);
    const int single = Kyrel_LoadEmitter(file, "single");
    // A precondition of the next check: only if the handle is reused does the old spawn action
    // reach the new emitter. Its type 1 does not exist there, and the spawn must not fall back to
    // type 0.
    ASSERT_EQ(single, target) << "the handle released last is given out next";
    PlayCounting(fountain, 50, KYREL_EVENT_DESTRUCTION, single);
    EXPECT_EQ(CountParticles(single, 0), 0) << "no spawn into another type of the new emitter";
    ASSERT_EQ(Kyrel_LockParticlesType(fountain, 0), KYREL_RESULT_SUCCESS);
    // Of the five actions, two went with the obstacle and two with the core. The destruction spawn
    // stays, although the emitter it named was unloaded, since a spawn target is not an
    // attachment.
    EXPECT_EQ(Kyrel_GetActionCount(), 1);
    ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_UnloadEmitter(fountain), KYREL_RESULT_SUCCESS);
}

/// Drops that rise straight up at 100 units a second, without weight, for 3 seconds each; a second type,
/// "spark", is born only by actions.
EffectBuilder RisingDrops() {
    // Returned by value, so each round of a test gets a builder of its own and may change it, as
    // the magnet test does when it sets the velocity to zero.
    EffectBuilder builder;
    TemplateRecord& rising = builder.Template(0);
    rising.params[1] = CurveRecord::Interval(810.0f, 810.0f).Base(-720);
    ParticleTypeRecord& drops = rising.ParticleType(0);
    drops.Number(10.0f).Velocity(100.0f, 100.0f);
    // Without weight the speed stays at 100, so expected heights follow from time alone: a drop is
    // 40 units up after 0.4 second, or 20 frames, and could rise 300 units in its life.
    drops.curves[Quenvaro::testing::kWeight] = CurveRecord::MinMax(0.0f, 100.0f, 0.0f, 0.0f);
    drops.curves[Quenvaro::testing::kLife] = CurveRecord::MinMax(3.0f, 3.0f, 0.0f, 100.0f);
    drops.curves[Quenvaro::testing::kVisibilityOverLife] =
        CurveRecord::Constant(Quenvaro::testing::CurveKind::kPlain, 100.0f);
    ParticleTypeRecord& sparks = rising.AddParticleType("spark");
    sparks.Number(0.0f);
    return builder;
}

/// What one frame of play showed: the events and the drops' and sparks' places.
struct Seen {
    // These are copies taken during the frame, so they stay readable after later updates have
    // ended the events and moved the particles. Drops are type 0 and sparks type 1.
    std::vector<KYREL_EVENT> events;
    std::vector<KYREL_PARTICLE> drops;
    std::vector<KYREL_PARTICLE> sparks;
};

// Copies each particle of the type under a lock of its own, which it releases. A refused lock
// gives an empty list, the same as a type with no particles alive.
std::vector<KYREL_PARTICLE> Walk(int emitter, int type) {
    std::vector<KYREL_PARTICLE> particles;
    if (Kyrel_LockParticlesType(emitter, type) == KYREL_RESULT_SUCCESS) {
        KYREL_PARTICLE particle;
        while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
            particles.push_back(particle);
        }
        Kyrel_UnlockParticlesType();
    }
    return particles;
}

// Within a frame the order matters: update the emitter, drain its events, copy its particles, and
// only then update `also`, which would end the events. Emitter state carries over between calls,
// so several short calls continue the same play.
std::vector<Seen> Watch(int emitter, int frames, int also = 0) {
    std::vector<Seen> seen;
    for (int frame = 0; frame < frames; ++frame) {
        Kyrel_Update(emitter, kFrame);
        // The reference is used only within this round, because the next emplace_back may move the
        // elements.
        Seen& now = seen.emplace_back();
        KYREL_EVENT event;
        while (Kyrel_GetNextEvent(&event) == KYREL_RESULT_SUCCESS) {
            now.events.push_back(event);
        }
        now.drops = Walk(emitter, 0);
        now.sparks = Walk(emitter, 1);
        if (also != 0) {
            Kyrel_Update(also, kFrame);
        }
    }
    return seen;
}

// With no drops at all the answer is -1.0e9, which lies below any height tested, so an empty run
// counts as nothing having passed.
float Highest(const std::vector<Seen>& seen) {
    float highest = -1.0e9f;
    for (const Seen& frame : seen) {
        for (const KYREL_PARTICLE& drop : frame.drops) {
            highest = std::max(highest, drop.y);
        }
    }
    return highest;
}

/// The first event of `kind`: its frame, or -1.
int FirstEvent(const std::vector<Seen>& seen, int kind, KYREL_EVENT* out) {
    // Searches in the order of play and writes `out` only when something is found. Callers pass a
    // zeroed event and can tell from a kind still 0 that there was none.
    for (size_t f = 0; f < seen.size(); ++f) {
        for (const KYREL_EVENT& event : seen[f].events) {
            if (event.kind == kind) {
                *out = event;
                return static_cast<int>(f);
            }
        }
    }
    return -1;
}

int CountEvents(const std::vector<Seen>& seen, int kind) {
    int count = 0;
    for (const Seen& frame : seen) {
        count += static_cast<int>(std::count_if(frame.events.begin(), frame.events.end(),
                                                [&](const KYREL_EVENT& e) { return e.kind == kind; }));
    }
    return count;
}

// The largest number of sparks alive in any one frame, not the total born; 0 means no frame showed
// a spark.
size_t MostSparks(const std::vector<Seen>& seen) {
    size_t most = 0;
    for (const Seen& frame : seen) {
        most = std::max(most, frame.sparks.size());
    }
    return most;
}

TEST_F(PhysicsHost, ObstacleActionsDoWhatTheySay) {
    // The drops rise into a ball whose lowest point is 40 units above the emitter.
    constexpr float kBallBottom = 40.0f;
    // 100 frames are 2 seconds, ample for the first drop, which needs 0.4 second to reach the
    // ball.
    constexpr int kFrames = 100;
    for (int action = -1; action <= 4; ++action) {
        SCOPED_TRACE("action " + std::to_string(action));
        // Each round starts from an empty library, so neither obstacles nor events of the previous
        // action can affect it.
        Kyrel_DestroyAll();
        const int file = Open(RisingDrops());
        const int emitter = Kyrel_LoadEmitter(file, "fountain");
        KYREL_OBSTACLE ball{KYREL_OBSTACLE_SPHERE, 20.0f, 0, nullptr};
        const KYREL_POSITION at{0.0f, kBallBottom + 20.0f, 0.0f};
        const int obstacle = Kyrel_CreateObstacle(&ball, &at, 0);
        ASSERT_EQ(Kyrel_LockParticlesType(emitter, 0), KYREL_RESULT_SUCCESS);
        KYREL_ACTION record = Identity();
        record.event = KYREL_EVENT_COLLISION;
        record.source = obstacle;
        // Round -1 creates the ball but installs nothing. In the other rounds the report goes in
        // first, because its event is how the test notices a hit; for action 0 the second
        // installation repeats the report and adds nothing.
        if (action >= 0) {
            ASSERT_EQ(Kyrel_CreateAction(&record), KYREL_RESULT_SUCCESS) << "the report";
            record.action = action;
            if (action == 3) {
                record.factor = 0.5f;
            } else if (action == 4) {
                record.spawn_type = 1;
            }
            ASSERT_EQ(Kyrel_CreateAction(&record), KYREL_RESULT_SUCCESS);
        }
        ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
        // Up to the first hit, then the drop that hit is followed.
        std::vector<Seen> seen;
        KYREL_EVENT hit{};
        // Plays one frame at a time so that the drop can be read in the very frame of its hit.
        // Without a hit, as in round -1, this ends after 100 frames with `hit` still zeroed.
        while (static_cast<int>(seen.size()) < kFrames && FirstEvent(seen, KYREL_EVENT_COLLISION, &hit) < 0) {
            seen.push_back(Watch(emitter, 1).front());
        }
        KYREL_POSITION at_hit{};
        // The event carries the descriptor of the drop, which identifies the same drop here and
        // five frames later. These readings are used only for the actions after which the drop
        // lives on.
        Kyrel_ParticleGetPosition(hit.particle, &at_hit);
        const float speed_at_hit = Kyrel_ParticleGetProperty(hit.particle, KYREL_PROPERTY_VELOCITY);
        const size_t drops_at_hit = seen.back().drops.size();
        // These five frames are kept apart from `seen`. The position taken right after them is
        // then exactly 0.1 second of play away from at_hit.
        const std::vector<Seen> next = Watch(emitter, 5);
        KYREL_POSITION later{};
        Kyrel_ParticleGetPosition(hit.particle, &later);
        for (const Seen& frame : Watch(emitter, kFrames)) {
            seen.push_back(frame);
        }
        if (action < 0) {
            // Not attached, the ball is no obstacle to the drops.
            EXPECT_EQ(CountEvents(seen, KYREL_EVENT_COLLISION), 0);
            // 40 units above the lowest point is the top of the ball, so the drops went all the
            // way through it.
            EXPECT_GT(Highest(seen), kBallBottom + 40.0f);
            continue;
        }
        ASSERT_GT(hit.kind, 0) << "no hit was reported";
        EXPECT_NEAR(hit.second.y, kBallBottom, 1.0f) << "the hit point is the ball's lowest point";
        EXPECT_GT(CountEvents(seen, KYREL_EVENT_COLLISION), 3);
        // The one unit of tolerance covers a drop that is stopped slightly beyond the surface;
        // anything higher counts as having got past.
        const bool passes = Highest(seen) > kBallBottom + 1.0f;
        // 5 times 20 ms is 0.1 second: a bounced drop covers 5 units in it and one that carries on
        // covers 10.
        constexpr float kFiveFrames = 5.0f * static_cast<float>(kFrame) / 1000.0f;
        // The emitter steps at its own 30 frames a second, so a place read between its steps is up to one step
        // behind.
        constexpr float kStep = 1.0f / 30.0f;
        switch (action) {
            case 1:
                // The drop that hit is gone at once, and none gets past.
                EXPECT_LT(next.front().drops.size(), drops_at_hit + 1);
                EXPECT_FALSE(passes);
                break;
            case 2:
                // The drop stays where it met the ball.
                EXPECT_NEAR(Length(Minus(later, at_hit)), 0.0f, 0.01f);
                EXPECT_FALSE(passes);
                break;
            case 3:
                // Half of the 100 units a second it rose with. The reading comes from the frame of
                // the hit, so the bounce must already be in the speed by then.
                EXPECT_NEAR(speed_at_hit, 50.0f, 0.5f) << "bounced at half speed";
                EXPECT_NEAR(later.x - at_hit.x, 0.0f, 0.01f);
                EXPECT_NEAR(later.y - at_hit.y, -50.0f * kFiveFrames, 50.0f * kStep + 0.01f)
                    << "straight back down at 50 units a second";
                EXPECT_FALSE(passes);
                break;
            case 4:
                // A spark is born where the drop met the ball, so each must be above y = 10. One
                // born at the emitter, at height 0, would fail.
                EXPECT_GT(MostSparks(seen), 0u);
                for (const Seen& frame : seen) {
                    for (const KYREL_PARTICLE& spark : frame.sparks) {
                        EXPECT_GT(spark.y, kBallBottom - 30.0f);
                    }
                }
                break;
            default:
                // A drop with only a report keeps rising at 100: 10 units in five frames, within
                // 100/30 + 0.01, about 3.34, for a step not yet taken.
                EXPECT_NEAR(later.y - at_hit.y, 100.0f * kFiveFrames, 100.0f * kStep + 0.01f)
                    << "a report alone keeps the drop going";
                EXPECT_EQ(MostSparks(seen), 0u);
                break;
        }
    }
}

TEST_F(PhysicsHost, AWindPushesByItsFactor) {
    // The drops rise at 100 units a second; a wind of 40 along +x pushes them by its factor.
    float drift[2] = {};
    // The second round repeats the first with half the factor, so the two drifts can be compared
    // directly.
    const float factors[2] = {1.0f, 0.5f};
    for (int i = 0; i < 2; ++i) {
        Kyrel_DestroyAll();
        const int file = Open(RisingDrops());
        const int emitter = Kyrel_LoadEmitter(file, "fountain");
        const KYREL_WIND breeze{1.0f, 0.0f, 0.0f, 40.0f};
        KYREL_ACTION push = Identity();
        push.event = KYREL_EVENT_WIND;
        push.source = Kyrel_CreateWind(&breeze);
        push.action = 3;
        push.factor = factors[i];
        ASSERT_EQ(Kyrel_LockParticlesType(emitter, 0), KYREL_RESULT_SUCCESS);
        ASSERT_EQ(Kyrel_CreateAction(&push), KYREL_RESULT_SUCCESS);
        ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
        // The first drop, over one second of its life.
        const uint32_t first = static_cast<uint32_t>(emitter);
        // Ten frames give the first drop time to be born. It has slot 0 of type 0, so its
        // descriptor is simply the emitter handle.
        Watch(emitter, 10);
        KYREL_POSITION from{}, to{};
        Kyrel_ParticleGetPosition(first, &from);
        // 50 frames are one second. Together with the ten before, the drop is at most 1.2 seconds
        // old, well within its 3, so slot 0 still holds the same drop.
        Watch(emitter, 50);
        Kyrel_ParticleGetPosition(first, &to);
        drift[i] = to.x - from.x;
        EXPECT_NEAR(to.y - from.y, 100.0f, 100.0f / 30.0f + 0.01f) << "the wind does not change the rise";
    }
    // 40 units a second at factor 1 make 40 units in one second, give or take one step of the
    // emitter.
    EXPECT_NEAR(drift[0], 40.0f, 40.0f / 30.0f + 0.01f);
    // The tolerance is much tighter than above, since both rounds are read after the same number
    // of frames and any lag behind a step is the same in both.
    EXPECT_NEAR(drift[1], 0.5f * drift[0], 0.01f);
}

TEST_F(PhysicsHost, MagnetActionsDoWhatTheySay) {
    // Still drops at the origin are pulled to the one particle of a core 100 units along +x.
    const KYREL_POSITION centre{100.0f, 0.0f, 0.0f};
    constexpr int kFrames = 150;
    for (int action = -1; action <= 5; ++action) {
        SCOPED_TRACE("action " + std::to_string(action));
        Kyrel_DestroyAll();
        EffectBuilder builder = RisingDrops();
        // Takes away the speed that RisingDrops set, so any movement seen is the work of the
        // magnet.
        builder.Template(0).ParticleType(0).Velocity(0.0f, 0.0f);
        TemplateRecord& core = builder.AddTemplate("core");
        // The core bears nothing by itself, so particles found in its type 0 after play must have
        // been born by action 5.
        core.ParticleType(0).Number(0.0f);
        const int file = Open(builder);
        const int emitter = Kyrel_LoadEmitter(file, "fountain");
        const int source = Kyrel_LoadEmitter(file, "core");
        ASSERT_EQ(Kyrel_SetEmitterPosition(source, &centre), KYREL_RESULT_SUCCESS);
        ASSERT_EQ(Kyrel_LockParticlesType(emitter, 0), KYREL_RESULT_SUCCESS);
        KYREL_ACTION record = Identity();
        record.event = KYREL_EVENT_MAGNET;
        record.source = source;
        record.magnet_source_type = 0;
        if (action >= 0) {
            // The pull is installed in each round except -1, as drops at rest would otherwise
            // never arrive and the action under test would have nothing to act on.
            record.action = 3;
            record.magnet_radius = 9999;
            record.magnet_centre_strength = 100.0f;
            record.magnet_radius_strength = 100.0f;
            ASSERT_EQ(Kyrel_CreateAction(&record), KYREL_RESULT_SUCCESS) << "the pull";
            // Started afresh so that the pull's radius and strengths do not carry over into the
            // report or the action under test, neither of which may hold them.
            record = Identity();
            record.event = KYREL_EVENT_MAGNET;
            record.source = source;
            record.magnet_source_type = 0;
            ASSERT_EQ(Kyrel_CreateAction(&record), KYREL_RESULT_SUCCESS) << "the report";
            record.action = action;
            if (action == 4) {
                record.spawn_type = 1;
            }
            // For action 3 the pull is already installed with its real strengths, and this bare
            // record has none. For action 0 it equals the report and changes nothing.
            if (action != 3) {
                ASSERT_EQ(Kyrel_CreateAction(&record), KYREL_RESULT_SUCCESS);
            }
        }
        ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
        const std::vector<Seen> seen = Watch(emitter, kFrames, source);
        float farthest = 0.0f;
        size_t at_centre = 0;
        size_t most_drops = 0;
        for (const Seen& frame : seen) {
            size_t here = 0;
            for (const KYREL_PARTICLE& drop : frame.drops) {
                farthest = std::max(farthest, drop.x);
                // A drop within 2 units of the core counts as having arrived. The largest count in
                // one frame is kept, which separates drops that pile up there from drops that
                // vanish.
                here += Length(Minus({drop.x, drop.y, drop.z}, centre)) < 2.0f ? 1 : 0;
            }
            at_centre = std::max(at_centre, here);
            most_drops = std::max(most_drops, frame.drops.size());
        }
        if (action < 0) {
            EXPECT_EQ(farthest, 0.0f) << "without a magnet the drops stay";
            continue;
        }
        EXPECT_GT(farthest, 90.0f) << "the drops are pulled to the core";
        KYREL_EVENT arrival{};
        ASSERT_GE(FirstEvent(seen, KYREL_EVENT_MAGNET, &arrival), 0) << "no arrival was reported";
        EXPECT_NEAR(Length(Minus(arrival.second, centre)), 0.0f, 1.0f);
        // Read once after play, through the core's own type 0, where action 5 gives birth.
        const size_t core_particles = Walk(source, 0).size();
        switch (action) {
            case 1:
                EXPECT_EQ(at_centre, 0u) << "arrived drops are gone";
                break;
            case 2:
                EXPECT_GT(at_centre, 3u) << "arrived drops stay at the core";
                break;
            case 4:
                EXPECT_GT(MostSparks(seen), 0u);
                break;
            case 5:
                EXPECT_GT(core_particles, 0u) << "arrivals give birth in the core's own type";
                break;
            default:
                break;
        }
        // The births are checked both ways: sparks may appear only with action 4 and core
        // particles only with action 5, so a spawn that went to the wrong emitter fails in either
        // round.
        if (action != 4) {
            EXPECT_EQ(MostSparks(seen), 0u);
        }
        if (action != 5) {
            EXPECT_EQ(core_particles, 0u);
        }
    }
}

TEST_F(PhysicsHost, MovingAnEmitterMovesEachAttachedObstacleOnce) {
    MakeScene();
    KYREL_OBSTACLE ball{KYREL_OBSTACLE_SPHERE, 5.0f, 0, nullptr};
    const KYREL_POSITION far_away{500.0f, 0.0f, 0.0f};
    const int loose = Kyrel_CreateObstacle(&ball, &far_away, 0);
    // The scene's obstacle is attached to both types of the target, the loose one to none.
    for (int type = 0; type < 2; ++type) {
        ASSERT_EQ(Kyrel_LockParticlesType(target_, type), KYREL_RESULT_SUCCESS);
        // The same obstacle is attached once per type, so the target holds it twice. Moving it
        // once per attachment would carry it twice as far.
        const KYREL_ACTION report = Record(3, 0);
        ASSERT_EQ(Kyrel_CreateAction(&report), KYREL_RESULT_SUCCESS);
        ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
    }
    KYREL_POSITION start{};
    ASSERT_EQ(Kyrel_GetEmitterPosition(target_, &start), KYREL_RESULT_SUCCESS);
    KYREL_POSITION obstacle_start{};
    ASSERT_EQ(Kyrel_GetObstaclePosition(obstacle_, &obstacle_start), KYREL_RESULT_SUCCESS);
    // The move is (10, 20, -5), and the obstacle must go by just that; two moves would show as
    // (20, 40, -10).
    const KYREL_POSITION goal{start.x + 10.0f, start.y + 20.0f, start.z - 5.0f};
    // A lock the host holds on another emitter neither blocks the move nor is lost.
    ASSERT_EQ(Kyrel_LockParticlesType(attractor_, 0), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_SetEmitterPositionWithAttachedPhysicObjects(target_, &goal), KYREL_RESULT_SUCCESS);
    // The attractor's type has no actions while each type of the target has one, so a lock that
    // had been switched to the target would give 1 here.
    EXPECT_EQ(Kyrel_GetActionCount(), 0) << "still the attractor's lock";
    ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);

    KYREL_POSITION moved{};
    ASSERT_EQ(Kyrel_GetEmitterPosition(target_, &moved), KYREL_RESULT_SUCCESS);
    EXPECT_NEAR(Length(Minus(moved, goal)), 0.0f, 1e-4f);
    KYREL_POSITION obstacle_moved{};
    ASSERT_EQ(Kyrel_GetObstaclePosition(obstacle_, &obstacle_moved), KYREL_RESULT_SUCCESS);
    // Compares how far the obstacle moved with how far the emitter moved, not their places, as the
    // obstacle keeps its distance from the emitter.
    EXPECT_NEAR(Length(Minus(Minus(obstacle_moved, obstacle_start), Minus(goal, start))), 0.0f, 1e-4f);
    KYREL_POSITION loose_at{};
    ASSERT_EQ(Kyrel_GetObstaclePosition(loose, &loose_at), KYREL_RESULT_SUCCESS);
    EXPECT_NEAR(Length(Minus(loose_at, far_away)), 0.0f, 1e-6f);

    // An unknown emitter and a null position are both answered with an error.
    EXPECT_EQ(Kyrel_SetEmitterPositionWithAttachedPhysicObjects(999, &goal), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_SetEmitterPositionWithAttachedPhysicObjects(target_, nullptr), KYREL_RESULT_ERROR);
}

TEST_F(PhysicsHost, MovingAFolderCarriesTheObstaclesOfEveryLeafByTheHostsOffset) {
    // Under a turned and mirrored convention the offset is taken and applied in the host's axes, and an
    // obstacle of the second leaf moves as one of the first does.
    ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_pZnXpY), KYREL_RESULT_SUCCESS);
    EffectBuilder builder;
    FolderRecord& group = builder.AddFolder("group");
    for (const char* name : {"first", "second"}) {
        TemplateRecord& leaf = group.AddTemplate(name, builder.NextId());
        leaf.Is3d().Shape(Quenvaro::testing::kPoint).CurrentShape().is_3d = true;
    }
    const int folder = Kyrel_LoadEmitter(Open(builder), "group");
    ASSERT_GE(folder, 1);
    ASSERT_EQ(Kyrel_GetEmitterCount(folder), 2);
    KYREL_OBSTACLE ball{KYREL_OBSTACLE_SPHERE, 5.0f, 0, nullptr};
    // The balls lie at unrelated places, so each can be checked on its own against its start plus
    // the offset.
    const std::array<KYREL_POSITION, 3> places = {{{10.0f, 20.0f, 30.0f}, {-40.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 90.0f}}};
    std::array<int, 3> balls{};
    for (size_t i = 0; i < balls.size(); ++i) {
        balls[i] = Kyrel_CreateObstacle(&ball, &places[i], 0);
        ASSERT_GE(balls[i], 1);
    }
    // The first ball goes with the first leaf, the second with the second leaf, the third with none.
    for (int leaf = 0; leaf < 2; ++leaf) {
        // The actions belong to the particle types of the leaves, so each leaf is fetched from the
        // folder and locked by its own handle.
        ASSERT_EQ(Kyrel_LockParticlesType(Kyrel_GetEmitter(folder, leaf), 0), KYREL_RESULT_SUCCESS);
        KYREL_ACTION report = Identity();
        report.event = KYREL_EVENT_COLLISION;
        report.source = balls[static_cast<size_t>(leaf)];
        ASSERT_EQ(Kyrel_CreateAction(&report), KYREL_RESULT_SUCCESS);
        ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
    }
    KYREL_POSITION start{};
    ASSERT_EQ(Kyrel_GetEmitterPosition(folder, &start), KYREL_RESULT_SUCCESS);
    // The three parts differ in size and one is negative, so swapped or mirrored axes would give a
    // different result. Ball 0 must go from (10, 20, 30) to (17, 17, 41).
    const KYREL_POSITION offset{7.0f, -3.0f, 11.0f};
    const KYREL_POSITION goal{start.x + offset.x, start.y + offset.y, start.z + offset.z};
    EXPECT_EQ(Kyrel_SetEmitterPositionWithAttachedPhysicObjects(folder, &goal), KYREL_RESULT_SUCCESS);
    for (size_t i = 0; i < balls.size(); ++i) {
        SCOPED_TRACE("ball " + std::to_string(i));
        KYREL_POSITION now{};
        ASSERT_EQ(Kyrel_GetObstaclePosition(balls[i], &now), KYREL_RESULT_SUCCESS);
        const KYREL_POSITION expected =
            i < 2 ? KYREL_POSITION{places[i].x + offset.x, places[i].y + offset.y, places[i].z + offset.z} : places[i];
        EXPECT_NEAR(Length(Minus(now, expected)), 0.0f, 1e-4f);
    }
    // The goal was given for the folder, and both leaves must end up there as well, so the move
    // reaches the emitters and not only the obstacles.
    for (int leaf = 0; leaf < 2; ++leaf) {
        KYREL_POSITION at{};
        ASSERT_EQ(Kyrel_GetEmitterPosition(Kyrel_GetEmitter(folder, leaf), &at), KYREL_RESULT_SUCCESS);
        EXPECT_NEAR(Length(Minus(at, goal)), 0.0f, 1e-4f) << "leaf " << leaf;
    }
    // The axis convention is set without naming an emitter, so it is put back here for the other
    // tests, which read y as up.
    ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_pXpYpZ), KYREL_RESULT_SUCCESS);
}

}  // namespace
