// Loads arbitrary bytes as the saved state of an emitter of a small built effect (plain particles, children on
// their parents, trails or beams), then plays and draws the emitter, saves it again and restores what it
// saved. A state that is refused must leave an emitter that plays; nothing may crash, hang or leak.
//
// Input: one byte that chooses the emitter and the form, then the body. With the top bit of the first byte
// clear the body edits a state the emitter really saved (three bytes each: a 16-bit place and the byte
// put there; a last lone byte cuts the state to that fraction of its length), so that the search starts
// from states that hold together; with it set the body is the state itself.

#include <kyrel/kyrel.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "support/effect_builder.h"

namespace {

using Quenvaro::testing::EffectBuilder;
using Quenvaro::testing::KeyArrayRecord;
using Quenvaro::testing::KeyRecord;
using Quenvaro::testing::TemplateRecord;

constexpr uint8_t kRawState = 0x80;
// Host frames after the load, in ms, and the particles a walk reports at the most.
constexpr double kSteps[] = {16.0, 33.0, 0.0, 250.0, 16.0};
constexpr int kMostWalked = 100000;

struct Effect {
    std::vector<uint8_t> bytes;
    int emitter = 0;
    std::vector<uint8_t> state;
};

EffectBuilder Fountain(const std::function<void(TemplateRecord&)>& change) {
    EffectBuilder builder;
    TemplateRecord& t = builder.Template(0);
    t.Duration(1000);
    t.interval_1 = 20.0f;
    t.ParticleType(0).Number(30.0f).Life(1.0f).Velocity(40.0f, 90.0f);
    change(t);
    return builder;
}

std::vector<uint8_t> SaveState(int emitter) {
    const int stream = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE);
    std::vector<uint8_t> bytes;
    if (Kyrel_SaveArrayToStream(emitter, stream) == KYREL_RESULT_SUCCESS) {
        bytes.resize(Kyrel_StreamGetLength(stream));
        Kyrel_StreamSetMode(stream, KYREL_STREAM_READ);
        Kyrel_StreamRead(stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    Kyrel_StreamClose(stream);
    return bytes;
}

std::vector<Effect>& Effects() {
    static std::vector<Effect> effects = [] {
        const std::vector<std::function<void(TemplateRecord&)>> changes = {
            [](TemplateRecord&) {},
            [](TemplateRecord& t) { t.AddParticleType("sparks").Number(10.0f).Life(0.4f).Parent(t.ParticleType(0)); },
            [](TemplateRecord& t) { t.ParticleType(0).Mode(3); },
            [](TemplateRecord& t) {
                auto& type = t.ParticleType(0);
                type.type_mode = 2;
                KeyRecord last;
                last.frame = 24;
                last.xyz = {100.0, 0.0, 0.0};
                type.path = KeyArrayRecord::Path({KeyRecord{}, last});
                type.beam_config.first_int = 5;
            },
            [](TemplateRecord& t) {
                t.Is3d();
                t.interpolation = false;
            },
        };
        std::vector<Effect> made(changes.size());
        for (size_t i = 0; i < changes.size(); ++i) {
            made[i].bytes = Fountain(changes[i]).Build();
        }
        return made;
    }();
    return effects;
}

// Opens the effect and loads its emitter once; the file and the emitter stay for the whole run, so that every
// input meets an emitter with a past.
int EmitterOf(Effect& effect) {
    if (effect.emitter == 0) {
        const int file = Kyrel_OpenFileInMemory(effect.bytes.data());
        effect.emitter = Kyrel_LoadEmitter(file, "fountain");
        Kyrel_EmitterToInterval1(effect.emitter, 2.0f, nullptr);
        for (int frame = 0; frame < 20; ++frame) {
            Kyrel_Update(effect.emitter, 20.0);
        }
        effect.state = SaveState(effect.emitter);
    }
    return effect.emitter;
}

void Walk(int emitter) {
    const int types = Kyrel_GetParticlesTypeCount(emitter);
    for (int type = 0; type < types; ++type) {
        if (Kyrel_LockParticlesType(emitter, type) != KYREL_RESULT_SUCCESS) {
            continue;
        }
        KYREL_PARTICLE particle{};
        for (int walked = 0; walked < kMostWalked && Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS;
             ++walked) {
        }
        Kyrel_UnlockParticlesType();
    }
}

void Draw(int emitter) {
    KYREL_RENDERING_START start{};
    void* context = Kyrel_PrepareRenderArrays(emitter, &start, 8, KYREL_COLOUR_ABGR, true);
    if (context == nullptr || start.particles == 0) {
        return;
    }
    std::vector<std::vector<uint8_t>> arrays(static_cast<size_t>(start.arrays));
    for (int i = 0; i < start.arrays; ++i) {
        KYREL_ARRAY_INFO info{};
        if (Kyrel_GetRenderArrayData(context, i, &info) != KYREL_RESULT_SUCCESS || info.end < 0 ||
            info.element_size <= 0) {
            return;
        }
        arrays[static_cast<size_t>(i)].resize(static_cast<size_t>(info.end) * static_cast<size_t>(info.element_size));
        Kyrel_SetRenderArrayData(context, i, arrays[static_cast<size_t>(i)].data(), 0, 0);
    }
    if (Kyrel_FillRenderArrays(context) != KYREL_RESULT_SUCCESS) {
        return;
    }
    KYREL_PORTION portion{};
    KYREL_RENDER_STATE state{};
    while (Kyrel_GetVertices(context, &portion) == KYREL_RESULT_SUCCESS) {
        while (Kyrel_GetNextRenderState(context, &state) == KYREL_RESULT_SUCCESS) {
        }
    }
}

std::vector<uint8_t> StateFrom(const Effect& effect, const uint8_t* body, size_t size, bool raw) {
    if (raw) {
        return {body, body + size};
    }
    std::vector<uint8_t> state = effect.state;
    if (state.empty()) {
        return state;
    }
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const size_t place = static_cast<size_t>(body[i] | (body[i + 1] << 8)) % state.size();
        state[place] = body[i + 2];
    }
    if (i < size) {
        state.resize(state.size() * body[i] / 256);
    }
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    std::vector<Effect>& effects = Effects();
    Effect& effect = effects[(data[0] & ~kRawState) % effects.size()];
    const int emitter = EmitterOf(effect);
    if (emitter == 0) {
        return 0;
    }
    std::vector<uint8_t> state = StateFrom(effect, data + 1, size - 1, (data[0] & kRawState) != 0);
    const int stream = Kyrel_StreamOpenMemory(state.empty() ? nullptr : state.data(),
                                              static_cast<uint32_t>(state.size()), KYREL_STREAM_READ);
    const int loaded = Kyrel_LoadArrayFromStream(emitter, stream);
    Kyrel_StreamClose(stream);

    for (const double step : kSteps) {
        Kyrel_Update(emitter, step);
        Walk(emitter);
    }
    Draw(emitter);
    if (loaded == KYREL_RESULT_SUCCESS) {
        // What was restored saves and restores again.
        const std::vector<uint8_t> again = SaveState(emitter);
        const int back = Kyrel_StreamOpenMemory(const_cast<uint8_t*>(again.data()), static_cast<uint32_t>(again.size()),
                                                KYREL_STREAM_READ);
        if (!again.empty() && Kyrel_LoadArrayFromStream(emitter, back) != KYREL_RESULT_SUCCESS) {
            __builtin_trap();
        }
        Kyrel_StreamClose(back);
        Kyrel_Update(emitter, 16.0);
    }
    return 0;
}
