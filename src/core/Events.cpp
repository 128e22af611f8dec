/*
 * Implements the integer-id event pool: subscriptions are kept per event id, fired events wait in
 * a queue, and Update hands each one to its subscribers before returning it to the reference pool.
 * Only the queue is under the mutex. Subscriptions and snapshots are touched without a lock, so
 * subscribing, unsubscribing and Update must not overlap on different threads.
 */
#include "core/Events.h"

#include <atomic>
#include <exception>

#include "platform/log/Log.h"

namespace terminus {

int NextEventKindId() {
    // Kind ids are process-wide constants, assigned once per kind; they are never stored or sent.
    static std::atomic<int> counter{0};
    return ++counter;
}

void EventPool::Subscribe(int id, const void* key, EventHandler handler) {
    _subs[id].push_back(std::make_shared<Sub>(Sub{key, std::move(handler)}));
}

void EventPool::Unsubscribe(int id, const void* key) {
    auto it = _subs.find(id);
    if (it == _subs.end()) return;
    auto& list = it->second;
    // Flag before erasing: a running Update holds its own pointers to these entries, and the flag
    // is what makes it skip a handler removed during dispatch.
    for (auto& s : list)
        if (s->key == key) s->removed = true;
    std::erase_if(list, [key](const std::shared_ptr<Sub>& s) { return s->key == key; });
}

void EventPool::UnsubscribeAll(const void* key) {
    for (auto& [id, list] : _subs) {
        for (auto& s : list)
            if (s->key == key) s->removed = true;
        std::erase_if(list, [key](const std::shared_ptr<Sub>& s) { return s->key == key; });
    }
}

void EventPool::Fire(void* sender, std::unique_ptr<GameEventArgs> e) {
    if (!e) return;
    std::lock_guard lock(_queueMutex);
    _queue.emplace_back(sender, std::move(e));
}

void EventPool::Update() {
    // An Update called from a handler works one level deeper with its own list. Growing a deque at
    // its end keeps the outer call's reference valid.
    if (_snapshots.size() <= _dispatchDepth) _snapshots.resize(_dispatchDepth + 1);
    std::vector<std::shared_ptr<Sub>>& snapshot = _snapshots[_dispatchDepth];
    for (;;) {
        std::pair<void*, std::unique_ptr<GameEventArgs>> item;
        {
            // Held only while one event is taken out, so a handler can call Fire without
            // deadlocking.
            std::lock_guard lock(_queueMutex);
            // Taken events stay as empty slots until the end: with 3 queued and 2 taken, the head
            // is 2 and QueuedCount gives 1.
            if (_queueHead == _queue.size()) {
                _queue.clear();
                _queueHead = 0;
                break;
            }
            item = std::move(_queue[_queueHead++]);
        }
        GameEventArgs& e = *item.second;
        auto it = _subs.find(e.Id());
        if (it != _subs.end()) {
            snapshot.assign(it->second.begin(), it->second.end()); // handlers may subscribe or unsubscribe while we dispatch
            ++_dispatchDepth;
            for (auto& sub : snapshot) {
                if (sub->removed) continue;
                try {
                    sub->handler(item.first, e);
                } catch (const std::exception& ex) {
                    log::Error(std::string("Event handler failed: ") + ex.what());
                } catch (...) {
                    log::Error("Event handler failed with an unknown exception");
                }
            }
            --_dispatchDepth;
            snapshot.clear();
        }
        // The call needs its own pointer to the object, as item.second gives up ownership in the
        // argument.
        GameEventArgs* raw = item.second.get();
        raw->ReturnToPool(std::move(item.second));
    }
}

size_t EventPool::QueuedCount() const {
    std::lock_guard lock(_queueMutex);
    return _queue.size() - _queueHead;
}

size_t EventPool::HandlerCount(int id) const {
    auto it = _subs.find(id);
    return it == _subs.end() ? 0 : it->second.size();
}

} // namespace terminus
