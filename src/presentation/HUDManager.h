#pragma once
// The overlay layer: one layer object per overlay kind (drawn in ascending priority), overlays made
// from templates and pooled per kind when freed, emojis drawn by chance, and the per-frame placement
// of every overlay over its world anchor (after all other updates of the frame).
//
// Scene fields: "hudObjs" [{"type": 8, "template": "UI/HUD/HUDAddNum", "priority": 8}]. A kind with no
// entry (or whose template cannot be loaded) uses a built-in template.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/MonoSingleton.h"
#include "platform/input/Camera.h"
#include "platform/pool/KeptQueue.h"
#include "platform/scene/SceneTemplate.h"
#include "presentation/HUD.h"

namespace terminus {

class SceneWorld;

struct HUDObj {
    HUDType type = HUDType::None;
    std::string templatePath;
    int priority = 0;
    std::shared_ptr<const SceneTemplate> tmpl;
};

class HUDManager : public MonoSingletonAuto<HUDManager> {
public:
    // Percent chances of Happy, Angry, Boring.
    static constexpr std::array<float, 3> EmojiRate = {10, 100, 15};

    std::vector<HUDObj> hudObjs;

    void Init() override;

    // An active overlay of that kind, drawn last within its layer; nullptr when the kind has no template.
    HUDBase* CreateHUD(HUDType type);
    template <class T> T* CreateHUD(HUDType type) { return dynamic_cast<T*>(CreateHUD(type)); }
    // Gives an overlay back (nothing for none or one already free).
    void FreeHud(HUDBase* hud);
    // Maybe shows an emoji over the owner; the emoji shown, or nullptr.
    HUDEmoji* ShowEmojiHud(EnumEmojiType emojiType, SceneObject* owner);

    Camera* MainCamera();
    // Overlay canvases need no camera: their units are screen pixels.
    Camera* UICamera() const { return nullptr; }

    // The layer of a kind (made when missing).
    SceneObject* GroupFor(HUDType type);
    size_t FreeCount(HUDType type) const;
    // Overlays of the kinds that come and go with every passenger are made at start and wait, apart
    // from the idle ones, until the pool of their kind runs dry: then one is handed out instead of
    // being copied from its template in play.
    size_t PreparedCount(HUDType type) const;
    // How many of each such kind a full station shows at once: a countdown over every item in use, the
    // income numbers of a second at the top time scale, the emojis of a crowd giving up.
    struct Prepared {
        HUDType type;
        size_t count;
    };
    static constexpr std::array<Prepared, 3> kPrepared{{{HUDType::HUDCountdown, 64}, {HUDType::HUDAddNum, 32}, {HUDType::HUDEmoji, 24}}};
    size_t ActiveCount() const { return _active.size(); }
    // Places every active overlay over its anchor.
    void LateUpdate();

    // A screen overlay canvas "HUDCanvas" holding a HUDManager, made in the active scene when the
    // loaded scenes have no HUDManager; returns the instance either way.
    static HUDManager& EnsureInScene(SceneWorld& world);

    bool SetField(const std::string& field, const json::Value& value) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void CreateHudGroups();
    void PrepareHuds();
    static constexpr size_t kPoolReserve = 128; // room made at start in each idle list (and 4x in the active list)
    // An overlay of that kind made from its template under its layer (null without a usable one).
    HUDBase* MakeHud(HUDType type);
    SceneObject& MakeGroup(HUDType type);
    const HUDObj* FindObj(HUDType type) const;
    // Drops entry i of the active list; the entry moved into its place learns its new index.
    void RemoveActiveAt(size_t i);

    std::map<HUDType, KeptQueue<ObjectHandle<HUDBase>>> _hudPool; // idle, longest idle first
    std::map<HUDType, std::vector<ObjectHandle<HUDBase>>> _prepared; // handed out from the back
    std::map<HUDType, ObjectHandle<SceneObject>> _hudGroup;
    ObjectHandle<Camera> _mainCamera;
    std::vector<ObjectHandle<HUDBase>> _active; // unordered; each overlay knows its index
};

// The built-in template of an overlay kind.
json::Value DefaultHudTemplate(HUDType type);

} // namespace terminus
