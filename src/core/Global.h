#pragma once
// Process-wide run-time flags of the game, held by the current context.
#include <string>

namespace terminus {

class Global {
public:
    static Global& Get();

    bool IsDebug = false; // debug build
    std::string Version; // application version text
    float IncomeAdd = 0; // 1 while the double-income boost runs
    float AdQueueTimeAdd = 0; // 1 while the queue-time boost runs
    float AdQueueTimeAddCd = 0; // seconds of the queue-time boost's cool-down
    float AdCustomerAdd = 0; // 1 while the passenger boost runs
    float AdCustomerAddCd = 0; // seconds of the passenger boost's cool-down
    bool HasTaskCompleted = false;
    bool IsSaveDate = true;
    bool IsFirstSend = true;
    // Big numbers: 0 with unit letters ("12.3K"), 1 in scientific form ("1.23E+4").
    int NumberNotation = 0;

    // Stores the switch as 1 or 0 under "IsSaveDate" in the preference store.
    void SetIsSaveDate(bool isSaveDate);
    // IsSaveDate = (preference "IsSaveDate", default 1) == 1.
    void InitIsSaveDate();
    // Whether the save writer may write: release builds always save.
    bool MaySave() const { return !IsDebug || IsSaveDate; }

    Global();
};

} // namespace terminus
