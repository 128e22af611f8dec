/*
 * Replaces the global operator new and delete with malloc and free, and counts allocations per
 * thread while an AllocationCount is open. The scope notes the running total when it opens, and
 * Count returns the growth since then.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local size_t tAllocations = 0;
thread_local bool tCounting = false;

void* Allocate(std::size_t n) {
    if (tCounting) ++tAllocations;
    // malloc(0) may return null without having failed, so at least one byte is requested.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

// Every form that pairs with the plain deletes below, so no allocation is freed by another allocator.
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace terminus::uitest {

// _outer reads the flag before the body sets it. A nested scope thus finds counting already on and
// leaves it on when it closes.
AllocationCount::AllocationCount() : _start(tAllocations), _outer(!tCounting) { tCounting = true; }
AllocationCount::~AllocationCount() {
    if (_outer) tCounting = false;
}
size_t AllocationCount::Count() const { return tAllocations - _start; }

} // namespace terminus::uitest
