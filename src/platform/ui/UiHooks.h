#pragma once
// What the widget toolkit takes from outside, held by the context: the renderer installs the font's
// text measure and the sprites' native sizes, the game installs the lookup of text keys. Every hook
// has a neutral default, so the toolkit runs headless with nothing installed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/context/Context.h"
#include "platform/physics/Geometry.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextLayout.h"

namespace terminus {

class UiHooks {
public:
    static UiHooks& Current() { return Context::Current().Get<UiHooks>(); }

    // The text measure; nullptr restores the headless one. Texts lay themselves out again.
    void SetTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) {
        _measurer = std::move(measurer);
        ++_measurerGeneration;
        NoteLayoutChange();
    }
    const TextMeasurer& Measurer() const { return _measurer ? *_measurer : _headless; }
    // The installed measurer now measures differently (a font finished loading): texts lay out again.
    void TextMeasureChanged() {
        ++_measurerGeneration;
        NoteLayoutChange();
    }
    // Changes whenever the measurer does (text layouts cached before it are stale).
    uint64_t MeasurerGeneration() const { return _measurerGeneration; }

    // The native size in pixels of a sprite by its path; (0, 0) when unknown (the image keeps its size).
    using SpriteSizeFn = std::function<Vec2(std::string_view sprite)>;
    void SetSpriteSize(SpriteSizeFn fn) {
        _spriteSize = std::move(fn);
        NoteLayoutChange();
    }
    Vec2 SpriteSize(std::string_view sprite) const { return _spriteSize ? _spriteSize(sprite) : Vec2::Zero(); }
    // Sizes the installed function gives have changed (sprites finished loading): layouts read them again.
    void SpriteSizesChanged() { NoteLayoutChange(); }

    // The text of a text key in the current language; without a lookup a key shows as itself.
    using TextLookupFn = std::function<std::string(std::string_view key)>;
    void SetTextLookup(TextLookupFn fn) { _textLookup = std::move(fn); }
    bool HasTextLookup() const { return static_cast<bool>(_textLookup); }
    std::string LookUpText(std::string_view key) const { return _textLookup ? _textLookup(key) : std::string(key); }

private:
    HeadlessTextMeasurer _headless;
    std::shared_ptr<const TextMeasurer> _measurer;
    uint64_t _measurerGeneration = 0;
    SpriteSizeFn _spriteSize;
    TextLookupFn _textLookup;
};

} // namespace terminus
