#pragma once

// Small blocks kept for reuse: a view is rebuilt every frame, so the same widgets and layout boxes
// are allocated and freed again and again. Freed blocks go to a free list of their size (16-byte
// steps up to 512 bytes) in the freeing thread, and are handed out again before the heap is asked.

#include <cstddef>
#include <new>

namespace melvora::ui::pool {

inline constexpr std::size_t kLargest = 512;

[[nodiscard]] void* allocate(std::size_t bytes);
void release(void* block, std::size_t bytes) noexcept;

/// A standard allocator over the pool (for vectors of layout boxes).
template <typename T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <typename U>
    Allocator(const Allocator<U>&) noexcept {}  // NOLINT: converting, as allocators are
    [[nodiscard]] T* allocate(std::size_t n) { return static_cast<T*>(pool::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { pool::release(p, n * sizeof(T)); }
    template <typename U>
    friend bool operator==(const Allocator&, const Allocator<U>&) noexcept {
        return true;
    }
};

}  // namespace melvora::ui::pool
