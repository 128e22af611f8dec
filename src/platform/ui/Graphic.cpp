/*
 * Implements the state behind drawn widgets: what canvas groups above an object do to it, which
 * part of an image is filled, and how a text is parsed, measured and cut. Field loading runs from
 * the derived class down to Widget, and false means that nobody took the field. Text works lazily.
 * Setters mark the runs stale or note a change, and the const readers rebuild the runs and then
 * the layout when asked, so each reader of the runs must call EnsureRuns first. Layout results are
 * cached under keys made of the text's version, the measurer's generation and the available size.
 */
#include "platform/ui/Graphic.h"

#include "platform/json/Json.h"
#include "platform/ui/UiFields.h"
#include "platform/ui/UiHooks.h"
#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>

namespace terminus {

namespace {

using namespace uifields;

constexpr std::array<std::string_view, 3> kImageTypes{"Simple", "Sliced", "Filled"};
constexpr std::array<std::string_view, 3> kFillMethods{"Horizontal", "Vertical", "Radial360"};

} // namespace

// ---- Widget, CanvasGroup ----

bool Widget::IsInteractable() const { return _interactable && EffectiveCanvasGroup(Object()).interactable; }

bool Widget::SetField(const std::string& field, const json::Value& value) {
    if (field == "interactable") return ReadBool(value, _interactable);
    // End of the chain of SetField calls: the field is unknown.
    return false;
}

bool CanvasGroup::SetField(const std::string& field, const json::Value& value) {
    if (field == "alpha" && value.is_number()) {
        SetAlpha(value.get<float>());
        return true;
    }
    if (field == "blocksRaycasts") return ReadBool(value, _blocksRaycasts);
    if (field == "interactable") return ReadBool(value, _interactable);
    if (field == "ignoreParentGroups") return ReadBool(value, _ignoreParentGroups);
    return false;
}

// Walks from the object to the root. Alphas multiply, so groups of 0.5 on the object and 0.5 on
// its parent leave a quarter; each flag stays true only while every group met agrees.
CanvasGroupState EffectiveCanvasGroup(const SceneObject& object) {
    CanvasGroupState state;
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        // The rectangle knows its object's groups; objects without one are asked.
        const RectTransform* rt = o->GetComponent<RectTransform>();
        if (rt && !rt->Parts().group) continue;
        bool stop = false;
        auto apply = [&](const CanvasGroup& g) {
            // A disabled group counts for nothing, and its wish to ignore the parents is dropped
            // too.
            if (!g.Enabled()) return;
            state.alpha *= g.Alpha();
            state.blocksRaycasts = state.blocksRaycasts && g.BlocksRaycasts();
            state.interactable = state.interactable && g.Interactable();
            // Only noted here: the other groups on the same object still apply before the walk
            // ends.
            stop = stop || g.IgnoreParentGroups();
        };
        // With a single group the rectangle's own pointer saves a search through the components.
        if (rt && !rt->Parts().moreGroups) apply(*rt->Parts().group);
        else
            for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) apply(*g);
        if (stop) break;
    }
    return state;
}

// ---- Graphic, Image, Text ----

bool Graphic::SetField(const std::string& field, const json::Value& value) {
    if (field == "color") return ReadColor(value, _color);
    if (field == "alpha" && value.is_number()) {
        SetAlpha(value.get<float>());
        return true;
    }
    if (field == "raycastTarget") return ReadBool(value, _raycastTarget);
    return Widget::SetField(field, value);
}

void Graphic::ContentChanged() const {
    // Objects outside any layout skip the notice, so changing them causes no layout work.
    if (RectTransform* rt = Rect(); rt && rt->TakesPartInLayout()) NoteLayoutChange();
}

void Image::SetSprite(std::string name) {
    if (name == _sprite) return;
    _sprite = std::move(name);
    ContentChanged();
}

// The part to draw for straight fills; simple, sliced and radial images get the whole rectangle.
UiRect Image::FilledRect() const {
    RectTransform* rt = Rect();
    UiRect r = rt ? rt->Rect() : UiRect{};
    if (_type != ImageType::Filled || _fillMethod == FillMethod::Radial360) return r;
    // Odd origins fill from the far side. A width of 200 filled to 0.25 is 50 wide: origin 0 puts
    // it at x, origin 1 at x + 150.
    const bool fromFar = _fillOrigin % 2 == 1;
    if (_fillMethod == FillMethod::Horizontal) {
        const float w = r.width * _fillAmount;
        return {fromFar ? r.x + r.width - w : r.x, r.y, w, r.height};
    }
    const float h = r.height * _fillAmount;
    return {r.x, fromFar ? r.y + r.height - h : r.y, r.width, h};
}

float Image::RadialStartAngle() const {
    static constexpr float kAngles[4] = {270, 0, 90, 180}; // bottom, right, top, left
    // SetField accepts any origin from 0 up, so the remainder keeps the index inside the table:
    // origin 5 reads entry 1.
    return kAngles[_fillOrigin % 4];
}

bool Image::ContentSize(float, Vec2& out) const {
    // Without a sprite the image has no content size to offer, and `out` is left as it was.
    if (_sprite.empty()) return false;
    out = UiHooks::Current().SpriteSize(_sprite);
    return true;
}

bool Image::SetNativeSize() {
    RectTransform* rt = Rect();
    Vec2 size = UiHooks::Current().SpriteSize(_sprite);
    // A size that is zero, negative or NaN leaves the rectangle unchanged instead of collapsing
    // it.
    if (!rt || !(size.x > 0) || !(size.y > 0)) return false;
    rt->SetSize(size);
    return true;
}

bool Image::SetField(const std::string& field, const json::Value& value) {
    if (field == "sprite" && value.is_string()) {
        _sprite = value.get<std::string>();
        return true;
    }
    if (field == "fillOrigin" && value.is_number_integer() && value.get<int>() >= 0) {
        _fillOrigin = value.get<int>();
        return true;
    }
    if (field == "outline") return ReadBool(value, _outline);
    if (field == "outlineColor") return ReadColor(value, _outlineColor);
    if (field == "outlineWidth" && value.is_number() && value.get<float>() >= 0) {
        _outlineWidth = value.get<float>();
        return true;
    }
    if (field == "cornerRadius" && value.is_number() && value.get<float>() >= 0) {
        _cornerRadius = value.get<float>();
        return true;
    }
    if (field == "type") return ReadEnum(value, kImageTypes, _type);
    if (field == "fillMethod") return ReadEnum(value, kFillMethods, _fillMethod);
    if (field == "fillAmount" && value.is_number()) {
        SetFillAmount(value.get<float>());
        return true;
    }
    if (field == "fillClockwise") return ReadBool(value, _fillClockwise);
    return Graphic::SetField(field, value);
}

void Text::SetText(std::string text) {
    // Setting the same text again does nothing, with one exception: a non-empty text whose parsed
    // runs came out empty is marked for parsing again.
    if (text == _text && (_runsStale || !_runs.empty() || _text.empty())) return;
    _text = std::move(text);
    Reparse();
}

void Text::SetFontSize(int size) {
    // Must stay at 1 or more, because Layout divides by the font size to get its scale.
    size = size < 1 ? 1 : size;
    if (size == _fontSize) return;
    _fontSize = size;
    Changed();
}

void Text::SetAlignment(Alignment a) {
    if (a == _alignment) return;
    _alignment = a;
    Changed();
}

void Text::SetRichText(bool v) {
    _richText = v;
    Reparse();
}

void Text::SetWrap(bool v) {
    if (v == _wrap) return;
    _wrap = v;
    Changed();
}

void Text::SetBestFit(bool v) {
    if (v == _bestFit) return;
    _bestFit = v;
    Changed();
}

void Text::SetBestFitSizes(int minSize, int maxSize) {
    _bestFitMin = std::max(1, minSize);
    // A maximum of 0 stands for "up to the font size"; Layout resolves it, so later changes of the
    // font size count.
    _bestFitMax = std::max(0, maxSize);
    Changed();
}

void Text::SetLineSpacing(float v) {
    // Negated so that NaN is refused along with zero and negative values.
    if (!(v > 0)) return;
    _lineSpacing = v;
    Changed();
}

void Text::SetTextKey(std::string key) {
    _textKey = std::move(key);
    RefreshTextKey();
}

void Text::RefreshTextKey() {
    if (_textKey.empty()) return;
    UiHooks& hooks = UiHooks::Current();
    // Without a lookup the present text stays. The key is kept, so a later call can still fill it
    // in.
    if (hooks.HasTextLookup()) SetText(hooks.LookUpText(_textKey));
}

void Text::Reparse() {
    // The runs are made when next read: a label given a text and then a key's text as it is made
    // parses once.
    _runsStale = true;
    Changed();
}

uint64_t Text::NextRunsStamp() {
    // One counter serves all texts, so no two parses share a stamp, even in different objects.
    // Relaxed order is enough, since only the uniqueness of the number matters.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Const for its callers, yet it rebuilds the cached runs; views into the old runs do not survive
// that.
void Text::EnsureRuns() const {
    if (!_runsStale) return;
    _runsStale = false;
    _runsStamp = NextRunsStamp();
    // Without a tag a rich text is one plain run as well; the run keeps its storage between texts.
    if (_richText && _text.find('<') != std::string::npos) {
        _runs = ParseRichText(_text);
    } else if (_text.empty()) {
        _runs.clear();
    } else {
        _runs.resize(1);
        _runs[0].text.assign(_text);
        // The reused run may come from a tagged text, so its colour and size must be cleared or
        // they would leak into this plain one.
        _runs[0].color.reset();
        _runs[0].size.reset();
    }
}

// The text without its tags, in full: the limit on visible characters is not applied.
std::string Text::DisplayedText() const {
    EnsureRuns();
    std::string out;
    for (auto& r : _runs) out += r.text;
    return out;
}

size_t Text::CharacterCount() const {
    EnsureRuns();
    size_t n = 0;
    // Counts code points, not bytes: "é" as one code point is two bytes in UTF-8 and counts once.
    for (auto& r : _runs) n += CodePointCount(r.text);
    return n;
}

std::string Text::VisibleRichText() const {
    // A negative limit means that everything is visible.
    if (_maxVisible < 0) return _text;
    // The limit counts characters, so it is turned into a byte length that does not split a code
    // point.
    if (!_richText) return _text.substr(0, CodePointPrefixBytes(_text, static_cast<size_t>(_maxVisible)));
    return RichTextPrefix(_text, static_cast<size_t>(_maxVisible));
}

namespace {

TextLayoutSettings SettingsFor(const Text& t, const Vec2& box) {
    TextLayoutSettings s;
    s.box = box;
    s.fontSize = t.FontSize();
    s.wrap = t.Wrap();
    s.lineSpacing = t.LineSpacing();
    const int a = static_cast<int>(t.GetAlignment());
    // The alignment value packs a column and a row in threes: value 5 gives horizontal 2 and
    // vertical 1.
    s.horizontal = a % 3;
    s.vertical = a / 3;
    return s;
}

} // namespace

// The returned reference is to the cached layout, which a later call overwrites once the text, the
// measurer or the box has changed.
const TextLayout& Text::Layout() const {
    EnsureRuns();
    RectTransform* rt = Rect();
    const Vec2 box = rt ? rt->Size() : Vec2::Zero();
    const UiHooks& hooks = UiHooks::Current();
    LayoutKey key{_version, hooks.MeasurerGeneration(), box};
    if (key == _layoutKey) return _layout;
    _layoutKey = key;
    const TextMeasurer& measurer = hooks.Measurer();
    TextLayoutSettings s = SettingsFor(*this, box);
    _resolvedSize = _fontSize;
    if (_bestFit) {
        // The largest whole size that fits, by halving the range of sizes.
        const int top = _bestFitMax > 0 ? _bestFitMax : _fontSize;
        // The minimum is capped at the top size. If nothing fits, `best` stays at this lower bound
        // and the text overflows. For sizes 10 to 20 where 16 is the largest that fits, the tries
        // are 15 (fits), 18 (no), 16 (fits), 17 (no).
        int lo = std::min(_bestFitMin, top), hi = top, best = lo;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            // Relative to the font size: trying 18 with a font size of 24 gives 0.75.
            s.sizeScale = static_cast<float>(mid) / static_cast<float>(_fontSize);
            LayOutText(_runs, s, measurer, _layout);
            // A wrapping text is judged by its height alone; without wrapping its width must fit
            // as well. The 0.01 absorbs rounding.
            const bool fits = _layout.size.y <= box.y + 0.01f && (_wrap || _layout.size.x <= box.x + 0.01f);
            if (fits) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        _resolvedSize = best;
        s.sizeScale = static_cast<float>(best) / static_cast<float>(_fontSize);
    }
    // Needed after the search too, since the last size tried may be one that did not fit.
    LayOutText(_runs, s, measurer, _layout);
    return _layout;
}

int Text::ResolvedFontSize() const {
    // Called for its side effect of bringing _resolvedSize up to date.
    Layout();
    return _resolvedSize;
}

// Returns a view into the runs, to be used before the text changes.
std::string_view Text::SpanText(const TextSpan& span) const {
    EnsureRuns();
    if (span.run >= _runs.size()) return {};
    std::string_view text = std::string_view(_runs[span.run].text).substr(span.begin, span.end - span.begin);
    if (_maxVisible < 0) return text;
    const size_t visible = static_cast<size_t>(_maxVisible);
    if (span.firstChar >= visible) return {};
    // With 13 visible characters, a span whose first character is number 10 shows its first 3.
    return text.substr(0, CodePointPrefixBytes(text, visible - span.firstChar));
}

// Keeps two caches, because the unbroken size does not depend on the wrap width while the height
// does. Only the last width is remembered, so alternating between two widths measures each time.
// Best fit is not considered: the measuring is done at the plain font size.
Vec2 Text::PreferredSize(float wrapWidth) const {
    EnsureRuns();
    const UiHooks& hooks = UiHooks::Current();
    const PreferredKey widthKey{_version, hooks.MeasurerGeneration(), 0};
    if (!(widthKey == _widthKey)) {
        _widthKey = widthKey;
        TextLayout scratch;
        TextLayoutSettings s = SettingsFor(*this, {0, 0});
        s.wrap = false;
        LayOutText(_runs, s, hooks.Measurer(), scratch);
        _unbroken = scratch.size;
    }
    // No wrap, or no usable width to wrap at, gives the unbroken size.
    if (!_wrap || !(wrapWidth > 0)) return _unbroken;
    const PreferredKey heightKey{_version, hooks.MeasurerGeneration(), wrapWidth};
    if (!(heightKey == _heightKey)) {
        _heightKey = heightKey;
        TextLayout scratch;
        TextLayoutSettings s = SettingsFor(*this, {wrapWidth, 0});
        LayOutText(_runs, s, hooks.Measurer(), scratch);
        _wrappedHeight = scratch.size.y;
    }
    // The width is the unbroken one even when wrapped; only the height follows wrapWidth.
    return {_unbroken.x, _wrappedHeight};
}

bool Text::SetField(const std::string& field, const json::Value& value) {
    if (field == "text" && value.is_string()) {
        SetText(value.get<std::string>());
        return true;
    }
    if (field == "fontSize" && value.is_number_integer()) {
        SetFontSize(value.get<int>());
        return true;
    }
    if (field == "alignment") {
        if (!ReadEnum(value, kAlignments, _alignment)) return false;
        // The alignment was written directly, not through its setter, so the change must be noted
        // here.
        Changed();
        return true;
    }
    if (field == "richText" && value.is_boolean()) {
        SetRichText(value.get<bool>());
        return true;
    }
    if (field == "wrap" && value.is_boolean()) {
        SetWrap(value.get<bool>());
        return true;
    }
    if (field == "bestFit" && value.is_boolean()) {
        SetBestFit(value.get<bool>());
        return true;
    }
    if (field == "bestFitMinSize" && value.is_number_integer() && value.get<int>() >= 1) {
        // Each of the two size fields passes the other's present value along, so they can be
        // loaded in either order.
        SetBestFitSizes(value.get<int>(), _bestFitMax);
        return true;
    }
    if (field == "bestFitMaxSize" && value.is_number_integer() && value.get<int>() >= 0) {
        SetBestFitSizes(_bestFitMin, value.get<int>());
        return true;
    }
    if (field == "lineSpacing" && value.is_number() && value.get<float>() > 0) {
        SetLineSpacing(value.get<float>());
        return true;
    }
    if (field == "textKey" && value.is_string()) {
        _textKey = value.get<std::string>(); // read at Awake, when the lookup is known
        return true;
    }
    return Graphic::SetField(field, value);
}

} // namespace terminus
