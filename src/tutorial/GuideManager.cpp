/*
 * Runs the tutorial guides, one at a time, each a list of steps played over an overlay form. A
 * trigger writes the guide's id into the save record and asks for the overlay; Update waits in the
 * Opening phase until the form shows, then starts the first step and ticks the current one.
 * NextStep and GiveUp lead to EndGuide, which either waits in the Between phase for the next guide
 * of the chain or returns to Idle. The id of the guide under way lives in the save record and not
 * in a member, so that record must be loaded before a guide starts. The lower half places the
 * overlay's dialog, cut-outs and pointing hand, and copes with parts that are absent.
 */
#include "tutorial/GuideManager.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "config/TextManager.h"
#include "core/Events.h"
#include "core/FrameLoop.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "economy/EconomyHooks.h"
#include "persistence/GuideSaveDate.h"
#include "persistence/SaveComponent.h"
#include "platform/context/Context.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/log/Log.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/CutOut.h"
#include "platform/ui/UiAnimation.h"
#include "platform/ui/UiSystem.h"
#include "tutorial/UITop_Guide.h"
#include "world/BuildingUtils.h"
#include "world/WorldSupport.h"

namespace terminus {

namespace {
constexpr int kFirstGuide = 1;
// Guides 1 to 5 form the chain: when one of the first four ends, EndGuide schedules its successor.
// Guides with higher ids start through their own triggers.
constexpr int kLastChainGuide = 5;
// Dimming changes just the colour of the background; the image itself stays active while the
// overlay is up.
constexpr Color kDimOff{0, 0, 0, 0};
constexpr Color kDimOn{0, 0, 0, 0.7f};
} // namespace

GuideManager& GuideManager::Get() { return Context::Current().Get<GuideManager>(); }

// Unlike Get, this copes with there being no current context or no manager, so hooks and event
// handlers that may fire during start or shutdown use it.
GuideManager* GuideManager::Find() {
    Context* ctx = Context::TryCurrent();
    return ctx ? ctx->Find<GuideManager>() : nullptr;
}

// Creates the manager and connects it to the economy and world hooks, finger input and language
// changes. The hooks look the manager up on each call instead of capturing it, so they answer for
// the context that is current then, and give a plain default when it has no manager.
void GuideManager::Build(Context& ctx) {
    ContextScope scope(ctx);
    GuideManager& manager = ctx.Make<GuideManager>();
    auto runs = [](GuideId guide) {
        GuideManager* m = Find();
        return m && m->IsRunning && m->GetGuideStepId() == static_cast<int>(guide);
    };
    EconomyHooks::Get().IsGuideRunning = runs;
    WorldHooks& world = WorldHooks::Get();
    world.IsGuideRunning = [] {
        GuideManager* m = Find();
        return m && m->IsRunning;
    };
    // The answer is the id from the save record, whether or not a guide is running; callers that
    // need to know that have IsGuideRunning.
    world.RunningGuide = [] {
        GuideManager* m = Find();
        return m ? static_cast<GuideId>(m->GetGuideStepId()) : GuideId::ShortDistanceBusBuild;
    };
    ctx.Get<InputSystem>().OnFingerUp.Add(&manager, [](const terminus::Finger& finger) {
        if (GuideManager* m = Find()) m->OnTap(finger);
    });
    ctx.Get<EventManager>().OnChangeLanguage.AddEventHandler(&manager, [] {
        if (GuideManager* m = Find()) m->RefreshDialogLanguage();
    });
}

// The flag keeps a second call from adding a second hook, which would tick every step twice per
// frame.
void GuideManager::InstallFrameHook() {
    if (_hooked) return;
    _hooked = true;
    FrameHooks::Get().Add(FramePhase::UIForms, this, [this](float dt, float realDt) { Update(dt, realDt); });
}

GuideManager::GuideManager() = default;
GuideManager::~GuideManager() = default;

// Returns nullptr as long as the context, the save component or the guide record is absent. The
// record is looked up afresh on each call and not cached, so callers have to test the result.
GuideSaveDate* GuideManager::Save() const {
    Context* ctx = Context::TryCurrent();
    SaveComponent* save = ctx ? ctx->Find<SaveComponent>() : nullptr;
    return save ? save->FindSaveData<GuideSaveDate>() : nullptr;
}

// Loads the guide table once. When the table is absent the manager still counts as initialised,
// with no guides, and later calls return at the top, so the configuration has to be loaded before
// the first trigger.
void GuideManager::Init() {
    if (_initialized) return;
    std::vector<GuideItemConfig> rows;
    if (auto* table = ConfigDataComponent::Current().FindConfigData<GuideConfig>())
        for (const GuideItemConfig& row : table->GuideItemConfigsDic()) rows.push_back(row);
    else log::Error("The guide table is not loaded: no guide can run.");
    Init(rows);
}

void GuideManager::Init(const std::vector<GuideItemConfig>& guides) {
    // New rows replace the steps: a guide under way on the old ones stops (it is not completed).
    if (IsRunning || _phase != Phase::Idle) {
        // Finish has to come before IsRunning and the phase are reset, because CurrentStep returns
        // nullptr afterwards, and before guideDic is cleared, which destroys the step.
        if (GuideBase* step = CurrentStep()) step->Finish();
        ++_stepRun;
        _chainTimer.Cancel();
        IsRunning = false;
        _phase = Phase::Idle;
        CloseOverlay();
    }
    // Steps the factory cannot make are left out, so stepIdx counts the steps that were made. If
    // two rows have the same id, the later one replaces the earlier.
    guideDic.clear();
    completedStepIdxDic.clear();
    stepIdx = 0;
    for (const GuideItemConfig& guide : guides) {
        std::vector<std::unique_ptr<GuideBase>> steps;
        for (const GuideStepConfig& step : guide.steps)
            if (auto made = GuideFactory::CreateGuide(step.guideType, step.data)) {
                made->id = guide.id;
                steps.push_back(std::move(made));
            }
        guideDic[guide.id] = std::move(steps);
        completedStepIdxDic[guide.id] = guide.completedStepIdx;
    }
    _initialized = true;
}

// 0 stands for no record; guide ids begin at 1.
int GuideManager::GetGuideStepId() const {
    const GuideSaveDate* save = Save();
    return save ? save->GetGuideStepId() : 0;
}

bool GuideManager::IsCompletedGuide(GuideId guideId) const {
    const GuideSaveDate* save = Save();
    return save && save->IsCompletedGuide(static_cast<int>(guideId));
}

std::optional<GuideId> GuideManager::RunningGuideId() const {
    if (!IsRunning) return std::nullopt;
    return static_cast<GuideId>(GetGuideStepId());
}

size_t GuideManager::StepCount(int guideId) const {
    auto it = guideDic.find(guideId);
    return it == guideDic.end() ? 0 : it->second.size();
}

// The one way to reach the active step. It gives nullptr outside the Running phase, so taps, ticks
// and conditions that arrive while the overlay is opening, or between two guides, have no effect.
GuideBase* GuideManager::CurrentStep() const {
    if (!IsRunning || _phase != Phase::Running) return nullptr;
    auto it = guideDic.find(GetGuideStepId());
    if (it == guideDic.end() || stepIdx < 0 || static_cast<size_t>(stepIdx) >= it->second.size()) return nullptr;
    return it->second[static_cast<size_t>(stepIdx)].get();
}

void GuideManager::TriggerGuideInGame(GuideId guideType) {
    Init();
    int id = static_cast<int>(guideType);
    // Asking for the first guide means "carry on with the tutorial" once that guide is done: with
    // guides 1 and 2 completed, guide 3 starts. If the whole chain is completed, nothing happens.
    if (id == kFirstGuide && IsCompletedGuide(GuideId::ShortDistanceBusBuild)) {
        id = 0;
        for (int next = kFirstGuide + 1; next <= kLastChainGuide && id == 0; ++next)
            if (!IsCompletedGuide(static_cast<GuideId>(next))) id = next;
        if (id == 0) return;
    }
    TriggerFunctionGuide(static_cast<GuideId>(id));
}

// Starts a guide unless it is completed or another one is running. Between two chained guides
// IsRunning is false, so a different guide may start there; cancelling the chain timer then keeps
// the waiting successor from interfering.
void GuideManager::TriggerFunctionGuide(GuideId guideId, bool waitForNoPopup) {
    Init();
    if (IsCompletedGuide(guideId) || IsRunning) return;
    GuideSaveDate* save = Save();
    if (!save) {
        log::Error("The guide record is not loaded: the guide cannot start.");
        return;
    }
    _chainTimer.Cancel();
    // Must be stored before StartUpRoutine, since Update and CurrentStep find the guide's steps
    // through this id.
    save->SetGuideStepId(static_cast<int>(guideId));
    log::Info(fmt::format("Guide {} starts", static_cast<int>(guideId)));
    StartUpRoutine(waitForNoPopup);
}

// Sets up a fresh opening and asks for the overlay. No step starts here: Update does that once the
// form is really showing, which can be some frames later.
void GuideManager::StartUpRoutine(bool waitForNoPopup) {
    IsRunning = true;
    stepIdx = 0;
    _phase = Phase::Opening;
    _waitForNoPopup = waitForNoPopup;
    _popupsClosed = false;
    _openingWait = 0;
    ShowOverlay(waitForNoPopup);
}

// May be called repeatedly. It does nothing if the overlay is shown, already exists under its
// name, or has been asked for; without _openRequested, a form still loading or waiting for popups
// would be requested again.
void GuideManager::ShowOverlay(bool waitForNoPopup) {
    if (IsOverlayShown()) return;
    UIComponent& ui = MyGameEntry::UI();
    if (ui.Manager().GetUIFormByShortName(kFormName)) return; // opened, showing soon
    if (_openRequested) return; // waiting for no popup, or loading
    _openRequested = true;
    if (waitForNoPopup) ui.OpenUIFormWaitForNoPopup(kFormName);
    else ui.OpenUIForm(kFormName);
}

// Binds the manager to the overlay form and brings its parts into their starting state. Returns
// false until the form exists, and true at once when the view is already held, so Update can call
// it every frame while opening.
bool GuideManager::InitOverlay() {
    if (_view.Get()) return true;
    auto* view = dynamic_cast<UITop_Guide*>(MyGameEntry::UI().Manager().GetUIFormByShortName(kFormName));
    if (!view) return false;
    _view.Reset(view);
    // StepAside may have been called before this view existed; its state is applied now.
    ApplyStepAside();
    if (!view->HasAllParts()) log::Error("The guide overlay lacks parts: guides run without them.");
    if (Image* dig = Dig()) dig->Object().SetActive(false), dig->SetRaycastTarget(true);
    if (Image* dig = Dig2()) dig->Object().SetActive(false);
    if (CutOutImage* bg = Bg()) {
        bg->Object().SetActive(true);
        bg->SetColor(kDimOff);
        // Clearing first keeps a repeated setup from adding the same two cut-outs again. The holes
        // belong to the two dig images, which ShowDig later moves over the targets.
        bg->ClearHoles();
        if (Image* dig = Dig()) bg->AddHole(*dig->Rect());
        if (Image* dig = Dig2()) bg->AddHole(*dig->Rect());
    }
    for (SceneObject* o : {Character(), Dialog(), Continue(), Finger()})
        if (o) o->SetActive(false);
    return true;
}

// All conditions are needed: the held view must be enabled and active, and must also be the form
// the UI manager knows by that name. A view that is being replaced or taken away does not count as
// shown.
bool GuideManager::IsOverlayShown() const {
    UITop_Guide* view = _view.Get();
    return view && view->Enabled() && view->Object().ActiveInHierarchy() &&
        MyGameEntry::UI().Manager().GetUIFormByShortName(kFormName) == view;
}

// Puts the parts away while the view is still reachable, then closes the form. The form is looked
// up by name and not through _view, so one that opened but was never bound is closed too.
void GuideManager::CloseOverlay() {
    _openRequested = false;
    if (_view.Get()) {
        SetDim(false);
        HideDig(Dig());
        HideDig(Dig2());
        HideFinger();
        HideDialog();
    }
    UIComponent& ui = MyGameEntry::UI();
    if (UIForm* form = ui.Manager().GetUIFormByShortName(kFormName)) ui.CloseUIForm(form);
}

// Called once per frame through the hook. It drives the phases: Idle clears away a late overlay,
// Opening waits for the form, and Running ticks the step. Between needs no work here, as the chain
// timer ends it.
void GuideManager::Update(float dt, float realDt) {
    if (_phase == Phase::Idle) {
        // An opening that was still waiting for popups when its guide ended shows up late.
        if (!IsRunning && MyGameEntry::UI().Manager().GetUIFormByShortName(kFormName)) CloseOverlay();
        return;
    }
    if (_phase == Phase::Opening) {
        // The form may wait for popups to close and loads on a later frame.
        if (!InitOverlay() || !IsOverlayShown()) {
            UIComponent& ui = MyGameEntry::UI();
            const bool waiting = ui.WaitQueueCount() > 0 || ui.Manager().GetUIFormByShortName(kFormName);
            // The time counts only while nothing is pending. Any frame with a waiting popup queue
            // or an existing form sets it back to 0, so a player who leaves a popup open for long
            // does not use up the limit.
            _openingWait = waiting ? 0 : _openingWait + realDt;
            // Neither waiting for popups nor showing: the form cannot be loaded. Without an overlay
            // the guide cannot run; it is not marked completed and may start at the next trigger.
            if (_openingWait > kOverlayLoadLimit) {
                log::Error(fmt::format("The guide overlay '{}' did not open: guide {} does not run.", kFormName, GetGuideStepId()));
                IsRunning = false;
                _phase = Phase::Idle;
                _openRequested = false;
            }
            return;
        }
        _openingWait = 0;
        _openRequested = false;
        // Done once per opening, when the overlay has appeared, so popups opened while it was
        // loading do not stay in front of the first step.
        if (_waitForNoPopup && !_popupsClosed) {
            _popupsClosed = true;
            MyGameEntry::UI().CloseAllPopups();
        }
        const int key = GetGuideStepId();
        if (StepCount(key) == 0 || stepIdx >= static_cast<int>(StepCount(key))) {
            log::Warning(fmt::format("Guide {} has no steps: it ends at once.", key));
            IsRunning = false;
            _phase = Phase::Idle;
            CloseOverlay();
            return;
        }
        // The phase has to change before StartCurrentStep, because CurrentStep returns nullptr in
        // any other phase.
        _phase = Phase::Running;
        StartCurrentStep();
        return;
    }
    if (_phase == Phase::Running) {
        // Closed by someone else: back on top.
        if (!IsOverlayShown() && !MyGameEntry::UI().Manager().GetUIFormByShortName(kFormName)) ShowOverlay(false);
        else if (IsOverlayShown()) _openRequested = false;
        const int run = _stepRun;
        if (GuideBase* step = CurrentStep(); step && run == _stepRun) step->Tick(dt, realDt);
    }
}

void GuideManager::StartCurrentStep() {
    ++_stepRun;
    if (GuideBase* step = CurrentStep()) step->StartUp();
}

// Finishes the current step and starts the following one, or ends the guide after the last. The
// order matters: Finish is called while stepIdx still points at the old step, and the completion
// check compares that same index before it is raised.
void GuideManager::NextStep() {
    if (!IsRunning || _phase != Phase::Running) return;
    const int key = GetGuideStepId();
    auto it = guideDic.find(key);
    if (it == guideDic.end()) {
        IsRunning = false;
        _phase = Phase::Idle;
        CloseOverlay();
        return;
    }
    GuideSaveDate* save = Save();
    if (GuideBase* step = CurrentStep()) step->Finish();
    ++_stepRun;
    // A guide can count as completed before its last step. With three steps and a completedStepIdx
    // of 1, finishing the second step records it; the third still plays, but if the game closes
    // there the guide does not start again.
    if (save && completedStepIdxDic[key] == stepIdx) save->CompletedGuide(key);
    ++stepIdx;
    if (static_cast<size_t>(stepIdx) < it->second.size()) {
        StartCurrentStep();
        return;
    }
    EndGuide(key);
}

// Ends the whole guide from any step, without playing the rest. Because it goes through EndGuide,
// the guide is marked completed and the chain carries on, so a missing target cannot hold up the
// tutorial.
void GuideManager::GiveUp() {
    if (!IsRunning || _phase != Phase::Running) return;
    const int key = GetGuideStepId();
    log::Warning(fmt::format("Guide {} cannot find the target of step {}: it ends here and counts as completed.", key, stepIdx));
    if (GuideBase* step = CurrentStep()) step->Finish();
    ++_stepRun;
    EndGuide(key);
}

// Records the guide as completed and moves the stored id on by one. Guide 3 stores 4, keeps the
// overlay open but undimmed, and starts guide 4 after kChainDelay. Guide 5 and those above it
// close the overlay at once.
void GuideManager::EndGuide(int key) {
    if (GuideSaveDate* save = Save()) {
        save->CompletedGuide(key);
        save->SetGuideStepId(key + 1);
    }
    stepIdx = 0;
    // Has to be false before the timer fires, since TriggerFunctionGuide refuses to start while a
    // guide is running.
    IsRunning = false;
    log::Info(fmt::format("Guide {} completed", key));
    if (key >= kFirstGuide && key < kLastChainGuide) {
        // This phase keeps the form open during the pause, so the next guide finds it showing and
        // need not load it again.
        _phase = Phase::Between;
        SetDim(false);
        _chainTimer = MyGameEntry::Timer().After(
            _timers, kChainDelay,
            [this, key] {
                // The phase goes back to Idle only if it is still Between; a guide that took over
                // in the meantime keeps its own phase.
                if (_phase == Phase::Between) _phase = Phase::Idle;
                TriggerFunctionGuide(static_cast<GuideId>(key + 1), false);
                // Nothing started (the next one is done, or another guide took over meanwhile and
                // ended): the overlay must not stay over the game.
                if (!IsRunning) CloseOverlay();
            },
            true);
        return;
    }
    _phase = Phase::Idle;
    CloseOverlay();
}

// Passes the signal to the active step. If no step is active the signal is lost and not kept for
// later.
void GuideManager::MeetCondition() {
    if (GuideBase* step = CurrentStep()) step->MeetCondition();
}

// A new repair job starts the repair guide, provided there is something to repair. The end of a
// job fulfils the condition of the step under way, but only while the repair guide itself is
// running, so repairs during another guide do not advance it.
void GuideManager::OnRepairEvent(bool isAdd) {
    if (isAdd) {
        if (BuildingUtils::GetRepairItemCount() > 0) TriggerFunctionGuide(GuideId::Repair);
    } else if (IsRunning && GetGuideStepId() == static_cast<int>(GuideId::Repair)) {
        MeetCondition();
    }
}

// The wish is remembered even without a view; InitOverlay applies it when one appears.
void GuideManager::StepAside(bool aside) {
    _aside = aside;
    ApplyStepAside();
}

// Hides the overlay and lets touches through by means of a CanvasGroup, without closing the form
// or stopping the guide. The group is added the first time the overlay has to step aside, and from
// then on reused in both directions.
void GuideManager::ApplyStepAside() {
    UITop_Guide* view = _view.Get();
    if (!view) return;
    CanvasGroup* group = _asideGroup.Get();
    if (!group) {
        if (!_aside) return;
        group = &view->Object().AddComponent<CanvasGroup>();
        _asideGroup.Reset(group);
    }
    group->SetAlpha(_aside ? 0.0f : 1.0f);
    group->SetBlocksRaycasts(!_aside);
}

// Marks all guides from 1 up to the highest known id as completed, ends the one under way and
// closes the overlay. Without the save record nothing changes, as the skip could not be stored.
void GuideManager::SkipTutorial() {
    Init();
    GuideSaveDate* save = Save();
    if (!save) {
        log::Error("The guide record is not loaded: the tutorial cannot be skipped.");
        return;
    }
    // The upper end is the highest id in the table, but at least that of the Manager guide, so the
    // skip covers these ids even if the table holds fewer guides.
    int last = 0;
    for (const auto& [id, steps] : guideDic) last = std::max(last, id);
    for (int id = kFirstGuide; id <= std::max(last, static_cast<int>(GuideId::Manager)); ++id) save->CompletedGuide(id);
    // Must come before IsRunning is cleared; afterwards CurrentStep would return nullptr and the
    // step would never be told to finish.
    if (GuideBase* step = CurrentStep()) step->Finish();
    ++_stepRun;
    _chainTimer.Cancel();
    stepIdx = 0;
    IsRunning = false;
    _phase = Phase::Idle;
    // One past the last guide, as EndGuide leaves it after a guide: with 12 as the highest id, 13
    // is stored.
    save->SetGuideStepId(std::max(last, static_cast<int>(GuideId::Manager)) + 1);
    CloseOverlay();
    log::Info("Tutorial skipped: every guide counts as completed");
}

void GuideManager::OnTap(const terminus::Finger& finger) {
    if (!IsOverlayShown() || _aside) return; // presses on the settings popup are not the guide's
    GuideBase* step = CurrentStep();
    if (step && step->IsActive) step->Input(finger.screenPosition);
}

// ---------------------------------------------------------------- overlay parts

UITop_Guide* GuideManager::GuideView() const { return _view.Get(); }
// These accessors return nullptr while no view is held, and a part may be absent as well, so every
// user has to test the result.
CutOutImage* GuideManager::Bg() const { return _view ? _view->Bg() : nullptr; }
Image* GuideManager::Dig() const { return _view ? _view->Dig() : nullptr; }
Image* GuideManager::Dig2() const { return _view ? _view->Dig2() : nullptr; }
SceneObject* GuideManager::Finger() const { return _view ? _view->Finger() : nullptr; }
SceneObject* GuideManager::Dialog() const { return _view ? _view->Dialog() : nullptr; }
Text* GuideManager::DialogText() const { return _view ? _view->DialogText() : nullptr; }
SceneObject* GuideManager::Continue() const { return _view ? _view->Continue() : nullptr; }
SceneObject* GuideManager::Character() const { return _view ? _view->Character() : nullptr; }

// Shows a line of dialog by its text key. A box that was hidden starts at the bottom; one already
// visible stays where KeepDialogClearOf put it.
void GuideManager::SetDialog(const std::string& text, DialogPos) {
    // The box stays where the overlay's layout puts it, whatever the position asked for.
    if (SceneObject* d = Dialog(); d && !d->ActiveSelf()) {
        d->SetActive(true);
        PlaceDialog(false);
    }
    // The key is kept, not the translated text, so RefreshDialogLanguage can fetch the line again
    // in another language.
    _dialogKey = text;
    if (Text* t = DialogText()) {
        // A line still being typed is brought to its end before the new text replaces it.
        if (auto* typer = t->Object().GetComponent<TextTyper>()) typer->Complete();
        t->SetText(text.empty() ? std::string() : TextManager::instance().GetText(text));
    }
    // Every new line brings the hint back, so KeepDialogClearOf, which hides it, has to be called
    // after SetDialog.
    if (SceneObject* c = Continue()) c->SetActive(true);
    // The host pops in with the box, and nods at each new line while it stays.
    if (SceneObject* ch = Character()) {
        if (!ch->ActiveSelf()) {
            ch->SetActive(true);
            PopIn(*ch, 0.3f);
        } else {
            TweenService::Current().Kill(ch, true); // a pop still under way ends shown
            ch->SetLocalScale(Vec3::One());
            if (!UiAccess::ReducedMotion()) DOScale(*ch, 1.06f, 0.12f)->SetLoops(2, LoopType::Yoyo).SetUnscaledTime();
        }
    }
}

void GuideManager::KeepDialogClearOf(const UiRect& screenRect) {
    // The hint goes with a control to use: "tap to continue" would mislead.
    if (SceneObject* c = Continue()) c->SetActive(false);
    SceneObject* dialog = Dialog();
    auto* box = dialog ? dialog->GetComponent<RectTransform>() : nullptr;
    if (!box) return;
    const float half = Screen::Current().Size().y * 0.5f;
    // Screen y grows upwards: on a screen 1000 high, a target centred at y = 200 is below the
    // middle at 500 and sends the box to the top. A target exactly in the middle leaves it at the
    // bottom.
    const bool top = screenRect.Center().y < half; // the target is low: the box goes up
    PlaceDialog(top);
}

// Moves the dialog box, and the character with it, to the top or bottom edge. Both directions are
// computed from the stored layout positions and not from the current ones, so repeated moves do
// not add up.
void GuideManager::PlaceDialog(bool top) {
    SceneObject* dialog = Dialog();
    auto* box = dialog ? dialog->GetComponent<RectTransform>() : nullptr;
    if (!box) return;
    // Must be read before the first move; later the position is the one set here and no longer the
    // layout's. The character's position below is stored in the same way.
    if (!_dialogHome) _dialogHome = box->AnchoredPosition();
    const Vec2 home = *_dialogHome;
    const Vec2 size = box->SizeDelta();
    // At the bottom the box keeps its layout place; at the top it sits as far below the top edge
    // (leaving room for the currency bar).
    const Vec2 anchor = top ? Vec2{0.5f, 1} : Vec2{0.5f, 0};
    // Anchors and pivot are set before the position, because the anchored position is measured
    // from them. At the top the box hangs from its upper edge, at the bottom it stands on its
    // lower one.
    box->SetAnchors(anchor, anchor);
    box->SetPivot({0.5f, top ? 1.0f : 0.0f});
    box->SetAnchoredPosition(top ? Vec2{home.x, -kTopClearance} : home);
    if (SceneObject* ch = Character())
        if (auto* face = ch->GetComponent<RectTransform>()) {
            if (!_characterHome) _characterHome = face->AnchoredPosition();
            face->SetAnchors(anchor, anchor);
            // On the box's upper edge at the bottom; hanging from its lower edge, mirrored, at the top.
            const float overlap = home.y + size.y - (_characterHome->y - face->Pivot().y * face->SizeDelta().y);
            // `overlap` is how far the character's lower edge lies below the box's upper edge in
            // the layout. With the box's upper edge at 400 and the character's lower edge at 380
            // it is 20, and at the top the character's upper edge then lies 20 above the box's
            // lower edge.
            const float faceTop = -kTopClearance - size.y + overlap;
            // Turns the upper edge into the pivot's position: with a pivot of 0.5 and a height of
            // 200, y lies 100 below faceTop.
            const float y = faceTop - (1 - face->Pivot().y) * face->SizeDelta().y;
            face->SetAnchoredPosition(top ? Vec2{_characterHome->x, y} : *_characterHome);
        }
}

// Changes only the key used at the next language change; the text on screen stays as it is.
void GuideManager::SetDialogKey(const std::string& key) { _dialogKey = key; }

void GuideManager::RefreshDialogLanguage() {
    SceneObject* dialog = Dialog();
    Text* t = DialogText();
    // A hidden box or an empty key means there is no line to translate. HideDialog clears the key
    // for this reason.
    if (!dialog || !t || !dialog->ActiveInHierarchy() || _dialogKey.empty()) return;
    // A line being typed is shown whole in the new language.
    if (auto* typer = t->Object().GetComponent<TextTyper>()) typer->Complete();
    t->SetText(TextManager::instance().GetText(_dialogKey));
    if (SceneObject* c = Continue()) c->SetActive(true);
}

// Completes a line still being typed before the parts go inactive, then hides character, box and
// hint together.
void GuideManager::HideDialog() {
    _dialogKey.clear();
    if (Text* t = DialogText())
        if (auto* typer = t->Object().GetComponent<TextTyper>()) typer->Complete();
    for (SceneObject* o : {Character(), Dialog(), Continue()})
        if (o) o->SetActive(false);
}

void GuideManager::SetDim(bool on) {
    if (CutOutImage* bg = Bg()) bg->SetColor(on ? kDimOn : kDimOff);
}

Vec2 GuideManager::ToOverlay(const Vec2& screen) const {
    RectTransform* panel = _view ? _view->UnmaskedPanel() : nullptr;
    if (!panel) return screen;
    // The layout is brought up to date first, since the conversion depends on where the panel lies
    // now. Without a panel the screen point is returned unconverted.
    UiSystem::Current().UpdateLayout();
    return ScreenPointToLocalPointInRectangle(*panel, screen);
}

// Lays a cut-out over a rectangle given in screen pixels. Anchors and pivot are centred, so the
// anchored position is the centre of the hole; catchTouches decides whether the image over the
// hole takes the touches itself.
void GuideManager::ShowDig(Image* dig, const UiRect& screenRect, bool catchTouches) {
    RectTransform* panel = _view ? _view->UnmaskedPanel() : nullptr;
    if (!dig || !panel || !dig->Rect()) return;
    const float scale = std::fabs(panel->Object().LossyScale().x);
    RectTransform& rt = *dig->Rect();
    rt.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt.SetPivot({0.5f, 0.5f});
    rt.SetAnchoredPosition(ToOverlay(screenRect.Center()));
    // Screen pixels are divided by the panel's scale: 200 pixels at scale 2 become 100 panel
    // units. The scale is taken without its sign so a mirrored panel still gives a positive size,
    // and a scale of 0 falls back to the pixel size.
    rt.SetSizeDelta(scale > 0 ? Vec2{screenRect.width / scale, screenRect.height / scale} : screenRect.Size());
    dig->SetRaycastTarget(catchTouches);
    dig->Object().SetActive(true);
}

void GuideManager::HideDig(Image* dig) {
    if (dig) dig->Object().SetActive(false);
}

// Moves the hand to a screen point, calls `arrived` when it gets there, and then lets it bob. If
// the overlay has no hand, `arrived` is called immediately, so whatever waits for it is not held
// up.
void GuideManager::PointFinger(const Vec2& screen, std::function<void()> arrived) {
    SceneObject* finger = Finger();
    RectTransform* rt = finger ? finger->GetComponent<RectTransform>() : nullptr;
    if (!rt) {
        if (arrived) arrived();
        return;
    }
    // An earlier move, or the endless bob, works on this same transform and would fight the new
    // one over the position.
    TweenService::Current().Kill(rt);
    const Vec2 size = Screen::Current().Size();
    // Fractions of the screen size. On a screen of 1080 by 1920, the point (864, 960) gives 0.8
    // and 0.5, which picks the bob (-20, -20): the hand comes from the lower left.
    const float vx = size.x > 0 ? screen.x / size.x : 0, vy = size.y > 0 ? screen.y / size.y : 0;
    // The hand lies on the side of the target that has room, and bobs along its own direction.
    Vec2 bob;
    if (vx <= 0.6f && vy <= 0.3f) bob = {20, 20};
    else if (vx > 0.6f && vy > 0.3f) bob = {-20, -20};
    else if (vx <= 0.6f && vy > 0.3f) bob = {20, -20};
    else bob = {-20, 20};
    // The finger's art points up; turn it to point from the bob side at the target.
    const float angle = std::atan2(bob.x, -bob.y) * 57.29578f;
    finger->SetLocalRotation(Quat::Euler(0, 0, angle));
    const Vec2 target = ToOverlay(screen);
    // With reduced motion the hand stands at the target and does not bob.
    const bool still = UiAccess::ReducedMotion();
    // A hidden hand appears four bobs away, 80 units along each axis, and slides in. One already
    // visible travels from where it stands.
    if (!finger->ActiveSelf() || still) {
        finger->SetActive(true);
        rt->SetAnchoredPosition(still ? target : target + bob * 4.0f);
    }
    log::Info(fmt::format("手指移动位置:({:.0f}, {:.0f})", target.x, target.y));
    // The form may close before the move ends, so the callback reaches the transform through a
    // handle and tests it, rather than keeping a plain pointer.
    ObjectHandle<RectTransform> handle(rt);
    // With reduced motion the move lasts 0 seconds but still goes through OnComplete, so `arrived`
    // is called in that case too.
    auto move = DOAnchorPos(*rt, target, still ? 0.0f : 0.5f);
    move->SetUnscaledTime();
    move->OnComplete([handle, target, bob, still, arrived = std::move(arrived)] {
        if (RectTransform* r = handle.Get(); r && !still) {
            auto loop = DOAnchorPos(*r, target + bob, 0.5f);
            // Loops without end, back and forth; it stops when PointFinger, SwipeFinger or
            // HideFinger kills the tweens of the transform.
            loop->SetEase(Ease::OutSine).SetLoops(-1, LoopType::Yoyo).SetUnscaledTime();
        }
        if (arrived) arrived();
    });
}

// Shows a drag: the hand glides from one point to the other and back until something kills the
// loop. There is no callback, as the motion has no end.
void GuideManager::SwipeFinger(const Vec2& from, const Vec2& to) {
    SceneObject* finger = Finger();
    RectTransform* rt = finger ? finger->GetComponent<RectTransform>() : nullptr;
    if (!rt) return;
    TweenService::Current().Kill(rt);
    finger->SetActive(true);
    // Sets the hand upright again, since PointFinger may have left it turned.
    finger->SetLocalRotation(Quat::Euler(0, 0, 0));
    const Vec2 a = ToOverlay(from), b = ToOverlay(to);
    rt->SetAnchoredPosition(a);
    // The way is cut to whole units, towards zero on either axis: from 100 to 250.8 it is 150.
    const Vec2 delta{std::trunc(b.x - a.x), std::trunc(b.y - a.y)};
    log::Info(fmt::format("手指移动位置:({:.0f}, {:.0f})--->({:.0f}, {:.0f})", a.x, a.y, b.x, b.y));
    auto loop = DOAnchorPos(*rt, a + delta, 1.0f);
    loop->SetEase(Ease::InSine).SetLoops(-1, LoopType::Yoyo).SetUnscaledTime();
}

void GuideManager::HideFinger() {
    SceneObject* finger = Finger();
    if (!finger) return;
    // The loops never end by themselves, so they are killed before the hand is hidden; otherwise
    // they would go on moving a hidden object.
    if (auto* rt = finger->GetComponent<RectTransform>()) TweenService::Current().Kill(rt);
    finger->SetActive(false);
}

} // namespace terminus
