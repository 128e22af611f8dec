/*
 * Builds icon paths from numeric ids and loads their sprites, draws random customer and taxi
 * models, and answers lookups on effect texts and form names. Icon getters pass a built path to
 * LoadSprite, which asks the current context's AssetDatabase. The two online values live in that
 * context's ConstantOnlineValues, so a setter changes what later reads there return. A taxi draw
 * goes from a percentage to a group, then to one of the group's names.
 */
#include "config/Constant.h"

#include "config/TextManager.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"

namespace terminus {

namespace {

std::string WithId(std::string_view prefix, int id) { return std::string(prefix) + std::to_string(id); }

// A failed load is not fatal: the path and the reported reason go to the log and the null pointer
// goes back through the icon getter, whose caller must test it.
std::shared_ptr<const Asset> LoadSprite(const std::string& path) {
    std::string error;
    auto sprite = Context::Current().Get<AssetDatabase>().LoadNow(path, AssetKind::Sprite, &error);
    if (!sprite) log::Warning("Icon '" + path + "' could not be loaded: " + error);
    return sprite;
}

} // namespace

std::span<const std::string_view> Constant::Config::TaxiNames(int group) {
    switch (group) {
    case 0: return TaxiNamesGroup0;
    case 1: return TaxiNamesGroup1;
    case 2: return TaxiNamesGroup2;
    default: return {};
    }
}

int Constant::Config::Inter_CD() { return Context::Current().Get<ConstantOnlineValues>().Inter_CD; }

int Constant::Config::Offline_Wait_Video_Time() { return Context::Current().Get<ConstantOnlineValues>().Offline_Wait_Video_Time; }

bool Constant::Config::SetOnlineInterCd(int value) {
    if (value <= 0) return false;
    Context::Current().Get<ConstantOnlineValues>().Inter_CD = value;
    return true;
}

bool Constant::Config::SetOnlineOfflineWaitVideoTime(int value) {
    if (value <= 0) return false;
    Context::Current().Get<ConstantOnlineValues>().Offline_Wait_Video_Time = value;
    return true;
}

// The enum's number becomes the file name, so renumbering EnumCurrency would tie the existing
// pictures to other currencies.
std::string Constant::Config::GetCurrencyIconPath(EnumCurrency currency) {
    return WithId("UI/Images/CurrencyIcon/", static_cast<int>(currency));
}

std::string Constant::Config::GetTransportBuildingIconPath(EnumRoomID room) {
    return WithId(TransportBuildingIconFolder, static_cast<int>(room));
}

std::string Constant::Config::GetCityIconPath(int city) { return WithId("UI/Images/CityIcons/", city); }

std::string Constant::Config::GetManagerIconPath(int managerId) { return WithId("UI/Images/ManagerIcon/", managerId); }

std::string Constant::Config::GetManagerEffectIconPath(EnumEffectType effectType) {
    return WithId("UI/Images/ManagerIcon/effect_", static_cast<int>(effectType));
}

// Shop 7 at level 3 gives (3 + 1) / 2 = 2, hence "UI/Images/ShopIcon/shop_7_2"; level 4 gives the
// same path because the integer division drops the half.
std::string Constant::Config::GetShopIconPath(int shopId, int level) {
    // Two levels share one picture: 1 and 2 picture 1, 3 and 4 picture 2, ...
    return WithId("UI/Images/ShopIcon/shop_", shopId) + "_" + std::to_string((level + 1) / 2);
}

std::string Constant::Config::GetStoreItemIconPath(int storeItemId) {
    int picture = storeItemId;
    // Items 5 and 6 borrow picture 4, items 19 and 20 borrow picture 18; other ids name their own
    // picture.
    if (storeItemId == 5 || storeItemId == 6) picture = 4;
    if (storeItemId == 19 || storeItemId == 20) picture = 18;
    return WithId("UI/Images/StoreIcon/", picture);
}

std::string Constant::Config::GetMapIconPath(int mapId) { return WithId("UI/Images/MapIcon/", mapId); }

std::shared_ptr<const Asset> Constant::Config::GetCurrencyIcon(EnumCurrency currency) { return LoadSprite(GetCurrencyIconPath(currency)); }
std::shared_ptr<const Asset> Constant::Config::GetTransportBuildingIcon(EnumRoomID room) {
    return LoadSprite(GetTransportBuildingIconPath(room));
}
std::shared_ptr<const Asset> Constant::Config::GetCityIcon(int city) { return LoadSprite(GetCityIconPath(city)); }
std::shared_ptr<const Asset> Constant::Config::GetManagerIcon(int managerId) { return LoadSprite(GetManagerIconPath(managerId)); }
std::shared_ptr<const Asset> Constant::Config::GetManagerEffectIcon(EnumEffectType effectType) {
    return LoadSprite(GetManagerEffectIconPath(effectType));
}
std::shared_ptr<const Asset> Constant::Config::GetShopIcon(int shopId, int level) { return LoadSprite(GetShopIconPath(shopId, level)); }
std::shared_ptr<const Asset> Constant::Config::GetStoreItemIcon(int storeItemId) { return LoadSprite(GetStoreItemIconPath(storeItemId)); }
std::shared_ptr<const Asset> Constant::Config::GetMapIcon(int mapId) { return LoadSprite(GetMapIconPath(mapId)); }

std::string_view Constant::Config::GetEffectTypeDesKey(EnumEffectType effectType) {
    switch (effectType) {
    case EnumEffectType::AddTicketPrice: return "技能描述1";
    case EnumEffectType::ReduceTravelTime: return "技能描述2";
    case EnumEffectType::ReduceUpgradeCost: return "技能描述3";
    default: break;
    }
    log::Debug("没找到效果类型" + std::to_string(static_cast<int>(effectType)));
    return {};
}

std::string Constant::Config::GetEffectTypeDes(EnumEffectType effectType) {
    std::string_view key = GetEffectTypeDesKey(effectType);
    // An empty key stops here, otherwise it would be looked up in the text map like a real one.
    if (key.empty()) return {};
    return TextManager::instance().GetText(key);
}

std::string Constant::Config::PickCustomerModel(Random& random) {
    // The index is used without a check, which relies on Range leaving out its upper bound.
    int index = random.Range(0, static_cast<int>(CustomerNames.size()));
    return std::string(CustomerModelFolder) + std::string(CustomerNames[static_cast<size_t>(index)]);
}

// With limits 40, 80 and 100, a draw of 39 gives group 0, 40 gives group 1 and 80 gives group 2.
// TaxiRateArr must stay ascending; a draw of 100 or more falls to the last group.
int Constant::Config::TaxiGroupForDraw(int r) {
    for (int i = 0; i < TaxiGroupCount; ++i)
        if (TaxiRateArr[static_cast<size_t>(i)] > r) return i;
    return TaxiGroupCount - 1;
}

// Drawing the group first keeps its share independent of how many models it holds. The group is 0
// to 2, so names is not empty.
std::string Constant::Config::PickTaxiModel(Random& random) {
    auto names = TaxiNames(TaxiGroupForDraw(random.Range(0, 100)));
    int index = random.Range(0, static_cast<int>(names.size()));
    return std::string(TaxiModelFolder) + std::string(names[static_cast<size_t>(index)]);
}

// The returned view points into formName's characters, which must outlive it. "UIPopup_Task"
// yields "UIPopup", while a bare "UIPopup" has no underscore and yields an empty view.
std::string_view Constant::UI::GroupOf(std::string_view formName) {
    size_t underscore = formName.find('_');
    if (underscore == std::string_view::npos) return {};
    std::string_view prefix = formName.substr(0, underscore);
    if (prefix == UIView || prefix == UIPopup || prefix == UITop) return prefix;
    return {};
}

} // namespace terminus
