#pragma once
// Drawable widgets: a colour, and whether the graphic takes pointer hits (`raycastTarget`). Image adds
// a sprite and a fill amount (rings and bars); Text holds its string, font size and the runs of its
// rich-text tags.
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Widget.h"

namespace terminus {

class Graphic : public Widget {
public:
    const Color& GetColor() const { return _color; }
    void SetColor(const Color& c) { _color = c; }
    float Alpha() const { return _color.a; }
    void SetAlpha(float a) { _color.a = !(a >= 0) ? 0 : (a > 1 ? 1 : a); }
    bool RaycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool v) { _raycastTarget = v; }

    bool SetField(const std::string& field, const json::Value& value) override;

private:
    Color _color = Color::White();
    bool _raycastTarget = true;
};

class Image : public Graphic {
public:
    enum class ImageType { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    const std::string& Sprite() const { return _sprite; }
    void SetSprite(std::string name) { _sprite = std::move(name); }
    ImageType Type() const { return _type; }
    void SetType(ImageType t) { _type = t; }
    FillMethod GetFillMethod() const { return _fillMethod; }
    void SetFillMethod(FillMethod m) { _fillMethod = m; }
    // Portion shown of a filled image, clamped to [0, 1] (NaN counts as 0).
    float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float v) { _fillAmount = !(v >= 0) ? 0 : (v > 1 ? 1 : v); }
    bool FillClockwise() const { return _fillClockwise; }
    void SetFillClockwise(bool v) { _fillClockwise = v; }
    // Radius of the rounded corners of an image without a sprite, in its rectangle's units (negative
    // values count as 0; a radius of half the shorter side makes a pill or a circle).
    float CornerRadius() const { return _cornerRadius; }
    void SetCornerRadius(float r) { _cornerRadius = !(r >= 0) ? 0 : r; }

    bool SetField(const std::string& field, const json::Value& value) override;

private:
    std::string _sprite;
    ImageType _type = ImageType::Simple;
    FillMethod _fillMethod = FillMethod::Radial360;
    float _fillAmount = 1;
    bool _fillClockwise = true;
    float _cornerRadius = 0;
};

class Text : public Graphic {
public:
    enum class Alignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

    const std::string& GetText() const { return _text; }
    void SetText(std::string text);
    int FontSize() const { return _fontSize; }
    // Sizes below 1 are taken as 1.
    void SetFontSize(int size) { _fontSize = size < 1 ? 1 : size; }
    Alignment GetAlignment() const { return _alignment; }
    void SetAlignment(Alignment a) { _alignment = a; }
    bool RichText() const { return _richText; }
    void SetRichText(bool v);

    // The styled runs to draw (one plain run when rich text is off); unset styles are this text's own.
    const std::vector<TextRun>& Runs() const { return _runs; }
    // The characters shown, without the tags.
    std::string DisplayedText() const;

    bool SetField(const std::string& field, const json::Value& value) override;

private:
    void Reparse();
    std::string _text;
    int _fontSize = 14;
    Alignment _alignment = Alignment::UpperLeft;
    bool _richText = true;
    std::vector<TextRun> _runs;
};

} // namespace terminus
