#pragma once
// The presentation's services, built into a context at start-up after the agents'.
namespace terminus {

class Context;

// The state of the presentation hooks.
void BuildPresentationServices(Context& ctx);
// The scene components that are no part of a scene, made once on "BootObj" (kept across scene
// loads): AudioManager, CameraManager, EffectManager. Needs the context's scene world.
void BuildBootObjServices(Context& ctx);

} // namespace terminus
