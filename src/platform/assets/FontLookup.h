#pragma once
// Which font files the program draws with, by role: "text" (the CJK face for all three languages) and
// "icons" (the pictograms). $TERMINUS_FONT and $TERMINUS_ICON_FONT name a file outright; otherwise the
// lookup settings "Fonts/Fonts.json" of the asset folder list the candidate files of each role
// ({"text": [paths], "icons": [paths]}) and the first that exists is used. Without readable settings
// the Debian packages' files are the candidates.
#include <string>
#include <string_view>
#include <vector>

namespace terminus {

inline constexpr const char* kFontSettingsPath = "Fonts/Fonts.json";

struct FontLookup {
    std::string path; // the chosen file; empty when no candidate exists
    std::vector<std::string> tried; // the candidates in order
    // "no text font was found (tried '...'); set $TERMINUS_FONT"
    std::string Failure(std::string_view role) const;
};

// The font of `role` for the asset folder `assetsDir` (empty: the default asset folder).
FontLookup FindFont(const std::string& assetsDir, std::string_view role);

} // namespace terminus
