#pragma once
// The shared upgrade button of the facility panels: an action label, a price (currency icon and big
// number), an optional bonus badge and a lock mark. Green while the thing can be bought, grey with the
// price while the money is short, grey with the lock while a condition is unmet; it stays clickable in
// every status and its owner decides what a click does. Held down, it repeats its callback after one
// second and then every 0.2 s, but only while its status is Normal: the owner refreshes the status
// after every purchase, so a hold stops as soon as the wallet no longer covers the next step.
#include <functional>
#include <string>

#include "core/Enums.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Color.h"

namespace terminus {

class Button;
class Image;
class Text;
class ComponentRegistry;

enum class CommonBtnStatus { Normal = 0, LackCurrency = 1, Locked = 2 };

class NormalBtn : public Component {
public:
    static constexpr float IsPressTime = 1.0f;
    static constexpr float PressEventInterval = 0.2f;

    void SetClickBtnCallback(std::function<void()> callback);
    void SetCostCurrencyType(EnumCurrency currency);
    void SetCostNum(float amount);
    void SetRewardCurrencyType(EnumCurrency currency);
    void SetRewardNum(int amount);
    void SetBtnStatus(CommonBtnStatus status);
    void SetBtnNormalColor(const std::string& hex);
    // Ends a running hold (owners call it whenever the status is not Normal).
    void StopHandlePressEvent();

    CommonBtnStatus Status() const { return _btnStatus; }
    float CostNum() const { return _costInfo.second; }
    EnumCurrency CostCurrency() const { return _costInfo.first; }
    int RewardNum() const { return _rewardNum; }
    Button* Btn();
    // The face's current colour (green or grey).
    Color FaceColor() const;

    void OnDisable() override;

private:
    void Bind();
    void FireFromHold();

    bool _bound = false;
    Button* _btn = nullptr;
    Image* _face = nullptr;
    SceneObject* _txtOperate = nullptr;
    SceneObject* _cost = nullptr;
    Text* _imgCostIcon = nullptr;
    Text* _txtCostNum = nullptr;
    SceneObject* _reward = nullptr;
    Text* _imgRewardIcon = nullptr;
    Text* _txtRewardNum = nullptr;
    SceneObject* _imgLocked = nullptr;
    std::string _btnColors[2] = {"#00CB20", "#808080"};
    CommonBtnStatus _btnStatus = CommonBtnStatus::Normal;
    std::function<void()> _btnEvent;
    std::pair<EnumCurrency, float> _costInfo{EnumCurrency::Coin, 0.0f};
    EnumCurrency _rewardCurrency = EnumCurrency::Diamond;
    int _rewardNum = 0;
};

// A highlight that blinks a few times (alpha down to minAlpha and back), then rests fully opaque.
class BlinkTipsAni : public Component {
public:
    int blinkCount = 3;
    float minAlpha = 0.2f;
    float blinkSpeed = 3.0f;

    void StartBlink();
    bool IsBlinking() const { return _isBlinking; }
    int CompletedBlinks() const { return _curCount; }
    void Update(float elapseSeconds, float realElapseSeconds) override;

private:
    bool _isBlinking = false;
    bool _isDown = false;
    int _curCount = 0;
};

// The pictogram (icon font) and colour of a currency, for price and bonus icons.
struct CurrencyGlyph {
    const char* glyph;
    const char* color;
};
CurrencyGlyph GetCurrencyGlyph(EnumCurrency currency);
// Shows a currency's pictogram in a text widget.
void SetCurrencyIcon(Text* icon, EnumCurrency currency);

void RegisterWidgets(ComponentRegistry& registry);

} // namespace terminus
