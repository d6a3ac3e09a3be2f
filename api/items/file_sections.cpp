/*
 * Reads and writes two sections of an effect file, each a count followed by fixed-size entries,
 * through one shared template that leaves the moving of an entry to its caller.
 */
#include "items/file_sections.h"

#include "foundation/stream.h"

namespace Quenvaro {

namespace {

// Reads or writes a count and that many entries, each moved by `transfer`.
template <class Entry, class Transfer>
void TransferCounted(CKyrelStream& stream, std::vector<Entry>& entries, uint64_t entry_size, Transfer transfer) {
    int count = static_cast<int>(entries.size());
    if (stream.IsLoading()) {
        entries.clear();
        count = 0;
    }
    stream.Transfer(count);
    // The check comes before the resize, so a damaged count allocates nothing: the list stays
    // empty and the loop below moves no entries.
    if (stream.IsLoading() && count != 0 && stream.CanHold(count, entry_size)) {
        entries.resize(static_cast<size_t>(count));
    }
    for (Entry& entry : entries) {
        transfer(entry);
    }
}

}  // namespace

void CPhysicFileData::Serialize(CKyrelStream& stream) {
    TransferCounted(stream, entries, 2 * sizeof(uint32_t),
                    [&stream](Entry& entry) { stream.Transfer(entry.first_word, entry.record_offset); });
}

void CCameraFileData::Serialize(CKyrelStream& stream) {
    TransferCounted(stream, offsets, sizeof(uint32_t), [&stream](uint32_t& offset) { stream.Transfer(offset); });
}

}  // namespace Quenvaro
