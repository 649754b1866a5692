/*
 * Builds the member list statement with points computed in SQL rather than stored, and changes
 * used points and the spending-per-point rate; each write runs inside atomically, so its read and
 * its update form one unit of work.
 */
#include "masterdata/members.h"

#include "data/error.h"
#include "data/sql.h"
#include "data/transaction.h"

namespace mz::members {

namespace {

// nullif keeps a card without a rate from dividing by zero.
const QString kEarned = QStringLiteral("round(累计金额/nullif(换算金额,0))");

} // namespace

QString selectLine()
{
    // Both %1 are replaced by arg, so the earned expression appears in 累计积分 and again in 剩余积分;
    // used points that are null count as 0.
    return QStringLiteral("select *,%1 as 累计积分,(%1-coalesce(已用积分,0)) as 剩余积分 from member ").arg(kEarned);
}

QString listStatement(bool withSearch)
{
    QString text = selectLine();
    // (1=1) lets the optional search clause always begin with "and".
    text += QStringLiteral("\nwhere (1=1)");
    if (withSearch) {
        text += QStringLiteral("\n and (((会员卡号) like :hykh) or ((姓名) like :xm) or ((电话) like :dh) "
                               "or ((生日) like :sr) or ((地址) like :dz) or ((身份证号) like :sfzh))");
    }
    text += QStringLiteral("\n order by 会员卡号");
    return text;
}

double pointsLeft(qint64 rowId)
{
    // Worked: 累计金额 250 with 换算金额 10 earns round(25) = 25; with 已用积分 null, 25 are left.
    Sql q(QStringLiteral("select coalesce(%1-coalesce(已用积分,0), 0) from member where id = :id").arg(kEarned));
    return q.bind(QStringLiteral("id"), rowId).scalar().toDouble();
}

void exchange(qint64 rowId, qint64 points)
{
    if (points < 1)
        throw Error(QStringLiteral("兑换礼品所需要的积分必须是大于0的整数!"));
    // The points are read where they are spent: another workstation's
    // exchange on the same card either came before (and is counted) or
    // waits for this one.
    atomically([&] {
        if (pointsLeft(rowId) < points)
            throw Error(QStringLiteral("该会员剩余积分不够兑换礼品!"));
        Sql q(QStringLiteral("update member set 已用积分 = coalesce(已用积分, 0) + :jf where id = :id"));
        q.bind(QStringLiteral("jf"), points).bind(QStringLiteral("id"), rowId).exec();
    });
}

void changeRate(int rate)
{
    if (rate < 1)
        throw Error(QStringLiteral("换算比例必须是大于0的整数!"));
    atomically([&] {
        // The shop's rate and every card's rate are written in the same unit of work, so a failure
        // in the second update undoes the first.
        Sql(QStringLiteral("UPDATE member SET 换算金额 = :hsje")).bind(QStringLiteral("hsje"), rate).exec();
        Sql(QStringLiteral("UPDATE mbcount SET 换算金额 = :hsje")).bind(QStringLiteral("hsje"), rate).exec();
    });
}

void applyRate()
{
    atomically([&] {
        const QVariant shopRate = Sql(QStringLiteral("select 换算金额 from mbcount")).scalar();
        Sql(QStringLiteral("UPDATE member SET 换算金额 = :hsje")).bind(QStringLiteral("hsje"), shopRate).exec();
    });
}

// A null rate becomes 0 through toInt.
int rate() { return Sql(QStringLiteral("select 换算金额 from mbcount")).scalar().toInt(); }

} // namespace mz::members
