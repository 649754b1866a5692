#include "support/testdb.h"

#include "data/clock.h"
#include "data/database.h"
#include "data/migrations.h"

namespace mz::test {

TestDatabase::TestDatabase(const QDateTime &moment)
    : m_path(m_dir.filePath(QStringLiteral("mzdb.mdb")))
{
    Clock::set(moment);
    Db::openSqlite(m_path);
    migrate();
}

TestDatabase::~TestDatabase()
{
    Db::close();
    Clock::reset();
}

} // namespace mz::test
