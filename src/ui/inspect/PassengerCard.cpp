/*
 * Shows a card over a chosen passenger and marks its walking route on the floor. Inspect opens the
 * form or hands a new passenger to the one already open; either way OnOpen stores the handle,
 * hooks the tap and language events and draws everything once. OnUpdate then moves the card on
 * each call, redraws texts and route on two slower timers, and closes the form when the passenger
 * is gone or inactive. The route object and its marks outlive a closing: they are hidden and
 * reused.
 */
#include "ui/inspect/PassengerCard.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "config/TextManager.h"
#include "core/Events.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "platform/input/Camera.h"
#include "platform/input/Finger.h"
#include "platform/input/InputSystem.h"
#include "platform/render/RenderComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"
#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiSystem.h"
#include "ui/UiStartup.h"
#include "util/GlobalTools.h"
#include "world/ItemBase.h"

namespace terminus {

namespace {

constexpr float kHeadHeight = 2.3f; // metres above the passenger's feet
constexpr float kMarkSpacing = 1.2f; // metres between floor marks
constexpr int kMaxMarks = 80;

const char* IntentKey(const std::string& intent) {
    if (intent == "Security") return "意图_安检";
    if (intent == "Shopping") return "意图_购物";
    if (intent == "ToTransportation") return "意图_乘车";
    if (intent == "Leave") return "意图_离开";
    return "意图_闲逛";
}

const char* StateKey(std::string_view state) {
    if (state == "CustomerMoveState") return "状态_行走";
    if (state == "CustomerQueueState") return "状态_排队";
    if (state == "CustomerUseState") return "状态_使用";
    return "状态_等待";
}

// The colour of the passenger's look: its first coloured mesh.
Color LookColor(const EntityCustomer& passenger) {
    // Inactive meshes are skipped, so a hidden variant of the look does not decide the colour;
    // with no active mesh the result is white.
    for (const PrimitiveMesh* m : passenger.Object().GetComponentsInChildren<PrimitiveMesh>())
        if (m->Object().ActiveInHierarchy()) return m->GetColor();
    return Color::White();
}

} // namespace

void UITop_PassengerCard::Inspect(EntityCustomer& passenger) {
    UIComponent& ui = MyGameEntry::UI();
    // An open card gets a second OnOpen with no OnClose between, so OnOpen must be able to run
    // again on a form that is already set up.
    if (auto* card = dynamic_cast<UITop_PassengerCard*>(ui.Manager().GetUIFormByShortName(kFormName))) {
        card->OnOpen(UserData(ObjectHandle<EntityCustomer>(&passenger)));
        return;
    }
    ui.OpenUIForm(kFormName, false, UserData(ObjectHandle<EntityCustomer>(&passenger)));
}

void UITop_PassengerCard::OnOpen(const UserData& userData) {
    UIForm::OnOpen(userData);
    // The pointer form of any_cast gives null for any other payload. The handle is then empty,
    // nothing is drawn, and the next OnUpdate closes the form.
    const auto* handle = std::any_cast<ObjectHandle<EntityCustomer>>(&userData);
    _passenger = handle ? *handle : ObjectHandle<EntityCustomer>();
    _openedFrame = MyGameEntry::Time().FrameCount();
    _refreshTimer = _routeTimer = 0;
    // Removing first keeps a single handler when OnOpen runs again on the open card.
    InputSystem::Current().OnFingerTap.Remove(this);
    InputSystem::Current().OnFingerTap.Add(this, [this](const Finger& f) {
        // The tap that opened the card ends in the same frame; taps on the card itself keep it.
        if (MyGameEntry::Time().FrameCount() == _openedFrame) return;
        if (SceneObject* card = Object().FindChild("Card"); card && f.startedOverUi) {
            const UiRect r = UiSystem::ScreenRect(*card->GetComponent<RectTransform>());
            if (r.Contains(f.startScreenPosition)) return;
        }
        MyGameEntry::UI().CloseUIForm(this);
    });
    EventManager::Get().OnChangeLanguage.RemoveEventHandler(this);
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] {
        if (EntityCustomer* p = _passenger.Get()) Refresh(*p);
    });
    // Drawn at once because both timers were just reset; otherwise the previous passenger's texts
    // would stay for up to a quarter of a second.
    if (EntityCustomer* p = _passenger.Get()) {
        Refresh(*p);
        ShowRoute(*p);
        Follow(*p);
    }
}

void UITop_PassengerCard::OnClose(bool isShutdown, const UserData& userData) {
    // Both handlers capture this form, so they go before it closes.
    InputSystem::Current().OnFingerTap.Remove(this);
    EventManager::Get().OnChangeLanguage.RemoveEventHandler(this);
    HideRoute();
    _passenger = {};
    UIForm::OnClose(isShutdown, userData);
}

void UITop_PassengerCard::OnUpdate(float, float realElapseSeconds) {
    EntityCustomer* p = _passenger.Get();
    if (!p || !p->Object().ActiveInHierarchy()) {
        MyGameEntry::UI().CloseUIForm(this);
        return;
    }
    Follow(*p);
    if ((_refreshTimer += realElapseSeconds) >= 0.25f) {
        _refreshTimer = 0;
        Refresh(*p);
    }
    if ((_routeTimer += realElapseSeconds) >= 0.5f) {
        _routeTimer = 0;
        ShowRoute(*p);
    }
}

void UITop_PassengerCard::Follow(EntityCustomer& passenger) {
    Camera* camera = Camera::Main();
    SceneObject* card = Object().FindChild("Card");
    auto* root = Object().GetComponent<RectTransform>();
    if (!camera || !card || !root) return;
    const Vec3 screen = camera->WorldToScreenPoint(passenger.Object().Position() + Vec3{0, kHeadHeight, 0});
    Vec2 local = ScreenPointToLocalPointInRectangle(*root, {screen.x, screen.y});
    // Kept inside the window: the card's bottom centre is its pivot.
    auto* rect = card->GetComponent<RectTransform>();
    const UiRect area = root->Rect(), size = rect->Rect();
    constexpr float kMargin = 12; // the card's shadow stays in the window too
    // The pivot is centred across, so half the width is kept free on each side; upwards the full
    // height is. With an area from -960, 1920 wide, and a card 400 wide, x stays within -748 to
    // 748. std::clamp needs a low bound no higher than the high one, so the area must exceed the
    // card by at least 24 each way.
    local.x = std::clamp(local.x, area.x + size.width / 2 + kMargin, area.x + area.width - size.width / 2 - kMargin);
    local.y = std::clamp(local.y, area.y + kMargin, area.y + area.height - size.height - kMargin);
    rect->SetAnchoredPosition(local);
}

void UITop_PassengerCard::SetValue(const char* row, const std::string& text) {
    if (SceneObject* o = Object().Find(std::string("Card/Rows/") + row + "/Value"))
        if (Text* t = o->GetComponent<Text>()) t->SetText(text);
}

void UITop_PassengerCard::Refresh(EntityCustomer& passenger) {
    const TextManager& texts = TextManager::instance();
    std::string going = texts.GetText(IntentKey(passenger.CurIntentName()));
    // The room is added only when there is a target and its building has a name; otherwise the
    // intent stands alone.
    if (const ItemBase* target = passenger.Target())
        if (std::string room = DataTools::instance().GetTransportBuildingName(static_cast<int>(target->RoomID())); !room.empty())
            going += " · " + room;
    SetValue("Going", going);
    SetValue("Now", texts.GetText(StateKey(passenger.CurFsmStateName())));
    // Never below zero, and cut to whole seconds: 125.7 gives 2:05. Minutes do not roll into
    // hours, so 3725 gives 62:05.
    const int seconds = static_cast<int>(std::max(0.0, MyGameEntry::Time().Time() - passenger.ShownAt()));
    SetValue("Time", fmt::format("{}:{:02}", seconds / 60, seconds % 60));
    SetValue("Paid", GlobalTools::serializeNumber(static_cast<float>(passenger.Paid())));
    if (SceneObject* look = Object().Find("Card/Head/Look"))
        if (Image* i = look->GetComponent<Image>()) i->SetColor(LookColor(passenger));
}

void UITop_PassengerCard::ShowRoute(EntityCustomer& passenger) {
    SceneWorld& world = SceneWorld::Current();
    SceneObject* route = _route.Get();
    if (!route) {
        route = &world.CreateObject("PassengerRoute");
        _route.Reset(route);
    }
    route->SetActive(true);
    passenger.Route(_points);
    // Marks every kMarkSpacing metres along the path, just above the floor.
    int count = 0;
    // Places one mark and advances count, which is also the index of the next child to reuse. A
    // new cylinder is made only when the route has no child at that index.
    auto mark = [&](const Vec3& at) {
        SceneObject* m = count < static_cast<int>(route->ChildCount()) ? route->Child(static_cast<size_t>(count)) : nullptr;
        if (!m) {
            m = &world.CreateObject("Mark", route);
            auto& mesh = m->AddComponent<PrimitiveMesh>();
            mesh.SetShape(PrimitiveShape::Cylinder);
            mesh.SetSize({0.35f, 0.03f, 0.35f});
            mesh.SetColor(Color::FromHex("#4A8FE0").value_or(Color::White()));
        }
        m->SetActive(true);
        m->SetPosition(at + Vec3{0, 0.05f, 0});
        ++count;
    };
    for (size_t i = 1; i < _points.size() && count < kMaxMarks; ++i) {
        const Vec3 a = _points[i - 1], d = _points[i] - a;
        const float length = d.Length();
        // The first stretch starts half a spacing in, later ones on their corner. A first stretch
        // of 2.5 m gets marks at 0.6 and 1.8, and the next begins at 2.5. A stretch of zero length
        // runs no step, so the division by length is never reached with zero.
        for (float s = i == 1 ? kMarkSpacing / 2 : 0; s < length && count < kMaxMarks; s += kMarkSpacing) mark(a + d * (s / length));
    }
    // The destination gets its own mark unless the limit is used up; a route of one point gets
    // just this one.
    if (!_points.empty() && count < kMaxMarks) mark(_points.back());
    // Marks left from a longer route are switched off and wait for reuse.
    for (size_t i = static_cast<size_t>(count); i < route->ChildCount(); ++i) route->Child(i)->SetActive(false);
    _routeMarks = count;
}

void UITop_PassengerCard::HideRoute() {
    if (SceneObject* route = _route.Get()) route->SetActive(false);
    _routeMarks = 0;
}

// Uses the same constant by which Inspect finds and opens the form.
void RegisterInspectForms(ComponentRegistry& registry) { registry.Register<UITop_PassengerCard>(UITop_PassengerCard::kFormName); }

} // namespace terminus
