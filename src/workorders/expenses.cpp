/*
 * Keeps the expense register in two tables: working lines in zcdj, each tagged with this
 * workstation's id as owner, and posted lines in zcdjM. A line is added empty, filled one column
 * at a time by setValue with values fromText has converted from what was typed, and removed singly
 * or moved all at once by post. Every statement on zcdj filters on owner, so a workstation only
 * reads or changes its own working lines, and each write runs inside atomically. registerQuery
 * only appends the register search to an Sql the caller supplies and executes.
 */
#include "workorders/expenses.h"

#include "data/error.h"
#include "data/format.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "session/workstation.h"

namespace mz::expenses {

namespace {

// Must stay spelled exactly like the fourth entry of columns(), because fromText compares against
// it.
QString amountColumn() { return QStringLiteral("支出金额"); }

} // namespace

const QStringList &columns()
{
    // The order is relied on elsewhere. workingLines maps value i+1 to column i, post copies the
    // columns in this order, and setValue accepts only these names.
    static const QStringList c = {QStringLiteral("日期"),     QStringLiteral("供应商"),
                                  QStringLiteral("支出项目"), QStringLiteral("支出金额"),
                                  QStringLiteral("支出帐户"), QStringLiteral("支出人"),
                                  QStringLiteral("备注")};
    return c;
}

QList<Line> workingLines()
{
    // The id is selected first, which is why each column is read at i + 1.
    Sql q(QStringLiteral("select id, ") + columns().join(QStringLiteral(", ")) + QStringLiteral(" from zcdj"));
    q.add(QStringLiteral("where owner = :ws order by id")).bind(QStringLiteral("ws"), workstation::id());
    q.exec();
    QList<Line> lines;
    while (q.next()) {
        Line line;
        line.id = q.value(0).toLongLong();
        for (int i = 0; i < columns().size(); ++i)
            line.values << q.value(i + 1);
        lines << line;
    }
    return lines;
}

qint64 addLine()
{
    return atomically([&] {
        Sql q(QStringLiteral("insert into zcdj (owner) values (:ws)"));
        q.bind(QStringLiteral("ws"), workstation::id()).exec();
        return q.lastInsertId().toLongLong();
    });
}

void setValue(qint64 id, const QString &column, const QVariant &value)
{
    // The column name is spliced into the SQL text because a bound value cannot name a column.
    // Only names found in columns() ever reach the statement.
    if (!columns().contains(column))
        throw Error(QStringLiteral("没有这一列: %1").arg(column));
    atomically([&] {
        // Because of the owner condition, an id belonging to another workstation's line updates
        // nothing and raises no error.
        Sql(QStringLiteral("update zcdj set %1 = :v where id = :id and owner = :ws").arg(column))
            .bind(QStringLiteral("v"), value)
            .bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("ws"), workstation::id())
            .exec();
    });
}

void removeLine(qint64 id)
{
    atomically([&] {
        Sql(QStringLiteral("delete from zcdj where id = :id and owner = :ws"))
            .bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("ws"), workstation::id())
            .exec();
    });
}

int post()
{
    const QString names = columns().join(QStringLiteral(", "));
    return atomically([&] {
        // The same list is used on both sides so that positions match. The working id is not among
        // the columns, so it is not copied.
        Sql copy(QStringLiteral("insert into zcdjM (%1) select %1 from zcdj").arg(names));
        copy.add(QStringLiteral("where owner = :ws order by id")).bind(QStringLiteral("ws"), workstation::id());
        copy.exec();
        // The count of copied rows is taken from the insert, before the delete runs.
        const int posted = copy.rowsAffected();
        // Deletes the same owner's lines that the insert selected, within the same atomically
        // call.
        Sql(QStringLiteral("delete from zcdj where owner = :ws")).bind(QStringLiteral("ws"), workstation::id()).exec();
        return posted;
    });
}

QVariant fromText(const QString &column, const QString &text)
{
    const QString typed = text.trimmed();
    if (column == QStringLiteral("日期")) {
        // A blank date gives a null QString variant, so the column is cleared instead of being set
        // to empty text.
        if (typed.isEmpty())
            return QVariant(QMetaType(QMetaType::QString));
        const QDate date = fmt::parseDate(typed);
        if (!date.isValid())
            throw Error(QStringLiteral("“日期”必须是日期，“%1”不是有效的日期（例如 2026-03-15）。").arg(typed));
        // For example, "2026/3/5" is parsed and stored as the text "2026-03-05".
        return fmt::dateText(date);
    }
    if (column == amountColumn()) {
        std::optional<double> value;
        const QString problem = fmt::readNumber(typed, fmt::NumberRule::any(), column, &value);
        if (!problem.isEmpty())
            throw Error(problem);
        // A blank amount gives a null double, which clears the column.
        return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
    }
    // Other columns keep the text untrimmed, exactly as typed.
    return text;
}

void registerQuery(Sql &q, const QString &keyword, const QString &from, const QString &to)
{
    // For example, the keyword 纸 becomes "%纸%". An empty keyword gives "%%", which matches any
    // non-null value.
    const QString pattern = QLatin1Char('%') + keyword + QLatin1Char('%');
    q.add(QStringLiteral("select * from zcdjM"));
    q.add(QStringLiteral("where (1=1) and (((zcdjM.日期) like :rq) or ((zcdjM.供应商) like :gys) "
                         "or ((zcdjM.支出项目) like :zcxm) or ((zcdjM.支出帐户) like :zczh) "
                         "or ((zcdjM.支出人) like :zcr) or ((zcdjM.备注) like :bz))"));
    // The same pattern is bound once for each of the six differently named placeholders.
    for (const char *p : {"rq", "gys", "zcxm", "zczh", "zcr", "bz"})
        q.bind(QString::fromLatin1(p), pattern);
    // The range applies only when both ends are given. Dates are compared as text, which orders
    // them correctly only because they are stored as yyyy-MM-dd.
    if (!from.isEmpty() && !to.isEmpty()) {
        q.add(QStringLiteral(" and ((zcdjM.日期)>=:fdd And (zcdjM.日期)<=:tdd)"));
        q.bind(QStringLiteral("fdd"), from).bind(QStringLiteral("tdd"), to);
    }
    // Within one day, the id breaks ties so that the line posted last comes first.
    q.add(QStringLiteral(" order by zcdjM.日期 desc, zcdjM.id desc"));
}

} // namespace mz::expenses
