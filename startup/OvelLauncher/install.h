// Installing and removing the service from a command prompt.
#pragma once

namespace launcher {

// Creates the service, sets its description and starts it; prints the
// outcome. True when the service was created.
bool InstallLauncherService();
// Stops and deletes the service; prints the outcome.
void UninstallLauncherService();

}  // namespace launcher
