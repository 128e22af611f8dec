// The store view with its entry kinds, and the newbie popup (one newbie entry).
#include <algorithm>
#include <fmt/format.h>
#include <utility>

#include "config/Constant.h"
#include "config/TextManager.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/StoreDataItem.h"
#include "economy/StoreDataMgr.h"
#include "persistence/SaveComponent.h"
#include "persistence/StoreSaveData.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"
#include "platform/ui/Layout.h"
#include "ui/rewards/RewardForms.h"
#include "util/GameTools.h"
#include "util/GlobalTools.h"

namespace terminus {

namespace {

// The slots in the order OnInit walks them, so _entries lists its rows in the same order. A type
// without a line here gets no rows in the store view, and the size in the array type has to grow
// with a new line.
constexpr std::array<std::pair<EnumStoreItemType, const char*>, 8> kSlots{{
    {EnumStoreItemType::Newbie, "SlotNewbie"},
    {EnumStoreItemType::Day30Pack, "SlotDay30Pack"},
    {EnumStoreItemType::DailyLimit, "SlotDailyLimit"},
    {EnumStoreItemType::Day30AdFree, "SlotDay30AdFree"},
    {EnumStoreItemType::Day30OfflineManager, "SlotDay30OfflineManager"},
    {EnumStoreItemType::Diamond, "SlotDiamond"},
    {EnumStoreItemType::Gem, "SlotGem"},
    {EnumStoreItemType::Currency, "SlotCurrency"},
}};

// Null when the path is not in the row or the object there has no Text, which lets Put pass over a
// row whose layout lacks that field.
terminus::Text* TextAt(SceneObject& row, std::string_view path) {
    SceneObject* o = row.Find(path);
    return o ? o->GetComponent<terminus::Text>() : nullptr;
}
void Put(SceneObject& row, std::string_view path, const std::string& text) {
    if (auto* t = TextAt(row, path)) t->SetText(text);
}
// Calls SetActive only on a real change, so repeated refreshes leave an object that is already
// right untouched. A missing path is skipped.
void Show(SceneObject& row, std::string_view path, bool on) {
    if (SceneObject* o = row.Find(path); o && o->ActiveSelf() != on) o->SetActive(on);
}
Button* ButtonAt(SceneObject& row, std::string_view path) {
    SceneObject* o = row.Find(path);
    return o ? o->GetComponent<Button>() : nullptr;
}

// A goods row has its type at index 0 and its number at index 1. Default is the answer for a row
// that is too short and for AdFree and Offline, which are not currencies; they are sorted out
// before the conversion, and FireGoods relies on Default to skip them.
EnumCurrency GoodsCurrency(const std::vector<int>& goods) {
    if (goods.size() < 2) return EnumCurrency::Default;
    const auto type = static_cast<EnumStoreGoodsType>(goods[0]);
    if (type == EnumStoreGoodsType::AdFree || type == EnumStoreGoodsType::Offline) return EnumCurrency::Default;
    return StoreDataMgr::ConvertGoodsTypeToCurrencyType(type);
}

// Shows one goods child per row (badge and "x" amount; an Income row as its coins).
void FillGoods(SceneObject& row, std::string_view listPath, const StoreDataItem& item, std::string_view badgePath) {
    SceneObject* list = row.Find(listPath);
    if (!list) return;
    // The existing children are reused: with 4 children and 2 goods, children 0 and 1 are filled
    // and 2 and 3 hidden. Goods beyond the child count are not shown.
    for (size_t i = 0; i < list->ChildCount(); ++i) {
        SceneObject* child = list->Child(i);
        const bool shown = i < item.Goods.size();
        if (child->ActiveSelf() != shown) child->SetActive(shown);
        if (!shown) continue;
        const std::vector<int>& goods = item.Goods[i];
        // An empty badgePath makes the child itself the badge.
        SceneObject* badge = badgePath.empty() ? child : child->Find(badgePath);
        rewardui::SetBadge(badge, GoodsCurrency(goods));
        const std::string amount = rewardui::Times(StoreDataItem::GetGoodsAmount(goods));
        if (SceneObject* t = child->Find("Text"))
            if (auto* text = t->GetComponent<terminus::Text>()) text->SetText(amount);
        // A separate badge has a Text of its own that needs the same amount; when the child is the
        // badge, that Text was already written above.
        if (badge && badge != child)
            if (SceneObject* t = badge->Find("Text"))
                if (auto* text = t->GetComponent<terminus::Text>()) text->SetText(amount);
    }
}

// Plays one effect per goods row that is a currency, so two rows of the same currency give two
// effects. It grants nothing: callers run it after a purchase or claim has succeeded.
void FireGoods(SceneObject& row, const StoreDataItem& item) {
    for (const std::vector<int>& goods : item.Goods)
        if (GoodsCurrency(goods) != EnumCurrency::Default) rewardui::FireEffect(&row, GoodsCurrency(goods));
}

// The goods' amounts in one number: the income rows move together with the income (the other rows
// are fixed), so it changes whenever any amount an entry shows does.
double GoodsAmounts(const StoreDataItem& item) {
    double sum = 0;
    // The weight (i + 1) makes the order count: amounts 10 and 20 give 10 + 40 = 50, swapped they
    // give 20 + 20 = 40. No goods give 0.
    for (size_t i = 0; i < item.Goods.size(); ++i) sum += static_cast<double>(i + 1) * StoreDataItem::GetGoodsAmount(item.Goods[i]);
    return sum;
}

// Setup asks for a colour for Newbie and the three Day30 types. Another type that joins them there
// needs a case here, or it shares the default green.
Color TypeColor(EnumStoreItemType type) {
    switch (type) {
    case EnumStoreItemType::Newbie: return Color(0.95f, 0.66f, 0.23f, 1);
    case EnumStoreItemType::Day30Pack: return Color(0.29f, 0.56f, 0.88f, 1);
    case EnumStoreItemType::Day30AdFree: return Color(0.90f, 0.35f, 0.35f, 1);
    case EnumStoreItemType::Day30OfflineManager: return Color(0.56f, 0.42f, 0.88f, 1);
    default: return Color(0.30f, 0.73f, 0.38f, 1);
    }
}

// Newbie has no case of its own and takes the default gift.
const char* TypeGlyph(EnumStoreItemType type) {
    switch (type) {
    case EnumStoreItemType::Day30Pack: return "\xEF\x81\xB3"; // calendar
    case EnumStoreItemType::Day30AdFree: return "\xEF\x81\x9E"; // ban
    case EnumStoreItemType::Day30OfflineManager: return "\xEF\x80\x87"; // user
    default: return "\xEF\x81\xAB"; // gift
    }
}

} // namespace

// One store entry on a row of a slot: texts and goods set once, the button state on every refresh.
namespace storeentry {

// Used in place of Goods.front() when an item has no goods, since front() on an empty vector is
// undefined. Being a named object, it keeps both sides of the ?: references, so no row is copied
// and nothing dangles.
const std::vector<int> kNoGoods;

// Writes the part of a row that follows from language, price and amounts, the values RefreshAll
// watches to decide when to call it again. Anything that depends on the purchase state belongs in
// Refresh, or it would go stale here.
void Setup(SceneObject& row, const StoreDataItem& item) {
    Put(row, "txtName", rewardui::Text(item.Name));
    if (item.Type == EnumStoreItemType::DailyLimit) {
        // The description is formatted with the number of the first goods row. A row of fewer than
        // 2 numbers must not be indexed at [1], so the description is left empty then.
        const bool hasAmount = !item.Goods.empty() && item.Goods.front().size() >= 2;
        Put(row, "txtDes", hasAmount ? TextManager::instance().GetTextFormat(item.Des, item.Goods.front()[1]) : std::string());
    } else {
        Put(row, "txtDes", rewardui::Text(item.Des));
    }
    // Stays empty for purchase types other than Diamond and Free, which clears the text on the buy
    // button.
    std::string price;
    if (item.PurchaseType == EnumStorePurchaseType::Diamond) price = rewardui::Times(item.GetDiamondPrice());
    else if (item.PurchaseType == EnumStorePurchaseType::Free) price = rewardui::Text("界面按钮12");
    Put(row, "BtnBuy/Text", price);
    Show(row, "BtnBuy/Icon", item.PurchaseType == EnumStorePurchaseType::Diamond);
    switch (item.Type) {
    case EnumStoreItemType::Newbie:
    // Newbie and Day30Pack list their goods, then fall through to the icon step they share with
    // the other two 30-day types, which have no goods list to fill.
    case EnumStoreItemType::Day30Pack: FillGoods(row, "goods", item, ""); [[fallthrough]];
    case EnumStoreItemType::Day30AdFree:
    case EnumStoreItemType::Day30OfflineManager: {
        if (SceneObject* icon = row.Find("Icon")) {
            if (auto* img = icon->GetComponent<Image>()) img->SetColor(TypeColor(item.Type));
            Put(*icon, "Glyph", TypeGlyph(item.Type));
        }
        break;
    }
    case EnumStoreItemType::DailyLimit:
    case EnumStoreItemType::Diamond: {
        // These rows have room for a single badge and amount, so just the first goods row is
        // shown.
        const std::vector<int>& first = item.Goods.empty() ? kNoGoods : item.Goods.front();
        rewardui::SetBadge(row.Find("Icon"), GoodsCurrency(first));
        Put(row, "txtNum", rewardui::Times(StoreDataItem::GetGoodsAmount(first)));
        break;
    }
    case EnumStoreItemType::Gem: FillGoods(row, "goods", item, "Badge"); break;
    case EnumStoreItemType::Currency: {
        const std::vector<int>& first = item.Goods.empty() ? kNoGoods : item.Goods.front();
        rewardui::SetBadge(row.Find("Icon"), EnumCurrency::Coin);
        // Replaces the name written at the top of Setup: a first row of {type, 30} reads as 30 and
        // the word for minutes, while txtNum below shows what GetGoodsAmount makes of the same
        // row. Without goods the name starts with 0.
        Put(row, "txtName", fmt::format("{0} {1}", first.size() >= 2 ? first[1] : 0, rewardui::Text("分钟")));
        Put(row, "txtNum", rewardui::Times(StoreDataItem::GetGoodsAmount(first)));
        break;
    }
    default: break;
    }
}

// `shownDays` (when given) keeps what the days-left text was written from: it is formatted only when that changes.
void Refresh(SceneObject& row, const StoreDataItem& item, ShownFrom<int, bool, int>* shownDays = nullptr) {
    // The state is read anew on each call and nothing is bought or recorded here, so Refresh may
    // run as often as needed. The button is set for any type; the switch adds what some types show
    // besides.
    const bool canBuy = item.IsCanBuy();
    Button* buy = ButtonAt(row, "BtnBuy");
    rewardui::SetInteractable(buy, canBuy);
    rewardui::SetGray(buy, !canBuy);
    StoreDataMgr& mgr = StoreDataMgr::instance();
    switch (item.Type) {
    case EnumStoreItemType::Day30Pack: {
        // Exactly one of the three is visible. canBuy shows BtnBuy whatever `claimed` says;
        // otherwise `claimed` picks between Claimed and BtnClaim.
        const bool claimed = mgr.IsClaimDay30PackToday();
        Show(row, "BtnBuy", canBuy);
        Show(row, "BtnClaim", !canBuy && !claimed);
        Show(row, "Claimed", claimed && !canBuy);
        break;
    }
    case EnumStoreItemType::Day30AdFree:
    case EnumStoreItemType::Day30OfflineManager: {
        // For these two types, not being able to buy is taken to mean that the bought period is
        // running, so the days left replace the button.
        const bool on = !canBuy;
        Show(row, "BtnBuy", !on);
        Show(row, "txtDays", on);
        const int days = on ? mgr.GetDaysValid(item.Type) : 0;
        // The language is part of the key because the same number of days must be written again
        // after a language switch. Without shownDays, as in the call from OnBuy, the text is
        // written each time.
        if (!shownDays || shownDays->Changed(ShownLanguage(), on, days))
            Put(row, "txtDays", TextManager::instance().GetTextFormat("剩余天数", days));
        break;
    }
    case EnumStoreItemType::DailyLimit:
        Show(row, "BtnBuy", canBuy);
        Show(row, "Bought", !canBuy);
        // The tip marks a free item that can still be taken and goes out once it has been.
        Show(row, "Tip", canBuy && item.PurchaseType == EnumStorePurchaseType::Free);
        break;
    default: break;
    }
}

// `shown` (when given) holds the second the row shows: the text is formatted only when it changes.
void UpdateCountdown(SceneObject& row, const StoreDataItem& item, int* shown = nullptr) {
    if (item.Type != EnumStoreItemType::Newbie) return;
    const StoreSaveData* record = SaveComponent::Get().FindSaveData<StoreSaveData>();
    // The deadline has to be in the same ticks as LocalNowTicks. Without a save record, or once
    // the deadline has passed, the time left is 0 and not negative.
    const int64_t left = record ? std::max<int64_t>(0, record->NewbieDeadline - MyGameEntry::Wall().LocalNowTicks()) : 0;
    // Whole seconds, rounded down: 61.9 seconds left show as 61. The cap at the largest int keeps
    // the casts below in range for a deadline far ahead.
    const int64_t seconds = std::min<int64_t>(left / kTicksPerSecond, std::numeric_limits<int>::max());
    // exchange stores the new second and hands back the old one. The new second is at least 0, so
    // a caller that sets *shown to -1 forces the next write.
    if (shown && std::exchange(*shown, static_cast<int>(seconds)) == seconds) return;
    Put(row, "Countdown/txtTime", GameTools::GetTimeStr(static_cast<int>(seconds), TimeStrType::Hhmmss, true, false));
}

// The buy button: Free and Diamond items through the store's one-step Buy (state checked, diamonds
// taken, then recorded and granted); Currency items open the exchange popup, which pays itself.
bool OnBuy(SceneObject& row, int id) {
    // True means the purchase was completed on the spot, which the newbie popup takes as its cue
    // to close. False covers failures as well as the Currency and Ad paths, which merely start
    // something that ends later.
    StoreDataMgr& mgr = StoreDataMgr::instance();
    const StoreDataItem* item = mgr.GetStoreDataItem(id);
    if (!item) return false;
    if (item->Type == EnumStoreItemType::Currency) {
        const double coins = item->Goods.empty() ? 0 : StoreDataItem::GetGoodsAmount(item->Goods.front());
        // The numbers are passed by position: the diamond price, then the coins, which are 0 for
        // an item without goods.
        MyGameEntry::UI().OpenUIForm(std::string(Constant::UI::UIPopup_ExchangeMoney), false,
                                     std::vector<double>{static_cast<double>(item->GetDiamondPrice()), coins});
        return false;
    }
    if (item->PurchaseType == EnumStorePurchaseType::Ad) {
        // The ad can end after the row is gone, so the callback keeps a handle and the id and
        // looks both up again instead of holding `row` or `item`.
        ObjectHandle<SceneObject> handle(&row);
        mgr.BuyThroughAd(id, [handle, id](Outcome outcome) {
            SceneObject* r = handle.Get();
            const StoreDataItem* it = StoreDataMgr::instance().GetStoreDataItem(id);
            if (outcome.Ok() && r && it) FireGoods(*r, *it);
        });
        return false;
    }
    const Outcome outcome = mgr.Buy(id);
    // Only a lack of diamonds gets a message here; other failures end quietly with false.
    if (outcome.kind == OutcomeKind::NotEnoughCurrency) rewardui::Toast("钻石不足");
    if (!outcome.Ok()) return false;
    // Buying the 30-day pack plays no effect, because the effects for its goods come with the
    // claim, in the BtnClaim handler.
    if (item->Type != EnumStoreItemType::Day30Pack) FireGoods(row, *item);
    Refresh(row, *item);
    return true;
}

} // namespace storeentry

// ---- store view -----------------------------------------------------------------------------------

void UIView_Store::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIViewBase::OnInit(serialId, name, group, data);
    BindClick("SafeArea/Header/BtnClose", [this] { CloseSelf(); });
    // Subscribed once; the handlers refresh the view only while it is open (an opening refreshes it).
    auto refresh = [this](void*, const GameEventArgs&) {
        if (_open) RefreshAll();
    };
    EventPool& events = MyGameEntry::Event();
    // Only the diamond balance decides what can be bought (coins change with every passenger).
    events.Subscribe(Event::CurrencyChangeEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
        if (_open && static_cast<const Event::CurrencyChangeEventArgs&>(e).CurrencyType() == static_cast<int>(EnumCurrency::Diamond))
            RefreshAll();
    });
    events.Subscribe(Event::StoreDeadlineEventArgs::EventId(), this, refresh);
    events.Subscribe(Event::NewDayEventArgs::EventId(), this, refresh);
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] {
        if (_open) RefreshAll();
    });
    StoreDataMgr& mgr = StoreDataMgr::instance();
    // Rows are bound to items here; RefreshAll and OnUpdate just revisit _entries.
    for (const auto& [type, slotName] : kSlots) {
        const std::string slot = std::string("SafeArea/Scroll/Viewport/Content/") + slotName;
        const std::vector<int>& ids = mgr.GetStoreItemIdsByType(type);
        // A type without items is logged and its slot hidden, and the remaining slots are still
        // built.
        if (ids.empty()) {
            log::Error(DataTools::FormatText("未找到类型{0}的商品", {StoreItemTypeName(type)}));
            SetActive(slot, false);
            continue;
        }
        SceneObject* content = FindObject(slot + "/Content");
        if (!content || !SetChildByCount(*content, static_cast<int>(ids.size()))) continue;
        // Stops at the shorter of the ids and the children, so that Child(i) is there to bind.
        for (size_t i = 0; i < ids.size() && i < content->ChildCount(); ++i) {
            SceneObject* row = content->Child(i);
            const int id = ids[i];
            // The reference is used up before the next emplace_back. The click handlers capture
            // the row handle and the id, not the entry, because adding entries could move it.
            Entry& entry = _entries.emplace_back();
            entry.row = ObjectHandle<SceneObject>(row);
            entry.id = id;
            if (auto* buy = ButtonAt(*row, "BtnBuy")) {
                ObjectHandle<SceneObject> handle(row);
                buy->OnClick.Add(this, [this, handle, id] {
                    if (SceneObject* r = handle.Get()) storeentry::OnBuy(*r, id);
                    // Runs after a failed purchase too. The rows draw on one diamond balance, so a
                    // purchase in one can change what the others allow.
                    RefreshAll();
                });
            }
            if (auto* claim = ButtonAt(*row, "BtnClaim")) {
                ObjectHandle<SceneObject> handle(row);
                claim->OnClick.Add(this, [this, handle, id] {
                    // The claim comes first and its effects play only if it succeeded; the refresh
                    // below runs either way and picks up the claimed state.
                    if (StoreDataMgr::instance().ClaimDay30Pack().Ok())
                        if (SceneObject* r = handle.Get())
                            if (const StoreDataItem* it = StoreDataMgr::instance().GetStoreDataItem(id)) FireGoods(*r, *it);
                    RefreshAll();
                });
            }
        }
    }
}

// The handlers ignore events while the view is closed, so the rows are brought up to date here.
void UIView_Store::OnOpen(const UserData& userData) {
    UIViewBase::OnOpen(userData);
    _open = true;
    RefreshAll();
}

void UIView_Store::OnClose(bool isShutdown, const UserData& userData) {
    // Cleared before the base class closes, so an event raised during that step no longer
    // refreshes the rows.
    _open = false;
    UIViewBase::OnClose(isShutdown, userData);
}

// The handlers hold `this` and must be removed before the view goes. TryCurrent and Find allow for
// a shutdown in which the context, the pool or the manager is no longer there.
void UIView_Store::OnDestroy() {
    if (Context* ctx = Context::TryCurrent()) {
        if (EventPool* pool = ctx->Find<EventPool>()) pool->UnsubscribeAll(this);
        if (EventManager* events = ctx->Find<EventManager>()) events->OnChangeLanguage.RemoveEventHandler(this);
    }
    UIViewBase::OnDestroy();
}

void UIView_Store::RefreshAll() {
    for (Entry& e : _entries) {
        SceneObject* row = e.row.Get();
        const StoreDataItem* item = StoreDataMgr::instance().GetStoreDataItem(e.id);
        if (!row || !item) continue;
        // The full Setup, which formats many texts, is kept for a change of language, price or
        // amounts since the row's last one; the button state and countdown below are brought up to
        // date regardless.
        if (e.shownSetup.Changed(ShownLanguage(), item->GetDiamondPrice(), GoodsAmounts(*item))) storeentry::Setup(*row, *item);
        storeentry::Refresh(*row, *item, &e.shownDays);
        storeentry::UpdateCountdown(*row, *item, &e.shownSecond);
    }
}

void UIView_Store::OnUpdate(float, float) {
    // Only the countdown moves between refreshes. shownSecond is shared with RefreshAll, so
    // repeated calls within one second write no text.
    for (Entry& e : _entries) {
        SceneObject* row = e.row.Get();
        const StoreDataItem* item = StoreDataMgr::instance().GetStoreDataItem(e.id);
        if (row && item && item->Type == EnumStoreItemType::Newbie) storeentry::UpdateCountdown(*row, *item, &e.shownSecond);
    }
}

// ---- newbie popup ---------------------------------------------------------------------------------

void UIPopup_Newbie::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    RewardPopupBase::OnInit(serialId, name, group, data);
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
    BindClick("Content/Body/NewbiePackItem/BtnBuy", [this] {
        SceneObject* row = FindObject("Content/Body/NewbiePackItem");
        // _id is -1 unless an opening found a newbie item. A purchase that fails returns false and
        // leaves the popup open.
        if (row && _id >= 0 && storeentry::OnBuy(*row, _id)) CloseSelf();
    });
}

void UIPopup_Newbie::OnOpen(const UserData& userData) {
    RewardPopupBase::OnOpen(userData);
    const StoreDataItem* item = StoreDataMgr::instance().GetStoreDataItemByType(EnumStoreItemType::Newbie);
    // The id is kept rather than the pointer, and the other methods look the item up by it.
    _id = item ? item->Id : -1;
    _shownSecond = -1;
    if (SceneObject* row = FindObject("Content/Body/NewbiePackItem"); row && item) {
        storeentry::Setup(*row, *item);
        storeentry::Refresh(*row, *item);
        storeentry::UpdateCountdown(*row, *item);
    }
}

// Setup writes the row's texts again. The countdown is not part of it, so _shownSecond goes back
// to -1 and the next OnUpdate writes the time even if the second is the same.
void UIPopup_Newbie::OnUpdateTexts() {
    const StoreDataItem* item = _id >= 0 ? StoreDataMgr::instance().GetStoreDataItem(_id) : nullptr;
    if (SceneObject* row = FindObject("Content/Body/NewbiePackItem"); row && item) storeentry::Setup(*row, *item);
    _shownSecond = -1;
}

// Without an item nothing is counted and the popup stays as it is. The closing check comes last,
// after the row and item have been used.
void UIPopup_Newbie::OnUpdate(float, float) {
    const StoreDataItem* item = _id >= 0 ? StoreDataMgr::instance().GetStoreDataItem(_id) : nullptr;
    SceneObject* row = item ? FindObject("Content/Body/NewbiePackItem") : nullptr;
    if (!row) return;
    storeentry::UpdateCountdown(*row, *item, &_shownSecond);
    if (!item->IsCanBuy()) CloseSelf(); // the offer ended while the popup was open
}

} // namespace terminus
