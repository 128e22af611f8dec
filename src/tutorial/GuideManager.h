#pragma once
// The tutorial: which guide runs, its overlay (the form UITop_Guide), the routing of taps and outside
// conditions to the running step, and the guides' completion in the guide save record.
//
// Guides 1 to 5 form a chain (each one's end starts the next after half a second, the overlay staying
// open in between); the repair guide (6) and the manager guide (7) start once, when the main view
// asks. Completion is saved, the position inside a guide is not: an interrupted guide starts again
// from its first step, unless the step that completes it had been passed.
//
// While a guide runs the other layers ask through their hooks (installed by Build): no vehicle
// breaks down, the guide's build is finished for free, taps on rooms stay with the repair and
// manager guides.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigTables.h"
#include "config/GuideId.h"
#include "platform/input/Finger.h"
#include "platform/time/Timers.h"
#include "platform/ui/Widget.h"
#include "tutorial/GuideSteps.h"

namespace terminus {

class Context;
class CutOutImage;
class GuideSaveDate;
class Image;
class RectTransform;
class Text;
class TextTyper;
class UITop_Guide;

class GuideManager {
public:
    enum class DialogPos { Null = 0, Top = 1, MiddleTop = 2, Middle = 3, MiddleBottom = 4, Bottom = 5 };
    static constexpr const char* kFormName = "UITop_Guide";
    static constexpr float kChainDelay = 0.5f;
    // Real seconds an overlay that is neither loading nor waiting for popups may take to show.
    static constexpr float kOverlayLoadLimit = 5;

    static GuideManager& Get();
    static GuideManager* Find();
    // Builds the manager in the context and installs the other layers' hooks and its frame hook.
    static void Build(Context& ctx);
    // Adds Update to the frame loop's UIForms phase (once).
    void InstallFrameHook();

    GuideManager();
    ~GuideManager();
    GuideManager(const GuideManager&) = delete;
    GuideManager& operator=(const GuideManager&) = delete;

    // Builds the steps from the guide table (once; the first trigger does it when nobody did).
    void Init();
    // Builds the steps from these rows instead (tests and tools); replaces what was built.
    void Init(const std::vector<GuideItemConfig>& guides);
    bool IsInitialized() const { return _initialized; }

    // The main view at start: the first uncompleted guide of the chain 1 to 5.
    void TriggerGuideInGame(GuideId guideType);
    // One guide, unless it is completed or a guide runs (such a request is dropped, not queued).
    void TriggerFunctionGuide(GuideId guideId, bool waitForNoPopup = true);
    void NextStep();
    // The current step cannot find its target: the guide ends as completed (one warning), so the
    // player is never held behind the overlay by a control that does not come.
    void GiveUp();
    // The running step's outside condition is met (the main view, when a repair finished).
    void MeetCondition();
    // The main view's rule for repair events: a vehicle joined the repair list (`isAdd`) starts the
    // repair guide; a repair that finished meets the repair guide's condition while it runs.
    void OnRepairEvent(bool isAdd);
    // The player already knows the game: every guide counts as completed, the running one ends now.
    void SkipTutorial();
    // While the settings popup shows over a running guide, the guide's overlay steps aside (unseen,
    // letting presses through), so that the player can change a setting or skip the tutorial; the
    // guide itself goes on and its overlay returns when the popup closes.
    void StepAside(bool aside);
    bool IsSteppedAside() const { return _aside; }
    // Whether the main view starts guides by itself: the first on a new station, the repair and manager
    // guides at their moments (tests that drive guides themselves switch it off).
    bool AutoStart() const { return _autoStart; }
    void SetAutoStart(bool on) { _autoStart = on; }

    int GetGuideStepId() const;
    bool IsCompletedGuide(GuideId guideId) const;
    bool IsCompletedFirstGuide() const { return IsCompletedGuide(GuideId::SuperMarketBuild); }
    bool IsGuideRunning() const { return IsRunning; }
    // The guide that runs; nothing when none does.
    std::optional<GuideId> RunningGuideId() const;

    void SetDialog(const std::string& text, DialogPos dialogPos);
    void OnTap(const Finger& finger);
    void Update(float dt, float realDt);

    // The overlay's parts (null before the overlay was first shown).
    UITop_Guide* GuideView() const;
    CutOutImage* Bg() const;
    Image* Dig() const;
    Image* Dig2() const;
    SceneObject* Finger() const;
    SceneObject* Dialog() const;
    Text* DialogText() const;
    SceneObject* Continue() const;
    SceneObject* Character() const;
    bool IsOverlayShown() const;

    // Overlay helpers of the steps.
    void SetDim(bool on);
    // Shows a cut-out over a screen rectangle; `catchTouches` keeps presses from the control under it.
    void ShowDig(Image* dig, const UiRect& screenRect, bool catchTouches);
    void HideDig(Image* dig);
    void HideDialog();
    // The text key the dialog shows (typed lines set their text themselves); it is shown again in
    // the new language when the language changes.
    void SetDialogKey(const std::string& key);
    void RefreshDialogLanguage();
    // Moves the dialog box (and its character) to the other end of the screen from the rectangle,
    // so that the text never covers the highlighted control.
    void KeepDialogClearOf(const UiRect& screenRect);
    // The finger moves to the screen point (0.5 s), turned by the point's quarter of the screen, then
    // bobs; `arrived` runs on arrival.
    void PointFinger(const Vec2& screen, std::function<void()> arrived);
    // The finger moves back and forth between two screen points (1 s each way).
    void SwipeFinger(const Vec2& from, const Vec2& to);
    void HideFinger();
    // A screen point in the overlay's local plane.
    Vec2 ToOverlay(const Vec2& screen) const;

    // The current step of the running guide, or null.
    GuideBase* CurrentStep() const;
    int StepIndex() const { return stepIdx; }
    size_t StepCount(int guideId) const;

    bool IsRunning = false;
    bool _autoStart = true;

private:
    enum class Phase { Idle, Opening, Running, Between };
    void StartUpRoutine(bool waitForNoPopup);
    void ShowOverlay(bool waitForNoPopup);
    bool InitOverlay();
    void CloseOverlay();
    void StartCurrentStep();
    // Records the guide as completed and goes on with the chain or closes the overlay.
    void EndGuide(int key);
    GuideSaveDate* Save() const;
    void PlaceDialog(bool top);
    static constexpr float kTopClearance = 150;

    std::map<int, std::vector<std::unique_ptr<GuideBase>>> guideDic;
    std::map<int, int> completedStepIdxDic;
    int stepIdx = 0;
    bool _initialized = false;
    bool _hooked = false;
    Phase _phase = Phase::Idle;
    bool _waitForNoPopup = false;
    bool _popupsClosed = false;
    bool _openRequested = false; // the form is asked for and not shown yet
    float _openingWait = 0; // real seconds the overlay has been missing while nothing holds it back
    int _stepRun = 0; // counts step starts: a step that advanced during its own tick is not ticked again
    ObjectHandle<UITop_Guide> _view;
    bool _aside = false;
    ObjectHandle<CanvasGroup> _asideGroup; // on the overlay's root, apart from any group of its own
    void ApplyStepAside();
    std::string _dialogKey;
    std::optional<Vec2> _dialogHome, _characterHome; // the layout's places
    TimerOwner _timers;
    TimerHandle _chainTimer;
};

} // namespace terminus
