/*
 * Turns a goods line's level into a price, a step cost and a bonus, read from its config row. The
 * constructor loads both lists, and SetItemLevel recomputes before it reports to the tasks; the
 * level is not saved here.
 */
#include "economy/GoodsDataItem.h"

#include <algorithm>

#include "config/ConfigTables.h"
#include "core/Global.h"
#include "economy/FacilityCommon.h"
#include "tasks/TaskUtils.h"

namespace terminus {

GoodsDataItem::GoodsDataItem(int roomId, int goodsId, int level) : _goodsId(goodsId), _roomId(roomId), _level(level) {
    if (const GoodsItemConfig* row = GoodsConfig::GoodsItemConfigsDic().Find(goodsId)) {
        upgradeInfo = row->GetUpgradeInfo();
        priceInfo = row->GetPriceInfo();
    }
    CalculateUpgradeInfo();
    CalculatePrice();
}

void GoodsDataItem::CalculateUpgradeInfo() {
    _upgradeRewardInfo = {EnumCurrency::Default, 0};
    // Row _level describes the step out of that level, so level 0 reads row 0. Past the last row
    // there is no bonus.
    if (_level >= 0 && _level < static_cast<int>(upgradeInfo.size())) {
        const std::vector<int>& row = upgradeInfo[static_cast<size_t>(_level)];
        _upgradeCost = static_cast<float>(facility::At(row, 1));
        _upgradeRewardInfo = {static_cast<EnumCurrency>(facility::At(row, 2)), facility::At(row, 3)};
    }
}

void GoodsDataItem::CalculatePrice() {
    const int level = std::min(_level, kMaxLevel);
    // Levels 0 and 1 share priceInfo[0], level 2 takes [1], and 3 or more takes [2].
    _price = level < 2 ? facility::At(priceInfo, 0) : facility::At(priceInfo, static_cast<size_t>(level - 1));
}

void GoodsDataItem::SetItemLevel(int level) {
    _level = level;
    CalculateUpgradeInfo();
    CalculatePrice();
    TaskUtils::UpdateTask(EnumTask::UpgradeGoods, 0, -1);
    if (level == 1) TaskUtils::UpdateTask(EnumTask::UnlockGoods, 0, -1);
}

float GoodsDataItem::GetPriceWithAdd() const { return _price * (Global::Get().IncomeAdd + 1); }

} // namespace terminus
