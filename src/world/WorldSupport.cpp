/*
 * Fills the world's hook table with working defaults and keeps it in a context, where
 * WorldHooks::Get finds it through the current one. Form opening, model loading, label text, ads
 * and navigation get a default here; the remaining hooks stay empty until an upper layer assigns
 * them. Calling an empty std::function throws, so a caller has to test such a hook first.
 */
#include "world/WorldSupport.h"

#include <fmt/format.h>

#include "core/MyGameEntry.h"
#include "core/ResourceComponent.h"
#include "core/UIComponent.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/nav/NavWorld.h"
#include "platform/render/RenderComponents.h"
#include "services/AdManager.h"

namespace terminus {

void LogContentError(const std::string& message) { log::Error("Content error: " + message); }

namespace {
// The defaults reach the engine services directly; the layers above replace what they own.
void InstallDefaults(WorldHooks& h) {
    h.OpenForm = [](const std::string& form, int roomId) {
        // A screen still to be made: say what would open rather than fail to load it.
        if (!MyGameEntry::Assets().Exists(UIComponent::GetUIFormAssetPath(form), AssetKind::Template)) {
            log::Info(roomId != 0 ? fmt::format("Form {0} is not made yet; it would open with user data {1}", form, roomId)
                                  : fmt::format("Form {0} is not made yet; it would open without user data", form));
            return;
        }
        if (roomId != 0) MyGameEntry::UI().OpenUIForm(form, false, roomId);
        else MyGameEntry::UI().OpenUIForm(form);
    };
    // `done` is called on the failure path too, with nullptr, and also when the asset loads but
    // yields no template, so a caller handles every failure in one place.
    h.LoadModel = [](const std::string& assetName, std::function<void(std::shared_ptr<const SceneTemplate>)> done) {
        LoadAssetCallbacks callbacks(
            [done](const std::string& name, const AssetPtr& asset, float, const UserData&) {
                std::string error;
                auto tmpl = asset ? SceneTemplate::Shared(*asset, &error) : nullptr;
                if (!tmpl) log::DebugLazy([&] { return fmt::format("加载{0}失败: {1}", name, error); });
                done(std::move(tmpl));
            },
            [done](const std::string& name, LoadResourceStatus, const std::string& message, const UserData&) {
                log::DebugLazy([&] { return fmt::format("加载{0}失败: {1}", name, message); });
                done(nullptr);
            },
            [](const std::string& name, float progress, const UserData&) {
                log::DebugLazy([&] { return fmt::format("加载{0}中: {1}%", name, progress * 100); });
            });
        MyGameEntry::Resource().LoadAsset(assetName, callbacks);
    };
    // Both steps write into the same `error`, so the log carries the message of whichever one
    // failed.
    h.LoadModelNow = [](const std::string& assetName) -> std::shared_ptr<const SceneTemplate> {
        std::string error;
        auto asset = MyGameEntry::Assets().LoadNow(assetName, AssetKind::Template, &error);
        auto tmpl = asset ? SceneTemplate::Shared(*asset, &error) : nullptr;
        if (!tmpl) log::DebugLazy([&] { return fmt::format("加载{0}失败: {1}", assetName, error); });
        return tmpl;
    };
    h.SetLabelText = [](SceneObject& obj, const std::string& text) {
        if (auto* label = obj.GetComponentInChildren<TextMesh>(true)) label->SetText(text);
    };
    h.ShowInterstitialAd = [] { AdManager::instance().ShowInterstitialAd(); };
    // The nav world is looked up on every call, so one made after the hooks is still found, and in
    // a context without one the call does nothing.
    h.SetNavGraph = [](int idx) {
        if (auto* nav = Context::Current().Find<nav::NavWorld>()) nav->SetActiveGraph(idx);
    };
    h.RefreshNavCuts = [] {
        if (auto* nav = Context::Current().Find<nav::NavWorld>()) nav->RefreshCuts();
    };
}

// Constructing the holder installs the defaults, so Get never returns a table that skipped them.
// The type is local to this file, which leaves Build and Get as the ways to reach it.
struct WorldHooksHolder {
    WorldHooks hooks;
    WorldHooksHolder() { InstallDefaults(hooks); }
};
} // namespace

WorldHooks& WorldHooks::Get() { return Context::Current().Get<WorldHooksHolder>().hooks; }
void WorldHooks::Build(Context& ctx) { ctx.Make<WorldHooksHolder>(); }

} // namespace terminus
