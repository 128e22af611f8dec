#include "core/Global.h"

#include "core/PlayerPrefs.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/storage/KvStore.h"

namespace terminus {

Global::Global() {
#ifdef TERMINUS_DEBUG_BUILD
    IsDebug = true;
#endif
    Version = TERMINUS_VERSION;
}

Global& Global::Get() { return Context::Current().Get<Global>(); }

void Global::SetIsSaveDate(bool isSaveDate) {
    IsSaveDate = isSaveDate;
    PlayerPrefs::Get().SetInt("IsSaveDate", isSaveDate ? 1 : 0);
}

void Global::InitIsSaveDate() { IsSaveDate = PlayerPrefs::Get().GetInt("IsSaveDate", 1) == 1; }

PlayerPrefs& PlayerPrefs::Get() { return Context::Current().Get<PlayerPrefs>(); }

int64_t PlayerPrefs::GetInt(const std::string& key, int64_t defaultValue) {
    if (_store && _store->IsOpen()) return _store->GetPref(key, defaultValue);
    auto it = _memory.find(key);
    return it == _memory.end() ? defaultValue : it->second;
}

void PlayerPrefs::SetInt(const std::string& key, int64_t value) {
    if (_store && _store->IsOpen()) {
        if (_store->SetPref(key, value)) return;
        log::Error("Preference '" + key + "' could not be stored: " + _store->LastError());
    }
    _memory[key] = value;
}

bool PlayerPrefs::HasKey(const std::string& key) {
    if (_store && _store->IsOpen()) return _store->HasPref(key);
    return _memory.count(key) != 0;
}

} // namespace terminus
