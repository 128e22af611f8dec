/*
 * Holds timer work back until the game runs, then starts it in order, skipping work whose owner
 * has died.
 */
#include "economy/EconomyClock.h"

#include "core/MyGameEntry.h"

namespace terminus {

void EconomyClock::GameStarted() {
    if (!_holding) return;
    _holding = false;
    std::vector<Held> held;
    // Swapped out first, so that a start which holds and queues work again cannot disturb this
    // loop.
    held.swap(_held);
    for (Held& work : held)
        if (work.owner.Alive()) work.start();
}

void EconomyClock::WhenRunning(const TimerOwner& owner, std::function<void()> start) {
    if (!_holding) {
        start();
        return;
    }
    _held.push_back({owner.Token(), std::move(start)});
}

void EconomyClock::Every(const TimerOwner& owner, double interval, std::function<void()> callback) {
    // The raw pointer is used only at once or after GameStarted's Alive check, so not after the
    // owner has died.
    const TimerOwner* bound = &owner;
    WhenRunning(owner, [bound, interval, callback = std::move(callback)] { MyGameEntry::Timer().Every(*bound, interval, callback); });
}

} // namespace terminus
