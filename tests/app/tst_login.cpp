/*
 * Drives the login screen and the first-operator screen through key presses. logIn is data-driven:
 * each row types an ID and password, moves on with Return, submits with F1 and checks acceptance,
 * the session, the single recorded message and where focus lands. The other tests cover picking an
 * ID from the list with F2 and the arrow keys, leaving with Escape, the first-operator form's
 * checks, and the row it creates, which then logs in on the login screen.
 */
#include "app/firstoperator.h"
#include "app/login.h"
#include "app/logincheck.h"
#include "shellfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace mz;

namespace {

// Asserts the edit exists, so a renamed widget fails at once in builds where Q_ASSERT is active.
QLineEdit *box(QWidget *screen, const char *name)
{
    auto *b = screen->findChild<QLineEdit *>(QString::fromLatin1(name));
    Q_ASSERT(b);
    return b;
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void logIn_data();
    void logIn();
    void pickFromList();
    void escLeaves();
    void firstOperator_data();
    void firstOperator();
    void firstOperatorCreated();
};

void TestLogin::logIn_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString wrong = QStringLiteral("用户ID或用户密码不对,请检查...");
    QTest::newRow("right") << "007" << "Ab-12" << true << "" << "";
    QTest::newRow("blanks around the id") << "  007 " << "Ab-12" << true << "" << "";
    QTest::newRow("blanks around the password") << "007" << " Ab-12 " << true << "" << "";
    QTest::newRow("wrong password") << "007" << "Ab-13" << false << wrong << "mm";
    QTest::newRow("password in other case") << "007" << "ab-12" << false << wrong << "mm";
    // Quotes in the ID are treated as text, so an injected condition matches no row.
    QTest::newRow("quote in the id") << "007'" << "Ab-12" << false << wrong << "mm";
    QTest::newRow("quote trick in the id") << "' or ''='" << "Ab-12" << false << wrong << "mm";
    QTest::newRow("unknown id") << "008" << "Ab-12" << false << wrong << "mm";
    // An empty or all-blank ID is caught before any lookup, with its own message and focus back on
    // idedit.
    QTest::newRow("missing id") << "" << "Ab-12" << false << "请输入用户ID..." << "idedit";
    QTest::newRow("only blanks as id") << "   " << "Ab-12" << false << "请输入用户ID..." << "idedit";
}

void TestLogin::logIn()
{
    QFETCH(QString, id);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    test::ShellFixture f;
    f.addOperator(QStringLiteral("007"), QStringLiteral("赵六"), QStringLiteral("Ab-12"));
    TLoginForm login;
    login.show();
    QVERIFY(QTest::qWaitForWindowActive(&login));
    QCOMPARE(login.windowTitle(), QStringLiteral("登录系统"));

    QTest::keyClicks(box(&login, "idedit"), id);
    // Return in the ID box moves focus to the password box rather than submitting.
    QTest::keyClick(box(&login, "idedit"), Qt::Key_Return); // Enter moves on
    QCOMPARE(QApplication::focusWidget(), box(&login, "mm"));
    QTest::keyClicks(box(&login, "mm"), password);
    // F1 goes to whatever has focus, so it must work from the password box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);

    QCOMPARE(login.result() == QDialog::Accepted, accepted);
    QCOMPARE(login.isVisible(), !accepted);
    QCOMPARE(Session::current().loggedIn(), accepted);
    if (accepted) {
        QVERIFY(f.messages.messages().isEmpty());
        // The session ID keeps the blanks typed, while the lookup ignores them.
        QCOMPARE(Session::current().operatorId(), id); // untrimmed, as typed
        QCOMPARE(Session::current().operatorName(), QStringLiteral("赵六"));
        return;
    }
    QCOMPARE(f.messages.messages().size(), 1);
    const Message m = f.messages.messages().first();
    QCOMPARE(m.text, message);
    QCOMPARE(m.caption, QStringLiteral("提示信息"));
    QCOMPARE(m.kind, MessageKind::Warning);
    // On refusal, focus goes to the field to fix: mm for a bad ID or password, idedit for a
    // missing ID.
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

void TestLogin::pickFromList()
{
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"));
    f.addOperator(QStringLiteral("002"), QStringLiteral("乙"), QStringLiteral("b"));
    TLoginForm login;
    login.show();
    QVERIFY(QTest::qWaitForWindowActive(&login));
    auto *sid = login.findChild<QComboBox *>(QStringLiteral("sid"));
    // One entry per operator row.
    QCOMPARE(sid->count(), 2);
    // F2 gives the list the focus; the arrow keys pick.
    QTest::keyClick(box(&login, "idedit"), Qt::Key_F2);
    // If F2 opened the combo box popup, closing it lets the arrow keys reach the combo box itself.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    QCOMPARE(QApplication::focusWidget(), sid);
    // After the two Down presses 002 is chosen; choosing fills idedit and moves focus to mm.
    QTest::keyClick(sid, Qt::Key_Down);
    QTest::keyClick(sid, Qt::Key_Down);
    QCOMPARE(box(&login, "idedit")->text(), QStringLiteral("002"));
    QCOMPARE(QApplication::focusWidget(), box(&login, "mm"));
    QTest::keyClicks(box(&login, "mm"), QStringLiteral("b"));
    QTest::keyClick(box(&login, "mm"), Qt::Key_F1);
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(Session::current().operatorName(), QStringLiteral("乙"));
}

void TestLogin::escLeaves()
{
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"));
    TLoginForm login;
    login.show();
    QVERIFY(QTest::qWaitForWindowActive(&login));
    QTest::keyClicks(box(&login, "idedit"), QStringLiteral("001"));
    // Escape rejects the dialog and no session begins.
    QTest::keyClick(box(&login, "idedit"), Qt::Key_Escape);
    QVERIFY(!login.isVisible());
    QCOMPARE(login.result(), int(QDialog::Rejected));
    QVERIFY(!Session::current().loggedIn());
}

void TestLogin::firstOperator_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // An ID of a single blank counts as missing.
    QTest::newRow("no id") << " " << "店长" << "pw" << "pw" << "请输入工号!" << "gh";
    QTest::newRow("no name") << "001" << "" << "pw" << "pw" << "请输入姓名!" << "xm";
    QTest::newRow("no password") << "001" << "店长" << "" << "" << "请输入密码!" << "mm1";
    QTest::newRow("mismatch") << "001" << "店长" << "pw1" << "pw2" << "输入密码不一致,请重新输入!" << "mm1";
}

void TestLogin::firstOperator()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    test::ShellFixture f;
    TFirstOperatorForm first;
    first.show();
    QVERIFY(QTest::qWaitForWindowActive(&first));
    QTest::keyClicks(box(&first, "gh"), id);
    box(&first, "xm")->setText(name);
    QTest::keyClicks(box(&first, "mm1"), password);
    QTest::keyClicks(box(&first, "mm2"), confirm);
    // F2 saves; each failing row keeps the form open, focuses the named field and creates no
    // operator.
    QTest::keyClick(box(&first, "mm2"), Qt::Key_F2);
    QCOMPARE(f.messages.lastText(), message);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QVERIFY(first.isVisible());
    // needsFirstOperator stays true, so nothing was written.
    QVERIFY(login::needsFirstOperator());
}

void TestLogin::firstOperatorCreated()
{
    test::ShellFixture f;
    TFirstOperatorForm first;
    first.show();
    QVERIFY(QTest::qWaitForWindowActive(&first));
    // The ID is stored trimmed as A1; the password box has a trailing blank the confirm box lacks,
    // and they still match, so blanks are trimmed before comparing.
    QTest::keyClicks(box(&first, "gh"), QStringLiteral(" A1 "));
    box(&first, "xm")->setText(QStringLiteral("王店长"));
    QTest::keyClicks(box(&first, "mm1"), QStringLiteral("Shop-1 "));
    QTest::keyClicks(box(&first, "mm2"), QStringLiteral("Shop-1"));
    QTest::keyClick(box(&first, "mm2"), Qt::Key_Return); // Enter does not save or close
    QVERIFY(first.isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QVERIFY(!first.isVisible());
    QCOMPARE(first.result(), int(QDialog::Accepted));
    QCOMPARE(f.messages.messages().size(), 1);
    // Success shows one information message.
    QCOMPARE(f.messages.messages().first().kind, MessageKind::Information);

    Sql q(QStringLiteral("select * from usertable"));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(QStringLiteral("工号")).toString(), QStringLiteral("A1"));
    QCOMPARE(q.value(QStringLiteral("姓名")).toString(), QStringLiteral("王店长"));
    QVERIFY(passwords::isHash(q.value(QStringLiteral("密码")).toString()));
    QVERIFY(!q.value(QStringLiteral("密码")).toString().contains(QStringLiteral("Shop")));
    // The first operator gets every permission column.
    for (const QString &p : schema::permissionColumns())
        QVERIFY2(q.value(p).toBool(), qPrintable(p));
    QVERIFY(!q.next());

    // The new operator logs in on the login screen.
    TLoginForm login;
    login.show();
    QVERIFY(QTest::qWaitForWindowActive(&login));
    // Lower-case a1 logs in as A1, since the lookup ignores letter case.
    QTest::keyClicks(box(&login, "idedit"), QStringLiteral("a1"));
    QTest::keyClicks(box(&login, "mm"), QStringLiteral("Shop-1"));
    QTest::keyClick(box(&login, "mm"), Qt::Key_F1);
    QCOMPARE(login.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
