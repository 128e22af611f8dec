/*
 * Ties the save manager to the application's life: frames drive its update, a pause or quit saves,
 * and a return from a pause reopens the game. It also connects the language setting with the text
 * system through hooks.
 */
#include "persistence/SaveComponent.h"

#include "config/TextManager.h"
#include "core/MyGameEntry.h"
#include "persistence/SaveHooks.h"
#include "persistence/SettingSaveDate.h"
#include "platform/context/Context.h"
#include "platform/time/Time.h"

namespace terminus {

SaveComponent& SaveComponent::Get() { return Context::Current().Get<SaveComponent>(); }

SaveComponent::SaveComponent() {
    m_SaveManger.SetSaveHelper(std::make_unique<DefaultSaveHelper>());
    m_SaveManger.SetAutoSave(isAutoSave);
}

void SaveComponent::InstallLanguageHooks() {
    SaveHooks& hooks = SaveHooks::Get();
    // A hook set earlier is kept, whereas StoreLanguage below is always replaced.
    if (!hooks.InitLanguageType)
        hooks.InitLanguageType = [](int languageType) {
            TextManager::instance().InitLanguageType(static_cast<LanguageType>(languageType));
        };
    TextHooks::Get().StoreLanguage = [](int languageType) {
        // Looked up on every call, so a missing component or settings record yields false.
        SaveComponent* save = Context::Current().Find<SaveComponent>();
        SettingSaveDate* settings = save ? save->FindSaveData<SettingSaveDate>() : nullptr;
        if (!settings) return false;
        settings->SetLanguageType(languageType);
        return true;
    };
}

void SaveComponent::Update() {
    const FrameClock& clock = MyGameEntry::Time();
    m_SaveManger.Update(clock.UnscaledTime(), clock.Time());
}

void SaveComponent::OnApplicationPause(bool pauseStatus) {
    if (pauseStatus) {
        _isBacked = true;
        m_SaveManger.SaveWhenClose();
    } else if (_isBacked) {
        // Reopens only after a recorded pause, so a stray resume does nothing.
        _isBacked = false;
        m_SaveManger.ReOpenGame();
    }
}

void SaveComponent::OnApplicationQuit() {
    // A second quit call must not save and shut down again.
    if (_hasQuit) return;
    _hasQuit = true;
    m_SaveManger.SaveWhenClose();
    if (!m_SaveManger.Shutdown())
        _finalSaveFailure = m_SaveManger.SaveFailure().empty() ? "a record could not be written" : m_SaveManger.SaveFailure();
}

} // namespace terminus
