#pragma once
// Drawable widgets: a colour, and whether the graphic takes pointer hits (`raycastTarget`). Image adds
// a sprite, an outline and rounded corners (the renderer's rounded rectangles) and a fill (rings and
// bars); Text holds its string, font size and the runs of its rich-text tags, and lays its lines out
// through the installed text measure (UiHooks).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/RichText.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Widget.h"

namespace terminus {

class Image;
class Text;
class CutOutImage;

class Graphic : public Widget {
public:
    // The drawable kinds, told without a cast (the draw list asks every graphic every frame).
    virtual Image* AsImage() { return nullptr; }
    virtual Text* AsText() { return nullptr; }
    const Color& GetColor() const { return _color; }
    void SetColor(const Color& c) { _color = c; }
    float Alpha() const { return _color.a; }
    void SetAlpha(float a) { _color.a = !(a >= 0) ? 0 : (a > 1 ? 1 : a); }
    bool RaycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool v) { _raycastTarget = v; }
    // What a control's state lays over the colour (pressed, hovered, disabled); white by default.
    const Color& Tint() const { return _tint; }
    void SetTint(const Color& c) { _tint = c; }
    // The colour to draw: the colour times the tint (canvas groups' alpha not included).
    Color DrawColor() const { return {_color.r * _tint.r, _color.g * _tint.g, _color.b * _tint.b, _color.a * _tint.a}; }
    // The size the content asks for in layouts (a sprite's native size, a text's preferred size, the
    // height at `wrapWidth`); false when it asks for none.
    virtual bool ContentSize(float wrapWidth, Vec2& out) const { return false; }
    // Whether a hit at a screen point inside the rectangle counts (a graphic with holes says no there).
    virtual bool TakesHitAt(const Vec2& screen) const { return true; }

    void Awake() override { RectTransform::JoinParts(*this); }
    void OnEnable() override { ContentChanged(); }
    void OnDisable() override { ContentChanged(); }
    void OnDestroy() override { RectTransform::LeaveParts(*this); }
    bool SetField(const std::string& field, const json::Value& value) override;

protected:
    // What the content asks for in layouts may have changed.
    void ContentChanged() const;

private:
    Color _color = Color::White();
    Color _tint = Color::White();
    bool _raycastTarget = true;
};

class Image : public Graphic {
public:
    Image* AsImage() override { return this; }
    virtual CutOutImage* AsCutOut() { return nullptr; }
    enum class ImageType { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    const std::string& Sprite() const { return _sprite; }
    void SetSprite(std::string name);
    ImageType Type() const { return _type; }
    void SetType(ImageType t) { _type = t; }
    FillMethod GetFillMethod() const { return _fillMethod; }
    void SetFillMethod(FillMethod m) { _fillMethod = m; }
    // Portion shown of a filled image, clamped to [0, 1] (NaN counts as 0).
    float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float v) { _fillAmount = !(v >= 0) ? 0 : (v > 1 ? 1 : v); }
    bool FillClockwise() const { return _fillClockwise; }
    void SetFillClockwise(bool v) { _fillClockwise = v; }
    // Where a fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom,
    // 1 right, 2 top, 3 left. Other values are taken modulo the count.
    int FillOrigin() const { return _fillOrigin; }
    void SetFillOrigin(int origin) { _fillOrigin = origin < 0 ? 0 : origin; }
    // The part of the rectangle (local space, pivot at the origin) a linear fill shows: the whole
    // rectangle unless the image is Filled horizontally or vertically.
    UiRect FilledRect() const;
    // A radial fill as angles in degrees, counter-clockwise from the +x axis: where it starts and how
    // far it sweeps (negative: clockwise).
    float RadialStartAngle() const;
    float RadialSweep() const { return (_fillClockwise ? -360.0f : 360.0f) * _fillAmount; }

    // A border drawn inside the rectangle's edge, following the corners.
    bool Outline() const { return _outline; }
    void SetOutline(bool on) { _outline = on; }
    const Color& OutlineColor() const { return _outlineColor; }
    void SetOutlineColor(const Color& c) { _outlineColor = c; }
    float OutlineWidth() const { return _outlineWidth; }
    void SetOutlineWidth(float w) { _outlineWidth = !(w >= 0) ? 0 : w; }
    // Radius of the rounded corners in canvas units (0: square corners).
    float CornerRadius() const { return _cornerRadius; }
    void SetCornerRadius(float r) { _cornerRadius = !(r >= 0) ? 0 : r; }

    // Sizes the rectangle to the sprite's native size (from the installed sprite sizes). Returns false
    // and leaves the rectangle as it was when the size is unknown (0 by 0).
    bool SetNativeSize();
    bool ContentSize(float wrapWidth, Vec2& out) const override;

    bool SetField(const std::string& field, const json::Value& value) override;

private:
    std::string _sprite;
    ImageType _type = ImageType::Simple;
    FillMethod _fillMethod = FillMethod::Radial360;
    float _fillAmount = 1;
    bool _fillClockwise = true;
    int _fillOrigin = 0;
    bool _outline = false;
    Color _outlineColor = Color::Black();
    float _outlineWidth = 2;
    float _cornerRadius = 0;
};

class Text : public Graphic {
public:
    Text* AsText() override { return this; }
    enum class Alignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

    const std::string& GetText() const { return _text; }
    void SetText(std::string text);
    void SetText(std::string_view text) { SetText(std::string(text)); }
    void SetText(const char* text) { SetText(std::string(text ? text : "")); }
    int FontSize() const { return _fontSize; }
    // Sizes below 1 are taken as 1.
    void SetFontSize(int size);
    Alignment GetAlignment() const { return _alignment; }
    void SetAlignment(Alignment a);
    bool RichText() const { return _richText; }
    void SetRichText(bool v);
    // Lines that do not fit the rectangle's width break (on by default); off, they run past it.
    bool Wrap() const { return _wrap; }
    void SetWrap(bool v);
    // Best fit: the largest size from the maximum (0: the font size) down to the minimum at which the
    // text fits the rectangle; size tags scale with it.
    bool BestFit() const { return _bestFit; }
    void SetBestFit(bool v);
    int BestFitMinSize() const { return _bestFitMin; }
    int BestFitMaxSize() const { return _bestFitMax; }
    void SetBestFitSizes(int minSize, int maxSize);
    float LineSpacing() const { return _lineSpacing; }
    void SetLineSpacing(float v);

    // The key of the text table this label shows (fixed labels of layouts). Set with a lookup installed
    // (UiHooks), the label takes the key's text at once; RefreshTextKey reads it again (language change).
    const std::string& TextKey() const { return _textKey; }
    void SetTextKey(std::string key);
    void RefreshTextKey();

    // Characters shown of the displayed text (typing effects); -1 shows them all. Lines are laid out
    // for the whole text, so they do not move while characters appear.
    int MaxVisibleCharacters() const { return _maxVisible; }
    void SetMaxVisibleCharacters(int count) { _maxVisible = count < 0 ? -1 : count; }
    // Displayed characters (code points, line breaks included).
    size_t CharacterCount() const;

    // The styled runs to draw (one plain run when rich text is off); unset styles are this text's own.
    const std::vector<TextRun>& Runs() const {
        EnsureRuns();
        return _runs;
    }
    // Names the runs' contents: it changes whenever the runs do, and no two contents of any texts share
    // one, so a copy taken under a stamp is still the runs while the stamp is the same.
    uint64_t RunsStamp() const {
        EnsureRuns();
        return _runsStamp;
    }
    // The characters shown, without the tags.
    std::string DisplayedText() const;
    // The text cut after the visible characters with its tags kept whole (open tags closed).
    std::string VisibleRichText() const;

    // The lines in the current rectangle, best fit applied; cached until the text, its settings, its
    // size or the measurer change.
    const TextLayout& Layout() const;
    // The size the text is drawn at (the font size, or the best fit's).
    int ResolvedFontSize() const;
    // The span's bytes that are visible (all of them unless characters are held back).
    std::string_view SpanText(const TextSpan& span) const;
    // Width of the longest line unbroken, and the height of the lines at `wrapWidth` (0 or less: unbroken),
    // at the font size.
    Vec2 PreferredSize(float wrapWidth) const;

    bool ContentSize(float wrapWidth, Vec2& out) const override {
        out = PreferredSize(wrapWidth);
        return true;
    }

    void Awake() override {
        Graphic::Awake();
        RefreshTextKey();
    }
    bool SetField(const std::string& field, const json::Value& value) override;

private:
    void Reparse();
    void EnsureRuns() const;
    void Changed() {
        ++_version;
        ContentChanged();
    }
    std::string _text;
    int _fontSize = 14;
    Alignment _alignment = Alignment::UpperLeft;
    bool _richText = true;
    bool _wrap = true;
    bool _bestFit = false;
    int _bestFitMin = 10, _bestFitMax = 0;
    float _lineSpacing = 1;
    std::string _textKey;
    int _maxVisible = -1;
    mutable std::vector<TextRun> _runs;
    mutable bool _runsStale = false; // _runs are to be made again from _text
    static uint64_t NextRunsStamp();
    mutable uint64_t _runsStamp = NextRunsStamp();
    uint64_t _version = 1;

    struct LayoutKey {
        uint64_t version = 0, measurer = 0;
        Vec2 box;
        bool operator==(const LayoutKey&) const = default;
    };
    mutable LayoutKey _layoutKey;
    mutable TextLayout _layout;
    mutable int _resolvedSize = 0;
    // Layouts ask for the unbroken width and for the height at a width in turn: one entry each.
    struct PreferredKey {
        uint64_t version = 0, measurer = 0;
        float width = -1;
        bool operator==(const PreferredKey&) const = default;
    };
    mutable PreferredKey _widthKey, _heightKey;
    mutable Vec2 _unbroken; // the unbroken size
    mutable float _wrappedHeight = 0;
};

} // namespace terminus
