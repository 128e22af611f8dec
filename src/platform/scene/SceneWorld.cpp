/*
 * Turns JSON object trees into live scene objects, keeps them in named scenes and drives their
 * components through start, update and destruction. The registry maps type names to factories and
 * field setters, and a template validates a tree once so that it can be copied repeatedly. Loading
 * and instantiating share one order: build the tree detached, place it, resolve references, then
 * activate. Hooks can create or destroy objects at nearly every step, so the world walks its lists
 * by index or through handles, and requested destroys wait until FlushDestroyed.
 */
#include "platform/scene/SceneWorld.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/assets/AssetDatabase.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/ObjectArena.h"
#include "platform/scene/TemplatePrototype.h"

namespace terminus {

// Keeps one failing hook from stopping the caller's loop over other components. Only exceptions
// derived from std::exception are caught and logged; anything else passes through to the caller.
void InvokeHook(Component& component, const char* hookName, void (Component::*hook)()) {
    try {
        (component.*hook)();
    } catch (const std::exception& e) {
        log::Error(fmt::format("{0} of a component on '{1}' failed: {2}", hookName, component.Object().Path(), e.what()));
    }
}

// ---- ComponentRegistry ----

ComponentRegistry& ComponentRegistry::Current() { return Context::Current().Get<ComponentRegistry>(); }

// Canvas is registered here, so every registry can create it without outside setup. Other types
// have to be added through Register before a scene or template that names them is built, otherwise
// the component is logged as unknown and left out.
ComponentRegistry::ComponentRegistry() { Register<Canvas>("Canvas"); }

// The object must hold the single key "ref" with a string value: {"ref": "A/B"} is a reference,
// while {"ref": "A/B", "x": 1} or {"ref": 3} is handed to the field setters as an ordinary value.
// *path is written only when the result is true.
bool IsReferenceValue(const json::Value& value, std::string* path) {
    if (!value.is_object() || value.size() != 1) return false;
    auto it = value.find("ref");
    if (it == value.end() || !it->is_string()) return false;
    if (path) *path = it->get<std::string>();
    return true;
}

// Registering a name again replaces its whole entry, including setters kept for single fields. The
// generation goes up on each call, so something compiled from the registry can tell that its
// looked-up entries may be out of date.
void ComponentRegistry::Register(std::string typeName, Factory factory, FieldSetter setter, RefSetter refSetter) {
    if (typeName.empty() || !factory) throw std::logic_error("Component type registration is invalid.");
    _types[std::move(typeName)] = Entry{std::move(factory), std::move(setter), std::move(refSetter), {}, {}, 0};
    ++_generation;
}

bool ComponentRegistry::Has(std::string_view typeName) const { return _types.find(typeName) != _types.end(); }

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName) const {
    auto it = _types.find(typeName);
    return it == _types.end() ? nullptr : it->second.factory();
}

// Returns how many fields were taken. A reference put on the deferred list counts as applied
// although its target has not been looked up yet, so the count does not prove that references
// resolved. Without a deferred list, references are resolved at once, which requires the target to
// be reachable from the component's object already.
int ComponentRegistry::ApplyFields(std::string_view typeName, Component& component, const json::Value& fields,
                                   std::vector<PendingRef>* deferred) const {
    if (!fields.is_object()) return 0;
    auto it = _types.find(typeName);
    const Entry* entry = it != _types.end() ? &it->second : nullptr;
    int applied = 0;
    for (auto f = fields.begin(); f != fields.end(); ++f) {
        std::string refPath;
        if (IsReferenceValue(f.value(), &refPath)) {
            // The record holds a handle and its own copies of the names, because it may be applied
            // much later, when the component could be gone and the JSON is no longer at hand.
            PendingRef ref{ObjectHandle<Component>(component), std::string(typeName), f.key(), refPath};
            if (deferred) {
                deferred->push_back(std::move(ref));
                ++applied;
            } else if (ApplyReference(ref)) {
                ++applied;
            }
            continue;
        }
        bool ok;
        // The most specific setter wins: one registered for this field, then the type's general
        // setter, then the component's own SetField. There is no falling through on failure, so a
        // field setter that returns false ends in the warning even if SetField would have accepted
        // the value.
        if (entry) {
            if (auto named = entry->fields.find(f.key()); named != entry->fields.end()) ok = named->second(component, f.value());
            else if (entry->setter) ok = entry->setter(component, f.key(), f.value());
            else ok = component.SetField(f.key(), f.value());
        } else {
            ok = component.SetField(f.key(), f.value());
        }
        if (ok) {
            ++applied;
        } else {
            log::Warning(
                fmt::format("Field '{0}' of component '{1}' on '{2}' was not applied.", f.key(), typeName, component.Object().Path()));
        }
    }
    return applied;
}

// A component destroyed since the reference was recorded is skipped without a log entry, since
// there is nothing left to set.
bool ComponentRegistry::ApplyReference(const PendingRef& ref) const {
    Component* component = ref.component.Get();
    if (!component) return false;
    auto it = _types.find(ref.typeName);
    return ApplyReference(*component, it != _types.end() ? &it->second : nullptr, ref.typeName, ref.field, ref.path);
}

// The path is resolved starting from the component's own object, so the result depends on where
// that object sits at the time of the call. Setters are chosen in the same order as for plain
// fields: the named one, the type's general one, then SetReference.
bool ComponentRegistry::ApplyReference(Component& component, const Entry* entry, std::string_view typeName, const std::string& field,
                                       std::string_view path) const {
    SceneObject* target = component.Object().Resolve(path);
    if (!target) {
        log::Warning(fmt::format("Reference '{0}' of field '{1}' of component '{2}' on '{3}' finds no object.", path, field, typeName,
                                 component.Object().Path()));
        return false;
    }
    bool ok;
    if (entry) {
        if (auto named = entry->refs.find(field); named != entry->refs.end()) ok = named->second(component, *target);
        else if (entry->refSetter) ok = entry->refSetter(component, field, *target);
        else ok = component.SetReference(field, *target);
    } else {
        ok = component.SetReference(field, *target);
    }
    if (!ok)
        log::Warning(
            fmt::format("Reference field '{0}' of component '{1}' on '{2}' was not applied.", field, typeName, component.Object().Path()));
    return ok;
}

// ---- SceneTemplate ----

namespace {

// An array of n1 numbers, or of n2 when n2 is given (an empty array is neither).
bool IsNumberArray(const json::Value& v, size_t n1, size_t n2 = 0) {
    // With one allowed length n2 stays 0 and only n1 passes. For a rotation, called with 3 and 4,
    // a size of 4 fails the first comparison but matches n2 and is accepted, while a size of 5
    // matches neither and is rejected.
    if (!v.is_array() || (v.size() != n1 && (n2 == 0 || v.size() != n2))) return false;
    return std::all_of(v.begin(), v.end(), [](const json::Value& e) { return e.is_number(); });
}

// Reads three elements without checking, so it depends on Validate having accepted the array
// beforehand.
Vec3 ToVec3(const json::Value& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }

// The constant false result lets Validate report and leave in a single return statement. A null
// error just drops the message.
bool Fail(std::string* error, const std::string& path, const std::string& what) {
    if (error) *error = fmt::format("Template object '{0}': {1}", path, what);
    return false;
}

} // namespace

// Stops at the first fault, checking an object's own parts before its children. The path grows
// with each level, so a fault in a child reads "Panel/Title"; scene loading passes the scene name
// as the parent path, which gives "Main/Panel/Title". Component types are checked only for being
// named, not for being registered, and unknown keys are ignored. The build steps read values
// without further checks and depend on this having passed.
bool SceneTemplate::Validate(const json::Value& o, const std::string& parentPath, std::string* error) {
    if (!o.is_object()) return Fail(error, parentPath, "an object must be a JSON object");
    auto name = o.find("name");
    if (name == o.end() || !name->is_string() || name->get<std::string>().empty())
        return Fail(error, parentPath, "\"name\" must be a non-empty string");
    std::string path = parentPath.empty() ? name->get<std::string>() : parentPath + "/" + name->get<std::string>();
    if (auto a = o.find("active"); a != o.end() && !a->is_boolean()) return Fail(error, path, "\"active\" must be true or false");
    if (auto l = o.find("layer"); l != o.end() && !l->is_string()) return Fail(error, path, "\"layer\" must be a string");
    if (auto t = o.find("transform"); t != o.end()) {
        if (!t->is_object()) return Fail(error, path, "\"transform\" must be an object");
        if (auto p = t->find("position"); p != t->end() && !IsNumberArray(*p, 3)) return Fail(error, path, "\"position\" needs 3 numbers");
        if (auto r = t->find("rotation"); r != t->end() && !IsNumberArray(*r, 3, 4))
            return Fail(error, path, "\"rotation\" needs 3 or 4 numbers");
        if (auto s = t->find("scale"); s != t->end() && !IsNumberArray(*s, 3)) return Fail(error, path, "\"scale\" needs 3 numbers");
    }
    if (auto cs = o.find("components"); cs != o.end()) {
        if (!cs->is_array()) return Fail(error, path, "\"components\" must be an array");
        for (auto& c : *cs) {
            if (!c.is_object()) return Fail(error, path, "a component must be an object");
            auto type = c.find("type");
            if (type == c.end() || !type->is_string() || type->get<std::string>().empty())
                return Fail(error, path, "a component needs a \"type\" name");
            if (auto f = c.find("fields"); f != c.end() && !f->is_object()) return Fail(error, path, "\"fields\" must be an object");
            if (auto e = c.find("enabled"); e != c.end() && !e->is_boolean()) return Fail(error, path, "\"enabled\" must be true or false");
        }
    }
    if (auto ch = o.find("children"); ch != o.end()) {
        if (!ch->is_array()) return Fail(error, path, "\"children\" must be an array");
        for (auto& child : *ch)
            if (!Validate(child, path, error)) return false;
    }
    return true;
}

// The data is copied into shared, constant storage, so the template stays valid after the caller's
// JSON is gone, and copying the template does not copy the tree again.
std::optional<SceneTemplate> SceneTemplate::FromJson(const json::Value& data, std::string* error) {
    if (!Validate(data, "", error)) return std::nullopt;
    std::string name = data["name"].get<std::string>();
    return SceneTemplate(std::make_shared<const json::Value>(data), std::move(name));
}

std::optional<SceneTemplate> SceneTemplate::FromAsset(const Asset& asset, std::string* error) {
    const json::Value* data = asset.Json();
    if (!data) {
        if (error) *error = fmt::format("Template '{0}' is not valid JSON.", asset.Path());
        return std::nullopt;
    }
    return FromJson(*data, error);
}

// The finished template is stored on the asset itself, so it is shared for as long as the asset
// is. The cast requires that nothing other than a SceneTemplate is stored as derived data on an
// asset used this way. Failures are not stored: a malformed asset is checked again, and reports
// its error again, on each call.
std::shared_ptr<const SceneTemplate> SceneTemplate::Shared(const Asset& asset, std::string* error) {
    if (asset.Derived()) return std::static_pointer_cast<const SceneTemplate>(asset.Derived());
    std::optional<SceneTemplate> made = FromAsset(asset, error);
    if (!made) return nullptr;
    auto shared = std::make_shared<const SceneTemplate>(std::move(*made));
    // Compiled now, with the read, rather than at the first instantiation.
    if (Context* ctx = Context::TryCurrent())
        if (const auto* registry = ctx->Find<ComponentRegistry>()) (void)shared->Prototype(*registry);
    asset.SetDerived(shared);
    return shared;
}

// The prepared copy is available only while Instantiate has its Building guard open, that is,
// while field setters run. A setter that keeps the JSON and calls this later gets a separately
// validated copy instead, with its own prototype to compile.
std::shared_ptr<const SceneTemplate> SceneTemplate::Nested(const json::Value& value, std::string* error) {
    if (const TemplatePrototype* building = TemplatePrototype::Building::Current())
        if (auto prepared = building->NestedAt(value)) return prepared;
    std::optional<SceneTemplate> made = FromJson(value, error);
    return made ? std::make_shared<const SceneTemplate>(std::move(*made)) : nullptr;
}

// Writes the mutable cache although the method is const. Recompiling replaces the cached
// prototype, so the returned reference should be used at once rather than kept across later
// registrations.
const TemplatePrototype& SceneTemplate::Prototype(const ComponentRegistry& registry) const {
    if (!_prototype || !_prototype->Fits(registry)) _prototype = std::make_shared<const TemplatePrototype>(*this, registry);
    return *_prototype;
}

// ---- SceneWorld ----

SceneWorld& SceneWorld::Current() { return Context::Current().Get<SceneWorld>(); }

// The launch scene exists from the start and UnloadScene refuses to remove it. ActiveScene depends
// on this when it dereferences the lookup of that scene without a null check.
SceneWorld::SceneWorld() {
    auto launch = std::make_unique<Scene>();
    launch->name = kLaunchScene;
    _scenes.push_back(std::move(launch));
}

// The flag has to be set before the scenes are cleared: it turns RequestDestroy into a no-op, so
// code running in destructors cannot queue objects that are already being freed. This path calls
// neither RunDestroyHooks nor FlushDestroyed.
SceneWorld::~SceneWorld() {
    _tearingDown = true;
    _scenes.clear();
}

Scene* SceneWorld::FindScene(std::string_view name) const {
    for (auto& s : _scenes)
        if (s->name == name) return s.get();
    return nullptr;
}

// If the active name no longer matches a loaded scene, the launch scene becomes the active one for
// good, not just for this call.
Scene& SceneWorld::ActiveScene() {
    if (Scene* s = FindScene(_activeScene)) return *s;
    _activeScene = kLaunchScene;
    return *FindScene(kLaunchScene);
}

std::vector<std::string> SceneWorld::SceneNames() const {
    std::vector<std::string> out;
    for (auto& s : _scenes) out.push_back(s->name);
    return out;
}

bool SceneWorld::SetActiveScene(std::string_view name) {
    if (!FindScene(name)) return false;
    _activeScene = std::string(name);
    return true;
}

std::unique_ptr<SceneObject> SceneWorld::MakeObject(std::string name) {
    return std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
}

// A new object without a parent becomes a root of the active scene. With a parent it goes wherever
// that parent is, and the active scene plays no part.
SceneObject& SceneWorld::CreateObject(std::string name, SceneObject* parent) {
    if (parent && &parent->World() != this) throw std::logic_error("Parent belongs to another scene world.");
    return Attach(MakeObject(std::move(name)), parent, parent ? nullptr : &ActiveScene());
}

// Hands ownership to the parent's child list or the scene's root list, but leaves activation to
// the caller, so that references can be resolved in between. Only a root records its scene; for a
// child, the scene is found by climbing to its root. The scene must not be null when there is no
// parent.
SceneObject& SceneWorld::Place(std::unique_ptr<SceneObject> object, SceneObject* parent, Scene* scene) {
    SceneObject& ref = *object;
    if (parent) {
        ref._parent = parent;
        ref._localTurned = true;
        ref.MarkWorldDirty();
        parent->_children.push_back(std::move(object));
        _drawables.NoteChildrenChanged(*parent);
    } else {
        ref._scene = scene;
        scene->roots.push_back(std::move(object));
    }
    return ref;
}

// For objects with no outstanding references. Activation comes after placement, because whether an
// object is active in the hierarchy depends on its ancestors.
SceneObject& SceneWorld::Attach(std::unique_ptr<SceneObject> object, SceneObject* parent, Scene* scene) {
    SceneObject& ref = Place(std::move(object), parent, scene);
    ref.RefreshActivation();
    return ref;
}

// Returns a detached tree: nothing is in a scene and activation has not been refreshed. References
// from the whole tree are appended to refs, since their targets may not be built yet. An unknown
// component type is logged and skipped, and the rest of the object is still built.
std::unique_ptr<SceneObject> SceneWorld::Build(const json::Value& data, std::vector<ComponentRegistry::PendingRef>& refs) {
    auto obj = MakeObject(data["name"].get<std::string>());
    json::Read(data, "active", obj->_activeSelf);
    json::Read(data, "layer", obj->_layer);
    if (auto t = data.find("transform"); t != data.end()) {
        if (auto p = t->find("position"); p != t->end()) obj->_localPosition = ToVec3(*p);
        if (auto r = t->find("rotation"); r != t->end()) {
            // Four numbers are a quaternion and are normalised, as written values need not have
            // unit length: [0, 0, 0, 2] becomes [0, 0, 0, 1]. Three numbers are Euler angles.
            obj->_localRotation = r->size() == 4
                ? Quat{(*r)[0].get<float>(), (*r)[1].get<float>(), (*r)[2].get<float>(), (*r)[3].get<float>()}.Normalized()
                : Quat::Euler(ToVec3(*r));
        }
        if (auto s = t->find("scale"); s != t->end()) obj->_localScale = ToVec3(*s);
    }
    if (auto cs = data.find("components"); cs != data.end()) {
        auto& registry = ComponentRegistry::Current();
        for (auto& c : *cs) {
            std::string type = c["type"].get<std::string>();
            auto component = registry.Create(type);
            if (!component) {
                log::Error(fmt::format("Unknown component type '{0}' on '{1}'.", type, obj->_name));
                continue;
            }
            json::Read(c, "enabled", component->_enabled);
            // The owner is set and the component joins the object's list before any field is
            // applied, because setters and the warnings in ApplyFields call Object().
            component->_object = obj.get();
            Component& ref = *component;
            obj->_components.push_back(std::move(component));
            NoteComponent(ref);
            if (auto f = c.find("fields"); f != c.end()) registry.ApplyFields(type, ref, *f, &refs);
        }
    }
    if (auto ch = data.find("children"); ch != data.end()) {
        for (auto& childData : *ch) {
            auto child = Build(childData, refs);
            child->_parent = obj.get();
            child->_localTurned = true;
            child->MarkWorldDirty(); // a field may have read its placement before it had a parent
            obj->_children.push_back(std::move(child));
        }
    }
    return obj;
}

// The name is a parameter because the root of a copy gets its own name, while children take theirs
// from the prototype. The JSON build must be kept in step with this one, or a scene file and a
// template with the same content would give different objects.
std::unique_ptr<SceneObject> SceneWorld::Build(const TemplatePrototype& proto, size_t index, std::string name,
                                               std::vector<TemplatePrototype::PendingRef>& refs) {
    // The same steps in the same order as the build from JSON, from the compiled parts.
    const TemplatePrototype::ObjectPart& part = proto.Objects()[index];
    auto obj = MakeObject(std::move(name));
    // A negative value means that the template did not state the flag, so the object's default
    // stays. The component's enabled flag below works the same way.
    if (part.active >= 0) obj->_activeSelf = part.active != 0;
    if (part.layer) obj->_layer = *part.layer;
    if (part.hasPosition) obj->_localPosition = part.position;
    if (part.hasRotation) obj->_localRotation = part.rotation;
    if (part.hasScale) obj->_localScale = part.scale;
    obj->_components.reserve(part.componentCount);
    for (uint32_t i = 0; i < part.componentCount; ++i) {
        const TemplatePrototype::ComponentPart& cp = proto.ComponentAt(part.firstComponent + i);
        auto component = proto.Create(cp);
        if (!component) {
            log::Error(fmt::format("Unknown component type '{0}' on '{1}'.", *cp.typeName, obj->_name));
            continue;
        }
        if (cp.enabled >= 0) component->_enabled = cp.enabled != 0;
        component->_object = obj.get();
        Component& ref = *component;
        obj->_components.push_back(std::move(component));
        NoteComponent(ref);
        for (uint32_t f = 0; f < cp.fieldCount; ++f) {
            const TemplatePrototype::Field& field = proto.FieldAt(cp.firstField + f);
            if (field.kind == TemplatePrototype::Field::Kind::Reference) {
                // The record points at the compiled component and field parts, so the prototype
                // has to stay alive until Instantiate has applied the list.
                refs.push_back({&ref, &cp, &field});
                continue;
            }
            if (!proto.ApplyField(cp, field, ref))
                log::Warning(
                    fmt::format("Field '{0}' of component '{1}' on '{2}' was not applied.", *field.key, *cp.typeName, ref.Object().Path()));
        }
    }
    obj->_children.reserve(part.childCount);
    // The prototype lists objects parent first, each followed by its whole subtree. The first
    // child is therefore at index + 1, and adding a child's subtreeSize, which counts the child
    // itself, leads to its next sibling. For a root at 0 whose first child has a subtree of 3, the
    // children are at 1 and 4.
    size_t child = index + 1;
    for (uint32_t i = 0; i < part.childCount; ++i) {
        const TemplatePrototype::ObjectPart& childPart = proto.Objects()[child];
        auto built = Build(proto, child, *childPart.name, refs);
        built->_parent = obj.get();
        built->_localTurned = true;
        built->MarkWorldDirty(); // a field may have read its placement before it had a parent
        obj->_children.push_back(std::move(built));
        child += childPart.subtreeSize;
    }
    return obj;
}

// References are applied after placement, so their paths resolve from the copy's final position,
// and before activation, so hooks that run on activation find them set. An empty name gives the
// template's name with "(Clone)" added, such as "Panel(Clone)". A reference that fails to apply
// does not stop the instantiation.
SceneObject& SceneWorld::Instantiate(const SceneTemplate& tmpl, SceneObject* parent, std::string_view name) {
    if (parent && &parent->World() != this) throw std::logic_error("Parent belongs to another scene world.");
    const TemplatePrototype& proto = tmpl.Prototype(ComponentRegistry::Current());
    // One block of the object arena for the copy's objects and components (and what they add as they
    // wake); the references met on the way wait in a list kept between calls.
    arena::Scope scope(proto.ArenaBytes());
    // Moving the kept list out gives a nested Instantiate, for example from a field setter, a list
    // of its own instead of this half-filled one.
    std::vector<TemplatePrototype::PendingRef> refs = std::move(_instantiateRefs);
    refs.clear();
    refs.reserve(proto.ReferenceCount());
    std::string rootName;
    if (name.empty()) {
        // The 7 is the length of "(Clone)", so both appends fit in one allocation.
        rootName.reserve(tmpl.Name().size() + 7);
        rootName.append(tmpl.Name()).append("(Clone)");
    } else {
        rootName.assign(name);
    }
    std::unique_ptr<SceneObject> obj;
    {
        // The guard covers the build alone. It lets SceneTemplate::Nested find prepared row
        // templates while fields are set, and it is gone before hooks run.
        TemplatePrototype::Building building(proto);
        obj = Build(proto, 0, std::move(rootName), refs);
    }
    SceneObject& placed = Place(std::move(obj), parent, parent ? nullptr : &ActiveScene());
    for (auto& ref : refs) proto.ApplyReference(ref);
    refs.clear();
    // Keeps the larger buffer of the two, as a nested call may have returned its own. This happens
    // before activation, so instantiations made by hooks can use the storage too.
    if (refs.capacity() > _instantiateRefs.capacity()) _instantiateRefs = std::move(refs);
    placed.RefreshActivation();
    return placed;
}

void SceneWorld::ResolveReferences(const std::vector<ComponentRegistry::PendingRef>& refs) {
    auto& registry = ComponentRegistry::Current();
    for (auto& ref : refs) registry.ApplyReference(ref);
}

// All checks come before the first object is built, so a failed load leaves the world unchanged. A
// missing "objects" key gives an empty scene. The active scene is not changed by loading.
bool SceneWorld::LoadScene(const std::string& name, const json::Value& data, std::string* error) {
    if (name.empty()) {
        if (error) *error = "Scene name is invalid.";
        return false;
    }
    if (HasScene(name)) {
        if (error) *error = fmt::format("Scene '{0}' is already loaded.", name);
        return false;
    }
    if (!data.is_object()) {
        if (error) *error = fmt::format("Scene '{0}' must be a JSON object.", name);
        return false;
    }
    const json::Value empty = json::Value::array();
    auto objects = data.find("objects");
    const json::Value& list = objects == data.end() ? empty : *objects;
    if (!list.is_array()) {
        if (error) *error = fmt::format("Scene '{0}': \"objects\" must be an array.", name);
        return false;
    }
    for (auto& o : list)
        if (!SceneTemplate::Validate(o, name, error)) return false;

    // Each phase runs over all roots before the next begins. Every root is in place when
    // references are resolved, so one root can refer to another regardless of their order in the
    // file, and no root is activated until all references have been tried.
    std::vector<ComponentRegistry::PendingRef> refs;
    std::vector<std::unique_ptr<SceneObject>> built;
    for (auto& o : list) built.push_back(Build(o, refs));
    auto scene = std::make_unique<Scene>();
    scene->name = name;
    Scene* raw = scene.get();
    _scenes.push_back(std::move(scene));
    // Handles are needed because activating one root may run hooks that destroy a later one; that
    // root is then skipped.
    std::vector<ObjectHandle<SceneObject>> placed;
    placed.reserve(built.size());
    for (auto& root : built) placed.emplace_back(Place(std::move(root), nullptr, raw));
    ResolveReferences(refs);
    for (auto& h : placed)
        if (SceneObject* root = h.Get()) root->RefreshActivation();
    return true;
}

// The launch scene and the DontDestroyOnLoad scene cannot be unloaded. The result is true even if
// a hook has already removed the scene by the time of the final lookup.
bool SceneWorld::UnloadScene(std::string_view name) {
    if (name == kLaunchScene || name == kDontDestroyOnLoad) return false;
    Scene* scene = FindScene(name);
    if (!scene) return false;
    // Switching before the hooks run means that parentless objects they create go to the launch
    // scene rather than into the one about to be erased.
    if (_activeScene == name) _activeScene = kLaunchScene;
    // Hooks run for every root while the scene is still whole, and the objects are freed only when
    // the scene is erased. The handles cover roots that an earlier root's hooks destroy.
    std::vector<ObjectHandle<SceneObject>> roots;
    for (auto& r : scene->roots) roots.emplace_back(r.get());
    for (auto& h : roots)
        if (SceneObject* r = h.Get()) RunDestroyHooks(*r);
    // Hooks may have loaded or unloaded scenes; find this one again.
    auto it = std::find_if(_scenes.begin(), _scenes.end(), [&](auto& s) { return s->name == name; });
    if (it != _scenes.end()) _scenes.erase(it);
    return true;
}

std::vector<SceneObject*> SceneWorld::Roots(std::string_view sceneName) const {
    std::vector<SceneObject*> out;
    if (Scene* s = FindScene(sceneName))
        for (auto& r : s->roots) out.push_back(r.get());
    return out;
}

std::vector<SceneObject*> SceneWorld::AllRoots() const {
    std::vector<SceneObject*> out;
    for (auto& s : _scenes)
        for (auto& r : s->roots) out.push_back(r.get());
    return out;
}

// Moves the entire tree that contains the object, not the object alone. The target scene is
// created on first use. Activation is not refreshed, so the move sends no enable or disable hooks.
void SceneWorld::DontDestroyOnLoad(SceneObject& object) {
    SceneObject& root = object.Root();
    if (!root._scene || root._scene->name == kDontDestroyOnLoad) return;
    Scene* target = FindScene(kDontDestroyOnLoad);
    if (!target) {
        auto s = std::make_unique<Scene>();
        s->name = kDontDestroyOnLoad;
        target = s.get();
        _scenes.push_back(std::move(s));
    }
    auto& list = root._scene->roots;
    // The result is used without an end check: a root whose _scene is set must be in that scene's
    // root list, which Place and this method maintain together.
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &root; });
    auto owned = std::move(*it);
    list.erase(it);
    root._scene = target;
    target->roots.push_back(std::move(owned));
    _drawables.NoteReordered(root);
}

namespace {

// Searches depth first, parent before children. An object being destroyed hides its whole subtree,
// and so does an inactive one unless includeInactive is set.
SceneObject* FindByName(SceneObject& o, std::string_view name, bool includeInactive) {
    if (o.IsDestroying() || (!includeInactive && !o.ActiveInHierarchy())) return nullptr;
    if (o.Name() == name) return &o;
    for (size_t i = 0; i < o.ChildCount(); ++i)
        if (SceneObject* found = FindByName(*o.Child(i), name, includeInactive)) return found;
    return nullptr;
}

} // namespace

// Leading slashes are dropped, so "/Panel" is the same as "Panel". In "UI/Panel/Title" the first
// part must be the name of a root, and the rest is looked up below it. Several roots may share a
// name, so each match is tried until one gives a usable object.
SceneObject* SceneWorld::Find(std::string_view pathOrName, bool includeInactive) const {
    auto usable = [&](SceneObject* o) { return o && !o->IsDestroying() && (includeInactive || o->ActiveInHierarchy()); };
    while (!pathOrName.empty() && pathOrName.front() == '/') pathOrName.remove_prefix(1);
    if (pathOrName.empty()) return nullptr;
    size_t slash = pathOrName.find('/');
    if (slash != std::string_view::npos) {
        std::string_view rootName = pathOrName.substr(0, slash);
        for (SceneObject* root : AllRoots()) {
            if (root->Name() != rootName) continue;
            SceneObject* found = root->Find(pathOrName.substr(slash + 1));
            if (usable(found)) return found;
        }
        return nullptr;
    }
    // Roots of all scenes are checked before any descendants, so a root called "Panel" in the last
    // scene wins over a nested "Panel" in the first.
    for (SceneObject* root : AllRoots())
        if (usable(root) && root->Name() == pathOrName) return root;
    for (SceneObject* root : AllRoots())
        if (SceneObject* found = FindByName(*root, pathOrName, includeInactive)) return found;
    return nullptr;
}

// Every pending Start runs before the first Update, so a component started in this call is
// normally also updated in it, after the others have started. An exception from one component is
// logged and the walk continues.
void SceneWorld::Update(float elapseSeconds, float realElapseSeconds) {
    // Walks the flat update list by index. It holds the components that are active and enabled (their
    // OnEnable delivered) and update or have not started: one enabled by a hook joins behind the end and
    // waits for the next frame; one disabled or gone leaves a hole. A nested Update (from a hook) walks
    // it as well; only the outer one compacts it.
    const bool outer = !_updating;
    _updating = true;
    // A destructor does the clean-up so that the flag is cleared and the list compacted even when
    // an exception not caught here leaves the method.
    struct Reset {
        SceneWorld& world;
        bool outer;
        ~Reset() {
            if (!outer) return;
            world._updating = false;
            world.CompactUpdatables();
        }
    } reset{*this, outer};
    const size_t count = _updatables.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = _updatables[i];
        if (!c || c->_started || c->_destroying || c->Object().IsDestroying()) continue;
        // Set before the call, so a nested Update does not start the component again and a Start
        // that throws is not retried next frame.
        c->_started = true;
        InvokeHook(*c, "Start", &Component::Start);
    }
    for (size_t i = 0; i < count; ++i) {
        Component* c = _updatables[i];
        // Components that already have _noUpdate are skipped, so the check after the call finds
        // those that gained it meanwhile. Counting them as holes matters because compaction does
        // nothing while the count is zero.
        if (!c || !c->_started || c->_noUpdate || c->_destroying || c->Object().IsDestroying()) continue;
        try {
            c->Update(elapseSeconds, realElapseSeconds);
        } catch (const std::exception& e) {
            log::Error(fmt::format("Update of a component on '{0}' failed: {1}", c->Object().Path(), e.what()));
        }
        // (The component may be gone by now: its slot then holds null.)
        if (_updatables[i] == c && c->_noUpdate) ++_updatableHoles; // leaves at the next compaction
    }
}

void SceneWorld::NoteComponent(Component& component) {
    if (auto* canvas = dynamic_cast<Canvas*>(&component)) _canvases.emplace_back(canvas);
}

// A component with _noUpdate set still joins if it has not started, since this list is also what
// delivers Start. A slot of 0 or more means it is already listed.
void SceneWorld::NoteUpdatable(Component& component) {
    if (component._updateSlot >= 0 || (component._started && component._noUpdate)) return;
    component._updateSlot = static_cast<int32_t>(_updatables.size());
    _updatables.push_back(&component);
}

// The slot is emptied rather than erased, because Update may be walking the list and erasing would
// shift the entries behind it. For an unlisted component the slot -1 becomes a huge size_t, fails
// the range check and nothing is changed.
void SceneWorld::ForgetUpdatable(Component& component) {
    const auto slot = static_cast<size_t>(component._updateSlot);
    if (slot < _updatables.size() && _updatables[slot] == &component) {
        _updatables[slot] = nullptr;
        ++_updatableHoles;
    }
    component._updateSlot = -1;
}

// Slides the remaining entries forward in order and renumbers their slots: [A, null, C] becomes
// [A, C] with slots 0 and 1. It must not run during a walk, so only the outermost Update calls it.
// The hole count merely tells whether there is work; the new size comes from the entries kept.
void SceneWorld::CompactUpdatables() {
    if (_updatableHoles == 0) return;
    size_t kept = 0;
    for (Component* c : _updatables) {
        if (!c) continue;
        if (c->_started && c->_noUpdate) {
            c->_updateSlot = -1;
            continue;
        }
        c->_updateSlot = static_cast<int32_t>(kept);
        _updatables[kept++] = c;
    }
    _updatables.resize(kept);
    _updatableHoles = 0;
}

// Returns a member buffer that the next call overwrites, so callers should not keep the reference.
// Canvases being destroyed or not yet placed in a scene are left out.
const std::vector<Canvas*>& SceneWorld::CanvasesInTreeOrder() {
    std::erase_if(_canvases, [](const ObjectHandle<Canvas>& h) { return !h.Get(); });
    // Each canvas keyed by its place: scene index, root index, then the child index at each level. The
    // keys live in one reused buffer, so a frame's ordering allocates nothing once it has warmed up.
    _canvasKeys.clear();
    _canvasKeyed.clear();
    for (auto& h : _canvases) {
        Canvas* c = h.Get();
        if (c->IsDestroying()) continue;
        const size_t begin = _canvasKeys.size();
        const SceneObject* o = &c->Object();
        for (; o->_parent; o = o->_parent) {
            const auto& siblings = o->_parent->_children;
            size_t i = 0;
            while (i < siblings.size() && siblings[i].get() != o) ++i;
            _canvasKeys.push_back(i);
        }
        size_t scene = 0;
        while (o->_scene && scene < _scenes.size() && _scenes[scene].get() != o->_scene) ++scene;
        size_t r = 0;
        if (o->_scene && scene < _scenes.size()) {
            const auto& roots = o->_scene->roots;
            while (r < roots.size() && roots[r].get() != o) ++r;
        }
        // A canvas is noted while its object is still being built, so it can be met here before it
        // has a scene. The resize removes the part of its key already written.
        if (!o->_scene || scene == _scenes.size() || r == o->_scene->roots.size()) { // not in a loaded scene
            _canvasKeys.resize(begin);
            continue;
        }
        _canvasKeys.push_back(r);
        _canvasKeys.push_back(scene);
        // The climb collects indices from the bottom up. A canvas on child 2 of root 1 in scene 0
        // pushes 2, 1, 0, which reversed gives 0, 1, 2. A canvas on that root has the key 0, 1, a
        // prefix of it, and so sorts first.
        std::reverse(_canvasKeys.begin() + static_cast<std::ptrdiff_t>(begin), _canvasKeys.end());
        // Keys are kept as offsets because the buffer may be reallocated while later keys are
        // added.
        _canvasKeyed.push_back({begin, _canvasKeys.size(), c});
    }
    // Insertion sort: the list is short and mostly in order already, and it needs no buffer.
    auto before = [this](const CanvasKey& a, const CanvasKey& b) {
        return std::lexicographical_compare(
            _canvasKeys.begin() + static_cast<std::ptrdiff_t>(a.begin), _canvasKeys.begin() + static_cast<std::ptrdiff_t>(a.end),
            _canvasKeys.begin() + static_cast<std::ptrdiff_t>(b.begin), _canvasKeys.begin() + static_cast<std::ptrdiff_t>(b.end));
    };
    // Only strictly smaller keys move forward, so canvases on the same object, whose keys are
    // equal, keep the order in which they were noted.
    for (size_t i = 1; i < _canvasKeyed.size(); ++i)
        for (size_t j = i; j > 0 && before(_canvasKeyed[j], _canvasKeyed[j - 1]); --j) std::swap(_canvasKeyed[j], _canvasKeyed[j - 1]);
    _canvasOrder.clear();
    for (auto& k : _canvasKeyed) _canvasOrder.push_back(k.canvas);
    return _canvasOrder;
}

// The whole subtree is marked at once, so name searches and Update pass over it from now on, but
// only the top object is queued. A child queued earlier by itself does no harm: after it is freed,
// its handle is empty.
void SceneWorld::RequestDestroy(SceneObject& object) {
    if (object._destroying || _tearingDown) return;
    auto mark = [](auto& self, SceneObject& o) -> void {
        o._destroying = true;
        for (auto& c : o._children) self(self, *c);
    };
    mark(mark, object);
    _pendingObjects.emplace_back(&object);
}

// Drawing ends at once, while OnDisable, OnDestroy and the removal from the object wait for
// FlushDestroyed.
void SceneWorld::RequestDestroy(Component& component) {
    if (component._destroying || _tearingDown) return;
    component._destroying = true;
    if (component._drawSlot >= 0) _drawables.Leave(component);
    _pendingComponents.emplace_back(&component);
}

// Disables all of the object's components before destroying any, and finishes the object before
// its children. OnDisable goes only to components that had OnEnable delivered, and OnDestroy only
// to those that were awoken. The flags are cleared before each hook, so a nested destroy does not
// send the same hook twice.
void SceneWorld::RunDestroyHooks(SceneObject& object) {
    // The components and children to visit wait on stacks kept between calls; a nested call (a child,
    // or a hook destroying at once) works above this call's part and takes its own part off again.
    ObjectHandle<SceneObject> self(object);
    // With two components this call uses entries 0 and 1; a nested call for an object with three
    // uses 2 to 4 and shrinks the stack back to 2. Entries are read by index because nested calls
    // may reallocate the storage.
    const size_t base = _destroyComponents.size();
    for (auto& c : object._components) _destroyComponents.emplace_back(c.get());
    const size_t end = _destroyComponents.size();
    for (size_t i = base; i < end; ++i) {
        Component* c = _destroyComponents[i].Get();
        if (c && c->_enableDelivered) {
            c->SetEnableDelivered(false);
            InvokeHook(*c, "OnDisable", &Component::OnDisable);
        }
    }
    for (size_t i = base; i < end; ++i) {
        Component* c = _destroyComponents[i].Get();
        if (c && c->_awoken) {
            c->_awoken = false; // OnDestroy runs once
            InvokeHook(*c, "OnDestroy", &Component::OnDestroy);
        }
    }
    _destroyComponents.resize(base);
    // A hook may have destroyed the object itself, and its child list must not be read then.
    if (!self) return;
    const size_t childBase = _destroyChildren.size();
    for (auto& c : object._children) _destroyChildren.emplace_back(c.get());
    const size_t childEnd = _destroyChildren.size();
    for (size_t i = childBase; i < childEnd; ++i)
        if (SceneObject* child = _destroyChildren[i].Get()) RunDestroyHooks(*child);
    _destroyChildren.resize(childBase);
}

// Hooks run while the object is still in the tree. It is then looked up again, since a hook may
// already have freed it.
void SceneWorld::DestroyNow(SceneObject& object) {
    ObjectHandle<SceneObject> handle(object);
    RunDestroyHooks(object);
    SceneObject* o = handle.Get();
    if (!o) return;
    auto& list = o->OwnerList();
    auto it = std::find_if(list.begin(), list.end(), [o](auto& p) { return p.get() == o; });
    if (it == list.end()) return;
    if (o->_parent) _drawables.NoteChildrenChanged(*o->_parent);
    // Taking the object out before erasing its entry means that its destructor runs when the
    // owner's list is already consistent.
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list.erase(it);
    owned.reset();
}

void SceneWorld::FlushDestroyed() {
    // Hooks may ask for more destroys; keep going until nothing is pending.
    while (!_pendingObjects.empty() || !_pendingComponents.empty()) {
        // The batch is moved out so that requests made by hooks collect in the emptied member
        // list, not in the one being walked, and are handled in the next round.
        auto components = std::move(_pendingComponents);
        _pendingComponents.clear();
        for (auto& h : components) {
            Component* c = h.Get();
            if (!c) continue;
            if (c->_enableDelivered) {
                c->SetEnableDelivered(false);
                InvokeHook(*c, "OnDisable", &Component::OnDisable);
            }
            if (c->_awoken) {
                c->_awoken = false;
                InvokeHook(*c, "OnDestroy", &Component::OnDestroy);
            }
            // The hooks may have removed the component already, so the handle is tested before its
            // owner is reached through the pointer.
            if (!h) continue;
            auto& list = c->_object->_components;
            auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
            if (it != list.end()) {
                std::unique_ptr<Component> owned = std::move(*it);
                list.erase(it);
            }
        }
        components.clear();
        if (_pendingComponents.empty()) _pendingComponents.swap(components);
        auto objects = std::move(_pendingObjects);
        _pendingObjects.clear();
        for (auto& h : objects)
            if (SceneObject* o = h.Get()) DestroyNow(*o);
        // The list's storage serves the next frame's destroys when nothing new is pending.
        objects.clear();
        if (_pendingObjects.empty()) _pendingObjects.swap(objects);
    }
}

} // namespace terminus
