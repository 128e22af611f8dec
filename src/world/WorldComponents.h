#pragma once
// Registers the station world's scene components by type name with the fields the scene may set.
namespace terminus {
class ComponentRegistry;
void RegisterWorldComponents(ComponentRegistry& registry);
} // namespace terminus
