// The save store: load order, fresh records, debounced writes, failed writes, unreadable stored text,
// background/foreground hooks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "SaveTestSupport.h"
#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "persistence/BasicParaSaveData.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/GuideSaveDate.h"
#include "persistence/SaveHooks.h"
#include "persistence/SettingSaveDate.h"
#include "persistence/StoreSaveData.h"
#include "persistence/TaskSaveData.h"
#include "persistence/TimerSaveData.h"
#include "platform/log/Log.h"

namespace terminus::testing {
namespace {

// Drives the save store through its whole life: loading one record per update, writing changes
// after a delay, retrying failures, going to the background, quitting and loading again. Two
// helpers can stand between the manager and the storage: one counts writes and refuses some, the
// other accepts writes and tells their outcome later. A helper is installed before loading, and
// the test keeps a raw pointer to it because the store takes ownership. Time moves only when a
// test advances it, so the delays can be checked frame by frame. This list gives the order in
// which the records must load.
const std::vector<std::string> kLoadOrder{"BasicParaSaveData", "BuildingSaveData", "ExploreSaveDate", "FrequentSaveData", "GuideSaveDate",
                                          "ManagerSaveData",   "SettingSaveDate",  "StoreSaveData",   "TaskSaveData",     "TimerSaveData"};

// The stored form of a fresh wallet from the fixture's starting asset (100 coins).
constexpr const char* kFreshWallet =
    R"({"CurrencyDict":{"1":100.0,"2":0.0,"3":0.0,"4":0.0,"5":0.0,"10":0.0,"100":0.0,"101":0.0,"201":0.0,"202":0.0}})";

// Writes through the default writer; counts writes per record and fails the first `failures` writes.
class ProbeHelper : public ISaveHelper {
public:
    void Load(SaveManager& m, const SaveRecordType& t) override { _inner.Load(m, t); }
    // A refused write is not listed, so `writes` holds just the attempts that reached the real
    // helper.
    bool Save(SaveData& d) override {
        if (failures > 0) {
            --failures;
            return false;
        }
        writes.push_back(d.TypeName());
        return _inner.Save(d);
    }
    void ClearSave(SaveData& d) override { _inner.ClearSave(d); }
    std::string LastError() const override { return "disk full"; }
    // Adds the result of each comparison, 1 for a match and 0 otherwise.
    int WritesOf(const std::string& name) const {
        int n = 0;
        for (const auto& w : writes) n += w == name;
        return n;
    }
    // Shared by all records, not counted per record: with 4 set and two records waiting, two
    // rounds of writing fail.
    int failures = 0;
    std::vector<std::string> writes;

private:
    // Does the real loading and writing, so tests that use the probe can still check the stored
    // text.
    DefaultSaveHelper _inner;
};

// Hands writes on as a store that writes behind does; each fails while `failing` was set when it was
// handed on, and the outcome is told at the next TakeWriteOutcome.
class LaterHelper : public ISaveHelper {
public:
    void Load(SaveManager& m, const SaveRecordType& t) override { _inner.Load(m, t); }
    // True means just that the write was accepted. The name goes into one of two lists by the
    // state of `failing` at this moment, so changing the switch later does not alter the outcome.
    // Nothing reaches the storage.
    bool Save(SaveData& d) override {
        handed.push_back(d.TypeName());
        (failing ? _failed : _written).push_back(d.TypeName());
        return true;
    }
    void ClearSave(SaveData&) override {}
    std::string LastError() const override { return "disk full"; }
    // Tells the manager that a true from Save is not final and that it has to ask for the outcome.
    bool WritesLater() const override { return true; }
    // Hands over what has gathered since the last call and empties both lists, so each outcome is
    // reported once.
    void TakeWriteOutcome(bool& anyWritten, std::vector<std::string>& failedRecords) override {
        anyWritten = !_written.empty();
        failedRecords = _failed;
        _written.clear();
        _failed.clear();
    }
    // There is nothing to wait for here; the count lets a test see that quitting asked for it.
    void Flush() override { ++flushes; }
    // Keeps each name ever handed on, unlike the two outcome lists, so its size shows how many
    // tries were made.
    std::vector<std::string> handed;
    bool failing = false;
    int flushes = 0;

private:
    std::vector<std::string> _written, _failed;
    DefaultSaveHelper _inner;
};

using SaveStoreTest = SaveTest;

TEST_F(SaveStoreTest, LoadsOneRecordPerUpdateInOrderAndWritesFreshRecordsAtOnce) {
    // Guards the list above: a record class added to the program without a place in it fails here
    // first.
    EXPECT_EQ(AllSaveRecordTypes().size(), kLoadOrder.size());
    Save().LoadSave();
    EXPECT_TRUE(Save().IsLoading());
    for (size_t i = 0; i < kLoadOrder.size(); ++i) {
        EXPECT_FALSE(Save().IsLoaded());
        Save().Update();
        ASSERT_EQ(Save().SaveDataCount(), static_cast<int>(i + 1));
        EXPECT_EQ(Save().Manager().Records()[i]->TypeName(), kLoadOrder[i]);
        EXPECT_TRUE(Stored(kLoadOrder[i]).has_value()) << kLoadOrder[i] << " not written at creation";
        // The next record must not be stored yet, which proves that one update loads a single
        // record and no more.
        if (i + 1 < kLoadOrder.size()) {
            EXPECT_FALSE(Stored(kLoadOrder[i + 1]).has_value());
        }
    }
    EXPECT_TRUE(Save().IsLoaded());
    EXPECT_FALSE(Save().IsLoading());
    // A fresh wallet is written with the patched entries only.
    EXPECT_EQ(*Stored("FrequentSaveData"), kFreshWallet);
    EXPECT_EQ(Record<FrequentSaveData>().GetCurrency(EnumCurrency::VideoTicket), 0.0f);
    // A second LoadSave does nothing; the same object is returned each time.
    Save().LoadSave();
    EXPECT_FALSE(Save().IsLoading());
    EXPECT_EQ(&Record<FrequentSaveData>(), &Record<FrequentSaveData>());
}

// A record that changes itself in LoadDone, as the clock record does on a new day.
class ChangesOnLoad : public SaveData {
public:
    const char* TypeName() const override { return "ChangesOnLoad"; }
    void InitSaveData() override {}
    // Runs after the stored value was read, so 7 replaces the 1 from the text and the record needs
    // writing again.
    void LoadDone() override {
        value = 7;
        SetDataChange();
    }
    json::Value ToJson() const override { return json::Value{{"value", value}}; }
    bool FromJson(const json::Value& o) override { return json::Read(o, "value", value); }
    int value = 0;
};

TEST_F(SaveStoreTest, ChangesMadeWhileLoadingAreWrittenOnceLoadingEnds) {
    MyGameEntry::Storage().Save("ChangesOnLoad", R"({"value":1})");
    static const SaveRecordType type{"ChangesOnLoad", [] { return std::make_unique<ChangesOnLoad>(); }};
    SaveManager manager;
    manager.SetSaveHelper(std::make_unique<DefaultSaveHelper>());
    // Loading runs LoadDone, which changes the value to 7, but the stored text must stay at 1 for
    // now, as the next check shows.
    manager.Helper()->Load(manager, type); // registered by hand while the store has not loaded
    EXPECT_EQ(*Stored("ChangesOnLoad"), R"({"value":1})");
    manager.LoadSave(); // the remaining record classes; loading ends after them
    // The limit of 20 updates is more than the ten classes need; it turns a load that does not end
    // into a failure instead of a hang. The zero time step keeps the delayed save from coming due.
    for (int i = 0; i < 20 && !manager.IsLoaded(); ++i) manager.Update(0);
    ASSERT_TRUE(manager.IsLoaded());
    ASSERT_NE(manager.FindData("ChangesOnLoad"), nullptr);
    // The mark set during loading has survived to the end of it; were it cleared, the 7 would be
    // lost at shutdown.
    EXPECT_TRUE(manager.FindData("ChangesOnLoad")->IsDataChanged());
    manager.Shutdown();
    EXPECT_EQ(*Stored("ChangesOnLoad"), R"({"value":7})");
}

TEST_F(SaveStoreTest, AskingForARecordNotLoadedRaisesTheError) {
    // Caught by hand because the test also compares the message, which a plain check for a throw
    // would not do.
    try {
        Save().GetSaveData<FrequentSaveData>();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Save Data Type 'FrequentSaveData' is not exist.");
    }
}

TEST_F(SaveStoreTest, ChangedRecordIsWrittenOneSecondAfterItsLastChange) {
    auto probe = std::make_unique<ProbeHelper>();
    // The store owns the helper after the move, so this pointer is valid just as long as the store
    // keeps it.
    ProbeHelper* p = probe.get();
    Save().SetSaveHelper(std::move(probe));
    LoadAll();
    // Loading wrote the fresh records at once; those writes must not be counted below.
    p->writes.clear();

    auto& setting = Record<SettingSaveDate>();
    setting.SetSoundState(false); // t = 0
    RunSeconds(0.5);
    setting.SetMusicState(false); // t = 0.5: still written at t = 1, one second after the first change
    RunSeconds(0.4); // t = 0.9
    // Just before the delay ends nothing is written, although two changes are waiting.
    EXPECT_EQ(p->WritesOf("SettingSaveDate"), 0);
    EXPECT_TRUE(setting.IsDataChanged());
    RunSeconds(0.2); // t = 1.1
    EXPECT_EQ(p->WritesOf("SettingSaveDate"), 1);
    EXPECT_FALSE(setting.IsDataChanged());
    EXPECT_EQ(*Stored("SettingSaveDate"), R"({"IsSoundOn":false,"IsMusicOn":false,"CurLanguageType":0})");
    // With no new change, three more seconds bring no further write.
    RunSeconds(3);
    EXPECT_EQ(p->WritesOf("SettingSaveDate"), 1);
}

// A record that changes every frame is still written: at most one real second or ten game seconds
// after its first unsaved change, whatever the speed.
TEST_F(SaveStoreTest, RecordThatKeepsChangingIsWrittenWithinTheCapAtAnySpeed) {
    struct Case {
        float speed;
        // The smaller of 1 real second and 10 game seconds divided by the speed: at speed 5 that
        // is 1 and not 2, at 20 it is 0.5, and at 200 it is 0.05.
        double maxRealGap; // real seconds between writes
    };
    auto probe = std::make_unique<ProbeHelper>();
    ProbeHelper* p = probe.get();
    Save().SetSaveHelper(std::move(probe));
    LoadAll();
    for (const Case c : {Case{1, 1.0}, Case{5, 1.0}, Case{20, 0.5}, Case{50, 0.2}, Case{200, 0.05}}) {
        SCOPED_TRACE(c.speed);
        p->writes.clear();
        ASSERT_TRUE(MyGameEntry::Time().SetTimeScale(c.speed));
        auto& setting = Record<SettingSaveDate>();
        const float dt = 0.01f;
        double lastWrite = MyGameEntry::Time().UnscaledTime();
        double worstGap = 0;
        int writes = 0;
        for (int frame = 0; frame < 500; ++frame) { // five real seconds
            // Alternates the value so that each frame brings a real change; setting the same value
            // again might not mark the record.
            setting.SetSoundState(frame % 2 == 0);
            Frame(dt);
            // The count grows when this frame wrote the record; the time since the previous write
            // is then compared with the longest gap so far.
            if (p->WritesOf("SettingSaveDate") > writes) {
                writes = p->WritesOf("SettingSaveDate");
                const double now = MyGameEntry::Time().UnscaledTime();
                worstGap = std::max(worstGap, now - lastWrite);
                lastWrite = now;
            }
        }
        // Asks for four seconds' worth of writes out of five, which leaves room for frame
        // rounding: at speed 200 that is 80 writes where 100 would fit.
        EXPECT_GE(writes, static_cast<int>(4.0 / c.maxRealGap));
        // A write can happen only on a frame, so up to two frames, 0.02 seconds, are allowed on
        // top.
        EXPECT_LE(worstGap, c.maxRealGap + 2 * dt);
        RunSeconds(1.1); // the last change is written before the next speed
    }
}

TEST_F(SaveStoreTest, WriteAtExactlyOneSecond) {
    LoadAll();
    Record<GuideSaveDate>().SetGuideStepId(7);
    // Advances the clock directly in halves, which add up to exactly 1.0 in binary; steps of 0.1
    // would not. The write must come at the limit itself, not after it.
    MyGameEntry::Time().Advance(0.5f);
    Save().Update();
    EXPECT_TRUE(Record<GuideSaveDate>().IsDataChanged());
    MyGameEntry::Time().Advance(0.5f);
    Save().Update();
    EXPECT_FALSE(Record<GuideSaveDate>().IsDataChanged());
    EXPECT_EQ(*Stored("GuideSaveDate"), R"({"CurGuideStepId":7,"GuideCompleted":[]})");
}

// A failing store is retried with a growing delay; its reason is said once, not per record and try.
TEST_F(SaveStoreTest, FailedWriteIsRetriedUntilItSucceeds) {
    auto probe = std::make_unique<ProbeHelper>();
    ProbeHelper* p = probe.get();
    Save().SetSaveHelper(std::move(probe));
    LoadAll();
    // Capturing starts after loading, so the counts below cover just the failures of this test.
    log::Capture logs;
    Record<GuideSaveDate>().CompletedGuide(3);
    Record<SettingSaveDate>().SetSoundState(false);
    // Enough for two rounds of two records each.
    p->failures = 4;
    RunSeconds(1.05); // t = 1: both records fail
    EXPECT_TRUE(Record<GuideSaveDate>().IsDataChanged());
    EXPECT_EQ(p->failures, 2);
    EXPECT_EQ(Save().Manager().SaveFailure(), "disk full");
    RunSeconds(1.0); // t = 2, one second later: both fail again
    // The second round has used up the remaining two failures, so the third try is the first that
    // can succeed.
    EXPECT_EQ(p->failures, 0);
    EXPECT_TRUE(Record<GuideSaveDate>().IsDataChanged());
    RunSeconds(1.0); // t = 3: the next try waits two seconds
    EXPECT_TRUE(Record<GuideSaveDate>().IsDataChanged());
    RunSeconds(1.0); // t = 4
    EXPECT_FALSE(Record<GuideSaveDate>().IsDataChanged());
    EXPECT_FALSE(Record<SettingSaveDate>().IsDataChanged());
    EXPECT_EQ(*Stored("GuideSaveDate"), R"({"CurGuideStepId":1,"GuideCompleted":[3]})");
    // Four failed writes give a single error line, and the recovery is reported once as well.
    EXPECT_EQ(logs.Count(log::Level::Error, "disk full"), 1);
    EXPECT_EQ(logs.Count(log::Level::Info, "Saving works again"), 1);
    EXPECT_EQ(Save().Manager().SaveFailure(), "");
    // Success sets the delay back to its starting value, so a later failure is again retried after
    // one second.
    EXPECT_EQ(Save().Manager().RetryDelay(), 1.0);
}

// Writes that complete later: a failure told afterwards marks the record for a retry after the delay,
// a success told afterwards clears the failure, and quitting waits for the writes and says whether
// they all landed.
TEST_F(SaveStoreTest, WritesThatCompleteLaterAreRetriedWhenTheyFailAndAwaitedAtQuit) {
    auto later = std::make_unique<LaterHelper>();
    LaterHelper* h = later.get();
    Save().SetSaveHelper(std::move(later));
    LoadAll();
    log::Capture logs;
    h->failing = true;
    Record<GuideSaveDate>().CompletedGuide(3);
    RunSeconds(1.0); // the write at t = 1
    EXPECT_EQ(h->handed, std::vector<std::string>{"GuideSaveDate"});
    EXPECT_FALSE(Record<GuideSaveDate>().IsDataChanged()) << "handed on";
    EXPECT_EQ(Save().Manager().SaveFailure(), "") << "handing on is no failure yet";
    // The outcome is collected on the frame after the write was handed on, and the record is
    // marked as changed again.
    Frame(0.1f);
    EXPECT_TRUE(Record<GuideSaveDate>().IsDataChanged()) << "the failure told afterwards";
    EXPECT_EQ(Save().Manager().SaveFailure(), "disk full");
    // Already doubled for a further failure; the retry now pending still waits one second, as the
    // steps below show.
    EXPECT_EQ(Save().Manager().RetryDelay(), 2.0);

    h->failing = false;
    RunSeconds(0.8);
    EXPECT_EQ(h->handed.size(), 1u) << "the retry waits its delay";
    // Steps up to five frames because the exact frame of the retry depends on float rounding; the
    // check after the loop catches a retry that did not come.
    for (int i = 0; i < 5 && h->handed.size() < 2; ++i) Frame(0.1f);
    ASSERT_EQ(h->handed.size(), 2u);
    EXPECT_EQ(Save().Manager().SaveFailure(), "disk full") << "handing on is no success yet";
    // One more frame collects the success, and only then are the failure text and the delay reset.
    Frame(0.1f);
    EXPECT_EQ(Save().Manager().SaveFailure(), "");
    EXPECT_EQ(Save().Manager().RetryDelay(), 1.0);
    EXPECT_EQ(logs.Count(log::Level::Error, "disk full"), 1);
    EXPECT_EQ(logs.Count(log::Level::Info, "Saving works again"), 1);

    // Quitting waits for what it hands on and says that it did not land.
    h->failing = true;
    Record<SettingSaveDate>().SetSoundState(false);
    Save().OnApplicationQuit();
    // Without the flush the store would shut down before knowing the outcome, and the failure
    // below could not be told.
    EXPECT_GE(h->flushes, 1);
    EXPECT_EQ(Save().FinalSaveFailure(), "disk full");
}

TEST_F(SaveStoreTest, FreshRecordsWhoseFirstWriteFailsAreWrittenOnceTheStoreWorks) {
    // Nothing can be read or written now, so the records start fresh and their first writes fail.
    MyGameEntry::Storage().Close(); // the store is unavailable while loading
    LoadAll();
    // A failed first write leaves the mark set, which is what makes the automatic save try again.
    for (const auto& r : Save().Manager().Records()) EXPECT_TRUE(r->IsDataChanged()) << r->TypeName();
    ASSERT_TRUE(MyGameEntry::Storage().Open(":memory:"));
    RunSeconds(1.1);
    for (const auto& name : kLoadOrder) EXPECT_TRUE(Stored(name).has_value()) << name;
    EXPECT_EQ(*Stored("FrequentSaveData"),
              R"({"CurrencyDict":{"1":100.0,"2":0.0,"3":0.0,"4":0.0,"5":0.0,"10":0.0,"100":0.0,"101":0.0,"201":0.0,"202":0.0}})");
}

TEST_F(SaveStoreTest, StoredRecordsAreReadAndPartialTextKeepsDefaults) {
    KvStore& kv = MyGameEntry::Storage();
    // Only two of the ten balances are stored; the rest are filled in memory, while the stored
    // text stays as it is.
    kv.Save("FrequentSaveData", R"({"CurrencyDict":{"1":5.5,"2":3.0}})");
    kv.Save("SettingSaveDate", R"({"IsMusicOn":false})");
    // A null list counts as absent, so the record is still readable and its step of 9 is kept.
    kv.Save("GuideSaveDate", R"({"CurGuideStepId":9,"GuideCompleted":null})");
    LoadAll();
    auto& wallet = Record<FrequentSaveData>();
    EXPECT_EQ(wallet.GetCurrency(EnumCurrency::Coin), 5.5f);
    EXPECT_EQ(wallet.GetCurrency(EnumCurrency::Diamond), 3.0f);
    EXPECT_EQ(wallet.CurrencyDict.size(), 10u); // the others gain 0 on load
    EXPECT_EQ(wallet.GetCurrency(EnumCurrency::VideoTicket), 0.0f);
    EXPECT_TRUE(Record<SettingSaveDate>().IsSoundOn);
    EXPECT_FALSE(Record<SettingSaveDate>().IsMusicOn);
    EXPECT_EQ(Record<GuideSaveDate>().CurGuideStepId, 9);
    // Stored records are not rewritten by loading.
    EXPECT_EQ(*Stored("FrequentSaveData"), R"({"CurrencyDict":{"1":5.5,"2":3.0}})");
}

TEST_F(SaveStoreTest, UnreadableStoredTextIsKeptAsideAndTheRecordStartsFresh) {
    // Some of these are not valid JSON, others are valid but have the wrong shape or lack the
    // wallet's member, as with the text of a different record.
    const char* const texts[] = {"{\"CurrencyDict\":{\"1\":5.5", "[1,2,3]", R"({"CurrencyDict":{"1":"many"}})", "", "{}",
                                 R"({"IsSoundOn":true})"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Each text gets its own context, so that the store, its records and the backups of one
        // round cannot affect the next. The inner scope makes it current, and the fixture's
        // helpers then work on it.
        Context local;
        ContextScope inner(local);
        BuildThroughPersistence(local);
        auto c = std::make_unique<ManualWallClock>(clock->UtcNowTicks());
        local.Get<WallClockService>().SetClock(std::move(c));
        local.Get<Global>().IsDebug = false;
        // The new context does not know the fixture's asset folder; without it the fresh wallet
        // would not get its 100 coins.
        MyGameEntry::Assets().SetRoot(assetDir.string());
        KvStore& kv = MyGameEntry::Storage();
        ASSERT_TRUE(kv.Open(":memory:"));
        kv.Save("FrequentSaveData", text);
        LoadAll();
        EXPECT_EQ(Record<FrequentSaveData>().GetCurrency(EnumCurrency::Coin), 100.0f); // fresh
        EXPECT_EQ(*Stored("FrequentSaveData"), kFreshWallet);
        std::vector<std::string> backups;
        for (const auto& k : kv.Keys()) {
            // Searching backwards from position 0 can match just at the start, so this is a test
            // for the prefix.
            if (k.rfind("FrequentSaveData.corrupt.", 0) == 0) backups.push_back(k);
        }
        ASSERT_EQ(backups.size(), 1u);
        // The backup holds the text byte for byte, unreadable parts included, so nothing the
        // player had is lost.
        EXPECT_EQ(*kv.Load(backups[0]), text);
    }
}

TEST_F(SaveStoreTest, RepairedValuesAreWrittenAfterLoading) {
    // One balance is negative and the other far beyond the range of a float; they become 0 and the
    // largest float.
    MyGameEntry::Storage().Save("FrequentSaveData", R"({"CurrencyDict":{"1":-4.0,"2":1e300}})");
    LoadAll();
    auto& wallet = Record<FrequentSaveData>();
    EXPECT_EQ(wallet.GetCurrency(EnumCurrency::Coin), 0.0f);
    EXPECT_EQ(wallet.GetCurrency(EnumCurrency::Diamond), std::numeric_limits<float>::max());
    // Repairing marks the record as changed, so the ordinary one-second delay applies before the
    // new text is stored.
    RunSeconds(1.1);
    auto stored = json::Parse(*Stored("FrequentSaveData"));
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["CurrencyDict"]["1"].get<double>(), 0.0);
}

TEST_F(SaveStoreTest, OutOfRangeValuesOfARecordAreSaidInOneWarning) {
    // Four bad values, one more than the warning spells out: it describes three and counts the
    // rest as "1 more".
    MyGameEntry::Storage().Save("TimerSaveData", R"({"LoginCount":-1,"TodayAdCount":-2,"DoubleIncomeTime":-5.0,"TurntableTimes":-3})");
    MyGameEntry::Storage().Save("SettingSaveDate", R"({"CurLanguageType":9})");
    log::Capture logs;
    LoadAll();
    EXPECT_EQ(Record<TimerSaveData>().DoubleIncomeTime, 0.0f);
    EXPECT_EQ(Record<SettingSaveDate>().CurLanguageType, 0);
    EXPECT_EQ(logs.Count(log::Level::Warning,
                         "Save record 'TimerSaveData' held 4 values out of range, repaired: "
                         "DoubleIncomeTime was negative; set to 0; LoginCount was negative; set to 0; "
                         "TodayAdCount was negative; set to 0; and 1 more"),
              1);
    EXPECT_EQ(logs.Count(log::Level::Warning, "Save record 'SettingSaveDate' held 1 value out of range, repaired: language type 9"), 1);
    EXPECT_EQ(logs.Count(log::Level::Warning), 2) << "one per record, not one per value";
}

TEST_F(SaveStoreTest, AStoredTaskGroupThatNamesNoGroupIsRepairedNamingTheRecord) {
    // The ids leave a gap at 3 so that a missing group in the middle can be tested as well as one
    // beyond either end.
    auto groups = std::make_unique<TaskGroupConfig>();
    ASSERT_TRUE(groups->LoadConfig(R"([{"id":1},{"id":2},{"id":4}])", nullptr));
    ConfigDataComponent::Current().Manager().AddData(std::move(groups), typeid(TaskGroupConfig));
    struct Case {
        int stored, loaded;
    };
    // A missing id moves up to the next existing group: 3 becomes 4 and 0 becomes 1. Past the last
    // group the result is 5, one more than the highest id, and a stored 5 is therefore accepted as
    // it is.
    for (const Case c : {Case{3, 4}, Case{0, 1}, Case{99, 5}, Case{5, 5}, Case{2, 2}}) {
        MyGameEntry::Storage().Save("TaskSaveData", R"({"TaskGroupId":)" + std::to_string(c.stored) + R"(,"AdCount":-2})");
        log::Capture logs;
        LoadAll();
        EXPECT_EQ(Record<TaskSaveData>().TaskGroupId, c.loaded) << c.stored;
        EXPECT_EQ(Record<TaskSaveData>().AdCount, 0);
        // The negative count is repaired in each case, so a valid group still gives one value and
        // an invalid one gives two.
        const std::string said = c.stored == c.loaded
            ? "held 1 value out of range, repaired: AdCount was negative; set to 0"
            : "held 2 values out of range, repaired: AdCount was negative; set to 0; TaskGroupId " + std::to_string(c.stored) +
                " names no task group; set to " + std::to_string(c.loaded);
        EXPECT_EQ(logs.Count(log::Level::Warning, "Save record 'TaskSaveData' " + said), 1) << c.stored;
        // LoadSave does nothing on a loaded store, so it is shut down before the next text is
        // tried.
        Save().Shutdown();
    }
}

TEST_F(SaveStoreTest, DebugSwitchOffWritesNothingButStillReads) {
    Global::Get().IsDebug = true;
    // Switched off before loading, because fresh records are written while they load.
    Global::Get().IsSaveDate = false;
    MyGameEntry::Storage().Save("GuideSaveDate", R"({"CurGuideStepId":5,"GuideCompleted":[1]})");
    LoadAll();
    EXPECT_EQ(Record<GuideSaveDate>().CurGuideStepId, 5);
    EXPECT_FALSE(Stored("FrequentSaveData").has_value());
    Record<GuideSaveDate>().SetGuideStepId(6);
    // Longer than the one-second delay, so a write would have happened if it were allowed.
    RunSeconds(1.5);
    EXPECT_EQ(*Stored("GuideSaveDate"), R"({"CurGuideStepId":5,"GuideCompleted":[1]})");
}

TEST_F(SaveStoreTest, BackgroundWritesChangedRecordsAtOnceAndForegroundReopensOnce) {
    int measured = 0, popups = 0;
    SaveHooks::Get().MeasureOfflineTime = [&] {
        ++measured;
        return 600;
    };
    SaveHooks::Get().OpenOfflinePopup = [&] { ++popups; };
    LoadAll();
    // Loading may call the hook itself, so the calls are counted from here.
    const int measuredAtLoad = measured;
    Record<GuideSaveDate>().SetGuideStepId(3);
    // Going to the background does not wait for the delay, since the program may be ended without
    // further notice.
    Save().OnApplicationPause(true);
    EXPECT_EQ(*Stored("GuideSaveDate"), R"({"CurGuideStepId":3,"GuideCompleted":[]})");
    EXPECT_TRUE(Record<GuideSaveDate>().IsDataChanged()); // written again by the automatic save
    // The timer record stamped the offline time and was written with it.
    const std::string offline = Record<TimerSaveData>().OfflineTime();
    EXPECT_FALSE(offline.empty());
    // The time stamped in memory must also be in the stored text, so the stamp has to come before
    // the write.
    EXPECT_NE(Stored("TimerSaveData")->find("\"OfflineTime\":\"" + offline + "\""), std::string::npos);

    Save().OnApplicationPause(false);
    // The second return without a pause in between is ignored; otherwise the offline time would be
    // measured and shown twice.
    Save().OnApplicationPause(false);
    EXPECT_EQ(measured - measuredAtLoad, 1);
    EXPECT_EQ(popups, 1);
}

TEST_F(SaveStoreTest, QuitWritesPendingChangesAndShutsDown) {
    LoadAll();
    Record<GuideSaveDate>().CompletedGuide(2);
    // The change is less than one second old, so it is stored by quitting and not by the automatic
    // save.
    Save().OnApplicationQuit();
    EXPECT_EQ(*Stored("GuideSaveDate"), R"({"CurGuideStepId":1,"GuideCompleted":[2]})");
    EXPECT_FALSE(Save().IsLoaded());
    EXPECT_EQ(Save().SaveDataCount(), 0);
    EXPECT_FALSE(Save().Manager().IsAutoSave());
    Save().OnApplicationQuit(); // again: nothing
}

TEST_F(SaveStoreTest, ClearSaveDeletesKeysButKeepsRecordsInMemory) {
    LoadAll();
    Save().ClearSave();
    for (const auto& name : kLoadOrder) EXPECT_FALSE(Stored(name).has_value()) << name;
    // Only the storage was emptied: the records stay loaded and usable, with their values
    // unchanged.
    EXPECT_EQ(Save().SaveDataCount(), 10);
    EXPECT_EQ(Record<FrequentSaveData>().GetCurrency(EnumCurrency::Coin), 100.0f);
}

TEST_F(SaveStoreTest, StoredTextSurvivesARestart) {
    LoadAll();
    Record<FrequentSaveData>().AddCurrency(EnumCurrency::Diamond, 12.5f);
    Record<BuildingSaveData>().SetRoomLevel(3, 2);
    // Stores both changes and drops the records, so the values checked below can come just from
    // the stored text.
    Save().OnApplicationQuit();

    // The same component loads again, which stands in for a new start of the program; the storage
    // stays open in between.
    Save().LoadSave();
    for (int i = 0; i < 10; ++i) Save().Update();
    ASSERT_TRUE(Save().IsLoaded());
    EXPECT_EQ(Record<FrequentSaveData>().GetCurrency(EnumCurrency::Diamond), 12.5f);
    EXPECT_EQ(Record<BuildingSaveData>().GetRoomLevel(3), 2);
}

} // namespace
} // namespace terminus::testing
