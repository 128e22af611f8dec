#include "persistence/SaveData.h"

#include <algorithm>

#include "core/MyGameEntry.h"
#include "persistence/SaveManager.h"
#include "platform/json/Json.h"
#include "platform/time/Time.h"

namespace terminus {

void SaveData::SetDataChange() {
    if (_manager && _manager->IsLoaded()) {
        const FrameClock& clock = MyGameEntry::Time();
        const double now = clock.UnscaledTime();
        if (!_isDataChanged) {
            _firstChangeTime = now;
            _gameSaveDeadline = clock.Time() + kGameSecondsCap;
        }
        _nextAutoSaveTime = std::min(now + 1.0, _firstChangeTime + 1.0);
        _isDataChanged = true;
    } else {
        // A change made while the store loads (a new-day reset, a default language) is kept and
        // marked once loading ends.
        _pendingWrite = true;
    }
}

void SaveData::WriteText(std::string& out) const { json::AppendTo(out, ToJson()); }

void SaveData::SetDataChangedFalse() {
    _nextAutoSaveTime = std::numeric_limits<double>::max();
    _gameSaveDeadline = std::numeric_limits<double>::max();
    _isDataChanged = false;
}

} // namespace terminus
