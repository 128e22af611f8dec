/*
 * Converts HUD, sound and particle enum values to text through fixed name tables, and turns sound
 * and particle text back into enum values. The tables are indexed by enum value, so table order,
 * enum numbering and the count constants have to change together. Both parse functions share one
 * template, which tries the names first and then a decimal number.
 */
#include "presentation/PresentationTypes.h"

#include <charconv>

namespace terminus {

namespace {
// Entry i is the text of enum value i. Too many entries fail to compile, but too few leave null
// pointers at the end, which the name functions would hand out.
constexpr const char* kHudNames[kHUDTypeCount] = {"None",     "HUDRepairTip",    "HUDCountdown",       "HUDBuildLeftTime",
                                                  "HUDEmoji", "HUDManagerState", "HUDBuyTicketPeople", "HUDGetInPeople",
                                                  "HUDAddNum"};
// Parsing compares text with every slot here, so a null slot left by a raised count would break
// ParseName as well as SoundNameText.
constexpr const char* kSoundNames[kSoundNameCount] = {"GetIncome",
                                                      "BuildingHammer",
                                                      "BuildComplete",
                                                      "SecurityUnlock",
                                                      "SecurityComplete",
                                                      "BuyTicketComplete",
                                                      "TransportChangeModel",
                                                      "ManagerStartWork",
                                                      "ShopBuildUi",
                                                      "DiamondEffect",
                                                      "TransportStationUpgradeTip",
                                                      "TransportStationUpgrade",
                                                      "Repair",
                                                      "RepairComplete",
                                                      "ParkingLot",
                                                      "Honk",
                                                      "TrainIn",
                                                      "TrainOut",
                                                      "HighTrainIn",
                                                      "ShipOut",
                                                      "PlaneIn",
                                                      "PlaneOut",
                                                      "Rocket",
                                                      "BalloonOut",
                                                      "Wave",
                                                      "BirdCall"};
// Numbers are not shared with the sounds: "GetIncome" is 3 here and 0 among the sounds, so text
// must go to the parser of its own kind.
constexpr const char* kParticleNames[kParticleNameCount] = {"Default",   "BuildComplete",  "ChangeTransportModel",
                                                            "GetIncome", "CustomerIncome", "GetIncomeDiamond"};

// N comes from the table itself, so the range check follows the table's size. Names match exactly,
// including case.
template <size_t N> std::optional<int> ParseName(std::string_view text, const char* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (text == names[i]) return static_cast<int>(i);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number within the table. For the 26 sounds "15" gives 15, while
    // "26" and "-1" are out of range, "15x" stops before the end, and empty or overflowing text
    // sets an error.
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty() && value >= 0 && value < static_cast<int>(N)) return value;
    return std::nullopt;
}
} // namespace

// Values cast from outside the enum's range get "Unknown" instead of reading past the table.
const char* HUDTypeName(HUDType type) {
    int i = static_cast<int>(type);
    return i >= 0 && i < kHUDTypeCount ? kHudNames[i] : "Unknown";
}
const char* SoundNameText(SoundName name) {
    int i = static_cast<int>(name);
    return i >= 0 && i < kSoundNameCount ? kSoundNames[i] : "Unknown";
}
// "Unknown", which SoundNameText gives for bad values, is not in the table and so comes back as
// nullopt.
std::optional<SoundName> ParseSoundName(std::string_view text) {
    auto v = ParseName(text, kSoundNames);
    return v ? std::optional<SoundName>(static_cast<SoundName>(*v)) : std::nullopt;
}
const char* ParticleNameText(ParticleName name) {
    int i = static_cast<int>(name);
    return i >= 0 && i < kParticleNameCount ? kParticleNames[i] : "Unknown";
}
std::optional<ParticleName> ParseParticleName(std::string_view text) {
    auto v = ParseName(text, kParticleNames);
    return v ? std::optional<ParticleName>(static_cast<ParticleName>(*v)) : std::nullopt;
}

} // namespace terminus
