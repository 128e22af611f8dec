/*
 * Subscribes to four kinds of game event when the test starts and turns three of them into short
 * texts such as "upgrade 2", which tests count; coin changes are summed instead. Widget lookup
 * goes from Form through W and C to Shown and TextOf, so a closed form yields null, false or a
 * "<missing ...>" text. Most helpers that act on the game run some frames afterwards, so a test
 * can check the result on its next line. Call ClearEvents just before the action to be measured,
 * since set-up steps such as BuildNow raise events as well.
 */
#pragma once
// The running station with helpers to drive the facility panels as a player would: clicks and holds
// at a widget's centre through the input system, a recorder of the world events the panels raise, and
// wallet and record helpers.
#include "game/RunningStation.h"

#include <string>
#include <vector>

#include "core/GameEvents.h"
#include "core/UIComponent.h"
#include "economy/TransportBuildingDataMgr.h"
#include "game/Script.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/json/Json.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "ui/widgets/NormalBtn.h"

namespace terminus::testing {

struct FacilityUi : RunningStation {
    // The text names the event with its ids, and the time is the unscaled game time of delivery.
    struct Recorded {
        std::string what;
        double at;
    };
    std::vector<Recorded> events;
    float spentCoins = 0; // coins taken from the wallet since the recorder started
    float earnedCoins = 0; // and paid into it

    void SetUp() override {
        RunningStation::SetUp();
        auto& pool = MyGameEntry::Event();
        // `this` is passed as the owner of each subscription, which lets TearDown remove them all
        // in one call.
        pool.Subscribe(Event::BuildingUpgradeEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
            Note("upgrade " + std::to_string(static_cast<const Event::BuildingUpgradeEventArgs&>(e).RoomId()));
        });
        pool.Subscribe(Event::TransportItemUpdateEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
            auto& x = static_cast<const Event::TransportItemUpdateEventArgs&>(e);
            Note("item " + std::to_string(x.RoomId()) + " " + std::to_string(x.TransportItem()));
        });
        pool.Subscribe(Event::CurrencyChangeEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
            auto& x = static_cast<const Event::CurrencyChangeEventArgs&>(e);
            // Other currencies are ignored. Both sums stay positive: a change of -30 adds 30 to
            // spentCoins.
            if (x.CurrencyType() != static_cast<int>(EnumCurrency::Coin)) return;
            if (x.Num() < 0) spentCoins -= x.Num();
            else earnedCoins += x.Num();
        });
        pool.Subscribe(Event::CurrencyEffectEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
            Note("effect " + std::to_string(static_cast<const Event::CurrencyEffectEventArgs&>(e).CurrencyType()));
        });
    }
    void TearDown() override {
        // The handlers capture this fixture, so they must go while the game and its event pool are
        // still up.
        MyGameEntry::Event().UnsubscribeAll(this);
        RunningStation::TearDown();
    }
    void Note(std::string what) { events.push_back({std::move(what), MyGameEntry::Time().UnscaledTime()}); }
    // Compares the whole text, so "upgrade 1" does not count "upgrade 13".
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& e : events) n += e.what == what;
        return n;
    }
    void ClearEvents() {
        // Events raised but not yet delivered arrive in this frame and are dropped with the rest,
        // instead of being counted against the next action.
        Frames(1);
        events.clear();
        spentCoins = 0;
        earnedCoins = 0;
    }

    FrequentSaveData& Wallet() { return SaveComponent::Get().GetSaveData<FrequentSaveData>(); }
    float Balance(EnumCurrency c) { return Wallet().GetCurrency(c); }
    void SetBalance(EnumCurrency c, float v) {
        // The wallet is changed by the difference: going from 700 to 1000 adds 300, going to 0
        // adds -700.
        Wallet().AddCurrency(c, v - Wallet().GetCurrency(c));
        Frames(1);
    }
    // Every save record as stored.
    std::string Records() {
        std::string out;
        for (const auto& r : SaveComponent::Get().Manager().Records()) out += std::string(r->TypeName()) + json::Dump(r->ToJson()) + "\n";
        return out;
    }

    void Open(const std::string& form, UserData data = {}) {
        MyGameEntry::UI().OpenUIForm(form, false, std::move(data));
        // Gives the form time to finish opening before a test looks at it or clicks it.
        Seconds(0.8f);
    }
    UIForm* Form(const std::string& form) { return MyGameEntry::UI().Manager().GetUIFormByShortName(form); }
    bool IsOpen(const std::string& form) { return Form(form) != nullptr; }
    SceneObject* W(const std::string& form, const std::string& path) {
        UIForm* f = Form(form);
        return f ? f->Object().Find(path) : nullptr;
    }
    template <class T> T* C(const std::string& form, const std::string& path) {
        SceneObject* o = W(form, path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    bool Shown(const std::string& form, const std::string& path) {
        SceneObject* o = W(form, path);
        // A widget that is active itself but sits under a hidden parent counts as not shown. So
        // does a path that is not found.
        return o && o->ActiveInHierarchy();
    }
    std::string TextOf(const std::string& form, const std::string& path) {
        Text* t = C<Text>(form, path);
        // The path in the fallback text makes a failed comparison say which widget was not there.
        return t ? t->GetText() : "<missing " + path + ">";
    }
    // A press and release as a player's tap; "done" or why not.
    std::string Click(const std::string& target) {
        std::string r = ScriptPlayer::Click(target);
        // The result is taken before the frames run, which let the form react to the tap.
        Frames(2);
        return r;
    }
    // Holds the widget down for `seconds` of real time, then releases.
    void Hold(const std::string& form, const std::string& path, float seconds) {
        SceneObject* o = W(form, path);
        ASSERT_NE(o, nullptr) << path;
        // The centre is worked out once, so press and release hit the same point even if the
        // layout changes during the hold. Both calls must use the same pointer id.
        const Vec2 at = UiSystem::ScreenCenter(*o->GetComponent<RectTransform>());
        InputSystem::Current().PointerDown(7, at);
        Seconds(seconds);
        InputSystem::Current().PointerUp(7, at);
        Frames(2);
    }
    int Toasts(const std::string& text) const { return capture.Count(log::Level::Info, "Toast: " + text); }

    // The result is dereferenced unchecked, so the id must be that of a transport building.
    TransportBuildingDataItem& Building(int id) { return *TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(id); }
    // Builds a transport building at once (paid from a topped-up wallet).
    void BuildNow(int id) {
        // What the build does not cost stays in the wallet; tests that depend on exact balances
        // set them after this call.
        SetBalance(EnumCurrency::Coin, Balance(EnumCurrency::Coin) + 1e6f);
        SetBalance(EnumCurrency::Diamond, Balance(EnumCurrency::Diamond) + 1000);
        TransportBuildingDataMgr::instance().Build(id);
        TransportBuildingDataMgr::instance().FinishBuildNow(id);
        Frames(2);
    }
};

} // namespace terminus::testing
