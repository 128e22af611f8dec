// The font lookup: the environment names a file outright, else the asset folder's settings list the
// candidates and the first that exists wins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestTempDir.h"
#include "platform/assets/FontLookup.h"
#include "platform/log/Log.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// Both variables are cleared before and after each test, so neither the caller's shell nor an
// earlier test can decide which font is found. The font file holds a single "x", which is enough
// because the lookup asks for existence and does not read the font.
struct FontLookupTest : ::testing::Test {
    testing::TempDir dir;
    void SetUp() override {
        unsetenv("TERMINUS_FONT");
        unsetenv("TERMINUS_ICON_FONT");
        fs::create_directories(dir.path / "Fonts");
        std::ofstream(dir.path / "there.ttf") << "x";
    }
    void TearDown() override {
        unsetenv("TERMINUS_FONT");
        unsetenv("TERMINUS_ICON_FONT");
    }
    // The stream is a temporary, so the text is flushed and the file closed by the end of the
    // statement, before FindFont reads it.
    void Settings(const std::string& text) { std::ofstream(dir.path / kFontSettingsPath) << text; }
    std::string Path(const char* name) const { return (dir.path / name).string(); }
};

TEST_F(FontLookupTest, TheFirstExistingCandidateOfTheRoleIsChosen) {
    // The paths are pasted into the JSON unescaped, so the temporary folder's path must not hold
    // quotes or backslashes.
    Settings(R"({"text": [")" + Path("missing.ttc") + R"(", ")" + Path("there.ttf") + R"("], "icons": [")" + Path("gone.ttf") + R"("]})");
    const FontLookup text = FindFont(dir.str(), "text");
    EXPECT_EQ(text.path, Path("there.ttf"));
    // The list of tried paths includes the winner, not just the misses before it.
    EXPECT_EQ(text.tried, (std::vector<std::string>{Path("missing.ttc"), Path("there.ttf")}));
    const FontLookup icons = FindFont(dir.str(), "icons");
    EXPECT_EQ(icons.path, "");
    EXPECT_EQ(icons.Failure("icons"), "no icons font was found (tried '" + Path("gone.ttf") + "'); set $TERMINUS_ICON_FONT to a font file");
}

TEST_F(FontLookupTest, TheEnvironmentNamesTheFileOutright) {
    Settings(R"({"text": [")" + Path("there.ttf") + R"("]})");
    setenv("TERMINUS_FONT", "/elsewhere/chosen.ttf", 1);
    // The variable wins although the settings list a font that exists, and its path comes back as
    // given.
    EXPECT_EQ(FindFont(dir.str(), "text").path, "/elsewhere/chosen.ttf");
    EXPECT_EQ(FindFont(dir.str(), "icons").tried.front(), "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf")
        << "the icons' variable is another one";
}

TEST_F(FontLookupTest, UnreadableSettingsFallBackToThePackagedFontsWithAWarning) {
    struct Case {
        // An empty text stands for no settings file at all, which is normal and gives no warning;
        // a file that is there but unusable for the role gives one.
        const char* name;
        std::string settings;
        int warnings;
    };
    const Case cases[] = {
        {"no settings file", "", 0},
        {"malformed", "{\"text\": [", 1},
        {"role not listed", R"({"icons": ["/x.ttf"]})", 1},
        {"not a list of paths", R"({"text": "/x.ttf"})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the case before, so that a case without settings really runs without
        // any.
        fs::remove(dir.path / kFontSettingsPath);
        if (!c.settings.empty()) Settings(c.settings);
        log::Capture capture;
        const FontLookup lookup = FindFont(dir.str(), "text");
        EXPECT_EQ(lookup.tried, std::vector<std::string>{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"});
        EXPECT_EQ(capture.Count(log::Level::Warning, kFontSettingsPath), c.warnings);
    }
}

TEST(FontSettingsTest, TheCommittedSettingsFindTheInstalledFonts) {
    for (const char* role : {"text", "icons"}) {
        // Reads the source tree's own assets instead of the temporary folder, so the machine needs
        // a listed font for each role, or an environment variable that names one.
        const FontLookup lookup = FindFont(TERMINUS_SOURCE_ASSETS, role);
        EXPECT_FALSE(lookup.path.empty()) << lookup.Failure(role);
    }
}

} // namespace
} // namespace terminus
