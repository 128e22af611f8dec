/*
 * Backs the drawable scene components where a plain setter is not enough: shape names, world
 * extents, measured shadow sizes and the fields a loader may set. Field values arrive as JSON, are
 * checked for type and range, and reach a component through its setters. A shadow without a set
 * size derives one from the meshes below it and keeps it until the layout of its children changes
 * or it is told to measure again. Labels with a key fetch their words through the UI hooks.
 */
#include "platform/render/RenderComponents.h"

#include "platform/ui/UiHooks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/scene/ComponentRegistry.h"

namespace terminus {
namespace {

// Serves both directions, name to shape and shape to name, so a new enum value needs a row here
// and a larger array size. Names match exactly: "box" is refused.
constexpr std::array<std::pair<PrimitiveShape, const char*>, 6> kShapes{{
    {PrimitiveShape::Box, "Box"},
    {PrimitiveShape::Cylinder, "Cylinder"},
    {PrimitiveShape::Cone, "Cone"},
    {PrimitiveShape::Sphere, "Sphere"},
    {PrimitiveShape::Capsule, "Capsule"},
    {PrimitiveShape::Quad, "Quad"},
}};

// Leaves `out` untouched on failure. The type test comes first because get<std::string> throws on
// a value that is not a string.
bool ReadColor(const json::Value& v, Color& out) {
    if (!v.is_string()) return false;
    auto c = Color::FromHex(v.get<std::string>());
    if (!c) return false;
    out = *c;
    return true;
}

} // namespace

bool ParsePrimitiveShape(std::string_view text, PrimitiveShape& out) {
    for (const auto& [shape, name] : kShapes)
        if (text == name) {
            out = shape;
            return true;
        }
    return false;
}

const char* PrimitiveShapeName(PrimitiveShape shape) {
    for (const auto& [s, name] : kShapes)
        if (s == shape) return name;
    // Reached only by a value without a row in kShapes.
    return "Box";
}

Vec3 PrimitiveMesh::WorldSize() const {
    Vec3 s = Vec3::Scale(_size, Object().LossyScale());
    // A mirrored object has a negative scale: size 2 at scale -1.5 gives 3, not -3.
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

void ContactShadow::SetSize(const Vec2& size) {
    // Written as a negated test so that NaN, which fails every comparison, is refused too. A zero
    // passes and, on either axis, brings measuring back: Footprint uses a set size only when both
    // sides are positive.
    if (!(size.x >= 0 && size.y >= 0 && std::isfinite(size.x) && std::isfinite(size.y))) return;
    _size = size;
    MarkDrawChanged();
}

size_t ContactShadow::ChildLayout() const {
    const SceneObject& self = Object();
    // Packs two counts into one number: two children, the first with five of its own, give 2 *
    // 1000003 + 5 = 2000011. Moving, resizing or deeper changes leave it the same, so those need
    // Remeasure.
    return self.ChildCount() * 1000003u + (self.ChildCount() > 0 ? self.Child(0)->ChildCount() : 0);
}

// Mirrors the two early returns of Footprint; change them together.
bool ContactShadow::FootprintSettled() const { return (_size.x > 0 && _size.y > 0) || (_measured && ChildLayout() == _measuredShape); }

Vec2 ContactShadow::Footprint() const {
    if (_size.x > 0 && _size.y > 0) return _size;
    const SceneObject& self = Object();
    // A look taken off or put on changes the children: measure again.
    const size_t shape = ChildLayout();
    if (_measured && shape == _measuredShape) return *_measured;
    // The meshes' extents in this object's frame (rotations below it are taken as they are now).
    const Quat inv = self.Rotation().Inverse();
    const Vec3 origin = self.Position();
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    bool any = false;
    for (const PrimitiveMesh* m : self.GetComponentsInChildren<PrimitiveMesh>()) {
        Vec3 half = m->WorldSize() * 0.5f;
        Quat rot = inv * m->Object().Rotation();
        Vec3 c = inv * (m->Object().Position() - origin);
        // Each bit of k picks the sign on one axis: k = 5 (binary 101) is +x, -y, +z. All eight
        // corners are needed because a tilted mesh can have any of them outermost.
        for (int k = 0; k < 8; ++k) {
            Vec3 corner{(k & 1) ? half.x : -half.x, (k & 2) ? half.y : -half.y, (k & 4) ? half.z : -half.z};
            Vec3 p = rot * corner + c;
            // The first corner seeds the bounds. Starting from the zeros would pull in the
            // object's origin, and a mesh spanning x from 2 to 3 would measure 3 wide instead of
            // 1.
            if (!any) minX = maxX = p.x, minZ = maxZ = p.z, any = true;
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        }
    }
    if (!any) return Vec2::Zero(); // nothing shows yet: measured again next time
    _measured = Vec2{maxX - minX, maxZ - minZ};
    _measuredShape = shape;
    return *_measured;
}

bool ContactShadow::SetField(const std::string& field, const json::Value& value) {
    if (field == "size") {
        if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return false;
        Vec2 s{value[0].get<float>(), value[1].get<float>()};
        // SetSize returns nothing, so a negative pair is caught here to report the refusal.
        if (!(s.x >= 0 && s.y >= 0)) return false;
        SetSize(s);
        return true;
    }
    // A number out of range is accepted and clamped by SetOpacity: 1.5 becomes 1.
    if (field == "opacity" && value.is_number()) {
        SetOpacity(value.get<float>());
        return true;
    }
    return false;
}

void RegisterRenderComponents(ComponentRegistry& registry) {
    registry.Register<PrimitiveMesh>("PrimitiveMesh")
        .Field("shape",
               [](PrimitiveMesh& m, const json::Value& v) {
                   PrimitiveShape shape;
                   if (!v.is_string() || !ParsePrimitiveShape(v.get<std::string>(), shape)) return false;
                   m.SetShape(shape);
                   return true;
               })
        .Field("size",
               [](PrimitiveMesh& m, const json::Value& v) {
                   Vec3 size;
                   if (!detail::ReadFieldValue(v, size)) return false;
                   // PrimitiveMesh::SetSize stores whatever it is given, so this is where bad
                   // sizes are stopped.
                   if (!(size.x >= 0 && size.y >= 0 && size.z >= 0) || !std::isfinite(size.x) || !std::isfinite(size.y) ||
                       !std::isfinite(size.z))
                       return false;
                   m.SetSize(size);
                   return true;
               })
        .Field("color", [](PrimitiveMesh& m, const json::Value& v) {
            Color c;
            if (!ReadColor(v, c)) return false;
            m.SetColor(c);
            return true;
        });
    // No fields are chained here because the class handles its own in SetField.
    registry.Register<ContactShadow>("ContactShadow");
    registry.Register<TextMesh>("TextMesh")
        .Field("text",
               [](TextMesh& t, const json::Value& v) {
                   if (!v.is_string()) return false;
                   t.SetText(v.get<std::string>());
                   return true;
               })
        .Field("textKey",
               [](TextMesh& t, const json::Value& v) {
                   if (!v.is_string()) return false;
                   t.SetTextKey(v.get<std::string>());
                   return true;
               })
        .Field("fontSize",
               [](TextMesh& t, const json::Value& v) {
                   // The range is tested in 64 bits before narrowing to int, where 4294967297
                   // could otherwise turn into 1.
                   if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > 1000) return false;
                   t.SetFontSize(v.get<int>());
                   return true;
               })
        .Field("color", [](TextMesh& t, const json::Value& v) {
            Color c;
            if (!ReadColor(v, c)) return false;
            t.SetColor(c);
            return true;
        });
}

void TextMesh::SetTextKey(std::string key) {
    // Stored first, since RefreshTextKey reads the member.
    _textKey = std::move(key);
    RefreshTextKey();
}

void TextMesh::RefreshTextKey() {
    // Without a key the text set by hand stays; clearing a key likewise keeps the words last
    // shown. With no lookup installed the old text also stays until a later refresh.
    if (_textKey.empty()) return;
    const UiHooks& hooks = UiHooks::Current();
    if (hooks.HasTextLookup()) SetText(hooks.LookUpText(_textKey));
}

} // namespace terminus
