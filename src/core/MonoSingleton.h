#pragma once
// Single instances that are scene components. The stored instance lives in the current context as a
// weak handle, so it turns empty when its object dies.
// - MonoSingleton<T>: GetInstance() returns the stored instance, else the first T in the loaded scenes,
//   else makes an object named after T under "BootObj" (found, or made and kept across scene loads).
// - MonoSingletonAuto<T>: the stored instance or the first T found; never makes one.
// A second component of the same kind destroys its own object and does not run Init().
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/context/Context.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {

namespace detail {
template <class T> struct MonoSingletonSlot {
    ObjectHandle<T> instance;
};

// The class name without its namespaces ("terminus::AudioManager" → "AudioManager").
template <class T> std::string ShortTypeName() {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : typeid(T).name();
    size_t pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}
} // namespace detail

template <class T, bool kCreates> class MonoSingletonBase : public Component {
public:
    static bool HasInstance() { return Slot().instance.Get() != nullptr; }

    static T* GetInstance() {
        auto& slot = Slot();
        if (T* existing = slot.instance.Get()) return existing;
        SceneWorld& world = SceneWorld::Current();
        if (T* found = world.FindObjectOfType<T>(true)) {
            slot.instance.Reset(found);
            return found;
        }
        if constexpr (!kCreates) {
            return nullptr;
        } else {
            SceneObject* boot = world.Find("BootObj", true);
            if (!boot) {
                boot = &world.CreateObject("BootObj");
                world.DontDestroyOnLoad(*boot);
            }
            SceneObject& holder = world.CreateObject(detail::ShortTypeName<T>(), boot);
            T& made = holder.AddComponent<T>();
            slot.instance.Reset(&made);
            return &made;
        }
    }

    // Destroys the instance's object, if any, and forgets it.
    static void DestroyInstance() {
        auto& slot = Slot();
        if (T* existing = slot.instance.Get()) existing->Object().Destroy();
        slot.instance.Reset();
    }
    static void ClearDestroy() { DestroyInstance(); }

    // Forgets the instance, then destroys this component's own object.
    void DestroySelf() {
        Slot().instance.Reset();
        Object().Destroy();
    }

    virtual void Init() {}

protected:
    void Awake() override {
        auto& slot = Slot();
        T* stored = slot.instance.Get();
        if (stored && &stored->Object() != &Object()) {
            Object().Destroy(); // a duplicate: the first instance stays
            return;
        }
        if (!stored) slot.instance.Reset(static_cast<T*>(this));
        Init();
    }
    void OnDestroy() override {
        auto& slot = Slot();
        T* stored = slot.instance.Get();
        if (stored && &stored->Object() == &Object()) slot.instance.Reset();
    }

private:
    static detail::MonoSingletonSlot<T>& Slot() { return Context::Current().Get<detail::MonoSingletonSlot<T>>(); }
};

template <class T> using MonoSingleton = MonoSingletonBase<T, true>;
template <class T> using MonoSingletonAuto = MonoSingletonBase<T, false>;

} // namespace terminus
