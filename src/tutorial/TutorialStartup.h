#pragma once
// The tutorial layer's start-up: its service (the guide manager, with the hooks it installs in the
// layers below) and its forms.
namespace terminus {

class ComponentRegistry;
class Context;

void BuildTutorialServices(Context& ctx);
// "UITop_Guide" and the overlay's touch area "GuideTouchArea".
void RegisterTutorialForms(ComponentRegistry& registry);

} // namespace terminus
