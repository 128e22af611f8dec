#pragma once
// A finite-state machine over an owner: states are objects of classes derived from FsmState<Owner>,
// one instance per class, with init, enter, update, leave and destroy hooks. Named data slots carry
// values between states. ChangeState from inside a state's update leaves the current state and
// enters the new one at once; the new state's first update is the next Update call.
//
// A machine, its states and its slots take their memory from the thread's free lists
// (platform/pool/Recycler.h): owners made and released in play make and drop machines without the heap.
#include <any>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/pool/Recycler.h"

namespace terminus {

template <class Owner> class Fsm;

template <class Owner> class FsmState {
public:
    virtual ~FsmState() = default;
    virtual void OnInit(Fsm<Owner>& fsm) {}
    virtual void OnEnter(Fsm<Owner>& fsm) {}
    virtual void OnUpdate(Fsm<Owner>& fsm, float elapseSeconds, float realElapseSeconds) {}
    virtual void OnLeave(Fsm<Owner>& fsm, bool isShutdown) {}
    virtual void OnDestroy(Fsm<Owner>& fsm) {}

protected:
    template <class T> void ChangeState(Fsm<Owner>& fsm) { fsm.template ChangeState<T>(); }
};

template <class Owner> class Fsm {
public:
    Fsm(std::string name, Owner* owner) : _name(std::move(name)), _owner(owner) {}
    ~Fsm() { Shutdown(); }
    Fsm(const Fsm&) = delete;
    Fsm& operator=(const Fsm&) = delete;
    static void* operator new(std::size_t bytes) { return pool::Recycler::ForThread().Take(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { pool::Recycler::ForThread().Give(p, bytes); }

    // One instance per state class: adding a class twice is a programming error.
    template <class T, class... Args> T& AddState(Args&&... args) {
        const std::type_index type(typeid(T));
        if (_states.count(type)) throw std::logic_error("FSM '" + _name + "' already has this state.");
        static_assert(alignof(T) <= pool::Recycler::kGrain);
        void* raw = pool::Recycler::ForThread().Take(sizeof(T));
        StatePtr state;
        try {
            state = StatePtr(new (raw) T(std::forward<Args>(args)...), StateDeleter{sizeof(T), raw});
        } catch (...) {
            pool::Recycler::ForThread().Give(raw, sizeof(T));
            throw;
        }
        T& ref = static_cast<T&>(*state);
        _order.push_back(type);
        _states[type] = std::move(state);
        ref.OnInit(*this);
        return ref;
    }
    template <class T> void Start() {
        if (_current) throw std::logic_error("FSM '" + _name + "' is running, can not start again.");
        Enter(Find(std::type_index(typeid(T))), std::type_index(typeid(T)));
    }
    template <class T> void ChangeState() {
        if (!_current) throw std::logic_error("FSM is invalid.");
        // Look the target up first so that a missing state leaves the current one untouched.
        FsmState<Owner>* next = Find(std::type_index(typeid(T)));
        _current->OnLeave(*this, false);
        Enter(next, std::type_index(typeid(T)));
    }
    void Update(float elapseSeconds, float realElapseSeconds) {
        if (!_current) return;
        _stateTime += elapseSeconds;
        _current->OnUpdate(*this, elapseSeconds, realElapseSeconds);
    }
    // Leaves the running state (as a shutdown does) and empties the data slots, keeping the states for
    // the next Start: an owner that is shown again and again reuses its machine.
    void Stop() {
        if (_current) _current->OnLeave(*this, true);
        _current = nullptr;
        _currentType.reset();
        _stateTime = 0;
        for (auto& [name, value] : _data) value.reset();
    }
    void Shutdown() {
        if (_current) _current->OnLeave(*this, true);
        _current = nullptr;
        _currentType.reset();
        _stateTime = 0;
        for (auto it = _order.rbegin(); it != _order.rend(); ++it) _states[*it]->OnDestroy(*this);
        _states.clear();
        _order.clear();
    }

    template <class T> bool IsIn() const { return _currentType && *_currentType == std::type_index(typeid(T)); }
    template <class T> T* GetState() const {
        auto it = _states.find(std::type_index(typeid(T)));
        return it == _states.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    FsmState<Owner>* Current() const { return _current; }
    const std::string& Name() const { return _name; }
    Owner* GetOwner() const { return _owner; }
    double CurrentStateTime() const { return _stateTime; } // game seconds of Update since the state was entered

    // Named data slots. Reserving a slot makes its storage (a slot emptied keeps it too).
    template <class V> void SetData(const std::string& name, V value) { _data[name] = std::move(value); }
    void ReserveData(const std::string& name) { _data.try_emplace(name); }
    template <class V> V* GetData(const std::string& name) {
        auto it = _data.find(name);
        return it == _data.end() ? nullptr : std::any_cast<V>(&it->second);
    }
    bool HasData(const std::string& name) const {
        auto it = _data.find(name);
        return it != _data.end() && it->second.has_value();
    }
    // Empties the slot (its storage stays for the next SetData).
    bool RemoveData(const std::string& name) {
        auto it = _data.find(name);
        if (it == _data.end() || !it->second.has_value()) return false;
        it->second.reset();
        return true;
    }

private:
    FsmState<Owner>* Find(std::type_index type) const {
        auto it = _states.find(type);
        if (it == _states.end()) throw std::logic_error("FSM '" + _name + "' has no such state.");
        return it->second.get();
    }
    void Enter(FsmState<Owner>* state, std::type_index type) {
        _current = state;
        _currentType = type;
        _stateTime = 0;
        _current->OnEnter(*this);
    }
    // States are destroyed and their memory (where the object starts, with the size of its own class)
    // given back.
    struct StateDeleter {
        std::size_t bytes = 0;
        void* block = nullptr;
        void operator()(FsmState<Owner>* state) const noexcept {
            state->~FsmState<Owner>();
            pool::Recycler::ForThread().Give(block, bytes);
        }
    };
    using StatePtr = std::unique_ptr<FsmState<Owner>, StateDeleter>;
    template <class K, class V>
    using Map = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, pool::RecyclingAllocator<std::pair<const K, V>>>;

    std::string _name;
    Owner* _owner;
    Map<std::type_index, StatePtr> _states;
    std::vector<std::type_index, pool::RecyclingAllocator<std::type_index>> _order;
    FsmState<Owner>* _current = nullptr;
    std::optional<std::type_index> _currentType;
    double _stateTime = 0;
    Map<std::string, std::any> _data;
};

} // namespace terminus
