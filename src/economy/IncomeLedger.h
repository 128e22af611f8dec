#pragma once
// Where the run's coins came from. Every payer of passenger income records its amount here beside the
// wallet payment; the summary and the pacing report read it.
#include <array>

#include "platform/context/Context.h"

namespace terminus {

enum class IncomeSource { Security = 0, Supermarket, Tickets, Shops, Repairs, Count };

class IncomeLedger {
public:
    static IncomeLedger& Get() { return Context::Current().Get<IncomeLedger>(); }
    void Add(IncomeSource source, double coins) {
        if (coins > 0 && source != IncomeSource::Count) _coins[static_cast<size_t>(source)] += coins;
    }
    double Coins(IncomeSource source) const { return source == IncomeSource::Count ? 0 : _coins[static_cast<size_t>(source)]; }

private:
    std::array<double, static_cast<size_t>(IncomeSource::Count)> _coins{};
};

} // namespace terminus
