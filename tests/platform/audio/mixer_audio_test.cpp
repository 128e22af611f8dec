// Real sound on SDL2_mixer's dummy device: clips play on channels for their length, music loops on its
// stream, positional sources reach the device with their distance gain and pan, and a clip that cannot
// be read warns once and plays nothing.
#include <gtest/gtest.h>

#include "TestServices.h"

#include "TestTempDir.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/assets/AssetDatabase.h"
#include "platform/audio/Audio.h"
#include "platform/audio/MixerAudio.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneWorld.h"

namespace fs = std::filesystem;
using namespace terminus;
using audio::MixerAudioBackend;

namespace {

// A 16-bit mono PCM WAV of a soft tone.
void WriteTone(const fs::path& path, double seconds, int rate = 22050) {
    // 0.25 seconds at 22050 make 5512.5, rounded to 5513 frames, which is why lengths are later
    // compared with a tolerance.
    uint32_t frames = static_cast<uint32_t>(std::lround(seconds * rate));
    std::ofstream out(path, std::ios::binary);
    // Low byte first, as WAV requires, whatever the byte order of the machine.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        for (int i = 0; i < 2; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    out.write("RIFF", 4);
    // The size leaves out the first 8 bytes of the file: 36 bytes of remaining header plus two
    // bytes for each frame.
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    // The format block is 16 bytes long: PCM, one channel, frames per second, bytes per second,
    // bytes per frame, bits per sample. The bytes per second and per frame have to match 16-bit
    // mono, hence the factor 2.
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    // Going through int16_t first keeps the bit pattern of negative samples. A step of 0.1 radians
    // gives about 351 Hz at the default rate.
    for (uint32_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))));
}

// Polls every 5 ms and returns false once the time is up. The condition is tested before the
// clock, so it is checked at least once even with a limit of 0.
bool WaitFor(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

double Since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

struct MixerTest : ::testing::Test {
    terminus::testing::TempDir dir{"terminus_mixer"};
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    // Stays usable after a test has moved owned into the AudioSystem, which then keeps the backend
    // alive.
    MixerAudioBackend* mixer = nullptr;
    std::unique_ptr<MixerAudioBackend> owned;

    // SDL picks its audio driver when the device is opened, so the variable has to be set before
    // the backend is made. The dummy driver needs no sound hardware.
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The clips are given by relative paths such as Beep.wav, which are looked up below this
        // root.
        ctx.Get<AssetDatabase>().SetRoot(dir.str());
        WriteTone(dir.path / "Beep.wav", 0.25);
        WriteTone(dir.path / "Tune.wav", 0.3);
        WriteTone(dir.path / "Long.wav", 2.0);
        std::string error;
        owned = audio::MakeMixerBackend(&error);
        // A fatal failure in SetUp skips the test body, so tests can use mixer without checking
        // it.
        ASSERT_NE(owned, nullptr) << error;
        mixer = owned.get();
    }
};

TEST_F(MixerTest, AOneShotSoundsOnAChannelForItsLength) {
    // The last argument chooses the way of playing: false loads an effect for a channel, true
    // loads music for the stream.
    auto length = mixer->LoadClip("Beep", "Beep.wav", false);
    ASSERT_TRUE(length.has_value());
    EXPECT_NEAR(*length, 0.25, 1e-3) << "the length of the decoded samples";
    std::string error;
    // The fixture's backend is still open, so a second one is refused with a reason.
    EXPECT_EQ(audio::MakeMixerBackend(&error), nullptr) << "one mixer per process";
    EXPECT_NE(error.find("already open"), std::string::npos) << error;

    auto started = std::chrono::steady_clock::now();
    auto voice = mixer->Start("Beep", 0, false, 1, 0);
    ASSERT_NE(voice, 0u);
    EXPECT_TRUE(mixer->IsSounding(voice));
    EXPECT_EQ(mixer->IdleChannels(), MixerAudioBackend::kChannels - 1);
    ASSERT_TRUE(WaitFor([&] { return !mixer->IsSounding(voice); }, 3)) << "the clip never ended";
    // The limit lies well below the clip's 0.25 seconds to allow for coarse device timing, while a
    // clip that ended at once would still fail.
    EXPECT_GT(Since(started), 0.15) << "it played in real time, not at once";
    EXPECT_EQ(mixer->IdleChannels(), MixerAudioBackend::kChannels);

    // Paused it keeps its channel; stopped it gives it back.
    auto held = mixer->Start("Beep", 0, true, 0.5f, 0);
    mixer->Pause(held);
    // Longer than the clip itself, so a voice that ran on while paused would have reached its end.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(mixer->IsSounding(held));
    // A paused voice does not sound, yet its channel must not go to another clip, or Resume would
    // have nothing to continue.
    EXPECT_EQ(mixer->IdleChannels(), MixerAudioBackend::kChannels - 1);
    mixer->Resume(held);
    EXPECT_TRUE(mixer->IsSounding(held));
    mixer->Seek(held, 0.2f);
    EXPECT_TRUE(mixer->IsSounding(held)) << "a loop sought near its end wraps on";
    mixer->Stop(held);
    EXPECT_FALSE(mixer->IsSounding(held));
    EXPECT_EQ(mixer->IdleChannels(), MixerAudioBackend::kChannels);

    // A one-shot started near its end is over long before its length.
    ASSERT_TRUE(mixer->LoadClip("Long", "Long.wav", false).has_value());
    // Only 0.1 of the 2 seconds are left. The wait below allows 1 second, so a voice that ignored
    // the offset would fail.
    auto tail = mixer->Start("Long", 1.9f, false, 1, 0);
    ASSERT_NE(tail, 0u);
    EXPECT_TRUE(mixer->IsSounding(tail));
    EXPECT_TRUE(WaitFor([&] { return !mixer->IsSounding(tail); }, 1.0));
}

TEST_F(MixerTest, MusicLoopsOnTheStream) {
    auto length = mixer->LoadClip("Tune", "Tune.wav", true);
    ASSERT_TRUE(length.has_value());
    EXPECT_NEAR(*length, 0.3, 1e-2);
    auto music = mixer->Start("Tune", 0, true, 0.8f, 0);
    ASSERT_NE(music, 0u);
    EXPECT_EQ(mixer->IdleChannels(), MixerAudioBackend::kChannels) << "music takes no effect channel";
    // 0.8 of SDL_mixer's full volume of 128 is 102.4, which becomes 102.
    EXPECT_EQ(mixer->Levels(music)->volume, 102);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(mixer->IsSounding(music)) << "more than twice its length later it still plays";
    auto at = mixer->MusicPosition(music);
    ASSERT_TRUE(at.has_value());
    // The position is the place within the clip of 0.3 seconds, with a little slack, and not the
    // time since the start.
    EXPECT_LT(*at, 0.31) << "and has wrapped to its start";

    // Without the loop it ends; a second stream replaces the first.
    auto once = mixer->Start("Tune", 0, false, 1, 0);
    // There is a single music stream, so starting the second voice ends the first at once,
    // although that one was looping.
    EXPECT_FALSE(mixer->IsSounding(music));
    EXPECT_TRUE(mixer->IsSounding(once));
    EXPECT_TRUE(WaitFor([&] { return !mixer->IsSounding(once); }, 3));
}

TEST_F(MixerTest, AClipThatCannotBeReadWarnsOnceAndPlaysNothing) {
    // This file exists but holds no audio, while Gone.wav is never written, so both ways of
    // failing are covered.
    std::ofstream(dir.path / "Broken.wav") << "not a sound";
    AudioSystem& system = AudioSystem::Current();
    system.SetBackend(std::move(owned));
    SceneWorld& world = SceneWorld::Current();
    struct Case {
        const char* name;
        const char* path;
        const char* why;
    };
    for (const Case& c : {Case{"Gone", "Gone.wav", "no such file"}, Case{"Broken", "Broken.wav", "Broken.wav"}}) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the warnings of one clip out of the other's count.
        log::Capture capture;
        ASSERT_TRUE(system.RegisterClip(c.name, 1.5f, c.path));
        EXPECT_FLOAT_EQ(system.ClipLength(c.name), 1.5f) << "the declared length stands";
        auto& src = world.CreateObject(c.name).AddComponent<AudioSource>();
        ASSERT_TRUE(src.SetClip(c.name));
        for (int i = 0; i < 3; ++i) {
            src.Play();
            EXPECT_TRUE(src.IsPlaying()) << "the play state goes on as with the silent backend";
            // Voice 0 means that the backend started nothing; the source keeps its play state
            // without it.
            EXPECT_EQ(src.VoiceId(), 0u);
            src.Stop();
        }
        // Registering, setting and three plays together give one warning, so a clip that is played
        // often does not flood the log.
        EXPECT_EQ(capture.Count(log::Level::Warning, c.name), 1);
        EXPECT_EQ(capture.Count(log::Level::Warning, c.why), 1);
        EXPECT_EQ(mixer->IdleChannels(), MixerAudioBackend::kChannels);
    }
    log::Capture capture;
    // The same rule on the backend itself: an unknown clip gives voice 0 and is reported once for
    // the two starts.
    EXPECT_EQ(mixer->Start("NeverLoaded", 0, false, 1, 0), 0u);
    EXPECT_EQ(mixer->Start("NeverLoaded", 0, false, 1, 0), 0u);
    EXPECT_EQ(capture.Count(log::Level::Warning, "NeverLoaded"), 1);
}

TEST_F(MixerTest, PositionalSourcesReachTheDeviceWithDistanceGainAndPan) {
    SceneWorld& world = SceneWorld::Current();
    AudioSystem& system = AudioSystem::Current();
    // The 9 seconds are deliberately wrong, so the check after the swap can tell the length read
    // from the file from the declared one.
    ASSERT_TRUE(system.RegisterClip("Beep", 9, "Beep.wav")) << "registered before the swap";
    system.SetBackend(std::move(owned));
    EXPECT_NEAR(system.ClipLength("Beep"), 0.25f, 1e-3) << "the mixer tells the real length";

    SceneObject& listener = world.CreateObject("MainCamera");
    system.SetListener(&listener);
    struct Case {
        const char* name;
        Vec3 at;
        float gain, pan;
    };
    // minDistance 1, maxDistance 60: full inside 1, linear to nothing at 60.
    const Case cases[] = {
        {"near, a little left", {-0.5f, 0, 0}, 1.0f, -0.5f},
        {"far right", {30, 0, 0}, 1.0f - 29.0f / 59.0f, 1.0f},
        {"ahead", {0, 0, 20}, 1.0f - 19.0f / 59.0f, 0.0f},
        {"beyond hearing", {-70, 0, 0}, 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& obj = world.CreateObject(c.name);
        obj.SetPosition(c.at);
        auto& src = obj.AddComponent<AudioSource>();
        src.SetClip("Beep");
        // Without the loop the quarter-second clip could end before its levels are read.
        src.SetLoop(true);
        src.SetPositional(true);
        src.SetMaxDistance(60);
        src.Play();
        EXPECT_NEAR(src.Gain(), c.gain, 1e-4);
        // Pan follows the sideways offset and stops at 1 on either side: -0.5 stays -0.5, 30
        // becomes 1, -70 becomes -1, and a source straight ahead gets 0.
        EXPECT_NEAR(src.Pan(), c.pan, 1e-4);
        auto levels = mixer->Levels(src.VoiceId());
        ASSERT_TRUE(levels.has_value());
        // At distance 30 the gain is 1 - 29/59, about 0.508, giving volume 65; at distance 20 it
        // is about 0.678, giving 87.
        EXPECT_EQ(levels->volume, std::lround(c.gain * 128));
        auto [left, right] = MixerAudioBackend::PanLevels(c.pan);
        EXPECT_EQ(levels->left, left);
        EXPECT_EQ(levels->right, right);
    }
    // Constant power, full in the middle, silent on the far side.
    EXPECT_EQ(MixerAudioBackend::PanLevels(0), std::make_pair(uint8_t{255}, uint8_t{255}));
    // The numbers agree with a quarter-circle pan: at -0.5 the angle is 22.5 degrees, and sin × √2
    // × 255 gives 138 on the right. The left would come to about 333 and is capped at 255.
    EXPECT_EQ(MixerAudioBackend::PanLevels(-0.5f), std::make_pair(uint8_t{255}, uint8_t{138}));
    EXPECT_EQ(MixerAudioBackend::PanLevels(1), std::make_pair(uint8_t{0}, uint8_t{255}));

    // The listener turns round: the right-hand source is heard on the left from the next frame.
    listener.SetRotation(Quat::Euler(0, 180, 0));
    // The device gets the new pan through this update. Game time stays at 0, since audio follows
    // real time.
    world.Update(0, 0.01f);
    // The objects made in the loop belong to the world, so they outlive it and can be found by
    // their case name.
    SceneObject* far = world.Find("far right");
    ASSERT_NE(far, nullptr);
    auto& src = *far->GetComponent<AudioSource>();
    EXPECT_NEAR(src.Pan(), -1, 1e-4);
    EXPECT_EQ(mixer->Levels(src.VoiceId())->left, 255);
    EXPECT_EQ(mixer->Levels(src.VoiceId())->right, 0);
    // Sound off silences the channel, the source keeps playing.
    system.SetMixerFloat("SoundVolume", -100);
    // The changed mixer value is looked for on the channel only after another frame.
    world.Update(0, 0.01f);
    EXPECT_TRUE(src.IsPlaying());
    EXPECT_EQ(mixer->Levels(src.VoiceId())->volume, 0);
}

} // namespace
