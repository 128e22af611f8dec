#include "platform/time/Time.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <time.h>

namespace terminus {

namespace {

// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t kEpochDays = 719'162;
constexpr int64_t kPackedTicksMask = (int64_t{1} << 62) - 1;
constexpr uint64_t kPackedLocalFlag = uint64_t{1} << 63;

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146'097 + doe - 719'468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719'468;
    const int64_t era = FloorDiv(z, 146'097);
    const int64_t doe = z - era * 146'097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The machine's zone rules as the C library holds them. Reading them (tzset) stats /etc/localtime
// when TZ is unset, so they are read once and again only when TZ changes, once a minute of real time
// (a changed /etc/localtime is seen within it) and when the machine's local day changes.
class ZoneRules {
public:
    // Offset (seconds east of UTC) of the zone at a UTC instant given in Unix seconds.
    long OffsetAt(std::time_t unixSeconds) {
        std::lock_guard<std::mutex> lock(_mutex);
        RefreshIfDue();
        std::tm tm{};
        return ::localtime_r(&unixSeconds, &tm) ? tm.tm_gmtoff : 0;
    }

private:
    static constexpr auto kRefresh = std::chrono::seconds(60);

    void RefreshIfDue() {
        const char* tz = std::getenv("TZ");
        const bool tzChanged = (tz != nullptr) != _hasTz || (tz && _tz != tz);
        if (!_read || tzChanged || std::chrono::steady_clock::now() >= _nextRead || LocalDayNow() != _day) Read(tz);
    }
    int64_t LocalDayNow() const { return FloorDiv(static_cast<int64_t>(std::time(nullptr)) + _offsetNow, 86'400); }
    void Read(const char* tz) {
        ::tzset();
        _read = true;
        _hasTz = tz != nullptr;
        if (tz) _tz = tz;
        _nextRead = std::chrono::steady_clock::now() + kRefresh;
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        _offsetNow = ::localtime_r(&now, &tm) ? tm.tm_gmtoff : 0;
        _day = LocalDayNow();
    }

    std::mutex _mutex;
    bool _read = false, _hasTz = false;
    std::string _tz;
    std::chrono::steady_clock::time_point _nextRead;
    long _offsetNow = 0; // the zone's offset when the rules were read
    int64_t _day = 0; // the machine's local day (days since 1970) when the rules were read
};

ZoneRules& Zone() {
    static ZoneRules rules;
    return rules;
}

long ZoneOffsetAt(std::time_t unixSeconds) { return Zone().OffsetAt(unixSeconds); }

} // namespace

void FrameClock::Advance(float realDt) {
    if (!(realDt >= 0) || !std::isfinite(realDt)) realDt = 0;
    _unscaledDeltaTime = realDt;
    _deltaTime = _paused ? 0.0f : realDt * _timeScale;
    _unscaledTime += realDt;
    _time += _deltaTime;
    ++_frameCount;
}

bool FrameClock::SetTimeScale(float scale) {
    if (!(scale >= 0) || !std::isfinite(scale)) return false;
    _timeScale = scale;
    return true;
}

int64_t WallClock::UtcToLocalTicks(int64_t utcTicks) const {
    const int64_t seconds = FloorDiv(utcTicks - kUnixEpochTicks, kTicksPerSecond);
    return utcTicks + static_cast<int64_t>(ZoneOffsetAt(static_cast<std::time_t>(seconds))) * kTicksPerSecond;
}

int64_t WallClock::LocalToUtcTicks(int64_t localTicks) const {
    const int64_t sinceEpoch = localTicks - kUnixEpochTicks;
    const int64_t local = FloorDiv(sinceEpoch, kTicksPerSecond);
    const int64_t fraction = sinceEpoch - local * kTicksPerSecond;
    // The instant whose local time is `local`: its offset is the one at the instant. A local time that
    // a change of offset skips (spring forward) is read with the offset before the change; one that
    // occurs twice (fall back) is the later instant. (The C library's mktime answered so.)
    auto offsetAt = [](int64_t unixSeconds) { return static_cast<int64_t>(ZoneOffsetAt(static_cast<std::time_t>(unixSeconds))); };
    const int64_t before = offsetAt(local - 86'400), after = offsetAt(local + 86'400);
    int64_t utc = local - before;
    if (before != after) {
        const int64_t early = local - std::max(before, after), late = local - std::min(before, after);
        if (late + offsetAt(late) == local) utc = late;
        else if (early + offsetAt(early) == local) utc = early;
    } else if (utc + offsetAt(utc) != local) {
        // Two changes within two days: find an offset that holds at its instant.
        const int64_t o = offsetAt(local - offsetAt(local));
        utc = local - o;
    }
    return kUnixEpochTicks + utc * kTicksPerSecond + fraction;
}

int64_t UnixToTicks(int64_t seconds, int64_t nanoseconds) {
    // 0001-01-01 and the last tick of 9999-12-31, as Unix seconds.
    constexpr int64_t kFirst = -kUnixEpochTicks / kTicksPerSecond, kLast = 253'402'300'799;
    if (seconds < kFirst) return 0;
    if (seconds > kLast) return kUnixEpochTicks + kLast * kTicksPerSecond + kTicksPerSecond - 1;
    return kUnixEpochTicks + seconds * kTicksPerSecond + std::clamp<int64_t>(nanoseconds, 0, 999'999'999) / 100;
}

int64_t SystemWallClock::UtcNowTicks() const {
    // Not through the standard clock: its 64-bit nanosecond count ends in 2262.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return UnixToTicks(static_cast<int64_t>(now.tv_sec), static_cast<int64_t>(now.tv_nsec));
}

int64_t SteppedWallClock::UtcNowTicks() const {
    return _start + static_cast<int64_t>(std::llround(_frames->UnscaledTime() * static_cast<double>(kTicksPerSecond)));
}

int64_t ManualWallClock::UtcToLocalTicks(int64_t utcTicks) const {
    return _fixed ? utcTicks + _offset : WallClock::UtcToLocalTicks(utcTicks);
}

int64_t ManualWallClock::LocalToUtcTicks(int64_t localTicks) const {
    return _fixed ? localTicks - _offset : WallClock::LocalToUtcTicks(localTicks);
}

CivilTime TicksToCivil(int64_t ticks) {
    const int64_t days = FloorDiv(ticks, kTicksPerDay);
    const int64_t secondOfDay = (ticks - days * kTicksPerDay) / kTicksPerSecond;
    int64_t y;
    int m, d;
    CivilFromDays(days - kEpochDays, y, m, d);
    CivilTime c{};
    c.year = static_cast<int>(y);
    c.month = m;
    c.day = d;
    c.hour = static_cast<int>(secondOfDay / 3600);
    c.minute = static_cast<int>(secondOfDay / 60 % 60);
    c.second = static_cast<int>(secondOfDay % 60);
    static constexpr int kCumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    c.dayOfYear = kCumulative[m - 1] + d + (m > 2 && IsLeap(y) ? 1 : 0);
    return c;
}

int64_t CivilToTicks(int year, int month, int day, int hour, int minute, int second) {
    // Months outside 1..12 roll into neighbouring years; days, hours, minutes and seconds roll linearly.
    int64_t y = year;
    int64_t m0 = static_cast<int64_t>(month) - 1;
    y += FloorDiv(m0, 12);
    m0 -= FloorDiv(m0, 12) * 12;
    const int64_t days = DaysFromCivil(y, m0 + 1, 1) + (static_cast<int64_t>(day) - 1) + kEpochDays;
    const int64_t seconds = static_cast<int64_t>(hour) * 3600 + static_cast<int64_t>(minute) * 60 + second;
    return days * kTicksPerDay + seconds * kTicksPerSecond;
}

int64_t PackLocalDate(int64_t utcTicks) {
    // Instants before year 1 wrap into the 62-bit field; UnpackUtcTicks restores them.
    return static_cast<int64_t>(static_cast<uint64_t>(utcTicks & kPackedTicksMask) | kPackedLocalFlag);
}

int64_t UnpackUtcTicks(int64_t packed) {
    int64_t ticks = packed & kPackedTicksMask;
    // A value within one day of the field's top is a small negative instant that was wrapped.
    if (ticks > kPackedTicksMask + 1 - kTicksPerDay) ticks -= kPackedTicksMask + 1;
    return ticks;
}

} // namespace terminus
