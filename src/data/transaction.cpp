#include "data/transaction.h"

#include "data/database.h"
#include "data/error.h"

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
