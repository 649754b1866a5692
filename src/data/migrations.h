#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace mz {

// One step of the schema's history. Steps run in version order, each in
// its own transaction together with the bump of the recorded version, so a
// step that fails leaves the database as it was before that step.
struct Migration {
    int version;
    QString description;
    std::function<void()> apply;
};

// The program's schema history; version 1 is the first release.
const QList<Migration> &schemaMigrations();

// The version recorded in the open database, 0 for an empty database.
int schemaVersion();

// Brings the open database up to the last step of `steps`. Before it
// changes anything, it refuses (DbError naming the database) a database
// holding tables but no schema_version (another program's) and one
// written by a newer program (a higher version than any step), whose
// tables this program would not know; both are left untouched.
void migrate(const QList<Migration> &steps = schemaMigrations());

} // namespace mz
