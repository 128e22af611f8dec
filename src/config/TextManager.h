#pragma once
// Localized texts: the current language and the map from text key to its text in that language, built
// from the text table (TextConfig). Missing keys show as the key itself.
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Singleton.h"
#include "platform/context/Context.h"
#include "util/GameTools.h"

namespace terminus {

enum class LanguageType : int { Null = 0, English = 1, ChineseSimplified = 2, ChineseTraditional = 3, TotalCount = 4 };

// "Null", "English", "ChineseSimplified", "ChineseTraditional", "TotalCount"; the number for others.
std::string LanguageTypeName(LanguageType type);

// The device's system language name ("English", "Chinese", "ChineseSimplified", "ChineseTraditional",
// "French", ...). Held by the context; without a provider it is read from the locale environment
// (LC_ALL, LC_MESSAGES, LANG).
struct SystemLanguage {
    std::function<std::string()> Provider;

    static SystemLanguage& Get();
    std::string Name() const;
    // A POSIX locale name as a language name: "zh_CN.UTF-8" → "ChineseSimplified", "zh_TW" →
    // "ChineseTraditional", "zh" → "Chinese", "en_US" → "English", "fr_FR" → "French"; "C", "POSIX"
    // and empty → "English"; other languages → "Unknown".
    static std::string FromLocale(std::string_view locale);
};

// Composite formatting: "{0}", "{1}", ... replaced by the arguments; "{{" and "}}" are literal braces.
// False with the reason in *error when a placeholder has no argument or a brace is unbalanced; `out`
// then holds the text with the faulty part left as it stands.
bool FormatComposite(std::string_view format, std::span<const std::string> args, std::string& out, std::string* error = nullptr);

// Where the text manager keeps the player's language choice, installed by the save layer: answers
// false when the choice could not be stored (no settings record loaded).
struct TextHooks {
    static TextHooks& Get() { return Context::Current().Get<TextHooks>(); }
    std::function<bool(int languageType)> StoreLanguage;
};

class TextManager : public SingletonBase<TextManager> {
public:
    // The current language's text of the key; the key itself (with a warning) when no row has it.
    std::string GetText(std::string_view keyText) const;
    // GetText(key) as a composite format over the arguments (texts as they are, numbers in their
    // default text form). A text that does not fit its arguments is logged and shown unformatted.
    template <class... Args> std::string GetTextFormat(std::string_view key, const Args&... args) const {
        // The arguments live on the stack (short ones need no heap at all).
        const std::array<std::string, sizeof...(Args)> texts{GameTools::StringBuilder(args)...};
        return GetTextFormatArgs(key, texts);
    }
    std::string GetTextFormatArgs(std::string_view key, std::span<const std::string> args) const;
    bool HasText(std::string_view keyText) const { return mTextDic.find(keyText) != mTextDic.end(); }
    size_t TextCount() const { return mTextDic.size(); }

    // Null until the settings record hands over the player's choice (InitLanguageType).
    LanguageType CurLanguageType() const { return _curLanguageType; }
    // Adopts a stored choice; Null (or a value that is no language) picks the device's default and
    // stores it.
    void InitLanguageType(LanguageType languageType);
    // The player's change: adopt, store, and tell every subscriber of OnChangeLanguage.
    void ChangeCurLanguageType(LanguageType languageType);
    // English, Simplified or Traditional Chinese by the system language's name ("Chinese" alone is
    // taken as Traditional); English for every other device. With isSave the choice is stored and the
    // map rebuilt.
    void SetDefaultLanguage(bool isSave);
    // Rebuilds the map from the text table for the current language (empty for Null).
    void ResetTextDic();

    void Reset() override;

private:
    friend class SingletonBase<TextManager>;
    TextManager() = default;
    void StoreLanguage();

    LanguageType _curLanguageType = LanguageType::Null;
    // The text of a key as stored (the key itself, with a warning, when there is none): no copy.
    std::string_view TextOf(std::string_view keyText) const;
    // Looked up by the key as given: no key string is built.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>> mTextDic;
};

} // namespace terminus
