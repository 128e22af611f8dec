/*
 * Walks a template's JSON once and flattens it into arrays of objects, components and fields
 * linked by index ranges, so that a copy can be made without searching the JSON again. The
 * constructor runs the recursive walk and then sizes the arena from its result; ApplyField and
 * ApplyReference later use the setters and type entries picked during the walk. The arrays point
 * into the template's JSON and the registry's type table, so both must stay alive and in place
 * while the prototype is used. A thread-local pointer tells code running during a build which
 * prototype is being copied.
 */
#include "platform/scene/TemplatePrototype.h"

#include "platform/scene/ObjectArena.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/SceneTemplate.h"

namespace terminus {

namespace {

// A liveness token's shared block (see Tracked), over-estimated.
constexpr size_t kTokenBytes = 32;
// Bytes of a component whose registration did not tell its size.
constexpr size_t kUnknownComponentBytes = 256;

// The innermost prototype being built on this thread, null outside a build.
thread_local const TemplatePrototype* t_building = nullptr;

Vec3 ToVec3(const json::Value& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }

} // namespace

TemplatePrototype::TemplatePrototype(const SceneTemplate& tmpl, const ComponentRegistry& registry)
    : _registry(&registry), _generation(registry.Generation()) {
    Compile(tmpl, tmpl.Data());
    // The sum is padded at the end: 8000 bytes of slots give 8000 + 1000 + 2048 = 11048.
    size_t bytes = 0;
    for (const ObjectPart& o : _objects) {
        // An object costs one slot for itself, one for its token, and one for each non-empty
        // pointer array, sized here for exactly the counts in the template.
        bytes += arena::SlotBytes(sizeof(SceneObject)) + arena::SlotBytes(kTokenBytes);
        if (o.componentCount) bytes += arena::SlotBytes(o.componentCount * sizeof(std::unique_ptr<Component>));
        if (o.childCount) bytes += arena::SlotBytes(o.childCount * sizeof(std::unique_ptr<SceneObject>));
    }
    // Unknown types add nothing, because Create returns null for them.
    for (const ComponentPart& c : _components)
        if (c.entry) bytes += arena::SlotBytes(c.entry->size ? c.entry->size : kUnknownComponentBytes) + arena::SlotBytes(kTokenBytes);
    // Components often add a few objects and components as they wake (a popup its dim, groups).
    _arenaBytes = bytes + bytes / 8 + 2048;
}

// Appends the object, then its components and fields, then recurses into its children. A parent
// therefore sits directly before its whole subtree.
void TemplatePrototype::Compile(const SceneTemplate& tmpl, const json::Value& data) {
    // The data was validated (SceneTemplate::Validate): only the shapes it allows are met here.
    const size_t index = _objects.size();
    _objects.emplace_back();
    {
        // This reference lives only in this block: compiling the children grows _objects and may
        // move its elements. The counts are written through the index afterwards.
        ObjectPart& o = _objects.back();
        o = ObjectPart{};
        o.name = &data.find("name")->get_ref<const std::string&>();
        o.active = -1;
        o.rotation = Quat{};
        o.scale = Vec3::One();
        if (auto a = data.find("active"); a != data.end()) o.active = a->get<bool>() ? 1 : 0;
        if (auto l = data.find("layer"); l != data.end()) o.layer = &l->get_ref<const std::string&>();
        if (auto t = data.find("transform"); t != data.end()) {
            if (auto p = t->find("position"); p != t->end()) {
                o.hasPosition = true;
                o.position = ToVec3(*p);
            }
            if (auto r = t->find("rotation"); r != t->end()) {
                o.hasRotation = true;
                // Four numbers are a quaternion, normalized here; otherwise the value is read as
                // three Euler angles.
                o.rotation = r->size() == 4
                    ? Quat{(*r)[0].get<float>(), (*r)[1].get<float>(), (*r)[2].get<float>(), (*r)[3].get<float>()}.Normalized()
                    : Quat::Euler(ToVec3(*r));
            }
            if (auto s = t->find("scale"); s != t->end()) {
                o.hasScale = true;
                o.scale = ToVec3(*s);
            }
        }
        // Taken before the object's own components are added, and the children follow only after
        // them, so the range firstComponent, componentCount is contiguous.
        o.firstComponent = static_cast<uint32_t>(_components.size());
    }
    uint32_t componentCount = 0;
    if (auto cs = data.find("components"); cs != data.end()) {
        for (auto& c : *cs) {
            ComponentPart part{};
            part.typeName = &c.find("type")->get_ref<const std::string&>();
            auto it = _registry->_types.find(*part.typeName);
            part.entry = it == _registry->_types.end() ? nullptr : &it->second;
            part.enabled = -1;
            if (auto e = c.find("enabled"); e != c.end()) part.enabled = e->get<bool>() ? 1 : 0;
            part.firstField = static_cast<uint32_t>(_fields.size());
            if (auto fs = c.find("fields"); fs != c.end()) {
                for (auto f = fs->begin(); f != fs->end(); ++f) {
                    // Virtual is the fallback: unless a reference or a registered setter is found
                    // below, the component's own SetField gets the value.
                    Field field{Field::Kind::Virtual, &f.key(), &f.value(), nullptr};
                    const json::Value& v = f.value();
                    // Only an object whose single key is "ref" with a string value is a reference:
                    // {"ref": "a/b"} is one, {"ref": "a/b", "x": 1} is a plain value.
                    if (v.is_object() && v.size() == 1 && v.begin().key() == "ref" && v.begin()->is_string()) {
                        field.kind = Field::Kind::Reference;
                        field.value = &*v.begin();
                        ++_referenceCount;
                    } else if (part.entry) {
                        // A setter registered for this very field wins over the type's generic
                        // setter.
                        if (auto named = part.entry->fields.find(f.key()); named != part.entry->fields.end()) {
                            field.kind = Field::Kind::Named;
                            field.named = &named->second;
                        } else if (part.entry->setter) {
                            field.kind = Field::Kind::Generic;
                        }
                    }
                    // A template written in a field (a row template) is prepared here, sharing this data.
                    if (field.kind != Field::Kind::Reference && v.is_object() && SceneTemplate::Validate(v, "", nullptr)) {
                        // The aliasing shared_ptr points at the nested value but shares ownership
                        // of the whole document, so the nested template keeps its data alive by
                        // itself.
                        auto nested = std::shared_ptr<const SceneTemplate>(
                            new SceneTemplate(std::shared_ptr<const json::Value>(tmpl._data, &v), v.find("name")->get<std::string>()));
                        // Compiling the nested template prepares the templates inside it in the
                        // same way.
                        nested->_prototype = std::make_shared<const TemplatePrototype>(*nested, *_registry);
                        _nested.emplace_back(&v, std::move(nested));
                    }
                    _fields.push_back(field);
                }
            }
            part.fieldCount = static_cast<uint32_t>(_fields.size()) - part.firstField;
            _components.push_back(part);
            ++componentCount;
        }
    }
    _objects[index].componentCount = componentCount;
    uint32_t childCount = 0;
    if (auto ch = data.find("children"); ch != data.end()) {
        for (auto& child : *ch) {
            Compile(tmpl, child);
            ++childCount;
        }
    }
    _objects[index].childCount = childCount;
    // Counts the object itself: a root at index 0 with two leaf children gets 3. Index plus
    // subtreeSize is where the next sibling starts.
    _objects[index].subtreeSize = static_cast<uint32_t>(_objects.size() - index);
}

bool TemplatePrototype::ApplyField(const ComponentPart& part, const Field& field, Component& component) const {
    switch (field.kind) {
    case Field::Kind::Named: return (*field.named)(component, *field.value);
    case Field::Kind::Generic: return part.entry->setter(component, *field.key, *field.value);
    case Field::Kind::Virtual:
    case Field::Kind::Reference: break;
    }
    return component.SetField(*field.key, *field.value);
}

bool TemplatePrototype::ApplyReference(const PendingRef& ref) const {
    return _registry->ApplyReference(*ref.component, ref.part->entry, *ref.part->typeName, *ref.field->key,
                                     ref.field->value->get_ref<const std::string&>());
}

// Matches by address, not by content, so an equal copy of the value finds nothing.
std::shared_ptr<const SceneTemplate> TemplatePrototype::NestedAt(const json::Value& value) const {
    for (auto& [at, tmpl] : _nested)
        if (at == &value) return tmpl;
    return nullptr;
}

// Remembers the outer build, so a build started inside another one hands back to it when it ends.
// Guards must end in reverse order of their creation, as scoped variables do.
TemplatePrototype::Building::Building(const TemplatePrototype& prototype) : _previous(t_building) { t_building = &prototype; }

TemplatePrototype::Building::~Building() { t_building = _previous; }

const TemplatePrototype* TemplatePrototype::Building::Current() { return t_building; }

} // namespace terminus
