// The configuration file vorlix.cnf, its completion from the tools found, and the setup help.
#pragma once

namespace front {

void LoadConfiguration();
void CompleteConfiguration();
void SetupHelpScreen();

}  // namespace front
