#pragma once
// Base of every save record: one object per record class, stored as one JSON text under the class name.
// Records change through their own operations, which call SetDataChange(); the store writes a changed
// record one second after its last change, and never later than one real second or ten game seconds
// after its first unsaved change, so a record that keeps changing is still written at any speed.
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/JsonFwd.h"

namespace terminus {

class SaveManager;

class SaveData {
public:
    virtual ~SaveData() = default;

    // The class name, which is also the record's key in the save store.
    virtual const char* TypeName() const = 0;
    // Gives a fresh record its defaults.
    virtual void InitSaveData() = 0;
    // After InitSaveData: why the content the defaults come from cannot be used (the start stops and
    // the fresh record is not written). Empty while all is well.
    virtual std::string StartFault() const { return {}; }
    // Called once after the record is registered (earlier records in the load order are available).
    virtual void LoadDone() = 0;
    // The application goes to the background.
    virtual void SaveWhenClose() {}
    // The application returns from the background.
    virtual void ReOpenGame() {}
    // The store shuts down: stop anything that runs on its own (timers).
    virtual void OnShutdown() {}

    // The persisted members in their text form.
    virtual json::Value ToJson() const = 0;
    // Appends the stored text: json::Dump(ToJson()), which a record that is written often prints
    // directly (no tree) with the same bytes.
    virtual void WriteText(std::string& out) const;
    // Reads the persisted members of a stored text; members absent from it keep the constructor's
    // defaults. False when a member has the wrong type (the record is then invalid).
    virtual bool FromJson(const json::Value& o) = 0;
    // Repairs stored values out of range, noting each (NoteRepair); true when something changed.
    virtual bool Validate() { return false; }
    // What Validate repaired, one text each, taken once: the store says them in one warning per record.
    std::vector<std::string> TakeRepairs() { return std::exchange(_repairs, {}); }

    // Marks the record changed: written one second (unscaled) after the last change, capped at one
    // real second and kGameSecondsCap game seconds after the first unsaved change. While the store is
    // still loading the change is remembered and marked once loading ends.
    void SetDataChange();
    static constexpr double kGameSecondsCap = 10.0;
    void SetDataChangedFalse();
    bool IsDataChanged() const { return _isDataChanged; }
    double NextAutoSaveTime() const { return _nextAutoSaveTime; }
    // Game time by which the record is written whatever the real time (the cap at high speeds).
    double GameSaveDeadline() const { return _gameSaveDeadline; }
    // A write that must still happen although the record is not marked: a change made while loading,
    // a write that failed during loading, or values repaired at load. Marked changed once loading ends.
    bool HasPendingWrite() const { return _pendingWrite; }

    // The store that holds this record (null before registration and after shutdown).
    SaveManager* Manager() const { return _manager; }

protected:
    // Validate notes each value it repairs ("LoginCount was negative; set to 0").
    void NoteRepair(std::string what) { _repairs.push_back(std::move(what)); }

private:
    std::vector<std::string> _repairs;
    friend class SaveManager;
    friend class DefaultSaveHelper;
    SaveManager* _manager = nullptr;
    bool _isDataChanged = false;
    bool _pendingWrite = false;
    double _nextAutoSaveTime = std::numeric_limits<double>::max();
    double _firstChangeTime = 0; // unscaled time of the first unsaved change
    double _gameSaveDeadline = std::numeric_limits<double>::max();
};

} // namespace terminus
