#pragma once
// The engine's small integer preference store: the prefs table of the save file when one is open,
// else kept in memory for the run.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace terminus {

class KvStore;

class PlayerPrefs {
public:
    static PlayerPrefs& Get();
    // Uses this store from now on (null: memory only).
    void Attach(KvStore* store) { _store = store; }
    // Keys are looked up as they are given: reading a preference builds no key string.
    int64_t GetInt(std::string_view key, int64_t defaultValue);
    void SetInt(std::string_view key, int64_t value);
    bool HasKey(std::string_view key);

private:
    KvStore* _store = nullptr;
    std::map<std::string, int64_t, std::less<>> _memory;
};

} // namespace terminus
