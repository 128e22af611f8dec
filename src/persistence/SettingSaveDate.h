#pragma once
// Player settings: sound, music and the chosen UI language.
#include "persistence/SaveData.h"

namespace terminus {

class SettingSaveDate : public SaveData {
public:
    static constexpr const char* kTypeName = "SettingSaveDate";
    const char* TypeName() const override { return kTypeName; }

    bool IsSoundOn = true;
    bool IsMusicOn = true;
    int CurLanguageType = 0; // LanguageType: 0 Null (none chosen yet), 1 English, 2 ChineseSimplified, 3 ChineseTraditional

    bool GetSoundState() const { return IsSoundOn; }
    bool GetMusicState() const { return IsMusicOn; }
    void SetSoundState(bool isOn);
    void SetMusicState(bool isOn);
    void SetLanguageType(int languageType);

    void InitSaveData() override;
    // Hands the stored language to the text manager (SaveHooks::InitLanguageType).
    void LoadDone() override;

    json::Value ToJson() const override;
    bool FromJson(const json::Value& o) override;
    bool Validate() override;
};

} // namespace terminus
