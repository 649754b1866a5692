#pragma once

#include <QString>

namespace mz::workstation {

// The name under which this copy of the program owns its working rows
// (document lines being entered): the machine's name and the lowest slot
// that no other running copy on this machine holds, e.g. "shop-pc#1".
// Two copies running at once never share a name; a copy started after
// one that crashed takes the free slot again, so it finds, and clears,
// what the crashed copy left. The slot is held for the life of the process.
QString id();

// Pretends to be another copy; for tests. An empty name goes back to the
// real one.
void setIdForTest(const QString &name);

} // namespace mz::workstation
