// What the retained widgets draw, turned into the UI pass's elements.
#include <algorithm>
#include <cmath>

#include "platform/render/Renderer.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/CutOut.h"
#include "platform/ui/UiSystem.h"

namespace terminus::render {
namespace {

// The rectangle's corners as WorldCorners gives them, with the object's placement taken once.
UiRect ScreenRect(const RectTransform& rt) {
    const SceneObject& o = rt.Object();
    const Vec3 position = o.Position(), scale = o.LossyScale();
    const Quat rotation = o.Rotation();
    const UiRect r = rt.Rect();
    auto at = [&](float x, float y) { return rotation * Vec3::Scale(scale, Vec3{x, y, 0}) + position; };
    const Vec3 corners[4] = {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Vec3& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

UiRect Intersect(const UiRect& a, const UiRect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The intersection of the masks above an object, if any.
std::optional<UiRect> ClipOf(const SceneObject& object) {
    std::optional<UiRect> clip;
    for (const SceneObject* o = object.Parent(); o; o = o->Parent()) {
        auto* mask = o->GetComponent<RectMask>();
        auto* rt = o->GetComponent<RectTransform>();
        if (!mask || !mask->Enabled() || !rt) continue;
        UiRect r = ScreenRect(*rt);
        clip = clip ? Intersect(*clip, r) : r;
    }
    return clip;
}

void Align(Text::Alignment a, DrawUi& e) {
    int i = static_cast<int>(a);
    e.hAlign = i % 3 == 0 ? DrawUi::HAlign::Left : i % 3 == 1 ? DrawUi::HAlign::Center : DrawUi::HAlign::Right;
    e.vAlign = i / 3 == 0 ? DrawUi::VAlign::Top : i / 3 == 1 ? DrawUi::VAlign::Middle : DrawUi::VAlign::Bottom;
}

} // namespace

void CollectUi(SceneWorld& world, RenderFrame& frame) {
    UiSystem& system = UiSystem::Current();
    system.UpdateLayout(world);
    for (const UiDrawItem& item : system.DrawOrder(world)) {
        Graphic* g = item.graphic;
        RectTransform* rt = g->Rect();
        if (!rt) continue;
        DrawUi e;
        e.rect = ScreenRect(*rt);
        if (!(e.rect.width > 0) || !(e.rect.height > 0)) continue;
        e.color = g->GetColor();
        e.color.a = item.alpha;
        if (e.color.a <= 0.002f) continue;
        const float scale = std::fabs(rt->Object().LossyScale().y);
        e.clip = ClipOf(g->Object());
        if (auto* image = dynamic_cast<Image*>(g)) {
            const bool filled = image->Type() == Image::ImageType::Filled;
            const float fill = image->FillAmount();
            if (filled && fill <= 0) continue;
            if (filled && image->GetFillMethod() == Image::FillMethod::Radial360) {
                if (image->Sprite().empty()) {
                    e.kind = DrawUi::Kind::Ring;
                    e.thickness = std::max(2.0f, 0.16f * std::min(e.rect.width, e.rect.height));
                    e.fill = fill;
                    e.fillClockwise = image->FillClockwise();
                    frame.ui.push_back(std::move(e));
                    continue;
                }
            } else if (filled) {
                // Bars fill from the left (horizontal) or the bottom (vertical).
                if (image->GetFillMethod() == Image::FillMethod::Horizontal) e.rect.width *= fill, e.uv.width = fill;
                else e.rect.height *= fill, e.uv.height = fill;
            }
            if (auto* cutOut = dynamic_cast<CutOutImage*>(image); cutOut && image->Sprite().empty()) {
                // Drawn as the pieces around its holes (square corners).
                e.kind = DrawUi::Kind::Rect;
                for (const UiRect& piece : SubtractRects(e.rect, cutOut->HoleRects())) {
                    // Whole-pixel edges: neighbouring pieces meet without a lighter seam.
                    const float x0 = std::round(piece.x), y0 = std::round(piece.y);
                    const float x1 = std::round(piece.x + piece.width), y1 = std::round(piece.y + piece.height);
                    if (x1 <= x0 || y1 <= y0) continue;
                    DrawUi part = e;
                    part.rect = {x0, y0, x1 - x0, y1 - y0};
                    frame.ui.push_back(std::move(part));
                }
                continue;
            }
            if (!image->Sprite().empty()) {
                e.kind = DrawUi::Kind::Sprite;
                e.sprite = image->Sprite();
            } else {
                e.kind = DrawUi::Kind::Rect;
                e.cornerRadius = image->CornerRadius() * scale;
            }
            frame.ui.push_back(std::move(e));
        } else if (auto* text = dynamic_cast<Text*>(g)) {
            if (text->Runs().empty()) continue;
            e.kind = DrawUi::Kind::Text;
            e.runs = text->Runs();
            e.fontSize = static_cast<float>(text->FontSize());
            e.textScale = scale;
            e.wrap = true;
            Align(text->GetAlignment(), e);
            frame.ui.push_back(std::move(e));
        }
    }
}

} // namespace terminus::render
