// The committed balancing content must be exactly what tools/content/generate.py writes, and every file
// must be readable by the game's table classes.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "TestServices.h"
#include "TestTempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/ConfigTables.h"
#include "platform/context/Context.h"

namespace fs = std::filesystem;
using namespace terminus;

namespace {

using terminus::testing::ReadFile;
using terminus::testing::ShellQuote;

// The parent is taken from the path text alone, so TERMINUS_SOURCE_ASSETS must not end in a slash:
// "x/assets" gives "x", while "x/assets/" would give "x/assets" again.
fs::path RepoRoot() { return fs::path(TERMINUS_SOURCE_ASSETS).parent_path(); }
fs::path CommittedAssets() { return fs::path(TERMINUS_SOURCE_ASSETS); }

// Runs python3 through the shell and treats a non-zero status as absent, which lets the generator
// test be skipped instead of failed on a machine without Python.
bool HasPython() { return std::system("python3 --version > /dev/null 2>&1") == 0; }

// Derives the file names from the registered table types, so a newly registered type is expected
// on disk without editing this list. The wallet patch is added by hand because the loop covers
// only Configs/<type name>.json.
std::vector<std::string> ExpectedFiles() {
    std::vector<std::string> files;
    for (const auto& type : AllConfigTableTypes()) files.push_back(std::string("Configs/") + type.name + ".json");
    files.push_back("Configs/initSave/initFrequentConfig.json");
    return files;
}

// parse throws on malformed text, so a broken file fails the calling test here and is not read as
// an empty table.
nlohmann::json ParseCommitted(const std::string& relative) { return nlohmann::json::parse(ReadFile(CommittedAssets() / relative)); }

struct TempDir : terminus::testing::TempDir {
    TempDir() : terminus::testing::TempDir("terminus_content") {}
};

} // namespace

TEST(ContentGenerator, RegeneratedFilesAreByteIdenticalToCommittedOnes) {
    if (!HasPython()) GTEST_SKIP() << "python3 is not installed, so the content generator cannot be run";
    TempDir out;
    // Fatal, because an empty path would turn the target below into a relative folder under the
    // current directory.
    ASSERT_FALSE(out.path.empty()) << "could not create a temporary folder";
    // A space in the folder name checks that the paths are passed through the shell intact.
    fs::path target = out.path / "with space";
    // Only standard output is dropped; what the generator prints to standard error still reaches
    // the test log.
    std::string command = "python3 " + ShellQuote((RepoRoot() / "tools" / "content" / "generate.py").string()) + " --out " +
        ShellQuote(target.string()) + " > /dev/null";
    // Has to stop the test on failure: the directory iterator below throws when the target folder
    // does not exist.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // Paths are stored relative to the target and with forward slashes, the same form
    // ExpectedFiles returns, so the two can be compared as plain strings.
    std::set<std::string> produced;
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        if (entry.is_regular_file()) produced.insert(fs::relative(entry.path(), target).generic_string());
    }
    for (const auto& file : ExpectedFiles()) EXPECT_TRUE(produced.count(file)) << file << " was not written";
    for (const auto& file : produced) {
        fs::path committed = CommittedAssets() / file;
        ASSERT_TRUE(fs::exists(committed)) << file << " is produced but not committed under assets/";
        // Compared as a bool and not with EXPECT_EQ, so a mismatch does not print two whole files
        // into the log.
        EXPECT_TRUE(ReadFile(target / file) == ReadFile(committed))
            << file << " differs from the committed file; run tools/content/generate.py and commit the result";
    }
}

TEST(ContentGenerator, EveryTableIsAnArrayOfObjectsThatTheGameLoads) {
    Context ctx;
    // Declared after ctx, so the scope ends first, while the context it was given still exists.
    ContextScope scope{ctx};
    terminus::testing::BuildThroughConfig(ctx);
    for (const auto& type : AllConfigTableTypes()) {
        std::string relative = std::string("Configs/") + type.name + ".json";
        std::string text = ReadFile(CommittedAssets() / relative);
        // With exceptions turned off, malformed text yields a discarded value. That is not an
        // array, so the next assertion reports the file by name.
        nlohmann::json rows = nlohmann::json::parse(text, nullptr, false);
        ASSERT_TRUE(rows.is_array()) << relative;
        EXPECT_FALSE(rows.empty()) << relative;
        for (const auto& row : rows) EXPECT_TRUE(row.is_object() && !row.empty()) << relative;

        // A fresh table is created for each type and receives the raw text, so the game's own
        // loader does its parsing independently of the JSON checks above.
        auto table = type.create();
        std::string error;
        EXPECT_TRUE(table->LoadConfig(text, &error)) << relative << ": " << error;
    }
    nlohmann::json wallet = ParseCommitted("Configs/initSave/initFrequentConfig.json");
    // Checked before the lookups below, because operator[] on a non-const JSON object would insert
    // a null for a missing key.
    ASSERT_TRUE(wallet.contains("currencyPatch") && wallet["currencyPatch"].is_object());
    for (const auto& [currency, amount] : wallet["currencyPatch"].items()) {
        EXPECT_TRUE(amount.is_number_integer()) << currency;
    }
    // Currency "1" falls back to 0 when it is absent, so a missing entry fails just like an amount
    // of zero.
    EXPECT_GT(wallet["currencyPatch"].value("1", 0), 0) << "a fresh wallet needs coins for the first build";
}

TEST(ContentGenerator, TablesReferToExistingRowsAndTextKeys) {
    // The text keys are gathered first, since the field checks and the literal key checks below
    // both look them up here.
    std::set<std::string> keys;
    for (const auto& row : ParseCommitted("Configs/TextConfig.json")) {
        keys.insert(row.at("key").get<std::string>());
        for (const char* lang : {"en", "s_cn", "t_cn"}) EXPECT_FALSE(row.at(lang).get<std::string>().empty()) << row.at("key");
    }
    // Maps each table to the fields whose value is a text key and not the text itself. A new field
    // of that kind has to be added here to be checked; a listed field missing from a row makes
    // at() throw.
    const std::vector<std::pair<std::string, std::vector<std::string>>> textFields = {
        {"GoodsConfig", {"name", "des"}}, {"LoginConfig", {"name"}},
        {"ManagerConfig", {"name"}},      {"ParkingConfigData", {"name", "des"}},
        {"StoreConfig", {"name", "des"}}, {"SupermarketConfig", {"name"}},
        {"TaskConfig", {"des"}},          {"TransportBuildingConfig", {"name", "des"}},
    };
    for (const auto& [table, fields] : textFields) {
        for (const auto& row : ParseCommitted("Configs/" + table + ".json")) {
            for (const auto& field : fields) {
                EXPECT_TRUE(keys.count(row.at(field).get<std::string>())) << table << "." << field << " " << row.at(field);
            }
        }
    }
    // These keys are required by literal name, whether or not a table row mentions them.
    for (const char* key : {"技能描述1", "技能描述2", "技能描述3", "钻石不足", "宝石不足", "解锁文本", "安检机", "客运站总等级"}) {
        EXPECT_TRUE(keys.count(key)) << key;
    }

    std::set<int> goods;
    for (const auto& row : ParseCommitted("Configs/GoodsConfig.json")) goods.insert(row.at("id").get<int>());
    for (const auto& row : ParseCommitted("Configs/SupermarketConfig.json")) {
        // "3,5,8" is split into three lookups. An empty string gives no lookups and passes, but an
        // empty entry as in "3,,8" makes std::stoi throw and fails the test.
        std::stringstream ids(row.at("goodsIds").get<std::string>());
        for (std::string id; std::getline(ids, id, ',');) EXPECT_TRUE(goods.count(std::stoi(id))) << "goods " << id;
    }
    std::set<int> tasks;
    for (const auto& row : ParseCommitted("Configs/TaskConfig.json")) tasks.insert(row.at("id").get<int>());
    // The same comma-separated form as goodsIds: each number in a group's taskArr must be the id
    // of a TaskConfig row.
    for (const auto& row : ParseCommitted("Configs/TaskGroupConfig.json")) {
        std::stringstream ids(row.at("taskArr").get<std::string>());
        for (std::string id; std::getline(ids, id, ',');) EXPECT_TRUE(tasks.count(std::stoi(id))) << "task " << id;
    }
    // A manager names a single building by number, so no splitting is needed here.
    std::set<int> buildings;
    for (const auto& row : ParseCommitted("Configs/TransportBuildingConfig.json")) buildings.insert(row.at("id").get<int>());
    for (const auto& row : ParseCommitted("Configs/ManagerConfig.json")) {
        EXPECT_TRUE(buildings.count(row.at("targetBuilding").get<int>())) << "manager " << row.at("id");
    }
}
