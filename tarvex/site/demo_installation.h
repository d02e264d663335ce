#pragma once

class CConfigStore;

// The sample installation a new site or init-db --demo starts from: a few devices of each kind with
// their zones, linkages and one buzzer linkage, targets and all.
namespace DemoInstallation {

void Build(CConfigStore& store);

} // namespace DemoInstallation
