#pragma once
// The save service (MyGameEntry's Save): what game code uses to reach the save records, plus the
// application hooks (background, return, quit) and the per-frame update the frame loop calls.
#include <memory>

#include <string>

#include "persistence/SaveManager.h"

namespace terminus {

class SaveComponent {
public:
    // The current context's save service.
    static SaveComponent& Get();

    SaveComponent();

    // The loaded record of class T; throws std::runtime_error "Save Data Type '{0}' is not exist."
    // when it is not loaded (yet).
    template <class T> T& GetSaveData() const { return m_SaveManger.GetData<T>(); }
    // The loaded record of class T, or nullptr.
    template <class T> T* FindSaveData() const { return m_SaveManger.FindData<T>(); }

    void LoadSave() { m_SaveManger.LoadSave(); }
    bool IsLoaded() const { return m_SaveManger.IsLoaded(); }
    bool IsLoading() const { return m_SaveManger.IsLoading(); }
    int SaveDataCount() const { return m_SaveManger.SaveDataCount(); }
    // Why loading cannot go on (a damaged starting wallet); empty while all is well.
    const std::string& StartFault() const { return m_SaveManger.StartFault(); }
    // Deletes every loaded record's key from the save store (the records in memory stay).
    void ClearSave() { m_SaveManger.ClearSave(); }

    // Per frame: loads one record while loading, then writes what is due (unscaled time of the frame clock).
    void Update();

    // true: going to the background (every record's SaveWhenClose, changed records written at once);
    // false: returning (every record's ReOpenGame), only after a preceding pause.
    void OnApplicationPause(bool pauseStatus);
    // Quitting (window closed, headless run finished): SaveWhenClose then Shutdown; later calls do nothing.
    void OnApplicationQuit();
    // Writes every changed record and releases them; safe to call again.
    void Shutdown() { m_SaveManger.Shutdown(); }

    // Replaces the record writer (tests, tools).
    void SetSaveHelper(std::unique_ptr<ISaveHelper> helper) { m_SaveManger.SetSaveHelper(std::move(helper)); }
    SaveManager& Manager() { return m_SaveManger; }
    bool IsBacked() const { return _isBacked; }

    bool isAutoSave = true;
    // Why the final save at quit left records unwritten (empty when everything was stored).
    const std::string& FinalSaveFailure() const { return _finalSaveFailure; }

    // Connects the settings record and the text manager: the stored language is handed over when the
    // record loads, and the text manager's choice is stored back. Installed by the composition root.
    static void InstallLanguageHooks();

private:
    SaveManager m_SaveManger;
    bool _isBacked = false;
    bool _hasQuit = false;
    std::string _finalSaveFailure;
};

} // namespace terminus
