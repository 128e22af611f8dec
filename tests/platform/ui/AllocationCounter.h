#pragma once
// Counts the heap allocations made on this thread while a scope is open (the test binary's global
// operator new counts them; AllocationCounter.cpp replaces it).
#include <cstddef>

namespace terminus::uitest {

class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    // Allocations since the scope opened.
    size_t Count() const;

private:
    size_t _start;
    bool _outer;
};

} // namespace terminus::uitest
