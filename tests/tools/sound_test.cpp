// The committed sound clips must be exactly what tools/sound/generate.py writes; the catalog names
// every sound and the music, and every clip decodes on the mixer at the length the catalog declares.
#include <gtest/gtest.h>

#include "TestServices.h"

#include "TestFiles.h"
#include "TestTempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/assets/AssetDatabase.h"
#include "platform/audio/Audio.h"
#include "platform/audio/MixerAudio.h"
#include "platform/context/Context.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "presentation/HUD.h"
#include "presentation/PresentationTypes.h"

namespace fs = std::filesystem;
using namespace terminus;

namespace {

using terminus::testing::ReadFile;
using terminus::testing::ShellQuote;

fs::path Assets() { return fs::path(TERMINUS_SOURCE_ASSETS); }

// Every file under the folders the generator owns, relative to the asset root.
std::set<std::string> OwnedFiles(const fs::path& root) {
    std::set<std::string> out;
    for (const char* dir : {"Sounds", "Music"}) {
        if (!fs::exists(root / dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / dir))
            if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).generic_string());
    }
    return out;
}

json::Value Catalog() { return json::Value::parse(ReadFile(Assets() / "Sounds/Clips.json")); }

// The 16-bit samples of a mono PCM WAV as written by the generator (44-byte header).
std::vector<int16_t> Samples(const fs::path& path) {
    std::string bytes = ReadFile(path);
    std::vector<int16_t> out;
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0) return out;
    out.resize((bytes.size() - 44) / 2);
    std::memcpy(out.data(), bytes.data() + 44, out.size() * 2);
    return out;
}

} // namespace

TEST(SoundClips, TheCommittedClipsAreWhatTheGeneratorWrites) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    terminus::testing::TempDir dir("terminus_sound");
    ASSERT_FALSE(dir.path.empty());
    fs::path script = Assets().parent_path() / "tools/sound/generate.py";
    std::string command = "python3 " + ShellQuote(script.string()) + " --out " + ShellQuote(dir.str());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::set<std::string> written = OwnedFiles(dir.path), committed = OwnedFiles(Assets());
    EXPECT_EQ(written, committed) << "run tools/sound/generate.py and commit its output";
    for (const std::string& file : written) {
        if (!committed.count(file)) continue;
        EXPECT_TRUE(ReadFile(dir.path / file) == ReadFile(Assets() / file)) << file << " differs from the generator's output";
    }
}

TEST(SoundClips, TheCatalogNamesEverySoundAndTheMusic) {
    json::Value catalog = Catalog();
    std::set<std::string> names;
    for (const auto& c : catalog["clips"]) {
        std::string name = c["name"].get<std::string>();
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        EXPECT_EQ(c.value("stream", false), name == "MainScene") << name << ": only the music streams";
        EXPECT_TRUE(fs::is_regular_file(Assets() / c["path"].get<std::string>())) << name;

        std::vector<int16_t> s = Samples(Assets() / c["path"].get<std::string>());
        ASSERT_FALSE(s.empty()) << name;
        EXPECT_NEAR(static_cast<double>(s.size()) / 22050, c["length"].get<double>(), 1e-4) << name;
        int peak = 0;
        for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 8000) << name << " is nearly silent";
        EXPECT_LT(peak, 32000) << name << " clips";
    }
    for (int i = 0; i < kSoundNameCount; ++i) EXPECT_TRUE(names.count(SoundNameText(static_cast<SoundName>(i)))) << i;
    EXPECT_TRUE(names.count("MainScene"));
    EXPECT_EQ(names.size(), static_cast<size_t>(kSoundNameCount) + 1);
}

TEST(SoundClips, LoopedClipsRunSeamlesslyIntoTheirStart) {
    // Area sounds, the hammering and the music play in a loop: the step from the last sample to the
    // first is an ordinary one for the clip (a cut would click).
    for (const char* path :
         {"Sounds/BuildingHammer.wav", "Sounds/ParkingLot.wav", "Sounds/Wave.wav", "Sounds/BirdCall.wav", "Music/MainScene.wav"}) {
        std::vector<int16_t> s = Samples(Assets() / path);
        ASSERT_GT(s.size(), 100u) << path;
        std::vector<int> steps;
        for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
        std::sort(steps.begin(), steps.end());
        int wrap = std::abs(s.front() - s.back());
        EXPECT_LE(wrap, steps[steps.size() * 99 / 100]) << path;
    }
}

TEST(SoundClips, EveryClipDecodesOnTheMixerAtItsCatalogLength) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Context ctx;
    ContextScope scope(ctx);
    BuildPlatformServices(ctx);
    ctx.Get<AssetDatabase>().SetRoot(Assets().string());
    AudioSystem& audio = AudioSystem::Current();
    std::string error;
    auto mixer = audio::MakeMixerBackend(&error);
    ASSERT_NE(mixer, nullptr) << error;
    audio.SetBackend(std::move(mixer));
    log::Capture capture;
    json::Value catalog = Catalog();
    ASSERT_TRUE(audio.LoadClipCatalog(catalog, &error)) << error;
    EXPECT_EQ(capture.Count(log::Level::Warning), 0);
    for (const auto& c : catalog["clips"]) {
        std::string name = c["name"].get<std::string>();
        EXPECT_NEAR(audio.ClipLength(name), c["length"].get<double>(), 2e-3) << name;
    }
    // The repair sound follows the repair's progress, so it lasts as long as a repair.
    EXPECT_GE(audio.ClipLength("Repair"), HUDRepairTip::kTotalTime - 1e-3f);
}
