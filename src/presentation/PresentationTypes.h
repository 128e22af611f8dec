#pragma once
// Names shared by the overlays, sounds and effects of the station, with their text forms (scene data
// and the world's hooks name sounds and effects by these strings).
#include <optional>
#include <string>
#include <string_view>

#include "core/Enums.h"

namespace terminus {

enum class HUDType : int {
    None = 0,
    HUDRepairTip = 1,
    HUDCountdown = 2,
    HUDBuildLeftTime = 3,
    HUDEmoji = 4,
    HUDManagerState = 5,
    HUDBuyTicketPeople = 6,
    HUDGetInPeople = 7,
    HUDAddNum = 8,
};
constexpr int kHUDTypeCount = 9;
const char* HUDTypeName(HUDType type);

enum class MusicName : int { MainScene = 0 };

enum class SoundName : int {
    GetIncome = 0,
    BuildingHammer = 1,
    BuildComplete = 2,
    SecurityUnlock = 3,
    SecurityComplete = 4,
    BuyTicketComplete = 5,
    TransportChangeModel = 6,
    ManagerStartWork = 7,
    ShopBuildUi = 8,
    DiamondEffect = 9,
    TransportStationUpgradeTip = 10,
    TransportStationUpgrade = 11,
    Repair = 12,
    RepairComplete = 13,
    ParkingLot = 14,
    Honk = 15,
    TrainIn = 16,
    TrainOut = 17,
    HighTrainIn = 18,
    ShipOut = 19,
    PlaneIn = 20,
    PlaneOut = 21,
    Rocket = 22,
    BalloonOut = 23,
    Wave = 24,
    BirdCall = 25,
};
constexpr int kSoundNameCount = 26;
const char* SoundNameText(SoundName name);
// By name ("Honk") or by number ("15"); nullopt for anything else.
std::optional<SoundName> ParseSoundName(std::string_view text);

enum class ParticleName : int {
    Default = 0,
    BuildComplete = 1,
    ChangeTransportModel = 2,
    GetIncome = 3,
    CustomerIncome = 4,
    GetIncomeDiamond = 5,
};
constexpr int kParticleNameCount = 6;
const char* ParticleNameText(ParticleName name);
std::optional<ParticleName> ParseParticleName(std::string_view text);

} // namespace terminus
