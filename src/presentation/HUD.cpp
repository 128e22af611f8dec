/*
 * Drives the overlays that stand over a world object or a fixed world point, and what each kind
 * shows. A caller gives an overlay its anchor through InitHUD or InitHUDAt, which run the virtual
 * Init, and FollowOwner then projects that anchor into the parent rectangle. An overlay ends
 * through FreeSelf, which has HUDManager call Release and keep the object for a later show.
 * Because one object serves many shows, the init methods overwrite what the last show left, and
 * Release drops the callbacks, timers and handles that belonged to it.
 */
#include "presentation/HUD.h"

#include <algorithm>
#include <cmath>

#include "config/Constant.h"
#include "core/MyGameEntry.h"
#include "economy/ManagerDataItem.h"
#include "economy/ManagerDataMgr.h"
#include "persistence/SaveComponent.h"
#include "persistence/TimerSaveData.h"
#include "platform/audio/Audio.h"
#include "platform/input/Selectable.h"
#include "platform/random/Random.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/UiSystem.h"
#include "presentation/AudioManager.h"
#include "presentation/HUDManager.h"
#include "util/GameTools.h"
#include "world/BuildingUtils.h"
#include "world/ItemBase.h"

namespace terminus {

namespace {
// A template may leave a part unset, so an empty handle is passed over.
void SetActive(const ObjectHandle<SceneObject>& h, bool active) {
    if (SceneObject* o = h.Get()) o->SetActive(active);
}
} // namespace

// ---- HUDBase ----

void HUDBase::InitHUD(SceneObject* owner) {
    // An overlay has one anchor at a time: setting the owner clears the fixed point, and InitHUDAt
    // does the reverse, so a reused overlay cannot follow its previous anchor.
    _owner.Reset(owner);
    _worldPoint.reset();
    Init();
}

void HUDBase::InitHUDAt(const Vec3& worldPoint) {
    _owner.Reset();
    _worldPoint = worldPoint;
    Init();
}

void HUDBase::Init() {
    // Overlays made by HUDManager are instantiated under their kind's group and stop here. The
    // rest attaches an overlay that has no parent yet.
    if (Object().Parent()) return;
    HUDManager* mgr = HUDManager::GetInstance();
    if (!mgr) return;
    Object().SetParent(mgr->GroupFor(hudType), false);
    Object().SetLocalPosition(Vec3::Zero());
    Object().SetLocalScale(Vec3::One());
    Object().SetLocalRotation(Quat::Identity());
}

// Overrides do their own clearing and then call this.
void HUDBase::Release() {
    _owner.Reset();
    _worldPoint.reset();
}

// Release runs inside this call, so the anchor is already cleared when it returns. Without a
// manager nothing happens.
void HUDBase::FreeSelf() {
    if (HUDManager* mgr = HUDManager::GetInstance()) mgr->FreeHud(this);
}

// The owner wins over the fixed point. With neither, the overlay stays where it was last placed.
void HUDBase::FollowOwner(Camera* worldCamera) {
    if (!worldCamera) return;
    Vec3 anchor;
    if (SceneObject* owner = _owner.Get()) anchor = owner->Position();
    else if (_worldPoint) anchor = *_worldPoint;
    else return;
    RectTransform* rect = Rect();
    RectTransform* parent = rect ? rect->ParentRect() : nullptr;
    if (!parent) return;
    // The offset is in world units and is added before projection, so its height on screen depends
    // on the camera.
    Vec3 screen = worldCamera->WorldToScreenPoint(anchor + offset);
    Vec2 local = ScreenPointToLocalPointInRectangle(*parent, {screen.x, screen.y});
    // The anchored position counts from the anchors' reference point in the parent.
    UiRect pr = parent->Rect();
    Vec2 amin = rect->AnchorMin(), amax = rect->AnchorMax(), pivot = rect->Pivot();
    // With stretched anchors the pivot chooses the point between them. For a parent starting at x
    // -540 and 1080 wide, anchors 0 and 1 with pivot 0.25 give -270, so a local x of -200 becomes
    // an anchored x of 70.
    Vec2 ref{pr.x + pr.width * (amin.x + (amax.x - amin.x) * pivot.x), pr.y + pr.height * (amin.y + (amax.y - amin.y) * pivot.y)};
    rect->SetAnchoredPosition({local.x - ref.x, local.y - ref.y});
}

// ---- HUDRepairTip ----

void HUDRepairTip::Awake() {
    // Connected here and not in InitHUD, which runs again for each show of a reused label and
    // would add the listeners again.
    if (auto* area = Object().GetComponentInChildren<HUDClickArea>(true)) {
        area->OnDown.Add(this, [this] { StartRepair(); });
        area->OnUp.Add(this, [this] { StopRepair(); });
        area->OnClick.Add(this, [this] { OnClick(); });
    }
}

// Puts a reused label back to its unrepaired look and zero progress. The callback is kept until
// RepairOk runs it or Release drops it.
void HUDRepairTip::InitHUD(SceneObject* owner, std::function<void()> repairOkCb, ItemBase* item) {
    HUDBase::InitHUD(owner);
    if (SceneObject* tip = goRepairTip.Get()) {
        tip->SetLocalScale(Vec3::One());
        tip->SetActive(true);
    }
    SetActive(goRepairOk, false);
    _progress = 0;
    _isStartRepair = false;
    _pressHeld = _releasedHold = 0;
    _done = false;
    _totalTime = kTotalTime;
    _clickTime = kClickTime;
    _repairOkCb = std::move(repairOkCb);
    _item.Reset(item);
    SetProgress(0);
}

AudioSource* HUDRepairTip::RepairSound() const { return _repairSound.Get(); }

void HUDRepairTip::StartRepair() {
    if (_done) return;
    _isStartRepair = true;
    _pressHeld = 0;
    PlayRepairSound();
    // A tap just before this press may have a pause waiting, which would silence the sound in the
    // middle of the hold.
    _pendingPause.Cancel();
}

void HUDRepairTip::StopRepair() {
    _isStartRepair = false;
    // Handed to OnClick, which takes it off the worth of the tap, so it must be copied before the
    // press is cleared.
    _releasedHold = _pressHeld;
    _pressHeld = 0;
    PauseRepairSound();
}

void HUDRepairTip::OnClick() {
    if (_done) return;
    // The tap of a release counts what its press has not already given while held: a quick tap is
    // worth a tap, a long press only its hold.
    const float add = _clickTime - _releasedHold;
    _releasedHold = 0;
    // A press of 0.05 s has already added 0.05, so its tap adds the other 0.15 and the total is
    // one tap of 0.2. After a hold of 0.5 s the result is -0.3 and the tap adds nothing.
    if (add <= 0) return;
    // True means the repair has just finished and RepairOk has dropped the sound; going on would
    // start it again.
    if (AddRepairTime(add)) return;
    PlayRepairSound();
    _pendingPause.Cancel();
    // A tap has no hold to end its sound, so a timer pauses it after the tap's 0.2 s. The next tap
    // or press cancels that timer.
    _pendingPause = MyGameEntry::Timer().After(_timers, _clickTime, [this] { PauseRepairSound(); });
}

void HUDRepairTip::Update(float elapseSeconds, float) {
    // A release that gave no tap, as after a drag, would otherwise have its hold taken off a later
    // tap.
    _releasedHold = 0; // the tap of a release comes in the same frame's input, before this
    if (!_isStartRepair) return;
    _pressHeld += elapseSeconds;
    AddRepairTime(elapseSeconds);
}

// Returns whether the repair is complete. Both holding and tapping come through here, with time in
// seconds: 0.2 of the 2 s total adds 0.1 to the progress.
bool HUDRepairTip::AddRepairTime(float t) {
    if (_progress >= 1) return true;
    _progress += t / _totalTime;
    // A hair below 1 counts as done, so ten taps of 0.2 s or 2 s of holding always finish.
    if (_progress >= 1.0f - 1e-4f) {
        // Set before RepairOk runs its callback, so a nested call returns at the first line and
        // does not complete the repair twice.
        _progress = 1;
        RepairOk();
        return true;
    }
    SetProgress(_progress);
    return false;
}

void HUDRepairTip::SetProgress(float progress) {
    if (Image* img = imgCircle.Get()) img->SetFillAmount(progress);
}

// Keeps the sound's position in step with the repair, so that it resumes where the progress stands
// instead of starting over with each press.
void HUDRepairTip::PlayRepairSound() {
    AudioManager* audio = AudioManager::GetInstance();
    if (!audio) return;
    AudioSource* src = _repairSound.Get();
    if (src && !audio->IsHeld(src)) src = nullptr; // taken back by its owner meanwhile
    if (!src) {
        src = audio->PreLoadSound(SoundName::Repair, &Object(), false, false);
        _repairSound.Reset(src);
        // Held while the label shows: it is paused and sought, so it must not go back to the pool
        // when it stops playing.
        audio->PlaySound(src, false);
        return;
    }
    // Progress turned back into seconds: 0.35 of 2 s seeks to 0.7 s. A clip that is no longer than
    // this is left as it is.
    float at = _progress * _totalTime;
    if (src->ClipLength() > at) {
        src->SetTime(at);
        if (src->IsPaused()) src->UnPause();
        else if (!src->IsPlaying()) {
            src->Play();
            // Sought again so that the position holds even if Play rewinds the clip.
            src->SetTime(at);
        }
    }
}

// Pauses without giving the source up, so the next press can resume it.
void HUDRepairTip::PauseRepairSound() {
    if (AudioSource* src = _repairSound.Get())
        if (src->IsPlaying()) src->Pause();
}

void HUDRepairTip::DropRepairSound() {
    _pendingPause.Cancel();
    AudioSource* src = _repairSound.Get();
    // The handle is cleared first, so each way out below leaves the label without a source.
    _repairSound.Reset();
    if (!src) return;
    AudioManager* audio = AudioManager::GetInstance();
    // A source that is no longer held may be serving another sound, so it is not touched.
    if (!audio || !audio->IsHeld(src)) return;
    src->SetTime(0);
    src->Stop();
    audio->StopSound(src);
}

void HUDRepairTip::RepairOk() {
    // Set before anything else, so presses and taps are ignored while the label shows its finished
    // state.
    _done = true;
    SceneObject* tip = goRepairTip.Get();
    if (SceneObject* ok = goRepairOk.Get()) {
        // The finished mark takes the label's current scale, so the swap does not change the size.
        if (tip) ok->SetLocalScale(tip->LocalScale());
        ok->SetActive(true);
    }
    if (tip) tip->SetActive(false);
    _isStartRepair = false;
    SetProgress(1);
    // The callback is moved out and the member emptied before the call, so it runs once per repair
    // and may itself change the stored one.
    if (auto cb = std::move(_repairOkCb)) {
        _repairOkCb = nullptr;
        cb();
    }
    // Read after the callback, which may have removed the item already; the handle is then empty.
    if (ItemBase* item = _item.Get()) BuildingUtils::RemoveRepairItem(*item);
    _item.Reset();
    // Leaves the finished mark on screen for 0.1 s. The timer belongs to _timers, so an earlier
    // Release cancels it.
    MyGameEntry::Timer().After(_timers, kFreeDelay, [this] { FreeSelf(); });
    DropRepairSound();
    if (AudioManager* audio = AudioManager::GetInstance()) audio->PlaySound(SoundName::RepairComplete, &Object(), false, false);
}

// Also serves a label freed before its repair is done: the callback is then dropped without being
// run.
void HUDRepairTip::Release() {
    DropRepairSound();
    _timers.CancelAll();
    _repairOkCb = nullptr;
    _item.Reset();
    _isStartRepair = false;
    HUDBase::Release();
}

// ---- HUDCountdown ----

void HUDCountdown::Awake() {
    if (HUDClickArea* b = button.Get()) b->OnClick.Add(this, [this] { OnClick(); });
}

void HUDCountdown::InitHUD(SceneObject* owner, int roomId, std::function<void()> clickCb) {
    HUDBase::InitHUD(owner);
    Setup(roomId, std::move(clickCb));
}

void HUDCountdown::InitHUDAt(const Vec3& worldPoint, int roomId, std::function<void()> clickCb) {
    HUDBase::InitHUDAt(worldPoint);
    Setup(roomId, std::move(clickCb));
}

void HUDCountdown::Prepare() {
    SceneObject* hand = finger.Get();
    RectTransform* r = hand ? hand->GetComponent<RectTransform>() : nullptr;
    // An existing hint is kept, so a second call makes no new tween.
    if (!r || _hint) return;
    _hint = DOAnchorPosAxis(*r, 1, kHandEndY, 0.5f);
    _hint->SetEase(Ease::InSine).SetLoops(-1, LoopType::Yoyo);
    // Killed but still held: Setup looks for an inactive _hint and restarts it.
    _hint->Kill();
}

void HUDCountdown::Setup(int roomId, std::function<void()> clickCb) {
    _roomId = roomId;
    _clickCb = std::move(clickCb);
    if (HUDClickArea* b = button.Get()) {
        b->SetInteractable(static_cast<bool>(_clickCb));
        // A ring without an action lets taps through to what lies under it (a broken vehicle's repair
        // label sits at the same point as its waiting ring).
        if (auto* g = b->Object().GetComponent<Graphic>()) g->SetRaycastTarget(static_cast<bool>(_clickCb));
    }
    SetProgress(0);
    // A new init without a Release in between could still have the old hint moving the hand.
    StopHint();
    SceneObject* hand = finger.Get();
    if (!hand) return;
    auto* save = SaveComponent::Get().FindSaveData<TimerSaveData>();
    // The hand is shown for a room until OnClick records a tap there. Without save data the room
    // counts as not yet tipped.
    bool tipped = save && save->GetHUDCountdownTipped(roomId);
    if (!_clickCb || tipped) {
        hand->SetActive(false);
        return;
    }
    hand->SetActive(true);
    if (RectTransform* r = hand->GetComponent<RectTransform>()) {
        // Placed before the tween starts, so the hand swings between 100 and 65, half a second
        // each way. Its x is left as the template has it.
        r->SetAnchoredPosition({r->AnchoredPosition().x, kHandStartY});
        if (UiAccess::ReducedMotion()) return; // the hand points without bobbing
        // The hand's last hint tween is played again (same hand, same curve and loops).
        if (_hint && !_hint->IsActive()) {
            _hint->Restart(kHandEndY, 0.5f);
            TweenService::Current().Add(_hint);
        } else {
            _hint = DOAnchorPosAxis(*r, 1, kHandEndY, 0.5f);
            _hint->SetEase(Ease::InSine).SetLoops(-1, LoopType::Yoyo);
        }
    }
}

// Reads the hand's own flag, so a hidden parent does not change the answer.
bool HUDCountdown::IsHandShown() const {
    SceneObject* hand = finger.Get();
    return hand && hand->ActiveSelf();
}

void HUDCountdown::StopHint() {
    if (_hint) _hint->Kill(); // kept for the next hint
}

// A total of zero or less gives an empty ring instead of a division by zero; 3 of 12 s gives 0.25.
void HUDCountdown::UpdateTime(float curTime, float allTime) { SetProgress(allTime > 0 ? curTime / allTime : 0); }

void HUDCountdown::SetProgress(float progress) {
    if (Image* img = imgCircle.Get()) img->SetFillAmount(progress);
}

void HUDCountdown::OnClick() {
    if (_clickCb) {
        // Release empties _clickCb, which would destroy the function while it is still running.
        // The steps after the call use _roomId, which Release does not change.
        auto cb = _clickCb; // the action may free this overlay
        cb();
    }
    StopHint();
    if (SceneObject* hand = finger.Get()) hand->SetActive(false);
    auto* save = SaveComponent::Get().FindSaveData<TimerSaveData>();
    if (save && !save->GetHUDCountdownTipped(_roomId)) save->SetHUDCountdownTipped(_roomId);
}

void HUDCountdown::Release() {
    StopHint();
    _clickCb = nullptr;
    HUDBase::Release();
}

// ---- HUDBuildLeftTime ----

std::string HUDBuildLeftTime::FormatTime(int seconds) { return GameTools::GetTimeStr(seconds, TimeStrType::Mmss, true, false); }

void HUDBuildLeftTime::InitHUD(SceneObject* owner, int curTime, float scale) {
    HUDBase::InitHUD(owner);
    UpdateTime(curTime);
    // The scale goes to the first child and not to the root, so a template has to keep its visible
    // body as child 0.
    if (SceneObject* first = Object().Child(0)) first->SetLocalScale(Vec3::One() * scale);
}

void HUDBuildLeftTime::UpdateTime(int curTime) {
    if (Text* t = txtTime.Get()) t->SetText(FormatTime(curTime));
}

// ---- HUDEmoji ----

bool HUDEmoji::SetField(const std::string& field, const json::Value& value) {
    if (field != "emojiConfigs" || !value.is_array()) return false;
    // Collected apart from the member, so one malformed entry rejects the whole field and leaves
    // the earlier configuration in place.
    std::vector<EnumConfigItem> configs;
    for (auto& e : value) {
        if (!e.is_object() || !e.contains("emojiType") || !e["emojiType"].is_number_integer()) return false;
        EnumConfigItem c;
        c.emojiType = static_cast<EnumEmojiType>(e["emojiType"].get<int>());
        // Names are optional; a type without them shows the fallback texture.
        if (e.contains("emojiNames")) {
            if (!e["emojiNames"].is_array()) return false;
            for (auto& n : e["emojiNames"]) {
                if (!n.is_string()) return false;
                c.emojiNames.push_back(n.get<std::string>());
            }
        }
        configs.push_back(std::move(c));
    }
    emojiConfigs = std::move(configs);
    return true;
}

void HUDEmoji::Init() {
    HUDBase::Init();
    _timer = 0;
}

// Reserves the text once, so that ShowEmoji can build its path without allocating. The folder has
// 15 characters, so with "bigsmile" as the longest name the room is 23.
void HUDEmoji::Prepare() {
    size_t longest = std::string_view(kFallbackEmoji).size();
    for (auto& c : emojiConfigs)
        for (auto& n : c.emojiNames) longest = std::max(longest, std::string_view(n).size());
    _shown.reserve(std::string_view(kTextureFolder).size() + longest);
}

void HUDEmoji::ShowEmoji(EnumEmojiType emojiType) {
    std::string_view name = kFallbackEmoji;
    for (auto& c : emojiConfigs) {
        if (c.emojiType != emojiType) continue;
        // One of the type's names is drawn at random, which relies on Range leaving out its upper
        // bound. The first entry of the type decides, and later duplicates are not looked at.
        if (!c.emojiNames.empty())
            name = c.emojiNames[static_cast<size_t>(MyGameEntry::Rand().Range(0, static_cast<int>(c.emojiNames.size())))];
        break;
    }
    _shown.assign(kTextureFolder); // keeps its storage
    _shown.append(name);
    _timer = 0;
    if (Text* face = txtFace.Get()) {
        // Happy, angry and bored faces of the icon font.
        switch (emojiType) {
        case EnumEmojiType::Angry:
            face->SetText("\xEF\x84\x99");
            face->SetColor(Color::FromHex("#E0533A").value_or(Color::White()));
            break;
        case EnumEmojiType::Boring:
            face->SetText("\xEF\x84\x9A");
            face->SetColor(Color::FromHex("#8A7FA8").value_or(Color::White()));
            break;
        // Every type other than Angry and Boring gets this face.
        default:
            face->SetText("\xEF\x84\x98");
            face->SetColor(Color::FromHex("#F2A93B").value_or(Color::White()));
            break;
        }
    }
    if (ParticleSystem* ps = particleSystem.Get()) {
        // The texture is set before the restart, so the new burst already uses it.
        ps->SetTexture(_shown);
        ps->Restart();
    }
}

void HUDEmoji::Update(float elapseSeconds, float) {
    if (inPool) return;
    _timer += elapseSeconds;
    // With a duration of 2 s, the alpha is capped at 1 until 1.5 s and is 0.5 at 1.75 s.
    if (CanvasGroup* group = Object().GetComponent<CanvasGroup>()) group->SetAlpha(std::min(1.0f, (duringTime - _timer) / 0.5f));
    if (_timer >= duringTime) FreeSelf();
}

// ---- HUDManagerState ----

void HUDManagerState::Awake() {
    if (auto* area = Object().GetComponentInChildren<HUDClickArea>(true)) area->OnClick.Add(this, [this] { OnClick(); });
}

// The owner is what the badge follows; the entity is what a tap on it is passed to. They may be
// different objects.
void HUDManagerState::InitHUD(SceneObject* owner, SceneObject* entity, int managerId) {
    HUDBase::InitHUD(owner);
    _entity.Reset(entity);
    _state = -1;
    UpdateDataItem(managerId);
}

ManagerDataItem* HUDManagerState::Item() const {
    if (_managerId < 0 || !ManagerDataMgr::instanceExists()) return nullptr;
    return ManagerDataMgr::instance().GetManagerDataItem(_managerId);
}

void HUDManagerState::UpdateDataItem(int managerId) {
    _managerId = managerId;
    const ManagerDataItem* item = Item();
    bool show = item && item->IsAssigned();
    // This switches on all the state groups together, so RefreshState has to run afterwards to
    // turn off those that do not apply.
    for (SceneObject* child : Object().Children()) child->SetActive(show);
    // A hidden badge takes no taps either: they reach the character under it.
    for (Graphic* g : Object().GetComponents<Graphic>()) g->SetRaycastTarget(show);
    if (!show) return;
    // Forgetting the last state keeps RefreshState from returning early when the manager's state
    // has not changed.
    _state = -1;
    RefreshState();
    std::string icon = Constant::Config::GetManagerEffectIconPath(item->EffectType);
    // All three groups get the icon now, so a later change of state has no icon to set.
    for (auto* group : {&goWorking, &goCd, &goReadyToWork})
        if (SceneObject* g = group->Get())
            if (SceneObject* iconObj = g->FindChild("Icon"))
                if (auto* img = iconObj->GetComponent<Image>()) img->SetSprite(icon);
}

void HUDManagerState::RefreshState() {
    const ManagerDataItem* item = Item();
    if (!item) return;
    int state = static_cast<int>(item->State);
    // Update calls this each frame; the groups are switched just when the state differs from the
    // last one seen.
    if (state == _state) return;
    _state = state;
    SetActive(goWorking, item->State == EnumManagerState::Working);
    SetActive(goCd, item->State == EnumManagerState::Cd);
    SetActive(goReadyToWork, item->State == EnumManagerState::ReadyToWork);
}

std::string HUDManagerState::FormatLeftTime(float seconds) {
    // Rounded up, so 0.2 s left still reads as one second. Rounding comes before the choice of
    // format: 3599.5 becomes 3600 and is shown in hours. Negative time counts as zero.
    int left = static_cast<int>(std::ceil(std::max(0.0f, seconds)));
    return GameTools::GetTimeStr(left, left < 3600 ? TimeStrType::Mmss : TimeStrType::Hhmm, false, false);
}

void HUDManagerState::RefreshTimer() {
    const ManagerDataItem* found = Item();
    if (!found) return;
    const ManagerDataItem& item = *found;
    Image* ring = nullptr;
    Text* text = nullptr;
    float fill = 0, left = 0, t = item.Timer;
    if (item.State == EnumManagerState::Cd) {
        ring = imgCdProgress.Get();
        text = txtCdTime.Get();
        // The timer counts up and this ring fills with it: 15 of 60 s gives 0.25 with 45 s left. A
        // zero maximum shows a full ring.
        fill = item.CdTimeMax > 0 ? t / static_cast<float>(item.CdTimeMax) : 1;
        left = static_cast<float>(item.CdTimeMax) - t;
    } else if (item.State == EnumManagerState::Working) {
        ring = imgWorkProgress.Get();
        text = txtWorkTime.Get();
        // This ring drains instead: 15 of 60 s leaves 0.75. A zero maximum shows an empty ring.
        fill = item.WorkTimeMax > 0 ? (static_cast<float>(item.WorkTimeMax) - t) / static_cast<float>(item.WorkTimeMax) : 0;
        left = static_cast<float>(item.WorkTimeMax) - t;
    } else {
        return;
    }
    _progress = std::clamp(fill, 0.0f, 1.0f);
    _time = left;
    if (ring) ring->SetFillAmount(_progress);
    if (text) text->SetText(FormatLeftTime(left));
}

void HUDManagerState::Update(float, float) {
    const ManagerDataItem* item = inPool ? nullptr : Item();
    // A manager that is no longer assigned stops being refreshed here; hiding its badge is the
    // work of UpdateDataItem.
    if (!item || !item->IsAssigned()) return;
    // The state goes first, so the group that becomes visible gets its ring and time in the same
    // frame.
    RefreshState();
    RefreshTimer();
}

void HUDManagerState::OnClick() {
    SceneObject* entity = _entity.Get();
    if (!entity) return;
    // Passes the tap on as if the character itself had been selected. The Finger is a default one,
    // so listeners get no real touch data from it.
    if (auto* sel = entity->GetComponentInChildren<Selectable>(true)) sel->OnSelectUp.Invoke(Finger{});
}

void HUDManagerState::Release() {
    _entity.Reset();
    // With -1, Item returns null, so a tap or update after this finds no manager.
    _managerId = -1;
    HUDBase::Release();
}

// ---- HUDBuyTicketPeople ----

void HUDBuyTicketPeople::DoUpdateCurCount(const std::string& text) {
    if (Text* t = txtCount.Get()) t->SetText(text);
}

// ---- HUDAddNum ----

void HUDAddNum::InitHUD(SceneObject* owner, const std::string& addNum) {
    HUDBase::InitHUD(owner);
    Show(addNum);
}

void HUDAddNum::InitHUDAt(const Vec3& worldPoint, const std::string& addNum) {
    HUDBase::InitHUDAt(worldPoint);
    Show(addNum);
}

void HUDAddNum::Show(const std::string& addNum) {
    if (Text* t = txtAddNum.Get()) t->SetText(addNum);
    if (Animator* a = animator.Get()) {
        // With reduced motion the amount stands where it appears instead of rising.
        const bool still = UiAccess::ReducedMotion();
        // Works in both directions, since the setting may have changed since this overlay was last
        // shown.
        if (a->Enabled() == still) a->SetEnabled(!still);
        if (still) {
            // An earlier animated show may have left the text raised.
            if (Text* t = txtAddNum.Get()) t->Object().SetLocalPosition({0, 0, 0});
        } else if (a->HasState(kAnimState)) {
            a->Play(kAnimState, 0);
        }
    }
    // A second Show on the same overlay starts its second of life over; the old timer would free
    // it too soon.
    _timers.CancelAll();
    MyGameEntry::Timer().After(_timers, kLifetime, [this] { FreeSelf(); });
}

// Whoever frees the overlay, its timer must go too, or it would end the next show early.
void HUDAddNum::Release() {
    _timers.CancelAll();
    HUDBase::Release();
}

} // namespace terminus
