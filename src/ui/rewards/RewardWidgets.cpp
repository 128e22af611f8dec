/*
 * Draws currency badges, fires the flying-currency event and gives the popups their shared opening
 * and closing steps. The rewardui functions that take an object or button accept null, so screens
 * can pass lookup results straight in. RewardPopupBase pairs each registration with its removal:
 * OnOpen with OnClose for the language handler, and ShowVideoBtn with HideVideoBtn or OnClose for
 * the video buttons.
 */
#include "ui/rewards/RewardWidgets.h"

#include <algorithm>

#include "config/TextManager.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/TimerSaveData.h"
#include "platform/ui/RectTransform.h"
#include "services/AdManager.h"
#include "util/GlobalTools.h"

namespace terminus {
namespace rewardui {

namespace {
struct Look {
    const char* glyph;
    Color color;
};

// Splits 0xRRGGBB into channels from 0 to 1 with full opacity. 0xF2A93B gives 242, 169 and 59, or
// about 0.95, 0.66 and 0.23.
Color Hex(uint32_t rgb) {
    return Color(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f);
}

// Some looks differ in one part alone: Diamond and DiamondPile share a glyph, Coin and Exp a
// colour. A currency without a case gets the default look.
Look LookOf(EnumCurrency currency) {
    switch (currency) {
    case EnumCurrency::Coin: return {"\xEF\x85\x95", Hex(0xF2A93B)}; // dollar
    case EnumCurrency::Income: return {"\xEF\x83\x96", Hex(0xE38B1E)}; // money
    case EnumCurrency::Diamond: return {"\xEF\x88\x99", Hex(0x4A8FE0)};
    case EnumCurrency::DiamondPile: return {"\xEF\x88\x99", Hex(0x2F6FC8)};
    case EnumCurrency::LandResearch: return {"\xEF\x83\x91", Hex(0x4CBB62)}; // truck
    case EnumCurrency::MaritimeResearch: return {"\xEF\x88\x9A", Hex(0x2DB3A0)}; // ship
    case EnumCurrency::AirfreightResearch: return {"\xEF\x81\xB2", Hex(0x8E6CE0)}; // plane
    case EnumCurrency::VideoTicket: return {"\xEF\x85\x85", Hex(0xE55A5A)}; // ticket
    case EnumCurrency::Exp: return {"\xEF\x80\x85", Hex(0xF2A93B)}; // star
    default: return {"\xEF\x81\xAB", Hex(0xB3B9C4)}; // gift
    }
}
} // namespace

void SetBadge(SceneObject* badge, EnumCurrency currency) {
    if (!badge) return;
    const Look look = LookOf(currency);
    // Disc and glyph are set independently, so a badge lacking one still gets the other.
    if (auto* disc = badge->GetComponent<Image>()) disc->SetColor(look.color);
    if (SceneObject* g = badge->Find("Glyph"))
        if (auto* t = g->GetComponent<terminus::Text>()) t->SetText(look.glyph);
}

void SetBadge(SceneObject* badge, EnumCurrency currency, const std::string& text) {
    SetBadge(badge, currency);
    if (SceneObject* o = badge ? badge->Find("Text") : nullptr)
        if (auto* t = o->GetComponent<terminus::Text>()) t->SetText(text);
}

std::string Times(double amount) {
    // Casting a double beyond float's range is undefined, so the amount is capped first: 1e40
    // becomes about 3.4e38.
    return "x" +
        GlobalTools::serializeNumber(static_cast<float>(std::min(amount, static_cast<double>(std::numeric_limits<float>::max()))), 0);
}

void FireEffect(SceneObject* from, EnumCurrency currency) {
    Event::UIRect rect;
    if (auto* rt = from ? from->GetComponent<RectTransform>() : nullptr) {
        const auto corners = rt->WorldCorners();
        float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
        // Taking the extremes of all corners gives an upright box even for a rotated or mirrored
        // object. Corners spanning x 100 to 180 and y 40 to 100 give {100, 40, 80, 60}.
        for (const Vec3& c : corners) {
            x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
            y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
        }
        rect = {x0, y0, x1 - x0, y1 - y0};
    }
    // Fires even without an object or RectTransform; the rectangle then keeps its default value.
    MyGameEntry::Event().Fire(nullptr, Event::CurrencyEffectEventArgs::Create(rect, static_cast<int>(currency)));
}

void SetGray(Button* button, bool gray) {
    if (!button) return;
    button->SetGray(gray);
    // The optional "Gray" child is switched only when its state differs.
    if (SceneObject* g = button->Object().Find("Gray"); g && g->ActiveSelf() != gray) g->SetActive(gray);
}

void SetInteractable(Button* button, bool on) {
    if (button) button->SetInteractable(on);
}

std::string Text(std::string_view key) { return TextManager::instance().GetText(key); }

FrequentSaveData* Wallet() { return SaveComponent::Get().FindSaveData<FrequentSaveData>(); }
TimerSaveData* Timer() { return SaveComponent::Get().FindSaveData<TimerSaveData>(); }

void Toast(std::string_view key) { MyGameEntry::UI().ShowToast(Text(key)); }

} // namespace rewardui

void RewardPopupBase::OnOpen(const UserData& userData) {
    UIPopupBase::OnOpen(userData);
    // Registered under this popup as the key, which OnClose uses to remove it. The virtual call
    // reaches the derived popup's texts.
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] { OnUpdateTexts(); });
}

void RewardPopupBase::OnClose(bool isShutdown, const UserData& userData) {
    EventManager::Get().OnChangeLanguage.RemoveEventHandler(this);
    // A button destroyed while the popup was open yields null and is skipped.
    for (auto& h : _videoBtns)
        if (SceneObject* o = h.Get()) AdManager::GetInstance().OnVideoBtnHide(o);
    _videoBtns.clear();
    UIPopupBase::OnClose(isShutdown, userData);
}

void RewardPopupBase::ShowVideoBtn(Button* button) {
    if (!button) return;
    AdManager::GetInstance().OnVideoBtnShow(&button->Object());
    // The service is told on every call, but the list takes each button once, so OnClose hides it
    // once.
    for (auto& h : _videoBtns)
        if (h.Get() == &button->Object()) return;
    _videoBtns.emplace_back(&button->Object());
}

void RewardPopupBase::HideVideoBtn(Button* button) {
    if (!button) return;
    AdManager::GetInstance().OnVideoBtnHide(&button->Object());
    // Forgotten here so that OnClose does not hide the button a second time.
    std::erase_if(_videoBtns, [&](const ObjectHandle<SceneObject>& h) { return h.Get() == &button->Object(); });
}

} // namespace terminus
