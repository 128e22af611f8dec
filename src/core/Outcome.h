#pragma once
// The result of every player operation of the economy: each operation checks, pays and applies in one
// step and answers with one of these. Callers (panels, the tutorial, scripts, tests) show or act on it.
#include <string>

#include "core/Enums.h"

namespace terminus {

enum class OutcomeKind {
    Done,
    NotEnoughCurrency, // `currency` names which one
    ConditionNotMet, // `conditionText` says why
    AtCap, // already at its highest level / count
    NotPossibleNow, // wrong state (locked, already building, nothing to claim, ...)
};

struct Outcome {
    OutcomeKind kind = OutcomeKind::Done;
    EnumCurrency currency = EnumCurrency::Default;
    float amount = 0; // price paid when done; amount missing when not enough
    std::string conditionText; // for ConditionNotMet
    std::string reason; // short English note for logs and scripts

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
    static Outcome Cap(std::string why = "already at its cap") {
        return Outcome{OutcomeKind::AtCap, EnumCurrency::Default, 0, {}, std::move(why)};
    }
    static Outcome NotNow(std::string why) { return Outcome{OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0, {}, std::move(why)}; }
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
