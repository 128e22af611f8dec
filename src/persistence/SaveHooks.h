#pragma once
// What the save records call in other subsystems, installed by those subsystems (or the app) in the
// context. An empty hook is skipped.
#include <functional>

#include "platform/context/Context.h"

namespace terminus {

struct SaveHooks {
    static SaveHooks& Get() { return Context::Current().Get<SaveHooks>(); }

    // After the building record has loaded and repaired itself: build the economy managers
    // (TransportBuildingDataMgr, SecurityDataMgr, ParkingDataMgr, SupermarketDataMgr,
    // TransportUpgradeDataMgr, in that order).
    std::function<void()> OnBuildingLoaded;
    // After the manager record has loaded: build the managers' data (ManagerDataMgr).
    std::function<void()> OnManagerLoaded;
    // SettingSaveDate.LoadDone hands the stored language to the text manager (which may pick one and
    // store it back through SettingSaveDate::SetLanguageType).
    std::function<void(int languageType)> InitLanguageType;
    // DataTools.SetOfflineTimeToInt(false): measures the time away; > 0 when offline earnings are due.
    std::function<int()> MeasureOfflineTime;
    // Opens "UIPopup_OfflineTime" once no other popup holds it back.
    std::function<void()> OpenOfflinePopup;
};

} // namespace terminus
