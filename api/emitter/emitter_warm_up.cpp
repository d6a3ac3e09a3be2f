// The warm-up: an effect whose working interval starts later than its beginning is run up to that start before
// it is first shown, at a raised speed, and the state reached is kept in a file or a stream so that the next
// warm-up of the same emitter only reads it back.

#include <utility>
#include <vector>

#include "effect/emitter_template.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/stream.h"
#include "particles/particle_system.h"

namespace Quenvaro {

namespace {

/// Rounds in a row in which no emitter moved on before the warm-up gives up: the first round of interpolation
/// mode only starts the fixed-step clock, so one such round is normal.
constexpr int kMostRoundsWithoutProgress = 2;

/// One update of `emitter` by `dt` ms with the created-copy lists of its particle sets off: nobody draws the
/// rounds of a warm-up.
void StepWithoutCreatedCopies(CKyrelEmitter& emitter, double dt) {
    CDimensionSystem* sets = emitter.GetDimensionSystem();
    if (sets != nullptr) {
        sets->TurnOffCreatedCopy();
    }
    emitter.UpdateInterpolation2(dt);
    if (sets != nullptr) {
        sets->RestoreCreatedCopy();
    }
}

}  // namespace

int CKyrelEmitter::EmitterToInterval1(float speed, const char* path, CKyrelStream* stream) {
    if (GetFirstLeaf() == nullptr) {
        return kFailed;
    }
    SetRestartState();
    if (IsInterval1On0()) {
        return kDone;
    }
    const int count = GetEmitterCount();
    bool has_particle_emitter = false;
    for (int i = 0; i < count; ++i) {
        has_particle_emitter = has_particle_emitter || GetEmitter(i)->kind == kParticleEmitter;
    }
    if (!has_particle_emitter) {
        return kDone;
    }

    // A cache that holds a state: the state is taken from it and nothing runs.
    if (stream != nullptr && stream->GetLength() != 0) {
        if (stream->IsStoring()) {
            stream->SetMode(kStreamRead);
        }
        return LoadEmitterFromStream(*stream);
    }
    if (path != nullptr) {
        CKyrelStreamFile probe;
        if (probe.Open(path, kStreamRead)) {
            probe.Close();
            return LoadFromFile(path);
        }
    }

    if (!IsLeaf()) {
        time = 0.0;
        CalculateProperties();
        SetBirthGlobal();
    }
    // Speeds below the template's own would make the run longer, not shorter. Templates shared by several
    // emitters are raised once per emitter and put back in the opposite order.
    const float factor = speed > 1.0f ? speed : 1.0f;
    std::vector<std::pair<CParticleSystemLib*, float>> kept_speeds;
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter* leaf = GetEmitter(i)->GetFirstLeaf();
        if (leaf == nullptr) {
            continue;
        }
        CParticleSystemLib* system = leaf->particle_system;
        kept_speeds.emplace_back(system, system->update_speed);
        system->update_speed *= factor;
    }
    // ---- levels: reset for the warm-up ----
    ResetLevelsForWarmUp();
    // ---- end of levels: reset for the warm-up ----

    int rounds_without_progress = 0;
    WarmUpRound round = WarmUpRound::kAnother;
    while (round == WarmUpRound::kAnother) {
        round = PositionRound(rounds_without_progress);
    }
    for (auto kept = kept_speeds.rbegin(); kept != kept_speeds.rend(); ++kept) {
        kept->first->update_speed = kept->second;
    }
    if (round == WarmUpRound::kStuck) {
        // A state that is not at interval 1 is no cache of the way there.
        return kFailed;
    }

    if (stream == nullptr) {
        return path != nullptr ? SaveToFile(path) : kDone;
    }
    if (stream->IsLoading()) {
        stream->SetMode(kStreamAppend);
    }
    return SaveEmitterToStream(*stream);
}

bool CKyrelEmitter::PositionThread() {
    int rounds_without_progress = 0;
    return PositionRound(rounds_without_progress) == WarmUpRound::kAnother;
}

CKyrelEmitter::WarmUpRound CKyrelEmitter::PositionRound(int& rounds_without_progress) {
    const int count = GetEmitterCount();
    // A leaf, or a compound whose children run side by side, has arrived with its first emitter to arrive; a
    // compound of attached entries waits for the last.
    const bool waits_for_all = !IsLeaf() && attached;
    bool one_finished = false;
    bool one_on_the_way = false;
    bool one_stuck = false;
    bool stepped = false;
    bool progressed = false;
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter& emitter = *GetEmitter(i);
        if (emitter.kind != kParticleEmitter) {
            continue;
        }
        const double interval_1 = emitter.IsLeaf() ? emitter.GetInterval1() : 0.0;
        if (!(interval_1 > 0.0) || emitter.time >= interval_1) {
            one_finished = true;
            continue;
        }
        const double speed = emitter.GetUpdateTemp();
        const double frame = emitter.GetUpdateTime();
        const double step_ms = frame * speed;
        // Without a speed the clock never moves.
        if (!(speed > 0.0) || !(step_ms > 0.0)) {
            one_stuck = true;
            continue;
        }
        const double remaining = interval_1 - emitter.time;
        const double before = emitter.time;
        const bool arrives = remaining / speed < step_ms;
        stepped = true;
        StepWithoutCreatedCopies(emitter, arrives ? remaining / speed : step_ms);
        if (arrives) {
            emitter.time = interval_1;
            one_finished = true;
            progressed = true;
            continue;
        }
        // An emitter that ends or starts again before interval 1 never gets there.
        if (emitter.finished || emitter.IsRestart()) {
            one_stuck = true;
            continue;
        }
        progressed = progressed || emitter.time > before;
        one_on_the_way = true;
    }
    // Children side by side end with the first to arrive, so one that cannot get there only stops the run
    // when no other is on the way; attached entries would wait for it for ever.
    if (waits_for_all ? one_stuck : !one_finished && !one_on_the_way) {
        return WarmUpRound::kStuck;
    }
    // An emitter held before interval 1 steps without moving.
    if (stepped && !progressed) {
        if (++rounds_without_progress >= kMostRoundsWithoutProgress) {
            return WarmUpRound::kStuck;
        }
    } else {
        rounds_without_progress = 0;
    }
    if (waits_for_all ? one_on_the_way : !one_finished) {
        return WarmUpRound::kAnother;
    }
    FinishWarmUp();
    return WarmUpRound::kArrived;
}

void CKyrelEmitter::FinishWarmUp() {
    const int count = GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter& emitter = *GetEmitter(i);
        // The emitters that had no way to go are brought to where a first update puts them.
        if (emitter.particle_system == nullptr || emitter.GetInterval1() == 0.0 || emitter.kind != kParticleEmitter) {
            StepWithoutCreatedCopies(emitter, 0.0);
        }
    }
    ResetVisibleFrameCount();
    warm_up_time = time;
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        child->warm_up_time = child->time;
    }
}

}  // namespace Quenvaro
