#include "platform/ui/Graphic.h"

#include <array>
#include <string_view>

namespace terminus {

namespace {

bool ReadBool(const json::Value& v, bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
}

// A colour as "#RRGGBB[AA]" or [r, g, b] / [r, g, b, a] with channels in [0, 1].
bool ReadColor(const json::Value& v, Color& out) {
    if (v.is_string()) {
        auto c = Color::FromHex(v.get<std::string>());
        if (!c) return false;
        out = *c;
        return true;
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
    for (auto& e : v)
        if (!e.is_number()) return false;
    out = Color(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f);
    return true;
}

template <class E, size_t N> bool ReadEnum(const json::Value& v, const std::array<std::string_view, N>& names, E& out) {
    if (!v.is_string()) return false;
    std::string s = v.get<std::string>();
    for (size_t i = 0; i < N; ++i)
        if (names[i] == s) {
            out = static_cast<E>(i);
            return true;
        }
    return false;
}

constexpr std::array<std::string_view, 3> kImageTypes{"Simple", "Sliced", "Filled"};
constexpr std::array<std::string_view, 3> kFillMethods{"Horizontal", "Vertical", "Radial360"};
constexpr std::array<std::string_view, 9> kAlignments{"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                                      "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};

} // namespace

// ---- Widget, CanvasGroup ----

bool Widget::IsInteractable() const { return _interactable && EffectiveCanvasGroup(Object()).interactable; }

bool Widget::SetField(const std::string& field, const json::Value& value) {
    if (field == "interactable") return ReadBool(value, _interactable);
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

CanvasGroupState EffectiveCanvasGroup(const SceneObject& object) {
    CanvasGroupState state;
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        bool stop = false;
        for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->Enabled()) continue;
            state.alpha *= g->Alpha();
            state.blocksRaycasts = state.blocksRaycasts && g->BlocksRaycasts();
            state.interactable = state.interactable && g->Interactable();
            stop = stop || g->IgnoreParentGroups();
        }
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

bool Image::SetField(const std::string& field, const json::Value& value) {
    if (field == "sprite" && value.is_string()) {
        _sprite = value.get<std::string>();
        return true;
    }
    if (field == "type") return ReadEnum(value, kImageTypes, _type);
    if (field == "fillMethod") return ReadEnum(value, kFillMethods, _fillMethod);
    if (field == "fillAmount" && value.is_number()) {
        SetFillAmount(value.get<float>());
        return true;
    }
    if (field == "fillClockwise") return ReadBool(value, _fillClockwise);
    if (field == "cornerRadius" && value.is_number()) {
        SetCornerRadius(value.get<float>());
        return true;
    }
    return Graphic::SetField(field, value);
}

void Text::SetText(std::string text) {
    if (text == _text && !_runs.empty()) return;
    _text = std::move(text);
    Reparse();
}

void Text::SetRichText(bool v) {
    _richText = v;
    Reparse();
}

void Text::Reparse() {
    // Without a tag a rich text is one plain run as well; the run keeps its storage between texts.
    if (_richText && _text.find('<') != std::string::npos) {
        _runs = ParseRichText(_text);
    } else if (_text.empty()) {
        _runs.clear();
    } else {
        _runs.resize(1);
        _runs[0].text.assign(_text);
        _runs[0].color.reset();
        _runs[0].size.reset();
    }
}

std::string Text::DisplayedText() const {
    std::string out;
    for (auto& r : _runs) out += r.text;
    return out;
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
    if (field == "alignment") return ReadEnum(value, kAlignments, _alignment);
    if (field == "richText" && value.is_boolean()) {
        SetRichText(value.get<bool>());
        return true;
    }
    return Graphic::SetField(field, value);
}

} // namespace terminus
