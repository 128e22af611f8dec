#pragma once
// The screens: their components, registered by their form names, and the UI layer's services.
namespace terminus {

class ComponentRegistry;
class Context;

void BuildUiServices(Context& ctx);
// Every screen class, under its form's name.
void RegisterUiForms(ComponentRegistry& registry);

// One per group of screens (ui/<group>/).
void RegisterMainForms(ComponentRegistry& registry); // main view, currency bar, toasts, settings, start popups
void RegisterFacilityForms(ComponentRegistry& registry); // transport, parking, security, shops, administration
void RegisterManagerForms(ComponentRegistry& registry); // manager screens and the task panel
void RegisterRewardForms(ComponentRegistry& registry); // boosts, daily rewards, store, exploration, ad popups
void RegisterInspectForms(ComponentRegistry& registry); // the passenger card

} // namespace terminus
