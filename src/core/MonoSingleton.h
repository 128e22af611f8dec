#pragma once
// Single instances that are scene components. The stored instance lives in the current context as a
// weak handle, so it turns empty when its object dies. GetInstance() returns the stored instance, else
// the first T in the loaded scenes, else nullptr: it never makes an object. The ones that are no part
// of a scene are made at start-up by BuildUnderBootObj. MonoSingleton and MonoSingletonAuto are the
// same thing under two names.
// A second component of the same kind destroys its own object and does not run Init().
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "platform/context/Context.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {

// The stored instance of every scene-component single instance, by type (a core service).
class MonoSingletonSlots {
public:
    template <class T> ObjectHandle<Component>& Of() { return _slots[Key<T>()]; }

private:
    template <class T> static const void* Key() {
        static const char key = 0;
        return &key;
    }
    std::unordered_map<const void*, ObjectHandle<Component>> _slots;
};

namespace detail {
// The class name without its namespaces ("terminus::AudioManager" → "AudioManager").
template <class T> std::string ShortTypeName() {
    std::string name = DemangledTypeName(typeid(T));
    size_t pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

// The root "BootObj" of the persistent scene, made on the first call.
inline SceneObject& BootObject(SceneWorld& world) {
    for (SceneObject* root : world.Roots(SceneWorld::kDontDestroyOnLoad))
        if (root->Name() == "BootObj") return *root;
    SceneObject& boot = world.CreateObject("BootObj");
    world.DontDestroyOnLoad(boot);
    return boot;
}
} // namespace detail

template <class T> class MonoSingletonBase : public Component {
public:
    static bool HasInstance() { return Slot().Get() != nullptr; }

    static T* GetInstance() {
        ObjectHandle<Component>& slot = Slot();
        if (Component* existing = slot.Get()) return static_cast<T*>(existing);
        T* found = SceneWorld::Current().FindObjectOfType<T>(true);
        if (found) slot.Reset(found);
        return found;
    }

    // Makes the instance on an object named after T under "BootObj" (kept across scene loads), for the
    // ones that are no part of a scene; at start-up. Throws when an instance exists already.
    static T& BuildUnderBootObj(SceneWorld& world) {
        if (GetInstance()) throw std::logic_error("The scene service " + DemangledTypeName(typeid(T)) + " is built twice");
        SceneObject& holder = world.CreateObject(detail::ShortTypeName<T>(), &detail::BootObject(world));
        T& made = holder.AddComponent<T>();
        Slot().Reset(&made);
        return made;
    }

    // Destroys the instance's object, if any, and forgets it.
    static void DestroyInstance() {
        ObjectHandle<Component>& slot = Slot();
        if (Component* existing = slot.Get()) existing->Object().Destroy();
        slot.Reset();
    }
    static void ClearDestroy() { DestroyInstance(); }

    // Forgets the instance, then destroys this component's own object.
    void DestroySelf() {
        Slot().Reset();
        Object().Destroy();
    }

    virtual void Init() {}

protected:
    void Awake() override {
        ObjectHandle<Component>& slot = Slot();
        Component* stored = slot.Get();
        if (stored && &stored->Object() != &Object()) {
            Object().Destroy(); // a duplicate: the first instance stays
            return;
        }
        if (!stored) slot.Reset(static_cast<T*>(this));
        Init();
    }
    void OnDestroy() override {
        ObjectHandle<Component>& slot = Slot();
        Component* stored = slot.Get();
        if (stored && &stored->Object() == &Object()) slot.Reset();
    }

private:
    static ObjectHandle<Component>& Slot() { return Context::Current().Get<MonoSingletonSlots>().template Of<T>(); }
};

template <class T> using MonoSingleton = MonoSingletonBase<T>;
template <class T> using MonoSingletonAuto = MonoSingletonBase<T>;

} // namespace terminus
