/*
 * Appends lines to one log file, found each time from MZ_LOG or the application's data folder.
 * Every write holds a single process-wide mutex while it moves an oversized file aside and appends
 * one stamped line.
 */
#include "data/applog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace mz::applog {

namespace {

// The size is checked before each write, so the file can pass 4 MiB by the one line appended after
// the check.
constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

QMutex &mutex()
{
    static QMutex m;
    return m;
}

} // namespace

QString path()
{
    const QString named = qEnvironmentVariable("MZ_LOG");
    if (!named.isEmpty())
        return QFileInfo(named).absoluteFilePath();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::home().filePath(QStringLiteral(".local/share/mozhou"));
    return QDir(folder).filePath(QStringLiteral("mozhou.log"));
}

void write(const QString &text)
{
    try {
        const QMutexLocker lock(&mutex());
        const QString file = path();
        const QFileInfo info(file);
        QDir().mkpath(info.absolutePath());
        // The old .1 file is removed first, since a rename onto an existing file fails. If the
        // rename fails anyway, writing simply goes on appending to the same file.
        if (info.exists() && info.size() > kMaxBytes) {
            const QString older = file + QStringLiteral(".1");
            QFile::remove(older);
            QFile::rename(file, older);
        }
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return;
        QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            + QStringLiteral(" [%1] ").arg(QCoreApplication::applicationPid()) + text;
        // Each continuation line is indented four spaces, so only the first line of an entry
        // starts with a date.
        line.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
        out.write(line.toUtf8() + '\n');
    } catch (...) {
        // Nothing to be done: the log is a help, never a cause of failure.
    }
}

} // namespace mz::applog
