/*
 * Checks a database before and while the program uses it, and words what the shop is told when a
 * check fails. missingSchema reads every table and column through the program's own connection and
 * compares them with the schema's lists; requireSchema turns a non-empty result into a DbError
 * with the advice to restore. FileCheck opens a read-only SQLite handle of its own, runs
 * quick_check with a busy handler that waits up to ten seconds, and shares the handle under a
 * mutex so that cancel() from another thread can interrupt it. The remaining functions build the
 * refusal and warning texts from the check's findings.
 */
#include "data/integrity.h"

#include "data/applog.h"
#include "data/database.h"
#include "data/error.h"
#include "data/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <sqlite3.h>

namespace mz::integrity {

namespace {

// SQLite stops listing after this many problems; one is enough to refuse
// the file, the rest is for whoever repairs it.
constexpr int kMaxProblems = 30;
// How long the check waits for another program holding the file locked.
constexpr int kBusyWaitMs = 10000;
// The busy handler sleeps this long per attempt, so it gives up at attempt 500 (500 × 20 ms =
// 10000 ms).
constexpr int kBusyStepMs = 20;

// An absolute path in the platform's separators, so a message shows exactly which file is meant.
QString shown(const QString &file) { return QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()); }

QStringList names(const QList<schema::Column> &columns)
{
    QStringList n;
    for (const schema::Column &c : columns)
        n << c.name;
    return n;
}

} // namespace

QString restoreAdvice(const QString &file, const QString &then)
{
    return QStringLiteral("请先把这个文件另存一份（其中的数据也许还能请人救回），再把最近一次备份的"
                          "数据库文件复制为 %1，%2。")
        .arg(shown(file), then);
}

QString serverRestoreAdvice()
{
    return QStringLiteral("请服务器的管理员用最近一次的备份恢复这个数据库，然后重新启动程序。");
}

QStringList missingSchema(bool firstRelease)
{
    QHash<QString, QSet<QString>> present; // table -> columns, both in lower case
    {
        QSqlQuery q(Db::connection());
        if (!q.exec(Db::dialect().everyColumn()))
            throw DbError(databaseText(q.lastError()), Db::dialect().everyColumn());
        while (q.next())
            present[q.value(0).toString().toLower()].insert(q.value(1).toString().toLower());
    }
    QStringList missing;
    // A missing table is listed once under its own name, not column by column; a present table
    // adds each missing column as "table.column". Both sides are compared in lower case, so a
    // difference in letter case does not count as missing.
    const auto need = [&](const QString &table, const QStringList &columns) {
        const auto it = present.constFind(table.toLower());
        if (it == present.constEnd()) {
            missing << table;
            return;
        }
        for (const QString &c : columns) {
            if (!it->contains(c.toLower()))
                missing << table + QLatin1Char('.') + c;
        }
    };
    for (const schema::Table &t : schema::tables())
        need(t.name, firstRelease ? names(t.columns) : schema::columnNames(t.name));
    // Only a database of the latest version must also have the added tables and schema_version's
    // version column.
    if (!firstRelease) {
        for (const schema::Table &t : schema::addedTables())
            need(t.name, names(t.columns));
        need(QStringLiteral("schema_version"), {QStringLiteral("version")});
    }
    return missing;
}

void requireSchema(bool firstRelease)
{
    const QStringList missing = missingSchema(firstRelease);
    if (missing.isEmpty())
        return;
    // The message names at most eight parts: with 11 missing, it shows the first eight and then "
    // 等 11 处". The log line keeps the whole list.
    constexpr qsizetype kListed = 8;
    QString listed = missing.mid(0, kListed).join(QStringLiteral("、"));
    if (missing.size() > kListed)
        listed += QStringLiteral(" 等 %1 处").arg(missing.size());
    // A server database has no file to copy back, so it gets the server advice instead.
    const bool server = Db::dialect().isPostgres();
    applog::write(QStringLiteral("%1 lacks %2").arg(Db::description(), missing.join(QStringLiteral(", "))));
    throw DbError(QStringLiteral("%1 缺少本程序的数据表或列：%2，不能使用。它可能被别的程序改动过，或已经损坏。%3")
                      .arg(Db::description(), listed,
                           server ? serverRestoreAdvice() : restoreAdvice(Db::path())));
}

FileCheck::FileCheck(const QString &file) : m_file(QFileInfo(file).absoluteFilePath()) {}

FileCheck::~FileCheck() = default;

// SQLite calls this with the number of earlier attempts; 1 retries after the sleep, and 0 makes
// the statement fail with SQLITE_BUSY. A cancel ends the wait at the next call.
int FileCheck::busy(void *self, int attempts)
{
    const auto *check = static_cast<const FileCheck *>(self);
    if (check->m_cancelled || attempts * kBusyStepMs >= kBusyWaitMs)
        return 0;
    QThread::msleep(kBusyStepMs);
    return 1;
}

void FileCheck::cancel()
{
    // The flag is set before the lock is taken: if run() has not yet published its handle, it sees
    // the flag after opening and interrupts the handle itself.
    m_cancelled = true;
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handle)
        sqlite3_interrupt(m_handle);
}

QStringList FileCheck::run()
{
    const auto fail = [&](const QString &why) {
        throw Error(QStringLiteral("无法检查数据库文件 %1：%2").arg(shown(m_file), why));
    };
    sqlite3 *handle = nullptr;
    // Read-only and never created: a file that went away is not made anew.
    const int opened = sqlite3_open_v2(m_file.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The handle is published under the mutex so that cancel() interrupts only a handle that
        // is still open.
        m_handle = handle;
    }
    // m_handle is cleared under the lock before the handle is closed, so cancel() can never
    // interrupt a freed handle.
    const auto close = [&] {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_handle = nullptr;
        sqlite3_close(handle);
    };
    if (opened != SQLITE_OK) {
        // A failed open may still leave a handle, whose message says more than the bare code;
        // close() frees it either way.
        const QString why = QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(opened));
        close();
        applog::write(QStringLiteral("quick_check of %1 could not open it: %2").arg(m_file, why));
        fail(QStringLiteral("打不开它（%1）").arg(why));
    }
    sqlite3_busy_handler(handle, &FileCheck::busy, this);
    if (m_cancelled)
        sqlite3_interrupt(handle);

    QStringList lines;
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(handle, QByteArray("pragma quick_check(") + QByteArray::number(kMaxProblems) + ")",
                                -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        // A row may hold several findings, a line each.
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const QString row = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
            for (const QString &line : row.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                lines << line.trimmed();
        }
    }
    // The message is taken before finalize and close, because it cannot be read once the handle is
    // gone.
    const QString message = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(statement);
    close();

    // The check names the database a list is about.
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("*** in database")); });
    // Keeps the low byte, the primary result code, so extended codes are classed with their
    // primary ones.
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        // The check stops at the damage it cannot read past; without a
        // list of its own, SQLite's word for that is the finding.
        if (lines.isEmpty())
            lines << message;
    } else if (m_cancelled || primary == SQLITE_INTERRUPT) {
        // This is tested before BUSY: a cancel during the wait makes busy() give up, and step then
        // reports SQLITE_BUSY, which would otherwise read as a lock.
        fail(QStringLiteral("检查被中止。"));
    } else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        fail(QStringLiteral("另一个程序锁住了它。"));
    } else if (rc != SQLITE_DONE) {
        applog::write(QStringLiteral("quick_check of %1 failed: %2").arg(m_file, message));
        fail(QStringLiteral("读取它时出错（%1）。").arg(message));
    }
    // A sound file yields the single line "ok", which becomes the empty list.
    if (lines == QStringList{QStringLiteral("ok")})
        return {};
    applog::write(QStringLiteral("quick_check of %1 found it damaged:\n  %2")
                      .arg(m_file, lines.join(QStringLiteral("\n  "))));
    return lines;
}

qint64 checkedSize(const QString &file)
{
    // A file that does not exist has size 0, so a database with no journal adds nothing.
    return QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size();
}

namespace {

// "3 处错误", or "至少 30 处错误" where SQLite stopped counting.
QString howMany(const QStringList &problems)
{
    // Thirty findings is the limit passed to quick_check, so reaching it means there may be more:
    // 30 gives "至少 30 处错误".
    return problems.size() >= kMaxProblems ? QStringLiteral("至少 %1 处错误").arg(problems.size())
                                           : QStringLiteral(" %1 处错误").arg(problems.size());
}

} // namespace

QString problemsFound(const QStringList &problems)
{
    return QStringLiteral("检查时发现了%1（详细情况已记入日志文件 %2）")
        .arg(howMany(problems), QDir::toNativeSeparators(applog::path()));
}

QString damagedRefusal(const QString &file, const QStringList &problems)
{
    return QStringLiteral("无法打开数据库文件 %1：文件已损坏，%2。%3")
        .arg(shown(file), problemsFound(problems), restoreAdvice(file));
}

QString damagedWarning(const QString &file, const QStringList &problems)
{
    return QStringLiteral("数据库文件 %1 已损坏：启动后的%2。继续录入的单据可能存不进去，查出的数字也可能不对。"
                          "请不要再录入，保存手头的工作后退出程序。%3")
        .arg(shown(file), problemsFound(problems), restoreAdvice(file));
}

} // namespace mz::integrity
