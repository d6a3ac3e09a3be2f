/*
 * Writes the running state of the particle sets to a stream and restores it. The stream is a fixed
 * sequence of header, main array, side arrays behind presence flags, ring, created copies, index
 * lists and path keys, so the writing and reading sides must change together. Loading tests sizes
 * and indices before the set relies on them, and one failure resets all sets of the system. Parent
 * pointers travel as slot numbers and become pointers again once the parent set is loaded.
 */
#include "particles/particle_snapshot.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "animation/key_array.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "foundation/stream.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"

namespace Quenvaro {

// Raw blocks hold the in-memory elements as they are, which is the stored little-endian form only here.
static_assert(std::endian::native == std::endian::little, "snapshot blocks are stored little-endian");
static_assert(sizeof(CPointVector3) == 12 && sizeof(PARTICLE_ANGULAR_VELOCITY) == 8,
              "block elements are their stored floats and nothing else");

namespace {

// The smallest stored size of one element of each array of records, for the plausibility check of a stored
// count; raw blocks check by their element size.
constexpr uint64_t kMainRecordBytes = 72;
// Four stored fields of four bytes. These sizes are lower bounds only: a main record, for
// instance, may carry a parent slot on top of its 72 bytes.
constexpr uint64_t kMotionRandBytes = 16;
constexpr uint64_t kPathBytes = 24;
constexpr uint64_t kRotaterBytes = 16;
constexpr uint64_t kUserDataBytes = 8;
// Seven four-byte fields and one byte for the arrival state, 7 * 4 + 1, which can be less than the
// padded record takes in memory.
constexpr uint64_t kMagnetBytes = 29;
/// A trail with empty chains.
constexpr uint64_t kTrailBytes = 77;
constexpr uint64_t kInterpolationBytes = 28;
constexpr uint64_t kPublicParticleBytes = 28;
constexpr uint64_t kIndexBytes = 4;
/// The one-byte and twelve-byte arrays no setting makes: read past, never kept.
constexpr uint64_t kUnusedByteBytes = 1;
constexpr uint64_t kUnusedTwelveBytes = 9;

/// More slots than any emitter holds: the limit while a tail is built, and growth beyond it. It bounds what a
/// stream of unknown length can make the reader allocate.
constexpr int kMostSlots = 1 << 24;
/// A list grows by a quarter of what it holds, so a list of a set never needs more than twice the set's
/// capacity, plus the first allocation.
constexpr int kListRoomBeyondSlots = 16;

constexpr int kReservedWord = 0;
constexpr int kNoParent = -1;

int MostListEntries(int slots) {
    // A set of 100 slots allows 216 entries. Even at the greatest slot count the result still fits
    // an int.
    return 2 * slots + kListRoomBeyondSlots;
}

/// Whether a stored capacity and count can belong to a list of a set of `slots`.
bool ListSizesFit(int capacity, int count, int slots) {
    return capacity >= 0 && capacity <= MostListEntries(slots) && count >= 0 && count <= capacity;
}

/// Writes `bytes` zero bytes.
void WriteZeros(CKyrelStream& stream, uint64_t bytes) {
    static constexpr std::array<unsigned char, 256> kZeros{};
    while (bytes > 0) {
        // The zeros go out in pieces of at most 256 bytes: 600 bytes are written as 256, 256 and
        // 88.
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(bytes, kZeros.size()));
        stream.Write(kZeros.data(), chunk);
        bytes -= chunk;
    }
}

/// The first `live` elements as they are, then zeros up to `slots`: the slots past the used count never held
/// a particle, and whatever a restart left in them must not reach the stream.
template <class T>
void WriteBlock(CKyrelStream& stream, const std::vector<T>& array, int live, int slots, int per_slot = 1) {
    const uint64_t element = sizeof(T);
    // With 3 used slots of 10 and 2 elements per slot, 6 elements come from the array and 14 are
    // zeros. An array shorter than that is filled up with zeros too, so the block's length depends
    // only on `slots` and `per_slot`.
    const uint64_t held = std::min<uint64_t>(array.size(), static_cast<uint64_t>(live) * per_slot);
    if (held > 0) {
        stream.Write(array.data(), static_cast<uint32_t>(held * element));
    }
    WriteZeros(stream, (static_cast<uint64_t>(slots) * per_slot - held) * element);
}

/// Reads `count` elements of a raw block into a fresh array of `count`.
template <class T>
bool ReadBlock(CKyrelStream& stream, std::vector<T>& array, uint64_t count) {
    // Asked before the array is made, so that a damaged count is refused without allocating for
    // it.
    if (!stream.CanHold(static_cast<int64_t>(count), sizeof(T))) {
        return false;
    }
    array.assign(count, T{});
    const uint64_t bytes = count * sizeof(T);
    return bytes == 0 || stream.Read(array.data(), static_cast<uint32_t>(bytes)) == bytes;
}

/// Reads past a block of `count` elements of `size` bytes.
bool SkipBlock(CKyrelStream& stream, uint64_t count, uint64_t size) {
    if (!stream.CanHold(static_cast<int64_t>(count), size)) {
        return false;
    }
    std::array<unsigned char, 256> sink;
    // The bytes are read and dropped piece by piece, so a block that ends early is noticed here
    // and not at some later field.
    for (uint64_t left = count * size; left > 0;) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(left, sink.size()));
        if (stream.Read(sink.data(), chunk) != chunk) {
            return false;
        }
        left -= chunk;
    }
    return true;
}

/// Reads one scalar; false when the stream ended before it.
template <class T>
bool Get(CKyrelStream& stream, T& value) {
    stream >> value;
    // The count of bytes moved is compared with the whole size, so a value cut off halfway fails
    // as well.
    return !stream.IsDamaged() && stream.GetLastCount() == sizeof(T);
}

/// True after a record read whole: its last field moved and nothing marked the stream.
bool RecordRead(const CKyrelStream& stream) {
    // Looking at the last field is enough to notice a record cut short, because once the stream
    // has ended the fields after that point move no bytes.
    return !stream.IsDamaged() && stream.GetLastCount() > 0;
}

/// Per-slot records one by one, with a default record for every slot past the used count.
template <class T, class Save>
void WriteRecords(std::vector<T>& array, int live, int slots, Save save) {
    // The number of records depends on `slots` alone: 10 slots with 3 in use give 3 real records
    // and 7 default ones. The reader can therefore rely on the slot count without a length for the
    // array.
    for (int i = 0; i < slots; ++i) {
        if (i < live && static_cast<size_t>(i) < array.size()) {
            save(array[static_cast<size_t>(i)]);
        } else {
            T unused{};
            save(unused);
        }
    }
}

template <class T>
bool ReadRecords(CKyrelStream& stream, std::vector<T>& array, int slots, uint64_t record_bytes) {
    // `record_bytes` is the least a record can take, so passing this test does not prove that the
    // records are whole; each one is checked again after it is read.
    if (!stream.CanHold(slots, record_bytes)) {
        return false;
    }
    array.assign(static_cast<size_t>(slots), T{});
    for (T& record : array) {
        LoadFromStream(stream, record);
        if (!RecordRead(stream)) {
            return false;
        }
    }
    return true;
}

/// Reads a stored capacity and count that fit a list of a set of `slots`.
bool ReadListSizes(CKyrelStream& stream, int slots, int& capacity, int& count) {
    return Get(stream, capacity) && Get(stream, count) && ListSizesFit(capacity, count, slots);
}

/// Reads `count` stored indices into a fresh list of `capacity` entries.
bool ReadEntries(CKyrelStream& stream, std::vector<uint32_t>& entries, int capacity, int count) {
    if (!stream.CanHold(count, kIndexBytes)) {
        return false;
    }
    // The list gets its full stored capacity back, but only `count` entries are in the stream; the
    // rest stay zero.
    entries.assign(static_cast<size_t>(capacity), 0u);
    const uint32_t bytes = static_cast<uint32_t>(count * sizeof(uint32_t));
    return bytes == 0 || stream.Read(entries.data(), bytes) == bytes;
}

/// Whether each of the first `count` entries is below `limit`.
bool EntriesBelow(const std::vector<uint32_t>& entries, int count, int limit) {
    // The caller must have made sure that `count` does not exceed the size of the list, as
    // ListSizesFit does with the capacity. Comparing unsigned values turns away large entries that
    // would be negative as an int.
    return std::all_of(entries.begin(), entries.begin() + count,
                       [limit](uint32_t entry) { return entry < static_cast<uint32_t>(limit); });
}

/// A list of slots: capacity, count, then present and the entries.
void WriteList(CKyrelStream& stream, const ParticleIndexList& list) {
    const int capacity = list.Capacity();
    const int count = std::clamp(list.count, 0, capacity);
    const bool present = !list.entries.empty();
    // Here the sizes come before the presence flag, unlike the side arrays, where the flag comes
    // first. ReadList expects the same order.
    stream << capacity << count << present;
    if (present) {
        stream.Write(list.entries.data(), static_cast<uint32_t>(count * sizeof(uint32_t)));
    }
}

/// Reads a list whose entries are slots below `slots_in_use`.
bool ReadList(CKyrelStream& stream, ParticleIndexList& list, int slots, int slots_in_use) {
    int capacity = 0;
    int count = 0;
    bool present = false;
    if (!Get(stream, capacity) || !Get(stream, count) || !Get(stream, present)) {
        return false;
    }
    list.Release();
    // A list said to be absent cannot hold entries, so a count above zero without the flag is
    // refused as damage.
    if (!ListSizesFit(capacity, count, slots) || (!present && count > 0)) {
        return false;
    }
    if (!present) {
        return true;
    }
    if (!ReadEntries(stream, list.entries, capacity, count)) {
        return false;
    }
    // On a false result the list may keep entries out of range; CDimension::LoadFromStream then
    // resets the whole set, so they are not used.
    list.count = count;
    return EntriesBelow(list.entries, count, slots_in_use);
}

/// Which arrays a particle type cannot do without; a snapshot that lacks one of them is refused.
struct RequiredArrays {
    bool motion_rand = false;
    bool angular_velocity = false;
    bool path = false;
    bool rotation = false;
    bool base_size = false;
    bool weight = false;
    bool spin = false;
    bool visibility = false;
    bool colour_phase = false;
    bool colour_blend = false;
    bool orientation_direction = false;
    bool diagrams = false;
    bool trails = false;
    bool depth_size = false;
    bool path_keys = false;
};

}  // namespace

namespace {

/// A public particle's fields in their stored order, either way.
void TransferFields(KYREL_PARTICLE_EX& p, CKyrelStream& stream) {
    // The argument order is the stored format. The parent is not among the fields, because an
    // address means nothing after a reload; the overloads for PARTICLE_MAIN store a slot number in
    // its place.
    stream.Transfer(p.x, p.y, p.z, p.size, p.size_factor, p.angle, p.colour, p.life_left, p.emitter_rotation, p.flags,
                    p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w);
}

void TransferFields(KYREL_PARTICLE& p, CKyrelStream& stream) {
    // Seven fields of four bytes make the 28 bytes of kPublicParticleBytes; adding a field changes
    // that figure too.
    stream.Transfer(p.x, p.y, p.z, p.size, p.size_factor, p.angle, p.colour);
}

}  // namespace

void Particle_SaveToStream(KYREL_PARTICLE_EX* particle, CKyrelStream& stream) {
    // TransferFields works in either direction, so without this test a call on a loading stream
    // would overwrite the particle instead of saving it. The other save and load functions guard
    // their direction in the same way.
    if (stream.IsStoring()) {
        TransferFields(*particle, stream);
    }
}

void Particle_LoadFromStream(KYREL_PARTICLE_EX* particle, CKyrelStream& stream) {
    if (stream.IsLoading()) {
        TransferFields(*particle, stream);
    }
}

void Particle_SaveToStream(KYREL_PARTICLE* particle, CKyrelStream& stream) {
    if (stream.IsStoring()) {
        TransferFields(*particle, stream);
    }
}

void Particle_LoadFromStream(KYREL_PARTICLE* particle, CKyrelStream& stream) {
    if (stream.IsLoading()) {
        TransferFields(*particle, stream);
    }
}

void SaveToStream(CKyrelStream& stream, PARTICLE_MAIN& particle, const PARTICLE_MAIN* parents, size_t parent_count) {
    if (!stream.IsStoring()) {
        return;
    }
    Particle_SaveToStream(&particle, stream);
    // Nothing in the stream says whether the parent field is there. ReadSnapshot decides it by the
    // same test on its own parent set, and a different answer would shift all that follows by four
    // bytes.
    if (parents != nullptr) {
        int parent_slot = kNoParent;
        // A pointer into the parent set's array names a slot; anything else names none.
        const auto parent = reinterpret_cast<uintptr_t>(particle.parent);
        const auto base = reinterpret_cast<uintptr_t>(parents);
        // The remainder test turns away an address inside a record: only the start of a record is
        // a slot. An offset of three record sizes gives slot 3.
        if (particle.parent != nullptr && parent >= base && parent < base + parent_count * sizeof(PARTICLE_MAIN) &&
            (parent - base) % sizeof(PARTICLE_MAIN) == 0) {
            parent_slot = static_cast<int>((parent - base) / sizeof(PARTICLE_MAIN));
        }
        stream << parent_slot;
    }
    // The stored order is heading, elevation, speed, which is not the order in memory.
    stream.Transfer(particle.total_life, particle.direction1, particle.direction2, particle.speed);
}

void LoadFromStream(CKyrelStream& stream, PARTICLE_MAIN& particle, bool with_parent, int& parent_slot) {
    parent_slot = kNoParent;
    if (!stream.IsLoading()) {
        return;
    }
    Particle_LoadFromStream(&particle, stream);
    // The pointer stays null until LinkLoadedParents runs, as the parent's array may not be loaded
    // yet.
    particle.parent = nullptr;
    if (with_parent) {
        stream >> parent_slot;
    }
    stream.Transfer(particle.total_life, particle.direction1, particle.direction2, particle.speed);
    // The index into the ring is not stored. With -1 GetParticle finds no entry and shows the
    // particle as it is, while a walk over the ring takes its entries from the ring itself.
    particle.interpolation_index = -1;
}

void SaveToStream(CKyrelStream& stream, PARTICLE_MOTION_RAND& record) {
    if (stream.IsStoring()) {
        stream.Transfer(record.deflection, record.amplitude, record.base_amplitude, record.timer);
    }
}

void LoadFromStream(CKyrelStream& stream, PARTICLE_MOTION_RAND& record) {
    if (stream.IsLoading()) {
        stream.Transfer(record.deflection, record.amplitude, record.base_amplitude, record.timer);
    }
}

void SaveToStream(CKyrelStream& stream, PARTICLE_PATH& record) {
    if (stream.IsStoring()) {
        stream.Transfer(record.start_time, record.x, record.y, record.z, record.key_cursor, record.key_index);
    }
}

void LoadFromStream(CKyrelStream& stream, PARTICLE_PATH& record) {
    if (stream.IsLoading()) {
        stream.Transfer(record.start_time, record.x, record.y, record.z, record.key_cursor, record.key_index);
    }
}

void SaveToStream(CKyrelStream& stream, PARTICLE_MAGNET& record) {
    if (stream.IsStoring()) {
        stream.Transfer(record.target_x, record.target_y, record.target_z, record.frame[0], record.frame[1],
                        record.frame[2], record.frame[3]);
        // Going through a one-byte local fixes the stored size at one byte, whatever the type of
        // the field.
        const uint8_t arrival = record.arrival;
        stream << arrival;
    }
}

void LoadFromStream(CKyrelStream& stream, PARTICLE_MAGNET& record) {
    if (stream.IsLoading()) {
        stream.Transfer(record.target_x, record.target_y, record.target_z, record.frame[0], record.frame[1],
                        record.frame[2], record.frame[3]);
        uint8_t arrival = 0;
        stream >> arrival;
        record.arrival = arrival;
    }
}

void SaveToStream(CKyrelStream& stream, PARTICLE_INTERPOLATION& record) {
    if (stream.IsStoring()) {
        stream.Transfer(record.x, record.y, record.z, record.size, record.size_factor, record.angle, record.slot);
    }
}

void LoadFromStream(CKyrelStream& stream, PARTICLE_INTERPOLATION& record) {
    if (stream.IsLoading()) {
        stream.Transfer(record.x, record.y, record.z, record.size, record.size_factor, record.angle, record.slot);
    }
}

void CDimension::SaveToStream(CKyrelStream& stream, bool with_interpolation) {
    if (!stream.IsStoring()) {
        return;
    }
    const int slots = std::max(capacity, 0);
    // The counts are held in range before use, since they decide how many records the loops below
    // take from the arrays.
    const int live = std::clamp(used, 0, slots);
    const int reserved = kReservedWord;
    // The two reserved words keep their places in the header; ReadSnapshot reads them and drops
    // the values.
    stream << type_limit << alive_count << birth_remainder << reserved << reserved;
    stream << walk_position << walk_limit << walk_order << first_placement << spawn_placement;
    stream << slots << live;

    const bool has_main = !main.empty();
    stream << has_main;
    if (has_main) {
        // The slot numbers come from addresses, so the parent's array must not have been
        // reallocated since the pointers were set.
        const bool parent_field = parent_set != nullptr && !parent_set->main.empty();
        const PARTICLE_MAIN* parents = parent_field ? parent_set->main.data() : nullptr;
        const size_t parent_count = parent_field ? parent_set->main.size() : 0;
        WriteRecords(main, live, slots,
                     [&](PARTICLE_MAIN& particle) { Quenvaro::SaveToStream(stream, particle, parents, parent_count); });
    }
    auto records = [&](auto& array) {
        const bool present = !array.empty();
        stream << present;
        if (present) {
            // The name is qualified because the member SaveToStream hides the free functions
            // inside this class.
            WriteRecords(array, live, slots, [&](auto& record) { Quenvaro::SaveToStream(stream, record); });
        }
    };
    auto block = [&](const auto& array, int per_slot = 1) {
        const bool present = !array.empty();
        stream << present;
        if (present) {
            WriteBlock(stream, array, live, slots, per_slot);
        }
    };
    const bool absent = false;
    records(motion_rand);
    stream << absent;  // the one-byte array
    block(angular_velocity);
    records(path);
    {
        const bool present = !rotation.empty();
        stream << present;
        if (present) {
            for (int i = 0; i < slots; ++i) {
                if (i < live && static_cast<size_t>(i) < rotation.size()) {
                    rotation[static_cast<size_t>(i)].Serialize(stream);
                } else {
                    // Zeros, not the identity: the slot never held a particle.
                    stream << 0.0f << 0.0f << 0.0f << 0.0f;
                }
            }
        }
    }
    block(base_size);
    block(weight);
    block(spin);
    block(visibility);
    block(colour_phase);
    block(colour_blend);
    stream << absent;  // the twelve-byte array
    block(mixer_order);
    block(orientation_direction);
    block(emitter_offset);
    // The values of one slot lie together, so with 3 diagrams and 4 used slots the first 12
    // elements are the ones that count.
    block(diagram_values, user_diagram_count);
    {
        const bool present = !user_data.empty();
        stream << present;
        if (present) {
            for (int i = 0; i < slots; ++i) {
                // The host's pointer is widened to 64 bits, so an entry takes eight bytes whatever
                // the size of a pointer on the platform.
                const uint64_t value = i < live && static_cast<size_t>(i) < user_data.size()
                                           ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(user_data[i]))
                                           : 0u;
                stream << value;
            }
        }
    }
    records(magnet);
    {
        const bool present = !trails.empty();
        stream << present;
        if (present) {
            // A trail stores its chains as well, so its length varies; the load can only test for
            // the length of an empty trail beforehand.
            WriteRecords(trails, live, slots, [&](PARTICLE_TRAIL& trail) { trail.SaveToStream(stream); });
        }
    }
    block(depth_size);
    block(child_position);

    // The start of the ring is not written. The load sets it to 0, which amounts to the same as a
    // start equal to the count, because the walk takes the position modulo the count.
    const bool ring = with_interpolation && !interpolation.empty();
    stream << ring;
    if (ring) {
        const int ring_capacity = static_cast<int>(interpolation.size());
        const int ring_count = std::clamp(interpolation_count, 0, ring_capacity);
        stream << ring_capacity << ring_count;
        for (int i = 0; i < ring_count; ++i) {
            Quenvaro::SaveToStream(stream, interpolation[static_cast<size_t>(i)]);
        }
    }

    const bool copies = created_copies != nullptr;
    stream << copies;
    if (copies) {
        CreatedCopyList& list = *created_copies;
        const int list_capacity = static_cast<int>(list.records.size());
        const int list_count = std::clamp(list.count, 0, list_capacity);
        stream << list_capacity << list_count;
        // Released records are written along with the rest, because the indices of the others,
        // held in the particles' flags, must still fit after a load.
        for (int i = 0; i < list_count; ++i) {
            Particle_SaveToStream(&list.records[static_cast<size_t>(i)], stream);
        }
        const int free_capacity = list.free.Capacity();
        const int free_count = std::clamp(list.free.count, 0, free_capacity);
        stream << free_capacity << free_count;
        if (free_count > 0) {
            stream.Write(list.free.entries.data(), static_cast<uint32_t>(free_count * sizeof(uint32_t)));
        }
    }
    WriteList(stream, deleted);
    WriteList(stream, alive);
    WriteList(stream, next_alive);

    const bool keys = path_keys != nullptr;
    stream << keys;
    if (keys) {
        path_keys->Serialize(stream);
    }
}

bool CDimension::LoadFromStream(CKyrelStream& stream, bool with_interpolation) {
    // A stream that is not loading returns false and leaves the set as it was, whereas a failed
    // read resets it.
    if (!stream.IsLoading()) {
        return false;
    }
    if (ReadSnapshot(stream, with_interpolation)) {
        return true;
    }
    stream.MarkDamaged();
    ResetAfterFailedLoad();
    return false;
}

// May stop at any point and leave the set half filled, so it is meant to be called through
// LoadFromStream, which cleans up. The particle type must already be bound, since it decides which
// arrays must be present.
bool CDimension::ReadSnapshot(CKyrelStream& stream, bool with_interpolation) {
    loaded_parent_slots_.clear();
    // The set keeps its system, parent set, particle type, compiled parameters and tables.
    Clear();
    if (particles == nullptr) {
        return false;
    }
    particle_system = particles->GetOwner();

    // What the particle type cannot do without, found by making its arrays once at a single slot.
    RequiredArrays required;
    const bool particle_emitter = system == nullptr || Frame().kind == kParticleEmitterKind;
    if (particle_emitter && particle_system != nullptr) {
        MakeTypeArrays(1);
        required.motion_rand = !motion_rand.empty();
        required.angular_velocity = !angular_velocity.empty();
        required.base_size = !base_size.empty();
        required.weight = !weight.empty();
        required.spin = !spin.empty();
        required.visibility = !visibility.empty();
        required.colour_phase = !colour_phase.empty();
        required.colour_blend = !colour_blend.empty();
        required.orientation_direction = !orientation_direction.empty();
        // The one-slot arrays must go before reading starts: if the stream marks one of them
        // absent, it would otherwise stay behind with a single element.
        FreeArrays();
        required.path = particles->type_mode == CParticlesLib::kModePath;
        // A beam needs the keys too, but no path record for each particle, so the two requirements
        // differ.
        required.path_keys =
            particles->type_mode == CParticlesLib::kModePath || particles->type_mode == CParticlesLib::kModeBeam;
    }
    required.rotation = required.depth_size = particles->Is3dRotation();
    required.diagrams = user_diagram_count > 0;
    required.trails = particles->type_mode == CParticlesLib::kModeTrail;

    int reserved = 0;
    int slots = 0;
    int live = 0;
    if (!Get(stream, type_limit) || !Get(stream, alive_count) || !Get(stream, birth_remainder) ||
        !Get(stream, reserved) || !Get(stream, reserved) || !Get(stream, walk_position) || !Get(stream, walk_limit) ||
        !Get(stream, walk_order) || !Get(stream, first_placement) || !Get(stream, spawn_placement) ||
        !Get(stream, slots) || !Get(stream, live)) {
        return false;
    }
    // The carried fraction of a particle is below one; anything else would stop or flood the births for good.
    if (!std::isfinite(birth_remainder) || std::fabs(birth_remainder) >= 1.0f) {
        return false;
    }
    // The walk indexes the ring and the lists with its cursor.
    if (walk_order < kWalkUnprepared || walk_order > kWalkAliveForwards || walk_position < 0 || walk_limit < 0) {
        return false;
    }
    // Refused before the first allocation, as the arrays below are sized by `slots`. Zero slots
    // are refused as well.
    if (slots < 1 || slots > kMostSlots || live < 0 || live > slots) {
        return false;
    }
    const size_t n = static_cast<size_t>(slots);

    bool present = false;
    // The main array is the one array that no set can do without, so its flag must be true. A
    // stored count of 1000 slots needs at least 72000 more bytes.
    if (!Get(stream, present) || !present || !stream.CanHold(slots, kMainRecordBytes)) {
        return false;
    }
    const bool parent_field = parent_set != nullptr && !parent_set->main.empty();
    main.assign(n, PARTICLE_MAIN{});
    // The slot numbers stay in a local until the whole set has been read, so a load that fails in
    // between leaves nothing for LinkLoadedParents to link.
    std::vector<int> parent_slots(parent_field ? n : 0, kNoParent);
    for (size_t i = 0; i < n; ++i) {
        int parent_slot = kNoParent;
        Quenvaro::LoadFromStream(stream, main[i], parent_field, parent_slot);
        // Only numbers below -1 are refused here. The upper bound waits for LinkLoadedParents,
        // when the parent's array has its loaded size.
        if (!RecordRead(stream) || parent_slot < kNoParent) {
            return false;
        }
        if (parent_field) {
            parent_slots[i] = parent_slot;
        }
    }
    // Must be set before the side arrays, because CreateTrailArray below takes its size from
    // `capacity`.
    capacity = slots;
    used = live;

    // Each side array: its flag, then `slots` elements when it is there.
    auto records = [&](auto& array, uint64_t record_bytes, bool needed) {
        bool there = false;
        // An absent array is an error only when the type needs it. Otherwise it stays empty, which
        // the rest of the set takes to mean that the feature is not in use.
        if (!Get(stream, there) || (needed && !there)) {
            return false;
        }
        return !there || ReadRecords(stream, array, slots, record_bytes);
    };
    auto block = [&](auto& array, bool needed, uint64_t per_slot = 1) {
        bool there = false;
        if (!Get(stream, there) || (needed && !there)) {
            return false;
        }
        return !there || ReadBlock(stream, array, static_cast<uint64_t>(slots) * per_slot);
    };
    auto skipped = [&](uint64_t element_bytes) {
        bool there = false;
        if (!Get(stream, there)) {
            return false;
        }
        return !there || SkipBlock(stream, n, element_bytes);
    };
    if (!records(motion_rand, kMotionRandBytes, required.motion_rand) || !skipped(kUnusedByteBytes) ||
        !block(angular_velocity, required.angular_velocity) || !records(path, kPathBytes, required.path)) {
        return false;
    }
    if (!Get(stream, present) || (required.rotation && !present)) {
        return false;
    }
    if (present) {
        if (!stream.CanHold(slots, kRotaterBytes)) {
            return false;
        }
        rotation.assign(n, ROTATER{});
        for (ROTATER& record : rotation) {
            record.Serialize(stream);
            if (!RecordRead(stream)) {
                return false;
            }
        }
    }
    if (!block(base_size, required.base_size) || !block(weight, required.weight) || !block(spin, required.spin) ||
        !block(visibility, required.visibility) || !block(colour_phase, required.colour_phase) ||
        !block(colour_blend, required.colour_blend) || !skipped(kUnusedTwelveBytes) || !block(mixer_order, false) ||
        !block(orientation_direction, required.orientation_direction) || !block(emitter_offset, false)) {
        return false;
    }
    // A colour phase is drawn in 0..100 at birth; the colour walk wraps places on that understanding.
    if (!std::all_of(colour_phase.begin(), colour_phase.end(),
                     [](float phase) { return std::isfinite(phase) && phase >= 0.0f && phase <= 100.0f; })) {
        return false;
    }
    // The number of values per slot comes from the set and not from the stream, so a different
    // diagram count than at the save would shift everything read after this block. With 10 slots
    // and 3 diagrams 30 values are read.
    if (!block(diagram_values, required.diagrams, static_cast<uint64_t>(std::max(user_diagram_count, 0)))) {
        return false;
    }
    if (!Get(stream, present)) {
        return false;
    }
    if (present) {
        if (!stream.CanHold(slots, kUserDataBytes)) {
            return false;
        }
        user_data.assign(n, nullptr);
        for (void*& value : user_data) {
            uint64_t stored = 0;
            if (!Get(stream, stored)) {
                return false;
            }
            // The host's own value, given back as it was stored.
            value = reinterpret_cast<void*>(static_cast<uintptr_t>(stored));  // NOLINT(performance-no-int-to-ptr)
        }
    }
    if (!records(magnet, kMagnetBytes, false)) {
        return false;
    }
    // The byte is a state number, so values beyond the last known state are refused.
    if (!std::all_of(magnet.begin(), magnet.end(),
                     [](const PARTICLE_MAGNET& m) { return m.arrival <= PARTICLE_MAGNET::kArrivalHandled; })) {
        return false;
    }
    if (!Get(stream, present) || (required.trails && !present)) {
        return false;
    }
    if (present) {
        if (!stream.CanHold(slots, kTrailBytes)) {
            return false;
        }
        // Makes one empty trail per slot before the stored chains are read into them.
        CreateTrailArray();
        for (PARTICLE_TRAIL& trail : trails) {
            trail.LoadFromStream(stream);
            if (!RecordRead(stream)) {
                return false;
            }
        }
    }
    if (!block(depth_size, required.depth_size) || !block(child_position, false)) {
        return false;
    }
    // A mixer belongs to the emitter's sorting, which may have changed since the save: its numbers start over.
    if (mixer != nullptr && mixer_order.empty()) {
        mixer_order.assign(n, 0u);
    }

    if (!Get(stream, present)) {
        return false;
    }
    if (present) {
        int ring_capacity = 0;
        int ring_count = 0;
        if (!ReadListSizes(stream, slots, ring_capacity, ring_count) ||
            !stream.CanHold(ring_count, kInterpolationBytes)) {
            return false;
        }
        interpolation.assign(static_cast<size_t>(ring_capacity), PARTICLE_INTERPOLATION{});
        for (int i = 0; i < ring_count; ++i) {
            PARTICLE_INTERPOLATION& entry = interpolation[static_cast<size_t>(i)];
            Quenvaro::LoadFromStream(stream, entry);
            // Slot -1 marks an entry without a particle, which the walk skips. A slot at or beyond
            // `live` would name a record that holds no particle.
            if (!RecordRead(stream) || entry.slot < -1 || entry.slot >= live) {
                return false;
            }
        }
        interpolation_count = ring_count;
        interpolation_start = 0;
        // An unwanted ring still has to be read, since the fields after it follow directly; it is
        // dropped only afterwards.
        if (!with_interpolation) {
            ClearInterpolation();
        }
    }

    if (!Get(stream, present)) {
        return false;
    }
    if (present) {
        // Filled apart from the set and handed over only when complete, so `created_copies` does
        // not point to a half-read list.
        auto list = std::make_unique<CreatedCopyList>();
        int list_capacity = 0;
        int list_count = 0;
        if (!ReadListSizes(stream, slots, list_capacity, list_count) ||
            !stream.CanHold(list_count, kPublicParticleBytes)) {
            return false;
        }
        list->records.assign(static_cast<size_t>(list_capacity), KYREL_PARTICLE{});
        for (int i = 0; i < list_count; ++i) {
            Particle_LoadFromStream(&list->records[static_cast<size_t>(i)], stream);
            if (!RecordRead(stream)) {
                return false;
            }
        }
        list->count = list_count;
        int free_capacity = 0;
        int free_count = 0;
        if (!ReadListSizes(stream, slots, free_capacity, free_count) ||
            !ReadEntries(stream, list->free.entries, free_capacity, free_count)) {
            return false;
        }
        list->free.count = free_count;
        // A released index is a record the next copy is written to.
        if (!EntriesBelow(list->free.entries, free_count, list_count)) {
            return false;
        }
        created_copies = std::move(list);
    }
    // The entries are used as indices into `main` without a further test, as in
    // GetNextParticleIndex, so they must lie below the used count.
    if (!ReadList(stream, deleted, slots, live) || !ReadList(stream, alive, slots, live) ||
        !ReadList(stream, next_alive, slots, live)) {
        return false;
    }

    if (!Get(stream, present) || (required.path_keys && !present)) {
        return false;
    }
    if (present) {
        path_keys = std::make_unique<CKeyArrayPosition>();
        path_keys->Serialize(stream);
        if (!RecordRead(stream)) {
            return false;
        }
        path_keys->is_path = true;
        // The beam path itself is not in the stream, so it is refreshed once the keys are there.
        if (particles->type_mode == CParticlesLib::kModeBeam) {
            RefreshBeamPath();
        }
    }

    // A live particle's copy index names a record of the created-copy list.
    const size_t copy_records = created_copies != nullptr ? created_copies->records.size() : 0;
    for (int i = 0; i < live; ++i) {
        const PARTICLE_MAIN& particle = main[static_cast<size_t>(i)];
        const uint32_t copy = particle.CopyIndex();
        // Dead particles are left out, and kNoCreatedCopy is allowed because it names no record.
        // Without a list nothing needs testing, as GetParticle2 looks for the list before it uses
        // the index.
        if (particle.life_left != 0 && created_copies != nullptr && copy != kNoCreatedCopy && copy >= copy_records) {
            return false;
        }
    }

    loaded_parent_slots_ = std::move(parent_slots);
    // A parent set that comes earlier in the system is loaded already; a later one is linked by the system.
    const bool parent_loaded = system == nullptr || system->IndexOf(parent_set) < system->IndexOf(this);
    return !parent_field || !parent_loaded || LinkLoadedParents();
}

bool CDimension::LinkLoadedParents() {
    // The numbers are moved out, so a second call finds none and returns true. That lets the
    // system call this for each set, linked already or not.
    std::vector<int> slots = std::move(loaded_parent_slots_);
    loaded_parent_slots_.clear();
    if (slots.empty() || parent_set == nullptr) {
        return true;
    }
    const size_t parent_count = parent_set->main.size();
    for (size_t i = 0; i < slots.size() && i < main.size(); ++i) {
        const int slot = slots[i];
        if (slot == kNoParent) {
            main[i].parent = nullptr;
            continue;
        }
        if (slot < 0 || static_cast<size_t>(slot) >= parent_count) {
            return false;
        }
        // The pointers lead straight into the parent's array, so that array must not be
        // reallocated after this.
        main[i].parent = &parent_set->main[static_cast<size_t>(slot)];
    }
    return true;
}

// Brings the set back to an empty state that can run again, still bound to its system and type. A
// set without a type can only be cleared.
void CDimension::ResetAfterFailedLoad() {
    loaded_parent_slots_.clear();
    if (particles == nullptr) {
        Clear();
        return;
    }
    // Binding the set again takes the type's own tables; a level of detail may have had it read a variant's,
    // and it keeps reading those.
    const CCompilatorArrayColor* kept_colour = colour_table;
    const CCompilatorArraySize* kept_size = size_table;
    const CCompilatorArray* kept_velocity = velocity_table;
    const CCompilatorArray* kept_weight = weight_table;
    const CCompilatorArray* kept_spin = spin_table;
    const CCompilatorArray* kept_angular_velocity = angular_velocity_table;
    const CCompilatorArray* kept_motion_randomness = motion_randomness_table;
    const CCompilatorArrayVisible* kept_visibility = visibility_table;
    const CCompilatorArrayTrailAlpha* kept_trail_alpha = trail_alpha_table;
    const int kept_life_points = life_points;
    Create(system, particles, compi);
    colour_table = kept_colour;
    size_table = kept_size;
    velocity_table = kept_velocity;
    weight_table = kept_weight;
    spin_table = kept_spin;
    angular_velocity_table = kept_angular_velocity;
    motion_randomness_table = kept_motion_randomness;
    visibility_table = kept_visibility;
    trail_alpha_table = kept_trail_alpha;
    life_points = kept_life_points;
    Restart();
    // Set after Create and Restart so that these values hold whatever those two leave behind, and
    // nothing read from the failed stream remains. With a walk limit of 0 the next call of
    // GetNextParticle2 ends at once.
    alive_count = 0;
    birth_remainder = 0.0f;
    walk_position = 0;
    walk_limit = 0;
    walk_order = kWalkUnprepared;
    first_placement = true;
    spawn_placement = false;
    if (mixer != nullptr) {
        // The capacity may differ from the one the failed load had set, so the order numbers are
        // made anew at the present size.
        mixer_order.assign(static_cast<size_t>(capacity), 0u);
    }
}

void CDimensionSystem::SaveToStream(CKyrelStream& stream, bool with_interpolation) {
    if (!stream.IsStoring()) {
        return;
    }
    // Neither the number of sets nor their types are written, so the system that loads must hold
    // the same sets in the same order.
    for (CDimension* set : sets) {
        set->SaveToStream(stream, with_interpolation);
    }
    stream << particle_limit << live_count;
}

// Loads all sets or none. Unlike the method of a single set, it also resets everything when the
// stream is not loading or is damaged from the start.
bool CDimensionSystem::LoadFromStream(CKyrelStream& stream, bool with_interpolation) {
    bool loaded = stream.IsLoading() && !stream.IsDamaged();
    for (CDimension* set : sets) {
        if (!loaded || !set->LoadFromStream(stream, with_interpolation)) {
            loaded = false;
            break;
        }
    }
    // Parents that come after their children in the template are in only now.
    for (CDimension* set : sets) {
        // The call comes first in the expression so that it runs even after a failure; with
        // `loaded` in front, the remaining sets would keep their slot numbers.
        loaded = set->LinkLoadedParents() && loaded;
    }
    int limit = 0;
    int count = 0;
    // Read into locals, so the system's own limit and count change only when everything before
    // them has succeeded.
    loaded = loaded && Get(stream, limit) && Get(stream, count) && count >= 0;
    if (loaded) {
        particle_limit = limit;
        live_count = count;
        return true;
    }
    stream.MarkDamaged();
    for (CDimension* set : sets) {
        // Sets that loaded well are reset too. Their particles may point into the array of a set
        // that failed, and that array is about to be replaced or has been already.
        set->ResetAfterFailedLoad();
    }
    // The limit goes back to the value of the particle system, or to 0 without one, and not to
    // what it was before the load.
    particle_limit = particle_system != nullptr ? particle_system->particle_limit : 0;
    live_count = 0;
    return false;
}

}  // namespace Quenvaro
