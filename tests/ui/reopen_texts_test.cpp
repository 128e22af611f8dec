// The screens that keep what their texts were written from: reopened after a language change made
// while they were closed, every text reads as a first opening in that language writes it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "../game/RunningStation.h"
#include "config/TextManager.h"
#include "core/Enums.h"
#include "platform/ui/Graphic.h"

namespace terminus::testing {
namespace {

struct Screen {
    const char* name;
    std::function<UserData()> data;
};

const Screen kScreens[] = {
    {"UIPopup_Security", [] { return UserData{}; }},
    {"UIPopup_TransportBuilding", [] { return UserData(static_cast<int>(EnumRoomID::ShortDistanceBus)); }},
    {"UIPopup_Task", [] { return UserData{}; }},
    {"UIPopup_Statistics", [] { return UserData{}; }},
    {"UIView_Store", [] { return UserData{}; }},
    {"UIView_Administration", [] { return UserData{}; }},
    {"UIPopup_Setting", [] { return UserData{}; }},
};

struct ReopenTexts : RunningStation {
    TempDir referenceDir{"terminus_reopen_reference"};

    // Every text the form shows, by its path below the form (a hidden label takes its key's text when
    // it first shows).
    static std::map<std::string, std::string> Texts(SceneObject& root) {
        std::map<std::string, std::string> out;
        std::function<void(SceneObject&, const std::string&)> walk = [&](SceneObject& o, const std::string& path) {
            if (!o.ActiveInHierarchy()) return;
            if (const Text* t = o.GetComponent<Text>()) out[path] = t->DisplayedText();
            for (size_t i = 0; i < o.ChildCount(); ++i) walk(*o.Child(i), path + "/" + o.Child(i)->Name());
        };
        walk(root, "");
        return out;
    }
    std::map<std::string, std::string> OpenAndRead(const Screen& s) {
        MyGameEntry::UI().OpenUIForm(s.name, false, s.data());
        Seconds(0.6f);
        UIForm* form = MyGameEntry::UI().GetUIForm(s.name);
        if (!form || !form->Object().ActiveInHierarchy()) {
            ADD_FAILURE() << s.name << " did not open";
            return {};
        }
        return Texts(form->Object());
    }
    void Close(const Screen& s) {
        MyGameEntry::UI().CloseUIForm(s.name);
        Seconds(0.4f);
    }
    // A fresh station of the same seed, still (the player's pause), in `language`.
    void Restart(const std::string& dataDir, LanguageType language) {
        scope.reset();
        game.reset();
        GameOptions o;
        o.dataDir = dataDir;
        o.seed = 11;
        o.tutorialAutoStart = false;
        game = std::make_unique<Game>(o);
        std::string error;
        ASSERT_TRUE(game->RunSeconds(1, error)) << error;
        scope = std::make_unique<ContextScope>(game->Ctx());
        ::terminus::Screen::Current().SetSize(1280, 720);
        DismissStartScreens();
        game->SetPaused(true);
        TextManager::instance().ChangeCurLanguageType(language);
        Seconds(0.2f);
    }
};

TEST_F(ReopenTexts, AScreenReopenedAfterALanguageChangeReadsAsAFirstOpeningInThatLanguage) {
    for (const LanguageType language : {LanguageType::ChineseSimplified, LanguageType::ChineseTraditional}) {
        for (const Screen& s : kScreens) {
            SCOPED_TRACE(std::string(s.name) + " in " + LanguageTypeName(language));
            // Opened in English, closed, the language changed while closed, opened again.
            Restart((dir.path / LanguageTypeName(language) / s.name).string(), LanguageType::English);
            const auto english = OpenAndRead(s);
            Close(s);
            TextManager::instance().ChangeCurLanguageType(language);
            Seconds(0.2f);
            const auto reopened = OpenAndRead(s);
            EXPECT_NE(reopened, english) << "nothing was translated";

            // The same station opening the screen for the first time in that language.
            Restart((referenceDir.path / LanguageTypeName(language) / s.name).string(), language);
            const auto first = OpenAndRead(s);
            ASSERT_EQ(reopened.size(), first.size());
            for (const auto& [path, text] : first) EXPECT_EQ(reopened.at(path), text) << path;
        }
    }
}

} // namespace
} // namespace terminus::testing
