// The offline-earnings popup and the small popups: map, debug and confirmation.
#include <fmt/format.h>

#include "config/TextManager.h"
#include "core/Enums.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/OfflineEarnings.h"
#include "economy/StoreDataItem.h"
#include "economy/StoreDataMgr.h"
#include "economy/TransportBuildingDataItem.h"
#include "economy/TransportBuildingDataMgr.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/TimerSaveData.h"
#include "platform/log/Log.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiSystem.h"
#include "services/AdManager.h"
#include "ui/main/MainForms.h"
#include "util/GameTools.h"
#include "util/GlobalTools.h"
#include "util/NumberFormat.h"
#include "world/BuildingCom.h"

namespace terminus {

namespace {
// The wallet is looked up afresh on each call and can be null, so the callers in this file test
// the pointer before they read or change a balance.
FrequentSaveData* Wallet() { return SaveComponent::Get().FindSaveData<FrequentSaveData>(); }
// Finds the thirty-day offline manager by its store type. The click handler and Refresh both
// handle a null result, and the popup then works without the offer.
StoreDataItem* OfflineManagerItem() { return StoreDataMgr::instance().GetStoreDataItemByType(EnumStoreItemType::Day30OfflineManager); }
} // namespace

// ---- offline earnings ----

void UIPopup_OfflineTime::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIPopupBase::OnInit(serialId, name, group, data);
    // The numbers 1, 2 and 3 given to Collect are cast there to OfflineCollectKind, so they must
    // stay in step with that enum.
    BindClick("Content/Body/BtnCollect", [this] { Collect(1); });
    // Closing takes the plain reward instead of dropping it. If nothing is due, Collect fails and
    // closes the popup itself, so this button still leads out.
    BindClick("Content/BtnClose", [this] { Collect(1); });
    BindClick("Content/Body/BtnVideo", [this] {
        if (_collected) return;
        // The ad's result arrives later, when the popup may already be gone. The handle is
        // therefore tested before Collect touches the object, and a result other than Successful
        // leaves the reward uncollected and the popup open.
        AdManager::GetInstance().ShowRewardAdOrUsePrivilege(EnumAdType::OfflineDouble,
                                                            [this, self = ObjectHandle<UIForm>(this)](WatchAdState s) {
                                                                if (s == WatchAdState::Successful && self) Collect(2);
                                                            });
    });
    BindClick("Content/Body/BtnDiamond", [this] {
        if (_collected) return;
        const FrequentSaveData* wallet = Wallet();
        // The balance is tested before Collect is called because a failed Collect closes the
        // popup. Here a player with too few diamonds gets a toast and can still choose another
        // button.
        if (!wallet || wallet->GetCurrency(EnumCurrency::Diamond) < static_cast<float>(OfflineEarnings::kTripleDiamondPrice)) {
            MyGameEntry::UI().ShowToast(TextManager::instance().GetText("钻石不足"));
            return;
        }
        Collect(3);
    });
    // The offer buys in place through the store's own purchase (which charges first); a refusal says why.
    BindClick("Content/Body/ManagerOffer/BtnManager", [this] {
        const StoreDataItem* manager = OfflineManagerItem();
        if (!manager) return;
        const Outcome outcome = StoreDataMgr::instance().Buy(manager->Id);
        if (!outcome.Ok()) {
            // A shortage of currency has its own translated text, while other refusals show the
            // reason carried by the outcome.
            MyGameEntry::UI().ShowToast(outcome.kind == OutcomeKind::NotEnoughCurrency ? TextManager::instance().GetText("钻石不足")
                                                                                       : outcome.reason);
            return;
        }
        // Reads the reward and the cap again at once, so the effect of the purchase shows without
        // waiting for the timer.
        Refresh();
    });
    // Subscribed once for the popup object's life (nothing to allocate at each opening); they act
    // while it is open.
    auto refresh = [this] {
        // The subscriptions outlast an opening, so a closed popup must ignore them. The _collected
        // test keeps the figures still during the second between collecting and closing.
        if (_open && !_collected) Refresh();
    };
    MyGameEntry::Event().Subscribe(Event::CurrencyChangeEventArgs::EventId(), this, [refresh](void*, const GameEventArgs& e) {
        // Other currencies are filtered out because the triple button depends on the diamond
        // balance; coin changes would cause needless refreshes.
        if (static_cast<const Event::CurrencyChangeEventArgs&>(e).CurrencyType() == static_cast<int>(EnumCurrency::Diamond)) refresh();
    });
    MyGameEntry::Event().Subscribe(Event::StoreDeadlineEventArgs::EventId(), this, [refresh](void*, const GameEventArgs&) { refresh(); });
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, refresh);
    // A purchase of the offline manager elsewhere (the store) raises the cap: look again each second.
    MyGameEntry::Timer().Every(_refreshTimer, 1.0, refresh);
}

void UIPopup_OfflineTime::OnOpen(const UserData& data) {
    UIPopupBase::OnOpen(data);
    // The same popup object can be opened again, so the mark left by an earlier collection has to
    // go, or Collect would return at once.
    _collected = false;
    _open = true;
    // Lifts a block that could remain if the last opening ended before the delayed step in
    // AfterCollect had run.
    SetActive("InputBlock", false);
    Refresh();
}

void UIPopup_OfflineTime::OnClose(bool isShutdown, const UserData& data) {
    // Cleared before the base class closes, so an event raised during the closing no longer
    // refreshes the popup.
    _open = false;
    UIPopupBase::OnClose(isShutdown, data);
}

// The handlers hold a raw this pointer and must be removed before the object dies. The context or
// its services may already be gone at shutdown, hence a lookup that tolerates their absence at
// each step.
UIPopup_OfflineTime::~UIPopup_OfflineTime() {
    if (auto* ctx = Context::TryCurrent()) {
        if (auto* events = ctx->Find<EventPool>()) events->UnsubscribeAll(this);
        if (auto* em = ctx->Find<EventManager>()) em->OnChangeLanguage.RemoveEventHandler(this);
    }
}

void UIPopup_OfflineTime::Refresh() {
    TextManager& text = TextManager::instance();
    // Snapshot of all that the texts below depend on: reward, time away, cap and language. The
    // language is part of it so that a switch rewrites the texts even when the numbers are equal.
    const Shown now{OfflineEarnings::GetReward(), DataTools::instance().GetOfflineTime(false), OfflineEarnings::GetCapHours(),
                    static_cast<int>(text.CurLanguageType())};
    // Refresh can run every second, so the texts are rewritten only after a change in the
    // snapshot. _hasShown forces the first pass, when _shown holds nothing that was ever
    // displayed.
    if (!_hasShown || !(now == _shown)) {
        _shown = now;
        _hasShown = true;
        SetText("Content/Body/RewardWell/TxtReward", "+" + GlobalTools::serializeNumber(static_cast<float>(now.reward), 0));
        SetText("Content/Body/TxtTime", text.GetTextFormat("离线时间", GameTools::GetTimeStr(now.away, TimeStrType::Hhmm, false, false)));
        SetText("Content/Body/RewardWell/Max/TxtMax", fmt::format("{0}h MAX", now.capHours));
        // One text key serves both bonus buttons. Its argument, 2 here and 3 below, is the same
        // number the button's click passes to Collect.
        SetText("Content/Body/BtnVideo/Text", text.GetTextFormat("界面按钮10", 2));
        SetText("Content/Body/BtnDiamond/Text", text.GetTextFormat("界面按钮10", 3));
        SetText("Content/Body/BtnDiamond/Price/TxtPrice", fmt::format("x{0}", OfflineEarnings::kTripleDiamondPrice));
        SetText("Content/Body/ManagerOffer/TxtManager", text.GetTextFormat("离线经理描述1", 6));
    }
    // The button states lie outside the snapshot test because the diamond balance and the store
    // item are not part of it; they are worked out on every call.
    const FrequentSaveData* wallet = Wallet();
    // The button is grayed but stays clickable, so a click can still explain the shortage with a
    // toast. A missing wallet counts as too poor.
    if (Button* b = Find<Button>("Content/Body/BtnDiamond"))
        b->SetGray(!wallet || wallet->GetCurrency(EnumCurrency::Diamond) < static_cast<float>(OfflineEarnings::kTripleDiamondPrice));
    const StoreDataItem* manager = OfflineManagerItem();
    if (Button* b = Find<Button>("Content/Body/ManagerOffer/BtnManager")) {
        // A missing item counts as not for sale. Unlike the diamond button, this one also stops
        // taking clicks.
        const bool canBuy = manager && manager->IsCanBuy();
        b->SetInteractable(canBuy);
        b->SetGray(!canBuy);
    }
}

// Common end of the collect, close, video and diamond buttons. The claim comes first, and the
// popup counts as collected only when the claim succeeds.
void UIPopup_OfflineTime::Collect(int kind) {
    // The popup stays up for a second after a success, and a late ad result or another click in
    // that time must not claim again.
    if (_collected) return;
    Outcome o = OfflineEarnings::Collect(static_cast<OfflineCollectKind>(kind));
    if (!o.Ok()) {
        // Nothing is due any more (collected elsewhere): the popup has nothing to offer.
        log::Warning(fmt::format("Offline earnings not collected: {0}", o.reason));
        CloseSelf();
        return;
    }
    AfterCollect();
}

void UIPopup_OfflineTime::AfterCollect() {
    _collected = true;
    // The coin effect starts from the icon's place on the screen. Without the icon the effect is
    // left out, but the delayed closing below still follows.
    if (SceneObject* well = FindObject("Content/Body/RewardWell/Icon"))
        MyGameEntry::Event().Fire(this, Event::CurrencyEffectEventArgs::Create(ScreenRectOf(*well), static_cast<int>(EnumCurrency::Coin)));
    SetActive("InputBlock", true);
    MyGameEntry::Timer().After(_refreshTimer, 1.0, [this] {
        SetActive("InputBlock", false);
        // The input block is lifted just before closing, since the object is kept and may be
        // opened again.
        CloseSelf();
    });
}

// ---- map ----

void UIPopup_Map::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIPopupBase::OnInit(serialId, name, group, data);
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
    // Index of the current map among the children of MapRoot; OnOpen uses it to choose the item it
    // fills.
    curIdx = 0;
    if (SceneObject* root = FindObject("Content/Body/MapRoot"))
        for (size_t k = 0; k < root->ChildCount(); ++k) {
            SceneObject* item = root->Child(k);
            // The lock is hidden on the current map alone: with curIdx 0, child 0 shows no lock
            // while children 1, 2 and so on do.
            if (SceneObject* locked = item->Find("Locked")) locked->SetActive(static_cast<int>(k) != curIdx);
        }
}

void UIPopup_Map::OnOpen(const UserData& data) {
    UIPopupBase::OnOpen(data);
    SceneObject* root = FindObject("Content/Body/MapRoot");
    SceneObject* item = root ? root->Child(static_cast<size_t>(curIdx)) : nullptr;
    if (!item) return;
    if (SceneObject* locked = item->Find("Locked")) locked->SetActive(false);
    // The income is read once per opening and does not move while the popup stays open. The
    // argument 60 belongs with the "/min" suffix, so change the two together.
    if (auto* t = FindWidget<Text>(*item, "TxtIncome"))
        t->SetText(GlobalTools::serializeNumber(static_cast<float>(DataTools::instance().GetIncome(60)), 0) + "/min");
}

// ---- debug ----

namespace {
// The dropdown's names, in the order of the wallet's currencies.
constexpr const char* kDebugCurrencyNames[] = {"Coin",        "Diamond", "LandResearch", "MaritimeResearch", "AirfreightResearch",
                                               "VideoTicket", "Exp",     "Level",        "Income",           "DiamondPile"};
// CurrencyAction uses the dropdown position directly as an index into kWalletCurrencies. This
// check compares only the lengths, so a change of order must be made by hand in both lists.
static_assert(std::size(kDebugCurrencyNames) == kWalletCurrencies.size());
} // namespace

void UIPopup_Debug::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIPopupBase::OnInit(serialId, name, group, data);
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
    if (Dropdown* d = Find<Dropdown>("Content/Body/CurrencyDropdown")) {
        d->ClearOptions();
        d->AddOptions(std::vector<std::string>(std::begin(kDebugCurrencyNames), std::end(kDebugCurrencyNames)));
    }
    if (InputField* f = Find<InputField>("Content/Body/CurrencyInput")) f->SetText("100000000");
    // The action numbers are 0 to add, 1 to subtract and 2 to clear; CurrencyAction tells them
    // apart by these values.
    BindClick("Content/Body/Buttons/BtnAdd", [this] { CurrencyAction(0); });
    BindClick("Content/Body/Buttons/BtnSub", [this] { CurrencyAction(1); });
    BindClick("Content/Body/Buttons/BtnClear", [this] { CurrencyAction(2); });
    BindClick("Content/Body/Buttons/BtnMoney", [this] { AddMoney(1000000); });
    BindClick("Content/Body/Buttons/BtnDiamond", [this] { AddDiamond(1000); });
    BindClick("Content/Body/Buttons/BtnUnlock3", [this] { UnlockBuilding(3); });
    BindClick("Content/Body/Buttons/BtnUnlock4", [this] { UnlockBuilding(4); });
    BindClick("Content/Body/Buttons/BtnMapGraph", [] {
        if (BuildingCom* com = BuildingCom::GetInstance()) com->DoUpdateMapGraph(1);
    });
    BindClick("Content/Body/Buttons/BtnSaveOn", [this] { SetSave(true); });
    BindClick("Content/Body/Buttons/BtnSaveOff", [this] { SetSave(false); });
    BindClick("Content/Body/Buttons/BtnClearSave", [this] { ClearSave(); });
    RefreshSaveBtns();
}

void UIPopup_Debug::OnOpen(const UserData& data) {
    UIPopupBase::OnOpen(data);
    // The test comes after the base class has opened the form, so a refusal has to close it again
    // rather than simply return.
    if (!Global::Get().IsDebug) {
        log::Warning("The debug popup is only for debug builds.");
        CloseSelf();
        return;
    }
    RefreshSaveBtns();
}

// Keeps exactly one of the two buttons clickable, the one that would change the current saving
// state.
void UIPopup_Debug::RefreshSaveBtns() {
    const bool saving = Global::Get().IsSaveDate;
    if (Button* b = Find<Button>("Content/Body/Buttons/BtnSaveOn")) b->SetInteractable(!saving);
    if (Button* b = Find<Button>("Content/Body/Buttons/BtnSaveOff")) b->SetInteractable(saving);
}

void UIPopup_Debug::CurrencyAction(int kind) {
    const Dropdown* d = Find<Dropdown>("Content/Body/CurrencyDropdown");
    const InputField* f = Find<InputField>("Content/Body/CurrencyInput");
    FrequentSaveData* wallet = Wallet();
    // The input field is not required here, because clearing a currency needs no amount.
    if (!d || !wallet) return;
    const int option = d->Value();
    // The ten names give positions 0 to 9; a dropdown without a valid choice must not reach the
    // array access below.
    if (option < 0 || option >= static_cast<int>(kWalletCurrencies.size())) return;
    const EnumCurrency currency = kWalletCurrencies[static_cast<size_t>(option)];
    if (kind == 2) {
        // Clearing goes through AddCurrency with the negated balance: 250 gets -250 and ends at 0.
        wallet->AddCurrency(currency, -wallet->GetCurrency(currency));
        return;
    }
    std::optional<int> amount = f ? util::ParseInt(f->GetText()) : std::nullopt;
    // Empty or unreadable text gives no amount, and zero or negative numbers are refused too. The
    // sign therefore comes from the button alone: typing -5 and pressing add does nothing.
    if (!amount || *amount <= 0) return;
    if (kind == 0) wallet->AddCurrency(currency, static_cast<float>(*amount));
    else if (kind == 1) wallet->AddCurrency(currency, -static_cast<float>(*amount));
}

void UIPopup_Debug::AddMoney(float n) {
    if (FrequentSaveData* w = Wallet()) w->AddCurrency(EnumCurrency::Coin, n);
}

void UIPopup_Debug::AddDiamond(float n) {
    if (FrequentSaveData* w = Wallet()) w->AddCurrency(EnumCurrency::Diamond, n);
}

void UIPopup_Debug::UnlockBuilding(int id) {
    TransportBuildingDataItem* item = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(id);
    if (!item) return;
    // The level is raised before the two notifications, so their listeners run after the change.
    // The id serves both as the data item's key and, cast, as the EnumRoomID.
    item->AddBuildingLevel();
    MyGameEntry::Event().Fire(this, Event::BuildingUpgradeEventArgs::Create(id));
    EventManager::Get().OnBuildingUnlock.BroadCastEvent(static_cast<EnumRoomID>(id));
}

void UIPopup_Debug::SetSave(bool on) {
    Global::Get().SetIsSaveDate(on);
    RefreshSaveBtns();
}

// The saving flag goes off before the save is cleared and stays off afterwards; the save-on button
// turns it back on.
void UIPopup_Debug::ClearSave() {
    SetSave(false);
    SaveComponent::Get().ClearSave();
}

// ---- confirmation ----

void UIPopup_Confirm::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIPopupBase::OnInit(serialId, name, group, data);
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
    BindClick("Content/Body/BtnCancel", [this] { CloseSelf(); });
    BindClick("Content/Body/BtnConfirm", [this] {
        // A local copy keeps the request alive to the end of the handler, even if the callback
        // opens this popup again and OnOpen replaces _request.
        std::shared_ptr<Request> r = _request;
        // A currency of 0 or a price that is not positive means there is nothing to pay, and the
        // handler goes straight to closing.
        if (r && r->currency != 0 && r->price > 0) {
            FrequentSaveData* wallet = Wallet();
            // Payment comes before everything else. If it fails, the popup stays open and
            // onConfirm does not run, so the action never happens unpaid.
            if (!wallet || !wallet->TrySpendCurrency(r->currency, r->price)) {
                MyGameEntry::UI().ShowToast(
                    TextManager::instance().GetText(r->currency == static_cast<int>(EnumCurrency::Diamond) ? "钻石不足" : "宝石不足"));
                return;
            }
        }
        // The popup closes before the callback runs, so a callback that opens another form, or
        // this one again, does not have it closed right after.
        CloseSelf();
        if (r && r->onConfirm) r->onConfirm();
    });
}

void UIPopup_Confirm::OnOpen(const UserData& data) {
    UIPopupBase::OnOpen(data);
    // The pointer form of any_cast gives null instead of throwing when the data holds another
    // type. _request is then reset, so a request from an earlier opening cannot be confirmed by
    // mistake.
    const auto* req = std::any_cast<std::shared_ptr<Request>>(&data);
    _request = req ? *req : nullptr;
    // Stands in for a missing request, so the lines below need no null tests: the title falls back
    // to the default and the contents are blank.
    const Request empty;
    const Request& r = _request ? *_request : empty;
    SetText("Content/Title/Text", r.title.empty() ? TextManager::instance().GetText("提示") : r.title);
    // The two-part layout needs an empty content and at least one filled part. Content "" with
    // content1 "A" selects it; content "X" selects the single text whatever the parts hold, and so
    // does a wholly empty request.
    const bool two = r.content.empty() && (!r.content1.empty() || !r.content2.empty());
    SetActive("Content/Body/TxtContent", !two);
    SetActive("Content/Body/Two", two);
    SetText("Content/Body/TxtContent", r.content);
    SetText("Content/Body/Two/TxtContent1", r.content1);
    SetText("Content/Body/Two/TxtContent2", r.content2);
    SetText("Content/Body/Two/Price/TxtPrice", GlobalTools::serializeNumber(r.price, 0));
}

} // namespace terminus
