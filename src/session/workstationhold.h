#pragma once

#include <QString>

#include <memory>

namespace mz::workstation {

// A workstation id held on the open database, so that no other copy of
// the program, on this computer or another, takes it at the same time.
// The hold lives with the database, not with the computer: a temporary
// folder's cleaner cannot take it away, and two computers of the same name
// cannot both have it.
//
// On a server, a session-level advisory lock keyed from the id: the server
// lets go of it when the connection ends, however the program ended. For
// an SQLite file, a lock file beside the database (`mzdb.mdb-ws-ID.lock`),
// which the system unlocks when the process ends and which records the
// holder's process: a lock left by a process that is gone is taken over at
// once. (A row in a table would need the same liveness check of the
// holder's process, without the system's lock behind it.)
class Hold {
public:
    virtual ~Hold() = default;
    // False once the hold has gone: the server connection was lost and
    // opened again, or the lock file was removed by hand.
    virtual bool held() const = 0;
    // Lets go of the hold; only while the database it was made on is
    // still the open one.
    virtual void release() = 0;
};

// Holds `id` on the open database; null when another copy holds it.
// Throws DbError when the hold cannot be made at all.
std::unique_ptr<Hold> tryHold(const QString &id);

} // namespace mz::workstation
