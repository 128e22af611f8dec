#include "platform/pool/Recycler.h"

#include <new>

namespace terminus::pool {

namespace {

// The thread's recycler lives in storage that is never destroyed, so that memory freed by other
// thread-local objects' destructors after it has closed still finds it.
struct ThreadSlot {
    alignas(Recycler) unsigned char bytes[sizeof(Recycler)];
    Recycler* recycler = nullptr;
};
thread_local ThreadSlot t_slot;

struct ThreadEnd {
    ~ThreadEnd() {
        if (t_slot.recycler) t_slot.recycler->Close();
    }
};

} // namespace

Recycler& Recycler::ForThread() {
    if (!t_slot.recycler) {
        thread_local ThreadEnd end;
        (void)end;
        t_slot.recycler = new (t_slot.bytes) Recycler();
    }
    return *t_slot.recycler;
}

std::size_t Recycler::Limit(std::size_t bytes) {
    if (bytes > kMaxBytes) return 0;
    return kClassBudget / ((ClassOf(bytes) + 1) * kGrain);
}

void* Recycler::Take(std::size_t bytes) {
    if (bytes > kMaxBytes) return ::operator new(bytes);
    const std::size_t c = ClassOf(bytes);
    if (Node* n = _heads[c]) {
        _heads[c] = n->next;
        --_counts[c];
        return n;
    }
    // A fresh block is as large as its class, so that any request of the class may reuse it.
    return ::operator new((c + 1) * kGrain);
}

void Recycler::Give(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes > kMaxBytes || _closed) {
        ::operator delete(p);
        return;
    }
    const std::size_t c = ClassOf(bytes);
    if (_counts[c] >= Limit(bytes)) {
        ::operator delete(p);
        return;
    }
    _heads[c] = new (p) Node{_heads[c]};
    ++_counts[c];
}

std::size_t Recycler::FreeCount(std::size_t bytes) const { return bytes > kMaxBytes ? 0 : _counts[ClassOf(bytes)]; }

void Recycler::Trim() noexcept {
    for (std::size_t c = 0; c < kClasses; ++c) {
        while (Node* n = _heads[c]) {
            _heads[c] = n->next;
            ::operator delete(n);
        }
        _counts[c] = 0;
    }
}

} // namespace terminus::pool
