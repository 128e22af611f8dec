#pragma once
// Scene objects and their components. An object has a name, an active flag, a layer name, a parent with
// ordered children and a transform; components attach behaviour with the hooks Awake, OnEnable, Start,
// Update, OnDisable and OnDestroy. Objects and components are owned by the scene graph (SceneWorld);
// code that keeps one across frames holds an ObjectHandle, which turns empty when it is destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/json/JsonFwd.h"
#include "platform/scene/Math.h"
#include "platform/scene/ObjectArena.h"

namespace terminus {

class SceneWorld;
class SceneObject;
class Component;
struct Scene;

// The owned children of an object (or roots of a scene) and the components of an object.
using ObjectList = std::vector<std::unique_ptr<SceneObject>, arena::Allocator<std::unique_ptr<SceneObject>>>;
using ComponentList = std::vector<std::unique_ptr<Component>, arena::Allocator<std::unique_ptr<Component>>>;

// Base of everything a handle can watch: carries a token that is cleared when the object dies. Handles
// share the token (it outlives the object while they do), so asking one whether its target lives is a
// plain read. Objects, components and tokens are allocated through the object arena (ObjectArena.h), so
// an instantiated template takes one block for all of them.
class Tracked {
public:
    Tracked() : _alive(std::allocate_shared<const Tracked*>(arena::Allocator<const Tracked*>(), this)) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    std::shared_ptr<const Tracked* const> AliveToken() const { return _alive; }

    static void* operator new(std::size_t bytes) { return arena::Allocate(bytes); }
    static void operator delete(void* p) noexcept { arena::Free(p); }

protected:
    ~Tracked() { *_alive = nullptr; }

private:
    std::shared_ptr<const Tracked*> _alive;
};

// Weak reference to a scene object or component: empty once the target has been destroyed.
template <class T> class ObjectHandle {
public:
    ObjectHandle() = default;
    ObjectHandle(std::nullptr_t) {}
    ObjectHandle(T* target) { Reset(target); }
    ObjectHandle(T& target) { Reset(&target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>> ObjectHandle(const ObjectHandle<U>& other) {
        Reset(other.Get());
    }

    void Reset(T* target = nullptr) {
        _target = target;
        _token = target ? static_cast<const Tracked*>(target)->AliveToken() : nullptr;
    }
    T* Get() const { return _target && _token && *_token ? _target : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    // Two handles are equal when they watch the same live target (or are both empty).
    bool operator==(const ObjectHandle& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }

private:
    T* _target = nullptr;
    std::shared_ptr<const Tracked* const> _token;
};

class Component : public Tracked {
public:
    virtual ~Component();

    SceneObject& Object() const { return *_object; }
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and not being destroyed.
    bool IsActiveAndEnabled() const;
    bool IsDestroying() const { return _destroying; }
    // Removes this component at the end of the frame.
    void Destroy();

    // Authoring from data: sets one field from its JSON value. Returns false when the field is unknown
    // or the value unusable (the component is then left as it was).
    virtual bool SetField(const std::string& field, const json::Value& value) { return false; }
    // Authoring from data: sets one field that references another object ({"ref": "path"}).
    virtual bool SetReference(const std::string& field, SceneObject& target) { return false; }

    // Lifecycle hooks, called by the scene graph.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The default does nothing and tells the world so: a component that does not update leaves the
    // frame's update list once it has started.
    virtual void Update(float elapseSeconds, float realElapseSeconds) { _noUpdate = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The component's own object moved under another parent (not called for its descendants).
    virtual void OnParentChanged() {}

protected:
    // Tells the world's drawables that what this component draws changed (setters of drawn values
    // call it; nothing happens unless a renderer keeps the component).
    void MarkDrawChanged() {
        if (_drawSlot >= 0) NoteDrawChanged();
    }

private:
    friend class Drawables;
    void NoteDrawChanged();
    friend class SceneObject;
    friend class SceneWorld;
    // OnEnable delivered (true) or taken back (false); the world keeps enabled components that update
    // in its update list.
    void SetEnableDelivered(bool delivered);
    SceneObject* _object = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enableDelivered = false; // OnEnable ran and OnDisable has not yet
    bool _destroying = false;
    bool _noUpdate = false;
    int32_t _updateSlot = -1; // index in the world's update list, -1 when not in it
    int32_t _drawSlot = -1; // slot in the world's drawables, -1 when not a member
    uint8_t _drawKind = 0xFF; // the drawables' kind of this type, looked up once
};

class SceneObject : public Tracked {
public:
    ~SceneObject();

    SceneWorld& World() const { return *_world; }
    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& Layer() const { return _layer; }
    void SetLayer(std::string layer) { _layer = std::move(layer); }

    // The component that places the object on a canvas, kept here by that component so that the
    // passes over widget trees find it without a search (nullptr on objects placed in 3D).
    Component* RectPart() const { return _rectPart; }
    void SetRectPart(Component* part) { _rectPart = part; }

    bool ActiveSelf() const { return _activeSelf; }
    // Active itself, under active parents, and part of a loaded scene.
    bool ActiveInHierarchy() const;
    void SetActive(bool active);
    bool IsDestroying() const { return _destroying; }
    // Destroys this object and its children at the end of the frame.
    void Destroy();

    // Hierarchy.
    SceneObject* Parent() const { return _parent; }
    SceneObject& Root();
    // Name of the scene this object's root belongs to; empty while not in a scene.
    const std::string& SceneName() const;
    size_t ChildCount() const { return _children.size(); }
    SceneObject* Child(size_t index) const { return index < _children.size() ? _children[index].get() : nullptr; }
    std::vector<SceneObject*> Children() const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(static_cast<int>(SiblingCount()) - 1); }
    // Moves this object under `parent` (nullptr: to the roots of its scene) as the last child. With
    // `keepWorldPlacement` the world placement stays, otherwise the local one. Refuses (false, error
    // logged) to move an object under itself or its own descendant.
    bool SetParent(SceneObject* parent, bool keepWorldPlacement = true);
    // True when this is `ancestor` or lies below it.
    bool IsChildOf(const SceneObject& ancestor) const;
    // Direct child by name (the first one when several share it).
    SceneObject* FindChild(std::string_view name) const;
    // Descendant by relative path "a/b/c"; empty segments are ignored.
    SceneObject* Find(std::string_view path) const;
    // Object by a path relative to this one: "." this object, ".." its parent, names go down, empty
    // segments are ignored; a leading "/" starts at the roots of the loaded scenes. Inactive objects
    // are found too; objects being destroyed are not.
    SceneObject* Resolve(std::string_view path) const;
    // Path from the root, "Root/a/b".
    std::string Path() const;

    // Transform.
    // The world placement is kept between calls and worked out again only after this object's or an
    // ancestor's local placement or parent changed.
    const Vec3& LocalPosition() const { return _localPosition; }
    // Setting the placement it has already (the same bits) keeps the world placement as it is.
    void SetLocalPosition(const Vec3& p) {
        if (SameBits(p, _localPosition)) return;
        _localPosition = p;
        MarkWorldDirty();
    }
    const Quat& LocalRotation() const { return _localRotation; }
    void SetLocalRotation(const Quat& q) {
        const Quat n = q.Normalized();
        if (SameBits(n, _localRotation)) return;
        _localRotation = n;
        _localTurned = true;
        MarkWorldDirty();
    }
    const Vec3& LocalScale() const { return _localScale; }
    void SetLocalScale(const Vec3& s) {
        if (SameBits(s, _localScale)) return;
        _localScale = s;
        _localTurned = true;
        MarkWorldDirty();
    }
    Vec3 Position() const { return Placement().position; }
    void SetPosition(const Vec3& world);
    Quat Rotation() const { return Placement().rotation; }
    void SetRotation(const Quat& world);
    // World scale, ignoring the skew that rotated non-uniform parents introduce.
    Vec3 LossyScale() const { return Placement().scale; }
    // Asks the processor to fetch what reading the world placement touches (for a caller about to read
    // the placements of many objects).
    void PrefetchPlacement() const {
        // The fields span two or three cache lines (objects are 16-byte aligned): one fetch per line.
        __builtin_prefetch(&_parent);
        __builtin_prefetch(&_localScale);
        __builtin_prefetch(&_worldPlacement.scale.z);
    }
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;

    // Components.
    template <class T, class... Args> T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        AddComponent(std::move(owned));
        return ref;
    }
    Component& AddComponent(std::unique_ptr<Component> component);
    // Adds a component of a registered type name; nullptr (error logged) when the name is unknown.
    Component* AddComponent(std::string_view typeName);

    template <class T> T* GetComponent() const {
        for (auto& c : _components)
            if (!c->_destroying)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : _components)
            if (!c->_destroying)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth-first in child order.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || ActiveInHierarchy())
            if (T* t = GetComponent<T>()) return t;
        for (auto& child : _children)
            if (includeInactive || child->ActiveInHierarchy())
                if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T> T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->_parent)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    size_t ComponentCount() const { return _components.size(); }
    // The component at an index in adding order; nullptr past the end or while it is being destroyed.
    Component* ComponentAt(size_t index) const {
        return index < _components.size() && !_components[index]->_destroying ? _components[index].get() : nullptr;
    }

private:
    friend class SceneWorld;
    friend class Component;
    friend class Drawables;
    SceneObject(SceneWorld& world, std::string name);

    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (auto& child : _children) child->CollectInChildren<T>(out, includeInactive);
    }
    size_t SiblingCount() const;
    ObjectList& OwnerList() const;
    // Brings every component of this subtree in line with the current active and enabled state:
    // Awake on first activation, then OnEnable / OnDisable where the state changed.
    void RefreshActivation();

    struct WorldPlacement {
        Vec3 position;
        Quat rotation;
        Vec3 scale = Vec3::One();
    };
    // What a change of placement and a read of the world placement touch comes first, together (two
    // cache lines): moving objects and reading their placements is the common work of a frame.
    SceneObject* _parent = nullptr;
    // A clean placement has clean ancestors, so a dirty object's descendants are dirty too.
    mutable bool _worldDirty = true;
    bool _activeSelf = true;
    bool _destroying = false;
    // The local rotation or scale or the parent changed since the world placement was last worked out.
    mutable bool _localTurned = true;
    uint32_t _drawables = 0; // components of this object among the world's drawables
    uint32_t _drawId = 0; // the id of the one among them, while there is one (a move marks it without a search)
    Vec3 _localPosition;
    Quat _localRotation;
    Vec3 _localScale = Vec3::One();
    mutable WorldPlacement _worldPlacement;
    // How often a refresh changed the bits of the world rotation or scale, and the parent's count the
    // kept ones were made from: while neither that nor the local rotation and scale changed, a refresh
    // keeps them (the same operations on the same bits) and works out the position only.
    mutable uint32_t _turns = 0;
    mutable uint32_t _parentTurns = 0;
    SceneWorld* _world;
    std::string _name;
    std::string _layer = "Default";
    Scene* _scene = nullptr; // set on roots of a loaded scene
    ObjectList _children;
    ComponentList _components;
    Component* _rectPart = nullptr;
    mutable uint32_t _siblingHint = 0; // its index among its siblings when last looked up

    const WorldPlacement& Placement() const {
        if (_worldDirty) RefreshWorld();
        return _worldPlacement;
    }
    void RefreshWorld() const;
    void MarkWorldDirty() {
        if (!_worldDirty) MarkSubtreeDirty();
    }
    void MarkSubtreeDirty();
};

} // namespace terminus
