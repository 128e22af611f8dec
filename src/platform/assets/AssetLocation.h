#pragma once
// Where the asset folder is when none is named: an installed program finds it at
// "<prefix>/share/terminus" from its own folder "<prefix>/bin"; a program run from the build tree it
// was built in uses the sources' asset folder. The source tree is never searched from anywhere else.
#include <string>
#include <vector>

namespace terminus {

struct AssetSearch {
    std::string found; // the folder; empty when none of `tried` is one
    std::vector<std::string> tried; // the folders looked at, in order
    // "no asset folder was found (tried '...'); name one with --assets"
    std::string Failure() const;
};

// The search for a program in `programDir`, built in `buildDir` from sources whose assets are
// `sourceAssets`.
AssetSearch FindAssetFolder(const std::string& programDir, const std::string& buildDir, const std::string& sourceAssets);
// The search for the running program, with the folders of the build that made it.
AssetSearch FindDefaultAssetFolder();
// The running program's folder (from /proc/self/exe); empty when it cannot be read.
std::string ProgramDir();

} // namespace terminus
