/*
 * Makes concurrent writers collide on purpose: CommitGate stops any write transaction on the given
 * tables from committing until open() is called, and Copy runs this same executable as a child
 * process to act as one such writer. On PostgreSQL, a deferred constraint trigger on each table
 * takes a shared advisory lock at commit time, while the gate connection holds the same lock
 * exclusively. On other backends, the gate holds its own immediate transaction instead. The usual
 * order is: build the gate, start the copies, call waitReady on each, call waitForWaiting, open
 * the gate, then finish each copy.
 */
#include "support/collide.h"

#include "data/database.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace mz::test {

namespace {

const QString kGateConnection = QStringLiteral("mz-commit-gate");
// The advisory lock the gate holds and the trigger waits for.
const QString kLock = QStringLiteral("7411, 16");
// Upper limit for both waitForWaiting and Copy::waitReady.
constexpr int kPatienceMs = 30000;

// Aborts the whole test through qFatal if the statement fails, so callers never see a half-set-up
// gate.
void runOn(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
}

} // namespace

CommitGate::CommitGate(const TestDatabase &db, const QStringList &tables)
    : m_tables(tables)
    , m_postgres(onPostgres())
{
    // The triggers must exist before the lock is taken. Being deferred, they fire only when a
    // writer commits, so its earlier statements run without blocking.
    if (m_postgres) {
        Db::run(QStringLiteral("create function mz_commit_gate() returns trigger language plpgsql as "
                               "$$ begin perform pg_advisory_xact_lock_shared(%1); return null; end $$")
                    .arg(kLock));
        for (const QString &t : m_tables) {
            Db::run(QStringLiteral("create constraint trigger mz_commit_gate_%1 after insert or update or delete "
                                   "on %1 deferrable initially deferred for each row "
                                   "execute function mz_commit_gate()")
                        .arg(t));
        }
    }
    m_gate = db.connectAgain(kGateConnection);
    runOn(m_gate, m_postgres ? QStringLiteral("select pg_advisory_lock(%1)").arg(kLock)
                             : QStringLiteral("begin immediate"));
    m_closed = true;
}

// Releasing first lets blocked writers commit before their triggers are dropped.
CommitGate::~CommitGate()
{
    open();
    m_gate.close();
    // The handle is cleared before removeDatabase, because Qt warns if a connection is still in
    // use when it is removed.
    m_gate = QSqlDatabase();
    QSqlDatabase::removeDatabase(kGateConnection);
    if (m_postgres) {
        for (const QString &t : m_tables)
            Db::run(QStringLiteral("drop trigger mz_commit_gate_%1 on %1").arg(t));
        Db::run(QStringLiteral("drop function mz_commit_gate()"));
    }
}

bool CommitGate::waitForWaiting(int count)
{
    // Always succeeds here, after a fixed pause.
    if (!m_postgres) {
        // Nothing to count: the copies said they are about to begin.
        QThread::msleep(300);
        return true;
    }
    const QDeadlineTimer deadline(kPatienceMs);
    while (!deadline.hasExpired()) {
        QSqlQuery q(m_gate);
        // Counts other backends on this database that are waiting on a lock. The gate's own
        // backend is left out.
        if (!q.exec(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                   "and wait_event_type = 'Lock' and pid <> pg_backend_pid()")))
            qFatal("%s", qPrintable(q.lastError().text()));
        if (q.next() && q.value(0).toInt() >= count)
            return true;
        QThread::msleep(20);
    }
    return false;
}

void CommitGate::open()
{
    // Safe to call twice, since the destructor calls it again.
    if (!m_closed)
        return;
    runOn(m_gate, m_postgres ? QStringLiteral("select pg_advisory_unlock(%1)").arg(kLock)
                             : QStringLiteral("commit"));
    m_closed = false;
}

Copy::Copy(const QStringList &arguments)
{
    // Keeping stderr apart means only the child's stdout is searched for the ready line.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QCoreApplication::applicationFilePath(), arguments);
}

Copy::~Copy()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool Copy::waitReady()
{
    const QDeadlineTimer deadline(kPatienceMs);
    // Returns false if the child exits or the time limit passes before it prints the ready line.
    while (!m_out.contains("ready\n")) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(100);
        m_out += m_process.readAllStandardOutput();
    }
    return true;
}

QString Copy::finish(QString *errors)
{
    m_process.waitForFinished(120000);
    m_out += m_process.readAllStandardOutput();
    *errors = QString::fromUtf8(m_process.readAllStandardError());
    // A crash or a nonzero exit yields an empty result, and errors still holds the child's stderr.
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
        return {};
    const QList<QByteArray> lines = m_out.split('\n');
    const qsizetype ready = lines.indexOf("ready");
    // For stdout "ready\n42\n", the lines are "ready", "42" and "", so this returns "42". If
    // nothing follows the ready line, it returns an empty string.
    return ready >= 0 && ready + 1 < lines.size() ? QString::fromUtf8(lines[ready + 1]) : QString();
}

} // namespace mz::test
