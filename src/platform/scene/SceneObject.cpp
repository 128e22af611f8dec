/*
 * Implements the object tree: ownership, paths, cached world placements and the delivery of
 * activation hooks. An object is owned by its parent's child list or, as a root, by its scene's
 * list, and moving it means moving that owning pointer. Placement changes mark the subtree dirty,
 * and the world values are worked out at the next read. Changes to the active flag, the enabled
 * flag or the parent end in RefreshActivation, which compares the wanted state with the hooks
 * already delivered. Hooks run inside these calls and may change the tree, so code after a hook
 * must not assume that objects still exist.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {

// ---- Component ----

Component::~Component() {
    // A slot of 0 or more means the component is still entered with the world, for instance when
    // it is deleted while enabled.
    if (_object && _updateSlot >= 0) _object->_world->ForgetUpdatable(*this);
    if (_object && _drawSlot >= 0) _object->_world->_drawables.Leave(*this);
}

void Component::NoteDrawChanged() {
    if (_object) _object->_world->_drawables.NoteChanged(*this);
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    if (_object) {
        _object->RefreshActivation();
    }
}

// Does the bookkeeping only; the caller invokes the hook afterwards. With the flag already set, a
// refresh started from inside OnEnable or OnDisable finds nothing left to deliver and does not
// repeat the hook.
void Component::SetEnableDelivered(bool delivered) {
    _enableDelivered = delivered;
    if (!_object) return;
    if (delivered) _object->_world->NoteUpdatable(*this);
    else if (_updateSlot >= 0) _object->_world->ForgetUpdatable(*this);
    if (delivered) _object->_world->_drawables.Join(*this);
    else if (_drawSlot >= 0) _object->_world->_drawables.Leave(*this);
}

bool Component::IsActiveAndEnabled() const { return _enabled && !_destroying && _object && _object->ActiveInHierarchy(); }

void Component::Destroy() {
    if (_object) _object->World().RequestDestroy(*this);
}

// ---- SceneObject ----

SceneObject::SceneObject(SceneWorld& world, std::string name) : _world(&world), _name(std::move(name)) {}

SceneObject::~SceneObject() {
    // Out of the drawables while the component list is whole (a leave looks at the others).
    if (_drawables)
        for (auto& c : _components)
            if (c->_drawSlot >= 0) _world->_drawables.Leave(*c);
    // Components first (they may look at their children while they go), then the children.
    _components.clear();
    _children.clear();
}

bool SceneObject::ActiveInHierarchy() const {
    if (!_activeSelf) return false;
    // Only the root's _scene is asked, so a whole tree outside a scene counts as inactive,
    // whatever its flags say.
    return _parent ? _parent->ActiveInHierarchy() : _scene != nullptr;
}

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    RefreshActivation();
}

void SceneObject::Destroy() { _world->RequestDestroy(*this); }

SceneObject& SceneObject::Root() {
    SceneObject* o = this;
    while (o->_parent) o = o->_parent;
    return *o;
}

const std::string& SceneObject::SceneName() const {
    static const std::string kNone;
    const SceneObject* o = this;
    while (o->_parent) o = o->_parent;
    return o->_scene ? o->_scene->name : kNone;
}

std::vector<SceneObject*> SceneObject::Children() const {
    std::vector<SceneObject*> out;
    out.reserve(_children.size());
    for (auto& c : _children) out.push_back(c.get());
    return out;
}

// The list holding the owning pointer to this object. A parentless object outside a scene has
// none, so sibling lookups on it throw, as does an attempt to move it with SetParent.
ObjectList& SceneObject::OwnerList() const {
    if (_parent) return _parent->_children;
    if (_scene) return _scene->roots;
    throw std::logic_error(fmt::format("Scene object '{0}' is not part of a scene.", _name));
}

size_t SceneObject::SiblingCount() const { return OwnerList().size(); }

int SceneObject::SiblingIndex() const {
    auto& list = OwnerList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void SceneObject::SetSiblingIndex(int index) {
    auto& list = OwnerList();
    int from = SiblingIndex();
    if (from < 0 || list.empty()) return;
    int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (to == from) return;
    // The index is that after the move: in A B C D, moving A to 2 first leaves B C D, then inserts
    // at 2 for B C A D. The pointer is moved out first because erasing it while it still owns the
    // object would destroy the object.
    auto self = std::move(list[static_cast<size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(self));
    Drawables& drawables = _world->_drawables;
    drawables.NoteReordered(*this);
    if (_parent) drawables.NoteChildrenChanged(*_parent);
}

bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
    for (const SceneObject* o = this; o; o = o->_parent)
        if (o == &ancestor) return true;
    return false;
}

bool SceneObject::SetParent(SceneObject* parent, bool keepWorldPlacement) {
    if (parent == _parent && (parent || _scene)) return true;
    // IsChildOf is also true for the object itself. A cycle would make the walks up the parents,
    // such as Root and Path, run forever.
    if (parent && parent->IsChildOf(*this)) {
        log::Error(fmt::format("Can not move scene object '{0}' under itself or its descendant '{1}'.", Path(), parent->Path()));
        return false;
    }
    if (parent && parent->_world != _world) {
        log::Error(fmt::format("Can not move scene object '{0}' into another scene world.", Path()));
        return false;
    }
    // Read while the old parent is still linked, since a refresh works from _parent.
    Vec3 worldPos = Position();
    Quat worldRot = Rotation();
    Vec3 worldScale = LossyScale();

    // Only roots carry a scene, so under a parent this stays null and clears _scene below. A child
    // that becomes a root stays in the scene of its old root, which must be looked up before
    // _parent changes.
    Scene* targetScene = nullptr;
    if (!parent) {
        SceneObject& root = Root();
        targetScene = root._scene ? root._scene : &_world->ActiveScene();
    }
    auto& list = OwnerList();
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    // Keeps the object alive between leaving the old list and entering the new one.
    std::unique_ptr<SceneObject> self = std::move(*it);
    list.erase(it);
    Drawables& drawables = _world->_drawables;
    if (_parent) drawables.NoteChildrenChanged(*_parent);
    if (parent) drawables.NoteChildrenChanged(*parent);
    drawables.NoteReordered(*this);
    _parent = parent;
    // The turn counts of two parents are unrelated. If the old and the new parent both stood at 3,
    // RefreshWorld would take the rotation and scale as unchanged and keep those made from the old
    // parent.
    _localTurned = true;
    _scene = targetScene;
    MarkWorldDirty();
    if (parent) {
        parent->_children.push_back(std::move(self));
    } else {
        targetScene->roots.push_back(std::move(self));
    }
    if (keepWorldPlacement) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        _localScale = parent ? Vec3::InverseScale(worldScale, parent->LossyScale()) : worldScale;
        _localTurned = true;
        MarkWorldDirty();
    }
    ObjectHandle<SceneObject> alive(this);
    for (size_t i = 0; i < _components.size() && alive; ++i)
        if (Component* c = _components[i].get(); c->_awoken && !c->_destroying)
            InvokeHook(*c, "OnParentChanged", &Component::OnParentChanged);
    // The new parents may be active where the old ones were not, or the reverse, so OnEnable and
    // OnDisable follow once OnParentChanged has been delivered.
    if (alive) RefreshActivation();
    return true;
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
    for (auto& c : _children)
        if (c->_name == name) return c.get();
    return nullptr;
}

SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* current = this;
    size_t start = 0;
    // "a//b/" splits into "a", "", "b" and "", and the empty ones do not move. A leading slash is
    // therefore ignored here, unlike in Resolve, and "" or "/" gives nullptr because the walk
    // never left this object.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!segment.empty()) {
            current = current->FindChild(segment);
            if (!current) return nullptr;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return current == this ? nullptr : const_cast<SceneObject*>(current);
}

SceneObject* SceneObject::Resolve(std::string_view path) const {
    if (!path.empty() && path.front() == '/') {
        SceneObject* found = _world->Find(path, true);
        return found && !found->_destroying ? found : nullptr;
    }
    const SceneObject* current = this;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (segment == "..") {
            // Going above a root leaves null, which the check below turns into a failed lookup.
            // From Root/a, "../b" goes to Root and then to its child b.
            current = current->_parent;
        } else if (!segment.empty() && segment != ".") {
            current = current->FindChild(segment);
        }
        if (!current) return nullptr;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return current->_destroying ? nullptr : const_cast<SceneObject*>(current);
}

std::string SceneObject::Path() const { return _parent ? _parent->Path() + "/" + _name : _name; }

void SceneObject::RefreshWorld() const {
    WorldPlacement& w = _worldPlacement;
    if (_parent) {
        // Must come before _turns is compared: this call may refresh the parent, and its ancestors
        // in turn, and so raise the count.
        const WorldPlacement& p = _parent->Placement();
        // With a parent at (10,0,0), scale (2,2,2) and no rotation, a local (1,0,0) lands at
        // (12,0,0).
        w.position = p.rotation * Vec3::Scale(p.scale, _localPosition) + p.position;
        if (_localTurned || _parentTurns != _parent->_turns) {
            const Quat rotation = (p.rotation * _localRotation).Normalized();
            const Vec3 scale = Vec3::Scale(p.scale, _localScale);
            // Counted only when the bits really differ, so children of an object that merely
            // shifted can keep their rotation and scale.
            if (!SameBits(rotation, w.rotation) || !SameBits(scale, w.scale)) ++_turns;
            w.rotation = rotation;
            w.scale = scale;
            _parentTurns = _parent->_turns;
            _localTurned = false;
        }
    } else {
        // Compares with the old world values, so it has to run before they are overwritten.
        if (!SameBits(_localRotation, w.rotation) || !SameBits(_localScale, w.scale)) ++_turns;
        w = {_localPosition, _localRotation, _localScale};
        _localTurned = false;
    }
    _worldDirty = false;
}

void SceneObject::MarkSubtreeDirty() {
    _worldDirty = true;
    if (_drawables) _world->_drawables.NoteMoved(*this);
    // A child that is already dirty has a dirty subtree, so the walk stops there. Clearing
    // _worldDirty under a dirty parent would break this and leave stale placements below.
    for (auto& child : _children)
        if (!child->_worldDirty) child->MarkSubtreeDirty();
}

void SceneObject::SetPosition(const Vec3& world) { SetLocalPosition(_parent ? _parent->InverseTransformPoint(world) : world); }

void SceneObject::SetRotation(const Quat& world) {
    const Quat local = (_parent ? _parent->Rotation().Inverse() * world : world).Normalized();
    if (SameBits(local, _localRotation)) return;
    _localRotation = local;
    _localTurned = true;
    MarkWorldDirty();
}

Vec3 SceneObject::TransformPoint(const Vec3& local) const {
    const WorldPlacement& w = Placement();
    return w.rotation * Vec3::Scale(w.scale, local) + w.position;
}

Vec3 SceneObject::InverseTransformPoint(const Vec3& world) const {
    const WorldPlacement& w = Placement();
    // Undoes TransformPoint in reverse order: position, then rotation, then scale.
    return Vec3::InverseScale(w.rotation.Inverse() * (world - w.position), w.scale);
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) throw std::logic_error("Component is invalid.");
    if (component->_object) throw std::logic_error("Component already belongs to a scene object.");
    Component& ref = *component;
    ref._object = this;
    _components.push_back(std::move(component));
    _world->NoteComponent(ref);
    // On an inactive object no hook runs now; Awake and OnEnable wait for the RefreshActivation
    // that finds it active.
    if (ActiveInHierarchy()) {
        ObjectHandle<Component> handle(ref);
        if (!ref._awoken) {
            ref._awoken = true;
            InvokeHook(ref, "Awake", &Component::Awake);
        }
        // Awake may have destroyed or disabled the component, or started a refresh that already
        // delivered OnEnable, so all three are tested again.
        if (handle && ref.IsActiveAndEnabled() && !ref._enableDelivered) {
            ref.SetEnableDelivered(true);
            InvokeHook(ref, "OnEnable", &Component::OnEnable);
        }
    }
    return ref;
}

Component* SceneObject::AddComponent(std::string_view typeName) {
    auto made = ComponentRegistry::Current().Create(typeName);
    if (!made) {
        log::Error(fmt::format("Unknown component type '{0}' on '{1}'.", typeName, Path()));
        return nullptr;
    }
    return &AddComponent(std::move(made));
}

void SceneObject::RefreshActivation() {
    // Hooks may add, remove or move anything, so each level works on handles taken beforehand; the
    // lists are the world's, one pair per nesting depth, reused from frame to frame.
    SceneWorld& world = *_world;
    // A refresh of a root takes pair 0, its child pair 1, and a refresh started by a hook the next
    // free one. Sharing a pair would clear a list that an outer level is still walking.
    const size_t depth = world._refreshDepth++;
    struct Leave {
        SceneWorld& world;
        // Runs on the early returns too, and when a hook throws, so the depth always comes back
        // down.
        ~Leave() { --world._refreshDepth; }
    } leave{world};
    if (world._refreshComponents.size() <= depth) {
        world._refreshComponents.resize(depth + 1);
        world._refreshChildren.resize(depth + 1);
    }
    std::vector<ObjectHandle<Component>>& comps = world._refreshComponents[depth];
    std::vector<ObjectHandle<SceneObject>>& children = world._refreshChildren[depth];
    auto takeComponents = [&] {
        comps.clear();
        for (auto& c : _components) comps.emplace_back(c.get());
    };
    ObjectHandle<SceneObject> self(this);
    if (ActiveInHierarchy()) {
        takeComponents();
        for (auto& h : comps) {
            Component* c = h.Get();
            // Tested anew for each component, because an earlier Awake may have switched the
            // object off; the rest then stay asleep until it is next activated.
            if (!c || c->_awoken || c->_destroying || !self || !ActiveInHierarchy()) continue;
            c->_awoken = true;
            InvokeHook(*c, "Awake", &Component::Awake);
        }
    }
    if (!self) return;
    // Taken again so that components added during Awake are included. OnEnable comes in this
    // second pass, after the Awake calls of the first.
    takeComponents();
    for (auto& h : comps) {
        Component* c = h.Get();
        if (!c) continue;
        bool should = c->_awoken && c->IsActiveAndEnabled();
        // Acts on differences only, so a second refresh without a change in between calls no
        // hooks.
        if (should != c->_enableDelivered) {
            c->SetEnableDelivered(should);
            if (should) InvokeHook(*c, "OnEnable", &Component::OnEnable);
            else InvokeHook(*c, "OnDisable", &Component::OnDisable);
        }
    }
    if (!self) return;
    children.clear();
    for (auto& c : _children) children.emplace_back(c.get());
    // A hook may have moved a child elsewhere; its activation is then no longer this object's to
    // refresh.
    for (auto& h : children)
        if (SceneObject* child = h.Get(); child && child->_parent == this) child->RefreshActivation();
}

} // namespace terminus
