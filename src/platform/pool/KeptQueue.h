#pragma once
// A first-in first-out queue over storage it keeps: once it has held its most, pushing and popping
// allocate nothing (a std::deque frees and allocates blocks as its ends move). The pools of idle
// instances use it to hand out the longest-idle first.
#include <cstddef>
#include <utility>
#include <vector>

namespace terminus {

template <class T> class KeptQueue {
public:
    bool Empty() const { return _head == _items.size(); }
    size_t Size() const { return _items.size() - _head; }
    T& Front() { return _items[_head]; }
    // Takes the front element out.
    T PopFront() {
        T out = std::move(_items[_head++]);
        if (Empty()) Clear();
        return out;
    }
    void PushBack(T value) {
        // Room at the front is used before the storage grows.
        if (_head > 0 && _items.size() == _items.capacity()) {
            for (size_t i = _head; i < _items.size(); ++i) _items[i - _head] = std::move(_items[i]);
            _items.resize(_items.size() - _head);
            _head = 0;
        }
        _items.push_back(std::move(value));
    }
    void Reserve(size_t n) { _items.reserve(_head + n); }
    void Clear() {
        _items.clear();
        _head = 0;
    }

private:
    std::vector<T> _items;
    size_t _head = 0;
};

} // namespace terminus
