#pragma once
// The economy's countdowns (construction, manager work and cool-down, shop income) count game time of
// the running game only. While the save records load and the scene changes, the work is held and
// starts when the running game begins; without a held start (tests, tools) it starts at once.
#include <functional>
#include <memory>
#include <vector>

#include "platform/context/Context.h"
#include "platform/time/Timers.h"

namespace terminus {

class EconomyClock {
public:
    static EconomyClock& Get() { return Context::Current().Get<EconomyClock>(); }

    // From now on, work waits for GameStarted (installed by the game's wiring before the records load).
    void HoldUntilGameStarts() { _holding = true; }
    // Runs the held work in the order it was asked for; later work runs at once.
    void GameStarted();
    bool IsRunning() const { return !_holding; }

    // Runs `start` now when the game runs, else when it starts, and never once `owner` has died.
    void WhenRunning(const TimerOwner& owner, std::function<void()> start);
    // A repeating timer of `interval` seconds that begins counting when the game runs.
    void Every(const TimerOwner& owner, double interval, std::function<void()> callback);

private:
    struct Held {
        TimerOwner::Ticket owner;
        std::function<void()> start;
    };
    bool _holding = false;
    std::vector<Held> _held;
};

} // namespace terminus
