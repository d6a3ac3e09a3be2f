// Plays a fixed set of effects with fixed steps, as a host would, and prints one hash over everything the
// host was handed: every particle of the walk, every event, every byte of the vertex and index arrays, every
// portion and render state, and the atlas changes. Effects replay from their seeds, so every build of the
// library, whatever the compiler or the optimisation, must print the same lines; tools/repeatability compares
// them.
//
//     kyrel_replay_hash [--trace] [--fill BYTE] [EFFECT_FILE...]
//
// One line per effect and a total. --trace adds a line per update with the hashes of its walk and its
// drawing, which tells where two builds part. --fill sets the byte the host's arrays are filled with before
// the library writes them: a hash that changes with it means bytes of the arrays the library left unwritten.
// Effect files given on the command line are played too, every emitter entry in turn.

#include <kyrel/kyrel.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/effect_builder.h"
#include "support/effect_parts.h"

namespace {

using namespace Quenvaro::testing;

constexpr int kUpdates = 150;
// An uneven host frame: most updates a little over or under a sixtieth of a second, now and then a long one.
constexpr double kSteps[] = {16.0, 17.0, 16.5, 18.0, 15.5, 33.0};
constexpr int kStepCount = sizeof(kSteps) / sizeof(kSteps[0]);
constexpr uint8_t kDefaultFill = 0xA5;
constexpr int kAtlasSize = 512;
constexpr int kAtlasGap = 2;
constexpr float kAtlasScaleStep = 0.1f;
// Every attribute interleaved into one vertex array, plus the index array.
constexpr int kOneVertexArray = 1;
constexpr bool kWideIndices = true;

/// FNV-1a over 64 bits, written out here so that the hash means the same in every build.
class Fnv1a {
public:
    void Add(const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            value_ ^= bytes[i];
            value_ *= kPrime;
        }
    }
    /// A record of the interface, whose layout has no gaps.
    template <class Record>
    void AddRecord(const Record& record) {
        Add(&record, sizeof(record));
    }
    void AddInt(int32_t number) { Add(&number, sizeof(number)); }
    void AddText(const char* text) {
        if (text == nullptr) {
            AddInt(-1);
            return;
        }
        const size_t length = std::strlen(text);
        AddInt(static_cast<int32_t>(length));
        Add(text, length);
    }
    void AddHash(const Fnv1a& other) { AddRecord(other.value_); }
    uint64_t value() const { return value_; }

private:
    static constexpr uint64_t kOffsetBasis = 0xCBF29CE484222325ull;
    static constexpr uint64_t kPrime = 0x100000001B3ull;
    uint64_t value_ = kOffsetBasis;
};

/// What one effect showed over its whole run, beside its hash.
struct Tally {
    long particles = 0;
    long indices = 0;
    long events = 0;
};

struct Options {
    bool trace = false;
    uint8_t fill = kDefaultFill;
    std::vector<std::string> files;
};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "kyrel_replay_hash: %s\n", what.c_str());
    std::exit(EXIT_FAILURE);
}

// ---------------------------------------------------------------------------------------------------------
// What the host does to an emitter between updates.

enum class HostPart { kNone, kMoving, kTurning, kPhysics };

/// Integral places, exact in every build: the emitter walks to and fro along a slanted line.
KYREL_POSITION Place(int update) {
    const int step = update % 40 < 20 ? update % 40 : 40 - update % 40;
    return {static_cast<float>(step * 6 - 60), static_cast<float>(step * 2), 0.0f};
}

/// Unit quaternions written out, so that no build computes them: none, 45 degrees about y, 30 about x, 60
/// about z.
constexpr KYREL_QUATERNION kTurns[] = {
    {0.0f, 0.0f, 0.0f, 1.0f},
    {0.0f, 0.38268343f, 0.0f, 0.92387953f},
    {0.25881905f, 0.0f, 0.0f, 0.96592583f},
    {0.0f, 0.0f, 0.5f, 0.86602540f},
};
constexpr int kTurnCount = sizeof(kTurns) / sizeof(kTurns[0]);
constexpr int kUpdatesPerTurn = 25;

KYREL_ACTION Action(int event, int source, int action) {
    KYREL_ACTION record;
    KYREL_ACTION_Identity(&record);
    record.event = event;
    record.source = source;
    record.action = action;
    return record;
}

/// A ball in the way of the rising drops, which report their hits, bounce and burst into splashes, and a wind
/// across them.
void AttachPhysics(int emitter) {
    constexpr int kReport = 0;
    constexpr int kPush = 3;
    constexpr int kSpawn = 4;
    constexpr int kSplashType = 1;
    const KYREL_OBSTACLE ball{KYREL_OBSTACLE_SPHERE, 25.0f, 0, nullptr};
    const KYREL_POSITION above{10.0f, 90.0f, 0.0f};
    const int obstacle = Kyrel_CreateObstacle(&ball, &above, 0);
    const KYREL_WIND breeze{1.0f, 0.0f, 0.5f, 40.0f};
    const int wind = Kyrel_CreateWind(&breeze);
    if (obstacle < 1 || wind < 1 || Kyrel_LockParticlesType(emitter, 0) != KYREL_RESULT_SUCCESS) {
        Fail("the physics objects cannot be made");
    }
    KYREL_ACTION bounce = Action(KYREL_EVENT_COLLISION, obstacle, kPush);
    bounce.factor = 0.6f;
    KYREL_ACTION splash = Action(KYREL_EVENT_COLLISION, obstacle, kSpawn);
    splash.spawn_type = kSplashType;
    KYREL_ACTION push = Action(KYREL_EVENT_WIND, wind, kPush);
    push.factor = 0.8f;
    for (const KYREL_ACTION& action : {Action(KYREL_EVENT_COLLISION, obstacle, kReport), bounce, splash, push}) {
        if (Kyrel_CreateAction(&action) != KYREL_RESULT_SUCCESS) {
            Fail("an action is refused");
        }
    }
    Kyrel_UnlockParticlesType();
}

void ActBeforeUpdate(HostPart part, int emitter, int update) {
    switch (part) {
        case HostPart::kMoving: {
            const KYREL_POSITION place = Place(update);
            Kyrel_SetEmitterPosition(emitter, &place);
            break;
        }
        case HostPart::kTurning:
            if (update % kUpdatesPerTurn == 0) {
                Kyrel_SetEmitterDirection(emitter, &kTurns[(update / kUpdatesPerTurn) % kTurnCount]);
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The effects.

struct Scene {
    const char* entry;
    HostPart host;
};

constexpr Scene kScenes[] = {
    {"flat", HostPart::kMoving},   {"solid", HostPart::kTurning}, {"sorted", HostPart::kTurning},
    {"smooth", HostPart::kMoving}, {"children", HostPart::kNone}, {"physics", HostPart::kPhysics},
    {"trails", HostPart::kMoving}, {"beams", HostPart::kNone},    {"meshes", HostPart::kTurning},
    {"group", HostPart::kMoving},
};

/// A busy fountain whose particles also turn as they fly, drawn where they are simulated unless a template
/// asks for interpolation.
TemplateRecord& Busy(TemplateRecord& item, int seed) {
    Quenvaro::testing::Busy(item, seed, 1.0f, 3.0f);
    item.interpolation = false;
    item.ParticleType(0).curves[kAngularVelocity] = Range(-40.0f, 40.0f);
    return item;
}

std::vector<uint8_t> BuildScenes() {
    EffectBuilder builder;
    builder.Root().children.clear();

    // Flat quads on a ring; short, so that it ends and starts again within the run.
    TemplateRecord& flat = Busy(builder.AddTemplate("flat"), 11);
    flat.Duration(1500);
    flat.Shape(kCircle).CurrentShape().Size(10.0f, 60.0f);
    flat.AddParticleType("flakes").Number(1.0f).Life(0.8f, 1.2f).Size(3.0f, 5.0f);

    Solid(Busy(builder.AddTemplate("solid"), 12), kSquare);
    Solid(Busy(builder.AddTemplate("sorted"), 13), kCircle).common.sorting_mode = kSortedByDistance;

    // Simulated at the template's 30 frames a second and interpolated between them.
    Busy(builder.AddTemplate("smooth"), 14).interpolation = true;

    TemplateRecord& children = Busy(builder.AddTemplate("children"), 15);
    children.AddParticleType("sparks").Number(1.0f).Life(0.2f, 0.4f).Size(2.0f, 4.0f).Parent(children.ParticleType(0));
    children.AddParticleType("smoke").Number(0.5f).Life(0.5f, 0.7f).Parent(children.ParticleType(0), false);

    // Drops rising straight into the ball the host places; their splashes are born only where they hit.
    TemplateRecord& physics = Solid(Busy(builder.AddTemplate("physics"), 16), kPoint);
    physics.params[1] = CurveRecord::Interval(810.0f, 810.0f).Base(-720);
    physics.params[2] = CurveRecord::Interval(0.0f, 0.0f);
    physics.ParticleType(0).Velocity(120.0f, 160.0f).curves[kWeight] = Range(0.0f, 0.0f);
    physics.ParticleType(0).Life(1.5f, 2.0f);
    physics.AddParticleType("splash").Number(0.0f).Life(0.2f, 0.3f).Size(2.0f, 3.0f);

    MakeTrail(Busy(builder.AddTemplate("trails"), 17).ParticleType(0));
    MakeStraightBeam(Busy(builder.AddTemplate("beams"), 18).ParticleType(0));
    DrawCubes(Solid(Busy(builder.AddTemplate("meshes"), 19), kSquare));

    // A folder of two emitters, played and drawn leaf by leaf.
    FolderRecord& group = builder.AddFolder("group");
    Busy(group.AddTemplate("left", builder.NextId()), 20).common.x = -80;
    Solid(Busy(group.AddTemplate("right", builder.NextId()), 21), kCircle).common.x = 80;
    return builder.Build();
}

// ---------------------------------------------------------------------------------------------------------
// Playing and hashing.

class Player {
public:
    explicit Player(const Options& options) : options_(options) {}

    /// Plays the emitter for the whole run and answers the hash of everything it showed.
    Fnv1a Play(const std::string& name, int emitter, HostPart host, Tally* tally) {
        Fnv1a effect;
        HashAtlasChanges(emitter, &effect);
        for (int update = 0; update < kUpdates; ++update) {
            ActBeforeUpdate(host, emitter, update);
            const bool running = Kyrel_Update(emitter, kSteps[update % kStepCount]);
            Fnv1a walk;
            walk.AddInt(running ? 1 : 0);
            HashEvents(&walk, tally);
            Fnv1a drawing;
            const int leaves = Kyrel_GetEmitterCount(emitter);
            for (int leaf = 0; leaf < leaves; ++leaf) {
                const int handle = Kyrel_GetEmitter(emitter, leaf);
                HashWalk(handle, &walk, tally);
                HashDrawing(handle, &drawing, tally);
            }
            if (options_.trace) {
                // The name last: entry names may hold spaces.
                std::printf("update %3d  walk %016llx  draw %016llx  %s\n", update,
                            static_cast<unsigned long long>(walk.value()),
                            static_cast<unsigned long long>(drawing.value()), name.c_str());
            }
            effect.AddHash(walk);
            effect.AddHash(drawing);
        }
        return effect;
    }

private:
    void HashAtlasChanges(int emitter, Fnv1a* hash) {
        Kyrel_CreateAtlasesForEmitters(kAtlasSize, kAtlasSize, 1, &emitter, kAtlasGap, kAtlasScaleStep);
        KYREL_CHANGE_ATLAS change{};
        while (Kyrel_GetNextAtlasChange(&change) == KYREL_RESULT_SUCCESS) {
            for (const int field :
                 {change.type, change.index, change.emitter, change.x, change.y, change.width, change.height}) {
                hash->AddInt(field);
            }
            hash->AddText(change.file_name);
            hash->AddText(change.path);
            hash->AddInt(static_cast<int32_t>(change.data_length));
            if (change.data != nullptr) {
                hash->Add(change.data, change.data_length);
            }
            hash->AddInt(static_cast<int32_t>(change.static_id));
        }
    }

    static void HashEvents(Fnv1a* hash, Tally* tally) {
        KYREL_EVENT event{};
        while (Kyrel_GetNextEvent(&event) == KYREL_RESULT_SUCCESS) {
            hash->AddRecord(event);
            ++tally->events;
        }
    }

    static void HashWalk(int emitter, Fnv1a* hash, Tally* tally) {
        const int types = Kyrel_GetParticlesTypeCount(emitter);
        for (int type = 0; type < types; ++type) {
            if (Kyrel_LockParticlesType(emitter, type) != KYREL_RESULT_SUCCESS) {
                Fail("a particle type does not lock");
            }
            int count = 0;
            KYREL_PARTICLE particle{};
            while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
                hash->AddRecord(particle);
                ++count;
            }
            Kyrel_UnlockParticlesType();
            hash->AddInt(count);
            tally->particles += count;
        }
    }

    void HashDrawing(int emitter, Fnv1a* hash, Tally* tally) {
        KYREL_RENDERING_START start{};
        void* context = Kyrel_PrepareRenderArrays(emitter, &start, kOneVertexArray, KYREL_COLOUR_ARGB, kWideIndices);
        if (context == nullptr) {
            Fail("the arrays cannot be prepared");
        }
        hash->AddRecord(start);
        if (start.particles == 0) {
            return;
        }
        std::vector<KYREL_ARRAY_INFO> infos(static_cast<size_t>(start.arrays));
        buffers_.resize(infos.size());
        for (int i = 0; i < start.arrays; ++i) {
            KYREL_ARRAY_INFO& info = infos[static_cast<size_t>(i)];
            std::vector<uint8_t>& buffer = buffers_[static_cast<size_t>(i)];
            if (Kyrel_GetRenderArrayData(context, i, &info) != KYREL_RESULT_SUCCESS) {
                Fail("an array cannot be described");
            }
            hash->AddRecord(info);
            buffer.assign(static_cast<size_t>(info.end) * static_cast<size_t>(info.element_size), options_.fill);
            if (Kyrel_SetRenderArrayData(context, i, buffer.data(), 0, 0) != KYREL_RESULT_SUCCESS) {
                Fail("an array cannot be handed over");
            }
        }
        if (Kyrel_FillRenderArrays(context) != KYREL_RESULT_SUCCESS) {
            Fail("the arrays cannot be filled");
        }
        // The elements the library writes, first to end - 1; those before belong to the host.
        for (size_t i = 0; i < infos.size(); ++i) {
            const size_t size = static_cast<size_t>(infos[i].element_size);
            const size_t first = static_cast<size_t>(infos[i].first) * size;
            hash->Add(buffers_[i].data() + first, buffers_[i].size() - first);
        }
        KYREL_PORTION portion{};
        KYREL_RENDER_STATE state{};
        while (Kyrel_GetVertices(context, &portion) == KYREL_RESULT_SUCCESS) {
            hash->AddRecord(portion);
            while (Kyrel_GetNextRenderState(context, &state) == KYREL_RESULT_SUCCESS) {
                hash->AddRecord(state);
            }
            tally->indices += portion.count;
        }
    }

    const Options& options_;
    std::vector<std::vector<uint8_t>> buffers_;
};

void PrintLine(const std::string& name, const Fnv1a& hash, const Tally& tally) {
    std::printf("%-24s %016llx  particles %ld  indices %ld  events %ld\n", name.c_str(),
                static_cast<unsigned long long>(hash.value()), tally.particles, tally.indices, tally.events);
}

/// Every emitter entry of an open file, depth first in file order.
void CollectEntries(int file, std::vector<std::string>* paths) {
    KYREL_FIND_DATA search{};
    for (const char* name = Kyrel_FindFirst(file, &search, KYREL_SEARCH_ALL); name != nullptr;
         name = Kyrel_FindNext(file, &search)) {
        if (search.type == KYREL_ENTRY_EMITTER) {
            paths->push_back(std::string(Kyrel_GetCurrentFolder(file)) + name);
        } else if (search.type == KYREL_ENTRY_FOLDER && Kyrel_SetCurrentFolder(file, name) == KYREL_RESULT_SUCCESS) {
            CollectEntries(file, paths);
            Kyrel_SetCurrentFolder(file, "..");
        }
    }
}

Options ReadOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--trace") {
            options.trace = true;
        } else if (argument == "--fill" && i + 1 < argc) {
            options.fill = static_cast<uint8_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (!argument.empty() && argument[0] == '-') {
            Fail("usage: kyrel_replay_hash [--trace] [--fill BYTE] [EFFECT_FILE...]");
        } else {
            options.files.push_back(argument);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    const KYREL_CAMERA camera{KYREL_CAMERA_FREE, {30.0f, 120.0f, -600.0f}, {0.0f, -0.2f, 1.0f}};
    Kyrel_SetCamera(&camera);
    Player player(options);
    Fnv1a total;

    const std::vector<uint8_t> scenes = BuildScenes();
    const int file = Kyrel_OpenFileInMemory(scenes.data());
    if (file < 1) {
        Fail("the effects do not open");
    }
    for (const Scene& scene : kScenes) {
        const int emitter = Kyrel_LoadEmitter(file, scene.entry);
        if (emitter < 1) {
            Fail(std::string("no emitter ") + scene.entry);
        }
        if (scene.host == HostPart::kPhysics) {
            AttachPhysics(emitter);
        }
        Tally tally;
        const Fnv1a hash = player.Play(scene.entry, emitter, scene.host, &tally);
        PrintLine(scene.entry, hash, tally);
        // An effect that shows nothing no longer checks what it is there for.
        if (tally.particles == 0 || tally.indices == 0) {
            Fail(std::string(scene.entry) + " draws nothing");
        }
        total.AddHash(hash);
        Kyrel_UnloadEmitter(emitter);
        Kyrel_DestroyAllPhysicObjects(KYREL_PHYSIC_OBSTACLE);
        Kyrel_DestroyAllPhysicObjects(KYREL_PHYSIC_WIND);
    }

    for (const std::string& path : options.files) {
        const int opened = Kyrel_OpenFile(path.c_str());
        if (opened < 1) {
            Fail("cannot open " + path);
        }
        std::vector<std::string> entries;
        CollectEntries(opened, &entries);
        const std::string base = path.substr(path.find_last_of('/') + 1);
        for (const std::string& entry : entries) {
            const int emitter = Kyrel_LoadEmitter(opened, entry.c_str());
            if (emitter < 1) {
                continue;  // entries that stand in for others at a distance load through them
            }
            Tally tally;
            std::string name = base;
            name += ":";
            name += entry;
            const Fnv1a hash = player.Play(name, emitter, HostPart::kNone, &tally);
            PrintLine(name, hash, tally);
            total.AddHash(hash);
            Kyrel_UnloadEmitter(emitter);
        }
        Kyrel_CloseFile(opened);
    }

    std::printf("%-24s %016llx\n", "total", static_cast<unsigned long long>(total.value()));
    Kyrel_DestroyAll();
    return EXIT_SUCCESS;
}
