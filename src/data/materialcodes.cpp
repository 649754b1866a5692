/*
 * Keeps material codes single through a unique index on goods.编号 that leaves out the empty code.
 * indexed() finds the index by name in the dialect's index listing. makeUnique creates the index
 * only when repeated() finds no code held twice, and it logs a database error instead of stopping
 * the start. holder names the material that already uses a code.
 */
#include "data/materialcodes.h"

#include "data/applog.h"
#include "data/database.h"
#include "data/error.h"
#include "data/sql.h"

#include <QSqlError>
#include <QSqlQuery>

namespace mz::materialcodes {

namespace {

// The same name is used to create the index and to look it up, so the two must stay the same.
const QString kIndex = QStringLiteral("ux_goods_编号");

} // namespace

bool indexed()
{
    QSqlQuery q(Db::connection());
    q.prepare(Db::dialect().indexes());
    q.bindValue(QStringLiteral(":t"), QStringLiteral("goods"));
    if (!q.exec())
        throw DbError(databaseText(q.lastError()), Db::dialect().indexes());
    while (q.next()) {
        if (q.value(0).toString().compare(kIndex, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool makeUnique()
{
    try {
        if (indexed())
            return true;
        // Creating a unique index over codes that repeat would fail, so the index waits until none
        // repeats.
        if (!repeated().isEmpty())
            return false;
        // "if not exists": two copies starting at once both get here.
        Db::run(QStringLiteral("create unique index if not exists %1 on goods (编号) where 编号 <> ''")
                    .arg(kIndex));
        return true;
    } catch (const DbError &e) {
        applog::write(QStringLiteral("材料编号的唯一索引没有建立（下次启动再试）：%1").arg(e.message()));
        return false;
    }
}

QList<Repeated> repeated()
{
    if (indexed())
        return {};
    // Grouped by the column, so codes differing only in letter case are
    // one code, as the index would have them.
    Sql q(QStringLiteral("select g.编号, g.名称 from goods g"));
    q.add(QStringLiteral("where g.编号 in (select 编号 from goods where 编号 <> '' "
                         "group by 编号 having count(*) > 1)"));
    q.add(QStringLiteral("order by g.编号, g.id"));
    q.exec();
    QList<Repeated> result;
    while (q.next()) {
        const QString code = q.value(0).toString();
        // Rows arrive ordered by code, so a new group starts where the code changes. The
        // case-insensitive comparison keeps "ab" and "AB" in one group, as the column groups them.
        if (result.isEmpty() || result.last().code.compare(code, Qt::CaseInsensitive) != 0)
            result.append({code, {}});
        result.last().names << q.value(1).toString();
    }
    return result;
}

std::optional<QString> holder(const QString &code, qint64 exceptRowId)
{
    if (code.isEmpty())
        return std::nullopt;
    // Ordered by id, so the material added earliest is the one named.
    Sql q(QStringLiteral("select 名称 from goods where 编号 = :bh and id <> :id order by id"));
    q.bind(QStringLiteral("bh"), code).bind(QStringLiteral("id"), exceptRowId).exec();
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

} // namespace mz::materialcodes
