#pragma once

class QCoreApplication;

namespace mz {

// A shutdown, a closed terminal or Ctrl-C ends the program as closing its
// windows does: every event loop returns, and main() closes the database,
// so nothing is left in its journal. Without this the process would die
// where it stood.
void quitOnTerminationSignals(QCoreApplication &app);

// True once such a signal arrived.
bool terminationRequested();

} // namespace mz
