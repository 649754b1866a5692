/*
 * Works out where the database lives from a snapshot of the process. currentDatabaseLocation
 * gathers the command line, environment and folders, and databasePath picks the first that
 * applies: `--database`, then MZ_DATABASE, then the program folder when writable, then the user's
 * data folder.
 */
#include "data/dbpath.h"

#include "data/server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace mz {

QString optionValue(const QStringList &arguments, const QString &option)
{
    // Index 0 is the program name, so it is skipped; the first match wins.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == option && i + 1 < arguments.size())
            return arguments.at(i + 1);
        // "--database=/x/a.mdb" gives "/x/a.mdb"; a bare "--database=" gives empty, which
        // databasePath treats as absent.
        if (a.startsWith(option + QLatin1Char('=')))
            return a.mid(option.size() + 1);
    }
    return {};
}

namespace {

bool canWriteDatabaseIn(const QString &dir)
{
    const QFileInfo folder(dir);
    const QFileInfo file(QDir(dir), QString::fromLatin1(kDatabaseFileName));
    // An existing writable file counts even when the folder itself is read-only.
    return (folder.isDir() && folder.isWritable()) || (file.exists() && file.isWritable());
}

} // namespace

QString databasePath(const DatabaseLocation &where)
{
    // A server's address is kept as it is; a file becomes an absolute path.
    const auto target = [](const QString &text) {
        // A relative file path is resolved against the current working directory.
        return ServerAddress::isServerAddress(text) ? text : QFileInfo(text).absoluteFilePath();
    };
    const QString named = optionValue(where.arguments, QStringLiteral("--database"));
    if (!named.isEmpty())
        return target(named);
    if (!where.environment.isEmpty())
        return target(where.environment);
    const QString fileName = QString::fromLatin1(kDatabaseFileName);
    if (where.programDirWritable)
        return QDir(where.programDir).absoluteFilePath(fileName);
    return QDir(where.userDataDir).absoluteFilePath(fileName);
}

DatabaseLocation currentDatabaseLocation()
{
    return {QCoreApplication::arguments(), qEnvironmentVariable("MZ_DATABASE"),
            QCoreApplication::applicationDirPath(),
            canWriteDatabaseIn(QCoreApplication::applicationDirPath()),
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)};
}

} // namespace mz
