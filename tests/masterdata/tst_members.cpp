/*
 * Checks member points as the member list reports them. Points earned are spending divided by the
 * card's rate, and points left subtract the points used. Exchanges are capped by the points left,
 * and the list search matches any searched column. Each test puts cards straight into the table
 * with addCard and reads them back through listed, which runs the screen's own list statement.
 */
#include "data/error.h"
#include "data/sql.h"
#include "masterdata/members.h"
#include "support/testdb.h"

#include <QTest>

using namespace mz;

namespace {

// Rate and used stay QVariant so a test can store null as well as numbers; returns the new row's
// id.
qint64 addCard(const QString &card, double spent, QVariant rate, QVariant used = 0)
{
    Sql q(QStringLiteral("insert into member (会员卡号, 姓名, 累计金额, 换算金额, 已用积分)"));
    q.add(QStringLiteral("values (:kh, :xm, :je, :hs, :yy)"));
    q.bind("kh", card).bind("xm", "会员" + card).bind("je", spent).bind("hs", rate).bind("yy", used).exec();
    return q.lastInsertId().toLongLong();
}

// card -> (earned, left) as the member list shows them
QHash<QString, QPair<QVariant, QVariant>> listed(const QString &search = {})
{
    // Every search parameter gets the same %text% pattern, so one text is tried against each
    // searched column. With no text, nothing is bound.
    Sql q(members::listStatement(!search.isEmpty()));
    if (!search.isEmpty()) {
        for (const QString &p : members::kSearchParameters)
            q.bind(p, "%" + search + "%");
    }
    q.exec();
    QHash<QString, QPair<QVariant, QVariant>> rows;
    while (q.next())
        rows.insert(q.value("会员卡号").toString(), {q.value("累计积分"), q.value("剩余积分")});
    return rows;
}

} // namespace

class TestMembers : public QObject {
    Q_OBJECT
private slots:
    void init() { m_db = std::make_unique<test::TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void pointsFollowTheRate();
    void cardWithoutRateListsEmptyPoints();
    void exchangeUpToPointsLeft();
    void searchAnywhere();

private:
    std::unique_ptr<test::TestDatabase> m_db;
};

void TestMembers::pointsFollowTheRate()
{
    // 157 at rate 10 is 15.7, listed as 16 earned, and with 5 used, 11 are left. B's 12.3 lists as
    // 12.
    addCard("A", 157, 10, 5);
    addCard("B", 123, 10);
    auto rows = listed();
    QCOMPARE(rows["A"].first.toDouble(), 16.0);
    QCOMPARE(rows["A"].second.toDouble(), 11.0);
    QCOMPARE(rows["B"].first.toDouble(), 12.0);
    members::changeRate(20);
    QCOMPARE(members::rate(), 20);
    // At rate 20, A's 157 gives 7.85, listed as 8. A rate of 0 is refused, and the rate stays 20.
    QCOMPARE(listed()["A"].first.toDouble(), 8.0);
    QVERIFY_THROWS_EXCEPTION(Error, members::changeRate(0));
    QCOMPARE(members::rate(), 20);
}

void TestMembers::cardWithoutRateListsEmptyPoints()
{
    // A zero rate and a null rate both list null points, yet all three cards still appear.
    addCard("Z", 100, 0);
    addCard("N", 100, QVariant());
    addCard("A", 100, 10);
    const auto rows = listed();
    QCOMPARE(rows.size(), 3);
    QVERIFY(rows["Z"].first.isNull());
    QVERIFY(rows["N"].second.isNull());
    QCOMPARE(rows["A"].second.toDouble(), 10.0);
    // Closing the screen gives new cards the shop's rate.
    members::changeRate(10);
    // applyRate gives this null-rate card the shop rate of 10, so 55 becomes 5.5, listed as 6.
    addCard("new", 55, QVariant());
    members::applyRate();
    QCOMPARE(listed()["new"].first.toDouble(), 6.0);
}

void TestMembers::exchangeUpToPointsLeft()
{
    const qint64 a = addCard("A", 157, 10, 5);
    // 16 earned minus 5 used leaves 11, so asking for 12 must fail and leave the balance
    // unchanged.
    try {
        members::exchange(a, 12);
        QFAIL("exchanged more points than left");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("该会员剩余积分不够兑换礼品!"));
    }
    QCOMPARE(members::pointsLeft(a), 11.0);
    members::exchange(a, 11);
    QCOMPARE(members::pointsLeft(a), 0.0);
    QCOMPARE(listed()["A"].second.toDouble(), 0.0);
    const qint64 none = addCard("B", 50, 0);
    QVERIFY_THROWS_EXCEPTION(Error, members::exchange(none, 1));
}

void TestMembers::searchAnywhere()
{
    addCard("HY0013", 1, 10);
    addCard("HY0200", 1, 10);
    Sql(QStringLiteral("update member set 电话 = '139000' where 会员卡号 = 'HY0200'")).exec();
    addCard("HY0300", 1, 10);
    // 13 matches HY0013 by card number and HY0200 only through its phone. A lone quote is bound as
    // data and finds nothing.
    const auto rows = listed("13");
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows.contains("HY0013") && rows.contains("HY0200"));
    QCOMPARE(listed("'").size(), 0);
}

QTEST_GUILESS_MAIN(TestMembers)
#include "tst_members.moc"
