#pragma once
// Pools of reusable objects by type. Acquire gives a cleared object (a fresh one when the pool is empty);
// Release calls Clear() and keeps it for the next Acquire. T needs a default constructor and Clear().
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace terminus {

class ReferencePool {
public:
    template <class T> std::unique_ptr<T> Acquire() {
        auto& bucket = _buckets[std::type_index(typeid(T))];
        ++bucket.acquired;
        if (bucket.free.empty()) return std::make_unique<T>();
        std::unique_ptr<T> obj(static_cast<T*>(bucket.free.back().release()));
        bucket.free.pop_back();
        return obj;
    }
    template <class T> void Release(std::unique_ptr<T> obj) {
        if (!obj) return;
        obj->Clear();
        auto& bucket = _buckets[std::type_index(typeid(T))];
        ++bucket.released;
        bucket.free.push_back(Holder(obj.release(), [](void* p) { delete static_cast<T*>(p); }));
    }
    // Makes room for `n` released objects of T, so that releasing them later allocates nothing.
    template <class T> void Reserve(size_t n) { _buckets[std::type_index(typeid(T))].free.reserve(n); }
    // Makes idle objects of T until `n` wait (and room for `n`): a pool sized at start for its peak.
    template <class T> void Prefill(size_t n) {
        Reserve<T>(n);
        auto& bucket = _buckets[std::type_index(typeid(T))];
        while (bucket.free.size() < n) bucket.free.push_back(Holder(new T(), [](void* p) { delete static_cast<T*>(p); }));
    }
    template <class T> size_t FreeCount() const {
        auto it = _buckets.find(std::type_index(typeid(T)));
        return it == _buckets.end() ? 0 : it->second.free.size();
    }

private:
    struct Holder {
        Holder(void* p, void (*d)(void*)) : ptr(p), del(d) {}
        Holder(Holder&& o) noexcept : ptr(o.ptr), del(o.del) { o.ptr = nullptr; }
        Holder& operator=(Holder&& o) noexcept {
            std::swap(ptr, o.ptr);
            std::swap(del, o.del);
            return *this;
        }
        ~Holder() {
            if (ptr) del(ptr);
        }
        void* release() {
            void* p = ptr;
            ptr = nullptr;
            return p;
        }
        void* ptr;
        void (*del)(void*);
    };
    struct Bucket {
        std::vector<Holder> free;
        size_t acquired = 0, released = 0;
    };
    std::unordered_map<std::type_index, Bucket> _buckets;
};

} // namespace terminus
