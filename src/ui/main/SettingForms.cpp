// The loading view, the settings popup and the preferences it keeps beside the settings record.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "config/TextManager.h"
#include "core/Events.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "core/PlayerPrefs.h"
#include "persistence/SaveComponent.h"
#include "persistence/SettingSaveDate.h"
#include "platform/audio/Audio.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiSystem.h"
#include "presentation/AudioManager.h"
#include "tutorial/GuideManager.h"
#include "ui/main/MainForms.h"

namespace terminus {

// ---- preferences ----

namespace {
// Reads are clamped, so a stored number outside the range does no harm: with limits 0 and 100, 250
// reads as 100 and -5 as 0. The clamp works in 64 bits, before the value is narrowed to int.
int Pref(const char* key, int def, int lo, int hi) {
    return static_cast<int>(std::clamp<int64_t>(PlayerPrefs::Get().GetInt(key, def), lo, hi));
}
// Can be null. Where the record is missing, the volumes and switches treat music and sound as on,
// while the two click handlers do nothing.
SettingSaveDate* Settings() { return SaveComponent::Get().FindSaveData<SettingSaveDate>(); }
// Stores a preference only when it changes (the store is the save file's).
void Store(const char* key, int value, int stored) {
    // The key test matters for defaults: setting a volume of 100 with no key yet equals the value
    // read, but is still written, so the choice is recorded.
    if (value != stored || !PlayerPrefs::Get().HasKey(key)) PlayerPrefs::Get().SetInt(key, value);
}
void ApplyUiScale() {
    // The preference is a percentage and the scaler takes a factor, so 100 becomes 1.0. Without a
    // scaler on the canvas the stored value simply has no effect yet.
    if (auto* scaler = MyGameEntry::UI().Helper().MasterCanvas().GetComponent<CanvasScaler>())
        scaler->SetUserScale(static_cast<float>(UiPrefs::UiScale()) / 100.0f);
}
} // namespace

int UiPrefs::MusicVolume() { return Pref(kMusicVolume, 100, 0, 100); }
int UiPrefs::SoundVolume() { return Pref(kSoundVolume, 100, 0, 100); }
int UiPrefs::UiScale() { return Pref(kUiScale, 100, kMinScale, kMaxScale); }
int UiPrefs::Notation() { return Pref(kNotation, 0, 0, 1); }
bool UiPrefs::ColorBlind() { return Pref(kColorBlind, 0, 0, 1) == 1; }
bool UiPrefs::ReducedMotion() { return Pref(kReducedMotion, 0, 0, 1) == 1; }

// Turns a percentage into decibels: 100 gives 0 dB, 50 about -6, 10 gives -20 and 1 gives -40.
// Zero and below are handled first because the logarithm of 0 is minus infinity; values over 100
// count as 100, so sound is not amplified.
float UiPrefs::VolumeToDb(int percent) {
    if (percent <= 0) return -80;
    return std::max(-80.0f, 20.0f * std::log10(static_cast<float>(std::min(percent, 100)) / 100.0f));
}

// Combines the on/off switch of the settings record with the stored volume. The switch wins:
// moving a slider while music is off stores the new level, but the mixer stays at kOffDb until
// music is on again.
void UiPrefs::ApplyVolumes() {
    const SettingSaveDate* s = Settings();
    AudioSystem& audio = AudioSystem::Current();
    audio.SetMixerFloat("MusicVolume", s && !s->IsMusicOn ? AudioManager::kOffDb : VolumeToDb(MusicVolume()));
    audio.SetMixerFloat("SoundVolume", s && !s->IsSoundOn ? AudioManager::kOffDb : VolumeToDb(SoundVolume()));
}

void UiPrefs::SetMusicVolume(int percent) {
    // The value is stored first because ApplyVolumes takes no argument and reads the preference
    // back.
    Store(kMusicVolume, std::clamp(percent, 0, 100), MusicVolume());
    ApplyVolumes();
}

void UiPrefs::SetSoundVolume(int percent) {
    Store(kSoundVolume, std::clamp(percent, 0, 100), SoundVolume());
    ApplyVolumes();
}

void UiPrefs::SetUiScale(int percent) {
    Store(kUiScale, std::clamp(percent, kMinScale, kMaxScale), UiScale());
    ApplyUiScale();
}

void UiPrefs::SetNotation(int notation) {
    Store(kNotation, std::clamp(notation, 0, 1), Notation());
    // The comparison uses the notation the game is running with, not the stored one. The new value
    // is set before the broadcast, since the handlers format their numbers during it; choosing the
    // same notation again broadcasts nothing.
    const int was = Global::Get().NumberNotation;
    Global::Get().NumberNotation = Notation();
    // Every code-built text re-reads itself on this broadcast, big numbers included.
    if (was != Global::Get().NumberNotation) EventManager::Get().OnChangeLanguage.BroadCastEvent();
}

void UiPrefs::SetColorBlind(bool on) {
    Store(kColorBlind, on ? 1 : 0, ColorBlind() ? 1 : 0);
    // Passes on the value read back from the store rather than the argument, so what is applied
    // and what is saved cannot differ.
    UiAccess::Current().SetColorBlind(ColorBlind(), &SceneWorld::Current());
}

void UiPrefs::SetReducedMotion(bool on) {
    Store(kReducedMotion, on ? 1 : 0, ReducedMotion() ? 1 : 0);
    UiAccess::Current().SetReducedMotion(ReducedMotion());
}

// Brings the running systems in line with the stored preferences without writing any of them. The
// notation is assigned directly, so unlike SetNotation this does not broadcast a language change.
void UiPrefs::ApplyAll() {
    ApplyVolumes();
    ApplyUiScale();
    Global::Get().NumberNotation = Notation();
    UiAccess::Current().SetReducedMotion(ReducedMotion());
    UiAccess::Current().SetColorBlind(ColorBlind(), &SceneWorld::Current());
}

// Gives one hook per context, made on first request. Its functions may be unset, so users test
// them before calling.
FullscreenHook& FullscreenHook::Current() {
    Context& ctx = Context::Current();
    if (auto* hook = ctx.Find<FullscreenHook>()) return *hook;
    return ctx.Make<FullscreenHook>();
}

// ---- loading view ----

namespace {
// Indexed by LanguageIndex, so the order must follow the language types from 1 up: English,
// simplified and traditional Chinese. Both tables need at least kLogoCount entries.
constexpr const char* kTips[] = {"Game loading...", "游戏加载中......", "遊戲加載中......"};
constexpr const char* kVersionLabels[] = {"Version：", "版本号：", "版本號："};
} // namespace

// Language types start at 1 and the tables at 0: type 1 gives 0 and type 3 gives 2. A type outside
// the range, such as 0, falls back to the first entry.
int UIView_Loading::LanguageIndex(int languageType) {
    const int i = languageType - 1;
    return i >= 0 && i < kLogoCount ? i : 0;
}

void UIView_Loading::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIViewBase::OnInit(serialId, name, group, data);
}

// Fixed texts, not text keys: the text table is not loaded yet when the launch shows the view.
void UIView_Loading::OnOpen(const UserData& data) {
    UIViewBase::OnOpen(data);
    const int i = LanguageIndex(static_cast<int>(TextManager::instance().CurLanguageType()));
    _progress = 0;
    if (Image* bar = Find<Image>("SafeArea/Progress/Fill")) bar->SetFillAmount(0);
    // The logo nodes are numbered from 1, so index 1 shows Name2 and hides the others.
    for (int k = 0; k < kLogoCount; ++k) SetActive(fmt::format("SafeArea/Logo/Name{0}", k + 1), k == i);
    SetText("SafeArea/TxtTip", kTips[i]);
    SetText("SafeArea/TxtVersion", std::string(kVersionLabels[i]) + Global::Get().Version);
}

void UIView_Loading::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewBase::OnUpdate(elapseSeconds, realElapseSeconds);
    // The bar follows the clock, not the loading work: at 0.5 per real second it stands at 0.25
    // after half a second, is full after two and then stays there.
    _progress = std::clamp(_progress + 0.5f * realElapseSeconds, 0.0f, 1.0f);
    if (Image* bar = Find<Image>("SafeArea/Progress/Fill")) bar->SetFillAmount(_progress);
}

// ---- settings popup ----

namespace {
// These paths also serve as keys: OnInit stores them in _switches and RefreshSwitch looks them up,
// so use the constants rather than retyping the strings.
constexpr const char* kMusicBtn = "Content/Body/Music/BtnMusic";
constexpr const char* kSoundBtn = "Content/Body/Sound/BtnSound";
constexpr const char* kFullBtn = "Content/Body/Fullscreen/BtnFullscreen";
constexpr const char* kColorBlindBtn = "Content/Body/ColorBlind/BtnColorBlind";
constexpr const char* kMotionBtn = "Content/Body/ReducedMotion/BtnReducedMotion";
constexpr const char* kLanguagesRoot = "Content/Body/Languages/Rows";
// The slider rows: music and sound volume, UI scale.
constexpr std::array<const char*, 3> kSliderRows = {"Content/Body/MusicVolume", "Content/Body/SoundVolume", "Content/Body/UiScale"};
} // namespace

UIPopup_Setting::~UIPopup_Setting() {
    // The language handler captures this and stays subscribed between openings, so it has to go
    // with the object. At shutdown the context may already be missing.
    if (auto* ctx = Context::TryCurrent())
        if (auto* em = ctx->Find<EventManager>()) em->OnChangeLanguage.RemoveEventHandler(this);
}

// Shows one of the On and Off objects cached by OnInit. It does nothing before the cache is filled
// or for an unlisted path, and it leaves objects alone that are already in the right state.
void UIPopup_Setting::RefreshSwitch(const char* path, bool on) {
    for (Switch& s : _switches)
        if (s.path == path) {
            if (s.on && s.on->ActiveSelf() != on) s.on->SetActive(on);
            if (s.off && s.off->ActiveSelf() == on) s.off->SetActive(!on);
        }
}

void UIPopup_Setting::RefreshVersion() {
    SetText("Content/Body/TxtVersion", TextManager::instance().GetText("版本号") + Global::Get().Version);
}

void UIPopup_Setting::RefreshNotation() {
    // The label is a sample of the notation in use, with 12345 as the model number: 12.3K in one,
    // 1.23E+4 in the other.
    SetText("Content/Body/Notation/BtnNotation/Text", UiPrefs::Notation() == 1 ? "1.23E+4" : "12.3K");
}

// The flag, the list and the two arrow states change together here; setting one of them elsewhere
// would let the next click toggle from a wrong state.
void UIPopup_Setting::SetLanguageShow(bool show) {
    isLanguageShow = show;
    SetActive("Content/Body/Languages", show);
    SetActive("Content/Body/Language/BtnLanguage/LanguageShow", show);
    SetActive("Content/Body/Language/BtnLanguage/LanguageHide", !show);
}

void UIPopup_Setting::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIPopupBase::OnInit(serialId, name, group, data);
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
    BindClick(kMusicBtn, [this] { OnMusicClick(); });
    BindClick(kSoundBtn, [this] { OnSoundClick(); });
    BindClick("Content/Body/Language/BtnLanguage", [this] { OnLanguageClick(); });
    BindClick("Content/Body/BtnStatistics", [] { MyGameEntry::UI().OpenUIForm("UIPopup_Statistics"); });
    BindClick("Content/Body/BtnSkipTutorial", [this] {
        GuideManager* guides = GuideManager::Find();
        if (!guides) return;
        guides->SkipTutorial();
        MyGameEntry::UI().ShowToast(TextManager::instance().GetText("教程已跳过"));
        // Asks the guides again rather than hiding the button outright, so it disappears only if
        // none is still pending.
        RefreshSkipTutorial();
    });
    BindClick("Content/Body/Notation/BtnNotation", [this] {
        // Swaps 0 and 1. This relies on Notation being clamped to those two values.
        UiPrefs::SetNotation(1 - UiPrefs::Notation());
        RefreshNotation();
    });
    BindClick(kFullBtn, [this] {
        FullscreenHook& hook = FullscreenHook::Current();
        if (!hook.setFullscreen) return;
        // If the hook cannot tell the current state, the window counts as not fullscreen, and a
        // click asks for fullscreen.
        const bool on = !(hook.isFullscreen && hook.isFullscreen());
        hook.setFullscreen(on);
        RefreshSwitch(kFullBtn, on);
    });
    BindClick(kColorBlindBtn, [this] {
        UiPrefs::SetColorBlind(!UiPrefs::ColorBlind());
        RefreshSwitch(kColorBlindBtn, UiPrefs::ColorBlind());
    });
    BindClick(kMotionBtn, [this] {
        UiPrefs::SetReducedMotion(!UiPrefs::ReducedMotion());
        RefreshSwitch(kMotionBtn, UiPrefs::ReducedMotion());
    });
    auto slider = [this](const char* row, auto set) {
        if (Slider* s = Find<Slider>(std::string(row) + "/Slider"))
            s->OnValueChanged.Add(this, [this, row, set](float v) {
                // Values set by OnOpen must not be stored as if the player had moved the slider.
                if (_syncing) return;
                // The slider works in floats and the preferences in whole percents, so 49.6
                // becomes 50. The label shows the same rounded number that is stored.
                const int pct = static_cast<int>(std::lround(v));
                set(pct);
                SetText(std::string(row) + "/TxtValue", fmt::format("{0}%", pct));
            });
    };
    slider("Content/Body/MusicVolume", [](int p) { UiPrefs::SetMusicVolume(p); });
    slider("Content/Body/SoundVolume", [](int p) { UiPrefs::SetSoundVolume(p); });
    slider("Content/Body/UiScale", [](int p) { UiPrefs::SetUiScale(p); });

    // Has to run before the first RefreshSwitch below. A missing button leaves null entries, which
    // RefreshSwitch skips.
    for (const char* path : {kMusicBtn, kSoundBtn, kFullBtn, kColorBlindBtn, kMotionBtn}) {
        SceneObject* button = FindObject(path);
        _switches.push_back({path, button ? button->Find("On") : nullptr, button ? button->Find("Off") : nullptr});
    }
    for (size_t i = 0; i < kSliderRows.size(); ++i) {
        _sliders[i] = Find<Slider>(std::string(kSliderRows[i]) + "/Slider");
        _sliderTexts[i] = Find<Text>(std::string(kSliderRows[i]) + "/TxtValue");
    }
    const SettingSaveDate* s = Settings();
    // Without a settings record both switches show on, matching what ApplyVolumes does with the
    // mixer.
    RefreshSwitch(kMusicBtn, !s || s->GetMusicState());
    RefreshSwitch(kSoundBtn, !s || s->GetSoundState());
    // Language types 1 to 3 become rows 0 to 2, and the clamp keeps an unexpected type from
    // indexing outside kLanguages.
    languageIdx = std::clamp(static_cast<int>(TextManager::instance().CurLanguageType()) - 1, 0, 2);
    SetText("Content/Body/Language/BtnLanguage/TxtCurLanguage", kLanguages[static_cast<size_t>(languageIdx)]);
    RefreshVersion();
    SetLanguageShow(false);
    if (SceneObject* rows = FindObject(kLanguagesRoot)) {
        SetChildByCount(*rows, 3);
        for (int i = 0; i < 3; ++i) {
            SceneObject* row = rows->Child(static_cast<size_t>(i));
            if (!row) continue;
            if (auto* t = FindWidget<Text>(*row, "LanguageName")) t->SetText(kLanguages[static_cast<size_t>(i)]);
            if (SceneObject* sel = row->Find("Select")) sel->SetActive(i == languageIdx);
            // The row number is captured by value, so every button keeps its own index after the
            // loop has moved on.
            if (auto* b = row->GetComponent<Button>()) b->OnClick.Add(this, [this, i] { OnLanguageChoose(i); });
        }
    }
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] { RefreshVersion(); });
}

void UIPopup_Setting::OnOpen(const UserData& data) {
    UIPopupBase::OnOpen(data);
    // Paired with StepAside(false) in OnClose; both calls are needed for the guides to come back.
    if (GuideManager* guides = GuideManager::Find()) guides->StepAside(true);
    _syncing = true;
    const int values[] = {UiPrefs::MusicVolume(), UiPrefs::SoundVolume(), UiPrefs::UiScale()};
    for (size_t i = 0; i < kSliderRows.size(); ++i) {
        // Sets the slider without raising its change event. Together with _syncing this keeps the
        // mere opening of the popup from writing preferences.
        if (_sliders[i]) _sliders[i]->SetValueWithoutNotify(static_cast<float>(values[i]));
        if (_sliderTexts[i]) _sliderTexts[i]->SetText(fmt::format("{0}%", values[i]));
    }
    _syncing = false;
    FullscreenHook& hook = FullscreenHook::Current();
    // Without a function to change the mode the whole row is hidden, since its button could do
    // nothing.
    SetActive("Content/Body/Fullscreen", static_cast<bool>(hook.setFullscreen));
    RefreshSwitch(kFullBtn, hook.isFullscreen && hook.isFullscreen());
    RefreshNotation();
    RefreshSkipTutorial();
    RefreshSwitch(kColorBlindBtn, UiPrefs::ColorBlind());
    RefreshSwitch(kMotionBtn, UiPrefs::ReducedMotion());
    // The language may have changed elsewhere (the loading view, the settings record) since the last opening.
    const int current = std::clamp(static_cast<int>(TextManager::instance().CurLanguageType()) - 1, 0, 2);
    // Only the display is brought up to date: ShowLanguage moves the mark and the label but does
    // not change the game's language.
    if (current != languageIdx) ShowLanguage(current);
}

void UIPopup_Setting::RefreshSkipTutorial() {
    // Shown while some guide of the tutorial is still to come.
    const GuideManager* guides = GuideManager::Find();
    bool pending = false;
    // Relies on the guide ids running without gaps from 1 to GuideId::Manager; a guide added after
    // that one needs a new upper bound. One unfinished guide is enough to show the button, and
    // without a guide manager it stays hidden.
    for (int id = 1; guides && id <= static_cast<int>(GuideId::Manager); ++id)
        pending = pending || !guides->IsCompletedGuide(static_cast<GuideId>(id));
    SetActive("Content/Body/BtnSkipTutorial", pending);
}

void UIPopup_Setting::OnClose(bool isShutdown, const UserData& data) {
    // Folds the list away so that the next opening starts with it closed.
    if (isLanguageShow) SetLanguageShow(false);
    if (GuideManager* guides = GuideManager::Find()) guides->StepAside(false);
    UIPopupBase::OnClose(isShutdown, data);
}

void UIPopup_Setting::OnMusicClick() {
    SettingSaveDate* s = Settings();
    if (!s) return;
    // The new state goes to the switch, the record and the audio manager in turn. ApplyVolumes
    // comes last because it reads the record to decide between silence and the stored volume.
    const bool on = !s->GetMusicState();
    RefreshSwitch(kMusicBtn, on);
    s->SetMusicState(on);
    if (AudioManager* audio = AudioManager::GetInstance()) audio->SetMusicSetting(on);
    UiPrefs::ApplyVolumes();
}

void UIPopup_Setting::OnSoundClick() {
    // Sound follows the same steps as music. With no record to hold the choice the click is
    // ignored and the switch keeps its look.
    SettingSaveDate* s = Settings();
    if (!s) return;
    const bool on = !s->GetSoundState();
    RefreshSwitch(kSoundBtn, on);
    s->SetSoundState(on);
    if (AudioManager* audio = AudioManager::GetInstance()) audio->SetSoundSetting(on);
    UiPrefs::ApplyVolumes();
}

void UIPopup_Setting::OnLanguageClick() { SetLanguageShow(!isLanguageShow); }

// Moves the selection mark and the label to row i, which must be 0 to 2 because kLanguages is
// indexed without a check. OnOpen clamps its value and OnLanguageChoose tests it first.
void UIPopup_Setting::ShowLanguage(int i) {
    if (SceneObject* rows = FindObject(kLanguagesRoot)) {
        if (SceneObject* old = rows->Child(static_cast<size_t>(languageIdx)))
            if (SceneObject* sel = old->Find("Select")) sel->SetActive(false);
        if (SceneObject* row = rows->Child(static_cast<size_t>(i)))
            if (SceneObject* sel = row->Find("Select")) sel->SetActive(true);
    }
    SetText("Content/Body/Language/BtnLanguage/TxtCurLanguage", kLanguages[static_cast<size_t>(i)]);
    // Updated last, since the lines above still need the old index to find the row whose mark is
    // removed.
    languageIdx = i;
}

void UIPopup_Setting::OnLanguageChoose(int i) {
    // Choosing the current language does nothing and leaves the list open.
    if (i == languageIdx || i < 0 || i > 2) return;
    ShowLanguage(i);
    SetLanguageShow(false);
    // Turns the row back into a language type, so row 2 gives type 3. The popup's own index is
    // already updated by the time the language changes.
    TextManager::instance().ChangeCurLanguageType(static_cast<LanguageType>(i + 1));
}

} // namespace terminus
