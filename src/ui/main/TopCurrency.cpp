// The currency bar (level, five balances counting to their new values, upgrade markers) and the icons
// that fly to it whenever a reward or a payment moves currency; the toasts.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "config/Constant.h"
#include "config/TextManager.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "economy/TransportUpgradeDataMgr.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/random/Random.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/UiAnimation.h"
#include "platform/ui/UiSystem.h"
#include "presentation/AudioManager.h"
#include "ui/main/MainForms.h"
#include "util/GlobalTools.h"

namespace terminus {

namespace {

// Indexed by the currency number, 1 to 5. Slot 0 is null because number 0 has no text, so a loop
// over this table has to start at 1, as the one in OnInit does.
constexpr const char* kTextPaths[6] = {
    nullptr,
    "SafeArea/TopPanel/Row1/Coin/TxtMoneyNum",
    "SafeArea/TopPanel/Row1/Diamond/TxtDiamondNum",
    "SafeArea/TopPanel/Row2/LandResearch/TxtLandResearchNum",
    "SafeArea/TopPanel/Row2/MaritimeResearch/TxtMaritimeResearchNum",
    "SafeArea/TopPanel/Row2/AirfreightResearch/TxtAirfreightResearchNum",
};
// Uses the same index as the texts, but slot 0 repeats the coin icon. TargetIcon falls back to it
// for a number outside 1 to 5, so such an effect still has a place to fly to.
constexpr const char* kIconPaths[6] = {
    "SafeArea/TopPanel/Row1/Coin/Icon",
    "SafeArea/TopPanel/Row1/Coin/Icon",
    "SafeArea/TopPanel/Row1/Diamond/Icon",
    "SafeArea/TopPanel/Row2/LandResearch/Icon",
    "SafeArea/TopPanel/Row2/MaritimeResearch/Icon",
    "SafeArea/TopPanel/Row2/AirfreightResearch/Icon",
};
constexpr float kCountSeconds = 0.8f;
constexpr float kIconSize = 58;

// Reads as 0 while there is no wallet in the save data.
float Balance(int currency) {
    const auto* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    return wallet ? wallet->GetCurrency(currency) : 0;
}

// Serves both the text written at once and the steps of CountTo, so a counted number ends in the
// same notation as one set directly.
std::string Big(double v) { return GlobalTools::serializeNumber(static_cast<float>(v), 0); }

Vec2 LocalOf(const RectTransform& root, const Vec2& screen) { return ScreenPointToLocalPointInRectangle(root, screen); }

} // namespace

void UITop_TopCurrency::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIForm::OnInit(serialId, name, group, data);
    _root.Reset(Object().Find("FlyRoot"));
    _topPanel.Reset(Object().Find("SafeArea/TopPanel"));
    for (int c = 1; c <= 5; ++c) {
        SceneObject* o = Object().Find(kTextPaths[c]);
        _texts[static_cast<size_t>(c)].Reset(o ? o->GetComponent<Text>() : nullptr);
        // Starting from the present balance lets the first OnOpen find nothing to count, unless
        // the balance moves in between; from 0 each number would run up from zero.
        _showed[static_cast<size_t>(c)] = Balance(c);
    }
    // Both markers stay hidden until the timer set at the end of this method first runs
    // RefreshUpgradeTips.
    if (SceneObject* o = Object().Find("SafeArea/TopPanel/Row1/BtnLevel/UpgradeTips")) o->SetActive(false);
    if (SceneObject* o = Object().Find("SafeArea/TopPanel/Row1/BtnLevel/Tip")) o->SetActive(false);
    auto bind = [this](const char* path, std::function<void()> fn) {
        SceneObject* o = Object().Find(path);
        // A path that is missing or has no Button is passed over silently, so a renamed node in
        // the template shows up only as a button that does nothing.
        if (Button* b = o ? o->GetComponent<Button>() : nullptr) b->OnClick.Add(this, std::move(fn));
    };
    bind("SafeArea/TopPanel/Row1/BtnLevel", [] {
        MyGameEntry::UI().CloseAllPopups();
        OpenFormOrLog("UIView_TransportUpgrade");
    });
    bind("SafeArea/TopPanel/Row1/BtnSetting", [] { OpenFormOrLog("UIPopup_Setting"); });
    bind("SafeArea/TopPanel/Row1/Diamond/BtnDiamondAdd", [] { OpenFormOrLog("UIView_Store"); });
    // The markers are polled, not driven by events, so they can trail a change of balance or level
    // by about a second.
    MyGameEntry::Timer().Every(_timers, 1.0, [this] { RefreshUpgradeTips(); });
}

void UITop_TopCurrency::OnOpen(const UserData& data) {
    UIForm::OnOpen(data);
    RefreshLevel();
    // _showed survives a close, so a balance that changed while the bar was closed counts up or
    // down from the number last shown.
    for (int c = 1; c <= 5; ++c) RefreshCurrency(c);
    EventPool& events = MyGameEntry::Event();
    events.Subscribe(Event::CurrencyChangeEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
        const int c = static_cast<const Event::CurrencyChangeEventArgs&>(e).CurrencyType();
        if (c >= 1 && c <= 5) RefreshCurrency(c);
    });
    events.Subscribe(Event::BuildingUpgradeEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
        if (static_cast<const Event::BuildingUpgradeEventArgs&>(e).RoomId() == static_cast<int>(EnumRoomID::TransportStation))
            RefreshLevel();
    });
    // This event only drives the icons and the sound. The numbers follow the currency change event
    // on their own, so a balance may finish counting before or after the icons land. Coins, number
    // 1, fly without a sound here.
    events.Subscribe(Event::CurrencyEffectEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
        const auto& args = static_cast<const Event::CurrencyEffectEventArgs&>(e);
        ShowCurrencyEffect(args.StartRect(), args.CurrencyType(), kIconCount, kRadius);
        if (args.CurrencyType() >= 2 && args.CurrencyType() <= 5)
            if (AudioManager* audio = AudioManager::GetInstance()) audio->PlaySound(SoundName::DiamondEffect, nullptr, false, false);
    });
    // Big numbers follow the notation chosen in the settings.
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] {
        // The balances have not moved, so start equals end in RefreshCurrency and each text is
        // rewritten at once in the new notation, which also cuts short a count still running in
        // the old one.
        for (int c = 1; c <= 5; ++c) RefreshCurrency(c);
    });
    UiPrefs::ApplyAll();
}

void UITop_TopCurrency::OnClose(bool isShutdown, const UserData& data) {
    MyGameEntry::Event().UnsubscribeAll(this);
    // The context or its event manager may already be gone when the form closes, so both are
    // looked up in a way that can come back empty. The handler captures this form and must not
    // outlive it.
    if (auto* ctx = Context::TryCurrent())
        if (auto* em = ctx->Find<EventManager>()) em->OnChangeLanguage.RemoveEventHandler(this);
    UIForm::OnClose(isShutdown, data);
}

void UITop_TopCurrency::OnUpdate(float, float) {
    // A full-screen view (the store, the administration, ...) has its own header where the bar would
    // sit: the bar steps aside while one shows, and comes back over the main view.
    terminus::UIGroup* views = MyGameEntry::UI().Manager().GetUIGroup("UIView");
    // Only views active in the hierarchy count, so one that is still loaded but hidden does not
    // keep the bar away. Without a view group the bar stays visible.
    const bool viewShowing = views && views->FindUIForm([](const UIForm& f) {
        const std::string_view name = UIManager::ShortNameView(f.UIFormAssetName());
        return name != "UIView_Main" && name != "UIView_Loading" && f.Object().ActiveInHierarchy();
    });
    // The panel's state is wrong exactly when it equals viewShowing: an active panel with a view
    // showing, or a hidden one with none. SetActive is therefore called only on a change, not each
    // frame.
    if (SceneObject* panel = _topPanel.Get(); panel && panel->ActiveSelf() == viewShowing) panel->SetActive(!viewShowing);
}

void UITop_TopCurrency::RefreshLevel() {
    if (SceneObject* o = Object().Find("SafeArea/TopPanel/Row1/BtnLevel/TxtLevel"))
        if (Text* t = o->GetComponent<Text>()) t->SetText(fmt::format("{0}", TransportUpgradeDataMgr::instance().Level));
}

void UITop_TopCurrency::RefreshUpgradeTips() {
    const TransportUpgradeDataMgr& mgr = TransportUpgradeDataMgr::instance();
    // Both must hold: an upgrade that is open but too dear shows no marker, nor does a full wallet
    // without an upgrade to buy.
    const bool show = mgr.IsCanUpgrade() && mgr.IsCurrencyEnough();
    for (const char* p : {"SafeArea/TopPanel/Row1/BtnLevel/UpgradeTips", "SafeArea/TopPanel/Row1/BtnLevel/Tip"})
        if (SceneObject* o = Object().Find(p); o && o->ActiveSelf() != show) o->SetActive(show);
}

// Gives the balance the text is heading for, not the number visible halfway through a count; 0 for
// a number outside 1 to 5.
float UITop_TopCurrency::ShowedCount(int c) const { return c >= 1 && c <= 5 ? _showed[static_cast<size_t>(c)] : 0; }

// Moves a text from the last recorded balance to the present one. With 100 recorded and 150 in the
// wallet it counts from 100 to 150 in 0.8 seconds; if the wallet reaches 200 meanwhile, that count
// is killed and the next runs from 150 to 200, whatever number was on screen.
void UITop_TopCurrency::RefreshCurrency(int c) {
    if (c < 1 || c > 5) return;
    const size_t i = static_cast<size_t>(c);
    Text* text = _texts[i].Get();
    const float start = _showed[i], end = Balance(c);
    // Recorded before the text is checked, so ShowedCount stays right even when the template lacks
    // this text.
    _showed[i] = end;
    if (!text) return;
    // Two counts left running on one text would overwrite each other's numbers.
    if (_tweens[i] && _tweens[i]->IsActive()) _tweens[i]->Kill();
    if (start == end || UiAccess::ReducedMotion()) {
        text->SetText(Big(end));
        return;
    }
    _tweens[i] = CountTo(*text, start, end, kCountSeconds, Big);
}

SceneObject* UITop_TopCurrency::TargetIcon(int c) const {
    const char* path = c >= 1 && c <= 5 ? kIconPaths[c] : kIconPaths[0];
    return Object().Find(path);
}

// Hands out an idle icon or makes a new one, so the pool grows to the largest number in flight at
// once. The root must exist, which ShowCurrencyEffect checks first. The reference stays valid when
// the vector grows, since each Flyer has its own heap allocation.
UITop_TopCurrency::Flyer& UITop_TopCurrency::TakeFlyer() {
    for (auto& f : _flyers)
        if (!f->busy && f->object) return *f;
    auto f = std::make_unique<Flyer>();
    SceneObject& o = _root->World().CreateObject("FlyIcon");
    o.SetLayer("UI");
    o.SetParent(_root.Get(), false);
    auto& rt = o.AddComponent<RectTransform>();
    rt.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt.SetSizeDelta({kIconSize, kIconSize});
    o.AddComponent<Image>().SetRaycastTarget(false); // flying icons never take a press
    o.SetActive(false);
    f->object.Reset(&o);
    _flyers.push_back(std::move(f));
    return *_flyers.back();
}

size_t UITop_TopCurrency::FlyingCount() const {
    return static_cast<size_t>(std::count_if(_flyers.begin(), _flyers.end(), [](const auto& f) { return f->busy && f->object; }));
}

// Spreads the icons on a rough ring around the centre of startRect, then sends them one after
// another to the currency's icon in the bar. Without a root, a target or a positive count it does
// nothing.
void UITop_TopCurrency::ShowCurrencyEffect(const Event::UIRect& startRect, int currencyType, int count, float radius) {
    SceneObject* root = _root.Get();
    RectTransform* rootRect = root ? root->GetComponent<RectTransform>() : nullptr;
    SceneObject* target = TargetIcon(currencyType);
    RectTransform* targetRect = target ? target->GetComponent<RectTransform>() : nullptr;
    if (!rootRect || !targetRect || count <= 0) return;
    // The rectangles read below come from the layout, so pending changes have to be applied first.
    UiSystem::Current().UpdateLayout();
    const Vec2 start = LocalOf(*rootRect, {startRect.x + startRect.width * 0.5f, startRect.y + startRect.height * 0.5f});
    const Vec2 end = LocalOf(*rootRect, UiSystem::ScreenCenter(*targetRect));
    Random& random = MyGameEntry::Rand();
    std::vector<Vec2> points;
    points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The icons share the circle evenly: a count of 8 puts them 45 degrees apart. The two
        // draws then shift each point by up to 30 units either way on both axes.
        const float angle = 2 * std::numbers::pi_v<float> / static_cast<float>(count) * static_cast<float>(i);
        const float r1 = random.RangeF(0.0f, 2.0f), r2 = random.RangeF(0.0f, 2.0f);
        points.push_back({start.x + radius * std::cos(angle) + 30 * (r1 - 1), start.y + radius * std::sin(angle) + 30 * (r2 - 1)});
    }
    // Nearest to the target first, because the index in this order sets the delay of the flight.
    // Squared distances give the same order as real ones.
    std::stable_sort(points.begin(), points.end(), [&](const Vec2& a, const Vec2& b) {
        return (a.x - end.x) * (a.x - end.x) + (a.y - end.y) * (a.y - end.y) <
            (b.x - end.x) * (b.x - end.x) + (b.y - end.y) * (b.y - end.y);
    });
    // With reduced motion the balances change in place and nothing flies (the draws above still run,
    // so the game's random sequence is the same either way).
    if (UiAccess::ReducedMotion()) return;
    const Vec2 targetSize = targetRect->Size();
    // The smaller ratio keeps the icon inside the target on both axes. A target of 40 by 29 gives
    // about 0.69 and 0.5, so the icon shrinks to 0.5, or 29 units.
    const float endScale = std::min(targetSize.x / kIconSize, targetSize.y / kIconSize);
    const EnumCurrency currency = static_cast<EnumCurrency>(currencyType);
    const std::string sprite = Constant::Config::GetCurrencyIconPath(
        currency >= EnumCurrency::Coin && currency <= EnumCurrency::AirfreightResearch ? currency : EnumCurrency::Coin);
    for (size_t i = 0; i < points.size(); ++i) {
        Flyer& f = TakeFlyer();
        SceneObject& o = *f.object;
        auto* rt = o.GetComponent<RectTransform>();
        auto* image = o.GetComponent<Image>();
        // The busy flag is cleared by a callback inside the sequence, so an earlier sequence may
        // still be active when its flyer is taken again.
        if (f.sequence && f.sequence->IsActive()) f.sequence->Kill();
        image->SetSprite(sprite);
        image->SetColor(Color(1, 1, 1, 0));
        rt->SetAnchoredPosition(start);
        o.SetLocalScale({1, 1, 1});
        o.SetActive(true);
        o.SetAsLastSibling();
        // Has to be set before the next round, or TakeFlyer would hand out this same icon again.
        f.busy = true;
        SequencePtr seq = TweenService::Current().NewSequence();
        auto spread = DOAnchorPos(*rt, points[i], 0.3f);
        spread->SetEase(Ease::OutBack);
        seq->Insert(0, spread);
        seq->Insert(0, DOFade(*image, 1.0f, 0.3f));
        // The flight starts once the spread is over, so the two never move the icon at the same
        // time. Icon 0 leaves at 0.3 seconds and icon 5 at 0.45, landing at 0.85.
        const float flyAt = 0.3f + 0.03f * static_cast<float>(i);
        seq->Insert(flyAt, DOAnchorPos(*rt, end, 0.4f));
        seq->Insert(flyAt, DOScale(o, endScale, 0.4f));
        // The flight takes 0.4 seconds, so the icon rests on the target for another 0.4 before it
        // is hidden and free for reuse.
        seq->InsertCallback(flyAt + 0.8f, [flyer = &f] {
            flyer->busy = false;
            if (SceneObject* obj = flyer->object.Get()) obj->SetActive(false);
        });
        seq->SetTarget(o);
        f.sequence = seq;
    }
}

// ---- toasts ----

void UITop_Toast::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIForm::OnInit(serialId, name, group, data);
    SceneObject* pool = Object().Find("SafeArea/Pool");
    _pool.Reset(pool ? pool->GetComponent<ToastPool>() : nullptr);
}

size_t UITop_Toast::ActiveCount() const {
    auto* pool = dynamic_cast<ToastPool*>(_pool.Get());
    return pool ? pool->ActiveCount() : 0;
}

void UITop_Toast::OnOpen(const UserData& data) {
    UIForm::OnOpen(data);
    auto* pool = dynamic_cast<ToastPool*>(_pool.Get());
    // Matches only data that holds a std::string; a plain character pointer gives null here and no
    // toast.
    const std::string* text = std::any_cast<std::string>(&data);
    if (!pool || !text || text->empty()) return;
    std::string message = *text;
    float stayY = 0;
    // The text may carry a height after a bar: "Saved|120" shows "Saved" with a stayY of 120. Only
    // the first bar splits, and a rest that does not start with a number, or is empty, makes stof
    // throw and leaves 0.
    if (size_t bar = text->find('|'); bar != std::string::npos) {
        message = text->substr(0, bar);
        try {
            stayY = std::stof(text->substr(bar + 1));
        } catch (const std::exception&) {
            stayY = 0;
        }
        // stof accepts "inf" and "nan" without throwing, so those are caught here.
        if (!std::isfinite(stayY)) stayY = 0;
    }
    pool->Show(message, stayY);
}

} // namespace terminus
