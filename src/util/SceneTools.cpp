// The scene-object helpers of GameTools and GlobalTools.
#include "platform/log/Log.h"
#include "platform/scene/SceneWorld.h"
#include "util/GameTools.h"
#include "util/GlobalTools.h"

namespace terminus {

void GameTools::SetActiveBetter(SceneObject* go, bool status) {
    if (!go) {
        log::Warning("对象为空.");
        return;
    }
    if (go->ActiveSelf() != status) go->SetActive(status);
}

// Children are never destroyed: surplus ones are only hidden and come back when a later count
// needs them. With five children and a count of 3, the last two are hidden; a negative count hides
// them all.
void GameTools::SetChildByCount(SceneObject& parent, int count, const SceneTemplate& tmpl) {
    if (count < 0) count = 0;
    SceneWorld& world = parent.World();
    while (parent.ChildCount() < static_cast<size_t>(count)) world.Instantiate(tmpl, &parent);
    for (size_t i = 0; i < parent.ChildCount(); ++i) SetActiveBetter(parent.Child(i), i < static_cast<size_t>(count));
}

SceneObject& GlobalTools::CreateGO(const std::string& name, SceneObject* parent) {
    // A parent decides the world; the current one is used only for a root object.
    SceneWorld& world = parent ? parent->World() : SceneWorld::Current();
    SceneObject& go = world.CreateObject(name, parent);
    go.SetLocalPosition(Vec3::Zero());
    go.SetLocalRotation(Quat::Identity());
    go.SetLocalScale(Vec3::One());
    return go;
}

} // namespace terminus
