/*
 * Gives the game's currencies, rooms, room items and small state sets their fixed integer values.
 * Rooms are classified by numeric range, so the order of EnumRoomID carries meaning. The ToInt
 * overloads turn the scoped enums into the plain ints that the room helpers and the event payloads
 * take.
 */
#pragma once
// Identifiers shared by every subsystem.

namespace terminus {

// The values have gaps (5 to 10, 10 to 100, 101 to 201), so they cannot serve as dense array
// indexes.
enum class EnumCurrency : int {
    Default = 0,
    Coin = 1,
    Diamond = 2,
    LandResearch = 3,
    MaritimeResearch = 4,
    AirfreightResearch = 5,
    VideoTicket = 10,
    Exp = 100,
    Level = 101,
    Income = 201,
    DiamondPile = 202,
};

// ShortDistanceBus to Rocket and Coffee to IceCream must each stay contiguous, because the range
// tests below depend on it.
enum class EnumRoomID : int {
    None = 0,
    Parking = 1,
    ShortDistanceBus = 2,
    LongDistanceBus = 3,
    Rail = 4,
    HighRail = 5,
    Ship = 6,
    OceanLiner = 7,
    Helicopter = 8,
    Balloon = 9,
    RegionalJet = 10,
    Plane = 11,
    Rocket = 12,
    Security = 13,
    SuperMarket = 14,
    Coffee = 15,
    Hamburger = 16,
    Candy = 17,
    Milk = 18,
    IceCream = 19,
    TransportStation = 20,
};

constexpr int kFirstTransportRoom = 2;
constexpr int kLastTransportRoom = 12;
// Both ends count: 2 and 12 give true, Parking (1) and Security (13) give false.
inline bool IsTransportRoom(int roomId) { return roomId >= kFirstTransportRoom && roomId <= kLastTransportRoom; }
// SuperMarket (14) and TransportStation (20) lie just outside the range and give false.
inline bool IsShopRoom(int roomId) { return roomId >= 15 && roomId <= 19; }

// Item kinds inside rooms: one platform kind and one vehicle kind per transport building.
enum class EnumItemID : int {
    None = 0,
    ParkingItem = 1,
    SecurityMachine = 2,
    Checker = 3,
    Shelves = 4,
    ShortBusPlatform = 5,
    ShortBus = 6,
    LongBusPlatform = 7,
    LongBus = 8,
    TrainPlatform = 9,
    Train = 10,
    HighTrainPlatform = 11,
    HighTrain = 12,
    // Breaks the platform-vehicle pairing: platforms are odd up to 11 and even from 14 on, so
    // parity does not tell the two apart.
    Cashier = 13,
    ShipPlatform = 14,
    Ship = 15,
    OceanLinerPlatform = 16,
    OceanLiner = 17,
    HelicopterPlatform = 18,
    Helicopter = 19,
    BalloonPlatform = 20,
    Balloon = 21,
    JetPlatform = 22,
    Jet = 23,
    PlanePlatform = 24,
    Plane = 25,
    RocketPlatform = 26,
    Rocket = 27,
};

enum class EnumTransportItem : int { Seat = 0, Queue = 1, TravelTime = 2, QueueTime = 3 };
enum class EnumParkingItem : int { Taxi = 0, Parking = 1, Subway = 2 };
enum class SecurityItemStatus : int { Locked = 0, Unlocking = 1, Unlocked = 2 };
// The mood a passenger shows over its head.
enum class EnumEmojiType : int { None = 0, Happy = 1, Angry = 2, Boring = 3 };
enum class EnumEffectType : int { None = 0, AddTicketPrice = 1, ReduceTravelTime = 2, ReduceUpgradeCost = 3 };
enum class EnumStoreItemType : int {
    None = 0,
    Newbie = 1,
    Day30Pack = 2,
    DailyLimit = 3,
    Day30AdFree = 4,
    Day30OfflineManager = 5,
    Diamond = 6,
    Gem = 7,
    Currency = 8,
};

inline int ToInt(EnumCurrency c) { return static_cast<int>(c); }
inline int ToInt(EnumRoomID r) { return static_cast<int>(r); }

} // namespace terminus
