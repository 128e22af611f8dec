/*
 * Turns an operation's outcome into what the player sees: StatusOf styles a button from a query
 * before the press, and ShowRefusal reacts to the result after it.
 */
#include "ui/facility/FacilityPanel.h"

#include "ui/facility/FacilityUi.h"

namespace terminus {

CommonBtnStatus StatusOf(const Outcome& query) {
    switch (query.kind) {
    case OutcomeKind::Done: return CommonBtnStatus::Normal;
    case OutcomeKind::NotEnoughCurrency: return CommonBtnStatus::LackCurrency;
    // Reaching the cap also lands here, so callers must hide the button themselves.
    default: return CommonBtnStatus::Locked;
    }
}

bool ShowRefusal(const Outcome& outcome, float toastHeight) {
    switch (outcome.kind) {
    case OutcomeKind::Done: return false;
    case OutcomeKind::NotEnoughCurrency:
        if (outcome.currency == EnumCurrency::Coin) facilityui::OpenGetMoney();
        else if (outcome.currency == EnumCurrency::Diamond) facilityui::ShowToast(facilityui::Text("钻石不足"), toastHeight);
        else facilityui::ShowToast(facilityui::Text("宝石不足"), toastHeight);
        return true;
    case OutcomeKind::ConditionNotMet: facilityui::ShowToast(outcome.conditionText, toastHeight); return true;
    // Other refusals show nothing, yet still return true so that the caller stops.
    default: return true;
    }
}

} // namespace terminus
