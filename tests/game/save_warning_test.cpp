// When saving fails the window says so, naming the cause, until a save succeeds again.
#include "RunningStation.h"

#include <sqlite3.h>

#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "presentation/SaveWarningLabel.h"

namespace terminus::testing {
namespace {

struct SaveWarningTest : RunningStation {
    // Runs SQL on the game's save file through a second connection.
    void RawExec(const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path / "save.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_close(db);
    }
    static bool Shown() {
        SaveWarningLabel* label = SaveWarningLabel::Find();
        return label && label->IsShown();
    }
    static void Earn() { SaveComponent::Get().GetSaveData<FrequentSaveData>().AddCurrency(EnumCurrency::Coin, 1); }
};

TEST_F(SaveWarningTest, AFailingSaveShowsItsCauseUntilASaveSucceeds) {
    Seconds(2);
    EXPECT_FALSE(Shown()) << "saving works";
    RawExec("DROP TABLE kv");
    Earn();
    ASSERT_TRUE(Until(&Shown, 5));
    const std::string text = SaveWarningLabel::Find()->ShownText();
    EXPECT_NE(text.find("Progress is not being saved"), std::string::npos) << text;
    EXPECT_NE(text.find("no such table"), std::string::npos) << text;
    // It stays while the saves go on failing.
    Earn();
    Seconds(3);
    EXPECT_TRUE(Shown());
    // On the screen, along its top edge under the currency bar, over the station.
    const auto* card = SaveWarningLabel::Find()->Object().Find("SaveWarningCard");
    ASSERT_NE(card, nullptr);
    const UiRect r = UiSystem::ScreenRect(*card->GetComponent<RectTransform>());
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.width, 1280);
    EXPECT_GE(r.y, 360) << "in the upper half, clear of the bottom buttons";
    EXPECT_LE(r.y + r.height, 720 - 80) << "under the currency bar";

    RawExec("CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    EXPECT_TRUE(Until([] { return !Shown(); }, 40)) << "gone once the retried save succeeds";
}

} // namespace
} // namespace terminus::testing
