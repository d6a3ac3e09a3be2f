/*
 * Builds the benchmark fountains as an effect file in memory, opens it in the library and runs
 * emitters from it, or from a file on disk, until births and deaths balance. Fountain sets what
 * all entries share, and BuildSpeedEffect then changes single fields for the 3-D, interpolated,
 * trail and mesh kinds. Both loading routes end in LoadSteadyFrom, so their emitters get the same
 * warm-up. The library's state is global: emitters are plain numbers that stay usable only until
 * the library is torn down.
 */
#include "speed_fountain.h"

#include <kyrel/kyrel.h>

#include <bit>
#include <string>

#include "support/effect_builder.h"

namespace Quenvaro::benchmarks {

namespace {

using testing::CurvePoint;
using testing::CurveRecord;
using testing::EffectBuilder;
using testing::MeshEntryRecord;
using testing::MeshModelRecord;
using testing::ParticleTypeRecord;
using testing::TemplateRecord;

/// Packed HSV colours as the colour curve keeps them: the bits of the word are the y of the point.
constexpr uint32_t kWhiteHsv = 0x00FF00;
// Hue 240 sits above two full bytes, giving 0xF0FFFF; the white has hue 0 and a zero lowest byte.
constexpr uint32_t kBlueHsv = (240u << 16) | 0xFF00 | 0xFF;
constexpr int kCreationTicksPerSecond = 30;
constexpr float kLifeLow = 2.0f;
constexpr float kLifeHigh = 3.0f;
constexpr int kSortedByDistance = 3;
constexpr int kParticleLimit = 200000;
constexpr int kTrailMode = 3;
// Pieces of 20 units up to 120 long: a drop's trail holds up to six of them.
constexpr float kTrailSegmentLength = 20.0f;
constexpr float kTrailMaximumLength = 120.0f;
constexpr float kCubeHalfSide = 4.0f;

CurveRecord Range(float low, float high) {
    return CurveRecord::MinMax(low, high, 0.0f, 100.0f);
}

/// Makes a fresh entry a fountain that holds about `particles` drops: lives of two to three seconds, thirty
/// creation ticks a second.
TemplateRecord& Fountain(EffectBuilder& builder, const char* name, int particles) {
    TemplateRecord& fountain = builder.AddTemplate(name);
    fountain.Duration(60000).Loop(KYREL_LOOP_INTERVAL);
    fountain.creation_rate = kCreationTicksPerSecond;
    fountain.particle_limit = kParticleLimit;
    fountain.interpolation = false;
    ParticleTypeRecord& drops = fountain.ParticleType(0).Name("drops").Limit(kParticleLimit);
    // The count held is births per tick times the mean life in ticks, 30 * 2.5 = 75. For 1000
    // drops that is about 13.3 a tick, drawn between 12 and 14.7. Even the 60,000 fountain, at 880
    // a tick living 90 ticks, peaks at 79,200, well under the particle limit.
    const float per_tick = static_cast<float>(particles) / (kCreationTicksPerSecond * (kLifeLow + kLifeHigh) * 0.5f);
    drops.curves[testing::kNumber] = Range(per_tick * 0.9f, per_tick * 1.1f);
    drops.curves[testing::kLife] = Range(kLifeLow, kLifeHigh);
    drops.curves[testing::kSpin] = Range(90.0f, 180.0f);
    // The colours must pass as raw bits; converting the integers to float by value would store
    // different words.
    drops.curves[testing::kColourOverLife] = CurveRecord::Plain(
        {CurvePoint{0.0f, std::bit_cast<float>(kWhiteHsv)}, CurvePoint{30.0f, std::bit_cast<float>(kBlueHsv)}});
    return fountain;
}

}  // namespace

std::vector<uint8_t> BuildSpeedEffect() {
    EffectBuilder builder;
    builder.Root().children.clear();
    Fountain(builder, kFlat1k, 1000);
    Fountain(builder, kFlat10k, 10000);
    Fountain(builder, kFlat60k, 60000);
    const auto solid = [&builder](const char* name, int particles) {
        TemplateRecord& entry = Fountain(builder, name, particles);
        entry.Is3d();
        entry.common.sorting_mode = kSortedByDistance;
    };
    solid(kSolid10k, 10000);
    // Overrides the false that Fountain sets; the other settings match the flat entry of the same
    // size.
    Fountain(builder, kSmooth10k, 10000).interpolation = true;

    ParticleTypeRecord& trails = Fountain(builder, kTrail1k, 1000).ParticleType(0).Mode(kTrailMode);
    trails.trail.values[0] = kTrailSegmentLength;
    trails.trail.values[1] = kTrailMaximumLength;

    TemplateRecord& cubes = Fountain(builder, kMesh1k, 1000);
    cubes.Is3d();
    // Particles are drawn as meshes only where their shape births them in 3-D.
    cubes.CurrentShape().is_3d = true;
    cubes.common.sorting_mode = kSortedByDistance;
    MeshEntryRecord cube;
    cube.file.file_name = "cube.mesh";
    cube.file.name = "cube.mesh";
    cube.model = MeshModelRecord::Cube(kCubeHalfSide);
    cube.frame = 0;
    cubes.ParticleType(0).meshes.entries = {cube};
    cubes.ParticleType(0).meshes.materials = {{0, 0}};

    // Added after the others so that their bytes stay as they were.
    solid(kSolid1k, 1000);
    solid(kSolid60k, 60000);
    Fountain(builder, kSmooth1k, 1000).interpolation = true;
    Fountain(builder, kSmooth60k, 60000).interpolation = true;
    Fountain(builder, kFlat50, 50);
    return builder.Build();
}

SpeedEffect::SpeedEffect() : bytes_(BuildSpeedEffect()) {
    file_ = Kyrel_OpenFileInMemory(bytes_.data());
}

// Tears down the whole library, including emitters and files opened elsewhere, so two of these
// objects should not overlap. The body runs before the members are destroyed, so the image
// outlasts the library's use of it.
SpeedEffect::~SpeedEffect() {
    Kyrel_DestroyAll();
}

namespace {

int LoadSteadyFrom(int file, const char* entry) {
    const int emitter = Kyrel_LoadEmitter(file, entry);
    if (emitter <= 0) {
        return 0;
    }
    // 211 updates cover about 3.52 seconds, longer than the longest life of 3, so the first drops
    // have already died and the count has levelled off.
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
        Kyrel_Update(emitter, kFrameMs);
    }
    return emitter;
}

}  // namespace

int SpeedEffect::LoadSteady(const char* entry) const {
    return LoadSteadyFrom(file_, entry);
}

int LoadSteadyFromFile(const char* path, const char* entry) {
    const int file = Kyrel_OpenFile(path);
    return file > 0 ? LoadSteadyFrom(file, entry) : 0;
}

int CountParticles(int emitter) {
    // Only type 0 is walked, the one type Fountain sets up. A failed lock returns without
    // unlocking; after a successful one the unlock must follow the walk.
    if (Kyrel_LockParticlesType(emitter, 0) != KYREL_RESULT_SUCCESS) {
        return 0;
    }
    int count = 0;
    KYREL_PARTICLE particle;
    while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
        ++count;
    }
    Kyrel_UnlockParticlesType();
    return count;
}

}  // namespace Quenvaro::benchmarks
