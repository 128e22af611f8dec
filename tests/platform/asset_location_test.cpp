// Where the program looks for its assets: beside itself when installed, the sources' folder only
// when run from the build tree that made it.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestTempDir.h"
#include "platform/assets/AssetLocation.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// Each case passes the same build and source folders and changes only the program's folder, so the
// program's place alone decides the answer.
TEST(AssetLocationTest, InstalledProgramsUseTheirPrefixAndTheBuildTreeTheSources) {
    testing::TempDir root;
    const fs::path prefix = root.path / "prefix", build = root.path / "build", sources = root.path / "src" / "assets";
    for (const fs::path& dir : {prefix / "bin", prefix / "share" / "terminus", build, sources}) fs::create_directories(dir);
    const fs::path bare = root.path / "bare";
    fs::create_directories(bare / "bin");
    struct Case {
        const char* name;
        fs::path programDir;
        fs::path found;
        fs::path tried;
    };
    // An empty found means no folder exists, while tried still names the place that was looked at.
    const Case cases[] = {
        {"installed", prefix / "bin", prefix / "share" / "terminus", prefix / "share" / "terminus"},
        {"build tree", build, sources, sources},
        {"installed without its share folder (never the sources)", bare / "bin", "", bare / "share" / "terminus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AssetSearch search = FindAssetFolder(c.programDir.string(), build.string(), sources.string());
        EXPECT_EQ(search.found, c.found.string());
        // Exactly one folder is tried in each case, so an installed program has no fallback to the
        // sources.
        EXPECT_EQ(search.tried, std::vector<std::string>{c.tried.string()});
    }
    const AssetSearch missing = FindAssetFolder((bare / "bin").string(), build.string(), sources.string());
    EXPECT_EQ(missing.Failure(),
              "no asset folder was found (tried '" + (bare / "share" / "terminus").string() + "'); name one with --assets");
}

TEST(AssetLocationTest, TheTestProgramRunsFromItsBuildTree) {
    // Holds only while the build puts the test program directly into this folder.
    EXPECT_EQ(fs::path(ProgramDir()), fs::path(TERMINUS_TEST_BINARY_DIR));
    // The found folder is compared as text, so the configured path is first cleared of its dot
    // parts.
    EXPECT_EQ(FindDefaultAssetFolder().found, fs::path(TERMINUS_SOURCE_ASSETS).lexically_normal().string());
}

} // namespace
} // namespace terminus
