/*
 * Finds the default asset folder from where the running executable lies. FindAssetFolder considers
 * a single candidate, chosen by whether the program sits in its build folder, and records it
 * whether or not it exists. Failure words that record for the user.
 */
#include "platform/assets/AssetLocation.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace terminus {

std::string AssetSearch::Failure() const {
    std::string list;
    for (const std::string& dir : tried) list += (list.empty() ? "'" : ", '") + dir + "'";
    return "no asset folder was found (tried " + (list.empty() ? std::string("nothing: the program's folder is unknown") : list) +
        "); name one with --assets";
}

AssetSearch FindAssetFolder(const std::string& programDir, const std::string& buildDir, const std::string& sourceAssets) {
    AssetSearch search;
    auto consider = [&](const fs::path& dir) {
        // Normalised without touching the disk: "/opt/bin/../share/terminus" is recorded as
        // "/opt/share/terminus".
        search.tried.push_back(dir.lexically_normal().string());
        std::error_code ec;
        if (search.found.empty() && fs::is_directory(dir, ec)) search.found = search.tried.back();
    };
    if (programDir.empty()) return search;
    std::error_code ec;
    // Compares the folders themselves, not their spelling, so a symlinked build path still
    // matches. A failed comparison counts as false and selects the installed layout.
    if (!buildDir.empty() && fs::equivalent(programDir, buildDir, ec)) consider(sourceAssets);
    else consider(fs::path(programDir) / ".." / "share" / "terminus");
    return search;
}

AssetSearch FindDefaultAssetFolder() { return FindAssetFolder(ProgramDir(), TERMINUS_BUILD_DIR, TERMINUS_SOURCE_ASSETS); }

std::string ProgramDir() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : program.parent_path().string();
}

} // namespace terminus
