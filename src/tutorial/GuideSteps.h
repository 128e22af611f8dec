#pragma once
// The step kinds of a guide. Each step is made once from a configuration row (a kind name and an
// array of strings) by GuideFactory::CreateGuide and reused each time its guide runs. The manager
// starts a step (StartUp), drives its waiting with Tick every frame while it is the current step,
// hands it taps (Input) and outside events (MeetCondition), and ends it (Finish) when it advances.
// A step that is done calls GuideManager::NextStep and touches nothing of itself afterwards.
//
// UI targets are found by "<parentName><path>" under the master canvas. Polls of UI targets and the
// finger's moves run in real time, camera polls in game time.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "platform/physics/Geometry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace terminus {

class GuideManager;

enum class GuideType { Default = 0, Dialog = 1, Follow = 2, Touch = 3, Condition = 4, TouchMove = 5 };
enum class FollowTargetType { Default = 0, Building = 1, Object = 2, ObjectMove = 3, Camera = 4 };
enum class TouchTargetType { Default = 0, UI = 1, Building = 2, Object = 3, UITouchTimes = 4 };
enum class ConditionTargetType { Default = 0, UI = 1 };
enum class TouchMoveTargetType { Default = 0, UI = 1 };
enum class UIPathType { Default = 0, Dynamic = 1, Static = 2 };
enum class TouchUICommentType { Default = 0, UIToggle = 1, UIButton = 2, Toggle = 3, Button = 4 };
enum class ConditionUICommentType { Default = 0, HUDRepairTip = 1 };
enum class TouchMoveUICommentType { Default = 0, UIToggle = 1, UIButton = 2 };
enum class ObjectFollowType { Null = 0, Manager1 = 1 };
enum class ObjectMoveFollowType { Null = 0, TaxiCustomer = 1, Manager1 = 2 };
enum class ObjectTouchType { Null = 0 };

// An enum member by name or number; nothing for an unknown value.
std::optional<int> ParseGuideEnum(const std::string& value, const std::vector<const char*>& names);
// A room by its name ("ShortDistanceBus") or number; nothing when unknown.
std::optional<EnumRoomID> ParseRoomName(const std::string& value);

class GuideBase {
public:
    virtual ~GuideBase() = default;
    int id = 0;
    GuideType type = GuideType::Default;
    bool IsActive = false;

    virtual void Input(const Vec2& touchPosition) {}
    virtual void MeetCondition() {}
    // Starts the step's routine; the default is active at once and waits for nothing.
    virtual void StartUp() { IsActive = true; }
    // The routine's progress, every frame while the step is current.
    virtual void Tick(float dt, float realDt) {}
    virtual void Finish() { IsActive = false; }

    // Where the finger points, in screen pixels, once the step shows it there (tests and tools).
    virtual std::optional<Vec2> PointedScreenPos() const { return std::nullopt; }
    // The highlighted rectangle on the screen, when the step shows one.
    virtual std::optional<UiRect> HighlightRect() const { return std::nullopt; }

protected:
    static GuideManager& Manager();
};

class DialogGuide : public GuideBase {
public:
    // Seconds per typed character (tags not counted).
    static constexpr float kTypingSecondsPerCharacter = 1.0f / 16;
    std::string text;
    bool Parse(const std::vector<std::string>& data);
    void StartUp() override;
    void Input(const Vec2&) override;
    void Finish() override;
};

// A plain follow step has no target: it never completes (the content does not use it).
class FollowGuide : public GuideBase {
public:
    FollowTargetType targetType = FollowTargetType::Default;
    void StartUp() override { IsActive = false; }
};

class CameraFollowGuide : public FollowGuide {
public:
    void StartUp() override;
    void Tick(float dt, float realDt) override;

protected:
    float _poll = 0;
    // Waits for the camera to stop, then advances.
    bool _waitStop = false;
    bool Poll(float dt);
};

// A camera step that first brings its target into view: it polls until Focus() finds the target and
// starts the glide, then waits for the camera to stop like CameraFollowGuide.
class FocusFollowGuide : public CameraFollowGuide {
public:
    void StartUp() override;
    void Tick(float dt, float realDt) override;

protected:
    virtual bool Focus() = 0;

private:
    bool _focused = false;
};

class BuildingFollowGuide : public FocusFollowGuide {
public:
    EnumRoomID room = EnumRoomID::None;
    bool Parse(const std::vector<std::string>& data);

protected:
    bool Focus() override;
};

class ObjectFollowGuide : public FocusFollowGuide {
public:
    ObjectFollowType objectType = ObjectFollowType::Null;
    bool Parse(const std::vector<std::string>& data);

protected:
    bool Focus() override;
};

class ObjectMoveFollowGuide : public FollowGuide {
public:
    ObjectMoveFollowType objectType = ObjectMoveFollowType::Null;
    bool showFinger = false;
    bool Parse(const std::vector<std::string>& data);
    void StartUp() override;
    void Tick(float dt, float realDt) override;
    void Input(const Vec2&) override;
    void Finish() override;
    std::optional<Vec2> PointedScreenPos() const override;

private:
    ObjectHandle<SceneObject> _target;
    float _poll = 0, _wait = -1;
};

// What the touch kinds share: the target point, the tap area and the finger's start.
class TouchGuide : public GuideBase {
public:
    TouchTargetType targetType = TouchTargetType::Default;
    Vec2 targetScreenPos;
    Vec2 targetGuideViewPos;
    UiRect targetTouchRect;
    bool isFingerMoveEnd = false;
    bool isHideFinger = false;

    std::optional<Vec2> PointedScreenPos() const override;

protected:
    // Shows the finger moving to the target (or marks it arrived at once when hidden); active after.
    void FingerStart();
};

// The UI target of the UI kinds: resolution by path, with its polls and miss limit.
struct UiTargetFinder {
    UIPathType pathType = UIPathType::Default;
    std::string parentName, path, childPath;
    int childIdx = 0;
    float delayTime = 0;
    std::string kindName; // "Static" / "Dynamic" in the logs
    ObjectHandle<SceneObject> targetUI; // kept for later runs

    static constexpr int kMissLimit = 30;
    static constexpr float kPollInterval = 0.1f;
    // A dynamic list that never gets the child gives up after this long (real seconds; lists fill
    // within a few frames).
    static constexpr float kDynamicGiveUp = 10;

    enum class Result { Waiting, Found, GaveUp };
    void Start();
    Result Tick(float realDt);
    // Parses indexes 1 to 7 of a UI row (path type, comment at 2 is the kind's, parent, path, delay,
    // child index, child path).
    void Parse(const std::vector<std::string>& data);

private:
    enum class Phase { Delay, Parent, Target } _phase = Phase::Delay;
    float _timer = 0, _dynamicWait = 0;
    int _misses = 0;
    SceneObject* FindUnderCanvas(const std::string& fullPath) const;
};

// True when the control can be seen and used: views and popups while shown, controls while active
// and enabled, anything else while active in the hierarchy.
bool IsGuideTargetVisible(const SceneObject* o);
// The control's rectangle on the screen.
UiRect GuideTargetScreenRect(const SceneObject& o);

class UITouchGuide : public TouchGuide {
public:
    UiTargetFinder finder;
    TouchUICommentType uiCommentType = TouchUICommentType::Default;
    std::string text;
    int dialogPos = 0;

    bool Parse(const std::vector<std::string>& data);
    void StartUp() override;
    void Tick(float dt, float realDt) override;
    void Input(const Vec2& touchPosition) override;
    void Finish() override;
    std::optional<UiRect> HighlightRect() const override;

protected:
    // A tap inside the tap area: the kind's own completion.
    virtual void OnTargetTapped();
    void Trigger();

private:
    enum class Phase { Resolve, FingerDelay, Active } _phase = Phase::Resolve;
    float _timer = 0;
    UiRect _targetRect;
    void SetTouch();
};

class UITouchTimesTouchGuide : public UITouchGuide {
public:
    int touchTimes = 0;
    int targetTimes = 1;
    bool Parse(const std::vector<std::string>& data);
    void StartUp() override;

protected:
    void OnTargetTapped() override;
};

class BuildingTouchGuide : public TouchGuide {
public:
    EnumRoomID room = EnumRoomID::None;
    bool canTouch = false;
    bool Parse(const std::vector<std::string>& data);
    void StartUp() override;
    void Input(const Vec2& touchPosition) override;
    void Finish() override;

private:
    void Trigger();
};

// The object touch kind names no target: it polls for ever (the content does not use it).
class ObjectTouchGuide : public TouchGuide {
public:
    ObjectTouchType objectType = ObjectTouchType::Null;
    bool Parse(const std::vector<std::string>& data);
    void StartUp() override { IsActive = false; }
};

class UIConditionGuide : public GuideBase {
public:
    UiTargetFinder finder;
    ConditionUICommentType uiCommentType = ConditionUICommentType::Default;
    std::string text;
    bool hideFinger = false;
    bool canDrag = true;
    Vec2 targetScreenPos;
    float targetTouchRange = 0;

    bool Parse(const std::vector<std::string>& data);
    void StartUp() override;
    void Tick(float dt, float realDt) override;
    void MeetCondition() override;
    void Finish() override;
    std::optional<Vec2> PointedScreenPos() const override;
    std::optional<UiRect> HighlightRect() const override;

private:
    enum class Phase { Resolve, Active } _phase = Phase::Resolve;
    bool _dragLocked = false, _fingerArrived = false, _shown = false, _focused = false;
    float _timer = 0;
    UiRect _targetRect;
    ObjectHandle<SceneObject> _tip;
    // The repair tip over the first vehicle that awaits repair, or null.
    static SceneObject* FindRepairTip();
    void Highlight(SceneObject& target);
};

class UITouchMoveGuide : public GuideBase {
public:
    UiTargetFinder finder;
    TouchMoveUICommentType uiCommentType = TouchMoveUICommentType::Default;
    std::string text;
    std::string finger1Path, finger2Path;
    bool isUseTarget = true;
    Vec2 targetScreenPos, finger1ScreenPos, finger2ScreenPos;

    bool Parse(const std::vector<std::string>& data);
    void StartUp() override;
    void Tick(float dt, float realDt) override;
    void MeetCondition() override;
    void Finish() override;
    std::optional<Vec2> PointedScreenPos() const override;

private:
    bool _resolved = false;
    void Show(SceneObject* target);
};

class GuideFactory {
public:
    // A step of the kind, parsed from the data; null for a kind or data it cannot make (logged).
    static std::unique_ptr<GuideBase> CreateGuide(const std::string& guideType, const std::vector<std::string>& data);
};

} // namespace terminus
