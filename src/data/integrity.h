#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

struct sqlite3;

namespace mz::integrity {

// What the shop does with a database that cannot be used as it is: the
// file is replaced by its last backup copy (kept aside first, so that
// whatever it still holds can be saved); a server's database is restored
// by whoever looks after the server. `then` is the step after it.
QString restoreAdvice(const QString &file, const QString &then = QStringLiteral("然后重新启动程序"));
QString serverRestoreAdvice();

// The tables and columns the program reads that the open database lacks,
// as a message lists them ("goods", "purD.单据编号"). `firstRelease` asks
// only for those of the first release, which a database of any version
// has; otherwise for every one of the latest version.
QStringList missingSchema(bool firstRelease);

// Refuses (DbError naming the database, what it lacks and what to do) a
// database that lacks any of them: a file someone took tables out of, or
// one damaged where SQLite still opens it, would otherwise be written to
// until a screen fails on the missing part.
void requireSchema(bool firstRelease);

// SQLite's quick check of a database file: every page read, every record
// and index well formed. Runs on a read-only connection of its own, so it
// may run on a thread of its own while the program goes on with its
// connection; one FileCheck runs once.
class FileCheck {
public:
    explicit FileCheck(const QString &file);
    ~FileCheck();
    FileCheck(const FileCheck &) = delete;
    FileCheck &operator=(const FileCheck &) = delete;

    // What the check found wrong, in SQLite's own words (at most a few
    // dozen lines, for the log); empty when the file is sound. Throws
    // Error when the check could not be done (file gone, locked for too
    // long) or was cancelled.
    QStringList run();

    // Stops run() as soon as it can, from any thread.
    void cancel();

private:
    static int busy(void *self, int attempts);

    QString m_file;
    std::mutex m_mutex;
    sqlite3 *m_handle = nullptr;
    std::atomic<bool> m_cancelled{false};
};

// Files up to this size are checked before the login, in under a second
// on a shop's computer (bench_startup measures it); a larger file is
// checked after the login, while the shop works.
inline constexpr qint64 kCheckBeforeLoginUpTo = 32LL * 1024 * 1024;

// The file's size on disk, its write-ahead journal included: what the
// check reads.
qint64 checkedSize(const QString &file);

// "检查时发现了 3 处错误（详细情况已记入日志文件 …）".
QString problemsFound(const QStringList &problems);

// The message for a file the check found damaged: refusing it at the
// start, or warning about the file the program already works on.
QString damagedRefusal(const QString &file, const QStringList &problems);
QString damagedWarning(const QString &file, const QStringList &problems);

} // namespace mz::integrity
