#include "session/workstationhold.h"

#include "data/database.h"
#include "data/error.h"
#include "data/sql.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QtEndian>

namespace mz::workstation {

namespace {

class FileHold final : public Hold {
public:
    explicit FileHold(std::unique_ptr<QLockFile> lock) : m_lock(std::move(lock)) {}
    bool held() const override
    {
        // Removed by hand (and perhaps made again by another copy): the
        // file no longer names this process.
        qint64 pid = 0;
        QString host;
        QString program;
        return m_lock->isLocked() && m_lock->getLockInfo(&pid, &host, &program)
            && pid == QCoreApplication::applicationPid();
    }
    void release() override { m_lock->unlock(); }

private:
    std::unique_ptr<QLockFile> m_lock;
};

std::unique_ptr<Hold> holdFile(const QString &id)
{
    const QString file = Db::path() + QStringLiteral("-ws-") + id + QStringLiteral(".lock");
    auto lock = std::make_unique<QLockFile>(file);
    // Never stale by age: the lock is held for as long as the program
    // runs. Qt still takes over at once a lock whose process is gone.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return std::make_unique<FileHold>(std::move(lock));
    if (lock->error() == QLockFile::LockFailedError)
        return nullptr;
    const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    throw DbError(lock->error() == QLockFile::PermissionError
                      ? QStringLiteral("无法在文件夹 %1 中建立本工作站的锁文件：没有写入的权限。").arg(folder)
                      : QStringLiteral("无法在文件夹 %1 中建立本工作站的锁文件 %2。")
                            .arg(folder, QFileInfo(file).fileName()));
}

// The advisory lock's key: 64 bits of a hash of the id. Two ids that
// happened to share a key would only make one of them look held, never
// let two copies hold the same id.
qint64 serverKey(const QString &id)
{
    const QByteArray digest =
        QCryptographicHash::hash("mozhou workstation " + id.toUtf8(), QCryptographicHash::Sha256);
    return qFromBigEndian<qint64>(digest.constData());
}

class ServerHold final : public Hold {
public:
    explicit ServerHold(qint64 key) : m_key(key) {}
    bool held() const override
    {
        // The server shows a bigint key's high half as classid and its low
        // half as objid.
        const auto key = quint64(m_key);
        return Sql(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and granted"))
                   .add(QStringLiteral("and pid = pg_backend_pid() and objsubid = 1"))
                   .add(QStringLiteral("and classid = :hi and objid = :lo"))
                   .bind(QStringLiteral("hi"), qint64(key >> 32))
                   .bind(QStringLiteral("lo"), qint64(key & 0xffffffffU))
                   .scalar()
                   .toInt()
            > 0;
    }
    void release() override
    {
        if (held())
            Sql(QStringLiteral("select pg_advisory_unlock(:k)")).bind(QStringLiteral("k"), m_key).exec();
    }

private:
    qint64 m_key;
};

std::unique_ptr<Hold> holdOnServer(const QString &id)
{
    const qint64 key = serverKey(id);
    const bool taken =
        Sql(QStringLiteral("select pg_try_advisory_lock(:k)")).bind(QStringLiteral("k"), key).scalar().toBool();
    if (!taken)
        return nullptr;
    return std::make_unique<ServerHold>(key);
}

} // namespace

std::unique_ptr<Hold> tryHold(const QString &id)
{
    if (!Db::isOpen())
        throw DbError(QStringLiteral("数据库未打开"));
    // The one place where holding differs by engine: a lock the server
    // keeps, or a file beside the database.
    return Db::dialect().isPostgres() ? holdOnServer(id) : holdFile(id);
}

} // namespace mz::workstation
