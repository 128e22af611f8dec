/*
 * Flattens a JSON scene tree into a list of objects with world transforms and slash-separated
 * paths, then answers lookups on it by index, with -1 for nothing found. Build checks the root
 * objects and Add walks down from each of them. Component, RefField and Resolve together follow
 * references from one object to another, and CollectNavGraphs uses the finished index to gather
 * walkable outlines. The index keeps pointers into the JSON, so the scene value must outlive it
 * and stay unchanged.
 */
#include "tools_map/SceneIndex.h"

#include "platform/json/Json.h"
#include <algorithm>

namespace terminus::mapview {

namespace {

Vec3 ReadVec3(const json::Value& v, Vec3 fallback) {
    // All or nothing: a wrong length or one entry that is not a number gives the whole fallback.
    if (!v.is_array() || v.size() != 3) return fallback;
    for (const auto& e : v)
        if (!e.is_number()) return fallback;
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

Quat ReadRotation(const json::Value& v) {
    if (!v.is_array()) return Quat::Identity();
    for (const auto& e : v)
        if (!e.is_number()) return Quat::Identity();
    // Three numbers are read as Euler angles and four as a quaternion, which is normalised because
    // the file may hold rounded values.
    if (v.size() == 3) return Quat::Euler(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    if (v.size() == 4) return Quat{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()}.Normalized();
    return Quat::Identity();
}

} // namespace

std::optional<SceneIndex> SceneIndex::Build(const json::Value& scene, std::string* error) {
    SceneIndex index;
    if (!scene.is_object()) {
        if (error) *error = "the scene must be a JSON object";
        return std::nullopt;
    }
    auto objects = scene.find("objects");
    if (objects != scene.end()) {
        if (!objects->is_array()) {
            if (error) *error = "\"objects\" must be an array";
            return std::nullopt;
        }
        for (const auto& o : *objects) {
            if (!o.is_object() || !o.contains("name") || !o["name"].is_string()) {
                if (error) *error = "every object needs a name";
                // Strict for root objects only: one without a name fails the build, while Add
                // skips such a child together with everything below it.
                return std::nullopt;
            }
            index.Add(o, -1);
        }
    } else if (scene.contains("name")) {
        // Without "objects", a scene that has a name is itself the single root; with neither, the
        // index is empty and still valid.
        index.Add(scene, -1);
    }
    return index;
}

// Stores the object before its children, so a parent's world values are ready when a child needs
// them and the list follows document order.
void SceneIndex::Add(const json::Value& o, int parent) {
    IndexedObject obj;
    obj.name = o.value("name", std::string());
    obj.parent = parent;
    obj.data = &o;
    if (auto a = o.find("active"); a != o.end() && a->is_boolean()) obj.activeSelf = a->get<bool>();
    if (auto l = o.find("layer"); l != o.end() && l->is_string()) obj.layer = l->get<std::string>();
    Vec3 lp, ls{1, 1, 1};
    Quat lr;
    if (auto t = o.find("transform"); t != o.end() && t->is_object()) {
        if (auto p = t->find("position"); p != t->end()) lp = ReadVec3(*p, lp);
        if (auto r = t->find("rotation"); r != t->end()) lr = ReadRotation(*r);
        if (auto s = t->find("scale"); s != t->end()) ls = ReadVec3(*s, ls);
    }
    if (parent < 0) {
        obj.path = obj.name;
        obj.position = lp;
        obj.rotation = lr;
        obj.scale = ls;
        obj.activeInHierarchy = obj.activeSelf;
    } else {
        // Used only until the push_back below, which may move the array and leave this reference
        // dangling.
        const IndexedObject& p = _objects[static_cast<size_t>(parent)];
        obj.path = p.path + "/" + obj.name;
        // The local position is scaled, rotated and then shifted by the parent: with the parent at
        // (10,0,0), unrotated and at scale 2, a local (1,0,0) lands at (12,0,0).
        obj.position = p.position + p.rotation * Vec3::Scale(p.scale, lp);
        obj.rotation = (p.rotation * lr).Normalized();
        obj.scale = Vec3::Scale(p.scale, ls);
        // One inactive ancestor makes the whole branch below it inactive.
        obj.activeInHierarchy = p.activeInHierarchy && obj.activeSelf;
    }
    // From here on the object is reached by index, as the recursion keeps growing the array.
    int idx = static_cast<int>(_objects.size());
    _objects.push_back(std::move(obj));
    if (parent < 0) _roots.push_back(idx);
    else _objects[static_cast<size_t>(parent)].children.push_back(idx);
    if (auto ch = o.find("children"); ch != o.end() && ch->is_array()) {
        for (const auto& c : *ch)
            if (c.is_object() && c.contains("name") && c["name"].is_string()) Add(c, idx);
    }
}

// Searches from the front, so among objects with equal paths the first in the document wins.
int SceneIndex::Find(const std::string& path) const {
    for (size_t i = 0; i < _objects.size(); ++i)
        if (_objects[i].path == path) return static_cast<int>(i);
    return -1;
}

int SceneIndex::Child(int idx, const std::string& name) const {
    // A negative index stands for the level above the roots.
    if (idx < 0) {
        for (int r : _roots)
            if (_objects[static_cast<size_t>(r)].name == name) return r;
        return -1;
    }
    for (int c : At(idx).children)
        if (At(c).name == name) return c;
    return -1;
}

// Walks the path one segment at a time. From "A/C", the path "../B" goes up to "A" and then down
// to "A/B". A leading slash starts at the roots, empty segments and "." are passed over, and an
// empty path gives the starting object.
int SceneIndex::Resolve(int from, const std::string& refPath) const {
    int current = from;
    size_t start = 0;
    if (!refPath.empty() && refPath.front() == '/') {
        current = -1;
        start = 1;
    }
    bool atRoots = current < 0;
    while (start <= refPath.size()) {
        size_t slash = refPath.find('/', start);
        std::string segment = refPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment == "..") {
            if (current < 0) return -1;
            current = At(current).parent;
            // Going up from a root fails rather than reaching the level of the roots, so one root
            // names another as "/Other", not "../Other".
            if (current < 0) return -1;
        } else if (!segment.empty() && segment != ".") {
            current = Child(atRoots ? -1 : current, segment);
            if (current < 0) return -1;
            atRoots = false;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // Still at the roots means that no object was named, as with "/" alone.
    return atRoots ? -1 : current;
}

const json::Value* SceneIndex::Component(int idx, const std::string& type) const {
    const json::Value& o = *At(idx).data;
    auto cs = o.find("components");
    if (cs == o.end() || !cs->is_array()) return nullptr;
    for (const auto& c : *cs) {
        if (c.is_object() && c.value("type", std::string()) == type) {
            // Returned when the component has no fields object, so null is left to mean that the
            // component is not there. Static, so the pointer stays valid after the call.
            static const json::Value kEmpty = json::Value::object();
            auto f = c.find("fields");
            return f != c.end() && f->is_object() ? &*f : &kEmpty;
        }
    }
    return nullptr;
}

std::vector<int> SceneIndex::WithComponent(const std::string& type) const {
    std::vector<int> out;
    for (size_t i = 0; i < _objects.size(); ++i)
        if (Component(static_cast<int>(i), type)) out.push_back(static_cast<int>(i));
    return out;
}

// Expects the field in the form {"ref": "path"} and resolves the path from the object at idx; any
// other form gives -1.
int SceneIndex::RefField(int idx, const json::Value& fields, const std::string& key) const {
    auto f = fields.find(key);
    if (f == fields.end() || !f->is_object()) return -1;
    auto r = f->find("ref");
    if (r == f->end() || !r->is_string()) return -1;
    return Resolve(idx, r->get<std::string>());
}

std::vector<int> SceneIndex::RefListField(int idx, const json::Value& fields, const std::string& key) const {
    std::vector<int> out;
    auto f = fields.find(key);
    if (f == fields.end() || !f->is_array()) return out;
    for (const auto& e : *f) {
        auto r = e.is_object() ? e.find("ref") : e.end();
        // An entry that cannot be read or resolved still adds -1, so positions in the result match
        // those in the JSON list. The is_object test comes first because r means nothing for other
        // entries.
        out.push_back(e.is_object() && r != e.end() && r->is_string() ? Resolve(idx, r->get<std::string>()) : -1);
    }
    return out;
}

Vec3 SceneIndex::TransformPoint(int idx, const Vec3& local) const {
    const IndexedObject& o = At(idx);
    // The same order of steps as for a child's position in Add.
    return o.position + o.rotation * Vec3::Scale(o.scale, local);
}

std::vector<nav::GraphData> CollectNavGraphs(const SceneIndex& scene, int minGraphs) {
    std::vector<nav::GraphData> graphs(static_cast<size_t>(std::max(0, minGraphs)));
    for (int idx : scene.WithComponent("NavShape")) {
        // No null check is needed: WithComponent lists only objects for which Component gives a
        // pointer.
        const json::Value& f = *scene.Component(idx, "NavShape");
        nav::WalkableShape shape;
        // Clamped before the cast, as a value outside the byte's range would wrap to another tag.
        shape.tag = static_cast<uint8_t>(std::clamp(f.value("tag", 0), 0, nav::kMaxTags - 1));
        shape.y = scene.At(idx).position.y;
        std::vector<Vec3> local;
        if (auto s = f.find("size"); s != f.end() && s->is_array() && s->size() == 2 && (*s)[0].is_number() && (*s)[1].is_number()) {
            // A size of 4 by 6 gives half sizes 2 and 3, so corners from (-2,-3) to (2,3) around
            // the object's origin. A valid size takes precedence over an outline.
            float hx = (*s)[0].get<float>() * 0.5f, hz = (*s)[1].get<float>() * 0.5f;
            local = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
        } else if (auto o = f.find("outline"); o != f.end() && o->is_array()) {
            for (const auto& p : *o)
                if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number())
                    local.push_back({p[0].get<float>(), 0, p[1].get<float>()});
        }
        // Fewer than three usable points enclose no area, so the shape is left out.
        if (local.size() < 3) continue;
        for (const Vec3& p : local) {
            Vec3 w = scene.TransformPoint(idx, p);
            // Only x and z are kept; the height of the whole shape is the object's own y, set
            // above.
            shape.outline.push_back({w.x, w.z});
        }
        auto g = f.find("graphs");
        if (g == f.end() || !g->is_array()) continue;
        for (const auto& gi : *g) {
            // The upper limit also bounds how far a number in the file can grow the list.
            if (!gi.is_number_integer() || gi.get<int>() < 0 || gi.get<int>() > 31) continue;
            size_t i = static_cast<size_t>(gi.get<int>());
            // Graph 5 in a list of 2 grows it to 6, with the ones between left empty.
            if (graphs.size() <= i) graphs.resize(i + 1);
            graphs[i].shapes.push_back(shape);
        }
    }
    return graphs;
}

} // namespace terminus::mapview
