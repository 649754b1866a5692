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
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace mz;

namespace {

// A screen that notes each opening and closes itself at once.
class FakeScreen : public QDialog {
public:
    FakeScreen(QWidget *parent, QStringList *log)
        : QDialog(parent), m_log(log)
    {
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
        m_log->append(objectName());
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }

private:
    QStringList *m_log;
};

void logIn(const QString &id, const QString &password)
{
    const auto d = login::check(id, password);
    Q_ASSERT(d);
    SessionWriter::begin(*d);
}

QAction *action(QWidget *main, const QString &name)
{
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
    void keysOpenTheirScreens();
    void productionIssuePrepared();
    void loginLogRowOnShow();
    void escEndsAtOnce();
    void exitAsksFirst();
    void helpDocumentBesideProgram();
    void programScreensRegistered();
};

void TestMainWindow::cleanup()
{
    screens::clear();
    help::setViewer({});
}

void TestMainWindow::menuBarAsListed()
{
    test::ShellFixture f;
    Tmain main;
    QCOMPARE(main.windowTitle(), QStringLiteral("墨舟广告招牌制作管理软件 V090916"));
    QStringList tops;
    for (QAction *a : main.menuBar()->actions())
        tops << a->text();
    QCOMPARE(tops, (QStringList{"[业务管理 &A]", "[制作管理 &B ]", "采购管理 &C]", "[库存管理 &D]", "[统计报表 &E]",
                                "[基础信息 &F]", "[系统设置 &G", "[关于系统 &H]", "[退出 &X]"}));
    const QString sep = QStringLiteral("----------------------");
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
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        auto *b = main.findChild<QToolButton *>(buttons[i]);
        QVERIFY2(b, qPrintable(buttons[i]));
        QCOMPARE(b->text(), captions[i]);
        QVERIFY(!b->icon().isNull());
    }
}

void TestMainWindow::permissions_data()
{
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<QStringList>("enabled");  // actions and buttons
    QTest::addColumn<QStringList>("disabled");
    QTest::newRow("purchase only")
        << QStringList{"商品采购"}
        << QStringList{"mi_sprkform", "keyF4", "f4btn", "keyF1", "keyEsc", "exitItem", "N8"}
        << QStringList{"mi_sprklocForm", "mi_ywdForm", "keyF8", "f8btn", "N5", "N6", "N7", "keyHome", "hbtn",
                       "keyF10", "keyF11", "mi_ckpdForm"};
    QTest::newRow("statistics and master data")
        << QStringList{"统计报表", "基础信息"}
        << QStringList{"N5", "N6", "keyHome", "hbtn", "keyF10"}
        << QStringList{"mi_userqxForm", "N7", "keyF11", "keyF4", "f2btn", "mi_spxsform", "mi_ckpdForm"};
    QTest::newRow("system settings")
        << QStringList{"系统设置", "基础信息"}
        << QStringList{"N7", "mi_userqxForm", "keyF11", "mi_AddczForm", "mi_ePassForm"}
        << QStringList{"mi_sprkform", "keyF4"};
    QTest::newRow("nothing") << QStringList{}
                             << QStringList{"keyF1", "mi_help", "mi_verForm", "exitItem"}
                             << QStringList{"keyF2", "keyF3", "keyF4", "keyF5", "keyF6", "keyF7", "keyF8", "keyF9",
                                            "keyF10", "keyF11", "keyHome", "N5", "N6", "N7", "mi_jhjhForm"};
}

void TestMainWindow::permissions()
{
    QFETCH(QStringList, granted);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"), granted);
    logIn(QStringLiteral("001"), QStringLiteral("a"));
    Tmain main;
    main.applyPermissions(Session::current());
    auto isEnabled = [&](const QString &name) {
        if (auto *b = main.findChild<QToolButton *>(name))
            return b->isEnabled();
        if (auto *m = main.findChild<QMenu *>(name))
            return m->menuAction()->isEnabled();
        return action(&main, name)->isEnabled();
    };
    for (const QString &name : enabled)
        QVERIFY2(isEnabled(name), qPrintable(name));
    for (const QString &name : disabled)
        QVERIFY2(!isEnabled(name), qPrintable(name));

    // A key that is not allowed opens nothing; one that is opens its screen.
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    f.messages.clear();
    QTest::keyClick(&main, Qt::Key_F4);
    const bool purchase = granted.contains(QStringLiteral("商品采购"));
    QCOMPARE(f.messages.lastText(), purchase ? screens::kNotAvailable : QString());
    f.messages.clear();
    QTest::keyClick(&main, Qt::Key_F11);
    QCOMPARE(f.messages.lastText(),
             granted.contains(QStringLiteral("系统设置")) ? screens::kNotAvailable : QString());
}

void TestMainWindow::keysOpenTheirScreens()
{
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"));
    logIn(QStringLiteral("001"), QStringLiteral("a"));
    QStringList opened;
    const QStringList names = {"ywdForm", "skForm", "xsthform", "sprkform", "rkthform", "SpdbForm",
                               "spbfForm", "hykzlForm", "ePassForm", "ckpdForm", "sklocForm"};
    for (const QString &name : names)
        screens::add(name, [&opened](QWidget *parent) { return new FakeScreen(parent, &opened); });
    Tmain main;
    main.applyPermissions(Session::current());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    const QList<Qt::Key> keys = {Qt::Key_F8, Qt::Key_F9, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6,
                                 Qt::Key_F7, Qt::Key_F10, Qt::Key_F11, Qt::Key_Home};
    for (Qt::Key key : keys) {
        // The window manager's part on the desktop, once the screen closed.
        QApplication::setActiveWindow(&main);
        QTest::keyClick(&main, key);
    }
    QCOMPARE(opened, names.mid(0, keys.size()));
    // The picture button and the menu open the same, kept screens.
    main.findChild<QToolButton *>(QStringLiteral("f4btn"))->click();
    action(&main, QStringLiteral("mi_sklocForm"))->trigger();
    action(&main, QStringLiteral("mi_sklocForm"))->trigger();
    QCOMPARE(opened.mid(keys.size()), (QStringList{"sprkform", "sklocForm", "sklocForm"}));
    QCOMPARE(main.findChildren<FakeScreen *>().size(), keys.size() + 1);
    QVERIFY(f.messages.messages().isEmpty());
    // An entry whose screen is not there yet says so.
    action(&main, QStringLiteral("mi_verForm"))->trigger();
    QCOMPARE(f.messages.lastText(), QStringLiteral("该功能尚未提供。"));
    QCOMPARE(f.messages.messages().first().caption, QStringLiteral("信息"));
}

void TestMainWindow::productionIssuePrepared()
{
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"));
    logIn(QStringLiteral("001"), QStringLiteral("a"));
    QStringList opened;
    screens::add(QStringLiteral("spxsform"), [&opened](QWidget *parent) { return new FakeScreen(parent, &opened); });
    Tmain main;
    main.applyPermissions(Session::current());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_F2);
    QCOMPARE(opened, QStringList{"spxsform"});
    QDialog *screen = screens::instance(QStringLiteral("spxsform"), &main);
    QCOMPARE(screen->windowTitle(), QStringLiteral("业务制作单下单"));
    QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("业务制作单下单"));
    QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("Panel2"))->isHidden());
}

void TestMainWindow::loginLogRowOnShow()
{
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"));
    logIn(QStringLiteral(" 001 "), QStringLiteral("a"));
    Tmain main;
    main.applyPermissions(Session::current());
    QCOMPARE(Sql(QStringLiteral("select count(*) from logintime")).scalar().toInt(), 0);
    main.show();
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
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"), {});
    logIn(QStringLiteral("001"), QStringLiteral("a"));
    Tmain main;
    main.applyPermissions(Session::current());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_Escape);
    QVERIFY(!main.isVisible());
    QVERIFY(f.messages.messages().isEmpty());
}

void TestMainWindow::exitAsksFirst()
{
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"), {});
    logIn(QStringLiteral("001"), QStringLiteral("a"));
    Tmain main;
    main.applyPermissions(Session::current());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    f.messages.answer(false);
    action(&main, QStringLiteral("exitItem"))->trigger();
    QVERIFY(main.isVisible());
    QCOMPARE(f.messages.messages().size(), 1);
    const Message asked = f.messages.messages().first();
    QCOMPARE(asked.kind, MessageKind::Question);
    QCOMPARE(asked.caption, QStringLiteral("信息"));
    QCOMPARE(asked.text, QStringLiteral("您是否确定要退出系统?"));
    f.messages.answer(true);
    action(&main, QStringLiteral("exitItem"))->trigger();
    QVERIFY(!main.isVisible());
}

void TestMainWindow::helpDocumentBesideProgram()
{
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"), {});
    logIn(QStringLiteral("001"), QStringLiteral("a"));
    QList<QUrl> shown;
    bool works = false;
    help::setViewer([&](const QUrl &url) {
        shown << url;
        return works;
    });
    Tmain main;
    main.applyPermissions(Session::current());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_F1);
    works = true;
    action(&main, QStringLiteral("mi_help"))->trigger();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.first().toLocalFile(), help::documentPath());
    QVERIFY(f.messages.messages().isEmpty()); // a failure shows nothing
    QFile document(help::documentPath());
    QVERIFY2(document.open(QIODevice::ReadOnly), qPrintable(help::documentPath()));
    const QString text = QString::fromUtf8(document.readAll());
    for (const char *topic : {"登录", "快捷键", "mzdb.mdb", "备份", "屏幕锁定"})
        QVERIFY2(text.contains(QString::fromUtf8(topic)), topic);
}

// The screens that exist are reached from the main window under their
// names; the menu then opens them instead of the notice.
void TestMainWindow::programScreensRegistered()
{
    test::ShellFixture f;
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"));
    logIn(QStringLiteral("001"), QStringLiteral("a"));
    registerProgramScreens();
    Tmain main;
    for (const char *name : {"SplbForm", "SpdwForm", "CkzlForm", "KhzlForm", "GyszlForm", "ygzlForm", "AddczForm",
                             "ePassForm", "userqxForm", "SysForm", "verForm"}) {
        QDialog *screen = screens::instance(QString::fromLatin1(name), &main);
        QVERIFY2(screen, name);
        QCOMPARE(screen->objectName(), QString::fromLatin1(name));
        QCOMPARE(screens::instance(QString::fromLatin1(name), &main), screen); // kept
    }
    QVERIFY(f.messages.messages().isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
