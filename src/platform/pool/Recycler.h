#pragma once
// Free lists of raw memory by size class, for what play makes and drops again and again (tweens,
// state machines and their slots, scene objects made outside a template copy): a freed block waits
// on the list of its class and the next request of that class takes it instead of the heap. A class
// keeps at most kClassBudget bytes; blocks beyond that go back to the heap, so a burst of frees
// leaves a bounded cache behind. Requests above kMaxBytes always go to the heap.
//
// There is one recycler per thread. Blocks are plain heap memory: one taken on a thread may be given
// back on another, where it joins that thread's lists. When its thread ends, a thread's recycler
// returns its blocks and from then on passes every request straight to the heap.
#include <array>
#include <cstddef>

namespace terminus::pool {

class Recycler {
public:
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kMaxBytes = 1024;
    static constexpr std::size_t kClassBudget = 64 * 1024;

    // The calling thread's recycler.
    static Recycler& ForThread();

    Recycler() = default;
    ~Recycler() { Trim(); }
    Recycler(const Recycler&) = delete;
    Recycler& operator=(const Recycler&) = delete;

    // Memory for `bytes` (aligned to kGrain): a kept block of its class, else the heap.
    void* Take(std::size_t bytes);
    // Gives back memory from Take with the same `bytes` (null is ignored).
    void Give(void* p, std::size_t bytes) noexcept;

    // Blocks kept for the class of `bytes`, and the most it keeps.
    std::size_t FreeCount(std::size_t bytes) const;
    static std::size_t Limit(std::size_t bytes);
    // Returns every kept block to the heap.
    void Trim() noexcept;
    // Trims and keeps nothing from now on.
    void Close() noexcept {
        Trim();
        _closed = true;
    }

private:
    struct Node {
        Node* next;
    };
    static constexpr std::size_t kClasses = kMaxBytes / kGrain;
    static std::size_t ClassOf(std::size_t bytes) { return bytes <= kGrain ? 0 : (bytes - 1) / kGrain; }
    std::array<Node*, kClasses> _heads{};
    std::array<std::size_t, kClasses> _counts{};
    bool _closed = false;
};

// A standard allocator over the thread's recycler (stateless: any two compare equal).
template <class T> struct RecyclingAllocator {
    static_assert(alignof(T) <= Recycler::kGrain, "recycled memory is aligned to the recycler's grain");
    using value_type = T;
    RecyclingAllocator() = default;
    template <class U> RecyclingAllocator(const RecyclingAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(Recycler::ForThread().Take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Recycler::ForThread().Give(p, n * sizeof(T)); }
    template <class U> bool operator==(const RecyclingAllocator<U>&) const { return true; }
};

} // namespace terminus::pool
