/*
 * Checks the operator administration functions against a fresh test database for each test:
 * adding, saving, changing passwords, removing, editing the permission grid and keeping operator
 * IDs unique. Each test calls the operators functions, then reads usertable back through
 * operators::list() or the direct SQL helpers below to see what was stored. The session test
 * begins a session with SessionWriter and checks that password changes to the logged-in row reach
 * Session::current(). initTestCase lowers the hashing cost once, init builds a new database and
 * cleanup drops it, so no test sees another's rows.
 */
#include "admin/operators.h"
#include "session/passwords.h"
#include "session/session.h"
#include "data/error.h"
#include "data/sql.h"
#include "support/testdb.h"

#include <QTest>

using namespace mz;

namespace {

// Reads the stored 密码 value directly, bypassing operators::list(), so tests can see the hash
// itself and check it against plain text with passwords::verify.
QString storedPassword(qint64 rowId)
{
    Sql q(QStringLiteral("select 密码 from usertable where id = :id"));
    return q.bind("id", rowId).scalar().toString();
}

// Sets the 系统设置 column directly, so a test can make an operator an administrator without going
// through savePermissions, whose own rules are under test.
void grantSystem(qint64 rowId, bool on)
{
    Sql(QStringLiteral("update usertable set 系统设置 = :on where id = :id")).bind("on", on).bind("id", rowId).exec();
}

} // namespace

class TestOperators : public QObject {
    Q_OBJECT
private slots:
    // Cheap hashing keeps the many add and save calls fast; it must run before any hash is made.
    void initTestCase() { passwords::useMinimumCostForTests(); }
    void init() { m_db = std::make_unique<test::TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void addStoresHashAndStaffData();
    void saveKeepsPasswordUnlessRetyped();
    void changePasswordChecksOldOne();
    void sessionFollowsOwnPasswordChange();
    void lastAdministratorStays();
    void permissionGridRoundTrip();
    void operatorIdFilledAndUnique();

private:
    std::unique_ptr<test::TestDatabase> m_db;
};

void TestOperators::addStoresHashAndStaffData()
{
    // The password is passed with blanks around it; the check against the bare word below shows
    // the blanks do not count.
    const qint64 id = operators::add("0101", "王芳", "店长", " secret ");
    const auto all = operators::list();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all[0].id, QStringLiteral("0101"));
    QCOMPARE(all[0].name, QStringLiteral("王芳"));
    QCOMPARE(all[0].position, QStringLiteral("店长"));
    // A new operator starts with every permission off; the failing key is printed as the message.
    for (const QString &p : all[0].permissions.keys())
        QVERIFY2(!all[0].permissions.value(p), qPrintable(p));
    const QString stored = storedPassword(id);
    QVERIFY(!stored.contains(QStringLiteral("secret")));
    QVERIFY(passwords::verify("secret", stored));
}

void TestOperators::saveKeepsPasswordUnlessRetyped()
{
    const qint64 id = operators::add("01", "甲", "", "one");
    // An empty password argument leaves the stored hash as it was while the other fields change.
    operators::save(id, "01", "甲", "会计", "");
    QVERIFY(passwords::verify("one", storedPassword(id)));
    QCOMPARE(operators::list().first().position, QStringLiteral("会计"));
    operators::save(id, "01", "甲", "会计", "two");
    QVERIFY(passwords::verify("two", storedPassword(id)));
    QVERIFY(!passwords::verify("one", storedPassword(id)));
}

void TestOperators::changePasswordChecksOldOne()
{
    const qint64 id = operators::add("01", "甲", "", "Old");
    const QString before = storedPassword(id);
    try {
        // The given old password differs from the stored one only in letter case, so the
        // comparison must be case sensitive.
        operators::changePassword(id, "old", "new"); // case counts
        QFAIL("a wrong old password was accepted");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("旧密码不正确，请确认！"));
    }
    // A refused change must leave the stored hash untouched.
    QCOMPARE(storedPassword(id), before);
    operators::changePassword(id, "Old", "New");
    QVERIFY(passwords::verify("New", storedPassword(id)));
}

// The screen lock checks the logged-in operator's password as it is now,
// whichever screen changed it; another operator's change leaves it alone.
void TestOperators::sessionFollowsOwnPasswordChange()
{
    const qint64 me = operators::add("01", "甲", "", "Mine");
    const qint64 other = operators::add("02", "乙", "", "Theirs");
    SessionData d;
    d.operatorId = "01";
    d.operatorRowId = me;
    d.passwordHash = storedPassword(me);
    // The session holds the hash read at login; the checks below show that changes to this row
    // reach it and changes to another row do not.
    SessionWriter::begin(d);
    operators::changePassword(other, "Theirs", "Changed");
    operators::save(other, "02", "乙", "", "Again");
    QVERIFY(Session::current().passwordMatches("Mine"));
    operators::changePassword(me, "Mine", "Second");
    QVERIFY(Session::current().passwordMatches("Second"));
    operators::save(me, "01", "甲", "", "Third");
    QVERIFY(Session::current().passwordMatches("Third"));
    operators::save(me, "01", "甲", "", ""); // empty boxes keep the password
    QVERIFY(Session::current().passwordMatches("Third"));
    SessionWriter::clear();
}

void TestOperators::lastAdministratorStays()
{
    const qint64 admin = operators::add("01", "甲", "", "a");
    const qint64 clerk = operators::add("02", "乙", "", "b");
    grantSystem(admin, true);
    // With admin as the only holder of the system permission, removing it throws and both rows
    // remain.
    QVERIFY_THROWS_EXCEPTION(Error, operators::remove(admin));
    QCOMPARE(operators::list().size(), 2);
    operators::remove(clerk); // a clerk may go
    // A second administrator is added first, which is what makes the removal below allowed.
    grantSystem(operators::add("03", "丙", "", "c"), true);
    operators::remove(admin); // another administrator remains
    QCOMPARE(operators::list().size(), 1);
}

void TestOperators::permissionGridRoundTrip()
{
    const qint64 a = operators::add("01", "甲", "", "a");
    operators::add("02", "乙", "", "b");
    grantSystem(a, true);
    // list() is ordered by ID here, so index 1 is operator 02.
    QList<operators::Operator> rows = operators::list();
    rows[1].permissions[QStringLiteral("进货计划")] = true;
    rows[1].position = QStringLiteral("采购");
    operators::savePermissions(rows);
    const auto back = operators::list();
    QVERIFY(back[1].permissions.value(QStringLiteral("进货计划")));
    QVERIFY(!back[1].permissions.value(QStringLiteral("统计报表")));
    QCOMPARE(back[1].position, QStringLiteral("采购"));

    // Taking the system permission from everyone is refused, nothing saved.
    rows = back;
    // Clearing row 0's system flag leaves no administrator; row 1's unrelated change in the same
    // call must be rolled back too, as the checks after show.
    rows[0].permissions[operators::kSystemPermission] = false;
    rows[1].permissions[QStringLiteral("统计报表")] = true;
    QVERIFY_THROWS_EXCEPTION(Error, operators::savePermissions(rows));
    QVERIFY(operators::list()[0].permissions.value(operators::kSystemPermission));
    QVERIFY(!operators::list()[1].permissions.value(QStringLiteral("统计报表")));

    // Pins the grid's size and one entry's title, so reordering or renaming grid entries fails
    // here.
    QCOMPARE(operators::permissionGrid().size(), 18);
    QCOMPARE(operators::permissionGrid()[14].title, QStringLiteral("购货计划"));
}

// The login finds an operator by upper(trim(工号)) and needs exactly one.
void TestOperators::operatorIdFilledAndUnique()
{
    const qint64 a = operators::add("ab1", "甲", "", "a");
    const qint64 b = operators::add("02", "乙", "", "b");
    // An ID of only blanks counts as empty and is refused.
    QVERIFY_THROWS_EXCEPTION(Error, operators::add("  ", "丙", "", "c"));
    // Trimmed and upper-cased, " AB1 " equals the stored "ab1", so it clashes.
    QVERIFY_THROWS_EXCEPTION(Error, operators::add(" AB1 ", "丙", "", "c"));
    QVERIFY_THROWS_EXCEPTION(Error, operators::save(b, "AB1", "乙", "", ""));
    // Saving a row under a case variant of its own ID is allowed, since the only match is the row
    // itself.
    operators::save(a, "AB1", "甲", "", ""); // its own ID is no clash
    auto rows = operators::list(); // 02, AB1
    // Row 0 (02) is renamed to a variant of row 1's ID while row 1 gets the system permission; the
    // clash rejects the whole call, so row 0 keeps 02.
    rows[0].id = QStringLiteral("ab1");
    rows[1].permissions[operators::kSystemPermission] = true;
    QVERIFY_THROWS_EXCEPTION(Error, operators::savePermissions(rows));
    QCOMPARE(operators::list()[0].id, QStringLiteral("02"));
    QCOMPARE(operators::list().size(), 2);
}

QTEST_GUILESS_MAIN(TestOperators)
#include "tst_operators.moc"
