#include "workorders/workorder.h"

#include "data/format.h"
#include "data/schema.h"
#include "data/sql.h"

#include <cmath>

namespace mz::workorder {

double lineAmount(double quantity, double unitPrice) { return fmt::round(quantity * unitPrice, 1); }

double total(const QList<double> &lineAmounts)
{
    double sum = 0;
    for (double a : lineAmounts)
        sum += fmt::round(a, 1);
    return fmt::round(sum, 1);
}

double owed(double total, std::optional<double> received, std::optional<double> deposit)
{
    return fmt::round(total - received.value_or(0.0) - deposit.value_or(0.0), 1);
}

QString chineseDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy年MM月dd日"));
}

QString receiptDigits(double amount)
{
    QString digits = fmt::oneDecimal(amount);
    digits.remove(QLatin1Char('.'));
    if (digits.size() > 15)
        digits = digits.right(15);
    return QStringLiteral("￥") + digits;
}

const QStringList &shownColumns()
{
    static const QStringList columns = [] {
        QStringList c;
        const schema::Table *t = schema::findTable(QStringLiteral("ywdM"));
        for (const schema::Column &column : t->columns) {
            if (column.name == QStringLiteral("附图") || column.name == QStringLiteral("接单提成")
                || column.name == QStringLiteral("制作提成"))
                continue;
            c << column.name;
        }
        return c;
    }();
    return columns;
}

void commissionQuery(Sql &q, const Conditions &conditions, bool owingOnly)
{
    QStringList select;
    for (const QString &c : shownColumns())
        select << QStringLiteral("ywdM.") + c;
    const QString base = QStringLiteral("(coalesce(ywdM.收款金额,0)+coalesce(ywdM.定金,0))");
    select << base + QStringLiteral("*coalesce(ywdM.接单比例,0)/100 as 接单提成");
    select << base + QStringLiteral("*coalesce(ywdM.制作比例,0)/100 as 制作提成");
    q.add(QStringLiteral("select ") + select.join(QStringLiteral(", ")) + QStringLiteral(" from ywdM"));
    q.add(owingOnly ? QStringLiteral("where (1=1) AND (欠款>0) ") : QStringLiteral("where (1=1) "));
    if (!conditions.from.isEmpty() && !conditions.to.isEmpty()) {
        q.add(QStringLiteral(" and ((ywdM.日期)>=:fdd And (ywdM.日期)<=:tdd)"));
        q.bind(QStringLiteral("fdd"), conditions.from).bind(QStringLiteral("tdd"), conditions.to);
    }
    if (!conditions.customer.isEmpty())
        q.add(QStringLiteral(" and ((ywdM.客户名称)=:khmc)")).bind(QStringLiteral("khmc"), conditions.customer);
    if (!conditions.taker.isEmpty())
        q.add(QStringLiteral(" and ((ywdM.接单员)=:jd)")).bind(QStringLiteral("jd"), conditions.taker);
    if (!conditions.maker.isEmpty())
        q.add(QStringLiteral(" and ((ywdM.制作人)=:zz)")).bind(QStringLiteral("zz"), conditions.maker);
    q.add(QStringLiteral(" order by ywdM.日期 desc,ywdM.业务单号 desc"));
}

} // namespace mz::workorder
