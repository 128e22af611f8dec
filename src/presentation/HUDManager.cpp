/*
 * Hands out overlays by kind and takes them back for reuse. Init loads the configured templates,
 * fills the gaps with built-in ones, makes one group per kind and then a stock of ready instances.
 * CreateHUD looks for an idle overlay, then a prepared one, and otherwise makes a new one; FreeHud
 * releases it and returns it to the idle queue. Overlays in use stand in an active list, and each
 * stores its own index there, so the two must change together. LateUpdate walks that list each
 * frame to place the overlays over their anchors.
 */
#include "presentation/HUDManager.h"

#include <algorithm>

#include "core/FrameLoop.h"
#include "core/MyGameEntry.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/Canvas.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/RectTransform.h"

namespace terminus {

namespace {

// The helpers from here on build the JSON that SceneTemplate::FromJson reads, one component or
// node at a time.
json::Value Rect(float w, float h, float x = 0, float y = 0) {
    return {{"type", "RectTransform"}, {"fields", {{"sizeDelta", {w, h}}, {"anchoredPosition", {x, y}}}}};
}
json::Value Node(const std::string& name, json::Value components, json::Value children = json::Value::array(), bool active = true) {
    if (!children.is_array()) children = json::Value::array();
    json::Value n = {{"name", name}, {"layer", "UI"}, {"components", std::move(components)}, {"children", std::move(children)}};
    // The key is written just for nodes that start hidden.
    if (!active) n["active"] = false;
    return n;
}
// Texts do not take taps, so a label never blocks the click area it is drawn over.
json::Value TextComp(const std::string& text, int size, const char* color = "#FFFFFF") {
    return {{"type", "Text"},
            {"fields", {{"text", text}, {"fontSize", size}, {"alignment", "MiddleCenter"}, {"raycastTarget", false}, {"color", color}}}};
}
// An image; `color` "#RRGGBBAA" (a clear one only takes taps), `radius` rounds its corners.
json::Value ImageComp(bool filled, bool raycast = false, const char* color = "#FFFFFF", float radius = 0) {
    json::Value f = {{"raycastTarget", raycast}, {"color", color}};
    if (filled) {
        f["type"] = "Filled";
        // Filled images are the progress rings; they start empty until the overlay sets an amount.
        f["fillAmount"] = 0.0;
    }
    if (radius > 0) f["cornerRadius"] = radius;
    return {{"type", "Image"}, {"fields", f}};
}
// A soft round plate behind an overlay's content.
json::Value Plate(float w, float h, const char* color = "#FFFFFFEE") {
    // Half the shorter side as radius rounds the ends fully: 84 by 84 gets 42 and becomes a
    // circle.
    return Node("Plate", {Rect(w, h), ImageComp(false, false, color, std::min(w, h) / 2)});
}
json::Value HudComp(const std::string& type, HUDType kind, json::Value fields) {
    fields["hudType"] = static_cast<int>(kind);
    return {{"type", type}, {"fields", std::move(fields)}};
}
// Paths start at the node that holds the component: "Tip/Circle" is a grandchild, and "." is the
// node itself.
json::Value Ref(const std::string& path) { return {{"ref", path}}; }
json::Value Click() { return {{"type", "HUDClickArea"}}; }

} // namespace

// The field names have to match those of the components, and each Ref path the names of the nodes
// built beside it, so renaming a node means changing both.
json::Value DefaultHudTemplate(HUDType type) {
    const std::string name = HUDTypeName(type);
    switch (type) {
    case HUDType::HUDRepairTip:
        // The root's clear image takes the taps over the full 120 by 120, while the visible plate
        // is 84 wide. "Ok" starts hidden until the repair completes.
        return Node(
            name,
            {Rect(120, 120), ImageComp(false, true, "#FFFFFF00"), Click(),
             HudComp("HUDRepairTip", type,
                     {{"offset", {0, 4, 0}}, {"goRepairTip", Ref("Tip")}, {"goRepairOk", Ref("Ok")}, {"imgCircle", Ref("Tip/Circle")}})},
            {Node("Tip", {Rect(120, 120)},
                  {Plate(84, 84), Node("Wrench", {Rect(84, 84), TextComp("\xEF\x82\xAD", 40, "#E0743A")}),
                   Node("Circle", {Rect(96, 96), ImageComp(true, false, "#F0903A")})}),
             Node("Ok", {Rect(84, 84), ImageComp(false, false, "#5BC85B", 42)},
                  {Node("Check", {Rect(84, 84), TextComp("\xEF\x80\x8C", 40)})}, false)});
    case HUDType::HUDCountdown:
        // The clear button is larger than the 52 wide ring, which makes it easier to hit. "Finger"
        // starts hidden at y 100, the same height as kHandStartY.
        return Node(name,
                    {Rect(80, 80),
                     HudComp("HUDCountdown", type,
                             {{"offset", {0, 3, 0}}, {"imgCircle", Ref("Circle")}, {"button", Ref("Button")}, {"finger", Ref("Finger")}})},
                    {Plate(52, 52, "#FFFFFFDD"), Node("Circle", {Rect(52, 52), ImageComp(true, false, "#5BC85B")}),
                     Node("Button", {Rect(80, 80), ImageComp(false, true, "#FFFFFF00"), Click()}),
                     Node("Finger", {Rect(60, 60, 0, 100), ImageComp(false, false, "#FFFFFF00")},
                          {Node("Hand", {Rect(60, 60), TextComp("\xEF\x82\xA7", 40, "#F5C542")})}, false)});
    case HUDType::HUDBuildLeftTime:
        // "Body" is the root's first child because HUDBuildLeftTime::InitHUD applies its scale to
        // child 0.
        return Node(
            name, {Rect(160, 50), HudComp("HUDBuildLeftTime", type, {{"offset", {0, 3, 0}}, {"txtTime", Ref("Body/Time")}})},
            {Node("Body", {Rect(160, 50), ImageComp(false, false, "#3A3450CC", 25)}, {Node("Time", {Rect(160, 50), TextComp("", 28)})})});
    case HUDType::HUDEmoji:
        // The CanvasGroup is what HUDEmoji::Update fades. The particle system does not play on its
        // own, since ShowEmoji first has to choose a texture. Its duration and duringTime are both
        // 2 s.
        return Node(name,
                    {Rect(64, 64),
                     {{"type", "ParticleSystem"}, {"fields", {{"duration", 2.0}, {"playOnAwake", false}}}},
                     {{"type", "CanvasGroup"}},
                     HudComp("HUDEmoji", type,
                             {{"offset", {0, 2.5, 0}},
                              {"particleSystem", Ref(".")},
                              {"txtFace", Ref("Face")},
                              {"duringTime", 2.0},
                              {"emojiConfigs",
                               {{{"emojiType", 1}, {"emojiNames", {"bigsmile", "laugh"}}},
                                {{"emojiType", 2}, {"emojiNames", {"angry"}}},
                                {{"emojiType", 3}, {"emojiNames", {"boring", "sleepy"}}}}}})},
                    {Plate(56, 56), Node("Face", {Rect(56, 56), TextComp("", 40)})});
    case HUDType::HUDManagerState: {
        // Builds the branch for one manager state, hidden until RefreshState chooses it.
        // UpdateDataItem finds the "Icon" child by that name.
        auto group = [](const std::string& n, bool withRing) {
            json::Value kids = {Plate(64, 64), Node("Icon", {Rect(48, 48), ImageComp(false)})};
            // The ring and time are for the states that count down; the ready state has neither,
            // and RefreshTimer skips it.
            if (withRing) {
                kids.push_back(Node("Progress", {Rect(64, 64), ImageComp(true, false, "#F5C542")}));
                kids.push_back(Node("Time", {Rect(120, 30, 0, -44), TextComp("", 22, "#3A3450")}));
            }
            return Node(n, {Rect(64, 64)}, kids, false);
        };
        return Node(name,
                    {Rect(80, 80), ImageComp(false, true, "#FFFFFF00"), Click(),
                     HudComp("HUDManagerState", type,
                             {{"offset", {0, 3, 0}},
                              {"goWorking", Ref("Working")},
                              {"imgWorkProgress", Ref("Working/Progress")},
                              {"txtWorkTime", Ref("Working/Time")},
                              {"goCd", Ref("Cd")},
                              {"imgCdProgress", Ref("Cd/Progress")},
                              {"txtCdTime", Ref("Cd/Time")},
                              {"goReadyToWork", Ref("Ready")}})},
                    {group("Working", true), group("Cd", true), group("Ready", false)});
    }
    // Both kinds use the same component and layout, yet each has its own group and pool because
    // those go by type.
    case HUDType::HUDBuyTicketPeople:
    case HUDType::HUDGetInPeople:
        return Node(
            name, {Rect(120, 40), HudComp("HUDBuyTicketPeople", type, {{"offset", {0, 3, 0}}, {"txtCount", Ref("Count")}})},
            {Node("Back", {Rect(84, 36), ImageComp(false, false, "#3A3450CC", 18)}), Node("Count", {Rect(120, 40), TextComp("", 24)})});
    case HUDType::HUDAddNum: {
        // Raises "Num" from y 0 to 60 over one second, which equals HUDAddNum::kLifetime. The
        // state's name has to equal kAnimState, or HUDAddNum does not play it.
        json::Value anim = {{"type", "Animator"},
                            {"fields",
                             {{"defaultState", "UI_AddNum"},
                              {"states",
                               {{{"name", "UI_AddNum"},
                                 {"length", 1.0},
                                 {"tracks", {{{"path", "Num"}, {"property", "position"}, {"keys", {{0, 0, 0, 0}, {1, 0, 60, 0}}}}}}}}}}}};
        return Node(
            name,
            {Rect(160, 50), anim, HudComp("HUDAddNum", type, {{"offset", {0, 2, 0}}, {"txtAddNum", Ref("Num")}, {"animator", Ref(".")}})},
            {Node("Num", {Rect(160, 50), TextComp("", 30, "#F5A623")})});
    }
    // A kind without a case above has no built-in template and depends on a configured one.
    default: return json::Value();
    }
}

bool HUDManager::SetField(const std::string& field, const json::Value& value) {
    if (field != "hudObjs" || !value.is_array()) return false;
    // Filled apart from the member, so a bad entry rejects the whole field and the previous list
    // stays.
    std::vector<HUDObj> list;
    for (auto& e : value) {
        if (!e.is_object() || !e.contains("type") || !e["type"].is_number_integer()) return false;
        HUDObj o;
        int t = e["type"].get<int>();
        // Type 0 and numbers from kHUDTypeCount up do not name an overlay kind.
        if (t <= 0 || t >= kHUDTypeCount) return false;
        o.type = static_cast<HUDType>(t);
        // An entry may leave out its template and just set a priority; Init then supplies the
        // built-in layout.
        if (e.contains("template") && e["template"].is_string()) o.templatePath = e["template"].get<std::string>();
        if (e.contains("priority") && e["priority"].is_number_integer()) o.priority = e["priority"].get<int>();
        list.push_back(std::move(o));
    }
    hudObjs = std::move(list);
    return true;
}

void HUDManager::Init() {
    _hudPool.clear();
    _prepared.clear();
    _hudGroup.clear();
    _mainCamera.Reset(Camera::Main());
    for (auto& o : hudObjs) {
        // Entries that already have a template are not loaded again.
        if (o.tmpl || o.templatePath.empty()) continue;
        std::string error;
        auto asset = MyGameEntry::Assets().LoadNow(o.templatePath, AssetKind::Template, &error);
        std::optional<SceneTemplate> t = asset ? SceneTemplate::FromAsset(*asset, &error) : std::nullopt;
        if (t) o.tmpl = std::make_shared<const SceneTemplate>(std::move(*t));
        else log::Error("Content error: overlay template '" + o.templatePath + "' cannot be loaded: " + error);
    }
    // Kinds without a usable template get the built-in one.
    for (int i = 1; i < kHUDTypeCount; ++i) {
        HUDType type = static_cast<HUDType>(i);
        // Also false for an entry whose template failed to load, so such a kind still gets the
        // built-in one.
        if (FindObj(type)) continue;
        HUDObj o;
        o.type = type;
        // The kind's own number serves as priority, which places it among the configured ones.
        o.priority = i;
        std::string error;
        auto t = SceneTemplate::FromJson(DefaultHudTemplate(type), &error);
        if (t) o.tmpl = std::make_shared<const SceneTemplate>(std::move(*t));
        else log::Error(std::string("Built-in overlay template of ") + HUDTypeName(type) + " is malformed: " + error);
        hudObjs.push_back(std::move(o));
    }
    // Goes before PrepareHuds: making an overlay creates a missing group on the spot, and the
    // groups would then follow the order of preparation and not their priority.
    CreateHudGroups();
    PrepareHuds();
}

// Does the allocating and instantiating up front, so that the first shows in play do not have to.
void HUDManager::PrepareHuds() {
    _active.reserve(4 * kPoolReserve);
    for (int i = 1; i < kHUDTypeCount; ++i) _hudPool[static_cast<HUDType>(i)].Reserve(kPoolReserve);
    for (const Prepared& kind : kPrepared) {
        const HUDType type = kind.type;
        auto& list = _prepared[type];
        list.reserve(kind.count);
        for (size_t n = 0; n < kind.count; ++n) {
            HUDBase* hud = MakeHud(type);
            // The other instances would come from the same template, so one failure ends the kind.
            if (!hud) break;
            hud->Prepare();
            // Marked as free, so FreeHud ignores it and the updates that test inPool do nothing.
            hud->inPool = true;
            hud->Object().SetActive(false);
            list.emplace_back(hud);
        }
        // CreateHUD takes from the back, so reversing hands them out in the order they were made:
        // A, B, C is stored as C, B, A and A leaves first.
        std::reverse(list.begin(), list.end());
    }
}

size_t HUDManager::PreparedCount(HUDType type) const {
    auto it = _prepared.find(type);
    return it == _prepared.end() ? 0 : it->second.size();
}

// Returns null after logging when the kind has no template or its root has no overlay component.
// The caller still has to register the result as active or prepared.
HUDBase* HUDManager::MakeHud(HUDType type) {
    const HUDObj* obj = FindObj(type);
    if (!obj) {
        log::Error(std::string("Content error: no overlay template for ") + HUDTypeName(type));
        return nullptr;
    }
    // Created directly under its group, so HUDBase::Init later finds a parent and changes nothing.
    SceneObject& made = Object().World().Instantiate(*obj->tmpl, GroupFor(type));
    HUDBase* hud = made.GetComponent<HUDBase>();
    if (!hud) {
        log::Error(std::string("Content error: the overlay template of ") + HUDTypeName(type) + " has no overlay component");
        // Without this the unusable object would stay in the group.
        made.Destroy();
        return nullptr;
    }
    // FreeHud picks the pool by this value, so it follows the requested kind whatever the template
    // says.
    hud->hudType = type;
    return hud;
}

void HUDManager::OnEnable() {
    // Registered under this, the key by which OnDisable removes it again.
    FrameHooks::Get().Add(FramePhase::Draw, this, [this](float, float) { LateUpdate(); });
}
void HUDManager::OnDisable() { FrameHooks::Get().Remove(this); }

// The result points into hudObjs and becomes invalid when that list grows or is replaced.
const HUDObj* HUDManager::FindObj(HUDType type) const {
    for (auto& o : hudObjs)
        if (o.type == type && o.tmpl) return &o;
    return nullptr;
}

void HUDManager::CreateHudGroups() {
    std::vector<std::pair<int, HUDType>> kinds;
    // The first entry of a kind decides its priority. A configured entry therefore keeps its own
    // even when Init has added a built-in one for the same kind.
    for (auto& o : hudObjs)
        if (std::none_of(kinds.begin(), kinds.end(), [&](auto& k) { return k.second == o.type; })) kinds.emplace_back(o.priority, o.type);
    // Ascending, with ties in list order: priorities 5, 2, 2 give the two 2s as listed and then
    // the 5.
    std::stable_sort(kinds.begin(), kinds.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& k : kinds)
        if (!_hudGroup[k.second].Get()) MakeGroup(k.second);
}

SceneObject& HUDManager::MakeGroup(HUDType type) {
    SceneObject& g = Object().World().CreateObject(std::string("HUD Group - ") + HUDTypeName(type), &Object());
    g.SetLayer("UI");
    g.SetLocalPosition(Vec3::Zero());
    g.SetLocalScale(Vec3::One());
    g.SetLocalRotation(Quat::Identity());
    auto& r = g.AddComponent<RectTransform>();
    // Anchors at opposite corners with no extra size stretch the group over its parent, so
    // FollowOwner works in the full area of the layer.
    r.SetAnchors({0, 0}, {1, 1});
    r.SetSizeDelta({0, 0});
    _hudGroup[type].Reset(&g);
    return g;
}

// Makes a missing group on demand, without regard to its priority.
SceneObject* HUDManager::GroupFor(HUDType type) {
    if (SceneObject* g = _hudGroup[type].Get()) return g;
    return &MakeGroup(type);
}

Camera* HUDManager::MainCamera() {
    // The cached camera may have gone, for instance with its scene; the current main camera is
    // then looked up. The result can still be null.
    if (Camera* c = _mainCamera.Get()) return c;
    _mainCamera.Reset(Camera::Main());
    return _mainCamera.Get();
}

// The overlay comes back active but without an anchor, so the caller has to run one of its init
// methods. Null means that it could not be made.
HUDBase* HUDManager::CreateHUD(HUDType type) {
    auto& pool = _hudPool[type];
    HUDBase* hud = nullptr;
    while (!pool.Empty() && !hud) hud = pool.PopFront().Get();
    if (!hud)
        if (auto prepared = _prepared.find(type); prepared != _prepared.end())
            while (!prepared->second.empty() && !hud) {
                // Handles whose overlay no longer exists are dropped on the way, here as in the
                // idle queue.
                hud = prepared->second.back().Get();
                prepared->second.pop_back();
            }
    if (hud) {
        hud->inPool = false;
        // A reused overlay moves to the end of its group, where a newly made one would be.
        hud->Object().SetAsLastSibling();
        hud->Object().SetActive(true);
    } else {
        hud = MakeHud(type);
        if (!hud) return nullptr;
    }
    // The size before the append is the index the overlay is about to get.
    hud->_activeSlot = _active.size();
    _active.emplace_back(hud);
    return hud;
}

// Fills the gap with the last entry, so removal does not shift the list: taking index 1 from A, B,
// C, D leaves A, D, C. The order of the list is not kept.
void HUDManager::RemoveActiveAt(size_t i) {
    if (HUDBase* gone = _active[i].Get()) gone->_activeSlot = HUDBase::kNoSlot;
    _active[i] = std::move(_active.back());
    _active.pop_back();
    // False when the last entry itself was removed, since nothing has then moved.
    if (i < _active.size())
        if (HUDBase* moved = _active[i].Get()) moved->_activeSlot = i;
}

void HUDManager::FreeHud(HUDBase* hud) {
    // Freeing twice has no effect. A second entry in the queue would hand the same overlay to two
    // users.
    if (!hud || hud->inPool) return;
    hud->Release();
    hud->inPool = true;
    hud->Object().SetActive(false);
    // Added at the back while CreateHUD takes from the front, so the overlay that has been idle
    // longest is reused first.
    _hudPool[hud->hudType].PushBack(ObjectHandle<HUDBase>(hud));
    const size_t slot = hud->_activeSlot;
    // kNoSlot is the largest size_t, so an overlay that is not in the list fails the first test.
    if (slot < _active.size() && _active[slot].Get() == hud) RemoveActiveAt(slot);
}

// Counts overlays that were used and given back; prepared ones not yet handed out are counted by
// PreparedCount.
size_t HUDManager::FreeCount(HUDType type) const {
    auto it = _hudPool.find(type);
    return it == _hudPool.end() ? 0 : it->second.Size();
}

HUDEmoji* HUDManager::ShowEmojiHud(EnumEmojiType emojiType, SceneObject* owner) {
    // Type 1 reads entry 0 of the rates; a type outside the table shows nothing.
    int index = static_cast<int>(emojiType) - 1;
    if (index < 0 || index >= static_cast<int>(EmojiRate.size())) return nullptr;
    // The rate is a percentage: at 30, about three calls in ten show an emoji. Null is therefore a
    // normal result that callers have to expect.
    if (MyGameEntry::Rand().RangeF(0, 100) > EmojiRate[static_cast<size_t>(index)]) return nullptr;
    auto* emoji = CreateHUD<HUDEmoji>(HUDType::HUDEmoji);
    if (!emoji) return nullptr;
    emoji->InitHUD(owner);
    emoji->ShowEmoji(emojiType);
    return emoji;
}

void HUDManager::LateUpdate() {
    Camera* cam = MainCamera();
    if (!cam) return;
    for (size_t i = 0; i < _active.size();) {
        HUDBase* hud = _active[i].Get();
        if (!hud) {
            // The last entry now stands at i, so the index stays put and that overlay is placed in
            // this same pass.
            RemoveActiveAt(i);
            continue;
        }
        hud->FollowOwner(cam);
        ++i;
    }
}

// Returns the existing manager if there is one, and otherwise builds a canvas with a holder
// stretched over it.
HUDManager& HUDManager::EnsureInScene(SceneWorld& world) {
    if (HUDManager* existing = GetInstance()) return *existing;
    SceneObject& canvasObj = world.CreateObject("HUDCanvas");
    canvasObj.SetLayer("UI");
    canvasObj.AddComponent<RectTransform>();
    auto& canvas = canvasObj.AddComponent<Canvas>();
    canvas.SetSortingOrder(-10); // overlays under the screens
    SceneObject& holder = world.CreateObject("HUDManager", &canvasObj);
    holder.SetLayer("UI");
    auto& r = holder.AddComponent<RectTransform>();
    r.SetAnchors({0, 0}, {1, 1});
    r.SetSizeDelta({0, 0});
    // Added last, so the component starts on an object that already has its parent and its full
    // size.
    return holder.AddComponent<HUDManager>();
}

} // namespace terminus
