#pragma once
// The result of every player operation of the economy: each operation checks, pays and applies in one
// step and answers with one of these. Callers (panels, the tutorial, scripts, tests) show or act on it.
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/Enums.h"

namespace terminus {

enum class OutcomeKind {
    Done,
    NotEnoughCurrency, // `currency` names which one
    ConditionNotMet, // `conditionText` says why
    AtCap, // already at its highest level / count
    NotPossibleNow, // wrong state (locked, already building, nothing to claim, ...)
};

// The short English note of an outcome: a string literal is kept by pointer (the checks that answer
// on every balance change allocate nothing), a made text is owned.
class OutcomeReason {
public:
    OutcomeReason() = default;
    template <size_t N> OutcomeReason(const char (&literal)[N]) : _literal(literal), _size(N - 1) {}
    explicit OutcomeReason(std::string text) : _text(std::move(text)) {}

    std::string_view View() const { return _literal ? std::string_view(_literal, _size) : std::string_view(_text); }
    operator std::string() const { return std::string(View()); }
    bool empty() const { return View().empty(); }
    bool operator==(std::string_view other) const { return View() == other; }
    friend std::string operator+(std::string a, const OutcomeReason& b) { return a.append(b.View()); }
    friend std::string operator+(const OutcomeReason& a, std::string_view b) { return std::string(a.View()).append(b); }
    friend std::ostream& operator<<(std::ostream& out, const OutcomeReason& r) { return out << r.View(); }

private:
    const char* _literal = nullptr;
    size_t _size = 0;
    std::string _text;
};

struct Outcome {
    OutcomeKind kind = OutcomeKind::Done;
    EnumCurrency currency = EnumCurrency::Default;
    float amount = 0; // price paid when done; amount missing when not enough
    std::string conditionText; // for ConditionNotMet
    OutcomeReason reason; // short English note for logs and scripts

    bool Ok() const { return kind == OutcomeKind::Done; }
    static Outcome Success(EnumCurrency paid = EnumCurrency::Default, float amount = 0) {
        return Outcome{OutcomeKind::Done, paid, amount, {}, {}};
    }
    static Outcome NotEnough(EnumCurrency c, float missing) {
        return Outcome{OutcomeKind::NotEnoughCurrency, c, missing, {}, "not enough currency"};
    }
    static Outcome Condition(std::string text) {
        return Outcome{OutcomeKind::ConditionNotMet, EnumCurrency::Default, 0, std::move(text), "condition not met"};
    }
    static Outcome Cap() { return Outcome{OutcomeKind::AtCap, EnumCurrency::Default, 0, {}, "already at its cap"}; }
    template <size_t N> static Outcome Cap(const char (&why)[N]) { return Outcome{OutcomeKind::AtCap, EnumCurrency::Default, 0, {}, why}; }
    static Outcome Cap(std::string why) { return Outcome{OutcomeKind::AtCap, EnumCurrency::Default, 0, {}, OutcomeReason(std::move(why))}; }
    template <size_t N> static Outcome NotNow(const char (&why)[N]) {
        return Outcome{OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0, {}, why};
    }
    static Outcome NotNow(std::string why) {
        return Outcome{OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0, {}, OutcomeReason(std::move(why))};
    }
};

inline const char* OutcomeName(OutcomeKind k) {
    switch (k) {
    case OutcomeKind::Done: return "done";
    case OutcomeKind::NotEnoughCurrency: return "not_enough_currency";
    case OutcomeKind::ConditionNotMet: return "condition_not_met";
    case OutcomeKind::AtCap: return "at_cap";
    case OutcomeKind::NotPossibleNow: return "not_possible_now";
    }
    return "unknown";
}

} // namespace terminus

template <> struct fmt::formatter<terminus::OutcomeReason> : fmt::formatter<std::string_view> {
    template <class Context> auto format(const terminus::OutcomeReason& r, Context& ctx) const {
        return fmt::formatter<std::string_view>::format(r.View(), ctx);
    }
};
