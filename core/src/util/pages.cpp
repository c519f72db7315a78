#include "util/pages.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace melvora {

void discard_pages(char* begin, char* end) {
#if defined(__linux__)
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end) / page * page;
    // Private memory: the pages come back zero-filled when touched again.
    if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
    (void)begin;
    (void)end;
#endif
}

void give_back_freed_memory() {
#if defined(__GLIBC__)
    (void)malloc_trim(0);
#endif
}

void share_allocator_arenas() {
#if defined(__GLIBC__)
    (void)mallopt(M_ARENA_MAX, 2);
    // A block of a MiB or more (a reply's body, a long list's records) is mapped on its own and
    // unmapped when freed, as the Windows heap does with large blocks: the room a body outgrew and
    // a list replaced go back to the system at once rather than stay in an arena.
    (void)mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace melvora
