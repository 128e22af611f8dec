#pragma once
// A read-only view of a scene file's object tree for tools: every object by path with its world
// placement and its components' fields as authored, and the walkable shapes ("NavShape" components)
// collected into navigation graphs. Nothing is instantiated, so no component type needs registering.
#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonFwd.h"
#include "platform/nav/NavTypes.h"
#include "platform/scene/Math.h"

namespace terminus::mapview {

struct IndexedObject {
    std::string name;
    std::string path; // names from the root joined by "/"
    int parent = -1; // index of the parent, -1 for a root
    std::vector<int> children; // indices in sibling order
    bool activeSelf = true;
    bool activeInHierarchy = true;
    std::string layer;
    Vec3 position; // world
    Quat rotation; // world
    Vec3 scale{1, 1, 1}; // world (product of the local scales)
    const json::Value* data = nullptr; // the object's JSON
};

class SceneIndex {
public:
    // Builds the index from a scene ({"name", "objects": [...]}) or a single template object.
    static std::optional<SceneIndex> Build(const json::Value& scene, std::string* error = nullptr);

    const std::vector<IndexedObject>& Objects() const { return _objects; }
    const IndexedObject& At(int idx) const { return _objects[static_cast<size_t>(idx)]; }
    // Index of the object at an absolute path ("Station/Buildings/Room_1_Parking"), or -1.
    int Find(const std::string& path) const;
    // Resolves a reference path relative to object `from` ("." self, ".." parent, names go down, a
    // leading "/" starts at the roots); -1 when it finds nothing.
    int Resolve(int from, const std::string& refPath) const;
    // Child of `idx` by name, or -1.
    int Child(int idx, const std::string& name) const;
    // The fields of the first component of `type` on the object, or nullptr.
    const json::Value* Component(int idx, const std::string& type) const;
    // Objects carrying a component of `type`, in tree order.
    std::vector<int> WithComponent(const std::string& type) const;
    // A field that holds a reference, resolved from the object; -1 when absent or unresolved.
    int RefField(int idx, const json::Value& fields, const std::string& key) const;
    // A field that holds a list of references, resolved in order; unresolved entries give -1.
    std::vector<int> RefListField(int idx, const json::Value& fields, const std::string& key) const;
    // Transforms a point local to object idx into world space.
    Vec3 TransformPoint(int idx, const Vec3& local) const;
    // The object's forward direction (+z of its rotation).
    Vec3 Forward(int idx) const { return At(idx).rotation * Vec3{0, 0, 1}; }

private:
    void Add(const json::Value& o, int parent);
    std::vector<IndexedObject> _objects;
    std::vector<int> _roots;
};

// Walkable shapes of every "NavShape" component (fields "graphs": list of graph indices, "tag",
// "size": [width, depth] of a box centred on the object, or "outline": [[x, z], ...] local points),
// one GraphData per graph index found (at least `minGraphs`).
std::vector<nav::GraphData> CollectNavGraphs(const SceneIndex& scene, int minGraphs = 2);

} // namespace terminus::mapview
