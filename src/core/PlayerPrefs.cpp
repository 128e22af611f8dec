/*
 * Reads and writes integer preferences through the attached store while it is open, and through an
 * in-memory map otherwise. The choice is made anew on each call.
 */
#include "core/PlayerPrefs.h"

#include <fmt/format.h>

#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/storage/KvStore.h"

namespace terminus {

PlayerPrefs& PlayerPrefs::Get() { return Context::Current().Get<PlayerPrefs>(); }

int64_t PlayerPrefs::GetInt(std::string_view key, int64_t defaultValue) {
    if (_store && _store->IsOpen()) return _store->GetPref(key, defaultValue);
    auto it = _memory.find(key);
    return it == _memory.end() ? defaultValue : it->second;
}

void PlayerPrefs::SetInt(std::string_view key, int64_t value) {
    if (_store && _store->IsOpen()) {
        // A successful write ends here, so the map gets a value only without an open store or
        // after a failed write.
        if (_store->SetPref(key, value)) return;
        log::Error(fmt::format("Preference '{0}' could not be stored: {1}", key, _store->LastError()));
    }
    // Finding first means a key string is built only for a new key.
    auto it = _memory.find(key);
    if (it == _memory.end()) _memory.emplace(std::string(key), value);
    else it->second = value;
}

bool PlayerPrefs::HasKey(std::string_view key) {
    if (_store && _store->IsOpen()) return _store->HasPref(key);
    return _memory.find(key) != _memory.end();
}

} // namespace terminus
