#pragma once
// The card of a passenger the player clicked: its look, where it is going and what it does now, how
// long it has been in the station and what it has paid, above its head, with the path it still walks
// marked on the floor. A click anywhere else closes it. Nothing of it runs while it is closed.
#include <vector>

#include "agents/EntityCustomer.h"
#include "core/UIComponent.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

class RectTransform;

class UITop_PassengerCard : public UIForm {
public:
    static constexpr const char* kFormName = "UITop_PassengerCard";
    // Opens the card on the passenger, or moves the open card to it.
    static void Inspect(EntityCustomer& passenger);

    EntityCustomer* Passenger() const { return _passenger.Get(); }
    // The floor marks of the route now shown.
    int RouteMarks() const { return _routeMarks; }

    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;

private:
    void Follow(EntityCustomer& passenger);
    void Refresh(EntityCustomer& passenger);
    void ShowRoute(EntityCustomer& passenger);
    void HideRoute();
    void SetValue(const char* row, const std::string& text);

    ObjectHandle<EntityCustomer> _passenger;
    ObjectHandle<SceneObject> _route; // the floor marks, kept between openings
    std::vector<Vec3> _points;
    uint64_t _openedFrame = 0;
    float _refreshTimer = 0, _routeTimer = 0;
    int _routeMarks = 0;
};

} // namespace terminus
