#include "util/GameTools.h"

namespace terminus {

namespace {
void AppendTwoDigits(std::string& out, int value) {
    if (value < 10) out.push_back('0');
    out += std::to_string(value);
}
} // namespace

std::string GameTools::GetTimeStr(int time, TimeStrType type, bool useUnit, bool isShort) {
    if (time < 0) time = 0;
    const bool hasHours = type == TimeStrType::Hhmmss || type == TimeStrType::Hhmm;
    const int hours = hasHours ? time / 3600 : 0;
    const int minutes = (time - 3600 * hours) / 60;
    const int seconds = (time - 3600 * hours) % 60;

    // The longest text ("596523h 14m 07s") fits the string's own buffer: no heap block, however often
    // a countdown asks.
    std::string out;
    if (hasHours && !(isShort && hours == 0)) {
        AppendTwoDigits(out, hours);
        out += useUnit ? "h " : ":";
    }
    const bool minutesShown = !(isShort && hours == 0 && minutes == 0);
    if (minutesShown) {
        AppendTwoDigits(out, minutes);
        out += useUnit ? "m " : ":";
    }
    if (type == TimeStrType::Hhmm) {
        // Without units the minutes end the clock: "01:02", not "01:02:".
        if (!useUnit && !out.empty()) out.pop_back();
        return out;
    }

    if (minutesShown) AppendTwoDigits(out, seconds);
    else out += std::to_string(seconds);
    if (useUnit) out.push_back('s');
    return out;
}

std::string GameTools::GetFormatTimeStr(int time) {
    if (time < 60) return std::to_string(time) + "s";
    return std::to_string(time / 60) + "m";
}

} // namespace terminus
