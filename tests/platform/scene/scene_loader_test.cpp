/*
 * Loads scenes from real JSON files through the asset database. The fixture writes the files and
 * points the database at them. Each test then requests a scene with LoadSceneAsync, and Run
 * alternates asset updates with polls until the operation ends. The test reads the outcome from
 * both the operation and the world it builds into.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestServices.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/context/Context.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/SceneWorld.h"

using namespace terminus;
namespace fs = std::filesystem;

namespace {

// Members are built in declaration order, so the context is in scope and its services exist before
// SceneWorld::Current() is bound.
struct SceneLoaderTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    fs::path root;
    AssetDatabase assets;
    SceneWorld& world = SceneWorld::Current();

    void Write(const std::string& rel, const std::string& text) {
        fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // anything reads it.
        std::ofstream(p, std::ios::binary) << text;
    }
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep parallel runs out of each other's directories.
        root = fs::path(TERMINUS_TEST_BINARY_DIR) / "test-tmp" /
            (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid()));
        fs::remove_all(root);
        Write("Scenes/Depot.json", R"({"name": "Depot", "objects": [{"name": "Hall", "children": [{"name": "Gate"}]}]})");
        // This one is valid JSON with a nameless object, while NotJson already fails to parse.
        Write("Scenes/Broken.json", R"({"name": "Broken", "objects": [{"children": []}]})");
        Write("Scenes/NotJson.json", "{oops");
        assets.SetRoot(root.string());
    }
    void TearDown() override { fs::remove_all(root); }

    // Polls until done; returns the number of frames it took.
    int Run(SceneLoadOperation& op) {
        int frames = 0;
        // The cap of 10 frames ends the loop for an operation that never finishes; callers
        // therefore still check the outcome.
        while (!op.IsDone() && frames < 10) {
            assets.Update();
            op.Poll();
            ++frames;
        }
        return frames;
    }
};

TEST_F(SceneLoaderTest, SceneArrivesOnALaterFrameAndIsBuiltAdditively) {
    auto op = LoadSceneAsync(world, assets, "Depot");
    EXPECT_EQ(op->AssetPath(), "Scenes/Depot");
    op->Poll();
    EXPECT_FALSE(op->IsDone()) << "never completes in the frame of the request";
    EXPECT_FALSE(world.HasScene("Depot"));
    EXPECT_GE(Run(*op), 2);
    ASSERT_TRUE(op->Succeeded()) << op->Error();
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_TRUE(world.HasScene("Depot"));
    EXPECT_TRUE(world.HasScene(SceneWorld::kLaunchScene));
    ASSERT_NE(world.Find("Hall/Gate"), nullptr);
    EXPECT_EQ(world.Find("Hall/Gate")->SceneName(), "Depot");
}

TEST_F(SceneLoaderTest, FailuresSayWhy) {
    struct Case {
        const char* name;
        const char* fragment;
    };
    const Case cases[] = {
        {"Missing", "Scenes/Missing"},
        {"Broken", "\"name\""},
        {"NotJson", "not valid JSON"},
    };
    for (const Case& c : cases) {
        auto op = LoadSceneAsync(world, assets, c.name);
        Run(*op);
        ASSERT_TRUE(op->IsDone()) << c.name;
        EXPECT_FALSE(op->Succeeded()) << c.name;
        EXPECT_NE(op->Error().find(c.fragment), std::string::npos) << c.name << ": " << op->Error();
        EXPECT_FALSE(world.HasScene(c.name));
    }
    // Both requests are made before either scene is built, and the two spellings mean the same
    // scene.
    auto first = LoadSceneAsync(world, assets, "Depot");
    auto second = LoadSceneAsync(world, assets, "Scenes/Depot");
    Run(*first);
    Run(*second);
    EXPECT_TRUE(first->Succeeded());
    EXPECT_FALSE(second->Succeeded()) << "a scene loads once";
    EXPECT_EQ(world.Roots("Depot").size(), 1u);
}

} // namespace
