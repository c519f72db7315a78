#include "util/pages.hpp"

#include <cstdint>
#include <cstdio>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(_WIN32)
#include <windows.h>
// GetProcessMemoryInfo from kernel32 (K32GetProcessMemoryInfo), not psapi.dll.
#define PSAPI_VERSION 2
#include <psapi.h>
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

std::optional<std::size_t> resident_bytes() {
#if defined(__linux__)
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return std::nullopt;
    unsigned long size = 0, resident = 0;
    const bool read = std::fscanf(f, "%lu %lu", &size, &resident) == 2;
    std::fclose(f);
    if (!read) return std::nullopt;
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#elif defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return std::nullopt;
    return static_cast<std::size_t>(counters.WorkingSetSize);
#else
    return std::nullopt;
#endif
}

}  // namespace melvora
