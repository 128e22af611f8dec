/*
 * Chooses a font file for a role. An environment variable wins outright; otherwise FindFont tests
 * the candidates from the settings file in the asset folder, or built-in system paths when that
 * file gives none. The lookup keeps what was tried, so Failure can name it along with the variable
 * to set.
 */
#include "platform/assets/FontLookup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/assets/AssetLocation.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// Any role other than "icons" gets the text font's variable, and likewise its built-in path.
const char* EnvironmentFor(std::string_view role) { return role == "icons" ? "TERMINUS_ICON_FONT" : "TERMINUS_FONT"; }

std::vector<std::string> BuiltInCandidates(std::string_view role) {
    if (role == "icons") return {"/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf"};
    return {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};
}

// The settings' candidates of `role`; the built-in ones when the settings cannot be read (said once
// per lookup as a warning, naming the file).
std::vector<std::string> Candidates(const std::string& assetsDir, std::string_view role) {
    const fs::path file = fs::path(assetsDir) / kFontSettingsPath;
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened leads to the built-in paths without a warning; the warning
    // below is for one that opened but gave no usable entry.
    if (!in) return BuiltInCandidates(role);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const std::optional<json::Value> settings = json::Parse(text, &error);
    // Points into `settings`, which must stay alive until the entries are copied out.
    const json::Value* list = nullptr;
    if (settings && settings->is_object()) {
        auto it = settings->find(std::string(role));
        if (it != settings->end() && it->is_array()) list = &*it;
    }
    std::vector<std::string> candidates;
    if (list) {
        for (const json::Value& entry : *list)
            if (entry.is_string() && !entry.get<std::string>().empty()) candidates.push_back(entry.get<std::string>());
    }
    // Covers bad JSON, a missing role, a value that is not an array and an array without non-empty
    // strings; only bad JSON adds the parser's error.
    if (candidates.empty()) {
        log::Warning("The font settings '" + file.string() + "' list no " + std::string(role) + " font" +
                     (settings ? std::string() : " (" + error + ")") + "; the packaged fonts are looked for");
        return BuiltInCandidates(role);
    }
    return candidates;
}

} // namespace

std::string FontLookup::Failure(std::string_view role) const {
    std::string list;
    for (const std::string& candidate : tried) list += (list.empty() ? "'" : ", '") + candidate + "'";
    return "no " + std::string(role) + " font was found (tried " + list + "); set $" + EnvironmentFor(role) + " to a font file";
}

FontLookup FindFont(const std::string& assetsDir, std::string_view role) {
    FontLookup lookup;
    const char* chosen = std::getenv(EnvironmentFor(role));
    // A variable set to an empty string counts as unset.
    if (chosen && *chosen) {
        lookup.tried.push_back(chosen);
        lookup.path = chosen; // named outright: opening it reports a bad file
        return lookup;
    }
    const std::string dir = assetsDir.empty() ? FindDefaultAssetFolder().found : assetsDir;
    for (const std::string& candidate : Candidates(dir, role)) {
        lookup.tried.push_back(candidate);
        std::error_code ec;
        // The first regular file wins, but the loop goes on, so `tried` lists every candidate even
        // after a hit.
        if (lookup.path.empty() && fs::is_regular_file(candidate, ec)) lookup.path = candidate;
    }
    return lookup;
}

} // namespace terminus
