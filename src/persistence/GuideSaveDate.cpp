/*
 * Keeps tutorial progress as a resume step and a list of finished guide ids; the setters mark the
 * record when they change it.
 */
#include "persistence/GuideSaveDate.h"

#include <algorithm>

#include "persistence/SaveJson.h"

namespace terminus {

void GuideSaveDate::SetGuideStepId(int id) {
    CurGuideStepId = id;
    SetDataChange();
}

bool GuideSaveDate::IsCompletedGuide(int guideId) const {
    return std::find(GuideCompleted.begin(), GuideCompleted.end(), guideId) != GuideCompleted.end();
}

void GuideSaveDate::CompletedGuide(int guideId) {
    // Keeps the list free of duplicates, so repeating a completion neither adds an entry nor marks
    // the record.
    if (IsCompletedGuide(guideId)) return;
    GuideCompleted.push_back(guideId);
    SetDataChange();
}

void GuideSaveDate::InitSaveData() {
    // A new game begins at step 1, not at the member's default of 0.
    CurGuideStepId = 1;
    GuideCompleted.clear();
}

json::Value GuideSaveDate::ToJson() const {
    json::Value o = json::Value::object();
    o["CurGuideStepId"] = CurGuideStepId;
    o["GuideCompleted"] = GuideCompleted;
    return o;
}

bool GuideSaveDate::FromJson(const json::Value& o) {
    return savejson::Read(o, "CurGuideStepId", CurGuideStepId) && savejson::ReadList(o, "GuideCompleted", GuideCompleted);
}

} // namespace terminus
