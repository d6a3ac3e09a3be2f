// The saved state of an emitter: its identity, the state stream at the emitter's level, files of it, the
// restart to time 0 and the jump in time a restore makes, and the emitter's scalar fields for a host that keeps
// them itself.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "effect/emitter_template.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/stream.h"
#include "particles/limiter_zones.h"
#include "particles/particle_system.h"
#include "resources/checksum.h"

namespace Quenvaro {

namespace {

/// Reads each value and answers whether every byte of each was there: a stream cut short is no state.
template <class... T>
bool ReadWhole(CKyrelStream& stream, T&... values) {
    const auto read_one = [&stream](auto& value) {
        stream >> value;
        return !stream.IsDamaged() && stream.GetLastCount() == sizeof(value);
    };
    return (read_one(values) && ...);
}

constexpr double kWholeInPercent = 100.0;

/// A time a saved state can hold: a clock never runs backwards from 0 nor past every number.
bool IsStoredTime(double ms) {
    return std::isfinite(ms) && ms >= 0.0;
}

/// Switches the release of physics objects off while particle sets are read: the objects the old particles
/// held must stay registered, since the restored particles take them up again.
class ParticleSetLoad {
public:
    explicit ParticleSetLoad(CKyrelEmitter& emitter) : emitter_(emitter) { emitter_.particle_set_load = false; }
    ParticleSetLoad(const ParticleSetLoad&) = delete;
    ParticleSetLoad& operator=(const ParticleSetLoad&) = delete;
    ~ParticleSetLoad() { emitter_.particle_set_load = true; }

private:
    CKyrelEmitter& emitter_;
};

}  // namespace

uint32_t CKyrelEmitter::GetEmitterID() {
    if (cached_id == 0) {
        const char* text = name.c_str();
        CRC crc;
        crc.Create(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned int>(std::strlen(text)));
        cached_id = crc.ToInt() + static_cast<uint32_t>(id_addend);
    }
    return cached_id;
}

// ---------------------------------------------------------------------------------------------------------
// The state stream.

int CKyrelEmitter::SaveEmitterToStream(CKyrelStream& stream) {
    if (IsLeaf() && particle_sets == nullptr) {
        return kFailed;
    }
    // The state is made whole in memory and handed over in one write, so that a stream that refuses bytes is
    // told from one that takes them: a file flushes when its length is asked, and a full disk shows there.
    CKyrelStreamMemory state;
    if (!state.Open(nullptr, 0, kStreamWrite)) {
        return kFailed;
    }
    uint32_t id = GetEmitterID();
    state << id;
    SaveToStream(state, false);
    const uint32_t size = state.GetLength();
    const uint32_t start = stream.GetPosition();
    if (stream.Write(state.GetBuffer(), size) != size || stream.IsDamaged()) {
        return kFailed;
    }
    return stream.GetLength() >= static_cast<uint64_t>(start) + size ? kDone : kFailed;
}

int CKyrelEmitter::LoadEmitterFromStream(CKyrelStream& stream) {
    if (IsLeaf() && particle_sets == nullptr) {
        return kFailed;
    }
    uint32_t id = 0;
    if (!ReadWhole(stream, id) || id != GetEmitterID()) {
        // Another emitter's state: nothing here has been touched.
        return kFailed;
    }
    const bool loaded = LoadFromStream(stream, false) && !stream.IsDamaged();
    if (!loaded) {
        // Whatever was read is a part of a state: the emitter starts again from nothing instead.
        SetRestartState();
    }
    // The stream carries no events: the particle sets that were read get the file's events again, and the
    // second pass then needs no run at the next start.
    const int count = GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter* emitter = GetEmitter(i);
        if (emitter->particle_sets != nullptr && emitter->state_sets == StateSets::kRead) {
            emitter->RebuildParticleEvents();
            emitter->magnet_events_pending = false;
        } else if (emitter->particle_sets != nullptr && emitter->state_sets == StateSets::kReset) {
            emitter->PrepareEventFrame();
            for (CDimension* set : emitter->particle_sets->sets) {
                set->CreateMagnetEvent();
            }
            emitter->magnet_events_pending = false;
        }
        emitter->state_sets = StateSets::kUntouched;
    }
    // What was prepared for drawing points at particles that are gone.
    InvalidateRenderPreparation();
    return loaded ? kDone : kFailed;
}

void CKyrelEmitter::SaveToStream(CKyrelStream& stream, bool copy) {
    SaveToStream2(stream, copy);
    if (IsLeaf()) {
        return;
    }
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        child->SaveToStream2(stream, copy);
    }
}

bool CKyrelEmitter::LoadFromStream(CKyrelStream& stream, bool copy) {
    if (!LoadFromStream2(stream, copy)) {
        return false;
    }
    if (IsLeaf()) {
        return true;
    }
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        if (!child->LoadFromStream2(stream, copy)) {
            return false;
        }
    }
    return true;
}

void CKyrelEmitter::SaveToStream2(CKyrelStream& stream, bool copy) {
    stream.Transfer(run_time, warm_up_time, angle, time);
    if (particle_sets != nullptr) {
        particle_sets->SaveToStream(stream, copy);
    }
}

bool CKyrelEmitter::LoadFromStream2(CKyrelStream& stream, bool copy) {
    double stored_run_time = 0.0;
    double stored_warm_up_time = 0.0;
    float stored_angle = 0.0f;
    double stored_time = 0.0;
    if (!ReadWhole(stream, stored_run_time, stored_warm_up_time, stored_angle, stored_time) ||
        !IsStoredTime(stored_run_time) || !IsStoredTime(stored_warm_up_time) || !std::isfinite(stored_angle) ||
        !IsStoredTime(stored_time)) {
        stream.MarkDamaged();
        return false;
    }
    if (particle_sets != nullptr && restart_pending) {
        // The start a jump makes when one is pending empties the sets: it is made before they are read.
        StartFromBeginning();
    }
    run_time = stored_run_time;
    warm_up_time = stored_warm_up_time;
    angle = stored_angle;
    time = stored_time;

    if (particle_sets != nullptr) {
        bool sets_loaded = false;
        {
            ParticleSetLoad load(*this);
            sets_loaded = particle_sets->LoadFromStream(stream, copy);
        }
        state_sets = sets_loaded ? StateSets::kRead : StateSets::kReset;
        if (!sets_loaded || stream.IsDamaged()) {
            stream.MarkDamaged();
            return false;
        }
        if (!copy) {
            RestartInterpolation();
        }
        if (IsInterpolationMode()) {
            particle_sets->CopyParticlesToInterpolation();
        }
    }

    SetUpdatePosition(stored_time);
    interpolated_time = stored_time;

    if (particle_system != nullptr) {
        // The own track places the emitter at the restored time without moving the restored particles.
        const bool direction_mode = particle_system->direction_mode;
        const bool position_mode = particle_system->position_mode;
        particle_system->direction_mode = true;
        particle_system->position_mode = true;
        CalculateProperties();
        particle_system->direction_mode = direction_mode;
        particle_system->position_mode = position_mode;
    } else {
        CalculateProperties();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Files.

int CKyrelEmitter::SaveToFile(const char* path) {
    if (path == nullptr || (IsLeaf() && particle_sets == nullptr)) {
        return kFailed;
    }
    CKyrelStreamFile file;
    if (!file.Open(path, kStreamWrite)) {
        return kFailed;
    }
    const int result = SaveEmitterToStream(file);
    file.Close();
    if (result != kDone) {
        // Half a state would be taken for a whole one by the next warm-up. Only an ordinary file goes: a path
        // may name a device.
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {
            std::filesystem::remove(path, error);
        }
    }
    return result;
}

int CKyrelEmitter::LoadFromFile(const char* path) {
    if (path == nullptr) {
        return kFailed;
    }
    CKyrelStreamFile file;
    if (!file.Open(path, kStreamRead)) {
        return kFailed;
    }
    const int result = LoadEmitterFromStream(file);
    file.Close();
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Restart and the jump in time.

void CKyrelEmitter::SetRestartState() {
    restart_pending = true;
    RestartInterpolation();
    percent = 0.0f;
    time = 0.0;
    export_base = -1.0;
    creation_position = 0.0f;
    warm_up_time = 0.0;
    run_time = 0.0;
    const int count = GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter* emitter = GetEmitter(i);
        emitter->restart_pending = restart_pending;
        if (emitter->particle_sets != nullptr) {
            emitter->particle_sets->Restart();
        }
        emitter->percent = 0.0f;
        emitter->time = 0.0;
    }
    Interrupt(false);
}

void CKyrelEmitter::SetUpdatePosition(double ms) {
    if (IsLeaf()) {
        SetUpdatePosition2(ms);
        return;
    }
    const double old_time = time;
    time = ms;
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        child->SetUpdatePosition2(child->time + child->GetUpdateTemp() * (ms - old_time));
    }
}

double CKyrelEmitter::GetInterval1() {
    if (!IsLeaf()) {
        return 0.0;
    }
    return particle_system->interval_1 * GetDuration() / kWholeInPercent;
}

bool CKyrelEmitter::IsInterval1On0() {
    if (IsLeaf()) {
        return GetInterval1() <= 0.0;
    }
    if (!attached) {
        for (const std::unique_ptr<CKyrelEmitter>& child : children) {
            if (!child->IsLeaf() || child->GetInterval1() == 0.0) {
                return true;
            }
        }
        return false;
    }
    for (const std::unique_ptr<CKyrelEmitter>& child : children) {
        if (child->IsLeaf() && child->GetInterval1() > 0.0) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The scalar fields. Nothing in the library calls these; a host that keeps emitters its own way does.

namespace {

/// The scalar fields in their stored order, either way; `transfer_name` moves the name, which stands between
/// the addend and the position. The reserved word after the previous seed and the reserved byte before the
/// position are stored as 0 and ignored when read.
template <class TransferName>
void TransferMainFields(CKyrelEmitter& e, CKyrelStream& stream, TransferName transfer_name) {
    uint32_t reserved_word = 0;
    uint8_t reserved_byte = 0;
    uint32_t addend = static_cast<uint32_t>(e.id_addend);
    stream.Transfer(e.restart_pending, e.interpolation_restart, e.percent, e.time, e.export_base, e.run_time,
                    e.warm_up_time, e.creation_position, e.visible_frame_count, e.finished, e.in_interval, e.tint[0],
                    e.tint[1], e.tint[2], e.template_colour, e.random_state, e.fixed_seed, e.previous_seed,
                    reserved_word, e.bbox_value, e.loop_mode, e.user_tint_on, e.user_tint_colour, e.user_tint_percent,
                    e.user_tint_bytes[0], e.user_tint_bytes[1], e.user_tint_bytes[2], e.user_tint_strength,
                    e.interpolation_base_time, e.interpolated_time, e.look_ahead_time, e.copied_time,
                    e.interpolation_steps, e.interpolation_last_copied, e.is_3d, addend);
    if (stream.IsLoading()) {
        e.id_addend = static_cast<int>(addend);
    }
    transfer_name();
    stream.Transfer(reserved_byte, e.x, e.y, e.interrupted, e.scale, e.angle, e.sorting_mode, e.camera_index, e.z,
                    e.direction.x, e.direction.y, e.direction.z, e.direction.w, e.bbox_period, e.bbox_countdown,
                    e.bbox[0], e.bbox[3], e.bbox[1], e.bbox[4], e.bbox[2], e.bbox[5], e.bbox_valid);
    if (stream.IsStoring()) {
        SaveBirthToStream(&e.limiter, stream);
    } else {
        LoadBirthFromStream(&e.limiter, stream);
    }
    stream.Transfer(e.magnet_events_pending, e.kind, e.start_delay);
}

}  // namespace

void CKyrelEmitter::SaveToStreamMainFields(CKyrelStream& stream) {
    TransferMainFields(*this, stream, [&] {
        int length = static_cast<int>(std::strlen(name.c_str()));
        stream << length;
        if (length > 0) {
            stream.Write(name.c_str(), static_cast<uint32_t>(length));
        }
    });
}

void CKyrelEmitter::LoadFromStreamMainFields(CKyrelStream& stream) {
    TransferMainFields(*this, stream, [&] {
        int length = 0;
        stream >> length;
        if (length > 0 && stream.CanHold(length, 1)) {
            std::string text(static_cast<size_t>(length), '\0');
            stream.Read(text.data(), static_cast<uint32_t>(length));
            name = text.c_str();
        } else if (length == 0) {
            name = "";
        } else {
            stream.MarkDamaged();
        }
        // The ID belongs to the name and addend just read.
        cached_id = 0;
    });
    SetStateRefreshRenderPosition();
}

}  // namespace Quenvaro
