#pragma once
// Screen-space overlays that follow world objects: the base that projects its owner's position onto
// its layer every frame, and the overlay kinds (repair label, counter ring, construction countdown,
// emoji, manager badge, line / boarded count, "+N" income). HUDManager (HUDManager.h) makes, pools
// and frees them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/input/Camera.h"
#include "platform/input/Signal.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Timers.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "presentation/PresentationTypes.h"

namespace terminus {

class AudioSource;
class ItemBase;
class ManagerDataItem;
class TimerSaveData;

// A pointer target for overlay graphics: press, release and tap (a release over it without a drag).
class HUDClickArea : public Widget {
public:
    Signal<> OnDown;
    Signal<> OnUp;
    Signal<> OnClick;
    bool HandlesPointer() const override { return true; }
    void OnPointerDown(const PointerEvent&) override { OnDown.Invoke(); }
    void OnPointerUp(const PointerEvent&) override { OnUp.Invoke(); }
    void OnPointerClick(const PointerEvent&) override { OnClick.Invoke(); }
};

class HUDBase : public Component {
public:
    HUDType hudType = HUDType::None;
    Vec3 offset; // added to the owner's position

    void InitHUD(SceneObject* owner);
    // Anchors the overlay at a fixed world point instead of an object.
    void InitHUDAt(const Vec3& worldPoint);
    virtual void Init();
    virtual void Release();
    // Makes what the overlay's first show would make (an overlay prepared at start).
    virtual void Prepare() {}

    SceneObject* Owner() const { return _owner.Get(); }
    bool HasAnchor() const { return _owner.Get() || _worldPoint.has_value(); }
    // Places the overlay over its anchor as `worldCamera` sees it; nothing without an anchor or camera.
    void FollowOwner(Camera* worldCamera);
    RectTransform* Rect() const { return Object().GetComponent<RectTransform>(); }

    bool inPool = false; // kept by HUDManager

protected:
    friend class HUDManager;
    static constexpr size_t kNoSlot = static_cast<size_t>(-1);
    size_t _activeSlot = kNoSlot; // index in HUDManager's active list while active

    // Gives this overlay back to the manager (nothing when it is already free).
    void FreeSelf();

    ObjectHandle<SceneObject> _owner;
    std::optional<Vec3> _worldPoint;
};

class HUDRepairTip : public HUDBase {
public:
    static constexpr float kTotalTime = 2.0f;
    static constexpr float kClickTime = 0.2f;
    static constexpr float kFreeDelay = 0.1f;

    ObjectHandle<SceneObject> goRepairTip, goRepairOk;
    ObjectHandle<Image> imgCircle;

    void InitHUD(SceneObject* owner, std::function<void()> repairOkCb, ItemBase* item);
    void StartRepair();
    void StopRepair();
    void OnClick();
    bool AddRepairTime(float t);
    void RepairOk();
    void SetProgress(float progress);

    float Progress() const { return _progress; }
    bool IsRepairing() const { return _isStartRepair; }
    // The repair is complete: the label shows so, then frees itself.
    bool IsDone() const { return _done; }
    AudioSource* RepairSound() const;

    void Awake() override;
    void Update(float elapseSeconds, float realElapseSeconds) override;
    void Release() override;

private:
    void PlayRepairSound();
    void PauseRepairSound();
    void DropRepairSound();

    float _progress = 0;
    float _totalTime = kTotalTime;
    float _clickTime = kClickTime;
    bool _isStartRepair = false;
    float _pressHeld = 0; // repair time the current press has added while held
    float _releasedHold = 0; // what the press released this frame added
    bool _done = false;
    std::function<void()> _repairOkCb;
    ObjectHandle<ItemBase> _item;
    ObjectHandle<AudioSource> _repairSound;
    TimerHandle _pendingPause;
    TimerOwner _timers;
};

class HUDCountdown : public HUDBase {
public:
    static constexpr float kHandStartY = 100;
    static constexpr float kHandEndY = 65;

    ObjectHandle<Image> imgCircle;
    ObjectHandle<HUDClickArea> button;
    ObjectHandle<SceneObject> finger;

    void InitHUD(SceneObject* owner, int roomId, std::function<void()> clickCb);
    // The same, anchored at a fixed world point (a use point).
    void InitHUDAt(const Vec3& worldPoint, int roomId, std::function<void()> clickCb);
    void UpdateTime(float curTime, float allTime);
    // The hand's hint tweener, made stopped: every hint restarts it.
    void Prepare() override;
    void SetProgress(float progress);
    void OnClick();
    bool IsHandShown() const;

    void Awake() override;
    void Release() override;

private:
    void Setup(int roomId, std::function<void()> clickCb);
    void StopHint();

    int _roomId = 0;
    std::function<void()> _clickCb;
    TweenerPtr<float> _hint;
};

class HUDBuildLeftTime : public HUDBase {
public:
    ObjectHandle<Text> txtTime;
    void InitHUD(SceneObject* owner, int curTime, float scale);
    void UpdateTime(int curTime);
    // The text of a countdown: minutes and seconds with units.
    static std::string FormatTime(int seconds);
};

struct EnumConfigItem {
    EnumEmojiType emojiType = EnumEmojiType::None;
    std::vector<std::string> emojiNames;
};

class HUDEmoji : public HUDBase {
public:
    static constexpr const char* kTextureFolder = "Texture/Emojis/";
    static constexpr const char* kFallbackEmoji = "bigsmile";

    ObjectHandle<ParticleSystem> particleSystem;
    // The face drawn in the bubble: a pictogram per emoji type, fading out over the last half second.
    ObjectHandle<Text> txtFace;
    float duringTime = 2;
    std::vector<EnumConfigItem> emojiConfigs;

    void Init() override;
    void ShowEmoji(EnumEmojiType emojiType);
    const std::string& ShownTexture() const { return _shown; }
    // Room for the longest texture path it may show.
    void Prepare() override;

    bool SetField(const std::string& field, const json::Value& value) override;
    void Update(float elapseSeconds, float realElapseSeconds) override;

private:
    float _timer = 0;
    std::string _shown;
};

class HUDManagerState : public HUDBase {
public:
    ObjectHandle<SceneObject> goWorking, goCd, goReadyToWork;
    ObjectHandle<Image> imgWorkProgress, imgCdProgress;
    ObjectHandle<Text> txtWorkTime, txtCdTime;

    // The badge follows a manager by id (-1: none) and looks its item up at every use, so a rebuild of
    // the manager data never leaves it pointing at a freed item.
    void InitHUD(SceneObject* owner, SceneObject* entity, int managerId);
    void UpdateDataItem(int managerId);
    int ManagerId() const { return _managerId; }
    void OnClick();
    // The remaining-time text: minutes and seconds below an hour, else hours and minutes.
    static std::string FormatLeftTime(float seconds);

    void Awake() override;
    void Update(float elapseSeconds, float realElapseSeconds) override;
    void Release() override;

private:
    void RefreshState();
    void RefreshTimer();

    ObjectHandle<SceneObject> _entity;
    ManagerDataItem* Item() const;
    int _managerId = -1;
    int _state = -1;
    float _progress = 0;
    float _time = 0;
};

class HUDBuyTicketPeople : public HUDBase {
public:
    ObjectHandle<Text> txtCount;
    void DoUpdateCurCount(const std::string& text);
};

class HUDAddNum : public HUDBase {
public:
    static constexpr float kLifetime = 1.0f;
    static constexpr const char* kAnimState = "UI_AddNum";

    ObjectHandle<Text> txtAddNum;
    ObjectHandle<Animator> animator;

    void InitHUD(SceneObject* owner, const std::string& addNum);
    void InitHUDAt(const Vec3& worldPoint, const std::string& addNum);
    void Release() override;

private:
    void Show(const std::string& addNum);
    TimerOwner _timers;
};

} // namespace terminus
