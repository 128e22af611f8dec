/*
 * Checks AudioSystem and AudioSource against a backend that makes no sound but keeps the state of
 * its voices for inspection. Tests act on a source or on the mixer values, advance the world, and
 * compare the source's own answers with the voices the backend holds. The fixture gives the
 * backend to the system, which then owns it, and keeps a plain pointer to look inside. Positions
 * follow from clip lengths and real-time steps, so the expected numbers depend on both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestServices.h"
#include "platform/audio/Audio.h"
#include "platform/context/Context.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/scene/SceneWorld.h"

using namespace terminus;

namespace {

struct AudioTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    // The references below are looked up through Current(), so they have to come after the scope
    // and the services.
    SceneWorld& world = SceneWorld::Current();
    AudioSystem& audio = AudioSystem::Current();
    SilentAudioBackend* silent = nullptr;
    SceneObject& obj = world.CreateObject("Player");
    AudioSource* src = nullptr;

    void SetUp() override {
        auto backend = std::make_unique<SilentAudioBackend>();
        // Taken before the move, because afterwards the unique_ptr is empty. It stays valid as
        // long as the system keeps this backend.
        silent = backend.get();
        audio.SetBackend(std::move(backend));
        ASSERT_TRUE(audio.RegisterClip("Honk", 2.0f, "Sounds/Honk.wav"));
        // Registered without a file path; the silent backend needs only the length.
        ASSERT_TRUE(audio.RegisterClip("MainScene", 60.0f));
        src = &obj.AddComponent<AudioSource>();
    }
    // Game time stands still (paused game); audio follows real time.
    void Step(float real, int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Update(0, real);
    }
};

TEST(SilentAudioBackendTest, VoicesComeFromSparesMadeWithTheBackendAndGoBackBounded) {
    SilentAudioBackend backend;
    EXPECT_EQ(backend.SpareCount(), SilentAudioBackend::kMaxSpare);
    EXPECT_TRUE(backend.Voices().empty());
    std::vector<AudioBackend::Voice> voices;
    // Three more than the spares, so the store runs empty and further voices still have to start.
    for (size_t i = 0; i < SilentAudioBackend::kMaxSpare + 3; ++i) voices.push_back(backend.Start("Honk", 0, false, 1, 0));
    EXPECT_EQ(backend.SpareCount(), 0u);
    EXPECT_EQ(backend.Voices().size(), SilentAudioBackend::kMaxSpare + 3);
    EXPECT_EQ(backend.Voices().at(voices.back()).clip, "Honk");
    for (AudioBackend::Voice v : voices) backend.Stop(v);
    // All voices came back, but only kMaxSpare are kept, so a burst of sounds does not enlarge the
    // store for good.
    EXPECT_EQ(backend.SpareCount(), SilentAudioBackend::kMaxSpare);
    EXPECT_TRUE(backend.Voices().empty());
    // A reused voice starts clean.
    const auto v = backend.Start("MainScene", 3, true, 0.5f, -1);
    const auto& state = backend.Voices().at(v);
    EXPECT_EQ(state.clip, "MainScene");
    EXPECT_TRUE(state.loop);
    EXPECT_FALSE(state.paused);
    EXPECT_EQ(state.startedAt, 3);
}

TEST_F(AudioTest, OneShotPlaysForItsClipLengthOnRealTime) {
    ASSERT_TRUE(src->SetClip("Honk"));
    EXPECT_FLOAT_EQ(src->ClipLength(), 2);
    src->Play();
    EXPECT_TRUE(src->IsPlaying());
    ASSERT_EQ(silent->Voices().size(), 1u);
    EXPECT_EQ(silent->Voices().begin()->second.clip, "Honk");
    Step(0.5f, 3);
    EXPECT_TRUE(src->IsPlaying());
    EXPECT_NEAR(src->Time(), 1.5f, 1e-5);
    // Brings the time to exactly 2, the clip's length: reaching the end already counts as ended.
    Step(0.5f);
    EXPECT_FALSE(src->IsPlaying());
    EXPECT_EQ(src->Time(), 0) << "an ended clip rewinds";
    EXPECT_TRUE(silent->Voices().empty());
    src->Play();
    EXPECT_TRUE(src->IsPlaying()) << "and plays again from the start";
}

TEST_F(AudioTest, SourcesFollowAClipRegisteredAgainAndAChangedGroup) {
    ASSERT_TRUE(src->SetClip("Honk"));
    src->Play();
    Step(1.0f);
    ASSERT_TRUE(src->IsPlaying());
    // Registering a known name replaces its length, even for a source that is playing it. At 1.0
    // seconds it still runs; 0.3 more passes the new 1.2.
    ASSERT_TRUE(audio.RegisterClip("Honk", 1.2f));
    EXPECT_FLOAT_EQ(src->ClipLength(), 1.2f);
    Step(0.3f);
    EXPECT_FALSE(src->IsPlaying()) << "the new, shorter length ends it";

    audio.SetMixerFloat("MusicVolume", -80);
    // The source is not in the Music group yet, so the music volume leaves it alone.
    EXPECT_NEAR(src->Gain(), 1, 1e-5);
    src->SetOutputGroup("Music");
    // Exactly 0, although -80 dB would work out as 0.0001: such a low value is treated as silence.
    EXPECT_EQ(src->Gain(), 0) << "the gain of the group it now plays in";
}

TEST_F(AudioTest, LoopPauseSeekAndStop) {
    src->SetClip("Honk");
    src->SetLoop(true);
    src->Play();
    Step(0.5f, 5);
    EXPECT_TRUE(src->IsPlaying());
    // 2.5 seconds in a loop of 2 leave 0.5.
    EXPECT_NEAR(src->Time(), 0.5f, 1e-5);

    src->Pause();
    EXPECT_FALSE(src->IsPlaying());
    EXPECT_TRUE(src->IsPaused());
    EXPECT_TRUE(silent->Voices().begin()->second.paused);
    Step(1, 3);
    EXPECT_NEAR(src->Time(), 0.5f, 1e-5);
    src->Play(); // resumes where it was
    EXPECT_TRUE(src->IsPlaying());
    EXPECT_FALSE(silent->Voices().begin()->second.paused);
    EXPECT_NEAR(src->Time(), 0.5f, 1e-5);

    src->SetTime(1.75f);
    // Seeking while playing reaches the backend's voice too, not only the source's own clock.
    EXPECT_FLOAT_EQ(silent->Voices().begin()->second.startedAt, 1.75f);
    src->SetTime(99);
    EXPECT_FLOAT_EQ(src->Time(), 2) << "seeks are clamped to the clip";

    src->SetLoop(false);
    src->SetTime(1.5f);
    // 1.5 + 0.6 passes the length of 2, which ends the clip now that the loop is off.
    Step(0.6f);
    EXPECT_FALSE(src->IsPlaying()) << "without the loop the clip ends";

    src->SetTime(1);
    src->Play(); // seek while stopped: plays from there
    Step(0.5f);
    EXPECT_NEAR(src->Time(), 1.5f, 1e-5);
    src->Stop();
    EXPECT_FALSE(src->IsPlaying());
    EXPECT_FALSE(src->IsPaused());
    EXPECT_EQ(src->Time(), 0);
    EXPECT_TRUE(silent->Voices().empty());
}

TEST_F(AudioTest, UnknownClipsAreRefused) {
    log::Capture capture;
    EXPECT_FALSE(src->SetClip("Nope"));
    EXPECT_EQ(capture.Count(log::Level::Warning, "Nope"), 1);
    // The refused clip leaves the source with nothing to play, so Play has no effect.
    src->Play();
    EXPECT_FALSE(src->IsPlaying());
    EXPECT_TRUE(silent->Voices().empty());
    EXPECT_FALSE(audio.RegisterClip("Bad", -1));
}

TEST_F(AudioTest, HearingDistanceAndMixerVolumes) {
    src->SetClip("Honk");
    src->SetLoop(true);
    src->SetPositional(true);
    src->SetMinDistance(1);
    src->SetMaxDistance(11);
    obj.SetPosition({6, 0, 0});
    audio.SetListenerPosition({0, 0, 0});
    src->Play();
    // Gain is full up to distance 1 and falls evenly to nothing at 11, so at distance 6 it is 1 -
    // 5/10.
    EXPECT_NEAR(src->Gain(), 0.5f, 1e-5);
    SceneObject& camera = world.CreateObject("MainCamera");
    camera.SetPosition({20, 0, 0});
    // From here the listener's place is the camera's: 20 - 6 = 14 units away, beyond the maximum
    // of 11. The source goes on playing unheard.
    audio.SetListener(&camera);
    EXPECT_FALSE(src->IsAudible()) << "beyond the hearing distance";
    EXPECT_TRUE(src->IsPlaying());
    camera.SetPosition({6, 0, 0.5f});
    // The source is now 0.5 away, inside the minimum distance, so its gain is full. The backend's
    // value is read after a frame has passed.
    Step(0.1f);
    EXPECT_NEAR(silent->Voices().begin()->second.gain, 1, 1e-5) << "the backend hears of gain changes";

    // Sound off keeps the player running silently; on restores the volume at once.
    ASSERT_TRUE(audio.SetMixerFloat("SoundVolume", -100));
    EXPECT_EQ(src->Gain(), 0);
    EXPECT_TRUE(src->IsPlaying());
    audio.SetMixerFloat("SoundVolume", 0);
    EXPECT_NEAR(src->Gain(), 1, 1e-5);
    EXPECT_EQ(audio.GetMixerFloat("SoundVolume"), 0.0f);
    EXPECT_FALSE(audio.GetMixerFloat("Nope").has_value());

    // 2D music follows the music volume only.
    SceneObject& m = world.CreateObject("Music");
    auto& music = m.AddComponent<AudioSource>();
    music.SetOutputGroup("Music");
    music.SetClip("MainScene");
    music.Play();
    audio.SetMixerFloat("SoundVolume", -100);
    EXPECT_NEAR(music.Gain(), 1, 1e-5);
    // -6.0206 dB is a factor of 10^(-6.0206/20), which is 0.5.
    audio.SetMixerFloat("MusicVolume", -6.0206f);
    EXPECT_NEAR(music.Gain(), 0.5f, 1e-3);
}

TEST_F(AudioTest, SourcesFromDataAndTheClipCatalog) {
    RegisterAudioComponents(ComponentRegistry::Current());
    auto catalog = json::Parse(R"({"clips": [{"name": "Wave", "path": "Sounds/Wave.wav", "length": 4.5},
                                             {"name": "BirdCall", "length": 1}]})");
    ASSERT_TRUE(catalog);
    std::string error;
    ASSERT_TRUE(audio.LoadClipCatalog(*catalog, &error)) << error;
    EXPECT_FLOAT_EQ(audio.ClipLength("Wave"), 4.5f);
    EXPECT_EQ(audio.FindClip("Wave")->path, "Sounds/Wave.wav");
    // The first entry is valid and only the second lacks its length, which shows that a catalog is
    // taken as a whole or not at all.
    auto bad = json::Parse(R"({"clips": [{"name": "Ok", "length": 1}, {"name": "NoLength"}]})");
    EXPECT_FALSE(audio.LoadClipCatalog(*bad, &error));
    EXPECT_NE(error.find("NoLength"), std::string::npos);
    EXPECT_EQ(audio.FindClip("Ok"), nullptr) << "a bad catalog registers nothing";

    auto data = json::Parse(R"({"name": "Shore", "components": [{"type": "AudioSource",
        "fields": {"clip": "Wave", "loop": true, "playOnAwake": true, "positional": true, "maxDistance": 30}}]})");
    auto tmpl = SceneTemplate::FromJson(*data, &error);
    ASSERT_TRUE(tmpl) << error;
    SceneObject& shore = world.Instantiate(*tmpl);
    auto* wave = shore.GetComponent<AudioSource>();
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->IsPlaying());
    EXPECT_TRUE(wave->Loop());
    EXPECT_FLOAT_EQ(wave->MaxDistance(), 30);
    Step(1, 5);
    // Five seconds in a loop of 4.5 leave 0.5.
    EXPECT_NEAR(wave->Time(), 0.5f, 1e-4);

    shore.SetActive(false);
    EXPECT_FALSE(wave->IsPlaying()) << "a hidden player stops";
    shore.SetActive(true);
    // playOnAwake applies again when the object is shown, not only when it is created.
    EXPECT_TRUE(wave->IsPlaying());
    shore.Destroy();
    // Destroyed objects are removed at this flush, so the voices are counted after it.
    world.FlushDestroyed();
    EXPECT_EQ(silent->Voices().size(), 0u) << "no voice outlives its player";
}

} // namespace
