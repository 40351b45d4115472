// SPDX-License-Identifier: MIT
// Under AddressSanitizer the sanitizer owns malloc, so its allocation hook does the
// counting; otherwise this file replaces the C allocator's entry points and the
// global operator new, and hands each call on to the C library. Each entry point passes
// on its return address, so that the blocks SDL 3's and libxcb's code ask for can be set aside.
#include "app/allocation/count_allocations.h"

#include <link.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<int64_t> allocations{0};
std::atomic<int64_t> excused{0};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool CALLERS_SEEN = false;
#else
constexpr bool CALLERS_SEEN = true;
#endif

struct CodeRange {
    uintptr_t start;
    uintptr_t end;
};

// The libraries whose own blocks are theirs, not the game's: SDL 3, where sdl2-compat has
// loaded it as the SDL2 in use, and libxcb, whose every reply is a block the game frees at once.
enum Library : uint8_t { LIBRARY_SDL3, LIBRARY_XCB, LIBRARY_COUNT };
constexpr const char* LIBRARY_NAMES[LIBRARY_COUNT] = {"libSDL3.so", "libxcb.so"};

constexpr int32_t MAX_RANGES = 8;
struct LibraryCode {
    CodeRange ranges[MAX_RANGES];
    int32_t count;
};
LibraryCode library_code[LIBRARY_COUNT];
bool libraries_looked_up = false;

// The executable segments of each library the process has loaded.
int find_library_code(dl_phdr_info* info, size_t, void*) {
    const char* const slash = strrchr(info->dlpi_name, '/');
    const char* const name = slash ? slash + 1 : info->dlpi_name;
    for (int32_t library = 0; library < LIBRARY_COUNT; ++library) {
        if (strncmp(name, LIBRARY_NAMES[library], strlen(LIBRARY_NAMES[library])) != 0) continue;
        LibraryCode& code = library_code[library];
        for (int32_t i = 0; i < info->dlpi_phnum && code.count < MAX_RANGES; ++i) {
            const ElfW(Phdr)& segment = info->dlpi_phdr[i];
            if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
            const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
            code.ranges[code.count++] = CodeRange{start, start + segment.p_memsz};
        }
    }
    return 0;
}

bool in_excused_code(const void* caller) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(caller);
    for (const LibraryCode& code : library_code) {
        for (int32_t i = 0; i < code.count; ++i) {
            if (address >= code.ranges[i].start && address < code.ranges[i].end) return true;
        }
    }
    return false;
}

void look_up_libraries() {
    if (!libraries_looked_up) dl_iterate_phdr(find_library_code, nullptr);
    libraries_looked_up = true;
}

// Nothing here may allocate: it runs inside the allocator.
void count_one(const void* caller) {
    if (!counting.load(std::memory_order_relaxed)) return;
    if (in_excused_code(caller)) {
        excused.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {

// The hook runs deep inside the sanitizer's allocator and cannot see who asked, so
// nothing is set aside: every allocation counts, SDL 3's too.
void on_malloc(const volatile void*, size_t) { count_one(nullptr); }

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
    count_one(__builtin_return_address(0));
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    count_one(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size) {
    count_one(__builtin_return_address(0));
    return __libc_realloc(p, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    count_one(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size) {
    count_one(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    count_one(__builtin_return_address(0));
    void* const p = __libc_memalign(alignment, size);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}

namespace {

// SDL 3 and libxcb are C and never call operator new: whatever does is counted.
void* new_block(size_t size) {
    count_one(nullptr);
    void* const p = __libc_malloc(size ? size : 1);
    if (!p) abort();
    return p;
}

void* new_aligned_block(size_t size, std::align_val_t alignment) {
    count_one(nullptr);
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

bool excusing_sdl3() {
    look_up_libraries();
    return CALLERS_SEEN && library_code[LIBRARY_SDL3].count > 0;
}

bool excusing_xcb() {
    look_up_libraries();
    return CALLERS_SEEN && library_code[LIBRARY_XCB].count > 0;
}

void start_counting_allocations() {
    look_up_libraries();
    allocations.store(0);
    excused.store(0);
    counting.store(true);
}

int64_t stop_counting_allocations() {
    counting.store(false);
    return allocations.load();
}

int64_t excused_allocations() { return excused.load(); }
