/*
 * Checks that sounds and particle effects draw on pools of reusable players and instances, and
 * that sound settings, music fades and the listener behave over simulated time. Most tests ask a
 * manager for a player or effect, run frames past its length, then count what is held, idle or
 * newly made. Time moves only through Frame and RunSeconds, so each wait is chosen against a clip
 * length, a start delay or an effect's duration. The last two groups cover saved settings reaching
 * the mixer after a short delay and an effect steering to a target.
 */
#include <set>
#include <string>
#include <vector>

#include "presentation/AudioManager.h"
#include "presentation/EffectManager.h"
#include "presentation/PresentationTestSupport.h"

namespace terminus::testing {
namespace {

struct SoundPoolTest : PresentationTest {
    AudioManager* audio = nullptr;
    void SetUp() override {
        AudioSystem& sys = AudioSystem::Current();
        // The second argument is the clip's length in seconds, which decides when a one-shot ends;
        // the waits in the tests below are picked around these numbers. Clips are registered
        // before the manager is created.
        sys.RegisterClip("BuyTicketComplete", 0.5f);
        sys.RegisterClip("BuildingHammer", 1.0f);
        sys.RegisterClip("Honk", 0.8f);
        sys.RegisterClip("MainScene", 60.0f);
        sys.RegisterClip("Other", 30.0f);
        SceneObject& holder = World().CreateObject("AudioManager");
        auto& a = holder.AddComponent<AudioManager>(); // Awake: Init with the default sound list
        audio = &a;
    }
};

TEST_F(SoundPoolTest, PlayersPreparedAtStartBecomeNewPlayersInOrderThenPlayersAreMade) {
    EXPECT_EQ(audio->PreparedCount(), AudioManager::kPreparedPlayers);
    EXPECT_EQ(audio->PlayerCount(), 0u);
    std::vector<AudioSource*> held;
    // Two more than were prepared, so the last two players have to be made on demand. Looping
    // keeps each one held, so none can return early and be handed out twice, and the names count
    // on without a gap.
    for (size_t i = 0; i < AudioManager::kPreparedPlayers + 2; ++i) {
        AudioSource* p = audio->PlaySound(SoundName::BuildingHammer, Vec3{0, 0, 0}, true, false);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Object().Name(), "soundSource_" + std::to_string(i));
        EXPECT_TRUE(p->IsPlaying());
        held.push_back(p);
    }
    // Prepared players join PlayerCount only when they are handed out, which is why that count
    // began at 0.
    EXPECT_EQ(audio->PreparedCount(), 0u);
    EXPECT_EQ(audio->PlayerCount(), AudioManager::kPreparedPlayers + 2);
    EXPECT_EQ(std::set<AudioSource*>(held.begin(), held.end()).size(), held.size());
    // Stopping by name releases every held player of that sound at once.
    audio->StopSound(SoundName::BuildingHammer);
    EXPECT_EQ(audio->PoolCount(), held.size());
    EXPECT_EQ(audio->HeldCount(SoundName::BuildingHammer), 0u);
    for (AudioSource* p : held) EXPECT_FALSE(p->IsPlaying());
}

TEST_F(SoundPoolTest, AFinishedOneShotGoesBackToThePoolAndIsReused) {
    AudioSource* first = audio->PlaySound(SoundName::Honk, Vec3{0, 0, 0}, false, true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_EQ(first->Object().Name(), "soundSource_0");
    EXPECT_EQ(audio->HeldCount(SoundName::Honk), 1u);
    RunSeconds(0.5f);
    EXPECT_EQ(audio->PoolCount(), 0u); // still playing: held
    // The run now totals 1.1 s, past the 0.8 s clip, so the player has gone back by itself.
    RunSeconds(0.6f);
    EXPECT_EQ(audio->HeldCount(SoundName::Honk), 0u);
    EXPECT_EQ(audio->PoolCount(), 1u);
    AudioSource* second = audio->PlaySound(SoundName::BuyTicketComplete, Vec3{50, 0, 50}, false, false);
    // The pooled player is taken before a new one is made, so PlayerCount stays at 1. Clip and
    // positional flag must be set afresh on each use, or the Honk's values would leak into this
    // sound.
    EXPECT_EQ(second, first);
    EXPECT_EQ(audio->PlayerCount(), 1u);
    EXPECT_EQ(second->Clip(), "BuyTicketComplete");
    EXPECT_FALSE(second->Positional());
}

TEST_F(SoundPoolTest, ASecondCopyCloseByIsSuppressedUntilTheFirstIsReturned) {
    ASSERT_FLOAT_EQ(audio->FindSound(SoundName::BuyTicketComplete)->OnlyOneDistance, 3);
    AudioSource* first = audio->PlaySound(SoundName::BuyTicketComplete, Vec3{10, 0, 10}, false, true);
    ASSERT_NE(first, nullptr);
    // Only horizontal distance counts: (10, 10) to (11, 11) is about 1.41, under the limit of 3,
    // and the height of 5 is ignored. The next call is 10 away and plays.
    EXPECT_EQ(audio->PlaySound(SoundName::BuyTicketComplete, Vec3{11, 5, 11}, false, true), nullptr);
    EXPECT_NE(audio->PlaySound(SoundName::BuyTicketComplete, Vec3{20, 0, 10}, false, true), nullptr); // far enough
    audio->PlaySound(nullptr); // suppressed players need no check
    RunSeconds(1.0f);
    EXPECT_NE(audio->PlaySound(SoundName::BuyTicketComplete, Vec3{11, 5, 11}, false, true), nullptr);
}

TEST_F(SoundPoolTest, ALoopStaysHeldUntilStoppedThenItsPlayerServesTheNextSound) {
    AudioSource* hammer = audio->PlaySound(SoundName::BuildingHammer, Vec3{}, true, true);
    ASSERT_NE(hammer, nullptr);
    // Three times the 1 s clip, so a player returned at the end of its clip would show up here.
    RunSeconds(3.0f);
    EXPECT_TRUE(hammer->IsPlaying());
    EXPECT_TRUE(audio->IsHeld(hammer));
    audio->StopSound(SoundName::BuildingHammer);
    EXPECT_FALSE(hammer->IsPlaying());
    EXPECT_EQ(audio->HeldCount(SoundName::BuildingHammer), 0u);
    EXPECT_EQ(audio->PlaySound(SoundName::Honk, Vec3{}, false, true), hammer);
    // The loop flag must be cleared on reuse, or the Honk would never end and its player would
    // never come back.
    EXPECT_FALSE(hammer->Loop());
}

TEST_F(SoundPoolTest, AHeldOneShotIsNotReturnedWhenPausedOrEnded) {
    // Preloading gives out a player without tying it to the end of its clip, so the caller has to
    // give it back through StopSound.
    AudioSource* p = audio->PreLoadSound(SoundName::Honk, Vec3{}, false, false);
    audio->PlaySound(p, false);
    RunSeconds(0.1f);
    p->Pause();
    // Longer than the whole 0.8 s clip: a paused player must not be mistaken for a finished one.
    RunSeconds(1.0f);
    EXPECT_TRUE(audio->IsHeld(p));
    p->UnPause();
    RunSeconds(2.0f); // played to its end
    EXPECT_TRUE(audio->IsHeld(p));
    audio->StopSound(p);
    EXPECT_FALSE(audio->IsHeld(p));
    EXPECT_EQ(audio->PoolCount(), 1u);
    audio->StopSound(p); // a second stop changes nothing
    EXPECT_EQ(audio->PoolCount(), 1u);
}

TEST_F(SoundPoolTest, SoundAndMusicSettingsDriveTheMixer) {
    AudioSystem& sys = AudioSystem::Current();
    AudioSource* p = audio->PlaySound(SoundName::BuildingHammer, Vec3{}, true, false);
    audio->SetSoundSetting(false);
    // Muting works through the mixer group, at -100 for off and 0 for on, and leaves the player's
    // own state alone. That lets a loop be heard again when the setting returns.
    EXPECT_EQ(sys.GetMixerFloat("SoundVolume"), -100.0f);
    EXPECT_TRUE(p->IsPlaying()); // keeps running silently
    EXPECT_FLOAT_EQ(p->Gain(), 0);
    audio->SetSoundSetting(true);
    EXPECT_EQ(sys.GetMixerFloat("SoundVolume"), 0.0f);
    EXPECT_GT(p->Gain(), 0);
    audio->SetMusicSetting(false);
    EXPECT_EQ(sys.GetMixerFloat("MusicVolume"), -100.0f);
    audio->SetMusicSetting(true);
    EXPECT_EQ(sys.GetMixerFloat("MusicVolume"), 0.0f);
}

TEST_F(SoundPoolTest, MusicPlaysOnTheMainCamerasPlayerAndFades) {
    audio->PlayMusic(MusicName::MainScene, false, true); // no camera: nothing
    SceneObject& cam = MakeCamera();
    audio->PlayMusic(MusicName::MainScene, false, true); // no player under it: nothing
    // Music has no pooled player; it uses an AudioSource on a child of the main camera. The output
    // group makes the music setting apply to it.
    SceneObject& music = World().CreateObject("Music", &cam);
    auto& src = music.AddComponent<AudioSource>();
    src.SetOutputGroup("Music");
    audio->PlayMusic(MusicName::MainScene, false, true);
    EXPECT_TRUE(src.IsPlaying());
    EXPECT_EQ(src.Clip(), "MainScene");
    EXPECT_TRUE(src.Loop());
    audio->SetMusicSetting(false);
    EXPECT_FLOAT_EQ(src.Gain(), 0);
    audio->SetMusicSetting(true);
    EXPECT_GT(src.Gain(), 0);

    // A fade goes down to silence, switches, and comes back up.
    audio->MusicList.push_back(MusicDomain{MusicName::MainScene, "Other"});
    // The source starts on a different clip, so the moment of the switch can be seen.
    src.Stop();
    src.SetClip("Other");
    src.Play();
    audio->Init(); // the duplicate entry is a content error; the first stays
    audio->PlayMusic(MusicName::MainScene, true, true);
    // At 2 s the old clip is still playing but quieter. The clip changes only once the fade has
    // gone down, by 6 s here, and the volume is full again by 12 s.
    RunSeconds(2.0f, 0.1f);
    EXPECT_LT(src.Volume(), 0.9f);
    EXPECT_EQ(src.Clip(), "Other");
    RunSeconds(4.0f, 0.1f);
    EXPECT_EQ(src.Clip(), "MainScene");
    RunSeconds(6.0f, 0.1f);
    EXPECT_FLOAT_EQ(src.Volume(), 1);
}

TEST_F(SoundPoolTest, TheListenerStandsWhereTheViewCentreMeetsTheGround) {
    // At 45 degrees the view drops as fast as it moves forward: from height 60 it meets the ground
    // 60 further on, at z = -70 + 60 = -10. That is 60 * sqrt(2), about 85, from the camera.
    SceneObject& cam = MakeCamera({10, 60, -70}); // looking down at 45 degrees
    AudioSource* centre = audio->PlaySound(SoundName::BuildingHammer, Vec3{10, 0, -10}, true, true);
    AudioSource* side = audio->PlaySound(SoundName::Honk, Vec3{40, 0, -10}, true, true);
    ASSERT_NE(centre, nullptr);
    ASSERT_NE(side, nullptr);
    // The listener is placed during a frame, so its position, gain and pan are read only after one
    // has run.
    Frame();
    Vec3 at = AudioSystem::Current().ListenerPosition();
    EXPECT_NEAR(at.x, 10, 1e-3);
    EXPECT_NEAR(at.y, 0, 1e-3);
    EXPECT_NEAR(at.z, -10, 1e-3);
    EXPECT_NEAR(centre->Gain(), 1, 1e-4) << "the middle of the screen is heard in full, though the camera is 85 away";
    EXPECT_GT(side->Gain(), 0.4f);
    EXPECT_NEAR(side->Pan(), 1, 1e-4) << "right of the screen, right ear";
    // The listener moves to x 70 with the camera, so the sound at x 40 goes from 30 to its right
    // to 30 to its left.
    cam.SetPosition({70, 60, -70});
    Frame();
    EXPECT_NEAR(side->Pan(), -1, 1e-4) << "the camera moved past it";
}

TEST(SoundDistance, HorizontalDistanceIgnoresHeightAndRoundsToTwoPlaces) {
    EXPECT_FLOAT_EQ(AudioManager::GetDistanceOnYPlane({0, 0, 0}, {3, 100, 4}), 5);
    EXPECT_FLOAT_EQ(AudioManager::GetDistanceOnYPlane({0, 0, 0}, {1, 0, 1}), 1.41f);
    // 0.125 is exact in binary, so this is a true tie between 0.12 and 0.13.
    EXPECT_FLOAT_EQ(AudioManager::GetDistanceOnYPlane({0, 0, 0}, {0.125, 0, 0}), 0.12f); // half to even
}

TEST(SoundNames, ParseByNameOrNumber) {
    EXPECT_EQ(ParseSoundName("Wave"), SoundName::Wave);
    // Numbers are matched against the enum's values, so reordering SoundName changes what a number
    // means. An unknown name or an out-of-range number gives nullopt rather than a default.
    EXPECT_EQ(ParseSoundName("15"), SoundName::Honk);
    EXPECT_EQ(ParseSoundName("Nope"), std::nullopt);
    EXPECT_EQ(ParseSoundName("26"), std::nullopt);
    EXPECT_EQ(ParseParticleName("CustomerIncome"), ParticleName::CustomerIncome);
}

struct EffectPoolTest : PresentationTest {
    EffectManager* fx = nullptr;
    void SetUp() override {
        // The base fixture leaves the effect manager out, so it has to be built before GetInstance
        // is called.
        BuildBootObjServices(ctx);
        fx = EffectManager::GetInstance();
    }
};

TEST_F(EffectPoolTest, SiteEffectsArePooledAndReused) {
    std::vector<SceneObject*> seen;
    for (int i = 0; i < 10; ++i) {
        SceneObject* e = fx->PlaySiteParticle(ParticleName::GetIncome, {float(i), 0, 0}, {}, 0.2f);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->ActiveSelf());
        EXPECT_FLOAT_EQ(e->Position().x, float(i));
        ASSERT_NE(e->GetComponent<ParticleSystem>(), nullptr);
        EXPECT_TRUE(e->GetComponent<ParticleSystem>()->IsPlaying());
        seen.push_back(e);
        // An effect is out for 1.2 s and a new one starts every 0.5 s. Those started at 0, 0.5 and
        // 1.0 overlap, and by 1.5 the first is idle again, so ten plays need no more than three
        // instances.
        RunSeconds(0.5f); // at most three are out at once (1 s + 0.2 s each)
    }
    EXPECT_LE(fx->InstanceCount(ParticleName::GetIncome), 3u);
    // The last effect has now had 1.8 s in all, so every instance should be idle and inactive.
    RunSeconds(1.3f);
    EXPECT_EQ(fx->IdleCount(ParticleName::GetIncome), fx->InstanceCount(ParticleName::GetIncome));
    EXPECT_FALSE(seen.back()->ActiveSelf());
}

TEST_F(EffectPoolTest, PreparedInstancesAreHandedOutBeforeAnyIsMadeAndCountOnceOut) {
    // Prepared instances are counted apart from InstanceCount until first used. After that they
    // return to the idle list, not to the prepared stock, which is why the prepared count stays
    // one lower to the end.
    const size_t prepared = fx->PreparedCount(ParticleName::CustomerIncome);
    ASSERT_GT(prepared, 0u);
    EXPECT_EQ(fx->InstanceCount(ParticleName::CustomerIncome), 0u);
    EXPECT_EQ(fx->PreparedCount(ParticleName::BuildComplete), 0u);
    SceneObject* e = fx->PlaySiteParticle(ParticleName::CustomerIncome, {1, 0, 0}, {}, 0.2f);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->ActiveSelf());
    EXPECT_EQ(fx->PreparedCount(ParticleName::CustomerIncome), prepared - 1);
    EXPECT_EQ(fx->InstanceCount(ParticleName::CustomerIncome), 1u);
    RunSeconds(2);
    EXPECT_FALSE(e->ActiveSelf());
    EXPECT_EQ(fx->IdleCount(ParticleName::CustomerIncome), 1u);
    EXPECT_EQ(fx->PlaySiteParticle(ParticleName::CustomerIncome, {2, 0, 0}, {}, 0.2f), e) << "the idle one comes first";
    EXPECT_EQ(fx->PreparedCount(ParticleName::CustomerIncome), prepared - 1);
}

TEST_F(EffectPoolTest, TheDelayedActionRunsAfterTheStartDelay) {
    int ran = 0;
    fx->PlaySiteParticle(
        ParticleName::BuildComplete, {}, [&] { ++ran; }, 0.5f);
    RunSeconds(0.4f);
    EXPECT_EQ(ran, 0);
    RunSeconds(0.2f);
    EXPECT_EQ(ran, 1);
    // The action has run but the effect itself is still out; it becomes idle only after it has
    // played on past the delay.
    EXPECT_EQ(fx->IdleCount(ParticleName::BuildComplete), 0u);
    RunSeconds(1.1f);
    EXPECT_EQ(fx->IdleCount(ParticleName::BuildComplete), 1u);
}

TEST_F(EffectPoolTest, AttachedEffectsReuseTheParentsChild) {
    EXPECT_EQ(fx->PlayParticle(ParticleName::ChangeTransportModel, nullptr), nullptr);
    SceneObject& bus = World().CreateObject("Bus");
    bus.SetPosition({3, 0, 3});
    SceneObject* e = fx->PlayParticle(ParticleName::ChangeTransportModel, &bus);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Parent(), &bus);
    EXPECT_EQ(e->Position(), bus.Position());
    // Long enough for the first play to end. The second call restarts the same child, so repeated
    // effects do not pile up under the bus.
    RunSeconds(1.5f);
    EXPECT_EQ(fx->PlayParticle(ParticleName::ChangeTransportModel, &bus), e);
    EXPECT_TRUE(e->GetComponent<ParticleSystem>()->IsPlaying());
    EXPECT_EQ(bus.ChildCount(), 1u);
}

} // namespace
} // namespace terminus::testing

#include "persistence/SaveTestSupport.h"
#include "persistence/SettingSaveDate.h"

namespace terminus::testing {
namespace {

struct SavedSoundSettingsTest : SaveTest {};

TEST_F(SavedSoundSettingsTest, TheSavedSettingsReachTheMixerShortlyAfterTheyAreAskedFor) {
    AudioManager& audio = SceneWorld::Current().CreateObject("Audio").AddComponent<AudioManager>();
    LoadAll();
    Record<SettingSaveDate>().IsMusicOn = false;
    Record<SettingSaveDate>().IsSoundOn = true;
    // Each mixer value starts opposite to its saved setting, sound off against on and music on
    // against off, so both have to change for the test to pass.
    AudioSystem::Current().SetMixerFloat("SoundVolume", -100);
    RunSeconds(0.1);
    EXPECT_EQ(AudioSystem::Current().GetMixerFloat("SoundVolume"), -100.0f) << "nothing reaches the mixer until asked";
    audio.ApplySavedSettingsSoon();
    // Asking only schedules the change; frames have to run before the mixer moves.
    EXPECT_EQ(AudioSystem::Current().GetMixerFloat("MusicVolume"), 0.0f); // not yet
    RunSeconds(0.1);
    EXPECT_EQ(AudioSystem::Current().GetMixerFloat("MusicVolume"), -100.0f);
    EXPECT_EQ(AudioSystem::Current().GetMixerFloat("SoundVolume"), 0.0f);
}

} // namespace
} // namespace terminus::testing

namespace terminus::testing {
namespace {

struct FlyingParticleTest : PresentationTest {};

TEST_F(FlyingParticleTest, TheEffectFliesToItsTargetAfterItsPlayTime) {
    SceneObject& coin = World().CreateObject("Coins");
    auto& ps = coin.AddComponent<ParticleSystem>();
    ps.SetPlayOnAwake(false);
    ps.SetDuration(3);
    ps.Stop(); // it started on being added
    auto& fly = coin.AddComponent<SetParticlePos>();
    SceneObject& bar = World().CreateObject("Bar");
    bar.SetPosition({1, 0, 0});
    fly.target = ObjectHandle<SceneObject>(bar);
    fly.speed = 0.1f;
    fly.Play();
    EXPECT_TRUE(ps.IsPlaying());
    // The flight begins somewhere between 0.45 s and 0.55 s after Play, so this stops just short
    // of it.
    RunSeconds(0.45f);
    EXPECT_EQ(coin.Position(), Vec3::Zero()); // waits its play time
    RunSeconds(0.1f);
    float x = coin.Position().x;
    EXPECT_GT(x, 0);
    // 0.1 s is 6 frames at 60 per second, and 6 * 0.1 gives the limit of 0.6; the small extra
    // allows for float rounding.
    EXPECT_LE(x, 0.6f + 1e-5f); // at most `speed` per frame
    fly.Play(); // still playing: ignored
    EXPECT_FLOAT_EQ(coin.Position().x, x);
    // Thirty more frames are ample for the rest of the 1 unit distance. The exact comparison holds
    // because the last step sets the target's position instead of approaching it.
    RunSeconds(0.5f);
    EXPECT_EQ(coin.Position(), bar.Position()); // placed on the target once close
    // This brings the total to 3.55 s, past the 3 s duration, after which steering has ended.
    RunSeconds(2.5f);
    EXPECT_FALSE(fly.IsSteering());
}

} // namespace
} // namespace terminus::testing
