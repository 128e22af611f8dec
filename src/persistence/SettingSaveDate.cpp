/*
 * Holds the player's sound, music and language choices as one saved record. The setters change a
 * field and mark the record, which is what gets it written later; LoadDone passes the language on
 * once the record is read. The language range is kept at two entrances: SetLanguageType refuses a
 * bad value, Validate repairs a stored one.
 */
#include "persistence/SettingSaveDate.h"

#include "persistence/SaveHooks.h"
#include "persistence/SaveJson.h"
#include "platform/log/Log.h"

namespace terminus {

void SettingSaveDate::SetSoundState(bool isOn) {
    IsSoundOn = isOn;
    SetDataChange();
}

void SettingSaveDate::SetMusicState(bool isOn) {
    IsMusicOn = isOn;
    SetDataChange();
}

void SettingSaveDate::SetLanguageType(int languageType) {
    if (languageType < 0 || languageType > 3) {
        log::Error("Unknown language type " + std::to_string(languageType) + "; not stored");
        return;
    }
    CurLanguageType = languageType;
    SetDataChange();
}

void SettingSaveDate::InitSaveData() {
    IsSoundOn = true;
    IsMusicOn = true;
    CurLanguageType = 0;
}

void SettingSaveDate::LoadDone() {
    // The hook may be unset; the language then stays in the record only.
    if (auto& hook = SaveHooks::Get().InitLanguageType) hook(CurLanguageType);
}

json::Value SettingSaveDate::ToJson() const {
    json::Value o = json::Value::object();
    o["IsSoundOn"] = IsSoundOn;
    o["IsMusicOn"] = IsMusicOn;
    o["CurLanguageType"] = CurLanguageType;
    return o;
}

bool SettingSaveDate::FromJson(const json::Value& o) {
    return savejson::Read(o, "IsSoundOn", IsSoundOn) && savejson::Read(o, "IsMusicOn", IsMusicOn) &&
        savejson::Read(o, "CurLanguageType", CurLanguageType);
}

bool SettingSaveDate::Validate() {
    // The same range as in SetLanguageType, so a new language must widen both. A stored 7 becomes
    // 0.
    if (CurLanguageType >= 0 && CurLanguageType <= 3) return false;
    NoteRepair("language type " + std::to_string(CurLanguageType) + " is unknown; reset to none");
    CurLanguageType = 0;
    return true;
}

} // namespace terminus
