#pragma once
// Counts every heap allocation of a benchmark's process, so that a frame's allocations can be read off
// `terminus::bench::g_allocations`; `terminus::bench::g_onAllocation`, when set, sees each one (a call-stack tracer). The
// replaced operators are defined here: include this in the one source file of a benchmark only.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace terminus::bench {
inline std::atomic<uint64_t> g_allocations{0};
inline void (*g_onAllocation)() = nullptr;
} // namespace terminus::bench

// (GCC sees the malloc/free pair behind the replaced operators as mismatched.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    terminus::bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (auto hook = terminus::bench::g_onAllocation) hook();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
