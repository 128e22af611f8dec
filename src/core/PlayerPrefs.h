#pragma once
// The engine's small integer preference store: the prefs table of the save file when one is open,
// else kept in memory for the run.
#include <cstdint>
#include <map>
#include <string>

namespace terminus {

class KvStore;

class PlayerPrefs {
public:
    static PlayerPrefs& Get();
    // Uses this store from now on (null: memory only).
    void Attach(KvStore* store) { _store = store; }
    int64_t GetInt(const std::string& key, int64_t defaultValue);
    void SetInt(const std::string& key, int64_t value);
    bool HasKey(const std::string& key);

private:
    KvStore* _store = nullptr;
    std::map<std::string, int64_t> _memory;
};

} // namespace terminus
