/*
 * Checks how AssetDatabase turns an asset path, usually without extension, into a file below its
 * root, and how it loads that file at once or over several updates. The fixture writes a small
 * asset tree for each test, including links, a folder with a file's name and a file outside the
 * root, and points the database at it last. Tests then resolve and load paths, and some change,
 * lock or delete files in between to see what is noticed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "TestServices.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/context/Context.h"

using namespace terminus;
namespace fs = std::filesystem;

namespace {

struct AssetsTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    fs::path base, root;
    // The fixture's own database, separate from the services in the context.
    AssetDatabase db;

    // Replaces whatever the file held. The temporary stream closes at the end of its statement, so
    // the content is on disk when the function returns.
    void Write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test name and process id together keep test programs that run side by side out of
        // each other's folders.
        base = fs::path(TERMINUS_TEST_BINARY_DIR) / "test-tmp" /
            (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid()));
        // Clears what an aborted run with the same process id may have left behind.
        fs::remove_all(base);
        root = base / "assets";
        Write(root / "Configs/TaskConfig.json", "[{\"id\":1}]");
        Write(root / "Configs/initSave/initFrequentConfig.json", "{\"currencyPatch\":{\"1\":100}}");
        Write(root / "Sprites/coin.png", "PNG");
        Write(root / "Sounds/click.ogg", "OGG");
        Write(root / "Sounds/music.wav", "WAV");
        Write(root / "Sounds/music.ogg", "OGG");
        Write(root / "Texts/readme.txt", "plain");
        Write(root / "Texts/broken.json", "{not json");
        // Lies beside the root, as the target for the paths and links that lead out of it.
        Write(base / "secret.json", "{\"secret\":1}");
        // A folder with a fitting name, to show that existing under the right name is not enough.
        fs::create_directories(root / "Dir.json");
        // Leak leads out of the root, Alias stays inside, and Up makes the root's parent reachable
        // as a folder.
        fs::create_symlink(base / "secret.json", root / "Configs/Leak.json");
        fs::create_symlink(root / "Configs/TaskConfig.json", root / "Configs/Alias.json");
        fs::create_directory_symlink(base, root / "Up");
        db.SetRoot(root.string());
    }
    void TearDown() override { fs::remove_all(base); }

    std::optional<std::string> Rel(const std::string& path, AssetKind kind) {
        auto r = db.Resolve(path, kind);
        if (!r) return std::nullopt;
        // The root is made canonical first because lexically_relative only compares text and the
        // resolved path is expected to begin with the real root folder.
        return fs::path(*r).lexically_relative(fs::canonical(root)).generic_string();
    }
};

// The kind decides which extensions are tried, so one path can be found as Text and be nothing as
// Sprite. Texts/readme finds nothing even with Any, because .txt has to be written out. Alias
// comes back under its own name and not as TaskConfig.json: the link is accepted but not replaced
// by its target.
TEST_F(AssetsTest, ResolvesByKindAndExtension) {
    using K = AssetKind;
    const struct {
        const char* path;
        AssetKind kind;
        const char* file; // null: resolves to nothing
    } cases[] = {
        {"Configs/TaskConfig", K::Text, "Configs/TaskConfig.json"},
        {"Configs/TaskConfig", K::Template, "Configs/TaskConfig.json"},
        {"Configs/TaskConfig", K::Any, "Configs/TaskConfig.json"},
        {"Configs/TaskConfig", K::Sprite, nullptr},
        {"Configs/initSave/initFrequentConfig", K::Text, "Configs/initSave/initFrequentConfig.json"},
        {"Sprites/coin", K::Sprite, "Sprites/coin.png"},
        {"Sprites/coin", K::Any, "Sprites/coin.png"},
        {"Sprites/coin", K::Text, nullptr},
        {"Sounds/click", K::Sound, "Sounds/click.ogg"},
        {"Sounds/music", K::Sound, "Sounds/music.wav"}, // .wav first
        {"Texts/readme.txt", K::Text, "Texts/readme.txt"}, // carries its extension
        {"Texts/readme", K::Any, nullptr},
        {"Configs/Alias", K::Text, "Configs/Alias.json"}, // a link that stays inside
        {"Dir", K::Any, nullptr}, // a folder is not an asset
        {"Configs/Missing", K::Any, nullptr},
        {"", K::Any, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto got = Rel(c.path, c.kind);
        if (c.file) EXPECT_EQ(got, std::optional<std::string>(c.file));
        else EXPECT_FALSE(got.has_value()) << *got;
    }
}

TEST_F(AssetsTest, PathsLeavingTheRootResolveToNothing) {
    const std::string absolute = (base / "secret").string();
    // Configs/../Configs/TaskConfig would end inside the root and is refused as well, so a .. part
    // is not simply folded away. The length 20 keeps the null byte and the x in the last string;
    // without it the text would stop after 18 characters and name a real asset.
    for (const std::string& path :
         {std::string("../secret"), std::string("Configs/../../secret"), absolute, std::string("Configs/Leak"), std::string("Up/secret"),
          std::string("Configs\\..\\..\\secret"), std::string("Configs/../Configs/TaskConfig"), std::string("Configs/TaskConfig\0x", 20)}) {
        EXPECT_FALSE(db.Resolve(path, AssetKind::Any).has_value()) << path;
        std::string error;
        // Loading has to refuse the same paths as resolving, and has to give a reason.
        EXPECT_EQ(db.LoadNow(path, AssetKind::Text, &error), nullptr) << path;
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(AssetsTest, RootChecks) {
    EXPECT_TRUE(db.RootIsReadable());
    // A database without a root answers no to both questions, just like one whose root folder does
    // not exist.
    AssetDatabase none;
    EXPECT_FALSE(none.RootIsReadable());
    EXPECT_FALSE(none.Exists("Configs/TaskConfig"));
    AssetDatabase missing((base / "nope").string());
    EXPECT_FALSE(missing.RootIsReadable());
    EXPECT_FALSE(missing.Exists("Configs/TaskConfig"));
}

TEST_F(AssetsTest, LoadNowReadsTextAndParsesJsonOnDemand) {
    std::string error;
    auto asset = db.LoadNow("Configs/initSave/initFrequentConfig", AssetKind::Text, &error);
    ASSERT_NE(asset, nullptr) << error;
    EXPECT_EQ(asset->Path(), "Configs/initSave/initFrequentConfig");
    EXPECT_EQ(asset->Kind(), AssetKind::Text);
    EXPECT_EQ(asset->Text(), "{\"currencyPatch\":{\"1\":100}}");
    ASSERT_NE(asset->Json(), nullptr);
    EXPECT_EQ((*asset->Json())["currencyPatch"]["1"], 100);

    auto broken = db.LoadNow("Texts/broken", AssetKind::Any);
    // Loading only reads the text, so a file with bad JSON still loads; the failure shows as a
    // null pointer when the JSON is asked for.
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->Json(), nullptr);
    EXPECT_EQ(broken->Json(), nullptr); // asked again: still not JSON

    auto sprite = db.LoadNow("Sprites/coin");
    ASSERT_NE(sprite, nullptr);
    // No kind was asked for, so the asset takes its kind from the file that was found.
    EXPECT_EQ(sprite->Kind(), AssetKind::Sprite);

    EXPECT_EQ(db.LoadNow("Configs/Nope", AssetKind::Text, &error), nullptr);
    EXPECT_EQ(error, "Asset 'Configs/Nope' not found.");
}

TEST_F(AssetsTest, AsyncLoadsCompleteOnALaterUpdate) {
    auto ok = db.LoadAsync("Configs/TaskConfig", AssetKind::Text);
    auto missing = db.LoadAsync("Configs/Nope", AssetKind::Text);
    auto vanishing = db.LoadAsync("Sounds/click", AssetKind::Sound);
    // The missing path is queued like the others; its failure is reported only when the request
    // completes.
    EXPECT_EQ(db.InFlight(), 3u);
    for (auto& r : {ok, missing, vanishing}) {
        EXPECT_FALSE(r->IsDone());
        EXPECT_EQ(r->Progress(), 0.0f);
    }
    // A request needs two updates, and its progress goes 0, 0.5, 1.
    db.Update();
    for (auto& r : {ok, missing, vanishing}) {
        EXPECT_FALSE(r->IsDone());
        EXPECT_EQ(r->Progress(), 0.5f);
    }
    auto late = db.LoadAsync("Sprites/coin", AssetKind::Sprite); // starts behind the others
    // The file was there for the request and the first update. Deleting it before the second shows
    // that a file lost on the way ends in an error and not in a stuck request.
    fs::remove(root / "Sounds/click.ogg");
    db.Update();
    // The first three have had their two updates; late has had one and stays.
    EXPECT_EQ(db.InFlight(), 1u);

    ASSERT_TRUE(ok->IsDone());
    EXPECT_EQ(ok->Progress(), 1.0f);
    ASSERT_NE(ok->Result(), nullptr);
    EXPECT_EQ(ok->Result()->Text(), "[{\"id\":1}]");
    EXPECT_TRUE(ok->Error().empty());

    for (auto& r : {missing, vanishing}) {
        ASSERT_TRUE(r->IsDone());
        EXPECT_EQ(r->Progress(), 1.0f);
        EXPECT_EQ(r->Result(), nullptr);
        EXPECT_NE(r->Error().find(r->Path()), std::string::npos) << r->Error();
    }

    EXPECT_FALSE(late->IsDone());
    db.Update();
    EXPECT_TRUE(late->IsDone());
    EXPECT_NE(late->Result(), nullptr);
    EXPECT_EQ(db.InFlight(), 0u);
}

TEST_F(AssetsTest, UnreadableFileFails) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    ::chmod((root / "Configs/TaskConfig.json").c_str(), 0);
    auto r = db.LoadAsync("Configs/TaskConfig", AssetKind::Text);
    db.Update();
    db.Update();
    ASSERT_TRUE(r->IsDone());
    EXPECT_EQ(r->Result(), nullptr);
    // The file exists, so the message differs from the one for an asset that is not found.
    EXPECT_EQ(r->Error(), "Asset 'Configs/TaskConfig' could not be read.");
}

} // namespace

// A settled file is read once and served from memory while unchanged; any change on disk (even one
// keeping the size), a fresh file and a removed file are all seen.
TEST_F(AssetsTest, SettledFilesAreCachedUntilTheyChange) {
    const fs::path file = root / "Configs/TaskConfig.json";
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The hour-old time stamp makes the file count as settled; one with a fresh stamp would not be
    // cached.
    fs::last_write_time(file, old);
    auto a = db.LoadNow("Configs/TaskConfig", AssetKind::Text);
    auto b = db.LoadNow("Configs/TaskConfig", AssetKind::Text);
    ASSERT_TRUE(a && b);
    // The same object comes back, not merely one with equal text.
    EXPECT_EQ(a.get(), b.get());

    Write(file, "[{\"id\":2}]"); // same size
    // The new stamp is still old enough to count as settled and differs by one second, so the time
    // alone gives the change away.
    fs::last_write_time(file, old + std::chrono::seconds(1));
    auto c = db.LoadNow("Configs/TaskConfig", AssetKind::Text);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Text(), "[{\"id\":2}]");

    // Just written: never cached, so a second write within the same time stamp is still seen.
    Write(file, "[{\"id\":3}]");
    EXPECT_EQ(db.LoadNow("Configs/TaskConfig", AssetKind::Text)->Text(), "[{\"id\":3}]");
    Write(file, "[{\"id\":4}]");
    EXPECT_EQ(db.LoadNow("Configs/TaskConfig", AssetKind::Text)->Text(), "[{\"id\":4}]");

    fs::remove(file);
    std::string error;
    EXPECT_EQ(db.LoadNow("Configs/TaskConfig", AssetKind::Text, &error), nullptr);
    EXPECT_NE(error.find("not found"), std::string::npos);
}
