/*
 * Chooses the display language, keeps a map of that language's texts and fills placeholders in
 * them. A stored choice enters through InitLanguageType, which rebuilds the map at once or,
 * without a usable choice, derives one from the system language, stores it and then rebuilds.
 * Lookups read only this map, so it must be rebuilt after each language change. A player's change
 * runs in the order adopt, store, broadcast, so subscribers already find the new texts.
 */
#include "config/TextManager.h"

#include <cstdlib>

#include "config/ConfigManager.h"
#include "core/Events.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"

namespace terminus {

std::string LanguageTypeName(LanguageType type) {
    switch (type) {
    case LanguageType::Null: return "Null";
    case LanguageType::English: return "English";
    case LanguageType::ChineseSimplified: return "ChineseSimplified";
    case LanguageType::ChineseTraditional: return "ChineseTraditional";
    case LanguageType::TotalCount: return "TotalCount";
    }
    return std::to_string(static_cast<int>(type));
}

// ---- system language ----

SystemLanguage& SystemLanguage::Get() { return Context::Current().Get<SystemLanguage>(); }

// An installed Provider wins outright. Otherwise the first variable that is set and not empty
// decides, in the order POSIX gives them, and later ones are not consulted.
std::string SystemLanguage::Name() const {
    if (Provider) return Provider();
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) return FromLocale(value);
    }
    return FromLocale({});
}

std::string SystemLanguage::FromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    // "zh_Hant_TW.UTF-8" has lost its codeset by now and splits into language "zh" and rest
    // "Hant_TW"; "-" is accepted as a separator as well.
    std::string_view language = base.substr(0, base.find_first_of("_-"));
    // Without a separator, language is as long as base, and substr one past its end would throw;
    // the size test avoids that.
    std::string_view rest = language.size() < base.size() ? base.substr(language.size() + 1) : std::string_view();
    if (base.empty() || base == "C" || base == "POSIX") return "English";
    if (language == "en") return "English";
    if (language == "zh") {
        if (rest.empty()) return "Chinese";
        if (rest == "CN" || rest == "SG" || rest == "Hans" || rest.starts_with("Hans")) return "ChineseSimplified";
        if (rest == "TW" || rest == "HK" || rest == "MO" || rest.starts_with("Hant")) return "ChineseTraditional";
        return "Chinese";
    }
    static constexpr std::pair<std::string_view, std::string_view> kOthers[] = {
        {"fr", "French"},  {"de", "German"},     {"ja", "Japanese"}, {"ko", "Korean"}, {"es", "Spanish"},
        {"it", "Italian"}, {"pt", "Portuguese"}, {"ru", "Russian"},  {"nl", "Dutch"},  {"ar", "Arabic"},
    };
    for (auto [code, name] : kOthers)
        if (language == code) return std::string(name);
    return "Unknown";
}

// ---- composite format ----

bool FormatComposite(std::string_view format, std::span<const std::string> args, std::string& out, std::string* error) {
    out.clear();
    bool ok = true;
    // Only the first fault is kept as the reason; formatting goes on so that out still holds the
    // complete text.
    auto fail = [&](std::string reason) {
        if (ok && error) *error = std::move(reason);
        ok = false;
    };
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') ++i;
            else fail("unbalanced '}' at " + std::to_string(i));
            out.push_back('}');
            continue;
        }
        if (c != '{') {
            out.push_back(c);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out.push_back('{');
            ++i;
            continue;
        }
        size_t close = format.find('}', i + 1);
        std::string_view inner = close == std::string_view::npos ? std::string_view() : format.substr(i + 1, close - i - 1);
        size_t index = 0;
        // At most nine digits are accepted, so the index cannot overflow while it is built up.
        bool digits = !inner.empty() && inner.size() <= 9;
        for (char d : inner) {
            if (d < '0' || d > '9') digits = false;
            else index = index * 10 + static_cast<size_t>(d - '0');
        }
        if (close == std::string_view::npos || !digits) {
            fail("malformed placeholder at " + std::to_string(i));
            out.push_back('{');
            // Only the brace was copied; the loop goes on with the next character, so "{x}" comes
            // out unchanged.
            continue;
        }
        if (index >= args.size()) {
            fail("placeholder {" + std::string(inner) + "} has no argument (" + std::to_string(args.size()) + " given)");
            out.append(format.substr(i, close - i + 1));
        } else {
            out += args[index];
        }
        // Jumps to the closing brace so the loop's increment lands behind it. An argument's own
        // braces are thus never read as placeholders.
        i = close;
    }
    return ok;
}

// ---- TextManager ----

void TextManager::Reset() {
    _curLanguageType = LanguageType::English;
    ResetTextDic();
}

// The view points either into mTextDic or into the caller's key, so it must not be kept across a
// ResetTextDic or beyond the key's lifetime.
std::string_view TextManager::TextOf(std::string_view keyText) const {
    auto it = mTextDic.find(keyText);
    if (it != mTextDic.end()) return it->second;
    log::Warning("没有找到对应的文本:" + std::string(keyText));
    return keyText;
}

std::string TextManager::GetText(std::string_view keyText) const { return std::string(TextOf(keyText)); }

std::string TextManager::GetTextFormatArgs(std::string_view key, std::span<const std::string> args) const {
    const std::string_view format = TextOf(key);
    std::string out;
    std::string error;
    if (!FormatComposite(format, args, out, &error)) log::Error("Text '" + std::string(key) + "' does not fit its arguments: " + error);
    return out;
}

void TextManager::SetDefaultLanguage(bool isSave) {
    const std::string system = SystemLanguage::Get().Name();
    // The names compared are those of LanguageTypeName, so its spellings must match what
    // SystemLanguage::Name returns. "Chinese" equals none of them and ends as Traditional; any
    // other unmatched name leaves the current language as it was.
    for (int i = static_cast<int>(LanguageType::English); i <= static_cast<int>(LanguageType::ChineseTraditional); ++i) {
        LanguageType language = static_cast<LanguageType>(i);
        if (LanguageTypeName(language) == system) _curLanguageType = language;
        else if (system == "Chinese") _curLanguageType = LanguageType::ChineseTraditional;
    }
    // Nothing matched and no language was set before, so English fills the gap.
    if (_curLanguageType == LanguageType::Null) _curLanguageType = LanguageType::English;
    if (isSave) {
        log::Debug("设置默认语言为:" + LanguageTypeName(_curLanguageType));
        StoreLanguage();
        ResetTextDic();
    }
}

void TextManager::ResetTextDic() {
    // Clearing comes first, so a Null language or an absent table leaves an empty map, and lookups
    // then show their keys.
    mTextDic.clear();
    if (_curLanguageType != LanguageType::English && _curLanguageType != LanguageType::ChineseSimplified &&
        _curLanguageType != LanguageType::ChineseTraditional)
        return;
    const TextConfig* table = ConfigDataComponent::Current().FindConfigData<TextConfig>();
    if (!table) {
        log::Error(ConfigManager::NotExistMessage(TextConfig::kTypeName));
        return;
    }
    for (const TextItemConfig& row : table->TextDic()) {
        const std::string& text = _curLanguageType == LanguageType::English ? row.en
            : _curLanguageType == LanguageType::ChineseSimplified           ? row.s_cn
                                                                            : row.t_cn;
        // emplace does not overwrite, so the first row wins when a key occurs twice.
        mTextDic.emplace(row.key, text);
    }
}

void TextManager::InitLanguageType(LanguageType languageType) {
    int value = static_cast<int>(languageType);
    // A stored value that names no language would leave every text showing its key; choose anew.
    if (value < static_cast<int>(LanguageType::English) || value > static_cast<int>(LanguageType::ChineseTraditional)) {
        if (languageType != LanguageType::Null)
            log::Warning("Language type " + std::to_string(value) + " is unknown; the default is chosen");
        languageType = LanguageType::Null;
    }
    _curLanguageType = languageType;
    // Both branches end with a rebuilt map; SetDefaultLanguage rebuilds it itself because it is
    // called with true.
    if (_curLanguageType != LanguageType::Null) ResetTextDic();
    else SetDefaultLanguage(true);
}

// The broadcast comes last so that subscribers refreshing their texts read the rebuilt map. It is
// sent even when the language stays the same.
void TextManager::ChangeCurLanguageType(LanguageType languageType) {
    InitLanguageType(languageType);
    StoreLanguage();
    EventManager::Get().OnChangeLanguage.BroadCastEvent();
}

void TextManager::StoreLanguage() {
    const auto& store = TextHooks::Get().StoreLanguage;
    // An uninstalled hook and a refused store are treated alike: the language stays in force for
    // now and only a warning tells that it was not kept.
    if (!store || !store(static_cast<int>(_curLanguageType)))
        log::Warning("Settings record is not loaded; the language " + LanguageTypeName(_curLanguageType) + " is not stored");
}

} // namespace terminus
