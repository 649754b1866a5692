#pragma once

#include <QString>
#include <QStringList>

namespace mz {

// Where the database lives (a file, or a postgresql:// address of a
// server's database, which is kept as it is):
// 1. `--database PATH` on the command line;
// 2. else the environment variable MZ_DATABASE;
// 3. else `mzdb.mdb` beside the executable, when that folder is writable
//    (or the file there already exists and is writable);
// 4. else `mzdb.mdb` in the user's data folder.
struct DatabaseLocation {
    QStringList arguments;   // the command line, program name first
    QString environment;     // value of MZ_DATABASE
    QString programDir;      // folder of the executable
    bool programDirWritable; // the file can be created or written there
    QString userDataDir;     // the user's data folder
};

QString databasePath(const DatabaseLocation &where);

// The value given to `option` on the command line (`--option VALUE` or
// `--option=VALUE`); empty when it is not there.
QString optionValue(const QStringList &arguments, const QString &option);

// The location of this process (QCoreApplication must exist).
DatabaseLocation currentDatabaseLocation();

inline const char *kDatabaseFileName = "mzdb.mdb";

} // namespace mz
