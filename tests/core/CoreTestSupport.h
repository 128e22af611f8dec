#pragma once
// A fresh context with its own asset folder and a frame step in the loop's order, for the loader,
// scene and form tests. The context holds the services up to the core's (or those a derived fixture
// asks for) with the frame work of the asset, scene and form loaders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestServices.h"
#include "core/Events.h"
#include "core/FrameLoop.h"
#include "core/MyGameEntry.h"
#include "core/ResourceComponent.h"
#include "core/SceneComponent.h"
#include "core/UIComponent.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/context/Context.h"
#include "platform/time/Time.h"
#include "platform/time/Timers.h"

namespace terminus::testing {

inline void InstallCoreFrameHooks() {
    MyGameEntry::Resource().InstallFrameHook();
    MyGameEntry::Scene().InstallFrameHooks();
    MyGameEntry::UI().InstallFrameHook();
}

struct CoreFixture : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    std::filesystem::path root;

    explicit CoreFixture(void (*build)(Context&) = BuildThroughCore, void (*installHooks)() = InstallCoreFrameHooks) {
        build(ctx);
        installHooks();
    }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::path(TERMINUS_TEST_BINARY_DIR) / "test-tmp" /
            (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        MyGameEntry::Assets().SetRoot(root.string());
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void Write(const std::string& rel, const std::string& text) {
        std::filesystem::path p = root / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    // One frame in the loop's order.
    void Frame(float dt = 1.0f / 60) {
        FrameClock& clock = MyGameEntry::Time();
        clock.Advance(dt);
        float d = clock.DeltaTime(), real = clock.UnscaledDeltaTime();
        FrameHooks& hooks = FrameHooks::Get();
        MyGameEntry::Assets().Update();
        hooks.Run(FramePhase::Input, d, real);
        hooks.Run(FramePhase::Procedure, d, real);
        hooks.Run(FramePhase::Entity, d, real);
        hooks.Run(FramePhase::UIForms, d, real);
        MyGameEntry::Event().Update();
        MyGameEntry::Timer().Update(d, real);
        hooks.Run(FramePhase::Tweens, d, real);
        hooks.Run(FramePhase::Draw, d, real);
        hooks.Run(FramePhase::FrameEnd, d, real);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
};

} // namespace terminus::testing
