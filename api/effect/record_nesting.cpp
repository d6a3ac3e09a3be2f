/*
 * Counts live guards in one global: the 256th is still allowed, the 257th damages its stream.
 */
#include "effect/record_nesting.h"

#include "foundation/stream.h"

namespace Quenvaro {

namespace {

int nesting_depth = 0;

}  // namespace

RecordNestingGuard::RecordNestingGuard(CKyrelStream& stream) : allowed_(nesting_depth < kMaxDepth) {
    // Counted even when refused, since the destructor always subtracts.
    ++nesting_depth;
    if (!allowed_) {
        stream.MarkDamaged();
    }
}

RecordNestingGuard::~RecordNestingGuard() {
    --nesting_depth;
}

}  // namespace Quenvaro
