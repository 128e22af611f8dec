/*
 * Defines the event classes that carry a change from a sender to its subscribers through the
 * pooled queue. Each Create takes an instance from the reference pool, fills in its payload and
 * hands over ownership, which Fire then takes. Handlers run later, during EventPool::Update, and
 * read the payload through const getters. Since instances are reused, a payload must be written in
 * full each time.
 */
#pragma once
// Catalogue of the pooled event kinds. Raise with MyGameEntry::Event().Fire(sender, Kind::Create(...));
// handlers subscribe to Kind::EventId() and cast the event to Kind.
#include "core/Events.h"

namespace terminus::Event {

// Plain value type that is copied into an event, so the event does not depend on the sender's
// rectangle.
struct UIRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// Carries no payload: the event only signals that something changed, and a handler has to fetch
// the details elsewhere.
class BuildAreaUpdateEventArgs : public GameEvent<BuildAreaUpdateEventArgs> {
public:
    static std::unique_ptr<BuildAreaUpdateEventArgs> Create() { return Acquire(); }
};

// Ids travel as plain ints, so a sender holding an EnumRoomID converts it with ToInt first.
class BuildingLeftTimeEventArgs : public GameEvent<BuildingLeftTimeEventArgs> {
public:
    static std::unique_ptr<BuildingLeftTimeEventArgs> Create(int roomId, int itemId, int leftTime) {
        auto e = Acquire();
        // Acquire may return a used instance with its old values, so Init has to assign every
        // field. A field added to the class must be added to Init as well.
        e->Init(roomId, itemId, leftTime);
        return e;
    }
    void Init(int roomId, int itemId, int leftTime) {
        _roomId = roomId;
        _itemId = itemId;
        _leftTime = leftTime;
    }
    // Handlers receive a const GameEventArgs&, so only const members such as these can be called
    // after the cast; Init stays with the sending side.
    int RoomId() const { return _roomId; }
    int ItemId() const { return _itemId; }
    int LeftTime() const { return _leftTime; }

private:
    // The initialisers matter only for a newly constructed instance; a reused one is not
    // constructed again.
    int _roomId = 0, _itemId = 0, _leftTime = 0;
};

class BuildingUpgradeEventArgs : public GameEvent<BuildingUpgradeEventArgs> {
public:
    static std::unique_ptr<BuildingUpgradeEventArgs> Create(int roomId) {
        auto e = Acquire();
        e->Init(roomId);
        return e;
    }
    void Init(int roomId) { _roomId = roomId; }
    int RoomId() const { return _roomId; }

private:
    int _roomId = 0;
};

// The amount is a float, which holds every whole number exactly only up to 16,777,216; 16,777,217
// already rounds to that value.
class CurrencyChangeEventArgs : public GameEvent<CurrencyChangeEventArgs> {
public:
    static std::unique_ptr<CurrencyChangeEventArgs> Create(int currencyType, float num) {
        auto e = Acquire();
        e->Init(currencyType, num);
        return e;
    }
    void Init(int currencyType, float num) {
        _currencyType = currencyType;
        _num = num;
    }
    int CurrencyType() const { return _currencyType; }
    float Num() const { return _num; }

private:
    int _currencyType = 0;
    float _num = 0;
};

class CurrencyEffectEventArgs : public GameEvent<CurrencyEffectEventArgs> {
public:
    // The rectangle is taken by value because delivery waits for the next Update, when the
    // sender's own copy may have changed or gone.
    static std::unique_ptr<CurrencyEffectEventArgs> Create(UIRect startRect, int currencyType) {
        auto e = Acquire();
        e->Init(startRect, currencyType);
        return e;
    }
    void Init(UIRect startRect, int currencyType) {
        _startRect = startRect;
        _currencyType = currencyType;
    }
    const UIRect& StartRect() const { return _startRect; }
    int CurrencyType() const { return _currencyType; }

private:
    UIRect _startRect;
    int _currencyType = 0;
};

// Passing Name to GameEvent gives each expansion its own EventId function and so its own id,
// although the classes are otherwise identical. The macro is undefined after the list to keep it
// out of including files.
#define TERMINUS_EMPTY_EVENT(Name)                                                                                                         \
    class Name : public GameEvent<Name> {                                                                                                  \
    public:                                                                                                                                \
        static std::unique_ptr<Name> Create() { return Acquire(); }                                                                        \
    };

TERMINUS_EMPTY_EVENT(CustomerAddEventArgs)
TERMINUS_EMPTY_EVENT(DoubleIncomeEventArgs)
TERMINUS_EMPTY_EVENT(ManagerUpdateEventArgs)
TERMINUS_EMPTY_EVENT(NewDayEventArgs)
TERMINUS_EMPTY_EVENT(QueueTimeAddEventArgs)
TERMINUS_EMPTY_EVENT(TaskUpdateEventArgs)
#undef TERMINUS_EMPTY_EVENT

class ManagerAddEventArgs : public GameEvent<ManagerAddEventArgs> {
public:
    static std::unique_ptr<ManagerAddEventArgs> Create(int roomID, int effectType) {
        auto e = Acquire();
        e->Init(roomID, effectType);
        return e;
    }
    void Init(int roomID, int effectType) {
        _roomID = roomID;
        _effectType = effectType;
    }
    int RoomID() const { return _roomID; }
    int EffectType() const { return _effectType; }

private:
    int _roomID = 0, _effectType = 0;
};

// One kind serves both cases, so a handler has to test IsAdd to tell them apart.
class RepairEventArgs : public GameEvent<RepairEventArgs> {
public:
    static std::unique_ptr<RepairEventArgs> Create(bool isAdd) {
        auto e = Acquire();
        e->Init(isAdd);
        return e;
    }
    void Init(bool isAdd) { _isAdd = isAdd; }
    bool IsAdd() const { return _isAdd; }

private:
    bool _isAdd = false;
};

class StoreDeadlineEventArgs : public GameEvent<StoreDeadlineEventArgs> {
public:
    static std::unique_ptr<StoreDeadlineEventArgs> Create(int type) {
        auto e = Acquire();
        e->Init(type);
        return e;
    }
    void Init(int type) { _type = type; }
    int Type() const { return _type; }

private:
    int _type = 0;
};

// Handlers are found by event kind alone, so a subscriber interested in one room gets the updates
// of all rooms and filters on RoomId itself.
class TransportItemUpdateEventArgs : public GameEvent<TransportItemUpdateEventArgs> {
public:
    static std::unique_ptr<TransportItemUpdateEventArgs> Create(int roomId, int transportItem) {
        auto e = Acquire();
        e->Init(roomId, transportItem);
        return e;
    }
    void Init(int roomId, int transportItem) {
        _roomId = roomId;
        _transportItem = transportItem;
    }
    int RoomId() const { return _roomId; }
    int TransportItem() const { return _transportItem; }

private:
    int _roomId = 0, _transportItem = 0;
};

// The framework's scene-load-success event.
class LoadSceneSuccessEventArgs : public GameEvent<LoadSceneSuccessEventArgs> {
public:
    static std::unique_ptr<LoadSceneSuccessEventArgs> Create(std::string sceneName) {
        auto e = Acquire();
        // Create is a member of the class and can set the private field directly, without an Init.
        // The move assignment replaces the name left from the previous use.
        e->_sceneName = std::move(sceneName);
        return e;
    }
    // The reference points into the pooled instance, so a handler that needs the name after it
    // returns must copy it.
    const std::string& SceneName() const { return _sceneName; }

private:
    std::string _sceneName;
};

} // namespace terminus::Event
