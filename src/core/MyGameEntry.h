#pragma once
// The registry through which game code reaches the services. Every accessor reaches the current
// context, so a fresh context gives fresh services.
#include "platform/context/Context.h"

namespace terminus {

class EventPool;
class ReferencePool;
class TimerService;
class FrameClock;
class WallClock;
class Random;
class AssetDatabase;
class KvStore;
class SceneComponent;
class UIComponent;
class ResourceComponent;

// Holds the wall clock (the machine's by default; tests inject their own).
class WallClockService {
public:
    WallClockService();
    ~WallClockService();
    WallClock& Clock() { return *_clock; }
    void SetClock(std::unique_ptr<WallClock> clock);

private:
    std::unique_ptr<WallClock> _clock;
};

class MyGameEntry {
public:
    static EventPool& Event();
    static ReferencePool& ObjectPool();
    static TimerService& Timer();
    static FrameClock& Time();
    static WallClock& Wall();
    static Random& Rand();
    static AssetDatabase& Assets();
    static KvStore& Storage();
    static SceneComponent& Scene();
    static UIComponent& UI();
    static ResourceComponent& Resource();
};

} // namespace terminus
