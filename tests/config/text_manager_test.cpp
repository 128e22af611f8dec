/*
 * Tests the choice of language, the text look-ups in it and the filling of placeholders. The
 * fixture builds a context with services up to persistence, loads the text and building tables
 * from fixture data and replaces the system language with a string the tests can set.
 * InitLanguageType or ChangeCurLanguageType then fills the look-up map, so a test calls one of
 * them, or loads a settings record, before it expects translated texts. Tests about the stored
 * choice add a settings record first, because the others run without one.
 */
#include <gtest/gtest.h>

#include "TestServices.h"
#include "config/ConfigFixtures.h"
#include "config/ConfigManager.h"
#include "config/Constant.h"
#include "config/TextManager.h"
#include "core/Events.h"
#include "persistence/SaveComponent.h"
#include "persistence/SaveHooks.h"
#include "persistence/SettingSaveDate.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"

namespace terminus {
namespace {

using testing_config::FixtureTables;

// Gives each test its own context with two loaded tables but no settings record and no chosen
// language.
class TextManagerTest : public ::testing::Test {
protected:
    TextManagerTest() : scope(ctx) {
        testing::BuildThroughPersistence(ctx);
        // The lambda reads the member each time it is called, so a test can change systemLanguage
        // later and the next default choice sees it.
        SystemLanguage::Get().Provider = [this] { return systemLanguage; };
        auto text = std::make_unique<TextConfig>();
        std::string error;
        EXPECT_TRUE(text->LoadConfig(FixtureTables().at("TextConfig"), &error)) << error;
        auto buildings = std::make_unique<TransportBuildingConfig>();
        EXPECT_TRUE(buildings->LoadConfig(FixtureTables().at("TransportBuildingConfig"), &error)) << error;
        ConfigManager& manager = ConfigDataComponent::Current().Manager();
        // The manager takes over the table and files it under its type, which is how later
        // look-ups find it.
        manager.AddData(std::move(text), typeid(TextConfig));
        manager.AddData(std::move(buildings), typeid(TransportBuildingConfig));
    }

    // Registers an empty settings record, as the save store does when it loads one.
    SettingSaveDate& AddSettings() {
        // The hooks go in before the record exists, so that the record's LoadDone can already pass
        // its language on to the texts.
        SaveComponent::InstallLanguageHooks();
        for (const SaveRecordType& type : AllSaveRecordTypes()) {
            // Only the settings type is created; the other record types stay out of the store.
            if (type.name != SettingSaveDate::kTypeName) continue;
            SaveComponent::Get().Manager().AddSaveData(type.create(), type);
        }
        SettingSaveDate* settings = SaveComponent::Get().FindSaveData<SettingSaveDate>();
        EXPECT_NE(settings, nullptr);
        return *settings;
    }

    // Members are built in this order and destroyed in reverse, so ctx exists before scope enters
    // it and outlives it.
    Context ctx;
    ContextScope scope;
    std::string systemLanguage = "English";
};

TEST_F(TextManagerTest, DefaultLanguageFollowsTheSystemLanguage) {
    TextManager& texts = TextManager::instance();
    EXPECT_EQ(texts.CurLanguageType(), LanguageType::Null) << "no language before the settings record";
    EXPECT_EQ(texts.TextCount(), 0u) << "the map waits for the settings record";
    // Plain "Chinese" counts as traditional. A language without texts of its own, and an empty
    // name, fall back to English.
    const std::pair<const char*, LanguageType> cases[] = {
        {"English", LanguageType::English},
        {"ChineseSimplified", LanguageType::ChineseSimplified},
        {"ChineseTraditional", LanguageType::ChineseTraditional},
        {"Chinese", LanguageType::ChineseTraditional},
        {"Japanese", LanguageType::English},
        {"French", LanguageType::English},
        {"", LanguageType::English},
    };
    for (auto [system, expected] : cases) {
        systemLanguage = system;
        texts.InitLanguageType(LanguageType::Null); // a settings record without a choice
        EXPECT_EQ(texts.CurLanguageType(), expected) << system;
    }
}

TEST_F(TextManagerTest, LocaleNamesMapToLanguageNames) {
    // The encoding after the dot and the modifier after the @ do not affect the result. For
    // Chinese the region decides: CN and SG are simplified, TW and HK traditional, and a bare "zh"
    // stays "Chinese". An unlisted language gives "Unknown" and not English.
    const std::pair<const char*, const char*> cases[] = {
        {"en_US.UTF-8", "English"},
        {"zh_CN.UTF-8", "ChineseSimplified"},
        {"zh_SG", "ChineseSimplified"},
        {"zh_TW.Big5", "ChineseTraditional"},
        {"zh_HK", "ChineseTraditional"},
        {"zh", "Chinese"},
        {"fr_FR@euro", "French"},
        {"ja_JP", "Japanese"},
        {"C", "English"},
        {"POSIX", "English"},
        {"", "English"},
        {"xx_YY", "Unknown"},
    };
    for (auto [locale, name] : cases) EXPECT_EQ(SystemLanguage::FromLocale(locale), name) << locale;
}

TEST_F(TextManagerTest, LookUpsInTheChosenLanguage) {
    TextManager& texts = TextManager::instance();
    texts.InitLanguageType(LanguageType::ChineseTraditional);
    EXPECT_EQ(texts.CurLanguageType(), LanguageType::ChineseTraditional);
    EXPECT_EQ(texts.GetText("公交站"), "公車站");
    // A row without this language's text gives an empty text, not the key.
    EXPECT_EQ(texts.GetText("只有英文"), "");

    log::Capture capture;
    // A missing key comes back as its own text with one warning, unlike the row above, which
    // exists but lacks this language and gives an empty text.
    EXPECT_EQ(texts.GetText("no such key"), "no such key");
    EXPECT_EQ(capture.Count(log::Level::Warning, "没有找到对应的文本:no such key"), 1);

    texts.InitLanguageType(LanguageType::English);
    EXPECT_EQ(texts.GetText("公交站"), "Bus");
    EXPECT_EQ(texts.GetText("只有英文"), "Only English");
}

TEST_F(TextManagerTest, FormatTextsFillPlaceholdersAndSurviveMismatches) {
    TextManager& texts = TextManager::instance();
    texts.InitLanguageType(LanguageType::ChineseSimplified);
    EXPECT_EQ(texts.GetTextFormat("技能描述1", 25), "票价+25%");
    // Floats are written without trailing zeros, so 1.5f becomes "1.5".
    EXPECT_EQ(texts.GetTextFormat("技能描述1", 1.5f), "票价+1.5%");
    // The look-up returns the missing key itself, and that text is then used as the format, so {0}
    // and {1} are filled as usual.
    EXPECT_EQ(texts.GetTextFormat("{0} of {1}", std::string("a"), "b"), "a of b") << "a missing key is its own format";

    log::Capture capture;
    // With no argument for {0} the text is returned unfilled and one error names the key, so the
    // caller still has something to show.
    EXPECT_EQ(texts.GetTextFormat("技能描述1"), "票价+{0}%");
    EXPECT_EQ(capture.Count(log::Level::Error, "技能描述1"), 1);
}

TEST(TextFormatTest, CompositeFormatCases) {
    struct Case {
        const char* format;
        std::vector<std::string> args;
        bool ok;
        const char* out;
    };
    // Doubled braces stand for one literal brace, and "{10}" is index ten, not index one followed
    // by a zero. Surplus arguments are accepted. On any failure the output is the format
    // unchanged, with no part of it filled in.
    const Case cases[] = {
        {"{0}-{1}-{0}", {"a", "b"}, true, "a-b-a"},
        {"{{0}} is {0}", {"x"}, true, "{0} is x"},
        {"no placeholders", {"x"}, true, "no placeholders"},
        {"{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, true, "ten"},
        {"{1}", {"a"}, false, "{1}"},
        {"{a}", {"a"}, false, "{a}"},
        {"open {0", {"a"}, false, "open {0"},
        {"close }", {}, false, "close }"},
        {"{}", {"a"}, false, "{}"},
    };
    for (const Case& c : cases) {
        std::string out;
        std::string error;
        EXPECT_EQ(FormatComposite(c.format, c.args, out, &error), c.ok) << c.format;
        EXPECT_EQ(out, c.out) << c.format;
        EXPECT_EQ(error.empty(), c.ok) << c.format << " → " << error;
    }
}

TEST_F(TextManagerTest, StoredChoiceIsAdoptedWhenTheSettingsRecordLoads) {
    SettingSaveDate& settings = AddSettings();
    settings.CurLanguageType = 2;
    // LoadDone is what hands the stored 2 to the text manager. Adopting a stored choice must not
    // mark the record as changed, since nothing new needs saving.
    settings.LoadDone();
    EXPECT_EQ(TextManager::instance().CurLanguageType(), LanguageType::ChineseSimplified);
    EXPECT_EQ(TextManager::instance().GetText("公交站"), "公交站");
    EXPECT_FALSE(settings.IsDataChanged());
}

TEST_F(TextManagerTest, NoStoredChoicePicksAndStoresTheDefault) {
    systemLanguage = "Chinese";
    SettingSaveDate& settings = AddSettings();
    TextManager::instance().InitLanguageType(LanguageType::Null);
    EXPECT_EQ(TextManager::instance().CurLanguageType(), LanguageType::ChineseTraditional);
    // The default that was picked is written back to the record: "Chinese" leads to traditional,
    // stored as 3.
    EXPECT_EQ(settings.CurLanguageType, 3);
    EXPECT_EQ(TextManager::instance().GetText("公交站描述"), "短途車");
}

TEST_F(TextManagerTest, UnknownStoredLanguageFallsBackToTheDefault) {
    SettingSaveDate& settings = AddSettings();
    // 7 matches no language, so it is treated like a missing choice: the system language, English
    // here, is used and 1 replaces the stored value.
    TextManager::instance().InitLanguageType(static_cast<LanguageType>(7));
    EXPECT_EQ(TextManager::instance().CurLanguageType(), LanguageType::English);
    EXPECT_EQ(TextManager::instance().GetText("公交站"), "Bus");
    EXPECT_EQ(settings.CurLanguageType, 1);
}

TEST_F(TextManagerTest, ChangingLanguageStoresBroadcastsAndRefreshesLookUps) {
    SettingSaveDate& settings = AddSettings();
    TextManager& texts = TextManager::instance();
    texts.InitLanguageType(LanguageType::English);
    EXPECT_EQ(TransportBuildingConfig::GetTransportBuildingName(2), "Bus");

    std::vector<std::string> seen;
    auto subscription = EventManager::Get().OnChangeLanguage.Subscribe([&] {
        // The handler looks texts up while the change is still under way. It can see the new
        // language only if the map is refilled before the broadcast, and a single entry in seen
        // shows that there was one broadcast.
        seen.push_back(TransportBuildingConfig::GetTransportBuildingName(2) + "/" + TransportBuildingConfig::GetTransportBuildingDes(2));
    });
    texts.ChangeCurLanguageType(LanguageType::ChineseSimplified);
    EXPECT_EQ(seen, (std::vector<std::string>{"公交站/短途"})) << "subscribers read the new texts at once";
    EXPECT_EQ(settings.CurLanguageType, 2);
    EXPECT_EQ(TransportBuildingConfig::GetTransportBuildingName(2), "公交站");
    subscription->Release();
}

TEST_F(TextManagerTest, ChangeWithoutSettingsRecordStillSwitchesAndWarns) {
    log::Capture capture;
    // No settings record was added, so the choice has nowhere to be written. The switch still
    // takes effect and a warning tells that it will not be kept.
    TextManager::instance().ChangeCurLanguageType(LanguageType::ChineseTraditional);
    EXPECT_EQ(TextManager::instance().GetText("公交站"), "公車站");
    EXPECT_EQ(capture.Count(log::Level::Warning, "not stored"), 1);
}

TEST_F(TextManagerTest, MissingTextTableLeavesKeysAndSaysWhy) {
    Context fresh;
    // The inner scope makes the new context current, which hides the fixture's context and the
    // tables loaded into it.
    ContextScope freshScope(fresh);
    testing::BuildThroughConfig(fresh);
    log::Capture capture;
    TextManager::instance().InitLanguageType(LanguageType::English);
    EXPECT_EQ(capture.Count(log::Level::Error, "Data Type 'TextConfig' is not exist."), 1);
    // In English this key would read "Bus", so getting the Chinese text back shows that it is the
    // key itself.
    EXPECT_EQ(TextManager::instance().GetText("公交站"), "公交站");
}

TEST_F(TextManagerTest, EffectDescriptionsUseTheirKeys) {
    TextManager::instance().InitLanguageType(LanguageType::English);
    // The description is returned as a raw format; filling {0} is left to the caller.
    EXPECT_EQ(Constant::Config::GetEffectTypeDes(EnumEffectType::AddTicketPrice), "Ticket +{0}%");
    log::Capture capture;
    EXPECT_EQ(Constant::Config::GetEffectTypeDes(static_cast<EnumEffectType>(4)), "");
    EXPECT_EQ(capture.Count(log::Level::Warning), 0) << "an unknown type is not looked up";
}

} // namespace
} // namespace terminus
