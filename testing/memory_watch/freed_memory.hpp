#pragma once
// Watches the memory a thread gives back for secrets: a test names the secrets, and every buffer
// the thread frees while the watch lives is searched for them. One file of a test program defines
// the watching `operator delete` with MELVORA_WATCH_FREED_MEMORY_OPERATORS (glibc without the
// address sanitizer only, which replaces the allocator itself: MELVORA_WATCH_FREED_MEMORY says so).

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MELVORA_FREED_MEMORY_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MELVORA_FREED_MEMORY_UNDER_ASAN 1
#endif

#if defined(__GLIBC__) && !defined(MELVORA_FREED_MEMORY_UNDER_ASAN)
#include <malloc.h>
#define MELVORA_WATCH_FREED_MEMORY 1
#endif

namespace melvora::testing::freed_memory {

// What the watch looks for, whether this thread's frees are watched, and whether frees are zeroed.
inline thread_local const std::vector<std::string>* t_watched = nullptr;
inline thread_local bool t_inside = false;
inline std::atomic<bool> g_scrub{false};
inline std::atomic<int> g_found{0};

/// Has the C library fill the larger blocks it gives out and takes back, those of the libraries
/// that allocate without `operator delete` (the transport's buffers) among them; 0 stops it.
inline void perturb([[maybe_unused]] int byte) {
#ifdef MELVORA_WATCH_FREED_MEMORY
    mallopt(M_PERTURB, byte);
#endif
}

/// Zeroes every block any thread frees while alive (after the watch looked at it): the test's own
/// copies of the secrets (its reply texts, the fake server's copies of what it received and sent)
/// leave nothing in free memory that a block taken later, and only partly written (a record's
/// padding), would show to the watch.
struct Scrub {
    Scrub() {
        g_scrub = true;
        perturb(0x5a);
    }
    ~Scrub() {
        perturb(0);
        g_scrub = false;
    }
    Scrub(const Scrub&) = delete;
    Scrub& operator=(const Scrub&) = delete;
};

inline void look(void* p, std::size_t size) {
    if (!p || !t_watched || t_inside) return;
    t_inside = true;
    for (const std::string& needle : *t_watched)
        if (size >= needle.size() && memmem(p, size, needle.data(), needle.size())) ++g_found;
    t_inside = false;
}

/// Watches this thread's frees for the secrets while alive: for the second half of each, since a
/// text emptied before it goes keeps all but its first character, and for its first half but that
/// character, which a buffer the text outgrew while it was put together holds.
struct Watch {
    std::vector<std::string> needles;
    explicit Watch(const std::vector<std::string>& secrets) {
        for (const std::string& s : secrets) add(s);
        start();
    }
    explicit Watch(const std::string& secret) {
        add(secret);
        start();
    }
    ~Watch() { t_watched = nullptr; }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    int found() const { return g_found.load(); }

private:
    void add(const std::string& s) {
        needles.push_back(s.substr(s.size() / 2));
        if (s.size() >= 8) needles.push_back(s.substr(1, s.size() / 2));
    }
    void start() {
        g_found = 0;
        t_watched = &needles;
    }
};

inline void on_free(void* p, std::size_t size) {
    look(p, size);
#ifdef MELVORA_WATCH_FREED_MEMORY
    if (p && g_scrub.load(std::memory_order_relaxed)) std::memset(p, 0, malloc_usable_size(p));
#endif
}

// Hands a block to the C library; the watching `operator delete` takes the default `operator new`'s
// blocks, which come from malloc: g++ would see an allocation by new given to free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
inline void release(void* p) noexcept { std::free(p); }
#pragma GCC diagnostic pop

}  // namespace melvora::testing::freed_memory

#ifdef MELVORA_WATCH_FREED_MEMORY
#define MELVORA_WATCH_FREED_MEMORY_OPERATORS                                                          \
    void operator delete(void* p) noexcept {                                                          \
        if (p) melvora::testing::freed_memory::on_free(p, malloc_usable_size(p));                     \
        melvora::testing::freed_memory::release(p);                                                   \
    }                                                                                                 \
    void operator delete(void* p, std::size_t size) noexcept {                                        \
        melvora::testing::freed_memory::on_free(p, size);                                             \
        melvora::testing::freed_memory::release(p);                                                   \
    }
#else
#define MELVORA_WATCH_FREED_MEMORY_OPERATORS
#endif
