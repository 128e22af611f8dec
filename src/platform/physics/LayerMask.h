#pragma once
// A set of scene layers by name ("Default", "Buildings", ...), or every layer.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace terminus {

class LayerMask {
public:
    // The default mask takes every layer.
    LayerMask() = default;
    static LayerMask Everything() { return LayerMask(); }
    static LayerMask Nothing() {
        LayerMask m;
        m._all = false;
        return m;
    }
    static LayerMask Of(std::initializer_list<std::string_view> layers) {
        LayerMask m = Nothing();
        for (auto l : layers) m.Add(l);
        return m;
    }
    LayerMask& Add(std::string_view layer) {
        if (!_all && !Contains(layer)) _layers.emplace_back(layer);
        return *this;
    }
    bool Contains(std::string_view layer) const { return _all || std::find(_layers.begin(), _layers.end(), layer) != _layers.end(); }
    bool IsEverything() const { return _all; }

private:
    bool _all = true;
    std::vector<std::string> _layers;
};

} // namespace terminus
