// What the retained widgets draw, turned into the UI pass's elements.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/render/UiCollect.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/CutOut.h"
#include "platform/ui/UiSystem.h"

namespace terminus::render {
namespace {

// The screen bounds of the item's rectangle.
UiRect ScreenRect(const UiDrawItem& item) {
    if (item.rotation == Quat::Identity()) {
        // Unturned (nearly every widget): the corners are the scaled rectangle moved to its place.
        const float xa = item.rect.x * item.scale.x + item.position.x,
                    xb = (item.rect.x + item.rect.width) * item.scale.x + item.position.x;
        const float ya = item.rect.y * item.scale.y + item.position.y,
                    yb = (item.rect.y + item.rect.height) * item.scale.y + item.position.y;
        return {std::min(xa, xb), std::min(ya, yb), std::fabs(xb - xa), std::fabs(yb - ya)};
    }
    const std::array<Vec3, 4> corners = item.Corners();
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Vec3& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void Align(Text::Alignment a, DrawUi& e) {
    int i = static_cast<int>(a);
    e.hAlign = i % 3 == 0 ? DrawUi::HAlign::Left : i % 3 == 1 ? DrawUi::HAlign::Center : DrawUi::HAlign::Right;
    e.vAlign = i / 3 == 0 ? DrawUi::VAlign::Top : i / 3 == 1 ? DrawUi::VAlign::Middle : DrawUi::VAlign::Bottom;
}

thread_local double t_lastSeconds = 0;

} // namespace

double LastUiCollectSeconds() { return t_lastSeconds; }

void CollectUi(SceneWorld& world, RenderFrame& frame) {
    static thread_local std::vector<uint64_t> stamps;
    CollectUi(world, frame, stamps);
}

void CollectUi(SceneWorld& world, RenderFrame& frame, std::vector<uint64_t>& stamps) {
    const auto start = std::chrono::steady_clock::now();
    stamps.assign(frame.ui.size(), 0);
    UiSystem& system = UiSystem::Current();
    system.UpdateLayout(world);
    // The draw order carries each graphic's placement and clip: nothing is walked again here.
    static thread_local std::vector<UiDrawItem> items;
    system.DrawOrder(world, items);
    const bool safePalette = UiAccess::ColorBlind();
    constexpr size_t kAhead = 6;
    for (size_t k = 0; k < items.size(); ++k) {
        // The graphics a few items on are asked for meanwhile (their texts' settings lie deeper).
        if (k + kAhead < items.size()) {
            const char* ahead = reinterpret_cast<const char*>(items[k + kAhead].graphic);
            for (size_t at = 0; at < 384; at += 64) __builtin_prefetch(ahead + at);
        }
        const UiDrawItem& item = items[k];
        Graphic* g = item.graphic;
        DrawUi e;
        e.rect = ScreenRect(item);
        if (!(e.rect.width > 0) || !(e.rect.height > 0)) continue;
        e.color = safePalette ? UiAccess::SafeColor(g->GetColor()) : g->GetColor();
        e.color.a = item.alpha;
        if (e.color.a <= 0.002f) continue;
        if (item.grayscale) {
            // The grey look of what cannot be used now: the colour's luminance.
            const float l = 0.299f * e.color.r + 0.587f * e.color.g + 0.114f * e.color.b;
            e.color.r = e.color.g = e.color.b = l;
        }
        const float scale = std::fabs(item.scale.y);
        if (item.clipped) e.clip = item.clipRect;
        if (Image* image = g->AsImage()) {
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
            if (CutOutImage* cutOut = image->Sprite().empty() ? image->AsCutOut() : nullptr) {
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
        } else if (Text* text = g->AsText()) {
            if (text->Runs().empty()) continue;
            e.kind = DrawUi::Kind::Text;
            e.textRuns = &text->Runs();
            uint64_t stamp = text->RunsStamp();
            if (safePalette && std::any_of(e.textRuns->begin(), e.textRuns->end(), [](const TextRun& r) { return r.color.has_value(); })) {
                e.runs = *e.textRuns;
                e.textRuns = nullptr;
                stamp = 0;
                for (TextRun& run : e.runs)
                    if (run.color) run.color = UiAccess::SafeColor(*run.color);
            }
            e.fontSize = static_cast<float>(text->FontSize());
            // Best fit draws every run at the size the layout chose.
            e.textScale = scale * static_cast<float>(text->ResolvedFontSize()) / static_cast<float>(std::max(1, text->FontSize()));
            // A text the widget laid out on one line stays on one line (glyph rounding must not wrap it).
            e.wrap = text->Wrap() && text->Layout().lines.size() > 1;
            Align(text->GetAlignment(), e);
            frame.ui.push_back(std::move(e));
            stamps.resize(frame.ui.size(), 0);
            stamps.back() = stamp;
        }
    }
    stamps.resize(frame.ui.size(), 0);
    t_lastSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace terminus::render
