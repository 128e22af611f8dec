// The save as one JSON document: export and import round trip record by record; a bad file is refused
// with its record and reason and the save is left as it was; the replaced save is kept as a backup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "TestTempDir.h"
#include "economy/TransportBuildingDataMgr.h"
#include "game/DataFolder.h"
#include "game/Game.h"
#include "game/SaveTransfer.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/SaveManager.h"
#include "platform/json/Json.h"
#include "platform/storage/KvStore.h"
#include "platform/storage/SaveBackups.h"
#include "platform/time/Time.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// Runs ExportSave and ImportSave on real data folders. The fixture plays a short game in one
// folder and lets it end, since both calls refuse a folder in use. Tests then export, change or
// damage the document or the store, and compare what is stored before and after: record by record,
// or by the bytes of every file where nothing may change. The time is fixed and passed in, so the
// export's timestamp is known beforehand.
const int64_t kNow = CivilToTicks(2026, 12, 25, 9, 30, 0);

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps the bytes as they are, which the snapshots compare. A file that cannot be
    // opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::map<std::string, std::string> StoredRecords(const fs::path& dataDir) {
    KvStore store;
    EXPECT_TRUE(store.Open((dataDir / "save.db").string()));
    // A record that is not stored is left out of the map, so the map's size tells whether all are
    // there.
    std::map<std::string, std::string> records;
    for (const SaveRecordType& type : AllSaveRecordTypes())
        if (auto text = store.Load(std::string(type.name))) records[std::string(type.name)] = *text;
    return records;
}

// Every file under the folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    // Keyed by relative path, so a file added or removed shows up as a difference just as changed
    // bytes do.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = ReadFile(entry.path());
    return files;
}

// A save played a little: a building bought and coins added, so records differ from fresh ones.
struct SaveTransferTest : ::testing::Test {
    // Exports and bad files go to the other folder, so writing them never alters a snapshot of the
    // played one.
    testing::TempDir played{"terminus_played"};
    testing::TempDir other{"terminus_other"};
    std::string exportFile;

    void SetUp() override {
        exportFile = (other.path / "save.json").string();
        GameOptions options;
        options.dataDir = played.str();
        // Local to SetUp: the game is gone, and its hold on the folder with it, before a test
        // exports.
        Game game(options);
        std::string error;
        ASSERT_TRUE(game.RunUntilGame(error)) << error;
        game.RunScriptStep([] {
            SaveComponent::Get().GetSaveData<FrequentSaveData>().AddCurrency(EnumCurrency::Coin, 50000);
            // A failed ASSERT leaves only this lambda; SetUp would go on to the next step with the
            // failure recorded.
            ASSERT_TRUE(TransportBuildingDataMgr::instance().Build(2).Ok());
        });
        ASSERT_TRUE(game.RunSeconds(1, error)) << error;
    }

    // Leaves the document in exportFile and also returns it parsed, so a test can import the file
    // as it is or edit the copy and write it back. It uses EXPECT because ASSERT can only be used
    // in functions that return void.
    json::Value Exported() {
        std::string error;
        EXPECT_TRUE(ExportSave(played.str(), exportFile, kNow, error)) << error;
        return *json::Parse(ReadFile(exportFile));
    }
};

TEST_F(SaveTransferTest, ExportThenImportGivesTheSameRecords) {
    const json::Value document = Exported();
    EXPECT_EQ(document["format"], "terminus-save");
    EXPECT_EQ(document["version"], kSaveDocumentVersion);
    EXPECT_EQ(document["exported_utc"], "2026-12-25T09:30:00Z");
    EXPECT_EQ(document["records"].size(), AllSaveRecordTypes().size());

    const fs::path fresh = other.path / "fresh";
    std::string backup, error;
    // Nothing has created the target folder before this call, so the import has to cope with a
    // missing one.
    ASSERT_TRUE(ImportSave(fresh.string(), exportFile, kNow, backup, error)) << error;
    EXPECT_EQ(backup, "") << "an empty folder has no save to keep";
    const auto original = StoredRecords(played.path);
    // Guards the comparison below: two maps lacking the same records would also be equal.
    ASSERT_EQ(original.size(), AllSaveRecordTypes().size());
    EXPECT_EQ(StoredRecords(fresh), original);

    // The game starts from the imported save.
    GameOptions options;
    options.dataDir = fresh.string();
    Game game(options);
    ASSERT_TRUE(game.RunUntilGame(error)) << error;
    EXPECT_GE(game.Summary()["currencies"]["1"].get<double>(), 50000);
}

TEST_F(SaveTransferTest, ImportKeepsTheReplacedSaveAsABackup) {
    const json::Value document = Exported();
    json::Value changed = document;
    // A changed balance tells the two saves apart: afterwards the live save must hold 7 and the
    // backup the old record.
    changed["records"]["FrequentSaveData"]["CurrencyDict"]["1"] = 7.0;
    std::ofstream(exportFile, std::ios::binary | std::ios::trunc) << json::Dump(changed);
    // Read before the import, which replaces these records.
    const auto before = StoredRecords(played.path);

    std::string backup, error;
    ASSERT_TRUE(ImportSave(played.str(), exportFile, kNow, backup, error)) << error;
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(SaveBackups(BackupFolderFor((played.path / "save.db").string())).List().front(), backup);
    // The backup is a complete store that opens by itself, not just a copy of some records.
    KvStore kept;
    ASSERT_TRUE(kept.Open(backup));
    EXPECT_EQ(kept.Load("FrequentSaveData"), before.at("FrequentSaveData"));
    EXPECT_EQ(json::Parse(StoredRecords(played.path).at("FrequentSaveData"))->at("CurrencyDict").at("1"), 7.0);
}

TEST_F(SaveTransferTest, ABadFileIsRefusedWithItsReasonAndTheSaveIsUntouched) {
    const json::Value document = Exported();
    const std::string text = ReadFile(exportFile);
    auto with = [&](auto change) {
        // Each change works on a fresh copy, so the damage of one case does not carry over into
        // the next.
        json::Value d = document;
        change(d);
        return json::Dump(d);
    };
    struct Case {
        const char* name;
        std::string content;
        std::string reason;
    };
    // Each reason is only a part of the expected message. Half of the text leaves the outer object
    // unclosed, so it cannot parse. Version 2 and version "1" are separate cases: the first is a
    // whole number of the wrong value, the second has the right digit but the wrong type.
    const Case cases[] = {
        {"truncated", text.substr(0, text.size() / 2), "malformed JSON"},
        {"wrong-typed member", with([](json::Value& d) { d["records"]["FrequentSaveData"]["CurrencyDict"] = "lots"; }),
         "record 'FrequentSaveData' is damaged: a member has the wrong type"},
        {"wrong version", with([](json::Value& d) { d["version"] = 2; }), "its format version is 2; this Terminus reads version 1"},
        {"version as text", with([](json::Value& d) { d["version"] = "1"; }), "no whole-number format \"version\""},
        {"not an export", "{\"CurrencyDict\":{}}", "not a save export"},
        {"record missing", with([](json::Value& d) { d["records"].erase("TaskSaveData"); }), "record 'TaskSaveData' is missing"},
        {"record of nothing", with([](json::Value& d) { d["records"]["TimerSaveData"] = json::Value::object(); }),
         "record 'TimerSaveData' is damaged: it holds none of the record's members"},
        {"record not an object", with([](json::Value& d) { d["records"]["GuideSaveDate"] = 3; }),
         "record 'GuideSaveDate' is damaged: not a JSON object"},
        {"unknown record", with([](json::Value& d) { d["records"]["WalletSaveData"] = json::Value::object(); }),
         "record 'WalletSaveData' is not one of the save's records"},
    };
    // One snapshot serves all cases, since none may change the folder. It also catches a backup
    // made before the refusal, which would appear as a new file.
    const auto before = Snapshot(played.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = (other.path / "bad.json").string();
        std::ofstream(bad, std::ios::binary | std::ios::trunc) << c.content;
        std::string backup, error;
        EXPECT_FALSE(ImportSave(played.str(), bad, kNow, backup, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find("the save is unchanged"), std::string::npos) << error;
        EXPECT_EQ(Snapshot(played.path), before) << "no file of the data folder changed";
    }
    std::string backup, error;
    // Here a folder is given in place of the file.
    EXPECT_FALSE(ImportSave(played.str(), other.str(), kNow, backup, error));
    EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
}

TEST_F(SaveTransferTest, BothHoldTheDataFolderLock) {
    // Makes a good file first, so the lock is the only reason left for the import below to fail.
    Exported();
    GameOptions options;
    options.dataDir = played.str();
    Game running(options);
    std::string error, backup;
    // Start alone takes the lock; the game need not run any frames.
    ASSERT_TRUE(running.Start(error)) << error;
    EXPECT_FALSE(ExportSave(played.str(), (other.path / "second.json").string(), kNow, error));
    EXPECT_NE(error.find("is in use by another Terminus"), std::string::npos) << error;
    // Taken after Start, so anything the start itself writes is not blamed on the import.
    const auto records = StoredRecords(played.path);
    EXPECT_FALSE(ImportSave(played.str(), exportFile, kNow, backup, error));
    EXPECT_NE(error.find("is in use by another Terminus"), std::string::npos) << error;
    EXPECT_EQ(StoredRecords(played.path), records);
    // The start may have made one backup of the played save; a second would mean the import backed
    // up the save before noticing the lock.
    EXPECT_TRUE(SaveBackups(BackupFolderFor((played.path / "save.db").string())).List().size() <= 1u) << "only the game's own";
    running.Quit();
}

TEST_F(SaveTransferTest, ExportRefusesASaveItCouldNotImport) {
    std::string error;
    EXPECT_FALSE(ExportSave((other.path / "empty").string(), exportFile, kNow, error));
    EXPECT_NE(error.find("there is no save in"), std::string::npos) << error;
    {
        // The block ends this store before the export reads the file.
        KvStore store;
        ASSERT_TRUE(store.Open((played.path / "save.db").string()));
        // Valid JSON but an array, so it is the record's shape that is refused, not its syntax.
        ASSERT_TRUE(store.Save("TaskSaveData", "[1,2]"));
    }
    EXPECT_FALSE(ExportSave(played.str(), exportFile, kNow, error));
    EXPECT_NE(error.find("record 'TaskSaveData' in the save is damaged (not a JSON object)"), std::string::npos) << error;
    // SetUp only works out this name, so the file would exist only if one of the two refused
    // exports had written it.
    EXPECT_FALSE(fs::exists(exportFile));
}

} // namespace
} // namespace terminus
