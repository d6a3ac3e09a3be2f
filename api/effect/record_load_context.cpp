/*
 * Keeps one global pointer to the context in force; a scope saves the pointer it finds and writes
 * it back at its end, so nested scopes must end in reverse order.
 */
#include "effect/record_load_context.h"

namespace Quenvaro {

namespace {

const RecordLoadContext*& InstalledContext() {
    static const RecordLoadContext* installed = nullptr;
    return installed;
}

}  // namespace

const RecordLoadContext& CurrentRecordLoadContext() {
    static const RecordLoadContext empty;
    const RecordLoadContext* installed = InstalledContext();
    return installed != nullptr ? *installed : empty;
}

ScopedRecordLoadContext::ScopedRecordLoadContext(const RecordLoadContext& context) : previous_(InstalledContext()) {
    // Only the address is kept: the context must outlive the scope.
    InstalledContext() = &context;
}

ScopedRecordLoadContext::~ScopedRecordLoadContext() {
    InstalledContext() = previous_;
}

}  // namespace Quenvaro
