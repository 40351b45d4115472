// SPDX-License-Identifier: MIT
// Under AddressSanitizer the sanitizer owns malloc, so its allocation hook does the
// counting; otherwise this file replaces the C allocator's entry points and the
// global operator new, and hands each call on to the C library.
#include "app/allocation/count_allocations.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<int64_t> allocations{0};

void count_one() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {

void on_malloc(const volatile void*, size_t) { count_one(); }

void on_free(const volatile void*) {}

const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);

}  // namespace

#else

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) {
    count_one();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    count_one();
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size) {
    count_one();
    return __libc_realloc(p, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    count_one();
    return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size) {
    count_one();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    count_one();
    void* const p = __libc_memalign(alignment, size);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}

namespace {

void* new_block(size_t size) {
    count_one();
    void* const p = __libc_malloc(size ? size : 1);
    if (!p) abort();
    return p;
}

void* new_aligned_block(size_t size, std::align_val_t alignment) {
    count_one();
    void* const p = __libc_memalign(static_cast<size_t>(alignment), size ? size : 1);
    if (!p) abort();
    return p;
}

}  // namespace

// The C library's free releases what the replacements above hand out, so the
// default operator delete stays as it is.
void* operator new(size_t size) { return new_block(size); }

void* operator new[](size_t size) { return new_block(size); }

void* operator new(size_t size, const std::nothrow_t&) noexcept { return new_block(size); }

void* operator new[](size_t size, const std::nothrow_t&) noexcept { return new_block(size); }

void* operator new(size_t size, std::align_val_t alignment) { return new_aligned_block(size, alignment); }

void* operator new[](size_t size, std::align_val_t alignment) { return new_aligned_block(size, alignment); }

#endif

void start_counting_allocations() {
    allocations.store(0);
    counting.store(true);
}

int64_t stop_counting_allocations() {
    counting.store(false);
    return allocations.load();
}
