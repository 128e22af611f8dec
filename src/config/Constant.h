#pragma once
// Fixed tuning values, reward tables, model names, icon paths and UI form names of the game.
// Two values (the interstitial interval and the offline popup's wait for an ad) may be replaced by
// the online settings; they live per context in ConstantOnlineValues.
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/Enums.h"

namespace terminus {

class Asset;
class Random;

// A turntable slot: the prize and its weight out of 100. Coin amounts are minutes of income.
struct TurntablePrize {
    EnumCurrency Currency;
    int Amount;
    int Weight;
};

// Inclusive range of ints.
struct IntRange {
    int Min;
    int Max;
};

// The run-time replaceable constants, one set per context.
struct ConstantOnlineValues {
    static constexpr int kDefaultInterCd = 300;
    static constexpr int kDefaultOfflineWaitVideoTime = 3600;
    int Inter_CD = kDefaultInterCd;
    int Offline_Wait_Video_Time = kDefaultOfflineWaitVideoTime;
};

struct Constant {
    struct Config {
        static constexpr int GOODS_ITEM_MAX_LEVEL = 3;
        static constexpr int CASHIER_ITEM_MAX_LEVEL = 10;
        static constexpr float AccelerateBaseCount = 10;
        static constexpr float ShopIncomeIntervalTime = 60;
        static constexpr std::string_view BtnColorGreen = "#00CB20";
        static constexpr std::string_view BtnColorOrange = "#F5B22D";
        static constexpr std::string_view BtnColorGrey = "#808080";
        static constexpr int RECRUIT_MANAGER_FREE_TIME = 7200;
        static constexpr int RECRUIT_MANAGER_COST_TYPE = 2;
        static constexpr int RECRUIT_MANAGER_COST_NUM = 70;
        static constexpr int TICKS_ONE_SECOND = 10000000;
        static constexpr int AD_ACCELERATE_CD_TIME = 2700;
        static constexpr int MANAGER_UNLOCK_LEVEL = 3;
        static constexpr int REPAIR_TIME = 2;
        static constexpr float REPAIR_CLICK_TIME = 0.2f;
        static constexpr float ACCELERATE_CLICK_TIME = 1.0f;
        static constexpr float INCOME_RATE = 0.5f;
        static constexpr float OFFLINE_INCOME_RATE = 0.5f;
        static constexpr int GET_MONEY_TIME = 10;
        static constexpr int NEWBIE_PACK_EXIST_DAYS = 2;
        static constexpr int OFFLINE_X3_NEED_DIAMOND_NUM = 50;
        static constexpr int OFFLINE_MIN_TIME = 5; // minutes
        static constexpr int OFFLINE_MAX_TIME = 2; // hours
        static constexpr int OFFLINE_MANAGER_MAX_TIME = 6; // hours
        static constexpr int DOUBLE_INCOME_MAX_TIME = 3600;
        static constexpr int DOUBLE_INCOME_PER_VIDEO = 600;
        static constexpr float TAXI_HONK_RATE = 0.02f;
        static constexpr float AD_QUEUE_TIME_ADD = 1.0f;
        static constexpr int AD_QUEUE_TIME_ADD_TIME = 300;
        static constexpr int AD_QUEUE_TIME_ADD_CD = 180;
        static constexpr float AD_CUSTOMER_ADD = 1.0f;
        static constexpr int AD_CUSTOMER_ADD_TIME = 120;
        static constexpr int AD_CUSTOMER_ADD_CD = 180;
        static constexpr int TURNTABLE_MAX_TIMES = 4;
        static constexpr int TURNTABLE_FREE_TIMES = 1;
        static constexpr int EXPLORE_SPEED_UP_TIME = 20;

        // Diamonds for the 1st to 7th advertisement of a day.
        static constexpr std::array<int, 7> VideoDiamondArr{0, 5, 0, 10, 0, 0, 15};
        // Diamonds paid, minutes of income received.
        static constexpr std::array<int, 2> DiamondExchangeMoneyArr{20, 3};
        static constexpr std::array<TurntablePrize, 6> TurntableArr{{
            {EnumCurrency::Coin, 10, 40},
            {EnumCurrency::Diamond, 15, 20},
            {EnumCurrency::VideoTicket, 1, 8},
            {EnumCurrency::Coin, 15, 20},
            {EnumCurrency::Diamond, 50, 10},
            {EnumCurrency::VideoTicket, 2, 2},
        }};
        // Exploration minutes of the three exploration kinds.
        static constexpr std::array<int, 3> ExploreTimeArr{15, 30, 60};
        static constexpr std::array<IntRange, 3> ExploreRewardRangeArr{{{6, 9}, {12, 15}, {18, 21}}};

        static constexpr std::array<std::string_view, 39> CustomerNames{
            "KY_NPC_BL_1",  "KY_NPC_BL_2",  "KY_NPC_BL_3", "KY_NPC_DJ_1", "KY_NPC_DJ_2",   "KY_NPC_DJ_3",   "KY_NPC_GF_1",   "KY_NPC_GF_2",
            "KY_NPC_GF_3",  "KY_NPC_GR_1",  "KY_NPC_GR_2", "KY_NPC_GR_3", "KY_NPC_GRIL_1", "KY_NPC_GRIL_2", "KY_NPC_GRIL_3", "KY_NPC_HJT_1",
            "KY_NPC_HJT_2", "KY_NPC_HJT_3", "KY_NPC_JT_1", "KY_NPC_JT_2", "KY_NPC_JT_3",   "KY_NPC_KD_1",   "KY_NPC_KD_2",   "KY_NPC_KD_3",
            "KY_NPC_LF_1",  "KY_NPC_LF_2",  "KY_NPC_LF_3", "KY_NPC_SS_1", "KY_NPC_SS_2",   "KY_NPC_SS_3",   "KY_NPC_WY_1",   "KY_NPC_WY_2",
            "KY_NPC_WY_3",  "KY_NPC_XF_1",  "KY_NPC_XF_2", "KY_NPC_XF_3", "KY_NPC_YD_1",   "KY_NPC_YD_2",   "KY_NPC_YD_3",
        };

        // Cumulative percentages choosing a taxi model group.
        static constexpr std::array<int, 3> TaxiRateArr{40, 80, 100};
        static constexpr std::array<std::string_view, 5> TaxiNamesGroup0{"CAR_1_1", "CAR_1_5", "CAR_1_9", "CAR_1_10", "CAR_1_11"};
        static constexpr std::array<std::string_view, 3> TaxiNamesGroup1{"CAR_1_6", "CAR_1_7", "CAR_1_8"};
        static constexpr std::array<std::string_view, 23> TaxiNamesGroup2{
            "CAR_1_2", "CAR_1_3", "CAR_1_4", "CAR_2_1", "CAR_2_2", "CAR_2_3", "CAR_2_4", "CAR_3_1",
            "CAR_3_2", "CAR_3_3", "CAR_3_4", "CAR_4_1", "CAR_4_2", "CAR_4_3", "CAR_4_4", "CAR_5_1",
            "CAR_5_2", "CAR_5_3", "CAR_5_4", "CAR_6_1", "CAR_6_2", "CAR_6_3", "CAR_6_4",
        };
        static constexpr int TaxiGroupCount = 3;
        // The model names of a taxi group (0..2); empty for any other group.
        static std::span<const std::string_view> TaxiNames(int group);

        static constexpr std::string_view CustomerModelFolder = "Entities/Customers/";
        static constexpr std::string_view TaxiModelFolder = "Entities/CAR/";
        static constexpr std::string_view TransportBuildingIconFolder = "UI/Images/TransportBuildingIcon/";
        // The sound clips with their asset paths and lengths: {"clips": [...]}, read at start.
        static constexpr std::string_view SoundClipCatalog = "Sounds/Clips";

        // Online-replaceable values of the current context.
        static int Inter_CD();
        static int Offline_Wait_Video_Time();
        // Adopt an online value; values of 0 or below keep the current one. True when it was taken.
        static bool SetOnlineInterCd(int value);
        static bool SetOnlineOfflineWaitVideoTime(int value);

        // Asset paths of the icons.
        static std::string GetCurrencyIconPath(EnumCurrency currency);
        static std::string GetTransportBuildingIconPath(EnumRoomID room);
        static std::string GetCityIconPath(int city);
        static std::string GetManagerIconPath(int managerId);
        static std::string GetManagerEffectIconPath(EnumEffectType effectType);
        static std::string GetShopIconPath(int shopId, int level);
        static std::string GetStoreItemIconPath(int storeItemId);
        static std::string GetMapIconPath(int mapId);

        // The icon sprites, read now from the current context's asset folder; null (with a warning)
        // when the picture is missing.
        static std::shared_ptr<const Asset> GetCurrencyIcon(EnumCurrency currency);
        static std::shared_ptr<const Asset> GetTransportBuildingIcon(EnumRoomID room);
        static std::shared_ptr<const Asset> GetCityIcon(int city);
        static std::shared_ptr<const Asset> GetManagerIcon(int managerId);
        static std::shared_ptr<const Asset> GetManagerEffectIcon(EnumEffectType effectType);
        static std::shared_ptr<const Asset> GetShopIcon(int shopId, int level);
        static std::shared_ptr<const Asset> GetStoreItemIcon(int storeItemId);
        static std::shared_ptr<const Asset> GetMapIcon(int mapId);

        // Text key describing a manager effect type; empty (with a debug line) for an unknown type.
        static std::string_view GetEffectTypeDesKey(EnumEffectType effectType);
        // The localized description of the key (TextManager); empty when the type is unknown.
        static std::string GetEffectTypeDes(EnumEffectType effectType);

        // Model asset paths drawn with the game's random generator.
        static std::string PickCustomerModel(Random& random);
        // Group of a draw r in [0, 100): the first group whose cumulative percentage exceeds r.
        static int TaxiGroupForDraw(int r);
        static std::string PickTaxiModel(Random& random);
    };

    // Names of the UI forms and of their layer groups; each equals its own field name.
    struct UI {
        static constexpr std::string_view UIView = "UIView";
        static constexpr std::string_view UIPopup = "UIPopup";
        static constexpr std::string_view UITop = "UITop";

        static constexpr std::string_view UIView_Main = "UIView_Main";
        static constexpr std::string_view UIView_Administration = "UIView_Administration";
        static constexpr std::string_view UIView_ManagerRoom = "UIView_ManagerRoom";
        static constexpr std::string_view UIView_ManagerAssign = "UIView_ManagerAssign";
        static constexpr std::string_view UIView_Loading = "UIView_Loading";
        static constexpr std::string_view UIView_Store = "UIView_Store";
        static constexpr std::string_view UIView_TransportUpgrade = "UIView_TransportUpgrade";
        static constexpr std::string_view UIView_Explore = "UIView_Explore";

        static constexpr std::string_view UIPopup_Task = "UIPopup_Task";
        static constexpr std::string_view UIPopup_Confirm = "UIPopup_Confirm";
        static constexpr std::string_view UIPopup_Debug = "UIPopup_Debug";
        static constexpr std::string_view UIPopup_TransportBuilding = "UIPopup_TransportBuilding";
        static constexpr std::string_view UIPopup_Security = "UIPopup_Security";
        static constexpr std::string_view UIPopup_ParkingLotUpgrade = "UIPopup_ParkingLotUpgrade";
        static constexpr std::string_view UIPopup_ShopUpgrade = "UIPopup_ShopUpgrade";
        static constexpr std::string_view UIPopup_ShopBuild = "UIPopup_ShopBuild";
        static constexpr std::string_view UIPopup_ManagerGetNew = "UIPopup_ManagerGetNew";
        static constexpr std::string_view UIPopup_ManagerInfo = "UIPopup_ManagerInfo";
        static constexpr std::string_view UIPopup_Setting = "UIPopup_Setting";
        static constexpr std::string_view UIPopup_Map = "UIPopup_Map";
        static constexpr std::string_view UIPopup_OfflineTime = "UIPopup_OfflineTime";
        static constexpr std::string_view UIPopup_DoubleIncome = "UIPopup_DoubleIncome";
        static constexpr std::string_view UIPopup_GetMoney = "UIPopup_GetMoney";
        static constexpr std::string_view UIPopup_Newbie = "UIPopup_Newbie";
        static constexpr std::string_view UIPopup_SkipVideo = "UIPopup_SkipVideo";
        static constexpr std::string_view UIPopup_ExchangeMoney = "UIPopup_ExchangeMoney";
        static constexpr std::string_view UIPopup_Login = "UIPopup_Login";
        static constexpr std::string_view UIPopup_Rating = "UIPopup_Rating";
        static constexpr std::string_view UIPopup_ManagerSpeedUp = "UIPopup_ManagerSpeedUp";
        static constexpr std::string_view UIPopup_DiamondBonus = "UIPopup_DiamondBonus";
        static constexpr std::string_view UIPopup_QueueTimeAdd = "UIPopup_QueueTimeAdd";
        static constexpr std::string_view UIPopup_CustomerAdd = "UIPopup_CustomerAdd";
        static constexpr std::string_view UIPopup_Turntable = "UIPopup_Turntable";

        static constexpr std::string_view UITop_Guide = "UITop_Guide";
        static constexpr std::string_view UITop_TopCurrency = "UITop_TopCurrency";
        static constexpr std::string_view UITop_Toast = "UITop_Toast";
        static constexpr std::string_view UITop_TaskTip = "UITop_TaskTip";

        static constexpr std::array<std::string_view, 37> AllForms{
            UIView_Main,
            UIView_Administration,
            UIView_ManagerRoom,
            UIView_ManagerAssign,
            UIView_Loading,
            UIView_Store,
            UIView_TransportUpgrade,
            UIView_Explore,
            UIPopup_Task,
            UIPopup_Confirm,
            UIPopup_Debug,
            UIPopup_TransportBuilding,
            UIPopup_Security,
            UIPopup_ParkingLotUpgrade,
            UIPopup_ShopUpgrade,
            UIPopup_ShopBuild,
            UIPopup_ManagerGetNew,
            UIPopup_ManagerInfo,
            UIPopup_Setting,
            UIPopup_Map,
            UIPopup_OfflineTime,
            UIPopup_DoubleIncome,
            UIPopup_GetMoney,
            UIPopup_Newbie,
            UIPopup_SkipVideo,
            UIPopup_ExchangeMoney,
            UIPopup_Login,
            UIPopup_Rating,
            UIPopup_ManagerSpeedUp,
            UIPopup_DiamondBonus,
            UIPopup_QueueTimeAdd,
            UIPopup_CustomerAdd,
            UIPopup_Turntable,
            UITop_Guide,
            UITop_TopCurrency,
            UITop_Toast,
            UITop_TaskTip,
        };

        // The layer group of a form: the part of its name before the first "_" when that is one of
        // the three groups, else empty.
        static std::string_view GroupOf(std::string_view formName);
    };
};

} // namespace terminus
