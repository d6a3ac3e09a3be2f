#pragma once

#include <kyrel/kyrel.h>

#include <cstdint>
#include <vector>

namespace Quenvaro {

// A particle descriptor names one particle to the host: its slot, its particle type within its emitter and
// the emitter's handle, packed as slot << 16 | type << 11 | handle.
inline constexpr int kDescriptorHandleBits = 11;
inline constexpr int kDescriptorTypeBits = 5;
inline constexpr int kDescriptorSlotShift = 16;
inline constexpr int kDescriptorTypeShift = kDescriptorHandleBits;
inline constexpr int kDescriptorMaxHandle = (1 << kDescriptorHandleBits) - 1;
inline constexpr int kDescriptorMaxType = (1 << kDescriptorTypeBits) - 1;
inline constexpr int kDescriptorMaxSlot = 0xFFFF;
/// Names no particle: what a particle gets whose handle, type or slot does not fit its bits.
inline constexpr uint32_t kNoParticleDescriptor = 0;

/// The descriptor of slot `slot` of type `type_index` of the emitter `emitter_handle`; 0 when any of them
/// is negative or too large for its bits, because a cut value would name some other particle.
uint32_t ToParticleDescriptor(int emitter_handle, int type_index, int slot);
/// Splits a descriptor; nothing is checked.
void FromParticleDescriptor(unsigned descriptor, int& emitter_handle, int& type_index, int& particle_index);

/// The bytes of each kind of queued event: a header of size, kind and descriptor, then one, two or three
/// positions.
inline constexpr int kEventHeaderBytes = 12;
inline constexpr int kEventPositionBytes = 12;
int EventRecordSize(KYREL_EVENT_ENUM kind);

/// The events of one update, as variable-size records in one byte buffer that only grows, so that raising an
/// event allocates nothing once the buffer has reached its working size. The host drains it between updates.
class CEventQueue {
public:
    static constexpr int kInitialCapacity = 10;

    CEventQueue();

    /// Appends an event. `positions` holds as many positions as the kind carries (one for creation and
    /// destruction, two for existence and magnet events, three for collisions), already in the host's axes.
    void AddEvent(KYREL_EVENT_ENUM kind, uint32_t descriptor, const KYREL_POSITION* positions);
    /// -1 and the next event, or -2 when none is left (the queue is then empty again).
    int GetNextEvent(KYREL_EVENT* out);
    /// Forgets every event; the emitter does so at the start of each update.
    void Clear() {
        used_ = 0;
        read_ = 0;
    }

    int GetUsedBytes() const { return used_; }
    int GetCapacityBytes() const { return static_cast<int>(bytes_.size()); }
    int GetReadOffset() const { return read_; }
    /// The queued records as they lie in memory, `GetUsedBytes()` long.
    const uint8_t* GetBytes() const { return bytes_.data(); }

private:
    uint32_t ReadWord(int offset) const;
    void WriteWord(int offset, uint32_t word);
    KYREL_POSITION ReadPosition(int offset) const;
    void WritePosition(int offset, const KYREL_POSITION& position);

    std::vector<uint8_t> bytes_;
    int used_ = 0;
    int read_ = 0;
};

/// How the second and third positions of a public event come from its record, by kind.
void Event1ToEvent(KYREL_EVENT* out, const KYREL_POSITION* record_positions);
void Event2ToEvent(KYREL_EVENT* out, const KYREL_POSITION* record_positions);
void Event3ToEvent(KYREL_EVENT* out, const KYREL_POSITION* record_positions);

}  // namespace Quenvaro
