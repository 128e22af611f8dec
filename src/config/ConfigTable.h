#pragma once
// Rows of one configuration table indexed by their key, iterated in table (insertion) order.
#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace terminus {

template <class K, class R> class ConfigTable {
public:
    using Key = K;
    using Row = R;

    // False (and nothing added) when the key is already present.
    bool Add(const K& key, R row) {
        if (_index.find(key) != _index.end()) return false;
        _index.emplace(key, _rows.size());
        _rows.push_back(std::move(row));
        _keys.push_back(key);
        return true;
    }
    template <class Q> const R* Find(const Q& key) const {
        auto it = _index.find(key);
        return it == _index.end() ? nullptr : &_rows[it->second];
    }
    template <class Q> bool Contains(const Q& key) const { return _index.find(key) != _index.end(); }
    // The row of the key; throws std::out_of_range when absent.
    template <class Q> const R& At(const Q& key) const {
        if (const R* row = Find(key)) return *row;
        throw std::out_of_range("no row with this key");
    }
    size_t size() const { return _rows.size(); }
    bool empty() const { return _rows.empty(); }
    void clear() {
        _rows.clear();
        _keys.clear();
        _index.clear();
    }
    // Rows and keys in table order.
    typename std::vector<R>::const_iterator begin() const { return _rows.begin(); }
    typename std::vector<R>::const_iterator end() const { return _rows.end(); }
    const std::vector<R>& Rows() const { return _rows; }
    const std::vector<K>& Keys() const { return _keys; }

private:
    std::vector<R> _rows;
    std::vector<K> _keys;
    std::map<K, size_t, std::less<>> _index;
};

} // namespace terminus
