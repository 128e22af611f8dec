#pragma once
// Data components that describe what a scene object looks like. They carry no behaviour: a renderer
// reads them from the scene each frame (see Renderer.h).
#include <optional>
#include <string>
#include <string_view>

#include "platform/physics/Geometry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Color.h"

namespace terminus {

class ComponentRegistry;

enum class PrimitiveShape { Box, Cylinder, Cone, Sphere, Capsule, Quad };

// "Box", "Cylinder", "Cone", "Sphere", "Capsule", "Quad"; false for any other text.
bool ParsePrimitiveShape(std::string_view text, PrimitiveShape& out);
const char* PrimitiveShapeName(PrimitiveShape shape);

// One flat-coloured primitive centred on the object, oriented by its rotation and sized by `size`
// times the object's world scale. Box: full extents. Cylinder, cone and capsule: axis local +y,
// diameter size.x, height size.y (the cone points up). Sphere: an ellipsoid with diameters `size`.
// Quad: a horizontal rectangle size.x by size.z facing +y.
class PrimitiveMesh : public Component {
public:
    PrimitiveShape Shape() const { return _shape; }
    void SetShape(PrimitiveShape shape) {
        _shape = shape;
        MarkDrawChanged();
    }
    const Vec3& Size() const { return _size; }
    void SetSize(const Vec3& size) {
        _size = size;
        MarkDrawChanged();
    }
    const Color& GetColor() const { return _color; }
    void SetColor(const Color& color) {
        _color = color;
        MarkDrawChanged();
    }

    // The extents in world units: size times the object's world scale (absolute values).
    Vec3 WorldSize() const;

private:
    PrimitiveShape _shape = PrimitiveShape::Box;
    Vec3 _size = Vec3::One();
    Color _color = Color::White();
};

// Text in the world (building names, arrival boards), anchored at the object's position and facing
// the camera. A font size of N is N tenths of a world unit; the text may carry the UI's <color> and
// <size> tags, where <size=N> is N percent of the text's own size.
class TextMesh : public Component {
public:
    const std::string& Text() const { return _text; }
    void SetText(std::string_view text) { // keeps its storage
        _text.assign(text.data(), text.size());
        MarkDrawChanged();
    }
    int FontSize() const { return _fontSize; }
    // Sizes below 1 are refused (the size stays).
    void SetFontSize(int size) {
        if (size < 1) return;
        _fontSize = size;
        MarkDrawChanged();
    }
    const Color& GetColor() const { return _color; }
    void SetColor(const Color& color) {
        _color = color;
        MarkDrawChanged();
    }
    // A label with a text key shows the key's text in the current language (UiHooks' lookup), now
    // and at every RefreshTextKey.
    const std::string& TextKey() const { return _textKey; }
    void SetTextKey(std::string key);
    void RefreshTextKey();

private:
    std::string _textKey;
    std::string _text;
    int _fontSize = 14;
    Color _color = Color::White();
};

// A soft shadow blob on the ground under a moving thing (an agent, a vehicle). `size` is the blob's
// extent along the object's local x and z; zero (the default) takes the extent of the primitive meshes
// below the object, measured the first time it is drawn.
class ContactShadow : public Component {
public:
    const Vec2& Size() const { return _size; }
    // Negative or non-finite sizes are refused.
    void SetSize(const Vec2& size);
    float Opacity() const { return _opacity; }
    void SetOpacity(float opacity) {
        _opacity = !(opacity >= 0) ? 0 : (opacity > 1 ? 1 : opacity);
        MarkDrawChanged();
    }
    // The extent to draw: the set size, else the footprint of the active meshes below (remembered
    // while the children stay the same; zero when none shows).
    Vec2 Footprint() const;
    // Whether Footprint answers a set size or a measure that still holds, so that it stays the same
    // until the size is set, the shadow remeasured or the children change.
    bool FootprintSettled() const;
    // Forgets a measured footprint (the look under the object changed).
    void Remeasure() {
        _measured.reset();
        MarkDrawChanged();
    }

    bool SetField(const std::string& field, const json::Value& value) override;

private:
    // The layout of the children a measure is taken on (a look taken off or put on changes it).
    size_t ChildLayout() const;
    Vec2 _size;
    float _opacity = 0.45f;
    mutable std::optional<Vec2> _measured;
    mutable size_t _measuredShape = 0; // the children's layout the measure was taken on
};

// Registers "PrimitiveMesh" (fields "shape", "size", "color") and "TextMesh" ("text", "fontSize",
// "color") and "ContactShadow" ("size" [x, z], "opacity"). A refused value (unknown shape, bad colour, negative size) is logged by the loader and
// leaves the default.
void RegisterRenderComponents(ComponentRegistry& registry);

} // namespace terminus
