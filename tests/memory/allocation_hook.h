#pragma once

// A counting allocator for the memory tests. Linking allocation_hook.cpp into a program replaces the global
// operator new and delete (every form), and in builds without a sanitizer the C allocation calls as well, so
// that everything the program and the libraries it loads allocate passes through one counter. The shared
// library takes its operator new from the program, which is what lets a test fail the library's own
// allocations one at a time. A sanitizer brings its own C allocator, so there only operator new is counted.

#include <cstddef>
#include <cstdint>

namespace allocation_hook {

/// Whether the C allocation calls (malloc and friends, hence zlib's) are counted and can be failed too.
bool CountsCAllocations();

/// Allocations made since the program started, whether they succeeded or were failed.
uint64_t Attempts();

/// Blocks allocated and not yet freed.
int64_t Live();

/// Makes the allocation `attempt` (as Attempts() will number it) fail, once; 0 fails none. A failed operator
/// new throws std::bad_alloc (its nothrow form answers null), a failed malloc answers null.
void FailAttempt(uint64_t attempt);

/// Whether the attempt chosen by FailAttempt has been reached and failed.
bool Failed();

/// Writes the numbers of up to `most` blocks still allocated that were made by attempt `first` or later, and
/// answers how many there are (all of them, also beyond `most`). For finding what a leak is made of.
size_t LiveBlocksSince(uint64_t first, uint64_t* attempts, size_t most);

/// Stops the program with SIGTRAP when allocation `attempt` is made, so that a debugger shows who makes it.
void TrapAttempt(uint64_t attempt);

}  // namespace allocation_hook
