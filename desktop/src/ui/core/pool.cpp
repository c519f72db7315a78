/*
 * Serves small blocks from per-thread free lists, one for each size class, and asks the heap when
 * a list is empty. Both functions derive the class from the byte count, so a block must be
 * released with the size it was requested with.
 */
#include "ui/core/pool.hpp"

#include <array>

namespace melvora::ui::pool {

namespace {

// Under AddressSanitizer every block goes back to the heap, so that a use after free is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeep = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeep = false;
#else
constexpr bool kKeep = true;
#endif
#else
constexpr bool kKeep = true;
#endif

constexpr std::size_t kStep = 16;
constexpr std::size_t kClasses = kLargest / kStep;

struct FreeBlock {
    FreeBlock* next;
};

struct FreeLists {
    std::array<FreeBlock*, kClasses> heads{};
    bool closed = false;  // the thread is ending: blocks freed from now on go back to the heap
    FreeLists() = default;
    FreeLists(const FreeLists&) = delete;
    FreeLists& operator=(const FreeLists&) = delete;
    ~FreeLists() {
        for (std::size_t c = 0; c < kClasses; ++c) {
            while (FreeBlock* b = heads[c]) {
                heads[c] = b->next;
                ::operator delete(b, (c + 1) * kStep);
            }
        }
        closed = true;
    }
};

thread_local FreeLists lists;

// Maps 1 to 16 bytes to class 0, 17 to 32 to class 1, and 512 to class 31. Zero would wrap around,
// so callers rule it out first.
std::size_t class_of(std::size_t bytes) { return (bytes + kStep - 1) / kStep - 1; }

}  // namespace

void* allocate(std::size_t bytes) {
    if (!kKeep || bytes == 0 || bytes > kLargest) return ::operator new(bytes);
    const std::size_t c = class_of(bytes);
    if (FreeBlock* b = lists.heads[c]; b != nullptr && !lists.closed) {
        lists.heads[c] = b->next;
        return b;
    }
    // The full class size is requested, so a block taken for 20 bytes has 32 and can later serve
    // any size in its class.
    return ::operator new((c + 1) * kStep);
}

void release(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (!kKeep || bytes == 0 || bytes > kLargest) {
        ::operator delete(block, bytes);
        return;
    }
    const std::size_t c = class_of(bytes);
    if (lists.closed) {
        ::operator delete(block, (c + 1) * kStep);
        return;
    }
    auto* b = static_cast<FreeBlock*>(block);
    // The link is written over the block's own first bytes, so the list needs no other storage.
    b->next = lists.heads[c];
    lists.heads[c] = b;
}

}  // namespace melvora::ui::pool
