/*
 * Draws, holds and stores exploration rewards, and runs one exploration at a time against a
 * deadline in local clock ticks. Starting a kind does not draw its rewards: they exist beforehand
 * and stay until CompleteExplore empties that entry, after which the next GetExploreRewards draws
 * a new set. A caller that pays them out therefore has to read them before CompleteExplore.
 * ExploreIdx decides whether anything runs; the deadline has a meaning only while it is not
 * negative.
 */
#include "persistence/ExploreSaveDate.h"

#include <algorithm>

#include "config/Constant.h"
#include "core/MyGameEntry.h"
#include "persistence/SaveJson.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/time/Time.h"

namespace terminus {

namespace {

constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;

bool ValidKind(int idx) { return idx >= 0 && idx < ExploreSaveDate::kKindCount; }

// The currency goes into the text as its enum number, so renumbering EnumCurrency would change the
// meaning of stored rewards.
json::Value RewardListValue(const ExploreRewardList& list) {
    json::Value a = json::Value::array();
    for (const auto& [currency, amount] : list) {
        json::Value pair = json::Value::object();
        pair["Item1"] = static_cast<int>(currency);
        pair["Item2"] = amount;
        a.push_back(std::move(pair));
    }
    return a;
}

// Collects into a local list first, so one malformed pair fails the read and leaves out as it was.
bool ReadRewardList(const json::Value& v, ExploreRewardList& out) {
    if (!v.is_array()) return false;
    ExploreRewardList result;
    for (const json::Value& e : v) {
        if (!e.is_object()) return false;
        int currency = 0, amount = 0;
        if (!savejson::Read(e, "Item1", currency) || !savejson::Read(e, "Item2", amount)) return false;
        result.emplace_back(static_cast<EnumCurrency>(currency), amount);
    }
    out = std::move(result);
    return true;
}

} // namespace

ExploreRewardList ExploreSaveDate::GetNewExploreRewards(int idx) {
    if (!ValidKind(idx)) return {};
    const IntRange range = Constant::Config::ExploreRewardRangeArr[static_cast<size_t>(idx)];
    Random& random = MyGameEntry::Rand();
    // The total is drawn first because it bounds both cuts. The + 1 on the upper bounds lets the
    // total reach Max and a cut reach the total.
    const int total = random.Range(range.Min, range.Max + 1);
    const int c1 = random.Range(0, total + 1);
    const int c2 = random.Range(0, total + 1);
    return SplitResearchPoints(total, c1, c2);
}

// With total 10 and cuts 7 and 3, the sorted cuts 3, 7, 10 give parts of 3, 4 and 3. The total is
// the last cut, so the parts add up to it as long as c1 and c2 lie within 0 to total. The three
// research currencies must keep consecutive enum values, as the part's index is added to
// LandResearch.
ExploreRewardList ExploreSaveDate::SplitResearchPoints(int total, int c1, int c2) {
    std::array<int, 3> cuts{c1, c2, total};
    std::sort(cuts.begin(), cuts.end());
    ExploreRewardList rewards;
    int previous = 0;
    for (size_t i = 0; i < cuts.size(); ++i) {
        // An empty part still uses up its index: total 10 with both cuts at 4 gives LandResearch 4
        // and AirfreightResearch 6, nothing for the middle one. A total of 0 gives an empty list.
        if (cuts[i] != previous)
            rewards.emplace_back(static_cast<EnumCurrency>(ToInt(EnumCurrency::LandResearch) + static_cast<int>(i)), cuts[i] - previous);
        previous = cuts[i];
    }
    return rewards;
}

// The reference points into ExploreRewardsArr, so it must not be used after CompleteExplore,
// InitSaveData or FromJson has reset or replaced the entry. The static empty list gives the error
// case something that outlives the call.
const ExploreRewardList& ExploreSaveDate::GetExploreRewards(int idx) {
    static const ExploreRewardList kNone;
    if (!ValidKind(idx)) {
        log::Error("GetExploreRewards: exploration kind " + std::to_string(idx) + " does not exist");
        return kNone;
    }
    if (!ExploreRewardsArr) ExploreRewardsArr.emplace();
    auto& entry = (*ExploreRewardsArr)[static_cast<size_t>(idx)];
    if (!entry) {
        entry = GetNewExploreRewards(idx);
        SetDataChange();
    }
    return *entry;
}

// Reads through GetExploreRewards, so asking for the biggest reward can itself draw the list and
// mark the record.
ExploreReward ExploreSaveDate::GetBigReward(int idx) {
    ExploreReward best{EnumCurrency::Default, 0};
    bool found = false;
    for (const ExploreReward& r : GetExploreRewards(idx)) {
        // The found flag lets the first pair win whatever its amount; the strict comparison then
        // keeps the earlier pair on a tie.
        if (!found || r.second > best.second) {
            best = r;
            found = true;
        }
    }
    return best;
}

bool ExploreSaveDate::StartExplore(int idx) {
    if (!ValidKind(idx)) {
        log::Error("StartExplore: exploration kind " + std::to_string(idx) + " does not exist");
        return false;
    }
    ExploreIdx = idx;
    // The 64-bit tick constant makes the product 64-bit; a kind of 10 minutes adds 600 seconds'
    // worth of ticks.
    ExploreDeadline = MyGameEntry::Wall().LocalNowTicks() + Constant::Config::ExploreTimeArr[static_cast<size_t>(idx)] * kTicksPerMinute;
    SetDataChange();
    return true;
}

void ExploreSaveDate::SpeedUp() {
    // The deadline may move into the past, which simply makes the next IsExploreCompleted true.
    // StartExplore sets it afresh, so nothing carries over to a later run.
    ExploreDeadline -= Constant::Config::EXPLORE_SPEED_UP_TIME * kTicksPerMinute;
    SetDataChange();
}

bool ExploreSaveDate::IsExploreCompleted() const {
    // Needed because the idle deadline of 0 would otherwise count as reached.
    if (ExploreIdx < 0) return false;
    return MyGameEntry::Wall().LocalNowTicks() >= ExploreDeadline;
}

void ExploreSaveDate::CompleteExplore() {
    // With nothing running the index is -1, which would turn into a huge array position after the
    // cast.
    if (ValidKind(ExploreIdx)) {
        if (!ExploreRewardsArr) ExploreRewardsArr.emplace();
        (*ExploreRewardsArr)[static_cast<size_t>(ExploreIdx)].reset();
    }
    ExploreIdx = -1;
    SetDataChange();
}

void ExploreSaveDate::InitSaveData() {
    ExploreRewardsArr.emplace();
    for (int i = 0; i < kKindCount; ++i) (*ExploreRewardsArr)[static_cast<size_t>(i)] = GetNewExploreRewards(i);
    ExploreIdx = -1;
    ExploreDeadline = 0;
}

void ExploreSaveDate::LoadDone() {
    // A stored array is kept even with empty entries, since GetExploreRewards fills those on
    // access.
    if (ExploreRewardsArr) return;
    ExploreRewardsArr.emplace();
    for (int i = 0; i < kKindCount; ++i) (*ExploreRewardsArr)[static_cast<size_t>(i)] = GetNewExploreRewards(i);
}

json::Value ExploreSaveDate::ToJson() const {
    json::Value o = json::Value::object();
    if (ExploreRewardsArr) {
        json::Value arr = json::Value::array();
        // A collected kind is written as null to hold its place, because the position in the array
        // is the kind.
        for (const auto& entry : *ExploreRewardsArr) arr.push_back(entry ? RewardListValue(*entry) : json::Value(nullptr));
        o["ExploreRewardsArr"] = std::move(arr);
    } else {
        o["ExploreRewardsArr"] = nullptr;
    }
    o["ExploreIdx"] = ExploreIdx;
    o["ExploreDeadline"] = ExploreDeadline;
    return o;
}

bool ExploreSaveDate::FromJson(const json::Value& o) {
    if (const json::Value* arr = savejson::Member(o, "ExploreRewardsArr")) {
        if (!arr->is_array()) return false;
        // Filled aside and moved in once every entry has parsed. A shorter stored array leaves the
        // remaining kinds empty.
        std::array<std::optional<ExploreRewardList>, kKindCount> result;
        size_t i = 0;
        for (const json::Value& e : *arr) {
            if (i >= result.size()) {
                log::Warning("Stored exploration rewards hold more than " + std::to_string(kKindCount) + " kinds; the rest is ignored");
                break;
            }
            if (!e.is_null()) {
                ExploreRewardList list;
                if (!ReadRewardList(e, list)) return false;
                result[i] = std::move(list);
            }
            // Also advances past a null, so later entries keep their kind.
            ++i;
        }
        ExploreRewardsArr = std::move(result);
    }
    return savejson::Read(o, "ExploreIdx", ExploreIdx) && savejson::Read(o, "ExploreDeadline", ExploreDeadline);
}

bool ExploreSaveDate::Validate() {
    // Valid values are -1 to 2; a stored 3 becomes -1 and the true result reports the repair.
    if (ExploreIdx >= -1 && ExploreIdx < kKindCount) return false;
    NoteRepair("running exploration kind " + std::to_string(ExploreIdx) + " does not exist; none runs");
    ExploreIdx = -1;
    return true;
}

} // namespace terminus
