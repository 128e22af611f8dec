#include "platform/render/RenderComponents.h"

#include <array>
#include <cmath>
#include <utility>

#include "platform/scene/ComponentRegistry.h"

namespace terminus {
namespace {

constexpr std::array<std::pair<PrimitiveShape, const char*>, 6> kShapes{{
    {PrimitiveShape::Box, "Box"},
    {PrimitiveShape::Cylinder, "Cylinder"},
    {PrimitiveShape::Cone, "Cone"},
    {PrimitiveShape::Sphere, "Sphere"},
    {PrimitiveShape::Capsule, "Capsule"},
    {PrimitiveShape::Quad, "Quad"},
}};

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
    return "Box";
}

Vec3 PrimitiveMesh::WorldSize() const {
    Vec3 s = Vec3::Scale(_size, Object().LossyScale());
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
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
    registry.Register<TextMesh>("TextMesh")
        .Field("text",
               [](TextMesh& t, const json::Value& v) {
                   if (!v.is_string()) return false;
                   t.SetText(v.get<std::string>());
                   return true;
               })
        .Field("fontSize",
               [](TextMesh& t, const json::Value& v) {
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

} // namespace terminus
