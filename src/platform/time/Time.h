#pragma once
// Clocks of the game: the frame clock (scaled game time and unscaled real time, advanced by the frame
// loop) and the wall clock (UTC now and the machine's time-zone rules; injectable for tests).
// Wall-clock instants are ticks: 100-nanosecond units since 0001-01-01 00:00:00.
#include <cstdint>
#include <string>

namespace terminus {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000; // 1970-01-01 in ticks

class FrameClock {
public:
    // Advances one frame by `realDt` seconds of real time; game time advances by realDt * TimeScale,
    // or not at all while paused.
    void Advance(float realDt);
    float DeltaTime() const { return _deltaTime; }
    float UnscaledDeltaTime() const { return _unscaledDeltaTime; }
    double Time() const { return _time; } // game seconds since start
    double UnscaledTime() const { return _unscaledTime; } // real seconds since start
    float TimeScale() const { return _timeScale; }
    // Rejects NaN and negative scales (kept as they were); returns whether the scale was taken.
    bool SetTimeScale(float scale);
    // A paused clock keeps its time scale: game time stands still until it is unpaused, then runs at
    // the scale in force then. Unscaled time runs on.
    void SetPaused(bool paused) { _paused = paused; }
    bool IsPaused() const { return _paused; }
    uint64_t FrameCount() const { return _frameCount; }

private:
    float _deltaTime = 0, _unscaledDeltaTime = 0, _timeScale = 1;
    bool _paused = false;
    double _time = 0, _unscaledTime = 0;
    uint64_t _frameCount = 0;
};

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual int64_t UtcNowTicks() const = 0;
    // Conversions with the time-zone rules in force at that instant.
    virtual int64_t UtcToLocalTicks(int64_t utcTicks) const;
    virtual int64_t LocalToUtcTicks(int64_t localTicks) const;
    int64_t LocalNowTicks() const { return UtcToLocalTicks(UtcNowTicks()); }
};

// Ticks of a Unix time (seconds and nanoseconds since 1970-01-01 UTC), with no 64-bit nanosecond count
// between: valid from year 1 to 9999 (beyond, the ends of that range).
int64_t UnixToTicks(int64_t seconds, int64_t nanoseconds);

// The machine's clock and time zone (honours TZ). The zone's rules are read once, then again when TZ
// changes, once a minute and at the day change, not at every conversion.
class SystemWallClock : public WallClock {
public:
    int64_t UtcNowTicks() const override;
};

// A clock that stands still until moved; time-zone rules are the machine's (tests pin TZ) unless a fixed
// offset is given.
class ManualWallClock : public WallClock {
public:
    explicit ManualWallClock(int64_t utcTicks = kUnixEpochTicks) : _utc(utcTicks) {}
    int64_t UtcNowTicks() const override { return _utc; }
    void SetUtcTicks(int64_t t) { _utc = t; }
    void AddSeconds(double s) { _utc += static_cast<int64_t>(s * kTicksPerSecond); }
    void SetFixedOffsetSeconds(int64_t offset) {
        _fixed = true;
        _offset = offset * kTicksPerSecond;
    }
    int64_t UtcToLocalTicks(int64_t utcTicks) const override;
    int64_t LocalToUtcTicks(int64_t localTicks) const override;

private:
    int64_t _utc;
    bool _fixed = false;
    int64_t _offset = 0;
};

// A clock that runs with the frames: a start instant plus the frame clock's unscaled seconds, in a fixed
// time-zone offset. Recorded sessions and their replays read the same dates frame by frame, however
// fast the machine plays them.
class SteppedWallClock : public WallClock {
public:
    SteppedWallClock(int64_t startUtcTicks, int64_t offsetSeconds, const FrameClock& frames)
        : _start(startUtcTicks), _offset(offsetSeconds * kTicksPerSecond), _frames(&frames) {}
    int64_t UtcNowTicks() const override;
    int64_t UtcToLocalTicks(int64_t utcTicks) const override { return utcTicks + _offset; }
    int64_t LocalToUtcTicks(int64_t localTicks) const override { return localTicks - _offset; }

private:
    int64_t _start, _offset;
    const FrameClock* _frames;
};

// Calendar helpers on ticks (proleptic Gregorian, no zone).
struct CivilTime {
    int year, month, day, hour, minute, second, dayOfYear; // dayOfYear 1-based
};
CivilTime TicksToCivil(int64_t ticks);
int64_t CivilToTicks(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
inline int64_t DayStart(int64_t ticks) { return ticks - ((ticks % kTicksPerDay) + kTicksPerDay) % kTicksPerDay; }

// Packed local date: bit 63 set, low 62 bits the UTC ticks of the instant.
int64_t PackLocalDate(int64_t utcTicks);
int64_t UnpackUtcTicks(int64_t packed);
// Local ticks of a packed date under the clock's time-zone rules.
inline int64_t PackedToLocalTicks(const WallClock& clock, int64_t packed) { return clock.UtcToLocalTicks(UnpackUtcTicks(packed)); }

} // namespace terminus
