#pragma once
// The main view over the station, the currency bar with its flying icons, toasts, the loading view,
// the settings popup, the start popups (offline earnings) and the small popups (map, debug, confirm).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GameEvents.h"
#include "platform/time/Timers.h"
#include "platform/tween/Tween.h"
#include "ui/UIBase.h"

namespace terminus {

class TimerSaveData;
class Slider;
class Dropdown;
class InputField;

// The moments at which the tutorial may start or advance a guide. NotifyGuide answers whether a guide
// was started (the start's touch block then covers the first second).
enum class GuideMoment {
    StartFirstGuide, // the first guide chain is not completed: start the bus-build guide
    ManagerUnlocked, // the manager feature is unlocked: the manager guide, unless completed
    RepairNeeded, // a vehicle waits for repair: the repair guide, unless completed
    RepairFinished, // a repair finished: the running repair guide's condition is met
};
bool NotifyGuide(GuideMoment moment);

// The screen rectangle of a widget, as the currency effect takes it.
Event::UIRect ScreenRectOf(const SceneObject& object);

// Opens a form by name when its template exists; otherwise logs the form it would open. Returns
// whether it opened.
bool OpenFormOrLog(const std::string& formName, UserData userData = {});

// The back key: closes the popup on top, or opens the settings when no popup shows.
void HandleBackKey();

// Player preferences of the settings popup that are not in the settings record (integer store).
struct UiPrefs {
    static constexpr const char* kMusicVolume = "MusicVolumePercent";
    static constexpr const char* kSoundVolume = "SoundVolumePercent";
    static constexpr const char* kUiScale = "UiScalePercent";
    static constexpr const char* kNotation = "NumberNotation";
    static constexpr const char* kColorBlind = "ColorBlindPalette";
    static constexpr const char* kReducedMotion = "ReducedMotion";
    static constexpr int kMinScale = 75, kMaxScale = 200;
    static int MusicVolume();
    static int SoundVolume();
    static int UiScale();
    static int Notation();
    static bool ColorBlind();
    static bool ReducedMotion();
    // Mixer level of a 0-100 % slider: 0 dB at 100 %, 20·log10 below, silence (-80 dB) at 0.
    static float VolumeToDb(int percent);
    // Stores and applies at once: mixer levels, the master canvas's scale, the number notation.
    static void SetMusicVolume(int percent);
    static void SetSoundVolume(int percent);
    static void SetUiScale(int percent);
    static void SetNotation(int notation);
    // The accessibility choices (see UiAccess): the palette refreshes the marks of every open control.
    static void SetColorBlind(bool on);
    static void SetReducedMotion(bool on);
    // Applies everything stored (at the start of the station).
    static void ApplyAll();
    static void ApplyVolumes();
};

// The window's full-screen switch, installed by the window; absent headless.
struct FullscreenHook {
    std::function<bool()> isFullscreen;
    std::function<void(bool)> setFullscreen;
    static FullscreenHook& Current();
};

class UIView_Main : public UIViewBase {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& data) override;
    void OnClose(bool isShutdown, const UserData& data) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;

    int WaitForVideoTimer() const { return waitForVideoTimer; }
    bool IsWaitingForVideo() const { return _waiting; }

private:
    void RefreshTaskBtn();
    void RefreshRepairBtn();
    void RefreshManagerBtn();
    void RefreshTips();
    void WaitForVideoStep();
    void OnRepairClick();
    struct BoostPaths {
        const char* slot;
        const char* parent;
        const char* text;
        const char* button;
    };
    void UpdateBoost(const BoostPaths& paths, float t, float& shown, float cd);

    TimerSaveData* timerSaveData = nullptr;
    ObjectHandle<SceneObject> goTouchBlock;
    float doubleIncomeTime = 1, queueTimeAddTime = 1, customerAddTime = 1;
    float tipTimer = 1;
    bool isUpgradeTip = false;
    int waitForVideoTimer = 0;
    bool _waiting = false;
    bool _hasTaskTip = false; // the completed-task tip's form exists
    TimerOwner _timers;
};

class TopPanel;

class UITop_TopCurrency : public UIForm {
public:
    static constexpr int kIconCount = 8;
    static constexpr float kRadius = 100;

    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& data) override;
    void OnClose(bool isShutdown, const UserData& data) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;

    // Flies `count` icons of the currency from the rectangle (screen pixels) to its bar icon.
    void ShowCurrencyEffect(const Event::UIRect& startRect, int currencyType, int count, float radius);
    size_t FlyingCount() const;

    // The currency bar's state (texts, markers).
    void RefreshCurrency(int currencyType);
    void RefreshLevel();
    void RefreshUpgradeTips();
    float ShowedCount(int currencyType) const;

private:
    ObjectHandle<SceneObject> _topPanel; // hidden while a full-screen view shows
    struct Flyer {
        ObjectHandle<SceneObject> object;
        SequencePtr sequence;
        bool busy = false;
    };
    Flyer& TakeFlyer();
    SceneObject* TargetIcon(int currencyType) const;

    ObjectHandle<SceneObject> _root;
    std::array<ObjectHandle<Text>, 6> _texts; // by currency 1..5
    std::array<float, 6> _showed{};
    std::array<TweenerPtr<double>, 6> _tweens;
    std::vector<std::unique_ptr<Flyer>> _flyers;
    TimerOwner _timers;
};

class UITop_Toast : public UIForm {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& data) override;
    size_t ActiveCount() const;

private:
    ObjectHandle<Component> _pool;
};

class UIView_Loading : public UIViewBase {
public:
    static constexpr int kLogoCount = 3;
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& data) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    float Progress() const { return _progress; }
    // The index of the logo, tip and version label for a language (first when out of range).
    static int LanguageIndex(int languageType);

private:
    float _progress = 0;
};

class UIPopup_Setting : public UIPopupBase {
public:
    static constexpr std::array<const char*, 3> kLanguages = {"English", "中文简体", "中文繁體"};
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& data) override;
    void OnClose(bool isShutdown, const UserData& data) override;
    ~UIPopup_Setting() override;

    void OnMusicClick();
    void OnSoundClick();
    void OnLanguageClick();
    void OnLanguageChoose(int i);
    // Marks language `i` as the current one (its row and the button's label).
    void ShowLanguage(int i);
    bool IsLanguageShow() const { return isLanguageShow; }
    int LanguageIdx() const { return languageIdx; }

private:
    void RefreshSwitch(const char* path, bool on);
    void RefreshVersion();
    void RefreshNotation();
    void RefreshSkipTutorial();
    void SetLanguageShow(bool show);
    bool isLanguageShow = false;
    int languageIdx = 0;
    bool _syncing = false;
    // Widgets refreshed at each opening, found once.
    struct Switch {
        const char* path;
        SceneObject* on;
        SceneObject* off;
    };
    std::vector<Switch> _switches;
    std::array<Slider*, 3> _sliders{};
    std::array<Text*, 3> _sliderTexts{};
    ObjectHandle<Text> _notation;
};

class UIPopup_OfflineTime : public UIPopupBase {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& data) override;
    void OnClose(bool isShutdown, const UserData& data) override;
    ~UIPopup_OfflineTime() override;

private:
    void Refresh();
    void Collect(int kind);
    void AfterCollect();
    bool _collected = false;
    bool _open = false;
    TimerOwner _refreshTimer;
    // What the texts were written from: a refresh with nothing changed rewrites (and formats) none.
    struct Shown {
        double reward = 0;
        int away = 0, capHours = 0, language = 0;
        bool operator==(const Shown&) const = default;
    };
    Shown _shown;
    bool _hasShown = false;
};

class UIPopup_Map : public UIPopupBase {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& data) override;

private:
    int curIdx = 0;
};

class UIPopup_Debug : public UIPopupBase {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    // Outside debug builds the popup closes at once.
    void OnOpen(const UserData& data) override;
    // 0 add, 1 subtract, 2 clear the currency chosen in the drop-down by the amount in the input field.
    void CurrencyAction(int kind);
    void AddMoney(float n);
    void AddDiamond(float n);
    void UnlockBuilding(int id);
    void SetSave(bool on);
    void ClearSave();

private:
    void RefreshSaveBtns();
};

class UIPopup_Confirm : public UIPopupBase {
public:
    // User data: a ConfirmRequest.
    struct Request {
        std::string title;
        std::string content; // one text, or
        std::string content1, content2; // two texts with a price between them
        int currency = 0; // the price's currency (0: none)
        float price = 0;
        std::function<void()> onConfirm;
    };
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& data) override;

private:
    std::shared_ptr<Request> _request;
};

} // namespace terminus
