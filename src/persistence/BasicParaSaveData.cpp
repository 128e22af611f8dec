/*
 * Resets the record of basic parameters to its starting values and converts it to and from JSON,
 * using the same key names in both directions.
 */
#include "persistence/BasicParaSaveData.h"

#include "persistence/SaveJson.h"

namespace terminus {

// These values repeat the member initialisers in the class; change both together.
void BasicParaSaveData::InitSaveData() {
    _guideStepId = 1;
    _completeGuideIds.clear();
    _doubleEarnAdCount = 0;
    _recruitAdWatchCount = 0;
    _today = -1;
    _soundSwitch = true;
    _musicSwitch = true;
    _totalAdCount = 0;
}

json::Value BasicParaSaveData::ToJson() const {
    json::Value o = json::Value::object();
    o["GuideStepId"] = _guideStepId;
    o["CompleteGuideIds"] = _completeGuideIds;
    o["DoubleEarnAdCount"] = _doubleEarnAdCount;
    o["RecruitAdWatchCount"] = _recruitAdWatchCount;
    o["Today"] = _today;
    o["SoundSwitch"] = _soundSwitch;
    o["MusicSwitch"] = _musicSwitch;
    o["TotalAdCount"] = _totalAdCount;
    return o;
}

// The chain stops at the first value that fails to read, so after false the fields before it
// already hold the loaded values.
bool BasicParaSaveData::FromJson(const json::Value& o) {
    using savejson::Read;
    return Read(o, "GuideStepId", _guideStepId) && savejson::ReadList(o, "CompleteGuideIds", _completeGuideIds) &&
        Read(o, "DoubleEarnAdCount", _doubleEarnAdCount) && Read(o, "RecruitAdWatchCount", _recruitAdWatchCount) &&
        Read(o, "Today", _today) && Read(o, "SoundSwitch", _soundSwitch) && Read(o, "MusicSwitch", _musicSwitch) &&
        Read(o, "TotalAdCount", _totalAdCount);
}

} // namespace terminus
