#pragma once
// Component types by type name, so that scenes and templates can author components in data: a factory
// per name and a field setter that applies JSON fields to a new component. Held by the context.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/json/Json.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    // Applies one field; false when the field is unknown or its value unusable.
    using FieldSetter = std::function<bool(Component&, const std::string& field, const json::Value& value)>;

    // The registry of the current context; the engine's own component types are registered in it.
    static ComponentRegistry& Current();
    ComponentRegistry();

    // Registers (or replaces) a type; without a setter, fields go to Component::SetField.
    void Register(std::string typeName, Factory factory, FieldSetter setter = {});
    template <class T> void Register(std::string typeName, FieldSetter setter = {}) {
        static_assert(std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>);
        Register(std::move(typeName), [] { return std::unique_ptr<Component>(std::make_unique<T>()); }, std::move(setter));
    }
    bool Has(std::string_view typeName) const;
    // A new component of the type, or nullptr when the name is unknown.
    std::unique_ptr<Component> Create(std::string_view typeName) const;
    // Applies every member of `fields` (a JSON object) to the component. Fields that are refused are
    // logged as warnings naming the type and the object; returns the number applied.
    int ApplyFields(std::string_view typeName, Component& component, const json::Value& fields) const;

private:
    struct Entry {
        Factory factory;
        FieldSetter setter;
    };
    std::map<std::string, Entry, std::less<>> _types;
};

} // namespace terminus
