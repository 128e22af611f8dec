#pragma once
// A fresh context with the services up to the save store (or those a derived fixture asks for), an
// in-memory save file, a standing wall clock (local = UTC + 8 h), a starting wallet asset, and helpers
// to load the records and step frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "TestServices.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "persistence/SaveComponent.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/context/Context.h"
#include "platform/storage/KvStore.h"
#include "platform/time/Time.h"
#include "platform/time/Timers.h"

namespace terminus::testing {

class SaveTest : public ::testing::Test {
protected:
    static constexpr int64_t kOffsetSeconds = 8 * 3600;

    explicit SaveTest(void (*build)(Context&) = BuildThroughPersistence) : scope(ctx) {
        build(ctx);
        auto c = std::make_unique<ManualWallClock>(LocalToUtc(CivilToTicks(2024, 3, 10, 12, 0, 0)));
        c->SetFixedOffsetSeconds(kOffsetSeconds);
        clock = c.get();
        ctx.Get<WallClockService>().SetClock(std::move(c));
        EXPECT_TRUE(MyGameEntry::Storage().Open(":memory:"));
        Global::Get().IsDebug = false;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        assetDir = std::filesystem::path(TERMINUS_TEST_BINARY_DIR) / "persistence_assets" /
            (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(assetDir);
        WriteWalletAsset(R"({"currencyPatch":{"1":100}})");
        MyGameEntry::Assets().SetRoot(assetDir.string());
    }

    static int64_t LocalToUtc(int64_t local) { return local - kOffsetSeconds * kTicksPerSecond; }
    void SetLocalNow(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
        clock->SetUtcTicks(LocalToUtc(CivilToTicks(year, month, day, hour, minute, second)));
    }

    void WriteWalletAsset(const std::string& text) {
        std::filesystem::create_directories(assetDir / "Configs" / "initSave");
        std::ofstream(assetDir / "Configs" / "initSave" / "initFrequentConfig.json") << text;
    }

    SaveComponent& Save() { return SaveComponent::Get(); }
    template <class T> T& Record() { return Save().GetSaveData<T>(); }

    // LoadSave and ten updates.
    void LoadAll() {
        Save().LoadSave();
        for (int i = 0; i < 10; ++i) Save().Update();
        ASSERT_TRUE(Save().IsLoaded());
    }

    // One frame of `dt` real seconds: clocks, timers, events, then the save store.
    void Frame(float dt) {
        FrameClock& time = MyGameEntry::Time();
        time.Advance(dt);
        MyGameEntry::Timer().Update(static_cast<double>(dt) * time.TimeScale(), dt);
        clock->AddSeconds(dt);
        Save().Update();
    }
    void RunSeconds(double seconds, float dt = 0.1f) {
        for (double t = 0; t < seconds - 1e-6; t += dt) Frame(dt);
    }

    std::optional<std::string> Stored(const std::string& key) { return MyGameEntry::Storage().Load(key); }

    Context ctx;
    ContextScope scope;
    ManualWallClock* clock = nullptr;
    std::filesystem::path assetDir;
};

} // namespace terminus::testing
