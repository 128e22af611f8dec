/*
 * Keeps the recruited managers in a map by id and changes them through operations that look up the
 * id, alter the entry and mark the record. The setters store states and timers as given; the range
 * checks are in Validate, which repairs what a stored text brought in. After loading, LoadDone
 * hands control to the hook registered in SaveHooks.
 */
#include "persistence/ManagerSaveData.h"

#include <cmath>

#include "persistence/SaveHooks.h"
#include "persistence/SaveJson.h"
#include "platform/log/Log.h"

namespace terminus {

json::Value ManagerData::ToJson() const {
    json::Value o = json::Value::object();
    o["Id"] = Id;
    o["Level"] = Level;
    o["State"] = State;
    o["Timer"] = savejson::FloatValue(Timer);
    return o;
}

// Stops at the first field that fails, with the earlier ones already overwritten, so the object
// should be dropped on false.
bool ManagerData::FromJson(const json::Value& o) {
    if (!o.is_object()) return false;
    using savejson::Read;
    return Read(o, "Id", Id) && Read(o, "Level", Level) && Read(o, "State", State) && Read(o, "Timer", Timer);
}

// The pointer survives the adding of other managers, but not InitSaveData or FromJson, which clear
// or replace the map. A change made through it does not mark the record.
ManagerData* ManagerSaveData::GetManagerData(int id) {
    auto it = ManagerDataDic.find(id);
    return it == ManagerDataDic.end() ? nullptr : &it->second;
}

const ManagerData* ManagerSaveData::GetManagerData(int id) const {
    auto it = ManagerDataDic.find(id);
    return it == ManagerDataDic.end() ? nullptr : &it->second;
}

void ManagerSaveData::AddNewManager(int id) {
    // Without this check a repeated recruitment would reset the manager to level 1.
    if (ManagerDataDic.count(id)) return;
    ManagerDataDic[id] = ManagerData{id, 1, kManagerStateIdle, 0};
    SetDataChange();
}

void ManagerSaveData::UpgradeManager(int id) {
    ManagerData* m = GetManagerData(id);
    if (!m) return;
    ++m->Level;
    SetDataChange();
}

void ManagerSaveData::SetManagerState(int id, int state, bool isClearTime) {
    ManagerData* m = GetManagerData(id);
    if (!m) return;
    m->State = state;
    // With isClearTime false the timer carries over into the new state.
    if (isClearTime) m->Timer = 0;
    SetDataChange();
}

void ManagerSaveData::SetManagerTimer(int id, float time) {
    ManagerData* m = GetManagerData(id);
    if (!m) return;
    m->Timer = time;
    SetDataChange();
}

void ManagerSaveData::SetFreeRecruitTimeStamp(int64_t timeStamp) {
    FreeRecruitTimeStamp = timeStamp;
    SetDataChange();
}

void ManagerSaveData::LoadDone() {
    // An unset hook is skipped, so the record also loads where nobody listens.
    if (auto& hook = SaveHooks::Get().OnManagerLoaded) hook();
}

void ManagerSaveData::InitSaveData() {
    ManagerDataDic.clear();
    FreeRecruitTimeStamp = 0;
}

json::Value ManagerSaveData::ToJson() const {
    json::Value managers = json::Value::object();
    // JSON object keys are text, so the id is written as a string and turned back by ParseKey in
    // FromJson.
    for (const auto& [id, m] : ManagerDataDic) managers[std::to_string(id)] = m.ToJson();
    json::Value o = json::Value::object();
    o["ManagerDataDic"] = std::move(managers);
    o["FreeRecruitTimeStamp"] = FreeRecruitTimeStamp;
    return o;
}

bool ManagerSaveData::FromJson(const json::Value& o) {
    if (const json::Value* managers = savejson::Member(o, "ManagerDataDic")) {
        if (!managers->is_object()) return false;
        // One bad key or manager rejects the read and leaves the current map in place.
        std::map<int, ManagerData> result;
        for (auto it = managers->begin(); it != managers->end(); ++it) {
            int id = 0;
            ManagerData m;
            if (!savejson::ParseKey(it.key(), id) || !m.FromJson(it.value())) return false;
            result[id] = m;
        }
        ManagerDataDic = std::move(result);
    }
    return savejson::Read(o, "FreeRecruitTimeStamp", FreeRecruitTimeStamp);
}

bool ManagerSaveData::Validate() {
    bool changed = false;
    for (auto& [id, m] : ManagerDataDic) {
        // Lookups go by the map key, so the key wins over the id stored inside the entry.
        if (m.Id != id) {
            NoteRepair("manager under key " + std::to_string(id) + " had id " + std::to_string(m.Id) + "; id set to the key");
            m.Id = id;
            changed = true;
        }
        // A state of 7, for example, becomes Idle. The timer is cleared with it, as it counted for
        // a state that no longer applies.
        if (m.State < 0 || m.State > kManagerStateMax) {
            NoteRepair("state " + std::to_string(m.State) + " of manager " + std::to_string(id) + " is unknown; set to Idle");
            m.State = kManagerStateIdle;
            m.Timer = 0;
            changed = true;
        }
        // Catches infinities as well as NaN.
        if (!std::isfinite(m.Timer)) {
            NoteRepair("timer of manager " + std::to_string(id) + " was not a number; set to 0");
            m.Timer = 0;
            changed = true;
        }
    }
    return changed;
}

} // namespace terminus
