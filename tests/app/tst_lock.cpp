/*
 * Drives the main window's idle lock with a controlled Clock: after the operator's lock time
 * without input, a tick shows the lock screen, and only that operator's own password, trimmed and
 * in the right case, closes it. whileLocked arms a zero-interval single-shot timer before running
 * an action, so when the action opens the lock screen modally the timer fires inside that modal
 * loop and types the passwords. Further tests cover locking from the menu and the lock time
 * settings screen, which writes 锁定时间 for the logged-in operator or for all of them. cleanup resets
 * the Clock after every test.
 */
#include "app/logincheck.h"
#include "app/posmain.h"
#include "app/rlog.h"
#include "app/stmform.h"
#include "data/clock.h"
#include "shellfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace mz;

namespace {

void logIn(const QString &id, const QString &password)
{
    // Uses the same check the login screen uses, so the session holds the row's lock time and
    // hash.
    const auto d = login::check(id, password);
    Q_ASSERT(d);
    SessionWriter::begin(*d);
}

QString lockTimeOf(const QString &id)
{
    Sql q(QStringLiteral("select 锁定时间 from usertable where 工号=:gh"));
    q.bind(QStringLiteral("gh"), id);
    return q.scalar().toString();
}

// What happened on a lock screen while it was up.
struct LockVisit {
    bool shown = false;
    bool fullScreen = false;
    bool passwordEmpty = false;
    bool focusInPassword = false;
    int lockScreens = 0;
    QStringList messages;
};

// Runs `action` (which may show the lock screen modally); if the lock
// screen comes up, the typed passwords are tried in turn with F2 (Esc for
// a password written as "Esc:..."), and a close command is tried first.
LockVisit whileLocked(test::ShellFixture &f, Tmain &main, const QStringList &tries,
                      const std::function<void()> &action)
{
    LockVisit visit;
    // A zero-interval single shot fires on the next event loop pass; when action opens a modal
    // dialog that pass runs inside the dialog's own loop, which is how the callback reaches the
    // visible lock screen.
    QTimer probe;
    probe.setSingleShot(true);
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, &main, [&] {
        Trlog_Form *lock = main.lockScreen();
        // If nothing locked, the callback does nothing and visit.shown stays false.
        if (!lock || !lock->isVisible())
            return;
        visit.shown = true;
        // The offscreen platform leaves activation to a window manager.
        QApplication::setActiveWindow(lock);
        // Full screen here means covering exactly the geometry of the main window's screen.
        visit.fullScreen = lock->geometry() == main.screen()->geometry();
        auto *box = lock->findChild<QLineEdit *>(QStringLiteral("redit"));
        visit.passwordEmpty = box->text().isEmpty();
        visit.focusInPassword = QApplication::focusWidget() == box;
        // The close and the second lock are tried before any password; the count below then shows
        // the lock stays up with only one rlog_Form visible.
        lock->close(); // the window system's close command does nothing
        main.lockNow(); // neither does a second lock
        for (QWidget *w : QApplication::topLevelWidgets())
            visit.lockScreens += w->objectName() == QLatin1String("rlog_Form") && w->isVisible();
        for (const QString &t : tries) {
            const bool esc = t.startsWith(QLatin1String("Esc:"));
            box->clear();
            // Esc: entries are typed without the prefix and submitted with Escape, so Escape also
            // checks the password.
            QTest::keyClicks(box, esc ? t.mid(4) : t);
            QTest::keyClick(box, esc ? Qt::Key_Escape : Qt::Key_F2);
            // Stops at the first try that closes the lock screen; later entries are not typed.
            if (!lock->isVisible())
                break;
        }
        if (lock->isVisible()) { // do not hang the test: leave by force
            visit.messages << QStringLiteral("still locked");
            // Closing by force ends the modal loop so that action returns.
            lock->done(QDialog::Rejected);
        }
    });
    probe.start();
    // Only messages recorded during action are copied, so earlier ones do not count.
    const qsizetype before = f.messages.messages().size();
    action();
    for (qsizetype i = before; i < f.messages.messages().size(); ++i)
        visit.messages << f.messages.messages()[i].text;
    return visit;
}

} // namespace

class TestLock : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Clock::reset(); }
    void locksAtLockTime_data();
    void locksAtLockTime();
    void inputRestartsCount();
    void unlock_data();
    void unlock();
    void lockNowFromMenu();
    void saveLockTime_data();
    void saveLockTime();
};

void TestLock::locksAtLockTime_data()
{
    QTest::addColumn<QString>("lockTime");
    QTest::addColumn<int>("seconds"); // 0: never
    QTest::newRow("5 minutes") << "300" << 300;
    QTest::newRow("20 minutes") << "1200" << 1200;
    QTest::newRow("never") << "" << 0;
    // Lock times that are not whole numbers of seconds mean no lock, like an empty one.
    QTest::newRow("not a whole number") << "5 分钟" << 0;
    QTest::newRow("fraction") << "12.5" << 0;
}

void TestLock::locksAtLockTime()
{
    QFETCH(QString, lockTime);
    QFETCH(int, seconds);
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("Pw"), {}, lockTime);
    logIn(QStringLiteral("001"), QStringLiteral("Pw"));
    Tmain main;
    main.applyPermissions(Session::current());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QCOMPARE(main.findChild<QLabel *>(QStringLiteral("em"))->text(), lockTime);

    // For rows that never lock the check still runs up to 7200 seconds, to show no lock comes even
    // then.
    const int reach = seconds ? seconds : 7200;
    // One second short: the tm label shows the idle seconds, 299 for a 300 lock time, and nothing
    // locks.
    Clock::advance(qint64(reach - 1) * 1000);
    LockVisit visit = whileLocked(f, main, {QStringLiteral("Pw")}, [&] { main.tick(); });
    QVERIFY(!visit.shown);
    QCOMPARE(main.findChild<QLabel *>(QStringLiteral("tm"))->text(), QString::number(reach - 1));
    // The last second reaches the lock time, so this tick locks unless seconds is 0.
    Clock::advance(1000);
    visit = whileLocked(f, main, {QStringLiteral("Pw")}, [&] { main.tick(); });
    QCOMPARE(visit.shown, seconds != 0);
    if (!seconds)
        return;
    QVERIFY(visit.fullScreen);
    QVERIFY(visit.passwordEmpty);
    QVERIFY(visit.focusInPassword);
    QCOMPARE(visit.lockScreens, 1);
    QVERIFY(visit.messages.isEmpty());
    // The single Pw try unlocked it.
    QVERIFY(!main.lockScreen()->isVisible());
    // Not again while the idle time keeps growing.
    Clock::advance(5000);
    visit = whileLocked(f, main, {QStringLiteral("Pw")}, [&] { main.tick(); });
    QVERIFY(!visit.shown);
}

void TestLock::inputRestartsCount()
{
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("Pw"), {}, QStringLiteral("300"));
    logIn(QStringLiteral("001"), QStringLiteral("Pw"));
    Tmain main;
    main.applyPermissions(Session::current());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    Clock::advance(299000);
    main.tick();
    // Input at 299 seconds restarts the idle count, so one second later nothing locks; the next
    // 299 seconds bring it to 300 since the move, and then it locks.
    QTest::mouseMove(&main, QPoint(40, 60)); // the mouse moves at 299 seconds
    Clock::advance(1000);
    LockVisit visit = whileLocked(f, main, {QStringLiteral("Pw")}, [&] { main.tick(); });
    QVERIFY(!visit.shown);
    Clock::advance(299000);
    visit = whileLocked(f, main, {QStringLiteral("Pw")}, [&] { main.tick(); });
    QVERIFY(visit.shown);
}

void TestLock::unlock_data()
{
    QTest::addColumn<QStringList>("tries");
    QTest::addColumn<QStringList>("messages");
    // Each wrong try adds one recorded message; a right try adds none.
    const QString wrong = QStringLiteral("密码不正确，请重新输入!");
    QTest::newRow("right") << QStringList{"Pw-9"} << QStringList{};
    QTest::newRow("blanks around") << QStringList{"  Pw-9 "} << QStringList{};
    QTest::newRow("wrong then right") << QStringList{"Pw-8", "Pw-9"} << QStringList{wrong};
    QTest::newRow("other letter case") << QStringList{"pw-9", "PW-9", "Pw-9"} << QStringList{wrong, wrong};
    // An empty Escape try counts as wrong and does not leave the lock screen.
    QTest::newRow("esc checks too") << QStringList{"Esc:", "Esc:Pw-9"} << QStringList{wrong};
    // Operator 002's password is refused; only the logged-in operator's own password unlocks.
    QTest::newRow("another operator's password") << QStringList{"other", "Pw-9"} << QStringList{wrong};
}

void TestLock::unlock()
{
    QFETCH(QStringList, tries);
    QFETCH(QStringList, messages);
    test::ShellFixture f;
    // Lock time 60, so advancing 60000 ms brings the lock on the next tick.
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("Pw-9"), {}, QStringLiteral("60"));
    f.addOperator(QStringLiteral("002"), QStringLiteral("乙"), QStringLiteral("other"));
    logIn(QStringLiteral("001"), QStringLiteral("Pw-9"));
    Tmain main;
    main.applyPermissions(Session::current());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    Clock::advance(60000);
    const LockVisit visit = whileLocked(f, main, tries, [&] { main.tick(); });
    QVERIFY(visit.shown);
    QCOMPARE(visit.messages, messages);
    // Every recorded message is a warning with the same caption.
    for (const Message &m : f.messages.messages()) {
        QCOMPARE(m.caption, QStringLiteral("信息"));
        QCOMPARE(m.kind, MessageKind::Warning);
    }
    QVERIFY(!main.lockScreen()->isVisible());
}

void TestLock::lockNowFromMenu()
{
    test::ShellFixture f;
    // Only 系统设置 is granted, and the lock menu item still works with just that.
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("Pw"), {QStringLiteral("系统设置")});
    logIn(QStringLiteral("001"), QStringLiteral("Pw"));
    Tmain main;
    main.applyPermissions(Session::current());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    auto *lockItem = main.findChild<QAction *>(QStringLiteral("mi_rlog_Form"));
    QCOMPARE(lockItem->text(), QStringLiteral("锁定系统"));
    // The menu item locks at once without any idle time; the wrong try x adds one message before
    // Pw unlocks.
    const LockVisit visit = whileLocked(f, main, {QStringLiteral("x"), QStringLiteral("Pw")}, [&] { lockItem->trigger(); });
    QVERIFY(visit.shown);
    QCOMPARE(visit.lockScreens, 1);
    QCOMPARE(visit.messages, QStringList{QStringLiteral("密码不正确，请重新输入!")});
}

void TestLock::saveLockTime_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("everyone");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("others");
    // item is the radio button index; the captions are not in time order, so index 1 is one hour
    // and 5 is never.
    QTest::newRow("1 hour, me") << 1 << false << "3600" << "300";
    QTest::newRow("1 hour, everyone") << 1 << true << "3600" << "3600";
    QTest::newRow("never, me") << 5 << false << "" << "300";
    QTest::newRow("never, everyone") << 5 << true << "" << "";
    QTest::newRow("30 minutes, me") << 4 << false << "1800" << "300";
    QTest::newRow("20 minutes, everyone") << 2 << true << "1200" << "1200";
}

void TestLock::saveLockTime()
{
    QFETCH(int, item);
    QFETCH(bool, everyone);
    QFETCH(QString, mine);
    QFETCH(QString, others);
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"), {}, QStringLiteral("300"));
    f.addOperator(QStringLiteral("002"), QStringLiteral("乙"), QStringLiteral("b"), {}, QStringLiteral("300"));
    f.addOperator(QStringLiteral("003"), QStringLiteral("丙"), QStringLiteral("c"), {}, QStringLiteral("300"));
    // The session keeps the ID as typed; the save must still reach row 002, which the mine column
    // checks.
    logIn(QStringLiteral(" 002 "), QStringLiteral("b")); // the ID as typed has blanks
    Tstm_form screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    QCOMPARE(screen.windowTitle(), QStringLiteral("锁定时间设置"));
    // tmgp0, the 5-minute button, starts checked; every operator here has 300.
    QVERIFY(screen.findChild<QRadioButton *>(QStringLiteral("tmgp0"))->isChecked());
    const QStringList captions = {"5 分钟", "1 小时", "20 分钟", "2 小时", "30 分钟", "不锁定"};
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(screen.findChild<QRadioButton *>(QStringLiteral("tmgp%1").arg(i))->text(), captions[i]);

    QTest::mouseClick(screen.findChild<QRadioButton *>(QStringLiteral("tmgp%1").arg(item)), Qt::LeftButton);
    if (everyone)
        QTest::keyClick(screen.findChild<QCheckBox *>(QStringLiteral("sztime")), Qt::Key_Space);
    // F2 saves and shows one message but leaves the screen open; Escape below closes it.
    QTest::keyClick(&screen, Qt::Key_F2);
    QCOMPARE(f.messages.messages().size(), 1);
    QCOMPARE(f.messages.lastText(), QStringLiteral("时间已设置!"));
    QCOMPARE(f.messages.messages().first().caption, QStringLiteral("信息"));
    QVERIFY(screen.isVisible());
    QCOMPARE(lockTimeOf(QStringLiteral("002")), mine);
    QCOMPARE(lockTimeOf(QStringLiteral("001")), others);
    QCOMPARE(lockTimeOf(QStringLiteral("003")), others);
    // The lock time in force stays what it was at login.
    QCOMPARE(Session::current().lockTime(), QStringLiteral("300"));
    QTest::keyClick(&screen, Qt::Key_Escape);
    QVERIFY(!screen.isVisible());
}

QTEST_MAIN(TestLock)
#include "tst_lock.moc"
