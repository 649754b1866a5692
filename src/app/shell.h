#pragma once

class QApplication;

namespace mz {

// From the database being open to the end of the program: the first
// operator at the very first start, the login, then the main window until
// it closes. Returns the process's exit code.
int runShell(QApplication &app, bool databaseOpened);

} // namespace mz
