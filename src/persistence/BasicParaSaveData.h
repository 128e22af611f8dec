/*
 * Holds a flat set of player parameters as one save record. Changes made through the setters pass
 * through Assign, which decides whether the record is marked, while InitSaveData and FromJson
 * write the fields directly and do not mark it themselves.
 */
#pragma once
// Basic parameters: created, stored and loaded, not otherwise used by the game. Every setter marks
// the record only when the value changes.
#include <vector>

#include "persistence/SaveData.h"

namespace terminus {

class BasicParaSaveData : public SaveData {
public:
    static constexpr const char* kTypeName = "BasicParaSaveData";
    const char* TypeName() const override { return kTypeName; }

    int GuideStepId() const { return _guideStepId; }
    // Refers to the record's own list, so a later set, reset or load changes what the holder sees.
    const std::vector<int>& CompleteGuideIds() const { return _completeGuideIds; }
    int DoubleEarnAdCount() const { return _doubleEarnAdCount; }
    int RecruitAdWatchCount() const { return _recruitAdWatchCount; }
    int Today() const { return _today; }
    bool SoundSwitch() const { return _soundSwitch; }
    bool MusicSwitch() const { return _musicSwitch; }
    int TotalAdCount() const { return _totalAdCount; }

    void SetGuideStepId(int v) { Assign(_guideStepId, v); }
    void SetCompleteGuideIds(std::vector<int> v) { Assign(_completeGuideIds, std::move(v)); }
    void SetDoubleEarnAdCount(int v) { Assign(_doubleEarnAdCount, v); }
    void SetRecruitAdWatchCount(int v) { Assign(_recruitAdWatchCount, v); }
    void SetToday(int v) { Assign(_today, v); }
    void SetSoundSwitch(bool v) { Assign(_soundSwitch, v); }
    void SetMusicSwitch(bool v) { Assign(_musicSwitch, v); }
    void SetTotalAdCount(int v) { Assign(_totalAdCount, v); }

    void InitSaveData() override;
    // Nothing has to be completed after a load, as no field depends on another.
    void LoadDone() override {}

    json::Value ToJson() const override;
    bool FromJson(const json::Value& o) override;

private:
    // Both parameters deduce T, so a value must have exactly the field's type. Equal values return
    // early, before the record is marked.
    template <class T> void Assign(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        SetDataChange();
    }

    // InitSaveData assigns these same defaults again.
    int _guideStepId = 1;
    std::vector<int> _completeGuideIds;
    int _doubleEarnAdCount = 0;
    int _recruitAdWatchCount = 0;
    int _today = -1;
    bool _soundSwitch = true;
    bool _musicSwitch = true;
    int _totalAdCount = 0;
};

} // namespace terminus
