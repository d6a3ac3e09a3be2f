#include "memory/allocation_hook.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <new>

// A sanitizer that keeps its own heap also owns malloc; counting then stops at operator new.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ALLOCATION_HOOK_C_CALLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(hwaddress_sanitizer)
#define ALLOCATION_HOOK_C_CALLS 0
#endif
#endif
#ifndef ALLOCATION_HOOK_C_CALLS
#define ALLOCATION_HOOK_C_CALLS 1
#endif

#if ALLOCATION_HOOK_C_CALLS
// The C library's own allocator under its second names, which stay reachable once malloc is replaced.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* block);
}
#endif

namespace {

// Zero-initialised before any code runs: the dynamic loader allocates before the program's constructors.
uint64_t attempts = 0;
int64_t live = 0;
uint64_t chosen_failure = 0;
uint64_t trapped_attempt = 0;
bool failed = false;

/// The live blocks and the attempt that made each: an open-addressed table that needs no allocation of its
/// own. Should it ever fill, it stops recording and answers nothing more.
class BlockBook {
public:
    void Add(void* block, uint64_t attempt) {
        if (full_) {
            return;
        }
        size_t slot = Home(block);
        for (size_t probes = 0; slots_[slot].block != nullptr; ++probes) {
            if (probes == kSlots) {
                full_ = true;
                return;
            }
            slot = (slot + 1) % kSlots;
        }
        slots_[slot] = {block, attempt};
    }

    void Remove(void* block) {
        size_t slot = Home(block);
        for (size_t probes = 0; slots_[slot].block != block; ++probes) {
            if (slots_[slot].block == nullptr || probes == kSlots) {
                return;
            }
            slot = (slot + 1) % kSlots;
        }
        // Moves later entries of the run back, so that no search stops short at the gap.
        size_t gap = slot;
        for (size_t next = (gap + 1) % kSlots; slots_[next].block != nullptr; next = (next + 1) % kSlots) {
            const size_t home = Home(slots_[next].block);
            const bool stays = gap <= next ? (home > gap && home <= next) : (home > gap || home <= next);
            if (!stays) {
                slots_[gap] = slots_[next];
                gap = next;
            }
        }
        slots_[gap] = {};
    }

    void Move(void* from, void* to) {
        size_t slot = Home(from);
        for (size_t probes = 0; slots_[slot].block != from; ++probes) {
            if (slots_[slot].block == nullptr || probes == kSlots) {
                return;
            }
            slot = (slot + 1) % kSlots;
        }
        const uint64_t attempt = slots_[slot].attempt;
        Remove(from);
        Add(to, attempt);
    }

    size_t Since(uint64_t first, uint64_t* out, size_t most) const {
        size_t found = 0;
        for (const Entry& entry : slots_) {
            if (entry.block != nullptr && entry.attempt >= first) {
                if (found < most) {
                    out[found] = entry.attempt;
                }
                ++found;
            }
        }
        return found;
    }

private:
    struct Entry {
        void* block = nullptr;
        uint64_t attempt = 0;
    };
    static constexpr size_t kSlots = size_t{1} << 20;

    static size_t Home(const void* block) {
        // Blocks are at least 16 bytes apart; the multiplier spreads the rest.
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(block) >> 4) * 0x9E3779B97F4A7C15ull) % kSlots;
    }

    Entry slots_[kSlots];
    bool full_ = false;
};

BlockBook book;

/// Numbers one allocation and says whether it may go ahead.
bool Admit() {
    ++attempts;
    if (attempts == trapped_attempt) {
        std::raise(SIGTRAP);
    }
    if (attempts == chosen_failure) {
        failed = true;
        return false;
    }
    return true;
}

/// Books a block that the latest attempt made.
void* Counted(void* block) {
    if (block != nullptr) {
        ++live;
        book.Add(block, attempts);
    }
    return block;
}

void Released(void* block) {
    if (block != nullptr) {
        --live;
        book.Remove(block);
    }
}

#if ALLOCATION_HOOK_C_CALLS
void* RawAllocate(std::size_t size) {
    return __libc_malloc(size);
}
void* RawAllocateAligned(std::size_t alignment, std::size_t size) {
    return __libc_memalign(alignment, size);
}
void RawFree(void* block) {
    __libc_free(block);
}
#else
void* RawAllocate(std::size_t size) {
    return std::malloc(size);
}
void* RawAllocateAligned(std::size_t alignment, std::size_t size) {
    void* block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}
void RawFree(void* block) {
    std::free(block);
}
#endif

void* NewBlock(std::size_t size, std::size_t alignment) {
    if (!Admit()) {
        return nullptr;
    }
    // Every new answers a distinct block, also for size 0.
    const std::size_t asked = size == 0 ? 1 : size;
    return Counted(alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? RawAllocate(asked)
                                                                 : RawAllocateAligned(alignment, asked));
}

void* NewOrThrow(std::size_t size, std::size_t alignment) {
    void* block = NewBlock(size, alignment);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void DeleteBlock(void* block) {
    Released(block);
    RawFree(block);
}

}  // namespace

namespace allocation_hook {

bool CountsCAllocations() {
    return ALLOCATION_HOOK_C_CALLS != 0;
}

uint64_t Attempts() {
    return attempts;
}

int64_t Live() {
    return live;
}

void FailAttempt(uint64_t attempt) {
    chosen_failure = attempt;
    failed = false;
}

bool Failed() {
    return failed;
}

size_t LiveBlocksSince(uint64_t first, uint64_t* out, size_t most) {
    return book.Since(first, out, most);
}

void TrapAttempt(uint64_t attempt) {
    trapped_attempt = attempt;
}

}  // namespace allocation_hook

// ---------------------------------------------------------------------------------------------------------
// The global operator new and delete, every form.

void* operator new(std::size_t size) {
    return NewOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
    return NewOrThrow(size, 0);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return NewBlock(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return NewBlock(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return NewOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return NewOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NewBlock(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NewBlock(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block) noexcept {
    DeleteBlock(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    DeleteBlock(block);
}
void operator delete(void* block, std::size_t) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    DeleteBlock(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    DeleteBlock(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    DeleteBlock(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    DeleteBlock(block);
}

// ---------------------------------------------------------------------------------------------------------
// The C allocation calls, where no sanitizer owns them. The C library's own functions call these too.

#if ALLOCATION_HOOK_C_CALLS
extern "C" {

void* malloc(std::size_t size) noexcept {
    return Admit() ? Counted(__libc_malloc(size)) : nullptr;
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    return Admit() ? Counted(__libc_calloc(count, size)) : nullptr;
}

void* realloc(void* block, std::size_t size) noexcept {
    if (block == nullptr) {
        return malloc(size);
    }
    if (size == 0) {
        // As the C library does it: the block is freed and nothing is answered.
        Released(block);
        __libc_free(block);
        return nullptr;
    }
    // A moved block is still one block; a refused one stays where it was.
    if (!Admit()) {
        return nullptr;
    }
    void* moved = __libc_realloc(block, size);
    if (moved != nullptr && moved != block) {
        book.Move(block, moved);
    }
    return moved;
}

void free(void* block) noexcept {
    Released(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return Admit() ? Counted(__libc_memalign(alignment, size)) : nullptr;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    void* block = memalign(alignment, size);
    if (block == nullptr) {
        return ENOMEM;
    }
    *out = block;
    return 0;
}

void* valloc(std::size_t size) noexcept {
    return Admit() ? Counted(__libc_valloc(size)) : nullptr;
}

void* pvalloc(std::size_t size) noexcept {
    return Admit() ? Counted(__libc_pvalloc(size)) : nullptr;
}

}  // extern "C"
#endif
