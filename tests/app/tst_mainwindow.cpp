/*
 * Drives the main window Tmain through Qt Test. Each test builds a fresh test::ShellFixture, adds
 * operator 001 with a chosen set of permissions, and logs in through login::check and
 * SessionWriter. It then constructs Tmain, applies Session::current() and checks the window's
 * menus, keys, picture buttons and dialogs. Screens are reached through the screens registry,
 * where FakeScreen is registered under screen names so that each opening can be logged. Messages
 * the window raises are read back from f.messages, where answers to its questions are also queued.
 * cleanup empties the registry after every test function.
 */
#include "app/help.h"
#include "app/logincheck.h"
#include "app/posmain.h"
#include "app/screenlist.h"
#include "kit/screens.h"
#include "data/clock.h"
#include "shellfixture.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

using namespace mz;

namespace {

// A screen that notes each opening and closes itself at once.
class FakeScreen : public QDialog {
public:
    // The log is borrowed, not owned, so it must outlive the dialog. The tests meet this by
    // declaring their list before Tmain, so the window and its child screens go first.
    FakeScreen(QWidget *parent, QStringList *log)
        : QDialog(parent), m_log(log)
    {
        // Starts with a heading other than the one the main window sets, and with Panel2 hidden.
        // This lets productionIssuePrepared tell that opening spxsform retitled the label and
        // showed the panel.
        auto *heading = new QLabel(QStringLiteral("材料销售"), this);
        heading->setObjectName(QStringLiteral("Label1"));
        auto *panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("Panel2"));
        panel->setVisible(false);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        // objectName carries the registered screen name here, which is why keysOpenTheirScreens
        // can compare the log against the names it registered.
        m_log->append(objectName());
        // Queued so the reject runs only once exec has entered its own event loop. The keypress
        // that opened the screen then returns, and the next one can follow.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }

private:
    QStringList *m_log;
};

// Dereferences the result of login::check at once, so the operator must already exist with this
// password. Q_ASSERT guards this only in debug builds.
void logIn(const QString &id, const QString &password)
{
    const auto d = login::check(id, password);
    Q_ASSERT(d);
    SessionWriter::begin(*d);
}

// Operator 001 holding `granted` logs in.
void logInAs(test::ShellFixture &f, const QStringList &granted)
{
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"), granted);
    logIn(QStringLiteral("001"), QStringLiteral("a"));
}

// The main window with the operator's permissions, shown and active.
bool showActive(Tmain &main)
{
    main.applyPermissions(Session::current());
    main.show();
    // Returns false if the window does not become active before QTest's timeout, and callers turn
    // that into a failed QVERIFY.
    return QTest::qWaitForWindowActive(&main);
}

QAction *action(QWidget *main, const QString &name)
{
    // Asserts so that a misspelt action name stops here in debug builds, before the caller
    // dereferences null.
    auto *a = main->findChild<QAction *>(name);
    Q_ASSERT_X(a, "action", qPrintable(name));
    return a;
}

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("----------------------") : a->text());
    return texts;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void menuBarAsListed();
    void permissions_data();
    void permissions();
    void oneScreenOnePermission();
    void keysOpenTheirScreens();
    void productionIssuePrepared();
    void loginLogRowOnShow();
    void escEndsAtOnce();
    void escLeavesAMenuFirst();
    void exitAsksFirst();
    void helpWindowFollowsLinks();
    void programScreensRegistered();
};

// Runs after every test function. The registrations capture references to local lists such as
// opened, so leaving them in the registry would carry dangling lambdas into the next test.
void TestMainWindow::cleanup()
{
    screens::clear();
}

void TestMainWindow::menuBarAsListed()
{
    test::ShellFixture f;
    Tmain main;
    QCOMPARE(main.windowTitle(), QStringLiteral("墨舟广告招牌制作管理软件 V090916"));
    QStringList tops;
    for (QAction *a : main.menuBar()->actions())
        tops << a->text();
    // The nine titles of the menu bar are compared in order, character for character, including
    // their spacing and brackets.
    QCOMPARE(tops, (QStringList{"[业务管理 &A]", "[制作管理 &B ]", "采购管理 &C]", "[库存管理 &D]", "[统计报表 &E]",
                                "[基础信息 &F]", "[系统设置 &G", "[关于系统 &H]", "[退出 &X]"}));
    const QString sep = QStringLiteral("----------------------");
    // Menus are looked up by object name. A missing one gives null, which menuTexts would then
    // dereference, so the names N1 to N8 must stay.
    auto menu = [&](const char *name) { return main.findChild<QMenu *>(QString::fromLatin1(name)); };
    QCOMPARE(menuTexts(menu("N1")), (QStringList{"客户业务制作单", "制作单收款", sep, "支出登记"}));
    QCOMPARE(menuTexts(menu("N2")), (QStringList{"制作下单 ", "制作下单查询 ", sep, "退货返工 ", "退货返工记录查询 "}));
    QCOMPARE(menuTexts(menu("N3")), (QStringList{"材料采购", "采购记录查询", sep, "材料退货", "退货记录查询"}));
    QCOMPARE(menuTexts(menu("N4")), (QStringList{"材料调拨", "材料调拨查询", sep, "材料报废", "材料报废查询", sep,
                                                 "材料库存及盘点", "采购计划"}));
    QCOMPARE(menuTexts(menu("N5")), (QStringList{"业务收款及提成统计", "支出统计查询", "每日业务制作利润统计表",
                                                 "经营情况及合计利润统计", "材料进销存统计明细表", "材料销售排行榜",
                                                 sep, "用户登录查询"}));
    QCOMPARE(menuTexts(menu("N6")), (QStringList{"材料资料", "材料类别", "材料单位", "仓库资料", sep, "客户资料",
                                                 "供应商资料", "员工资料", sep, "权限管理"}));
    QCOMPARE(menuTexts(menu("N7")), (QStringList{"添加删除操作员", "用户密码修改", sep, "系统参数设置", sep, "数据备份",
                                                 "数据恢复", sep, "自动锁定设置", "锁定系统"}));
    QCOMPARE(menuTexts(menu("N8")), (QStringList{"帮助", sep, "版本信息"}));
    const QStringList buttons = {"f8btn", "f9btn", "f2btn", "f3btn", "f4btn", "f5btn", "f6btn", "f7btn", "hbtn"};
    const QStringList captions = {"业务接单F8", "制作单收款F9", "制作下单F2", "退货返工F3", "材料采购F4",
                                  "材料退货F5", "材料调拨F6", "材料报废F7", "材料库存Home"};
    // buttons and captions are paired by index, so both lists must keep the same length and order.
    // Each button must also carry a non-null icon.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        auto *b = main.findChild<QToolButton *>(buttons[i]);
        QVERIFY2(b, qPrintable(buttons[i]));
        QCOMPARE(b->text(), captions[i]);
        QVERIFY(!b->icon().isNull());
    }
}

void TestMainWindow::permissions_data()
{
    // enabled and disabled are checked through isEnabled on menu entries. permitted and forbidden
    // go through Tmain::permitted, because keys and picture buttons stay enabled either way.
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<QStringList>("enabled");   // menu entries and drop-downs
    QTest::addColumn<QStringList>("disabled");
    QTest::addColumn<QStringList>("permitted"); // keys and picture buttons
    QTest::addColumn<QStringList>("forbidden");
    // 商品采购 alone opens the purchase drop-down N3, plus F4 and f4btn. N7, N8, the password entry,
    // help and exit stay enabled without any permission.
    QTest::newRow("purchase only")
        << QStringList{"商品采购"}
        << QStringList{"mi_sprkform", "N3", "N7", "mi_ePassForm", "exitItem", "N8", "mi_help"}
        << QStringList{"mi_sprklocForm", "mi_ywdForm", "N1", "N5", "N6", "mi_ckpdForm", "mi_AddczForm",
                       "mi_SysForm", "mi_stm_form"}
        << QStringList{"keyF4", "f4btn", "keyF1", "keyF11", "keyEsc"}
        << QStringList{"keyF8", "f8btn", "keyHome", "hbtn", "keyF10"};
    // Two grants at once enable both their drop-downs and F10. The operator, permission,
    // stock-count and production screens still stay shut.
    QTest::newRow("statistics and master data")
        << QStringList{"统计报表", "基础信息"}
        << QStringList{"N5", "N6", "mi_SpzlForm", "mi_DlLocForm", "mi_ePassForm"}
        << QStringList{"mi_userqxForm", "mi_AddczForm", "mi_ckpdForm", "mi_spxsform"}
        << QStringList{"keyF10", "keyF11"}
        << QStringList{"keyHome", "hbtn", "keyF4", "f2btn"};
    // 库存盘点 enables N4 only for the stock-count entry. The transfer entry mi_SpdbForm and F6 depend
    // on some other grant.
    QTest::newRow("stock")
        << QStringList{"库存盘点"}
        << QStringList{"N4", "mi_ckpdForm"}
        << QStringList{"N6", "mi_SpdbForm"}
        << QStringList{"keyHome", "hbtn"}
        << QStringList{"keyF10", "keyF6"};
    // 系统设置 alone also enables N6, because its permission entry mi_userqxForm sits there. The
    // master-data entries such as mi_SpzlForm stay off.
    QTest::newRow("system settings")
        << QStringList{"系统设置"}
        << QStringList{"N6", "mi_userqxForm", "N7", "mi_AddczForm", "mi_ePassForm", "mi_SysForm"}
        << QStringList{"mi_SpzlForm", "mi_sprkform", "N5"}
        << QStringList{"keyF11"}
        << QStringList{"keyF4", "keyF10", "keyHome"};
    // An empty grant still leaves N7, the password entry, help, version and exit usable, with F1
    // and F11 permitted. Every other key and picture button is forbidden.
    QTest::newRow("nothing")
        << QStringList{}
        << QStringList{"N7", "mi_ePassForm", "mi_help", "mi_verForm", "exitItem"}
        << QStringList{"N1", "N2", "N3", "N4", "N5", "N6", "mi_AddczForm", "mi_userqxForm", "mi_jhjhForm",
                       "mi_rlog_Form"}
        << QStringList{"keyF1", "keyF11"}
        << QStringList{"keyF2", "keyF3", "keyF4", "keyF5", "keyF6", "keyF7", "keyF8", "keyF9", "keyF10", "keyHome",
                       "f8btn", "f9btn", "f2btn", "f3btn", "f4btn", "f5btn", "f6btn", "f7btn", "hbtn"};
}

void TestMainWindow::permissions()
{
    QFETCH(QStringList, granted);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);
    QFETCH(QStringList, permitted);
    QFETCH(QStringList, forbidden);
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"), granted);
    logIn(QStringLiteral("001"), QStringLiteral("a"));
    Tmain main;
    main.applyPermissions(Session::current());
    // A name that matches a drop-down is judged by the drop-down's title action. Any other name
    // must be a QAction, which action() asserts.
    auto isEnabled = [&](const QString &name) {
        if (auto *m = main.findChild<QMenu *>(name))
            return m->menuAction()->isEnabled();
        return action(&main, name)->isEnabled();
    };
    for (const QString &name : enabled)
        QVERIFY2(isEnabled(name), qPrintable(name));
    for (const QString &name : disabled)
        QVERIFY2(!isEnabled(name), qPrintable(name));
    for (const QString &name : permitted)
        QVERIFY2(main.permitted(name), qPrintable(name));
    // Keys and buttons stay live to say why nothing opens; the buttons
    // look greyed.
    for (const QString &name : forbidden) {
        QVERIFY2(!main.permitted(name), qPrintable(name));
        // A picture button is looked up first. Names with no button are keys and are checked as
        // actions.
        if (auto *b = main.findChild<QToolButton *>(name)) {
            QVERIFY2(b->isEnabled(), qPrintable(name));
            QVERIFY2(b->property("forbidden").toBool(), qPrintable(name));
        } else {
            QVERIFY2(action(&main, name)->isEnabled(), qPrintable(name));
        }
    }
    // Allowed buttons must not carry the forbidden marker, so the greyed look follows the
    // permission in both directions.
    for (const QString &name : permitted) {
        if (auto *b = main.findChild<QToolButton *>(name))
            QVERIFY2(!b->property("forbidden").toBool(), qPrintable(name));
    }

    // A key or button that is not allowed says so; one that is opens its
    // screen (here: the notice that it is not there yet).
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // This is the refusal text, raised as a warning. It differs from screens::kNotAvailable, which
    // here means the call was allowed but no screen is registered.
    const QString notPermitted = QStringLiteral("没有此功能的权限!");
    f.messages.clear();
    QTest::keyClick(&main, Qt::Key_F4);
    // F4 goes with 商品采购. With it, no screen is registered in this test, so the notice comes back
    // as information; without it, the refusal comes back as a warning.
    const bool purchase = granted.contains(QStringLiteral("商品采购"));
    QCOMPARE(f.messages.lastText(), purchase ? screens::kNotAvailable : notPermitted);
    QCOMPARE(f.messages.messages().last().kind, purchase ? MessageKind::Information : MessageKind::Warning);
    f.messages.clear();
    QTest::mouseClick(main.findChild<QToolButton *>(QStringLiteral("hbtn")), Qt::LeftButton);
    // hbtn goes with 库存盘点, matching the stock row of the data table.
    QCOMPARE(f.messages.lastText(), granted.contains(QStringLiteral("库存盘点")) ? screens::kNotAvailable : notPermitted);
    f.messages.clear();
    QTest::keyClick(&main, Qt::Key_F11); // every operator's own password
    QCOMPARE(f.messages.lastText(), screens::kNotAvailable);
}

// Every way to a screen (menu entry, key, picture button) asks for the same
// permission, whatever the operator holds.
void TestMainWindow::oneScreenOnePermission()
{
    // Each list starts with the menu action that the other ways are compared against. The last two
    // routes have no picture button.
    const QList<QStringList> routes = {
        {"mi_ckpdForm", "keyHome", "hbtn"}, {"mi_spxsform", "keyF2", "f2btn"}, {"mi_xsthform", "keyF3", "f3btn"},
        {"mi_sprkform", "keyF4", "f4btn"},  {"mi_rkthform", "keyF5", "f5btn"}, {"mi_SpdbForm", "keyF6", "f6btn"},
        {"mi_spbfForm", "keyF7", "f7btn"},  {"mi_ywdForm", "keyF8", "f8btn"},  {"mi_skForm", "keyF9", "f9btn"},
        {"mi_ePassForm", "keyF11"},         {"mi_help", "keyF1"}};
    // Starts with the empty grant and adds one run per permission column. For n columns the routes
    // are checked n + 1 times, each time with a new fixture, login and window.
    QList<QStringList> holdings = {{}};
    for (const QString &p : schema::permissionColumns())
        holdings << QStringList{p};
    for (const QStringList &held : std::as_const(holdings)) {
        test::ShellFixture f;
        f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"), held);
        logIn(QStringLiteral("001"), QStringLiteral("a"));
        Tmain main;
        main.applyPermissions(Session::current());
        for (const QStringList &route : routes) {
            for (const QString &way : route)
                QVERIFY2(main.permitted(way) == main.permitted(route.first()),
                         qPrintable(held.join(QLatin1Char(',')) + QLatin1String(": ") + way));
            // The menu entry's own enabled state must agree with permitted, so a greyed entry and
            // a refusing key can never disagree.
            QCOMPARE(action(&main, route.first())->isEnabled(), main.permitted(route.first()));
        }
    }
}

void TestMainWindow::keysOpenTheirScreens()
{
    test::ShellFixture f;
    // No grant list is passed here. The empty message list checked later shows that none of the
    // keys was refused.
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"));
    logIn(QStringLiteral("001"), QStringLiteral("a"));
    QStringList opened;
    // The names follow the order of the keys below. sklocForm comes last because no key reaches
    // it, only the menu.
    const QStringList names = {"ywdForm", "skForm", "xsthform", "sprkform", "rkthform", "SpdbForm",
                               "spbfForm", "hykzlForm", "ePassForm", "ckpdForm", "sklocForm"};
    for (const QString &name : names)
        screens::add(name, [&opened](QWidget *parent) { return new FakeScreen(parent, &opened); });
    Tmain main;
    main.applyPermissions(Session::current());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // Ten keys for eleven names. Key i opens names[i], from F8 for ywdForm through Home for
    // ckpdForm.
    const QList<Qt::Key> keys = {Qt::Key_F8, Qt::Key_F9, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6,
                                 Qt::Key_F7, Qt::Key_F10, Qt::Key_F11, Qt::Key_Home};
    for (Qt::Key key : keys) {
        // The window manager's part on the desktop, once the screen closed.
        QApplication::setActiveWindow(&main);
        QTest::keyClick(&main, key);
    }
    // names.mid(0, 10) is every name except sklocForm, each opened once and in key order.
    QCOMPARE(opened, names.mid(0, keys.size()));
    // The picture button and the menu open the same, kept screens.
    main.findChild<QToolButton *>(QStringLiteral("f4btn"))->click();
    action(&main, QStringLiteral("mi_sklocForm"))->trigger();
    action(&main, QStringLiteral("mi_sklocForm"))->trigger();
    // f4btn reopens sprkform, and the two triggers of mi_sklocForm log two openings.
    QCOMPARE(opened.mid(keys.size()), (QStringList{"sprkform", "sklocForm", "sklocForm"}));
    // There are eleven dialogs: ten from the keys plus sklocForm. f4btn and the second sklocForm
    // trigger reuse the kept instances instead of building new ones.
    QCOMPARE(main.findChildren<FakeScreen *>().size(), keys.size() + 1);
    QVERIFY(f.messages.messages().isEmpty());
    // An entry whose screen is not there yet says so.
    action(&main, QStringLiteral("mi_verForm"))->trigger();
    // mi_verForm has no screen registered in this test, so it raises the notice.
    QCOMPARE(f.messages.lastText(), QStringLiteral("该功能尚未提供。"));
    QCOMPARE(f.messages.messages().first().caption, QStringLiteral("信息"));
}

void TestMainWindow::productionIssuePrepared()
{
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"));
    logIn(QStringLiteral("001"), QStringLiteral("a"));
    QStringList opened;
    // Only spxsform is registered, so F2 reaches a FakeScreen.
    screens::add(QStringLiteral("spxsform"), [&opened](QWidget *parent) { return new FakeScreen(parent, &opened); });
    Tmain main;
    main.applyPermissions(Session::current());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_F2);
    QCOMPARE(opened, QStringList{"spxsform"});
    // Returns the instance F2 created, so the test can read what the main window set on it before
    // showing it.
    QDialog *screen = screens::instance(QStringLiteral("spxsform"), &main);
    QCOMPARE(screen->windowTitle(), QStringLiteral("业务制作单下单"));
    QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("业务制作单下单"));
    // Uses isHidden rather than isVisible, because the dialog has already closed itself. The panel
    // only has to be unhidden.
    QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("Panel2"))->isHidden());
}

void TestMainWindow::loginLogRowOnShow()
{
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"));
    // The spaces around the id are accepted at login and kept as typed in the log row, as the
    // compare below shows.
    logIn(QStringLiteral(" 001 "), QStringLiteral("a"));
    Tmain main;
    main.applyPermissions(Session::current());
    // Neither construction nor applyPermissions writes a row; only showing the window does.
    QCOMPARE(Sql(QStringLiteral("select count(*) from logintime")).scalar().toInt(), 0);
    main.show();
    // Hiding and showing again must not add a second row.
    main.hide();
    main.show();
    Sql q(QStringLiteral("select 工号, 姓名, 登录时间 from logintime"));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral(" 001 "));
    QCOMPARE(q.value(1).toString(), QStringLiteral("甲"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("2026-03-15 10:30:00"));
    QVERIFY(!q.next()); // once per run
}

void TestMainWindow::escEndsAtOnce()
{
    test::ShellFixture f;
    logInAs(f, {});
    Tmain main;
    QVERIFY(showActive(main));
    // Esc on the bare window closes it without the question that exitItem asks.
    QTest::keyClick(&main, Qt::Key_Escape);
    QVERIFY(!main.isVisible());
    QVERIFY(f.messages.messages().isEmpty());
}

void TestMainWindow::exitAsksFirst()
{
    test::ShellFixture f;
    logInAs(f, {});
    Tmain main;
    QVERIFY(showActive(main));
    // The queued answer serves the next question. Declining it keeps the window shown.
    f.messages.answer(false);
    action(&main, QStringLiteral("exitItem"))->trigger();
    QVERIFY(main.isVisible());
    // Exactly one message is raised: the question, and nothing else.
    QCOMPARE(f.messages.messages().size(), 1);
    const Message asked = f.messages.messages().first();
    QCOMPARE(asked.kind, MessageKind::Question);
    QCOMPARE(asked.caption, QStringLiteral("信息"));
    QCOMPARE(asked.text, QStringLiteral("您是否确定要退出系统?"));
    f.messages.answer(true);
    action(&main, QStringLiteral("exitItem"))->trigger();
    QVERIFY(!main.isVisible());
}

// F1 and the menu open the program's own help window over the document
// beside the program; its contents lead to each part and back.
void TestMainWindow::helpWindowFollowsLinks()
{
    test::ShellFixture f;
    logInAs(f, {});
    Tmain main;
    QVERIFY(showActive(main));
    QTest::keyClick(&main, Qt::Key_F1);
    THelpForm *help = main.helpWindow();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QTextBrowser *browser = help->findChild<QTextBrowser *>(QStringLiteral("helpBrowser"));
    QCOMPARE(browser, help->browser());
    // The browser loads its document from help::documentPath(), so moving that file changes what
    // F1 shows.
    QCOMPARE(browser->source().toLocalFile(), help::documentPath());
    const QString text = browser->toPlainText();
    for (const char *topic : {"登录", "快捷键", "mzdb.mdb", "备份", "屏幕锁定", "没有此功能的权限"})
        QVERIFY2(text.contains(QString::fromUtf8(topic)), topic);
    QCOMPARE(browser->verticalScrollBar()->value(), 0);

    // A click on an entry of the contents goes to its part.
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QTextCursor link = browser->document()->find(QStringLiteral("六、数据存放在哪里"));
    QVERIFY(!link.isNull());
    QVERIFY(link.charFormat().isAnchor());
    // cursorRect of the found selection marks its end. Moving four pixels left lands on the last
    // character of the link text instead of just past it.
    const QPoint at = browser->cursorRect(link).center() - QPoint(4, 0);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
    // The contents entry points at the anchor named data.
    QCOMPARE(browser->source().fragment(), QStringLiteral("data"));
    // QTRY waits because the scroll to the anchor may come after the click returns.
    QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);
    QVERIFY(browser->isBackwardAvailable());

    // Back to where the operator came from; F1 again shows the one window.
    QTest::keyClick(browser, Qt::Key_Backspace);
    QTRY_COMPARE(browser->verticalScrollBar()->value(), 0);
    help->close();
    action(&main, QStringLiteral("mi_help"))->trigger();
    // The same THelpForm is shown again after closing, not a new one.
    QCOMPARE(main.helpWindow(), help);
    QVERIFY(help->isVisible());
    QVERIFY(f.messages.messages().isEmpty());
}

// Esc that leaves a menu does not end the program as well; once nothing
// is open, Esc ends it at once.
void TestMainWindow::escLeavesAMenuFirst()
{
    test::ShellFixture f;
    logInAs(f, {});
    Tmain main;
    QVERIFY(showActive(main));
    QMenuBar *bar = main.menuBar();

    // A drop-down opened with the mouse, closed with Esc.
    auto *about = main.findChild<QMenu *>(QStringLiteral("N8"));
    // Clicks the middle of the title in the bar, as an operator would.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(about->menuAction()).center());
    QTRY_VERIFY(about->isVisible());
    QTest::keyClick(about, Qt::Key_Escape);
    QTRY_VERIFY(!about->isVisible());
    QVERIFY(main.isVisible());
    for (int i = 0; i < 3 && bar->activeAction(); ++i) // the bar may keep the title lit for the keys
        QTest::keyClick(bar, Qt::Key_Escape);
    QVERIFY(main.isVisible());
    QVERIFY(!bar->activeAction());

    // A click on a greyed drop-down opens nothing; the Esc after it is the
    // operator giving up on the menu.
    auto *reports = main.findChild<QMenu *>(QStringLiteral("N5"));
    QVERIFY(!reports->menuAction()->isEnabled());
    // A click on a greyed title must not open the drop-down, but it can leave the bar engaged.
    // setActiveWindow hands focus back before the Esc.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(reports->menuAction()).center());
    QVERIFY(!reports->isVisible());
    QApplication::setActiveWindow(&main);
    // This first Esc only ends the menu attempt, and the window stays.
    QTest::keyClick(&main, Qt::Key_Escape);
    QVERIFY(main.isVisible());

    // With nothing open, the next Esc ends the program without asking.
    QTest::keyClick(&main, Qt::Key_Escape);
    QVERIFY(!main.isVisible());
    QVERIFY(f.messages.messages().isEmpty());
}

// The screens that exist are reached from the main window under their
// names; the menu then opens them instead of the notice.
void TestMainWindow::programScreensRegistered()
{
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"));
    logIn(QStringLiteral("001"), QStringLiteral("a"));
    // Fills the screens registry with the program's own screens. cleanup clears it again
    // afterwards.
    registerProgramScreens();
    Tmain main;
    for (const char *name : {"SplbForm", "SpdwForm", "CkzlForm", "KhzlForm", "GyszlForm", "ygzlForm", "AddczForm",
                             "ePassForm", "userqxForm", "SysForm", "verForm"}) {
        // instance builds the screen on first request, with the main window as its parent.
        QDialog *screen = screens::instance(QString::fromLatin1(name), &main);
        QVERIFY2(screen, name);
        QCOMPARE(screen->objectName(), QString::fromLatin1(name));
        QCOMPARE(screens::instance(QString::fromLatin1(name), &main), screen); // kept
    }
    QVERIFY(f.messages.messages().isEmpty());
}

// QTEST_MAIN creates the application object and runs each private slot in turn, calling cleanup
// after each one.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
