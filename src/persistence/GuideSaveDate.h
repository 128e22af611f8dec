#pragma once
// Tutorial progress: the step to resume at and the guides completed, in completion order.
#include <vector>

#include "persistence/SaveData.h"

namespace terminus {

class GuideSaveDate : public SaveData {
public:
    static constexpr const char* kTypeName = "GuideSaveDate";
    const char* TypeName() const override { return kTypeName; }

    int CurGuideStepId = 0;
    std::vector<int> GuideCompleted;

    int GetGuideStepId() const { return CurGuideStepId; }
    void SetGuideStepId(int id);
    bool IsCompletedGuide(int guideId) const;
    // Appends the id when absent and marks; nothing when present.
    void CompletedGuide(int guideId);

    void InitSaveData() override;
    void LoadDone() override {}

    json::Value ToJson() const override;
    bool FromJson(const json::Value& o) override;
};

} // namespace terminus
