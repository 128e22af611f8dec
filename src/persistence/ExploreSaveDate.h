#pragma once
// Exploration: the rewards waiting in each of the three kinds, the running kind and its deadline.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/Enums.h"
#include "persistence/SaveData.h"

namespace terminus {

// A reward: (currency, amount). Stored as {"Item1": currency id, "Item2": amount}.
using ExploreReward = std::pair<EnumCurrency, int>;
using ExploreRewardList = std::vector<ExploreReward>;

class ExploreSaveDate : public SaveData {
public:
    static constexpr const char* kTypeName = "ExploreSaveDate";
    static constexpr int kKindCount = 3;
    const char* TypeName() const override { return kTypeName; }

    // One entry per kind: the rewards, or nullopt once collected (drawn again on next access). The
    // whole array is nullopt only when a stored text lacks it (LoadDone draws it then).
    std::optional<std::array<std::optional<ExploreRewardList>, kKindCount>> ExploreRewardsArr;
    int ExploreIdx = -1; // running kind, -1 when none runs
    int64_t ExploreDeadline = 0; // local ticks

    // The rewards of kind idx, drawn (and marked) when the entry is empty. Empty for an idx out of range.
    const ExploreRewardList& GetExploreRewards(int idx);
    // The pair with the largest amount (the earlier on a tie); (Default, 0) when there is none.
    ExploreReward GetBigReward(int idx);
    // Starts kind idx (deadline = now + its minutes); false with an error for an idx out of range.
    bool StartExplore(int idx);
    // Deadline 20 minutes earlier; marks.
    void SpeedUp();
    bool IsExploreCompleted() const;
    // Clears the running kind's rewards, nothing runs; marks.
    void CompleteExplore();

    // A random split of the kind's research points over the three research currencies.
    static ExploreRewardList GetNewExploreRewards(int idx);
    // The split of `total` points at the cut points c1, c2 (0 to total): parts in ascending cut order
    // go to LandResearch, MaritimeResearch, AirfreightResearch; empty parts are left out.
    static ExploreRewardList SplitResearchPoints(int total, int c1, int c2);

    void InitSaveData() override;
    void LoadDone() override;

    json::Value ToJson() const override;
    bool FromJson(const json::Value& o) override;
    bool Validate() override;
};

} // namespace terminus
