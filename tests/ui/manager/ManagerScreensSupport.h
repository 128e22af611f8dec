#pragma once
// The running station with managers available (station level 3, the bus stop built), a wall clock the
// test moves, and helpers that open forms and press their widgets as a person would.
#include "game/RunningStation.h"

#include <memory>
#include <string>

#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "economy/ManagerDataMgr.h"
#include "economy/TransportBuildingDataMgr.h"
#include "game/Script.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/ManagerSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/time/Time.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"

namespace terminus::testing {

struct ManagerScreens : RunningStation {
    ManualWallClock* clock = nullptr;

    void SetUp() override {
        RunningStation::SetUp();
        auto manual = std::make_unique<ManualWallClock>(MyGameEntry::Wall().UtcNowTicks());
        clock = manual.get();
        Context::Current().Get<WallClockService>().SetClock(std::move(manual));
        auto& building = SaveComponent::Get().GetSaveData<BuildingSaveData>();
        building.SetRoomLevel(2, 1);
        building.SetRoomLevel(20, 3);
        TransportBuildingDataMgr::instance().InitAllData();
        ManagerDataMgr::instance().InitAllData();
        ASSERT_TRUE(ManagerDataMgr::instance().IsUnlock());
        Frames(2);
    }

    static ManagerDataMgr& Mgr() { return ManagerDataMgr::instance(); }
    static FrequentSaveData& Wallet() { return SaveComponent::Get().GetSaveData<FrequentSaveData>(); }
    static float Balance(EnumCurrency c) { return Wallet().GetCurrency(c); }
    static void SetBalance(EnumCurrency c, float v) { Wallet().CurrencyDict[static_cast<int>(c)] = v; }
    static UIForm* Form(const std::string& name) { return MyGameEntry::UI().GetUIForm(name); }

    // Opens the form and waits until it has loaded and its show animation has played.
    void Open(const std::string& name, UserData data = {}) {
        MyGameEntry::UI().OpenUIForm(name, false, std::move(data));
        ASSERT_TRUE(Until([&] { return Form(name) != nullptr; }, 5)) << name;
        Seconds(0.6f);
    }
    void Close(const std::string& name) {
        if (UIForm* f = Form(name)) MyGameEntry::UI().CloseUIForm(f);
        ASSERT_TRUE(Until([&] { return Form(name) == nullptr; }, 3)) << name;
    }
    // A press and release at the widget, then the frames that deliver it and the redraw.
    void Click(const std::string& target) {
        ASSERT_EQ(ScriptPlayer::Click(target), "done") << target;
        Frames(3);
    }
    // Scrolls the list so that the row is at its top, as a person's drag would.
    void ScrollTo(const std::string& scroll, const std::string& row) {
        SceneObject* list = Obj(scroll);
        SceneObject* r = Obj(row);
        ASSERT_TRUE(list && r) << row;
        list->GetComponent<ScrollView>()->ScrollToChild(*r->GetComponent<RectTransform>());
        Frames(1);
    }
    static SceneObject* Obj(const std::string& target) {
        const size_t slash = target.find('/');
        UIForm* f = Form(target.substr(0, slash));
        return f ? f->Object().Find(target.substr(slash + 1)) : nullptr;
    }
    static bool Shown(const std::string& target) {
        SceneObject* o = Obj(target);
        return o && o->ActiveInHierarchy();
    }
    static std::string TextOf(const std::string& target) {
        SceneObject* o = Obj(target);
        const Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->GetText() : "<no text at " + target + ">";
    }
    static float FillOf(const std::string& barPath) {
        SceneObject* o = Obj(barPath + "/Fill");
        const Image* i = o ? o->GetComponent<Image>() : nullptr;
        return i ? i->FillAmount() : -1;
    }
    // The form opened, or (while it is not made yet) the line saying it would have.
    bool OpenedOrNoted(const std::string& form) const {
        return Form(form) != nullptr || capture.Count(log::Level::Info, "Form " + form + " is not made yet") == 1;
    }
    // Recruits a manager of the bus stop for free and answers its id.
    int RecruitBusManager() {
        int id = -1;
        EXPECT_TRUE(Mgr().Recruit(2, &id).Ok());
        return id;
    }
};

} // namespace terminus::testing
