#pragma once
// Puts the engine facilities into the current context: every platform component type the scene data
// may name, the per-frame ticks of the facilities that have one, and the sound clips.
namespace terminus {

void InstallPlatformServices();
// Registers the sound clips of the asset folder's clip catalog with the audio system (a missing or bad
// catalog is logged; the game then plays without those clips).
void LoadSoundClips();

} // namespace terminus
