/*
 * Packs particle identities into 32-bit words and queues particle events as byte records for the
 * host to read back. AddEvent writes at the used offset, sizing the record by its kind, and
 * GetNextEvent moves the read offset over the same bytes until the two meet, when both go back to
 * 0. A record carries its own size, so the reader can step past it without working it out from the
 * kind. Two tables then pick the converter that spreads the stored positions over the public
 * event.
 */
#include "particles/event_queue.h"

#include <cstring>

namespace Quenvaro {

uint32_t ToParticleDescriptor(int emitter_handle, int type_index, int slot) {
    if (emitter_handle < 0 || emitter_handle > kDescriptorMaxHandle || type_index < 0 ||
        type_index > kDescriptorMaxType || slot < 0 || slot > kDescriptorMaxSlot) {
        return kNoParticleDescriptor;
    }
    // Slot 5 of type 2 of emitter 3 gives 5 << 16 | 2 << 11 | 3 = 331779. The range check above
    // keeps the three fields from overlapping.
    return static_cast<uint32_t>(slot) << kDescriptorSlotShift |
           static_cast<uint32_t>(type_index) << kDescriptorTypeShift | static_cast<uint32_t>(emitter_handle);
}

void FromParticleDescriptor(unsigned descriptor, int& emitter_handle, int& type_index, int& particle_index) {
    emitter_handle = static_cast<int>(descriptor & kDescriptorMaxHandle);
    type_index = static_cast<int>(descriptor >> kDescriptorTypeShift & kDescriptorMaxType);
    particle_index = static_cast<int>(descriptor >> kDescriptorSlotShift);
}

namespace {

int PositionCount(KYREL_EVENT_ENUM kind) {
    switch (kind) {
        case KYREL_EVENT_EXISTENCE:
        case KYREL_EVENT_MAGNET:
            return 2;
        case KYREL_EVENT_COLLISION:
            return 3;
        default:
            return 1;
    }
}

// Which converter fills the rest of a public event, by kind.
using EventConverter = void (*)(KYREL_EVENT*, const KYREL_POSITION*);
constexpr int kEventKindCount = 5;
// Indexed by kind, giving an index into the converters below: kind 3 leads to 2, so to
// Event3ToEvent. A new kind needs an entry here, a higher count, and a case in PositionCount if it
// carries more than one position.
constexpr int m_event_type_router[kEventKindCount] = {0, 0, 1, 2, 1};
constexpr EventConverter kp_function_events[3] = {&Event1ToEvent, &Event2ToEvent, &Event3ToEvent};

constexpr KYREL_POSITION kZeroPosition{0.0f, 0.0f, 0.0f};

}  // namespace

int EventRecordSize(KYREL_EVENT_ENUM kind) {
    return kEventHeaderBytes + kEventPositionBytes * PositionCount(kind);
}

void Event1ToEvent(KYREL_EVENT* out, const KYREL_POSITION* record_positions) {
    out->second = record_positions[0];
    out->third = kZeroPosition;
}

void Event2ToEvent(KYREL_EVENT* out, const KYREL_POSITION* record_positions) {
    out->second = record_positions[1];
    out->third = kZeroPosition;
}

void Event3ToEvent(KYREL_EVENT* out, const KYREL_POSITION* record_positions) {
    out->second = record_positions[1];
    out->third = record_positions[2];
}

CEventQueue::CEventQueue() : bytes_(kInitialCapacity) {}

uint32_t CEventQueue::ReadWord(int offset) const {
    uint32_t word;
    // Records lie in a plain byte buffer, so words are copied out; reading through a cast pointer
    // would break the aliasing rules.
    std::memcpy(&word, bytes_.data() + offset, sizeof word);
    return word;
}

void CEventQueue::WriteWord(int offset, uint32_t word) {
    std::memcpy(bytes_.data() + offset, &word, sizeof word);
}

KYREL_POSITION CEventQueue::ReadPosition(int offset) const {
    KYREL_POSITION position;
    std::memcpy(&position, bytes_.data() + offset, sizeof position);
    return position;
}

void CEventQueue::WritePosition(int offset, const KYREL_POSITION& position) {
    std::memcpy(bytes_.data() + offset, &position, sizeof position);
}

void CEventQueue::AddEvent(KYREL_EVENT_ENUM kind, uint32_t descriptor, const KYREL_POSITION* positions) {
    const int size = EventRecordSize(kind);
    const int needed = used_ + size;
    if (needed >= GetCapacityBytes()) {
        // A quarter of slack keeps growth rare: a first 24-byte record makes the initial 10 bytes
        // 30, and a second, needing 48, makes them 60.
        const int grown = needed + needed / 4;
        bytes_.resize(static_cast<size_t>(grown));
    }
    WriteWord(used_, static_cast<uint32_t>(size));
    WriteWord(used_ + 4, static_cast<uint32_t>(kind));
    WriteWord(used_ + 8, descriptor);
    const int count = PositionCount(kind);
    for (int i = 0; i < count; ++i) {
        WritePosition(used_ + kEventHeaderBytes + i * kEventPositionBytes, positions[i]);
    }
    used_ = needed;
}

int CEventQueue::GetNextEvent(KYREL_EVENT* out) {
    if (read_ >= used_) {
        // With all records consumed, the next AddEvent starts at the front of the buffer again;
        // `out` is left untouched.
        used_ = 0;
        read_ = 0;
        return -2;
    }
    const int size = static_cast<int>(ReadWord(read_));
    const uint32_t kind = ReadWord(read_ + 4);
    KYREL_POSITION positions[3] = {kZeroPosition, kZeroPosition, kZeroPosition};
    const int count = (size - kEventHeaderBytes) / kEventPositionBytes;
    for (int i = 0; i < count && i < 3; ++i) {
        positions[i] = ReadPosition(read_ + kEventHeaderBytes + i * kEventPositionBytes);
    }
    out->kind = static_cast<int>(kind);
    out->particle = ReadWord(read_ + 8);
    out->position = positions[0];
    // A kind beyond the table uses converter 0; a negative kind, stored as unsigned, is beyond it
    // too.
    kp_function_events[m_event_type_router[kind < kEventKindCount ? kind : 0]](out, positions);
    read_ += size;
    return -1;
}

}  // namespace Quenvaro
