/*
 * Tests the login and lock logic without screens, against a bare test database: how login::check
 * matches ID and password, the session data it returns, first-operator creation, the login log
 * row, lock::saveLockTime, LockTrigger's firing rule and IdleMonitor's idle count. The local
 * addOperator writes rows directly with only 商品采购 set, so permission values in the returned
 * session can be told apart. Each test builds its own TestDatabase, and initTestCase lowers the
 * hashing cost once.
 */
#include "session/passwords.h"
#include "app/locktime.h"
#include "app/logincheck.h"
#include "data/clock.h"
#include "data/error.h"
#include "data/schema.h"
#include "data/sql.h"
#include "support/testdb.h"

#include <QKeyEvent>
#include <QTest>
#include <QWidget>

using namespace mz;

namespace {

void addOperator(const QString &id, const QString &name, const QString &password,
                 const QString &lockTime = QString())
{
    // Only 商品采购 is given a value; sessionFromMatchedRow relies on other permissions such as 统计报表
    // reading false.
    Sql q(QStringLiteral("insert into usertable (工号, 姓名, 密码, 锁定时间, 商品采购)"));
    q.add(QStringLiteral("values (:gh, :xm, :mm, :sd, :cg)"))
        .bind(QStringLiteral("gh"), id)
        .bind(QStringLiteral("xm"), name)
        .bind(QStringLiteral("mm"), passwords::hash(password))
        .bind(QStringLiteral("sd"), lockTime)
        .bind(QStringLiteral("cg"), true)
        .exec();
}

QString lockTimeOf(const QString &id)
{
    Sql q(QStringLiteral("select 锁定时间 from usertable where 工号=:gh"));
    q.bind(QStringLiteral("gh"), id);
    return q.scalar().toString();
}

} // namespace

class TestLoginCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { passwords::useMinimumCostForTests(); }
    void check_data();
    void check();
    void sessionFromMatchedRow();
    void sharedIdAndPasswordNeverLogsIn();
    void firstOperatorHasEveryPermission();
    void loginLogRow();
    void saveLockTime();
    void trigger_data();
    void trigger();
    void idleCountedFromLastInput();
};

void TestLoginCheck::check_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::newRow("exact") << "A01" << "Pw-1" << true;
    QTest::newRow("blanks around both") << "  A01 " << " Pw-1  " << true;
    // The ID match ignores letter case; the password match does not.
    QTest::newRow("id in other case") << "a01" << "Pw-1" << true;
    QTest::newRow("password in other case") << "A01" << "pw-1" << false;
    QTest::newRow("wrong password") << "A01" << "Pw-2" << false;
    // x'y is B02's password, so a right password on the wrong row fails.
    QTest::newRow("other operator's password") << "A01" << "x'y" << false;
    QTest::newRow("unknown id") << "A09" << "Pw-1" << false;
    QTest::newRow("quote in id") << "A01' or '1'='1" << "Pw-1" << false;
    QTest::newRow("quote in password") << "A01" << "' or '1'='1" << false;
    // A password containing a quote is matched as plain text.
    QTest::newRow("quote password that is right") << "B02" << "x'y" << true;
    QTest::newRow("empty password for a set one") << "A01" << "" << false;
}

void TestLoginCheck::check()
{
    QFETCH(QString, id);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    test::TestDatabase db;
    addOperator(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("Pw-1"));
    addOperator(QStringLiteral("B02"), QStringLiteral("李四"), QStringLiteral("x'y"));
    const auto result = login::check(id, password);
    QCOMPARE(result.has_value(), ok);
    if (ok)
        QCOMPARE(result->operatorId, id); // as typed, blanks included
}

void TestLoginCheck::sessionFromMatchedRow()
{
    test::TestDatabase db;
    addOperator(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("a"), QStringLiteral("300"));
    addOperator(QStringLiteral("B02"), QStringLiteral("李四"), QStringLiteral("b"), QStringLiteral("1200"));
    const auto d = login::check(QStringLiteral(" B02"), QStringLiteral("b"));
    QVERIFY(d);
    QCOMPARE(d->operatorName, QStringLiteral("李四"));
    QCOMPARE(d->lockTime, QStringLiteral("1200"));
    QVERIFY(d->permissions.value(QStringLiteral("商品采购")));
    QVERIFY(!d->permissions.value(QStringLiteral("统计报表")));
    QCOMPARE(d->permissions.size(), schema::permissionColumns().size());
    QVERIFY(passwords::verify(QStringLiteral("b"), d->passwordHash));
}

void TestLoginCheck::sharedIdAndPasswordNeverLogsIn()
{
    test::TestDatabase db;
    addOperator(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("same"));
    // The three stored IDs differ only by blanks, so all match A01 after trimming; two share the
    // password same, so it matches two rows and is refused, while other matches exactly one row
    // and logs in.
    addOperator(QStringLiteral(" A01"), QStringLiteral("张三二"), QStringLiteral("same"));
    addOperator(QStringLiteral("A01 "), QStringLiteral("张三三"), QStringLiteral("other"));
    QVERIFY(!login::check(QStringLiteral("A01"), QStringLiteral("same")));
    QVERIFY(login::check(QStringLiteral("A01"), QStringLiteral("other")));
}

void TestLoginCheck::firstOperatorHasEveryPermission()
{
    test::TestDatabase db;
    QVERIFY(login::needsFirstOperator());
    // The ID is trimmed on creation, as the lookup by 001 and the operator list show; the lock
    // time stays empty.
    login::createFirstOperator(QStringLiteral(" 001 "), QStringLiteral("店长"), QStringLiteral("k9"));
    QVERIFY(!login::needsFirstOperator());
    const auto d = login::check(QStringLiteral("001"), QStringLiteral("k9"));
    QVERIFY(d);
    for (const QString &p : schema::permissionColumns())
        QVERIFY2(d->permissions.value(p), qPrintable(p));
    QCOMPARE(lockTimeOf(QStringLiteral("001")), QString());
    // No second door: once an operator exists, this refuses.
    QVERIFY_THROWS_EXCEPTION(Error, login::createFirstOperator(QStringLiteral("002"), QStringLiteral("x"),
                                                               QStringLiteral("y")));
    QCOMPARE(login::operatorList().size(), 1);
    QCOMPARE(login::operatorList().first().id, QStringLiteral("001"));
}

void TestLoginCheck::loginLogRow()
{
    test::TestDatabase db;
    addOperator(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("a"));
    // Both the session and the log row keep the ID as typed, blanks included.
    SessionWriter::begin(*login::check(QStringLiteral(" A01 "), QStringLiteral("a")));
    login::writeLoginLog(Session::current());
    Sql q(QStringLiteral("select 工号, 姓名, 登录时间 from logintime"));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(QStringLiteral("工号")).toString(), QStringLiteral(" A01 "));
    QCOMPARE(q.value(QStringLiteral("姓名")).toString(), QStringLiteral("张三"));
    QCOMPARE(q.value(QStringLiteral("登录时间")).toString(), QStringLiteral("2026-03-15 10:30:00"));
    QVERIFY(!q.next());
    SessionWriter::clear();
}

void TestLoginCheck::saveLockTime()
{
    test::TestDatabase db;
    addOperator(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("a"), QStringLiteral("300"));
    addOperator(QStringLiteral("B02"), QStringLiteral("李四"), QStringLiteral("b"), QStringLiteral("300"));
    SessionWriter::begin(*login::check(QStringLiteral(" B02 "), QStringLiteral("b")));
    // Returns the number of rows changed: 1 for the session's own row, found even though the
    // session ID has blanks.
    QCOMPARE(lock::saveLockTime(QStringLiteral("3600"), false, Session::current()), 1);
    QCOMPARE(lockTimeOf(QStringLiteral("A01")), QStringLiteral("300"));
    QCOMPARE(lockTimeOf(QStringLiteral("B02")), QStringLiteral("3600"));
    // An empty lock time for everyone changes both rows.
    QCOMPARE(lock::saveLockTime(QString(), true, Session::current()), 2);
    Sql q(QStringLiteral("select count(*) from usertable where 锁定时间=''"));
    QCOMPARE(q.scalar().toInt(), 2);
    SessionWriter::clear();
}

void TestLoginCheck::trigger_data()
{
    // Ticks of idle seconds against one lock time; the ticks that lock.
    QTest::addColumn<int>("lockSeconds");
    QTest::addColumn<QList<int>>("idle");
    QTest::addColumn<QList<bool>>("locks");
    // LockTrigger fires only on the tick where idle first reaches lockSeconds; later ticks stay
    // false while idle keeps growing.
    QTest::newRow("reaches") << 300 << QList<int>{298, 299, 300, 301, 302} << QList<bool>{false, false, true, false, false};
    // A tick that jumps past the limit still fires once.
    QTest::newRow("late tick") << 300 << QList<int>{299, 301, 302} << QList<bool>{false, true, false};
    // Idle dropping back after input rearms the trigger, so reaching the limit again fires again.
    QTest::newRow("input rearms") << 5 << QList<int>{5, 6, 0, 1, 5} << QList<bool>{true, false, false, false, true};
    QTest::newRow("input at 299") << 300 << QList<int>{299, 0, 299, 300} << QList<bool>{false, false, false, true};
    // A lock time of 0 never fires.
    QTest::newRow("never") << 0 << QList<int>{0, 300, 100000} << QList<bool>{false, false, false};
}

void TestLoginCheck::trigger()
{
    QFETCH(int, lockSeconds);
    QFETCH(QList<int>, idle);
    QFETCH(QList<bool>, locks);
    // One trigger serves all ticks of a row, since it keeps state between ticks.
    lock::LockTrigger t;
    for (qsizetype i = 0; i < idle.size(); ++i)
        QCOMPARE(t.tick(idle[i], lockSeconds), locks[i]);
}

void TestLoginCheck::idleCountedFromLastInput()
{
    // A fixed clock makes the idle seconds exact; IdleMonitor counts from when it is created.
    Clock::set(QDateTime(QDate(2026, 3, 15), QTime(9, 0, 0)));
    QWidget w;
    IdleMonitor idle;
    Clock::advance(299500);
    // 299.5 seconds counts as 299, so partial seconds are dropped.
    QCOMPARE(idle.idleSeconds(), 299);
    // A key press on any widget resets the count to zero.
    QTest::keyClick(&w, Qt::Key_A);
    QCOMPARE(idle.idleSeconds(), 0);
    Clock::advance(42000);
    QCOMPARE(idle.idleSeconds(), 42);
    // A MouseMove event is also sent straight to the widget, so the reset does not depend on how
    // mouseMove is delivered.
    QTest::mouseMove(&w, QPoint(3, 3));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &move);
    QCOMPARE(idle.idleSeconds(), 0);
    // Puts the clock back so later tests do not inherit the fixed time.
    Clock::reset();
}

QTEST_MAIN(TestLoginCheck)
#include "tst_logincheck.moc"
