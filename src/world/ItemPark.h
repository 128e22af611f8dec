#pragma once
// A parking bay with a taxi's drive-in and drive-out paths; the security hall seating with its second
// layout; and two authoring-only components.
#include <vector>

#include "world/ItemBase.h"

namespace terminus {

class ItemPark : public ItemBase {
public:
    ObjectHandle<SceneObject> enterPath;
    ObjectHandle<SceneObject> leavePath;
    SceneObject* GetEnterPath() const { return enterPath.Get(); }
    SceneObject* GetLeavePath() const { return leavePath.Get(); }
};

class LobbySeat : public Component {
public:
    ObjectHandle<SceneObject> lv2ShowObjs;
    ObjectHandle<SceneObject> lv1NavCut;
    ObjectHandle<SceneObject> lv2NavCut;
    void ShowLv2Objs(bool isShow);
};

// Authoring aid for line corners: no behaviour at run time; disables itself at start.
class QueuePoint : public Component {
public:
    RefList<SceneObject> QueuePointGroups;
    float QueueSpace = 1;
    void Start() override { SetEnabled(false); }
};

// Marks a model that carries navigation cuts.
class NavMeshCutTool : public Component {
public:
    RefList<SceneObject> MeshCuts;
};

} // namespace terminus
