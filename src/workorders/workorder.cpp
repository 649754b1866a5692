/*
 * Implements the work-order rules and the order's storage. Amounts are rounded to one decimal at
 * each step, and the owed amount is derived from them. commissionQuery builds the register query
 * as SQL text plus bound values. An order being entered lives in `ywd` as one row per workstation:
 * startOrder replaces it, saveOrder fills it and confirm moves it into `ywdM` under a newly taken
 * number. A registered order carries a 版本 counter that saveReceipt checks and raises, so that a
 * receipt only lands on the row as it was loaded, and every receipt appends a history row to
 * `ywsk`.
 */
#include "workorders/workorder.h"

#include "data/clock.h"
#include "data/error.h"
#include "data/format.h"
#include "data/schema.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "documents/numbering.h"
#include "session/session.h"
#include "session/workstation.h"

#include <QDateTime>
#include <QSqlRecord>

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

// The result is not clamped, so more money than the total gives a negative amount: 100 − 80 − 30 =
// −10.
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
    // Only the rightmost 15 characters are kept; leading digits beyond that are dropped.
    if (digits.size() > 15)
        digits = digits.right(15);
    return QStringLiteral("￥") + digits;
}

const QStringList &shownColumns()
{
    // Built once, on the first call, from the ywdM columns in schema order.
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

// Only appends to q, so q should be empty when passed in. Commission example: 收款金额 500, 定金 100,
// 接单比例 5 gives 600 × 5 / 100 = 30.
void commissionQuery(Sql &q, const Conditions &conditions, bool owingOnly)
{
    QStringList select;
    for (const QString &c : shownColumns())
        select << QStringLiteral("ywdM.") + c;
    const QString base = QStringLiteral("(coalesce(ywdM.收款金额,0)+coalesce(ywdM.定金,0))");
    select << base + QStringLiteral("*coalesce(ywdM.接单比例,0)/100 as 接单提成");
    select << base + QStringLiteral("*coalesce(ywdM.制作比例,0)/100 as 制作提成");
    q.add(QStringLiteral("select ") + select.join(QStringLiteral(", ")) + QStringLiteral(" from ywdM"));
    // The always-true (1=1) lets every optional condition below start with " and". The owing
    // filter reads the stored 欠款 column.
    q.add(owingOnly ? QStringLiteral("where (1=1) AND (欠款>0) ") : QStringLiteral("where (1=1) "));
    // A single date on its own adds no date condition.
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

const QStringList &orderColumns()
{
    // confirm copies exactly these names from ywd into ywdM, so each of them must also exist in
    // ywdM.
    static const QStringList columns = [] {
        QStringList c;
        for (const schema::Column &column : schema::findTable(QStringLiteral("ywd"))->columns)
            if (column.name != QStringLiteral("业务单号"))
                c << column.name;
        return c;
    }();
    return columns;
}

qint64 startOrder(const QDate &day)
{
    // The delete removes whatever this workstation left behind, including an unconfirmed order,
    // and runs in the same atomically block as the insert.
    return atomically([&] {
        Sql(QStringLiteral("delete from ywd where owner = :ws")).bind(QStringLiteral("ws"), workstation::id()).exec();
        Sql insert(QStringLiteral("insert into ywd (owner, 日期, 中文日期) values (:ws, :d, :cd)"));
        insert.bind(QStringLiteral("ws"), workstation::id())
            .bind(QStringLiteral("d"), fmt::dateText(day))
            .bind(QStringLiteral("cd"), chineseDate(day))
            .exec();
        return insert.lastInsertId().toLongLong();
    });
}

// An empty list returns before touching the database.
void saveOrder(qint64 id, const Values &values)
{
    if (values.isEmpty())
        return;
    QStringList sets;
    for (const auto &v : values) {
        // The number shown is provisional: confirming writes the final one.
        if (!orderColumns().contains(v.first) && v.first != QStringLiteral("业务单号"))
            throw Error(QStringLiteral("没有这一列: %1").arg(v.first));
        // Column names go into the SQL text, which is why they are checked against orderColumns
        // first; each value gets the placeholder v<position>, so values[i] binds to :v<i> below.
        sets << QStringLiteral("%1 = :v%2").arg(v.first).arg(sets.size());
    }
    atomically([&] {
        Sql q(QStringLiteral("update ywd set ") + sets.join(QStringLiteral(", ")));
        q.add(QStringLiteral("where id = :id and owner = :ws"));
        for (int i = 0; i < values.size(); ++i)
            q.bind(QStringLiteral("v%1").arg(i), values[i].second);
        // The owner condition limits the update to this workstation's row.
        q.bind(QStringLiteral("id"), id).bind(QStringLiteral("ws"), workstation::id()).exec();
    });
}

// The number is taken inside the same atomically block as the copy and the delete. The provisional
// 业务单号 in ywd is not copied; :n replaces it, and 版本 starts at 0.
QString confirm(qint64 id)
{
    const QString names = orderColumns().join(QStringLiteral(", "));
    return atomically([&] {
        const QString number = numbering::take(numbering::workOrder());
        Sql copy(QStringLiteral("insert into ywdM (%1, 业务单号, 版本) select %1, :n, 0 from ywd").arg(names));
        copy.add(QStringLiteral("where id = :id and owner = :ws"))
            .bind(QStringLiteral("n"), number)
            .bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("ws"), workstation::id())
            .exec();
        // Anything other than exactly one copied row throws before the delete runs.
        if (copy.rowsAffected() != 1)
            throw Error(QStringLiteral("这张业务制作单已经不在了，请重新输入。"));
        Sql(QStringLiteral("delete from ywd where id = :id and owner = :ws"))
            .bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("ws"), workstation::id())
            .exec();
        return number;
    });
}

QString companyName()
{
    // Reads the 公司名称 of whatever row scalar returns from SysSet.
    return Sql(QStringLiteral("select 公司名称 from SysSet")).scalar().toString();
}

std::optional<Registered> findOrder(const QString &number)
{
    // A blank or whitespace-only number returns nothing without querying.
    if (number.trimmed().isEmpty())
        return std::nullopt;
    Sql q(QStringLiteral("select * from ywdM"));
    q.add(QStringLiteral("where 业务单号=:dh")).bind(QStringLiteral("dh"), number).exec();
    if (!q.next())
        return std::nullopt;
    Registered r;
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        r.values.insert(record.fieldName(i), q.value(i));
    // A missing or null 版本 gives version 0.
    r.version = r.values.value(QStringLiteral("版本")).toLongLong();
    return r;
}

QStringList owingNumbers()
{
    Sql q(QStringLiteral("select distinct 业务单号 from ywdM where 欠款>0 order by 业务单号"));
    q.exec();
    QStringList numbers;
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}

ReceiptResult saveReceipt(const QString &number, qint64 version, std::optional<double> received,
                          const QString &invoiced)
{
    // An empty amount is bound as a null double, so 收款金额 is cleared rather than set to 0.
    const QVariant receivedValue = received ? QVariant(*received) : QVariant(QMetaType(QMetaType::Double));
    return atomically([&] {
        Sql before(QStringLiteral("select 收款金额, 制作金额, 定金 from ywdM where 业务单号 = :dh and 版本 = :v"));
        before.bind(QStringLiteral("dh"), number).bind(QStringLiteral("v"), version).exec();
        // No row at this number and version means the order was changed or removed since it was
        // loaded.
        if (!before.next())
            return ReceiptResult::Changed;
        const QVariant previous = before.value(0);
        const QVariant deposit = before.value(2);
        // Example: 制作金额 1000, received 500, 定金 200 gives 欠款 300.
        const double owed = workorder::owed(before.value(1).toDouble(), received,
                                            deposit.isNull() ? std::nullopt : std::optional(deposit.toDouble()));
        // The version check is repeated on the update, and the version rises by one (3 becomes 4),
        // so any other screen still holding version 3 gets Changed.
        Sql update(QStringLiteral("update ywdM set 收款金额 = :sk, 欠款 = :qk, 是否开发票 = :fp, 版本 = 版本 + 1"));
        update.add(QStringLiteral("where 业务单号 = :dh and 版本 = :v"))
            .bind(QStringLiteral("sk"), receivedValue)
            .bind(QStringLiteral("qk"), owed)
            .bind(QStringLiteral("fp"), invoiced)
            .bind(QStringLiteral("dh"), number)
            .bind(QStringLiteral("v"), version)
            .exec();
        if (update.rowsAffected() != 1)
            return ReceiptResult::Changed;
        const QDateTime now = Clock::now();
        // The history row keeps the 收款金额 from before and after this receipt.
        Sql(QStringLiteral("insert into ywsk (业务单号, 原收款金额, 收款金额, 欠款, 是否开发票, 工号, 日期, 时间) "
                           "values (:dh, :before, :after, :qk, :fp, :gh, :d, :t)"))
            .bind(QStringLiteral("dh"), number)
            .bind(QStringLiteral("before"), previous)
            .bind(QStringLiteral("after"), receivedValue)
            .bind(QStringLiteral("qk"), owed)
            .bind(QStringLiteral("fp"), invoiced)
            .bind(QStringLiteral("gh"), Session::current().operatorId())
            .bind(QStringLiteral("d"), fmt::dateText(now.date()))
            .bind(QStringLiteral("t"), fmt::timeText(now.time()))
            .exec();
        return ReceiptResult::Saved;
    });
}

QList<Receipt> receiptsOf(const QString &number)
{
    Sql q(QStringLiteral("select 日期, 时间, 工号, 是否开发票, 原收款金额, 收款金额, 欠款 from ywsk"));
    q.add(QStringLiteral("where 业务单号 = :dh order by id")).bind(QStringLiteral("dh"), number).exec();
    QList<Receipt> list;
    while (q.next())
        list << Receipt{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toString(), q.value(4), q.value(5), q.value(6)};
    return list;
}

} // namespace mz::workorder
