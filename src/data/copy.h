#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace mz {

// What a copy moved: every table with its rows, in the order copied.
struct CopySummary {
    QString source; // how messages name the file
    QString target; // how messages name the server's database
    QList<QPair<QString, qint64>> tables;

    qint64 rows() const;
    // The line the program prints when the copy is done.
    QString text() const;
};

// Moves a shop from its SQLite file onto a server: copies every table of
// the program's database file `source` into the empty PostgreSQL database
// named by `target` (a postgresql:// address).
//
// The source is opened read-only and read in one snapshot; it must be
// ours and of this program's schema version (an older file is refused
// with the command that upgrades it, so the copy never changes the file).
// The target must hold no tables. On it, in one transaction: the schema is
// created by the program's own migrations, the initial rows they write are
// replaced by the source's rows (ids kept, columns named), the id counters
// are set above the copied ids, and every table's row count is compared
// with the source's. Any failure rolls all of it back, so the target stays
// empty; the Error says which database and why.
//
// Uses (and at the end closes) the program's connection, Db.
CopySummary copyToServer(const QString &source, const QString &target);

} // namespace mz
