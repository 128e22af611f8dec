#pragma once
// The two event mechanisms of the game:
// - pooled events with an integer id: Fire queues, the pool delivers first in, first out on its next
//   Update; instances come from the reference pool and go back after dispatch (fields are kept);
// - typed broadcasts (FEvent): handlers run at once, in the order added.
// Handlers are keyed by an owner pointer: removing by key removes every handler that owner added.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/Enums.h"
#include "platform/context/Context.h"
#include "platform/pool/ReferencePool.h"

namespace terminus {

// Distinct ids per kind from a counter (assigned at first use).
int NextEventKindId();

class GameEventArgs {
public:
    virtual ~GameEventArgs() = default;
    virtual int Id() const = 0;
    // Pooled instances keep their fields; the next Create overwrites them.
    void Clear() {}
    // Returns the instance to the context's reference pool.
    virtual void ReturnToPool(std::unique_ptr<GameEventArgs> self) = 0;
};

template <class Derived> class GameEvent : public GameEventArgs {
public:
    static int EventId() {
        static const int id = NextEventKindId();
        return id;
    }
    int Id() const override { return EventId(); }
    void ReturnToPool(std::unique_ptr<GameEventArgs> self) override {
        Context::Current().Get<ReferencePool>().Release(std::unique_ptr<Derived>(static_cast<Derived*>(self.release())));
    }

protected:
    static std::unique_ptr<Derived> Acquire() { return Context::Current().Get<ReferencePool>().Acquire<Derived>(); }
};

using EventHandler = std::function<void(void* sender, const GameEventArgs& e)>;

// The integer-id event pool (MyGameEntry::Event()).
class EventPool {
public:
    // `key` identifies the subscriber (usually `this`); several handlers per id are allowed.
    void Subscribe(int id, const void* key, EventHandler handler);
    void Unsubscribe(int id, const void* key);
    // Removes every subscription of the key, whatever the id.
    void UnsubscribeAll(const void* key);
    void Fire(void* sender, std::unique_ptr<GameEventArgs> e);
    // Delivers queued events, including those fired by handlers during the pass. A handler that throws
    // is logged and the others still run.
    void Update();
    size_t QueuedCount() const;
    size_t HandlerCount(int id) const;

private:
    struct Sub {
        const void* key;
        EventHandler handler;
        bool removed = false;
    };
    std::unordered_map<int, std::vector<std::shared_ptr<Sub>>> _subs;
    // Queued events from _queueHead on; emptied (its storage kept) once a pass has delivered them all.
    std::vector<std::pair<void*, std::unique_ptr<GameEventArgs>>> _queue;
    size_t _queueHead = 0;
    mutable std::mutex _queueMutex;
    // The handlers of the event being delivered, one list per nesting of Update, kept for their storage.
    std::deque<std::vector<std::shared_ptr<Sub>>> _snapshots;
    size_t _dispatchDepth = 0;
};

// Typed broadcast with any number of arguments.
class IRelease {
public:
    virtual ~IRelease() = default;
    virtual void Release() = 0;
};

template <class... Args> class FEvent {
public:
    using Handler = std::function<void(Args...)>;
    void AddEventHandler(const void* key, Handler cb) { _handlers.push_back(std::make_shared<Entry>(Entry{key, std::move(cb)})); }
    void RemoveEventHandler(const void* key) {
        std::erase_if(_handlers, [key](const std::shared_ptr<Entry>& e) { return e->key == key; });
    }
    // Adds a handler under a key of its own; Release removes it again.
    std::unique_ptr<IRelease> Subscribe(Handler cb) {
        auto token = std::make_shared<int>(0);
        AddEventHandler(token.get(), std::move(cb));
        return std::make_unique<Remover>(this, token);
    }
    // Calls the handlers present when the broadcast starts, in order.
    void BroadCastEvent(Args... args) {
        if (_handlers.empty()) return;
        // The list is copied into storage kept per nesting level, so a broadcast allocates nothing.
        if (_depth == _snapshots.size()) _snapshots.emplace_back();
        auto& snapshot = _snapshots[_depth++];
        snapshot.assign(_handlers.begin(), _handlers.end());
        struct Leave {
            FEvent& ev;
            std::vector<std::shared_ptr<Entry>>& list;
            ~Leave() {
                list.clear();
                --ev._depth;
            }
        } leave{*this, snapshot};
        for (auto& e : snapshot) e->handler(args...);
    }
    size_t HandlerCount() const { return _handlers.size(); }

private:
    struct Entry {
        const void* key;
        Handler handler;
    };
    class Remover : public IRelease {
    public:
        Remover(FEvent* ev, std::shared_ptr<int> token) : _ev(ev), _token(std::move(token)) {}
        void Release() override {
            if (_ev && _token) _ev->RemoveEventHandler(_token.get());
            _token.reset();
        }

    private:
        FEvent* _ev;
        std::shared_ptr<int> _token;
    };
    std::vector<std::shared_ptr<Entry>> _handlers;
    std::deque<std::vector<std::shared_ptr<Entry>>> _snapshots;
    size_t _depth = 0;
};

// The four typed broadcasts of the game.
class EventManager {
public:
    static EventManager& Get() { return Context::Current().Get<EventManager>(); }
    FEvent<EnumRoomID> OnBuildingUnlock;
    FEvent<EnumRoomID> OnBuildingQueueListChange;
    FEvent<EnumRoomID> OnUpdateUnclaimedIncome;
    FEvent<> OnChangeLanguage;
};

} // namespace terminus
