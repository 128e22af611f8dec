#pragma once
// Component types by type name, so that scenes and templates can author components in data: a factory
// per name, and setters that apply JSON fields to a new component. Held by the context.
//
// A field's value is plain JSON, or a reference to another object by a path relative to the
// component's own object: {"ref": "../Door/Handle"} ("." this object, ".." its parent, names go down;
// a leading "/" starts at the scene roots). References are resolved once the whole tree is placed,
// before any hook runs, so they may point anywhere inside the same template or scene.
//
//   registry.Register<Door>("Door")
//       .Field("speed", &Door::speed)                      // int, float, double, bool, string, Vec3
//       .Field("label", [](Door& d, const json::Value& v) { ... return true; })
//       .Ref("handle", &Door::handle);                     // ObjectHandle<SceneObject> or <SomeComponent>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json/Json.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

namespace detail {

template <class M> bool ReadFieldValue(const json::Value& v, M& out) {
    if constexpr (std::is_same_v<M, bool>) {
        if (!v.is_boolean()) return false;
        out = v.get<bool>();
    } else if constexpr (std::is_enum_v<M>) {
        if (!v.is_number_integer()) return false;
        out = static_cast<M>(v.get<std::underlying_type_t<M>>());
    } else if constexpr (std::is_integral_v<M>) {
        if (!v.is_number_integer()) return false;
        out = v.get<M>();
    } else if constexpr (std::is_floating_point_v<M>) {
        if (!v.is_number()) return false;
        out = v.get<M>();
    } else if constexpr (std::is_same_v<M, std::string>) {
        if (!v.is_string()) return false;
        out = v.get<std::string>();
    } else if constexpr (std::is_same_v<M, Vec3>) {
        if (!v.is_array() || v.size() != 3) return false;
        for (auto& e : v)
            if (!e.is_number()) return false;
        out = Vec3{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    } else {
        static_assert(sizeof(M) == 0, "unsupported field type; bind it with a setter function");
    }
    return true;
}

} // namespace detail

// True when a field value is a reference {"ref": "path"}; *path receives the path.
bool IsReferenceValue(const json::Value& value, std::string* path = nullptr);

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    // Applies one field; false when the field is unknown or its value unusable.
    using FieldSetter = std::function<bool(Component&, const std::string& field, const json::Value& value)>;
    // Applies one reference (target is never null); false when the field is unknown or the target unusable.
    using RefSetter = std::function<bool(Component&, const std::string& field, SceneObject& target)>;

    // Named bindings of one type, filled through the object Register returns.
    template <class T> class Binder {
    public:
        Binder& Field(const std::string& name, std::function<bool(T&, const json::Value&)> set) {
            _fields[name] = [set = std::move(set)](Component& c, const json::Value& v) { return set(static_cast<T&>(c), v); };
            ++_generation;
            return *this;
        }
        template <class M> Binder& Field(const std::string& name, M T::*member) {
            return Field(name, [member](T& t, const json::Value& v) { return detail::ReadFieldValue(v, t.*member); });
        }
        Binder& Ref(const std::string& name, std::function<bool(T&, SceneObject&)> set) {
            _refs[name] = [set = std::move(set)](Component& c, SceneObject& target) { return set(static_cast<T&>(c), target); };
            ++_generation;
            return *this;
        }
        // A handle to the target object, or to the target's component of type C.
        template <class C> Binder& Ref(const std::string& name, ObjectHandle<C> T::*member) {
            return Ref(name, [member](T& t, SceneObject& target) {
                if constexpr (std::is_same_v<C, SceneObject>) {
                    t.*member = ObjectHandle<SceneObject>(target);
                    return true;
                } else {
                    C* c = target.GetComponent<C>();
                    if (!c) return false;
                    t.*member = ObjectHandle<C>(c);
                    return true;
                }
            });
        }

    private:
        friend class ComponentRegistry;
        Binder(std::map<std::string, std::function<bool(Component&, const json::Value&)>, std::less<>>& fields,
               std::map<std::string, std::function<bool(Component&, SceneObject&)>, std::less<>>& refs, uint64_t& generation)
            : _fields(fields), _refs(refs), _generation(generation) {}
        std::map<std::string, std::function<bool(Component&, const json::Value&)>, std::less<>>& _fields;
        std::map<std::string, std::function<bool(Component&, SceneObject&)>, std::less<>>& _refs;
        uint64_t& _generation;
    };

    // The registry of the current context; the engine's own component types are registered in it.
    static ComponentRegistry& Current();
    ComponentRegistry();

    // Registers (or replaces) a type. Fields without a named binding go to `setter`, else to
    // Component::SetField; references likewise to Component::SetReference.
    void Register(std::string typeName, Factory factory, FieldSetter setter = {}, RefSetter refSetter = {});
    template <class T> Binder<T> Register(std::string typeName, FieldSetter setter = {}, RefSetter refSetter = {}) {
        static_assert(std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>);
        static_assert(alignof(T) <= arena::kAlign, "components are allocated with the object arena's alignment");
        std::string key = typeName;
        Register(
            std::move(typeName), [] { return std::unique_ptr<Component>(std::make_unique<T>()); }, std::move(setter), std::move(refSetter));
        Entry& e = _types.find(key)->second;
        e.size = sizeof(T);
        return Binder<T>(e.fields, e.refs, _generation);
    }
    bool Has(std::string_view typeName) const;
    // A new component of the type, or nullptr when the name is unknown.
    std::unique_ptr<Component> Create(std::string_view typeName) const;

    struct PendingRef {
        ObjectHandle<Component> component;
        std::string typeName;
        std::string field;
        std::string path;
    };
    // Applies every member of `fields` (a JSON object) to the component. References go to `deferred`
    // when given, else they are resolved at once from the component's object. Fields that are refused
    // are logged as warnings naming the type and the object; returns the number applied.
    int ApplyFields(std::string_view typeName, Component& component, const json::Value& fields,
                    std::vector<PendingRef>* deferred = nullptr) const;
    // Resolves and applies one reference; false (warning logged) when the path finds nothing or the
    // field refuses the target.
    bool ApplyReference(const PendingRef& ref) const;
    // Counts every change of the registrations (prototypes compiled against an older count are stale).
    uint64_t Generation() const { return _generation; }

private:
    friend class TemplatePrototype;
    struct Entry {
        Factory factory;
        FieldSetter setter;
        RefSetter refSetter;
        std::map<std::string, std::function<bool(Component&, const json::Value&)>, std::less<>> fields;
        std::map<std::string, std::function<bool(Component&, SceneObject&)>, std::less<>> refs;
        size_t size = 0; // bytes of one component, when known
    };
    bool ApplyReference(Component& component, const Entry* entry, std::string_view typeName, const std::string& field,
                        std::string_view path) const;
    std::map<std::string, Entry, std::less<>> _types;
    uint64_t _generation = 0;
};

} // namespace terminus
