#pragma once
// Templates (prefabs): a scene-object tree in its JSON form, validated once and instantiated any number
// of times through SceneWorld::Instantiate. The form of one object:
//   {"name": "Panel", "active": true, "layer": "UI",
//    "transform": {"position": [x, y, z], "rotation": [x, y, z] (Euler degrees) or [x, y, z, w],
//                  "scale": [x, y, z]},
//    "components": [{"type": "Canvas", "enabled": true, "fields": {"sortingOrder": 3}}],
//    "children": [ ...objects... ]}
// Only "name" is required.
#include <memory>
#include <optional>
#include <string>

#include "platform/json/Json.h"

namespace terminus {

class Asset;

class SceneTemplate {
public:
    // Checks the tree's shape; nullopt with a message naming the faulty object's path when malformed.
    static std::optional<SceneTemplate> FromJson(const json::Value& data, std::string* error = nullptr);
    static std::optional<SceneTemplate> FromAsset(const Asset& asset, std::string* error = nullptr);
    // The asset's template, validated and copied once and then shared by every caller (the asset
    // database serves an unchanged file as the same asset). Null with *error when malformed.
    static std::shared_ptr<const SceneTemplate> Shared(const Asset& asset, std::string* error = nullptr);
    // Checks one object tree (shared with scene files).
    static bool Validate(const json::Value& object, const std::string& path, std::string* error);

    const std::string& Name() const { return _name; }
    const json::Value& Data() const { return _data; }

private:
    SceneTemplate(json::Value data, std::string name) : _data(std::move(data)), _name(std::move(name)) {}
    json::Value _data;
    std::string _name;
};

} // namespace terminus
