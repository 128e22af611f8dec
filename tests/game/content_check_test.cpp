// Content that cannot be played stops the start with one message naming the file, row and field.
#include <gtest/gtest.h>

#include "TestTempDir.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/Game.h"
#include "platform/log/Log.h"
#include "platform/storage/KvStore.h"

namespace fs = std::filesystem;

namespace terminus::testing {
namespace {

// Each case copies the source assets to a temporary folder, damages one file of the copy, starts a
// Game on it and looks for the expected fragments in the error text. Replace swaps the first match
// only, so the searched text must first occur in the row the case expects to be named. If the text
// is gone from the asset, Replace fails the test and returns, but the case itself carries on with
// undamaged content.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    text.replace(at, from.size(), to);
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the game reads it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

TEST(ContentCheckTest, DamagedContentStopsTheStartNamingWhereAndWhy) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& assets)> damage;
        // Each fragment is searched for on its own, so their order in the message is not checked.
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"wallet",
         [](const fs::path& a) { Replace(a / "Configs/initSave/initFrequentConfig.json", "\"2\": 50", "\"2\": -50"); },
         {"the starting wallet 'Configs/initSave/initFrequentConfig", "entry \"2\", field 'currencyPatch'", "got -50"}},
        {"negative price",
         [](const fs::path& a) { Replace(a / "Configs/StoreConfig.json", "\"price\": 30.0", "\"price\": -30.0"); },
         {"StoreConfig", "element 0 (id 1), field 'price'", "cannot be negative"}},
        {"empty table",
         [](const fs::path& a) { std::ofstream(a / "Configs/LoginConfig.json", std::ios::trunc) << "[]"; },
         {"LoginConfig", "the table has no row"}},
        {"broken scene",
         [](const fs::path& a) {
             // The file still exists but its JSON ends midway. This needs a scene longer than 5000
             // bytes; resize_file would pad a shorter one with zeros.
             fs::resize_file(a / "Scenes/GameScene.json", 5000); // cut short
         },
         {"找不到场景 'GameScene': ", "JSON"}},
    };
    for (const Case& c : cases) {
        TempDir dir("terminus_content");
        const fs::path assets = dir.path / "assets";
        fs::copy(TERMINUS_SOURCE_ASSETS, assets, fs::copy_options::recursive);
        c.damage(assets);
        GameOptions o;
        o.assetsDir = assets.string();
        o.dataDir = (dir.path / "data").string();
        std::string error;
        {
            // The capture is declared before the game and so outlives it. The block ends the game
            // before the save file is opened below.
            log::Capture capture;
            Game game(o);
            EXPECT_FALSE(game.RunSeconds(1, error)) << c.name;
        }
        for (const std::string& s : c.said) EXPECT_NE(error.find(s), std::string::npos) << c.name << ": " << s << " in " << error;
        // Built as a std::string because == on two char pointers would compare addresses.
        if (std::string(c.name) == "wallet") {
            // The empty wallet of the stopped start is not stored: the next start, with the asset mended, begins with its money.
            KvStore store;
            ASSERT_TRUE(store.Open((dir.path / "data" / "save.db").string()));
            EXPECT_FALSE(store.Exists("FrequentSaveData"));
        }
    }
}

} // namespace
} // namespace terminus::testing
