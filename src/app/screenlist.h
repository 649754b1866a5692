#pragma once

namespace mz {

// Makes every screen the program has known to the main window by its
// object name. A screen that is not listed opens the "not available yet"
// notice instead.
void registerProgramScreens();

} // namespace mz
