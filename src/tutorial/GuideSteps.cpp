/*
 * Turns the rows of the guide table into tutorial steps and runs each kind: a typed line, a camera
 * move, a tap on a control or building, a wait for an outside condition, a swipe. GuideFactory
 * picks the class and Parse reads the strings by fixed position. StartUp then resets the run, Tick
 * finds the target and shows it, and Tick, Input or MeetCondition moves on through the manager.
 * Steps on UI controls share UiTargetFinder, which polls until the control is really in place or
 * gives up. The overlay is shared between steps, so Finish must undo what its step put there.
 */
#include "tutorial/GuideSteps.h"

#include <charconv>

#include <fmt/format.h>

#include "agents/EntityManager.h"
#include "agents/EntityUtils.h"
#include "config/TextManager.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "platform/input/Camera.h"
#include "platform/input/Screen.h"
#include "platform/log/Log.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Panels.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UiAnimation.h"
#include "platform/ui/UiSystem.h"
#include "presentation/CameraManager.h"
#include "presentation/HUD.h"
#include "presentation/HUDManager.h"
#include "tutorial/GuideManager.h"
#include "world/BuildingUtils.h"
#include "world/ItemTransportation.h"
#include "world/RoomBase.h"

namespace terminus {

namespace {

// In these lists the position of a name is the value of its enumerator, because the parsed index
// is cast straight to the enum. A new name must go in at the same place as in the enum: "Touch" is
// at index 3, so both "Touch" and "3" select GuideType::Touch.
const std::vector<const char*> kGuideTypes{"Default", "Dialog", "Follow", "Touch", "Condition", "TouchMove"};
const std::vector<const char*> kFollowTypes{"Default", "Building", "Object", "ObjectMove", "Camera"};
const std::vector<const char*> kTouchTypes{"Default", "UI", "Building", "Object", "UITouchTimes"};
const std::vector<const char*> kDefaultUi{"Default", "UI"};
const std::vector<const char*> kPathTypes{"Default", "Dynamic", "Static"};
const std::vector<const char*> kTouchComments{"Default", "UIToggle", "UIButton", "Toggle", "Button"};
const std::vector<const char*> kConditionComments{"Default", "HUDRepairTip"};
const std::vector<const char*> kMoveComments{"Default", "UIToggle", "UIButton"};
const std::vector<const char*> kObjectFollow{"Null", "Manager1"};
const std::vector<const char*> kObjectMoveFollow{"Null", "TaxiCustomer", "Manager1"};
// With "Null" as the only entry, any value other than "Null" or "0" logs an error and falls back
// to zero.
const std::vector<const char*> kObjectTouch{"Null"};
// The order must match EnumRoomID, as ParseRoomName casts the index: "SuperMarket" is at index 14,
// so the table may hold either the name or "14".
const std::vector<const char*> kRooms{"None",   "Parking",    "ShortDistanceBus", "LongDistanceBus", "Rail",        "HighRail",
                                      "Ship",   "OceanLiner", "Helicopter",       "Balloon",         "RegionalJet", "Plane",
                                      "Rocket", "Security",   "SuperMarket",      "Coffee",          "Hamburger",   "Candy",
                                      "Milk",   "IceCream",   "TransportStation"};

// The member, or the kind's zero value with the kind's error logged.
template <class E> E EnumOr(const std::string& value, const std::vector<const char*>& names, const char* what) {
    if (auto v = ParseGuideEnum(value, names)) return static_cast<E>(*v);
    log::Error(std::string(what) + value);
    return static_cast<E>(0);
}

EnumRoomID RoomOr(const std::string& value, const char* what) {
    if (auto r = ParseRoomName(value)) return *r;
    log::Error(std::string(what) + value);
    return EnumRoomID::None;
}

int IntOr0(const std::string& s) {
    // Only a leading number is needed: "12x" gives 12, while text without one or a number too
    // large for int gives 0. A negative value passes through, and a child index of -1 then finds
    // no list entry.
    int v = 0;
    if (s.empty()) return 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    return res.ec == std::errc() ? v : 0;
}

float FloatOr0(const std::string& s) {
    if (s.empty()) return 0;
    try {
        size_t used = 0;
        float v = std::stof(s, &used);
        // Negative, infinite and NaN values become 0, which the finder takes as no delay. Text
        // that is no number, or is out of range, makes stof throw and ends as 0 too.
        return std::isfinite(v) && v > 0 ? v : 0;
    } catch (...) {
        return 0;
    }
}

CameraManager* Cameras() { return CameraManager::GetInstance(); }

Vec2 WorldToScreen(const Vec3& world) {
    Camera* cam = Camera::Main();
    // Without a main camera the point is the screen origin, so callers get a usable value and no
    // error.
    if (!cam) return {};
    Vec3 s = cam->WorldToScreenPoint(world);
    return {s.x, s.y};
}

bool CameraMoving() {
    CameraManager* c = Cameras();
    // A missing camera manager counts as a camera at rest, so steps that wait for the camera to
    // stop go on and do not hang.
    return c && c->IsMoving();
}

SceneObject* ManagerCharacter() {
    // Null until the bus room has its entity manager; the follow steps treat that as not there yet
    // and ask again on a later poll.
    EntityManager* m = EntityUtils::GetEntityManager(EnumRoomID::ShortDistanceBus);
    return m ? &m->Object() : nullptr;
}

} // namespace

std::optional<int> ParseGuideEnum(const std::string& value, const std::vector<const char*>& names) {
    // Names are tried before numbers. A number must fill the whole string and lie inside the list:
    // with six names "5" is accepted, while "6", "-1", "5 " and the empty string give nothing.
    for (size_t i = 0; i < names.size(); ++i)
        if (value == names[i]) return static_cast<int>(i);
    int v = 0;
    auto res = std::from_chars(value.data(), value.data() + value.size(), v);
    if (!value.empty() && res.ec == std::errc() && res.ptr == value.data() + value.size() && v >= 0 &&
        static_cast<size_t>(v) < names.size())
        return v;
    return std::nullopt;
}

std::optional<EnumRoomID> ParseRoomName(const std::string& value) {
    if (auto v = ParseGuideEnum(value, kRooms)) return static_cast<EnumRoomID>(*v);
    return std::nullopt;
}

GuideManager& GuideBase::Manager() { return GuideManager::Get(); }

// ---------------------------------------------------------------- UI targets

bool IsGuideTargetVisible(const SceneObject* o) {
    if (!o || !o->ActiveInHierarchy()) return false;
    // A view or popup still animating in has not reached its place: its controls would be
    // highlighted where they are not going to be.
    for (const SceneObject* p = o; p; p = p->Parent())
        if (auto* panel = p->GetComponent<UiPanel>(); panel && panel->Enabled() && panel->GetState() != UiPanel::State::Shown) return false;
    // Only the first component found decides, in the order panel, button, toggle. An object with
    // none of them counts as visible once it is active and its enclosing panels have finished
    // opening.
    if (auto* panel = o->GetComponent<UiPanel>()) return panel->IsVisible();
    if (auto* button = o->GetComponent<Button>()) return button->IsActiveAndEnabled();
    if (auto* toggle = o->GetComponent<Toggle>()) return toggle->IsActiveAndEnabled();
    return true;
}

UiRect GuideTargetScreenRect(const SceneObject& o) {
    // The layout is brought up to date first, as a control created or moved in this frame would
    // otherwise report its old rectangle. An object without a RectTransform gives an empty
    // rectangle at its position.
    UiSystem::Current().UpdateLayout();
    if (auto* rt = o.GetComponent<RectTransform>()) return UiSystem::ScreenRect(*rt);
    const Vec3 p = o.Position();
    return {p.x, p.y, 0, 0};
}

void UiTargetFinder::Parse(const std::vector<std::string>& data) {
    // Reads positions 1 and 3 to 7, so the caller must have checked for at least eight values.
    // Position 2 is left to the step, which reads there how its control is operated.
    pathType = EnumOr<UIPathType>(data[1], kPathTypes, "UIPathType发现未知类型:");
    parentName = data[3];
    path = data[4];
    delayTime = FloatOr0(data[5]);
    childIdx = IntOr0(data[6]);
    childPath = data[7];
    kindName = pathType == UIPathType::Dynamic ? "Dynamic" : "Static";
}

SceneObject* UiTargetFinder::FindUnderCanvas(const std::string& fullPath) const {
    // Table paths may start with slashes, which Find is not given: "//A/B" is looked up as "A/B".
    // A path that is empty after that finds nothing, not the canvas itself.
    std::string p = fullPath;
    while (!p.empty() && p.front() == '/') p.erase(0, 1);
    if (p.empty()) return nullptr;
    return MyGameEntry::UI().Helper().MasterCanvas().Find(p);
}

void UiTargetFinder::Start() {
    // targetUI is kept from an earlier run: if that object still lives, the next Tick reports
    // Found at once, without delay or polling. Otherwise all counters start from zero, and without
    // a delay the first look comes one kPollInterval later.
    _phase = delayTime > 0 ? Phase::Delay : Phase::Parent;
    _timer = 0;
    _dynamicWait = 0;
    _misses = 0;
    if (!targetUI.Get()) log::Info("暂时没找到:_targetUI");
}

UiTargetFinder::Result UiTargetFinder::Tick(float realDt) {
    // Once found, the target is not checked for visibility again here; steps that need that test
    // it themselves. If the object is destroyed the handle becomes empty and polling resumes.
    if (targetUI.Get()) return Result::Found;
    _timer += realDt;
    if (_phase == Phase::Delay) {
        if (_timer < delayTime) return Result::Waiting;
        _phase = Phase::Parent;
        _timer = kPollInterval; // poll at once
    }
    if (_timer < kPollInterval) return Result::Waiting;
    _timer = 0;
    if (pathType == UIPathType::Default) return Result::Waiting; // no target: retries for ever
    if (_phase == Phase::Parent) {
        SceneObject* parent = FindUnderCanvas(parentName);
        if (!IsGuideTargetVisible(parent)) {
            // A hidden parent is a miss like an absent one. The limit counts looks, not seconds,
            // and GaveUp makes the step end the guide.
            if (++_misses >= kMissLimit) {
                log::Error(fmt::format("{} parentUI没找到:{}", kindName, parentName));
                return Result::GaveUp;
            }
            log::Debug(fmt::format("{} parentUI暂时没找到:{}", kindName, parentName));
            return Result::Waiting;
        }
        // The parent's misses do not count against the target, which gets the whole kMissLimit for
        // itself. The search for the target starts in this same tick.
        _misses = 0;
        _phase = Phase::Target;
    }
    SceneObject* target = nullptr;
    if (pathType == UIPathType::Static) {
        // The two parts are joined as they stand, so the path must bring its own slash: "A" with
        // "/B" gives "A/B", but with "B" it gives "AB".
        target = FindUnderCanvas(parentName + path);
    } else {
        SceneObject* list = FindUnderCanvas(parentName + path);
        SceneObject* child = list && childIdx >= 0 ? list->Child(static_cast<size_t>(childIdx)) : nullptr;
        // An empty childPath makes the list entry itself the target; otherwise the path is
        // searched inside the entry.
        if (child && !childPath.empty()) child = child->Find(childPath);
        if (!child) {
            // The list has not got the entry yet: start over without counting a miss, up to a limit
            // (a list that never gets it must not hold the player behind the overlay).
            _dynamicWait += kPollInterval;
            if (_dynamicWait >= kDynamicGiveUp) {
                log::Error(fmt::format("Dynamic targetUI没找到:{}/{}", path, childPath));
                return Result::GaveUp;
            }
            // Going back to the parent clears _misses as soon as the parent is seen, so only
            // _dynamicWait limits this loop. It grows by one kPollInterval per look at the list,
            // and polls spent on a hidden parent do not add to it.
            _phase = Phase::Parent;
            return Result::Waiting;
        }
        target = child;
    }
    // The object exists here but may be inactive or still animating in. The phase stays at Target,
    // so the next poll skips the parent and goes on counting misses.
    if (!IsGuideTargetVisible(target)) {
        const std::string name = pathType == UIPathType::Static ? parentName + path : path + "/" + childPath;
        if (++_misses >= kMissLimit) {
            log::Error(fmt::format("{} targetUI没找到:{}", kindName, name));
            return Result::GaveUp;
        }
        log::Debug(fmt::format("{} targetUI暂时没找到:{}", kindName, name));
        return Result::Waiting;
    }
    targetUI.Reset(target);
    return Result::Found;
}

// ---------------------------------------------------------------- dialog

bool DialogGuide::Parse(const std::vector<std::string>& data) {
    // Here position 0 is the text key, not a target type as in the other kinds. Two values are
    // demanded although only the first is read.
    if (data.size() < 2) return false;
    text = data[0];
    return true;
}

void DialogGuide::StartUp() {
    GuideManager& m = Manager();
    m.SetDim(false);
    m.SetDialog("", GuideManager::DialogPos::Bottom);
    // The continue marker is hidden until the line is complete, so it does not invite a tap that
    // would only finish the typing.
    if (SceneObject* c = m.Continue()) c->SetActive(false);
    Text* label = m.DialogText();
    auto* typer = label ? label->Object().GetComponent<TextTyper>() : nullptr;
    const std::string line = TextManager::instance().GetText(text);
    if (typer) {
        ObjectHandle<SceneObject> marker(m.Continue());
        // The callback is registered under this step, and removing it first keeps a restarted step
        // from being registered twice. The marker is held by a handle because it may be gone when
        // typing ends.
        typer->OnComplete.Remove(this);
        typer->OnComplete.Add(this, [marker] {
            if (SceneObject* c = marker.Get()) c->SetActive(true);
        });
        typer->PlayPerCharacter(line, kTypingSecondsPerCharacter);
        m.SetDialogKey(text);
    } else if (label) {
        // Without a typer the whole line appears at once, so the marker can show at once too.
        label->SetText(line);
        m.SetDialogKey(text);
        if (SceneObject* c = m.Continue()) c->SetActive(true);
    }
    IsActive = true;
}

void DialogGuide::Input(const Vec2&) {
    GuideManager& m = Manager();
    Text* label = m.DialogText();
    auto* typer = label ? label->Object().GetComponent<TextTyper>() : nullptr;
    // A tap during typing only completes the line; it takes another tap to go on. Without a typer
    // the first tap already advances.
    if (typer && typer->IsTyping()) {
        typer->Complete();
        return;
    }
    m.NextStep();
}

void DialogGuide::Finish() {
    IsActive = false;
    GuideManager& m = Manager();
    if (Text* label = m.DialogText())
        if (auto* typer = label->Object().GetComponent<TextTyper>()) typer->OnComplete.Remove(this);
    m.SetDim(false);
    m.HideDialog();
}

// ---------------------------------------------------------------- follow

bool CameraFollowGuide::Poll(float dt) {
    // Lets one call through per tenth of a second of dt. With frames of 0.04 the third call
    // passes, at 0.12; the surplus of 0.02 is dropped, not carried over.
    _poll += dt;
    if (_poll < 0.1f) return false;
    _poll = 0;
    return true;
}

void CameraFollowGuide::StartUp() {
    IsActive = true;
    _poll = 0;
    // Waits for a camera move begun elsewhere. The first check comes 0.1 s after the start, so a
    // move that begins in the same moment has time to get going.
    _waitStop = true;
}

void CameraFollowGuide::Tick(float dt, float) {
    if (!_waitStop || !Poll(dt)) return;
    if (CameraMoving()) return;
    // Cleared before NextStep so that another Tick of this step cannot advance the guide a second
    // time.
    _waitStop = false;
    Manager().NextStep();
}

bool BuildingFollowGuide::Parse(const std::vector<std::string>& data) {
    if (data.size() < 2) return false;
    room = RoomOr(data[1], "RoomFollowGuide BuildingType发现未知类型:");
    return true;
}

void FocusFollowGuide::StartUp() {
    IsActive = false;
    // Starting with a full interval makes the first Tick try to focus at once. Later attempts come
    // every 0.1 s until Focus succeeds.
    _poll = 0.1f;
    _focused = false;
    _waitStop = false;
}

void FocusFollowGuide::Tick(float dt, float realDt) {
    // Two stages: first Focus is retried until it returns true, then the base class waits for the
    // camera to stop. Poll has just reset its timer when Focus succeeds, so the camera gets 0.1 s
    // to start moving before it is first asked whether it stands still.
    if (_focused) return CameraFollowGuide::Tick(dt, realDt);
    if (!Poll(dt) || !Focus()) return;
    _focused = true;
    IsActive = true;
    _waitStop = true;
}

bool BuildingFollowGuide::Focus() {
    RoomBase* r = BuildingUtils::GetRoom(room);
    // A room that is missing or has no focus point yet is no error: returning false makes Tick try
    // again.
    if (!r || !r->GetCameraFocus()) return false;
    BuildingUtils::OnCameraFocus(room, {});
    return true;
}

bool ObjectFollowGuide::Parse(const std::vector<std::string>& data) {
    if (data.size() < 2) return false;
    objectType = EnumOr<ObjectFollowType>(data[1], kObjectFollow, "ObjectFollowGuide ObjectTarget发现未知类型:");
    return true;
}

bool ObjectFollowGuide::Focus() {
    if (objectType != ObjectFollowType::Manager1) return false;
    SceneObject* target = ManagerCharacter();
    if (!target) return false;
    // Aims at where the character stands now and does not follow it. Without a camera manager the
    // focus still counts as done, and the step then advances because nothing moves.
    if (CameraManager* c = Cameras()) c->OnCameraFocus(target->Position(), false, {});
    return true;
}

bool ObjectMoveFollowGuide::Parse(const std::vector<std::string>& data) {
    if (data.size() < 3) return false;
    objectType = EnumOr<ObjectMoveFollowType>(data[1], kObjectMoveFollow, "ObjectMoveFollowGuide ObjectTarget发现未知类型:");
    showFinger = data[2] == "true";
    return true;
}

void ObjectMoveFollowGuide::StartUp() {
    IsActive = false;
    _target.Reset(nullptr);
    _poll = 0.1f;
    // -1 means that no character has been found yet; from 0 upwards it is the time since the
    // camera began to follow.
    _wait = -1;
}

void ObjectMoveFollowGuide::Tick(float dt, float) {
    if (IsActive) return;
    if (_wait >= 0) {
        _wait += dt;
        // The camera gets half a second to reach the character before the finger points, since the
        // screen position is worked out from the camera's place at that moment.
        if (_wait < 0.5f) return;
        SceneObject* target = _target.Get();
        // The character vanished during the wait: the search starts over, as a finger at its last
        // place would point at nothing.
        if (!target) return StartUp();
        if (showFinger) Manager().PointFinger(WorldToScreen(target->Position()), {});
        IsActive = true;
        return;
    }
    _poll += dt;
    if (_poll < 0.1f || objectType != ObjectMoveFollowType::Manager1) return;
    _poll = 0;
    SceneObject* target = ManagerCharacter();
    if (!target) return;
    _target.Reset(target);
    if (CameraManager* c = Cameras()) c->StartFollow(target);
    _wait = 0;
}

void ObjectMoveFollowGuide::Input(const Vec2&) {
    // Taps count only once the finger has been sent, and only for a step that shows one. The tap
    // may be anywhere on the screen; the position is not looked at.
    if (!IsActive || !showFinger || objectType != ObjectMoveFollowType::Manager1) return;
    MyGameEntry::UI().OpenUIForm("UIView_ManagerAssign", false, UserData(static_cast<int>(EnumRoomID::ShortDistanceBus)));
    if (CameraManager* c = Cameras()) c->EndFollow();
    Manager().NextStep();
}

void ObjectMoveFollowGuide::Finish() {
    IsActive = false;
    // The follow is ended here as well as in Input, so the camera is released when the step
    // finishes without its tap.
    if (CameraManager* c = Cameras()) c->EndFollow();
    Manager().HideFinger();
}

std::optional<Vec2> ObjectMoveFollowGuide::PointedScreenPos() const {
    SceneObject* target = _target.Get();
    if (!IsActive || !showFinger || !target) return std::nullopt;
    // Worked out anew on each call, because the character and the camera keep moving.
    return WorldToScreen(target->Position());
}

// ---------------------------------------------------------------- touch

std::optional<Vec2> TouchGuide::PointedScreenPos() const {
    if (!IsActive || !isFingerMoveEnd) return std::nullopt;
    return targetScreenPos;
}

void TouchGuide::FingerStart() {
    if (isHideFinger) {
        // With no finger to wait for, taps count from this moment.
        isFingerMoveEnd = true;
        IsActive = true;
        return;
    }
    GuideManager& m = Manager();
    targetGuideViewPos = m.ToOverlay(targetScreenPos);
    const int run = m.StepIndex();
    const int guide = m.GetGuideStepId();
    // Taps are ignored until the finger arrives, as Input checks isFingerMoveEnd. The callback can
    // outlast the step, so it compares the manager's current step, index and guide with those
    // noted here before it writes to the step.
    m.PointFinger(targetScreenPos, [this, run, guide] {
        GuideManager* now = GuideManager::Find();
        // Only while this step is still the one that runs.
        if (now && now->CurrentStep() == this && now->StepIndex() == run && now->GetGuideStepId() == guide) isFingerMoveEnd = true;
    });
    IsActive = true;
}

bool UITouchGuide::Parse(const std::vector<std::string>& data) {
    // Ten values, the last read being position 9. The dialog position is a plain number, so "5"
    // means Bottom and an empty value means Null.
    if (data.size() < 10) return false;
    finder.Parse(data);
    uiCommentType = EnumOr<TouchUICommentType>(data[2], kTouchComments, "UICommentType发现未知类型:");
    text = data[8];
    dialogPos = IntOr0(data[9]);
    return true;
}

void UITouchGuide::StartUp() {
    IsActive = false;
    isFingerMoveEnd = false;
    // The run goes from Resolve, where the finder looks for the control, through FingerDelay, a
    // short pause, to Active, where the highlight is kept on the control.
    _phase = Phase::Resolve;
    _timer = 0;
    finder.Start();
}

void UITouchGuide::Tick(float, float realDt) {
    if (_phase == Phase::Active) {
        // The highlight stays on the control when it moves (a list scrolled, a layout settled).
        SceneObject* target = finder.targetUI.Get();
        if (!target || !target->ActiveInHierarchy()) return;
        const UiRect now = GuideTargetScreenRect(*target);
        // An unchanged rectangle ends the tick here, so the overlay is touched only when the
        // control has moved.
        if (now == _targetRect) return;
        SetTouch();
        Manager().ShowDig(Manager().Dig(), _targetRect, true);
        return;
    }
    if (_phase == Phase::Resolve) {
        switch (finder.Tick(realDt)) {
        case UiTargetFinder::Result::Waiting: return;
        case UiTargetFinder::Result::GaveUp: Manager().GiveUp(); return;
        case UiTargetFinder::Result::Found: break;
        }
        SetTouch();
        _phase = Phase::FingerDelay;
        _timer = 0;
        return;
    }
    if (_phase == Phase::FingerDelay) {
        _timer += realDt;
        if (_timer < 0.1f) return;
        _phase = Phase::Active;
        // The control may have moved while the overlay settled.
        SetTouch();
        FingerStart();
        GuideManager& m = Manager();
        m.SetDim(true);
        // The cut-out catches presses, so the real control does not react by itself. The tap comes
        // in through Input, and Trigger operates the control from code; letting presses through
        // would operate it twice.
        m.ShowDig(m.Dig(), _targetRect, true);
        if (!text.empty()) {
            m.SetDialog(text, static_cast<GuideManager::DialogPos>(dialogPos));
            // Must follow SetDialog, so that keeping the highlighted control uncovered wins over
            // the position from the table.
            m.KeepDialogClearOf(_targetRect);
        }
    }
}

void UITouchGuide::SetTouch() {
    SceneObject* target = finder.targetUI.Get();
    if (!target) return;
    _targetRect = GuideTargetScreenRect(*target);
    targetScreenPos = _targetRect.Center();
    log::Info(fmt::format("设置touch屏幕位置:({:.0f}, {:.0f})", targetScreenPos.x, targetScreenPos.y));
    // Default means that there is nothing to operate, so a tap anywhere will do: on a screen of
    // 1080 by 1920 the area is {0, 0, 1080, 1920}. For the other kinds only the control's own
    // rectangle counts.
    if (uiCommentType != TouchUICommentType::Default) targetTouchRect = _targetRect;
    else targetTouchRect = {0, 0, Screen::Current().Size().x, Screen::Current().Size().y};
}

void UITouchGuide::Input(const Vec2& touchPosition) {
    if (!isFingerMoveEnd || !targetTouchRect.Contains(touchPosition)) return;
    OnTargetTapped();
}

// Kept apart from Input so that the counted variant can change when the guide advances while the
// checks on the tap stay the same.
void UITouchGuide::OnTargetTapped() {
    Trigger();
    Manager().NextStep();
}

void UITouchGuide::Trigger() {
    SceneObject* target = finder.targetUI.Get();
    // A control that has gone is not operated, but OnTargetTapped still advances, so the player is
    // not stuck on it.
    if (!target || !target->ActiveInHierarchy()) return;
    switch (uiCommentType) {
    case TouchUICommentType::UIToggle:
    case TouchUICommentType::Toggle:
        // Switches the toggle on and does not flip it: one that is already on stays on.
        if (auto* t = target->GetComponent<Toggle>()) t->SetIsOn(true);
        break;
    case TouchUICommentType::UIButton:
    case TouchUICommentType::Button:
        if (auto* b = target->GetComponent<Button>()) b->Click();
        break;
    case TouchUICommentType::Default: break;
    }
}

void UITouchGuide::Finish() {
    IsActive = false;
    isFingerMoveEnd = false;
    GuideManager& m = Manager();
    m.SetDim(false);
    m.HideDig(m.Dig());
    m.HideFinger();
    m.HideDialog();
}

std::optional<UiRect> UITouchGuide::HighlightRect() const {
    if (!IsActive) return std::nullopt;
    return _targetRect;
}

bool UITouchTimesTouchGuide::Parse(const std::vector<std::string>& data) {
    if (data.size() < 11 || !UITouchGuide::Parse(data)) return false;
    targetTimes = IntOr0(data[10]);
    return true;
}

void UITouchTimesTouchGuide::StartUp() {
    // Each run counts its own taps.
    touchTimes = 0;
    UITouchGuide::StartUp();
}

void UITouchTimesTouchGuide::OnTargetTapped() {
    Trigger();
    // The control is operated on each counted tap. With targetTimes 3 the third tap advances; with
    // 0 or 1, or a value that is no number, the first one does.
    if (++touchTimes >= targetTimes) Manager().NextStep();
}

bool BuildingTouchGuide::Parse(const std::vector<std::string>& data) {
    if (data.size() < 3) return false;
    room = RoomOr(data[1], "BuildingTouchGuide BuildingType发现未知类型:");
    canTouch = data[2] == "true";
    return true;
}

void BuildingTouchGuide::StartUp() {
    IsActive = false;
    isFingerMoveEnd = false;
    RoomBase* r = BuildingUtils::GetRoom(room);
    // The point is taken once and does not follow later camera moves. A missing room leaves it at
    // the screen origin.
    targetScreenPos = r ? WorldToScreen(r->GetCameraFocusPoint()) : Vec2{};
    targetTouchRect = {0, 0, Screen::Current().Size().x, Screen::Current().Size().y};
    // A building that cannot be touched gets no finger: any tap then advances at once, and Trigger
    // opens nothing.
    isHideFinger = !canTouch;
    Manager().SetDim(false);
    FingerStart();
}

void BuildingTouchGuide::Input(const Vec2&) {
    if (!isFingerMoveEnd) return;
    Trigger();
    Manager().NextStep();
}

void BuildingTouchGuide::Trigger() {
    if (!canTouch) return;
    UIComponent& ui = MyGameEntry::UI();
    // Opens the form for the building from code, as the tap itself need not hit it. Rooms not
    // listed open nothing, and the step advances all the same.
    switch (room) {
    case EnumRoomID::Parking: ui.OpenUIForm("UIPopup_ParkingLotUpgrade"); break;
    case EnumRoomID::ShortDistanceBus: ui.OpenUIForm("UIPopup_TransportBuilding", false, UserData(static_cast<int>(room))); break;
    case EnumRoomID::Security: ui.OpenUIForm("UIPopup_Security"); break;
    case EnumRoomID::SuperMarket: ui.OpenUIForm("UIPopup_ShopBuild", false, UserData(static_cast<int>(room))); break;
    default: break;
    }
}

void BuildingTouchGuide::Finish() {
    IsActive = false;
    isFingerMoveEnd = false;
    Manager().HideFinger();
}

bool ObjectTouchGuide::Parse(const std::vector<std::string>& data) {
    if (data.size() < 2) return false;
    objectType = EnumOr<ObjectTouchType>(data[1], kObjectTouch, "ObjectTouchGuide ObjectType发现未知类型:");
    return true;
}

// ---------------------------------------------------------------- condition

bool UIConditionGuide::Parse(const std::vector<std::string>& data) {
    if (data.size() < 12) return false;
    finder.Parse(data);
    uiCommentType = EnumOr<ConditionUICommentType>(data[2], kConditionComments, "UICommentType发现未知类型:");
    text = data[8];
    // The defaults differ: the finger is hidden only by "true", while dragging is blocked only by
    // "false". Empty values therefore give a visible finger and a free camera.
    hideFinger = data[10] == "true";
    canDrag = data[11] != "false";
    return true;
}

SceneObject* UIConditionGuide::FindRepairTip() {
    auto* vehicle = dynamic_cast<ItemTransportation*>(BuildingUtils::GetRepairItemFirst());
    HUDManager* huds = HUDManager::GetInstance();
    if (!vehicle || !huds) return nullptr;
    SceneObject* anchor = vehicle->GetMoveTrans();
    SceneObject* group = huds->GroupFor(HUDType::HUDRepairTip);
    for (size_t i = 0; group && i < group->ChildCount(); ++i) {
        SceneObject* o = group->Child(i);
        auto* tip = o ? o->GetComponent<HUDRepairTip>() : nullptr;
        // Tips are reused, so those in the pool are passed over, and the anchor must be that of
        // the first vehicle in repair; another vehicle's tip would send the player to the wrong
        // place.
        if (tip && !tip->inPool && o->ActiveInHierarchy() && tip->Owner() == anchor) {
            SceneObject* area = nullptr;
            if (auto* click = o->GetComponentInChildren<HUDClickArea>()) area = &click->Object();
            // The click area is preferred, as it is the part that takes the press; the whole tip
            // serves when there is none.
            return area ? area : o;
        }
    }
    return nullptr;
}

void UIConditionGuide::StartUp() {
    IsActive = false;
    _phase = Phase::Resolve;
    _fingerArrived = false;
    _shown = false;
    _focused = false;
    _timer = 0;
    _tip.Reset(nullptr);
    if (!canDrag && !_dragLocked)
        if (CameraManager* c = Cameras()) {
            c->SetCanDrag(false);
            // Remembers that this step took the lock, so Finish gives back only what was taken
            // here.
            _dragLocked = true;
        }
    if (uiCommentType == ConditionUICommentType::HUDRepairTip) {
        // The repair already happened: the condition is met.
        if (!BuildingUtils::GetRepairItemFirst()) {
            IsActive = true;
            // This advances the guide from inside StartUp, so nothing of this step may run
            // afterwards.
            MeetCondition();
            return;
        }
    } else {
        finder.Start();
    }
}

void UIConditionGuide::Tick(float, float realDt) {
    if (_phase == Phase::Active) {
        // The tip follows its vehicle on the screen: keep the highlight on it.
        if (SceneObject* tip = _tip.Get(); tip && tip->ActiveInHierarchy() && _fingerArrived) Highlight(*tip);
        return;
    }
    SceneObject* target = nullptr;
    if (uiCommentType == ConditionUICommentType::HUDRepairTip) {
        _timer += realDt;
        if (_timer < UiTargetFinder::kPollInterval) return;
        _timer = 0;
        // Asked again on each poll, as the repair can finish while the step is still looking for
        // the tip.
        if (!BuildingUtils::GetRepairItemFirst()) {
            IsActive = true;
            MeetCondition();
            return;
        }
        target = FindRepairTip();
        if (!target) return;
        // The broken vehicle may be anywhere: bring it into view before pointing at its tip.
        if (!_focused) {
            _focused = true;
            if (auto* vehicle = dynamic_cast<ItemTransportation*>(BuildingUtils::GetRepairItemFirst()); vehicle && vehicle->GetMoveTrans())
                if (CameraManager* c = Cameras()) c->OnCameraFocus(vehicle->GetMoveTrans()->Position(), false, {});
            // Showing the tip takes at least one more poll after the focus, which gives the camera
            // time to start moving before CameraMoving is asked.
            return;
        }
        if (CameraMoving()) return;
        UiSystem::Current().UpdateLayout();
    } else {
        switch (finder.Tick(realDt)) {
        case UiTargetFinder::Result::Waiting: return;
        case UiTargetFinder::Result::GaveUp: Manager().GiveUp(); return;
        case UiTargetFinder::Result::Found: break;
        }
        target = finder.targetUI.Get();
        if (!target) return;
    }
    _tip.Reset(target);
    _phase = Phase::Active;
    GuideManager& m = Manager();
    // This first call only measures, as _shown is still false. The cut-out is shown further down,
    // where the finger setting decides whether presses are caught.
    Highlight(*target);
    m.SetDim(true);
    if (!text.empty()) {
        m.SetDialog(text, GuideManager::DialogPos::Null);
        m.KeepDialogClearOf(_targetRect);
    }
    if (hideFinger) {
        _fingerArrived = true;
        m.ShowDig(m.Dig(), _targetRect, false);
    } else {
        m.ShowDig(m.Dig(), _targetRect, true);
        const int guide = m.GetGuideStepId();
        m.PointFinger(targetScreenPos, [this, guide] {
            GuideManager* now = GuideManager::Find();
            if (!now || now->CurrentStep() != this || now->GetGuideStepId() != guide) return;
            _fingerArrived = true;
            // Now the player operates the real control through the cut-out.
            now->ShowDig(now->Dig(), _targetRect, false);
        });
    }
    IsActive = true;
}

void UIConditionGuide::Highlight(SceneObject& target) {
    _targetRect = GuideTargetScreenRect(target);
    targetScreenPos = _targetRect.Center();
    // The longer side of the rectangle: a control of 120 by 80 gives 120.
    targetTouchRange = std::max(_targetRect.width, _targetRect.height);
    if (_shown) Manager().ShowDig(Manager().Dig(), _targetRect, false);
    _shown = true;
}

void UIConditionGuide::MeetCondition() {
    if (!IsActive) {
        // Met before the step showed its target: it is met all the same.
        if (_phase == Phase::Resolve) IsActive = true;
        else return;
    }
    Manager().NextStep();
}

void UIConditionGuide::Finish() {
    IsActive = false;
    GuideManager& m = Manager();
    m.SetDim(false);
    m.HideDig(m.Dig());
    m.HideFinger();
    m.HideDialog();
    if (_dragLocked) {
        if (CameraManager* c = Cameras()) c->SetCanDrag(true);
        _dragLocked = false;
    }
}

std::optional<Vec2> UIConditionGuide::PointedScreenPos() const {
    if (!IsActive || !_fingerArrived || _phase != Phase::Active) return std::nullopt;
    return targetScreenPos;
}

std::optional<UiRect> UIConditionGuide::HighlightRect() const {
    if (!IsActive || _phase != Phase::Active) return std::nullopt;
    return _targetRect;
}

// ---------------------------------------------------------------- touch move

bool UITouchMoveGuide::Parse(const std::vector<std::string>& data) {
    if (data.size() < 12) return false;
    finder.Parse(data);
    uiCommentType = EnumOr<TouchMoveUICommentType>(data[2], kMoveComments, "UICommentType发现未知类型:");
    text = data[8];
    finger1Path = data[10];
    finger2Path = data[11];
    return true;
}

void UITouchMoveGuide::StartUp() {
    IsActive = false;
    isUseTarget = true;
    _resolved = false;
    if (finder.path.empty()) {
        log::Info(finder.pathType == UIPathType::Dynamic ? "Dynamic _path为空" : "Static _path为空");
        // Without a path the parent itself is what the player works on, and Tick looks for it
        // directly.
        isUseTarget = false;
    }
    finder.Start();
}

void UITouchMoveGuide::Tick(float, float realDt) {
    if (_resolved) return;
    SceneObject* target = nullptr;
    if (!isUseTarget) {
        SceneObject* parent = MyGameEntry::UI().Helper().MasterCanvas().Find(finder.parentName);
        if (!IsGuideTargetVisible(parent)) {
            // The finder is used here for its count of misses alone. Any result but GaveUp means
            // looking again on the next tick.
            switch (finder.Tick(realDt)) { // counts the parent's misses
            case UiTargetFinder::Result::GaveUp: Manager().GiveUp(); return;
            default: return;
            }
        }
        target = parent;
    } else {
        switch (finder.Tick(realDt)) {
        case UiTargetFinder::Result::Waiting: return;
        case UiTargetFinder::Result::GaveUp: Manager().GiveUp(); return;
        case UiTargetFinder::Result::Found: break;
        }
        target = finder.targetUI.Get();
    }
    if (!target) return;
    // The target is shown once; unlike in the touch and condition steps, the highlight does not
    // follow it afterwards.
    _resolved = true;
    Show(target);
}

void UITouchMoveGuide::Show(SceneObject* target) {
    GuideManager& m = Manager();
    const UiRect targetRect = GuideTargetScreenRect(*target);
    targetScreenPos = targetRect.Center();
    SceneObject& canvas = MyGameEntry::UI().Helper().MasterCanvas();
    auto strip = [](std::string p) {
        while (!p.empty() && p.front() == '/') p.erase(0, 1);
        return p;
    };
    SceneObject* f1 = finger1Path.empty() ? nullptr : canvas.Find(strip(finder.parentName + finger1Path));
    SceneObject* f2 = finger2Path.empty() ? nullptr : canvas.Find(strip(finder.parentName + finger2Path));
    const UiRect r1 = f1 ? GuideTargetScreenRect(*f1) : UiRect{};
    const UiRect r2 = f2 ? GuideTargetScreenRect(*f2) : UiRect{};
    finger1ScreenPos = f1 ? r1.Center() : Vec2{};
    finger2ScreenPos = f2 ? r2.Center() : Vec2{};
    // With neither finger path set both points are the origin and so equal, and the finger points
    // at the target's centre. Two different points make it swipe from the first to the second.
    if (finger1ScreenPos == finger2ScreenPos) m.PointFinger(targetScreenPos, {});
    else m.SwipeFinger(finger1ScreenPos, finger2ScreenPos);
    m.SetDim(true);
    // One cut-out on the target is enough when there is a target or no second end. Otherwise both
    // ends of the swipe get their own. Presses pass through in either case, because the player
    // makes the real move.
    if (isUseTarget || !f2) {
        m.ShowDig(m.Dig(), targetRect, false);
        m.HideDig(m.Dig2());
    } else {
        m.ShowDig(m.Dig(), r1, false);
        m.ShowDig(m.Dig2(), r2, false);
    }
    if (!text.empty()) {
        m.SetDialog(text, GuideManager::DialogPos::Null);
        m.KeepDialogClearOf(targetRect);
    }
    IsActive = true;
}

void UITouchMoveGuide::MeetCondition() {
    // A condition met before the target is shown is ignored here, unlike in UIConditionGuide.
    if (IsActive) Manager().NextStep();
}

void UITouchMoveGuide::Finish() {
    IsActive = false;
    GuideManager& m = Manager();
    m.SetDim(false);
    m.HideDig(m.Dig());
    m.HideDig(m.Dig2());
    m.HideFinger();
    m.HideDialog();
}

std::optional<Vec2> UITouchMoveGuide::PointedScreenPos() const {
    if (!IsActive) return std::nullopt;
    // For a swipe this is the point where the move starts.
    return finger1ScreenPos == finger2ScreenPos ? targetScreenPos : finger1ScreenPos;
}

// ---------------------------------------------------------------- factory

std::unique_ptr<GuideBase> GuideFactory::CreateGuide(const std::string& guideType, const std::vector<std::string>& data) {
    auto kind = ParseGuideEnum(guideType, kGuideTypes);
    if (!kind) {
        log::Error("GuideType发现未知类型:" + guideType);
        return nullptr;
    }
    // Hands out a step only when Parse accepted the row; a row that is too short is logged and
    // gives null, which the caller must expect.
    auto made = [&](auto step) -> std::unique_ptr<GuideBase> {
        if (!step->Parse(data)) {
            log::Error(fmt::format("A {} guide step lacks data ({} values).", guideType, data.size()));
            return nullptr;
        }
        step->type = static_cast<GuideType>(*kind);
        return step;
    };
    const std::string first = data.empty() ? std::string() : data[0];
    switch (static_cast<GuideType>(*kind)) {
    case GuideType::Dialog: return made(std::make_unique<DialogGuide>());
    case GuideType::Follow: {
        // An unknown follow target is not an error: it falls back to 0 and gives the plain
        // FollowGuide.
        auto target = ParseGuideEnum(first, kFollowTypes).value_or(0);
        switch (static_cast<FollowTargetType>(target)) {
        case FollowTargetType::Building: return made(std::make_unique<BuildingFollowGuide>());
        case FollowTargetType::Object: return made(std::make_unique<ObjectFollowGuide>());
        case FollowTargetType::ObjectMove: return made(std::make_unique<ObjectMoveFollowGuide>());
        case FollowTargetType::Camera: {
            // Built without Parse, as a camera step needs nothing beyond its target type; the type
            // fields are therefore set by hand.
            auto step = std::make_unique<CameraFollowGuide>();
            step->type = GuideType::Follow;
            step->targetType = FollowTargetType::Camera;
            return step;
        }
        default: {
            auto step = std::make_unique<FollowGuide>();
            step->type = GuideType::Follow;
            return step;
        }
        }
    }
    case GuideType::Touch: {
        auto target = ParseGuideEnum(first, kTouchTypes);
        // An unknown target becomes 0 and ends in the default branch, with an error and null, so a
        // touch step never guesses its target. "UITouchTimes" and "4" both select the counted
        // variant.
        switch (static_cast<TouchTargetType>(target.value_or(0))) {
        case TouchTargetType::UI: return made(std::make_unique<UITouchGuide>());
        case TouchTargetType::UITouchTimes: return made(std::make_unique<UITouchTimesTouchGuide>());
        case TouchTargetType::Building: return made(std::make_unique<BuildingTouchGuide>());
        case TouchTargetType::Object: return made(std::make_unique<ObjectTouchGuide>());
        default: log::Error("Touch TouchTargetType发现未知类型:" + first); return nullptr;
        }
    }
    case GuideType::Condition:
        // An unrecognised name gives an empty optional, which equals no number, so it takes the
        // error path just as "Default" does.
        if (ParseGuideEnum(first, kDefaultUi) == static_cast<int>(ConditionTargetType::UI))
            return made(std::make_unique<UIConditionGuide>());
        log::Error("Condition ConditionTargetType发现未知类型:" + first);
        return nullptr;
    case GuideType::TouchMove:
        if (ParseGuideEnum(first, kDefaultUi) == static_cast<int>(TouchMoveTargetType::UI))
            return made(std::make_unique<UITouchMoveGuide>());
        log::Error("TouchMove TouchMoveTargetType发现未知类型:" + first);
        return nullptr;
    case GuideType::Default: break;
    }
    log::Error("GuideType发现未知类型:" + guideType);
    return nullptr;
}

} // namespace terminus
