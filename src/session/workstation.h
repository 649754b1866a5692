#pragma once

#include <QString>

namespace mz::workstation {

// The name under which this copy of the program owns its working rows
// (document lines being entered, the work order being typed, expense lines
// not yet posted): a random id made once and kept in the user's settings
// (workstationids.h), held on the open database while the program runs
// (workstationhold.h), so that no other copy anywhere uses it at the same
// time: not a second copy under the same user, not a computer cloned with
// the same settings or given the same name.
//
// The settings keep every id this user's copies have used. A copy takes
// the first one that nobody holds, and makes a new one when all are held;
// so a copy started after one that ended (or was killed) takes that one's
// id again and finds the lines it left.

// Takes an id for the open database and holds it until the connection
// closes (or the process ends); the start-up does this once the database
// is open and migrated, and writes the id to the log. Taken again, by
// itself, when a lost server connection is reopened: if meanwhile another
// copy took it, this copy goes on under another id and says so in the
// log. Throws DbError when the database is not open or the hold cannot be
// made (the database's folder not writable, say).
QString claim();

// The id this copy holds on the open database; claims one first when it
// holds none there yet.
QString id();

// Lets go of the id held (the lines stay in the database for the next
// copy that takes it).
void release();

// Pretends to be another copy; for tests. An empty name goes back to the
// held one.
void setIdForTest(const QString &name);

} // namespace mz::workstation
