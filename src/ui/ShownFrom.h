#pragma once
// What a text (or a group of texts) was last written from, so that a screen reopened over unchanged
// data formats and writes none of them again.
#include <optional>
#include <tuple>

namespace terminus {

// Changed() is true, and keeps the new inputs, when they differ from the kept ones (always the first
// time). Translated texts include the language in their inputs, so a language change rewrites them.
template <class... T> class ShownFrom {
public:
    bool Changed(const T&... inputs) {
        if (_last && *_last == std::tie(inputs...)) return false;
        _last.emplace(inputs...);
        return true;
    }
    void Forget() { _last.reset(); }

private:
    std::optional<std::tuple<T...>> _last;
};

// The current language, as a ShownFrom input.
int ShownLanguage();

} // namespace terminus
