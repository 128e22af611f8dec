#pragma once
// A save store that refuses every write, as a full disk or a read-only file does.
#include <string>

#include "persistence/SaveManager.h"

namespace terminus::testing {

class RefusingSaveHelper : public ISaveHelper {
public:
    void Load(SaveManager& m, const SaveRecordType& t) override { _inner.Load(m, t); }
    bool Save(SaveData&) override { return false; }
    void ClearSave(SaveData&) override {}
    std::string LastError() const override { return "database or disk is full"; }

private:
    DefaultSaveHelper _inner;
};

} // namespace terminus::testing
