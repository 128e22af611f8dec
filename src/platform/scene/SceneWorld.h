#pragma once
// The loaded scenes and their root objects. Objects made without a parent go to the active scene
// (the launch scene "Launch" unless changed); scenes load additively from their JSON form
// {"name": "GameScene", "objects": [ ...template objects... ]}. The frame calls Update (Start, then
// Update of every active and enabled component) and then FlushDestroyed (destroys requested during the
// frame take effect). Held by the context.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Json.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Drawables.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/scene/TemplatePrototype.h"

namespace terminus {

struct Scene {
    std::string name;
    ObjectList roots;
};

class SceneWorld {
public:
    static constexpr const char* kLaunchScene = "Launch";
    // Objects here survive the unloading of other scenes.
    static constexpr const char* kDontDestroyOnLoad = "DontDestroyOnLoad";

    static SceneWorld& Current();
    SceneWorld();
    ~SceneWorld(); // deletes everything without running hooks (the context is going away)
    SceneWorld(const SceneWorld&) = delete;
    SceneWorld& operator=(const SceneWorld&) = delete;

    // A new object, last child of `parent`, or a root of the active scene.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);

    // Scenes.
    bool HasScene(std::string_view name) const { return FindScene(name) != nullptr; }
    std::vector<std::string> SceneNames() const;
    const std::string& ActiveSceneName() const { return _activeScene; }
    // Makes a loaded scene the one new roots go to; false when no such scene is loaded.
    bool SetActiveScene(std::string_view name);
    // Builds a scene from its JSON form and adds it to the loaded scenes. False with *error when the
    // data is malformed or a scene of that name is loaded already; nothing is added then.
    bool LoadScene(const std::string& name, const json::Value& data, std::string* error = nullptr);
    // Destroys the scene's objects now (running their hooks) and forgets it. The launch scene and the
    // persistent scene cannot be unloaded. Not to be called from a hook of that scene's own objects
    // (the scene service defers unloads to its update for that reason).
    bool UnloadScene(std::string_view name);
    std::vector<SceneObject*> Roots(std::string_view sceneName) const;
    std::vector<SceneObject*> AllRoots() const;
    // Moves the root of this object's tree into the persistent scene.
    void DontDestroyOnLoad(SceneObject& object);

    // Lookup: "a/b/c" is a path from a root; a bare name matches any object, roots first then depth-
    // first. Inactive objects only when asked.
    SceneObject* Find(std::string_view pathOrName, bool includeInactive = false) const;
    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        for (SceneObject* root : AllRoots())
            if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (SceneObject* root : AllRoots())
            for (T* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
        return out;
    }

    // The live canvas components on this world's objects, in the order FindObjectsOfType<Canvas>(true)
    // gives them (scenes, roots, then depth-first), without walking the whole tree.
    // The list is the world's own, valid until the next call.
    const std::vector<Canvas*>& CanvasesInTreeOrder();

    // A copy of the template named `name`, or "<name>(Clone)" when it is empty, under `parent` keeping
    // its authored local placement (or a root of the active scene). Components get their fields and
    // references before any hook runs. Unknown component types are logged and left out. The copy is
    // made from the template's prototype, its objects and components in one block of the object arena.
    SceneObject& Instantiate(const SceneTemplate& tmpl, SceneObject* parent = nullptr, std::string_view name = {});

    // The components a renderer keeps between frames (see Drawables.h). Collecting a frame updates it,
    // which changes nothing a caller of the world can observe.
    Drawables& GetDrawables() const { return _drawables; }

    // Frame entry points.
    void Update(float elapseSeconds, float realElapseSeconds);
    void FlushDestroyed();

    // Destroy requests (SceneObject::Destroy and Component::Destroy come here).
    void RequestDestroy(SceneObject& object);
    void RequestDestroy(Component& component);
    size_t PendingDestroyCount() const { return _pendingObjects.size() + _pendingComponents.size(); }

private:
    friend class SceneObject;
    friend class Component;
    friend class Drawables;
    Scene* FindScene(std::string_view name) const;
    Scene& ActiveScene();
    std::unique_ptr<SceneObject> MakeObject(std::string name);
    // Builds an object tree; references between objects are collected in `refs`.
    std::unique_ptr<SceneObject> Build(const json::Value& data, std::vector<ComponentRegistry::PendingRef>& refs);
    // Builds the object at `index` of a prototype and its subtree; references wait in `refs`.
    std::unique_ptr<SceneObject> Build(const TemplatePrototype& proto, size_t index, std::string name,
                                       std::vector<TemplatePrototype::PendingRef>& refs);
    // Places a built tree without running hooks.
    SceneObject& Place(std::unique_ptr<SceneObject> object, SceneObject* parent, Scene* scene);
    // Places a built tree and runs its activation hooks.
    SceneObject& Attach(std::unique_ptr<SceneObject> object, SceneObject* parent, Scene* scene);
    void ResolveReferences(const std::vector<ComponentRegistry::PendingRef>& refs);
    void DestroyNow(SceneObject& object);
    void RunDestroyHooks(SceneObject& object);
    // Remembers a component just attached to one of this world's objects when it is a canvas.
    void NoteComponent(Component& component);
    // Enters or leaves the update list (see Update).
    void NoteUpdatable(Component& component);
    void ForgetUpdatable(Component& component);
    // Drops gone components and started ones that do not update from the update list.
    void CompactUpdatables();

    mutable Drawables _drawables{*this}; // first: it outlives the objects
    std::vector<std::unique_ptr<Scene>> _scenes;
    std::string _activeScene = kLaunchScene;
    std::vector<ObjectHandle<SceneObject>> _pendingObjects;
    std::vector<ObjectHandle<Component>> _pendingComponents;
    std::vector<ObjectHandle<Component>> _destroyComponents; // scratch of RunDestroyHooks
    std::vector<ObjectHandle<SceneObject>> _destroyChildren; // scratch of RunDestroyHooks
    bool _tearingDown = false;
    std::vector<ObjectHandle<Canvas>> _canvases; // dead ones are dropped when read
    struct CanvasKey {
        size_t begin, end; // range in _canvasKeys
        Canvas* canvas;
    };
    std::vector<size_t> _canvasKeys; // scratch of CanvasesInTreeOrder
    std::vector<CanvasKey> _canvasKeyed; // scratch of CanvasesInTreeOrder
    std::vector<Canvas*> _canvasOrder; // what CanvasesInTreeOrder returns
    // The active and enabled components that have not started yet or update, in the order they were
    // enabled; one disabled or gone leaves a hole until the next compaction.
    std::vector<Component*> _updatables;
    size_t _updatableHoles = 0;
    bool _updating = false;
    // Scratch of SceneObject::RefreshActivation, one entry per nesting depth (a deque keeps the outer
    // depths' lists in place while deeper ones are added).
    std::deque<std::vector<ObjectHandle<Component>>> _refreshComponents;
    std::deque<std::vector<ObjectHandle<SceneObject>>> _refreshChildren;
    size_t _refreshDepth = 0;
    std::vector<TemplatePrototype::PendingRef> _instantiateRefs; // scratch of Instantiate
};

// Runs a component hook, logging (not propagating) what it throws: one faulty component must not stop
// the frame for the others.
void InvokeHook(Component& component, const char* hookName, void (Component::*hook)());

} // namespace terminus
