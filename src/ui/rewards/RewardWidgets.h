#pragma once
// Small pieces shared by the reward screens: currency badges (a coloured disc with a pictogram),
// the flying-currency effect, video buttons, a liveness token for ad callbacks, and texts.
#include <memory>
#include <string>
#include <string_view>

#include "core/Enums.h"
#include "platform/time/Timers.h"
#include "ui/UIBase.h"

namespace terminus {

class FrequentSaveData;
class TimerSaveData;

namespace rewardui {

// The disc colour and pictogram of a currency (Income and DiamondPile look like bigger coins and diamonds).
void SetBadge(SceneObject* badge, EnumCurrency currency);
// Sets the badge and the text of its "Text" child.
void SetBadge(SceneObject* badge, EnumCurrency currency, const std::string& text);
// "x" and the amount in the big-number form.
std::string Times(double amount);
// Fires the currency bar's flying icons from the object's rectangle.
void FireEffect(SceneObject* from, EnumCurrency currency);
void SetGray(Button* button, bool gray);
void SetInteractable(Button* button, bool on);
std::string Text(std::string_view key);
FrequentSaveData* Wallet();
TimerSaveData* Timer();
void Toast(std::string_view key);

} // namespace rewardui

// A popup that follows language changes while open, keeps its watch-video buttons registered with the
// ad service while open, and gives ad callbacks a token that dies with the form.
class RewardPopupBase : public UIPopupBase {
public:
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;

protected:
    virtual void OnUpdateTexts() {}
    // Registers the button with the ad service while the form is open.
    void ShowVideoBtn(Button* button);
    void HideVideoBtn(Button* button);
    std::weak_ptr<int> Life() const { return _life; }
    TimerOwner _timers;

private:
    std::shared_ptr<int> _life = std::make_shared<int>(0);
    std::vector<ObjectHandle<SceneObject>> _videoBtns;
};

} // namespace terminus
