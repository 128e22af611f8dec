#pragma once
// A map over a sorted vector that keeps its storage: finding is a binary search, and once it has held
// its most entries, adding and erasing allocate nothing (a std::map allocates a node per entry). For
// small maps whose entries come and go often, such as overlays kept by their owner's key. Iterators
// follow key order; adding or erasing moves the entries behind the place it happens.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace terminus {

template <class K, class V, class Less = std::less<K>> class KeptMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return _items.begin(); }
    iterator end() { return _items.end(); }
    const_iterator begin() const { return _items.begin(); }
    const_iterator end() const { return _items.end(); }
    size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    void clear() { _items.clear(); }

    iterator find(const K& key) {
        auto it = LowerBound(key);
        return it != _items.end() && !Less{}(key, it->first) ? it : _items.end();
    }
    const_iterator find(const K& key) const { return const_cast<KeptMap*>(this)->find(key); }
    // The value under `key`, added (value-initialised) when missing.
    V& operator[](const K& key) {
        auto it = LowerBound(key);
        if (it == _items.end() || Less{}(key, it->first)) it = _items.insert(it, value_type(key, V{}));
        return it->second;
    }
    iterator erase(iterator it) { return _items.erase(it); }
    size_t erase(const K& key) {
        auto it = find(key);
        if (it == _items.end()) return 0;
        _items.erase(it);
        return 1;
    }

private:
    iterator LowerBound(const K& key) {
        return std::lower_bound(_items.begin(), _items.end(), key, [](const value_type& e, const K& k) { return Less{}(e.first, k); });
    }
    std::vector<value_type> _items;
};

} // namespace terminus
