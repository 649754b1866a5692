#pragma once

#include <QString>

namespace mz {

inline const QString kApplicationTitle = QStringLiteral("墨舟广告招牌制作管理软件 ");
inline const QString kMainWindowTitle = QStringLiteral("墨舟广告招牌制作管理软件 V090916");

// Opens the program's database (creating or upgrading it as needed) and
// takes this workstation's id on it (session/workstation.h).
// On failure the database's text is shown in an error box and false is
// returned; start-up goes on, and every later database action reports
// its own error.
bool openProgramDatabase(const QString &path);

} // namespace mz
