#pragma once

#include <QString>

class QApplication;

namespace mz {

// From the database being open to the end of the program: the first
// operator at the very first start, the login, then the main window until
// it closes. `checkFile` names a database file still to be checked: that
// runs after the login, beside the main window. Returns the process's exit
// code.
int runShell(QApplication &app, const QString &checkFile = {});

} // namespace mz
