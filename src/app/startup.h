#pragma once

#include "data/integrity.h"

#include <QString>

class QApplication;

namespace mz {

inline const QString kApplicationTitle = QStringLiteral("墨舟广告招牌制作管理软件 ");
inline const QString kMainWindowTitle = QStringLiteral("墨舟广告招牌制作管理软件 V090916");

struct StartOptions {
    // --init: an empty file is set up without asking, and the whole file
    // is checked before anything is written, whatever its size.
    bool init = false;
    // A larger database file is checked after the login, while the shop
    // works, instead of before it.
    qint64 checkBeforeLoginUpTo = integrity::kCheckBeforeLoginUpTo;
};

struct OpenedDatabase {
    bool opened = false;
    // The database file still to be checked (after the login); empty when
    // it was checked already or is a server's.
    QString checkLater;
};

// Opens the program's database, creating or upgrading it as needed, makes
// sure it can be used (every table and column there, an SQLite file sound:
// checked now when small, else marked to be checked later) and takes this
// workstation's id on it (session/workstation.h).
// An existing file of no bytes is set up only when the user says so (the
// question defaults to 否): a shop's database that was emptied by a failed
// copy is not silently replaced by a new one. On a refusal the reason is
// shown in one error box naming the database; nothing is left open.
OpenedDatabase openProgramDatabase(const QString &path, const StartOptions &options = {});

// The program after its application object exists: the database, then
// the first operator, the login and the main window (runShell). A refused
// database ends it after its one message. Returns the exit code.
int startProgram(QApplication &app, const QString &path, const StartOptions &options = {});

} // namespace mz
