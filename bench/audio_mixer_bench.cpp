// What real sound costs a frame, on SDL2_mixer's dummy device with the game's own clips: starting and
// stopping one-shots on the channel pool, a frame of 32 playing positional sources whose gain and pan
// follow a moving listener, and (once, at start) decoding every clip of the catalog. The worst call
// is reported beside the mean: sound must never hold a frame up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/AssetDatabase.h"
#include "platform/audio/Audio.h"
#include "platform/audio/MixerAudio.h"
#include "platform/context/Context.h"
#include "platform/context/PlatformStartup.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneWorld.h"

using namespace terminus;

namespace {

double MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A context with the mixer and every committed clip loaded; false (the run skipped) without a device.
struct SoundRig {
    Context ctx;
    ContextScope scope{ctx};
    struct Built {
        explicit Built(Context& c) { BuildPlatformServices(c); }
    } built{ctx};
    audio::MixerAudioBackend* mixer = nullptr;
    double loadMs = 0;

    bool Open(benchmark::State& state) {
        log::SetLevel(log::Level::Error);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        ctx.Get<AssetDatabase>().SetRoot(TERMINUS_SOURCE_ASSETS);
        std::string error;
        auto backend = audio::MakeMixerBackend(&error);
        if (!backend) {
            state.SkipWithError(error.c_str());
            return false;
        }
        mixer = backend.get();
        AudioSystem::Current().SetBackend(std::move(backend));
        auto catalog = ctx.Get<AssetDatabase>().LoadNow("Sounds/Clips", AssetKind::Text, &error);
        auto t0 = std::chrono::steady_clock::now();
        if (!catalog || !catalog->Json() || !AudioSystem::Current().LoadClipCatalog(*catalog->Json(), &error)) {
            state.SkipWithError(("the clip catalog does not load: " + error).c_str());
            return false;
        }
        loadMs = MsSince(t0);
        return true;
    }
};

void BM_MixerOneShotStartStop(benchmark::State& state) {
    SoundRig rig;
    if (!rig.Open(state)) return;
    const char* clips[] = {"GetIncome", "Honk", "BuyTicketComplete", "ShopBuildUi"};
    double worst = 0;
    size_t i = 0;
    std::vector<AudioBackend::Voice> playing;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        AudioBackend::Voice v = rig.mixer->Start(clips[i % 4], 0, false, 0.8f, 0.3f);
        playing.push_back(v);
        if (playing.size() > 16) { // keep half the pool busy
            rig.mixer->Stop(playing.front());
            playing.erase(playing.begin());
        }
        worst = std::max(worst, MsSince(t0));
        ++i;
    }
    state.counters["worst_ms"] = worst;
    state.counters["catalog_load_ms"] = rig.loadMs;
}

void BM_MixerFrameOf32PositionalSources(benchmark::State& state) {
    SoundRig rig;
    if (!rig.Open(state)) return;
    SceneWorld& world = SceneWorld::Current();
    const char* loops[] = {"BuildingHammer", "ParkingLot", "Wave", "BirdCall"};
    for (int k = 0; k < 32; ++k) {
        SceneObject& obj = world.CreateObject("Source" + std::to_string(k));
        obj.SetPosition({static_cast<float>(k % 8) * 12 - 42, 0, static_cast<float>(k / 8) * 15 - 20});
        auto& src = obj.AddComponent<AudioSource>();
        src.SetClip(loops[k % 4]);
        src.SetLoop(true);
        src.SetPositional(true);
        src.SetMaxDistance(60);
        src.Play();
    }
    double worst = 0;
    float x = 0;
    for (auto _ : state) {
        x = x > 40 ? -40 : x + 0.5f; // the camera pans every frame: every source's gain and pan change
        AudioSystem::Current().SetListenerPosition({x, 0, 0});
        auto t0 = std::chrono::steady_clock::now();
        world.Update(0, 1.0f / 60);
        worst = std::max(worst, MsSince(t0));
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["idle_channels"] = rig.mixer->IdleChannels();
}

BENCHMARK(BM_MixerOneShotStartStop)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixerFrameOf32PositionalSources)->Iterations(5000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
