#include "data/transaction.h"

#include "data/applog.h"
#include "data/database.h"
#include "data/error.h"

#include <QRandomGenerator>
#include <QThread>

namespace mz {

namespace {
QString savepoint(int level) { return QStringLiteral("mz_sp%1").arg(level); }
} // namespace

Transaction::Transaction()
{
    int &depth = Db::transactionDepth();
    m_level = depth;
    if (m_level == 0)
        Db::run(Db::dialect().beginWrite());
    else
        Db::run(QStringLiteral("savepoint ") + savepoint(m_level));
    ++depth;
    m_open = true;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    Db::transactionDepth() = m_level;
    try {
        if (m_level == 0) {
            Db::run(QStringLiteral("rollback"));
        } else {
            Db::run(QStringLiteral("rollback to savepoint ") + savepoint(m_level));
            Db::run(QStringLiteral("release savepoint ") + savepoint(m_level));
        }
    } catch (const DbError &) {
        // The connection is gone or the engine already ended the
        // transaction; nothing more can be undone from here.
    }
}

namespace detail {

void runAtomically(const std::function<void()> &work)
{
    if (Db::inTransaction()) {
        work();
        return;
    }
    constexpr int kAttempts = 8;
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction t;
            work();
            t.commit();
            return;
        } catch (const DbError &e) {
            // A repeated number (another workstation stored the same one
            // a moment earlier, its counter row gone or doubled) is taken
            // again from the counter on the next run, past the stored one.
            const bool duplicate = e.fault() == DbFault::Duplicate;
            if (e.fault() != DbFault::Conflict && !duplicate)
                throw;
            if (attempt == kAttempts) {
                applog::write(QStringLiteral("%1 (%2)").arg(e.message(), e.statement()));
                throw DbError(duplicate ? QStringLiteral("要保存的编号已被另一台电脑的数据占用，试了 %1 次都没有成功。"
                                                         "这次什么也没有保存，请再试一次。")
                                              .arg(kAttempts)
                                        : QStringLiteral("另一台电脑同时在修改同样的数据，试了 %1 次都没有成功。"
                                                         "这次什么也没有保存，请再试一次。")
                                              .arg(kAttempts),
                              e.statement(), duplicate ? DbFault::Duplicate : DbFault::Busy);
            }
            // Apart a little, and a little longer each time, so two
            // workstations do not collide in step again.
            QThread::msleep(
                static_cast<unsigned long>(QRandomGenerator::global()->bounded(5, 20) * attempt));
        }
    }
}

} // namespace detail

void Transaction::commit()
{
    if (!m_open)
        throw DbError(QStringLiteral("事务已经结束"));
    if (m_level == 0)
        Db::run(QStringLiteral("commit"));
    else
        Db::run(QStringLiteral("release savepoint ") + savepoint(m_level));
    m_open = false;
    Db::transactionDepth() = m_level;
}

} // namespace mz
