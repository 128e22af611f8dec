#pragma once
// Templates (prefabs): a scene-object tree in its JSON form, validated once and instantiated any number
// of times through SceneWorld::Instantiate. The form of one object:
//   {"name": "Panel", "active": true, "layer": "UI",
//    "transform": {"position": [x, y, z], "rotation": [x, y, z] (Euler degrees) or [x, y, z, w],
//                  "scale": [x, y, z]},
//    "components": [{"type": "Canvas", "enabled": true, "fields": {"sortingOrder": 3}}],
//    "children": [ ...objects... ]}
// Only "name" is required.
//
// A template is compiled once into a prototype (TemplatePrototype.h): the objects in a flat list with
// their component types, field setters and references looked up, which instantiation copies from.
// Copies of a template share its (immutable) data and prototype.
#include <memory>
#include <optional>
#include <string>

#include "platform/json/Json.h"

namespace terminus {

class Asset;
class ComponentRegistry;
class TemplatePrototype;

class SceneTemplate {
public:
    // Checks the tree's shape; nullopt with a message naming the faulty object's path when malformed.
    static std::optional<SceneTemplate> FromJson(const json::Value& data, std::string* error = nullptr);
    static std::optional<SceneTemplate> FromAsset(const Asset& asset, std::string* error = nullptr);
    // The asset's template, validated, copied and compiled once and then shared by every caller (the
    // asset database serves an unchanged file as the same asset). Null with *error when malformed.
    static std::shared_ptr<const SceneTemplate> Shared(const Asset& asset, std::string* error = nullptr);
    // A template written as a field value inside another (a list's row template). While that template
    // is being instantiated this is the copy prepared with its prototype, shared by every instance;
    // otherwise the value is validated and copied. Null with *error when malformed.
    static std::shared_ptr<const SceneTemplate> Nested(const json::Value& value, std::string* error = nullptr);
    // Checks one object tree (shared with scene files).
    static bool Validate(const json::Value& object, const std::string& path, std::string* error);

    const std::string& Name() const { return _name; }
    const json::Value& Data() const { return *_data; }
    // The prototype for a registry, compiled on first use and again after the registry changed.
    const TemplatePrototype& Prototype(const ComponentRegistry& registry) const;

private:
    friend class TemplatePrototype;
    SceneTemplate(std::shared_ptr<const json::Value> data, std::string name) : _data(std::move(data)), _name(std::move(name)) {}
    std::shared_ptr<const json::Value> _data;
    std::string _name;
    mutable std::shared_ptr<const TemplatePrototype> _prototype;
};

} // namespace terminus
