/*
 * Drives a price button and a blinking highlight, and maps currencies to icon glyphs. The button's
 * setters bind lazily: the first one to run looks up the child objects, and the values are kept in
 * fields as well as written to the widgets. SetBtnStatus decides from the status which children
 * show and how the face is coloured. Clicks and hold repeats end in the same stored callback, but
 * only the hold path checks the status. The highlight keeps its progress in the graphic's own
 * alpha, which Update moves a step at a time.
 */
#include "ui/widgets/NormalBtn.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "util/GlobalTools.h"

namespace terminus {

namespace {
// A text that does not parse as a colour falls back to white.
Color Hex(const std::string& hex) { return Color::FromHex(hex).value_or(Color::White()); }
// Accepts null, so a button built without one of the optional children still works.
void Show(SceneObject* o, bool on) {
    if (o && o->ActiveSelf() != on) o->SetActive(on);
}
} // namespace

// Diamond and DiamondPile share one pictogram, as do Exp and Level. A currency not listed gets an
// empty glyph, which leaves the icon blank. The pointers refer to string literals, so the result
// can be kept for any length of time.
CurrencyGlyph GetCurrencyGlyph(EnumCurrency currency) {
    switch (currency) {
    case EnumCurrency::Coin: return {"\uf155", "#F2A93B"};
    case EnumCurrency::Diamond:
    case EnumCurrency::DiamondPile: return {"\uf219", "#3FB8F0"};
    case EnumCurrency::LandResearch: return {"\uf1b9", "#5BBF6A"};
    case EnumCurrency::MaritimeResearch: return {"\uf21a", "#4A8FE0"};
    case EnumCurrency::AirfreightResearch: return {"\uf072", "#A77BE8"};
    case EnumCurrency::VideoTicket: return {"\uf145", "#F28B3B"};
    case EnumCurrency::Exp:
    case EnumCurrency::Level: return {"\uf005", "#F2C53B"};
    case EnumCurrency::Income: return {"\uf0d6", "#F2A93B"};
    default: return {"", "#FFFFFF"};
    }
}

void SetCurrencyIcon(Text* icon, EnumCurrency currency) {
    if (!icon) return;
    const CurrencyGlyph g = GetCurrencyGlyph(currency);
    icon->SetText(g.glyph);
    icon->SetColor(Hex(g.color));
}

// ---------------------------------------------------------------- NormalBtn

void NormalBtn::Bind() {
    if (_bound) return;
    // Must be set before the setters at the end run: they call Bind themselves and would otherwise
    // recurse without end.
    _bound = true;
    SceneObject& o = Object();
    _btn = o.GetComponent<Button>();
    _face = o.GetComponent<Image>();
    _txtOperate = o.Find("TxtOperate");
    _cost = o.Find("Cost");
    if (SceneObject* c = o.Find("Cost/ImgCostIcon")) _imgCostIcon = c->GetComponent<Text>();
    if (SceneObject* c = o.Find("Cost/TxtCostNum")) _txtCostNum = c->GetComponent<Text>();
    _reward = o.Find("Reward");
    if (SceneObject* c = o.Find("Reward/ImgRewardIcon")) _imgRewardIcon = c->GetComponent<Text>();
    if (SceneObject* c = o.Find("Reward/TxtRewardNum")) _txtRewardNum = c->GetComponent<Text>();
    _imgLocked = o.Find("ImgLocked");
    if (_btn) {
        _btn->SetHoldRepeat(true, IsPressTime, PressEventInterval);
        _btn->OnRepeat.Add(this, [this] { FireFromHold(); });
    }
    // Writes the values held in the fields into the widgets just found. If a setter caused this
    // binding, it stores and shows its own value afterwards.
    SetCostCurrencyType(_costInfo.first);
    SetRewardCurrencyType(_rewardCurrency);
    SetRewardNum(_rewardNum);
}

Button* NormalBtn::Btn() {
    Bind();
    return _btn;
}

void NormalBtn::SetClickBtnCallback(std::function<void()> callback) {
    Bind();
    _btnEvent = std::move(callback);
    if (!_btn) return;
    // Taking off this button's earlier handler first keeps a second call from adding another,
    // which would run the callback twice per click. The handler does not look at the status, so
    // clicks on a grey button reach the owner too.
    _btn->OnClick.Remove(this);
    _btn->OnClick.Add(this, [this] {
        if (_btnEvent) _btnEvent();
    });
}

void NormalBtn::FireFromHold() {
    // A hold buys only while the button says it can: a grey button never repeats.
    if (_btnStatus != CommonBtnStatus::Normal || !_btnEvent) {
        StopHandlePressEvent();
        return;
    }
    _btnEvent();
    // The callback may have changed the status through SetBtnStatus, so it is read again after the
    // call.
    if (_btnStatus != CommonBtnStatus::Normal) StopHandlePressEvent();
}

void NormalBtn::SetCostCurrencyType(EnumCurrency currency) {
    Bind();
    _costInfo.first = currency;
    SetCurrencyIcon(_imgCostIcon, currency);
}

// With no decimals asked for, 950.5 shows as "950" (half to even) and 12345 as "12.3K".
void NormalBtn::SetCostNum(float amount) {
    Bind();
    _costInfo.second = amount;
    if (_txtCostNum) _txtCostNum->SetText(GlobalTools::serializeNumber(amount, 0));
}

void NormalBtn::SetRewardCurrencyType(EnumCurrency currency) {
    Bind();
    _rewardCurrency = currency;
    SetCurrencyIcon(_imgRewardIcon, currency);
}

void NormalBtn::SetRewardNum(int amount) {
    Bind();
    _rewardNum = amount;
    if (_txtRewardNum) _txtRewardNum->SetText("+" + std::to_string(amount));
    // The badge is hidden for zero and negative amounts, though its text is still written.
    Show(_reward, amount > 0);
}

void NormalBtn::SetBtnNormalColor(const std::string& hex) {
    _btnColors[0] = hex;
    // Applying the current status again repaints the face at once, with the new colour if the
    // status is Normal.
    SetBtnStatus(_btnStatus);
}

void NormalBtn::SetBtnStatus(CommonBtnStatus status) {
    Bind();
    _btnStatus = status;
    if (_btn) _btn->SetInteractable(true);
    Show(_txtOperate, false);
    Show(_cost, false);
    Show(_imgLocked, false);
    // Grey is the starting choice and only Normal replaces it. LackCurrency therefore differs from
    // Normal in colour alone, while Locked also swaps label and price for the lock.
    std::string face = _btnColors[1];
    if (status == CommonBtnStatus::Locked) {
        Show(_imgLocked, true);
    } else {
        Show(_txtOperate, true);
        Show(_cost, true);
        if (status == CommonBtnStatus::Normal) face = _btnColors[0];
    }
    if (_face) _face->SetColor(Hex(face));
    // Depends on the amount alone, so a locked button still shows its bonus.
    Show(_reward, _rewardNum > 0);
    if (status != CommonBtnStatus::Normal) StopHandlePressEvent();
}

Color NormalBtn::FaceColor() const { return _face ? _face->GetColor() : Color::White(); }

void NormalBtn::StopHandlePressEvent() {
    if (_btn) _btn->StopHold();
}

void NormalBtn::OnDisable() { StopHandlePressEvent(); }

// ---------------------------------------------------------------- BlinkTipsAni

void BlinkTipsAni::StartBlink() {
    Graphic* g = Object().GetComponent<Graphic>();
    if (!g) return;
    _isBlinking = true;
    _isDown = true;
    // Calling this during a blink starts the count again from full opacity.
    _curCount = 0;
    g->SetAlpha(1);
}

// Alpha falls to minAlpha and climbs back to 1, and a blink counts on reaching 1. With the
// defaults each way takes 0.8 / 3, about 0.27 s, so three blinks last about 1.6 s. Overshoot at
// either end is cut off, so long frames stretch the total a little.
void BlinkTipsAni::Update(float elapseSeconds, float) {
    if (!_isBlinking) return;
    Graphic* g = Object().GetComponent<Graphic>();
    if (!g) {
        _isBlinking = false;
        return;
    }
    float a = g->GetColor().a;
    if (_isDown) {
        a -= blinkSpeed * elapseSeconds;
        if (a <= minAlpha) {
            a = minAlpha;
            _isDown = false;
        }
    } else {
        a += blinkSpeed * elapseSeconds;
        if (a >= 1) {
            a = 1;
            _curCount += 1;
            _isDown = true;
        }
    }
    g->SetAlpha(a);
    if (_curCount >= blinkCount) _isBlinking = false;
}

void RegisterWidgets(ComponentRegistry& registry) {
    registry.Register<NormalBtn>("NormalBtn");
    registry.Register<BlinkTipsAni>("BlinkTipsAni")
        .Field("blinkCount", &BlinkTipsAni::blinkCount)
        .Field("minAlpha", &BlinkTipsAni::minAlpha)
        .Field("blinkSpeed", &BlinkTipsAni::blinkSpeed);
}

} // namespace terminus
