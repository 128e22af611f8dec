#pragma once
// A template compiled for instantiation against one component registry: its objects in a flat list
// (depth-first, each followed by its subtree) with names, placement and flags read, component types
// and field setters looked up and references picked out, pointing into the template's own data. The
// templates written in its fields (row templates) are prepared with it. SceneWorld::Instantiate copies
// from it, and sizes the object arena for the copy from it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/Json.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Math.h"

namespace terminus {

class SceneTemplate;

class TemplatePrototype {
    using Entry = ComponentRegistry::Entry;

public:
    TemplatePrototype(const SceneTemplate& tmpl, const ComponentRegistry& registry);
    TemplatePrototype(const TemplatePrototype&) = delete;
    TemplatePrototype& operator=(const TemplatePrototype&) = delete;

    struct Field {
        enum class Kind : uint8_t { Named, Generic, Virtual, Reference };
        Kind kind;
        const std::string* key;
        const json::Value* value; // the path's string for references
        const std::function<bool(Component&, const json::Value&)>* named; // Kind::Named
    };
    struct ComponentPart {
        const std::string* typeName;
        const Entry* entry; // null when the type is unknown
        int8_t enabled; // -1: as the component is made
        uint32_t firstField, fieldCount;
    };
    struct ObjectPart {
        const std::string* name;
        const std::string* layer; // null: the default layer
        int8_t active; // -1: as made
        bool hasPosition, hasRotation, hasScale;
        Vec3 position;
        Quat rotation;
        Vec3 scale;
        uint32_t firstComponent, componentCount;
        uint32_t childCount, subtreeSize;
    };
    // A reference met while copying, resolved once the copy is placed.
    struct PendingRef {
        Component* component;
        const ComponentPart* part;
        const Field* field;
    };

    bool Fits(const ComponentRegistry& registry) const { return &registry == _registry && registry.Generation() == _generation; }
    const std::vector<ObjectPart>& Objects() const { return _objects; }
    const ComponentPart& ComponentAt(size_t index) const { return _components[index]; }
    const Field& FieldAt(size_t index) const { return _fields[index]; }
    size_t ReferenceCount() const { return _referenceCount; }
    // Bytes of object arena a copy takes, with room for what its components add as they wake.
    size_t ArenaBytes() const { return _arenaBytes; }

    // A new component of the part's type (null when unknown).
    std::unique_ptr<Component> Create(const ComponentPart& part) const { return part.entry ? part.entry->factory() : nullptr; }
    // Applies one plain field; false when refused.
    bool ApplyField(const ComponentPart& part, const Field& field, Component& component) const;
    // Resolves and applies one reference (warnings logged as ComponentRegistry::ApplyReference does).
    bool ApplyReference(const PendingRef& ref) const;

    // The prepared template written at this value of the data, or null.
    std::shared_ptr<const SceneTemplate> NestedAt(const json::Value& value) const;

    // Marks the prototype being copied on this thread for the duration of a build (SceneTemplate::Nested
    // looks there), like a stack variable.
    class Building {
    public:
        explicit Building(const TemplatePrototype& prototype);
        ~Building();
        Building(const Building&) = delete;
        Building& operator=(const Building&) = delete;
        static const TemplatePrototype* Current();

    private:
        const TemplatePrototype* _previous;
    };

private:
    void Compile(const SceneTemplate& tmpl, const json::Value& object);

    const ComponentRegistry* _registry;
    uint64_t _generation;
    std::vector<ObjectPart> _objects;
    std::vector<ComponentPart> _components;
    std::vector<Field> _fields;
    size_t _referenceCount = 0;
    size_t _arenaBytes = 0;
    std::vector<std::pair<const json::Value*, std::shared_ptr<const SceneTemplate>>> _nested;
};

} // namespace terminus
