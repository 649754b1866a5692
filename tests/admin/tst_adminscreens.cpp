/*
 * Qt Test cases that drive the administration screens with real keystrokes and clicks: adding
 * operators, changing passwords, the permission grid, the system parameters and the version
 * screen. Each case gets a fresh test database and a MessageRecorder, which records the message
 * boxes instead of showing them and supplies answers to questions. The helpers read usertable
 * columns, insert staff, set permission flags and find named child controls; a missing control
 * name aborts the whole run.
 */
#include "admin/addcz.h"
#include "admin/epass.h"
#include "admin/operators.h"
#include "session/passwords.h"
#include "admin/sys.h"
#include "admin/userqx.h"
#include "admin/ver.h"
#include "data/sql.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "support/testdb.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace mz;

namespace {

QVariant stored(const QString &column, const QString &operatorId)
{
    // The column name is pasted into the SQL text, so only fixed names from the tests are passed.
    // The result is the value from the first row, null when no operator has that id.
    Sql q(QStringLiteral("select %1 from usertable where 工号 = :gh").arg(column));
    return q.bind("gh", operatorId).scalar();
}

int operatorCount() { return Sql(QStringLiteral("select count(*) from usertable")).scalar().toInt(); }

void addStaff(const QString &id, const QString &name, const QString &position)
{
    Sql q(QStringLiteral("insert into staff (编号, 姓名, 职务) values (:bh, :xm, :zw)"));
    q.bind("bh", id).bind("xm", name).bind("zw", position).exec();
}

void grant(const QString &operatorId, const QString &column, bool on)
{
    // Sets one permission column directly, bypassing the screens, to prepare a case.
    Sql(QStringLiteral("update usertable set %1 = :on where 工号 = :gh").arg(column))
        .bind("on", on)
        .bind("gh", operatorId)
        .exec();
}

template <typename T>
T *child(QWidget *screen, const char *name)
{
    // qFatal ends the entire test run, not just the current case.
    T *w = screen->findChild<T *>(QString::fromUtf8(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

void show(QWidget *screen)
{
    screen->show();
    // A QVERIFY failure here returns only from this helper, so the calling case carries on.
    QVERIFY(QTest::qWaitForWindowActive(screen));
}

QStringList texts(const MessageRecorder &r)
{
    QStringList t;
    for (const Message &m : r.messages())
        t << m.text;
    return t;
}

} // namespace

class TestAdminScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        passwords::useMinimumCostForTests();
        installScreenKeys();
    }
    void init()
    {
        // Each case starts from a new database and an empty recorder; cleanup drops the recorder
        // before the database.
        m_db = std::make_unique<test::TestDatabase>();
        m_messages = std::make_unique<MessageRecorder>();
    }
    void cleanup()
    {
        m_messages.reset();
        m_db.reset();
    }

    void addOperatorFromStaff();
    void mismatchedPasswordsAreRefused_data();
    void mismatchedPasswordsAreRefused();
    void secondAddNeedsTheFirstSaved();
    void savingWithoutPasswordKeepsIt();
    void deleteAsksAndKeepsLastAdministrator();
    void passwordChangeMessagesInOrder();
    void passwordChange();
    void permissionGridColumns();
    void permissionGridSavedAndReadBack();
    void permissionGridKeepsAnAdministrator();
    void permissionBoxesSitInTheMiddle();
    void systemParameters();
    void versionScreenCloses_data();
    void versionScreenCloses();

private:
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
};

// F2, pick the staff member, the password twice (blanks around the second
// do not count), F3: the operator is stored with the staff data and a hash.
void TestAdminScreens::addOperatorFromStaff()
{
    addStaff("0101", "王芳", "店长");
    addStaff("0102", "李强", "设计");
    TAddczForm screen;
    show(&screen);
    auto *picker = child<QComboBox>(&screen, "DBLookupComboBox1");
    auto *mm1 = child<QLineEdit>(&screen, "mm1");
    auto *mm2 = child<QLineEdit>(&screen, "mm2");

    // F2 starts a new operator and puts the focus in the id box.
    QTest::keyClick(&screen, Qt::Key_F2);
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&screen, "gh"));
    picker->setFocus();
    // After two Down presses the picker is on the second staff member. Picking fills the id and
    // name and moves the focus to the first password box.
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::keyClick(picker, Qt::Key_Down);
    QCOMPARE(child<QLineEdit>(&screen, "gh")->text(), "0102");
    QCOMPARE(child<QLineEdit>(&screen, "xm")->text(), "李强");
    QCOMPARE(QApplication::focusWidget(), mm1);
    QTest::keyClicks(mm1, "Pa55");
    QTest::keyClick(mm1, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), mm2);
    // The blanks around the second entry are trimmed, so it matches the first.
    QTest::keyClicks(mm2, " Pa55 ");
    QTest::keyClick(mm2, Qt::Key_F3);

    QCOMPARE(texts(*m_messages), QStringList{"资料已保存!"});
    QCOMPARE(operatorCount(), 1);
    QCOMPARE(stored("姓名", "0102").toString(), "李强");
    QCOMPARE(stored("职务", "0102").toString(), "设计");
    QVERIFY(passwords::verify("Pa55", stored("密码", "0102").toString()));
    // Checking with the wrong case fails, so the stored hash is case-sensitive.
    QVERIFY(!passwords::verify("pa55", stored("密码", "0102").toString()));
    QVERIFY(!stored("系统设置", "0102").toBool());
    auto *list = child<QTableView>(&screen, "DBGridEh1");
    QCOMPARE(list->model()->rowCount(), 1);
    QCOMPARE(list->model()->index(0, 0).data().toString(), "0102");
    // After a save the password boxes are emptied.
    QVERIFY(mm1->text().isEmpty());
}

void TestAdminScreens::mismatchedPasswordsAreRefused_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("add F2") << int(Qt::Key_F2);
    QTest::newRow("save F3") << int(Qt::Key_F3);
}

// Nothing is added or written; the focus goes back to the first box.
void TestAdminScreens::mismatchedPasswordsAreRefused()
{
    QFETCH(int, key);
    addStaff("0101", "王芳", "店长");
    TAddczForm screen;
    show(&screen);
    // In the F3 case a new row with an id is started first. That row stays in the grid unsaved, so
    // the grid shows one row while usertable stays empty.
    if (key == Qt::Key_F3) {
        QTest::keyClick(&screen, Qt::Key_F2);
        child<QLineEdit>(&screen, "gh")->setFocus();
        QTest::keyClicks(child<QLineEdit>(&screen, "gh"), "A01");
    }
    QTest::keyClicks(child<QLineEdit>(&screen, "mm1"), "abc");
    QTest::keyClicks(child<QLineEdit>(&screen, "mm2"), "abd");
    QTest::keyClick(&screen, Qt::Key(key));
    QCOMPARE(texts(*m_messages), QStringList{"输入密码不一致,请重新输入!"});
    QCOMPARE(m_messages->messages().first().caption, "信息");
    QCOMPARE(m_messages->messages().first().kind, MessageKind::Warning);
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&screen, "mm1"));
    QCOMPARE(operatorCount(), 0);
    QCOMPARE(child<QTableView>(&screen, "DBGridEh1")->model()->rowCount(), key == Qt::Key_F3 ? 1 : 0);
}

void TestAdminScreens::secondAddNeedsTheFirstSaved()
{
    TAddczForm screen;
    show(&screen);
    QTest::keyClick(&screen, Qt::Key_F2);
    QTest::keyClicks(child<QLineEdit>(&screen, "gh"), "A01");
    // A second F2 while the first new row is unsaved is refused, and no further row is added.
    QTest::keyClick(&screen, Qt::Key_F2);
    QCOMPARE(texts(*m_messages), QStringList{"资料还没保存,请先保存!"});
    QCOMPARE(child<QTableView>(&screen, "DBGridEh1")->model()->rowCount(), 1);
    // Saved, the next add is welcome.
    QTest::keyClick(&screen, Qt::Key_F3);
    QTest::keyClick(&screen, Qt::Key_F2);
    // The recorder keeps every message since the case began, so the earlier refusal is still
    // listed first.
    QCOMPARE(texts(*m_messages), (QStringList{"资料还没保存,请先保存!", "资料已保存!"}));
    QCOMPARE(child<QTableView>(&screen, "DBGridEh1")->model()->rowCount(), 2);
    QCOMPARE(operatorCount(), 1);
}

// An existing operator saved with both boxes empty keeps the password; a
// position comes only with a staff member picked.
void TestAdminScreens::savingWithoutPasswordKeepsIt()
{
    operators::add("01", "甲", "会计", "secret");
    operators::add("02", "乙", "设计", "other");
    TAddczForm screen;
    show(&screen);
    auto *list = child<QTableView>(&screen, "DBGridEh1");
    list->setFocus();
    // Moving down in the grid loads operator 02 into the boxes.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(child<QLineEdit>(&screen, "gh")->text(), "02");
    auto *gh = child<QLineEdit>(&screen, "gh");
    gh->setFocus();
    gh->selectAll();
    // The id is changed to B02 and saved with both password boxes empty. The count stays at 2, so
    // the row is updated, keeping its hash and position.
    QTest::keyClicks(gh, "B02");
    QTest::keyClick(gh, Qt::Key_F3);
    QCOMPARE(texts(*m_messages), QStringList{"资料已保存!"});
    QVERIFY(passwords::verify("other", stored("密码", "B02").toString()));
    QCOMPARE(stored("职务", "B02").toString(), "设计");
    QCOMPARE(operatorCount(), 2);
}

void TestAdminScreens::deleteAsksAndKeepsLastAdministrator()
{
    operators::add("01", "甲", "", "a");
    operators::add("02", "乙", "", "b");
    grant("01", "系统设置", true);
    TAddczForm screen;
    show(&screen);
    auto *list = child<QTableView>(&screen, "DBGridEh1");
    // The cursor starts on 01, the only operator with 系统设置.
    QCOMPARE(list->currentIndex().row(), 0);
    m_messages->answer(true);
    // The deletion is confirmed, then refused with a second message naming 系统设置, and nothing is
    // removed.
    QTest::keyClick(&screen, Qt::Key_F4);
    QCOMPARE(operatorCount(), 2);
    QCOMPARE(m_messages->messages().size(), 2);
    QCOMPARE(m_messages->messages()[0].text, "您是否确定要删除这笔用户记录吗?");
    QCOMPARE(m_messages->messages()[0].kind, MessageKind::Question);
    QVERIFY(m_messages->messages()[1].text.contains("系统设置"));

    m_messages->clear();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    // A "no" to the question leaves operator 02 in place; a "yes" then deletes it.
    m_messages->answer(false);
    QTest::keyClick(&screen, Qt::Key_F4);
    QCOMPARE(operatorCount(), 2);
    m_messages->answer(true);
    QTest::keyClick(&screen, Qt::Key_F4);
    QCOMPARE(operatorCount(), 1);
    QVERIFY(stored("id", "02").isNull());
    QCOMPARE(list->model()->rowCount(), 1);
}

// Every empty box has its own notice, in the order of the boxes.
void TestAdminScreens::passwordChangeMessagesInOrder()
{
    operators::add("01", "甲", "", "old");
    TePassForm screen;
    show(&screen);
    QVERIFY(child<QLineEdit>(&screen, "ghedit")->text().isEmpty());
    // With every box empty, F2 gives all four notices in box order, so the check does not stop at
    // the first empty box.
    QTest::keyClick(&screen, Qt::Key_F2);
    QCOMPARE(texts(*m_messages),
             (QStringList{"请选择输入工号!", "请输入旧密码!", "请输入新密码!", "请输入确认密码!"}));
    for (const Message &m : m_messages->messages())
        QCOMPARE(m.caption, "提示信息");

    m_messages->clear();
    auto *picker = child<QComboBox>(&screen, "DBLookupComboBox1");
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Down);
    QCOMPARE(child<QLineEdit>(&screen, "ghedit")->text(), "01");
    QCOMPARE(child<QLineEdit>(&screen, "DBEdit5")->text(), "甲");
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&screen, "jmm"));
    QTest::keyClicks(child<QLineEdit>(&screen, "xmm"), "new");
    QTest::keyClick(&screen, Qt::Key_F2);
    // Once 01 is picked and a new password typed, only the old-password and confirmation notices
    // remain.
    QCOMPARE(texts(*m_messages), (QStringList{"请输入旧密码!", "请输入确认密码!"}));
}

void TestAdminScreens::passwordChange()
{
    operators::add("01", "甲", "", "old");
    operators::add("02", "乙", "", "Key2");
    const QString before = stored("密码", "02").toString();
    TePassForm screen;
    show(&screen);
    auto *picker = child<QComboBox>(&screen, "DBLookupComboBox1");
    auto *jmm = child<QLineEdit>(&screen, "jmm");
    auto *xmm = child<QLineEdit>(&screen, "xmm");
    auto *qrmm = child<QLineEdit>(&screen, "qrmm");
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::keyClick(picker, Qt::Key_Down);
    QCOMPARE(child<QLineEdit>(&screen, "ghedit")->text(), "02");

    // Wrong case of the old password: refused, nothing changes.
    QTest::keyClicks(jmm, "key2");
    QTest::keyClick(jmm, Qt::Key_Return);
    QTest::keyClicks(xmm, "Neu");
    QTest::keyClick(xmm, Qt::Key_Return);
    QTest::keyClicks(qrmm, "Neu");
    QTest::keyClick(qrmm, Qt::Key_F2);
    QCOMPARE(texts(*m_messages), QStringList{"旧密码不正确，请确认！"});
    QCOMPARE(QApplication::focusWidget(), jmm);
    QCOMPARE(stored("密码", "02").toString(), before);

    // New and confirmation differ.
    m_messages->clear();
    // The texts are set directly. The new-password box still holds Neu from the first try, so it
    // no longer matches Neu2.
    jmm->setText("Key2");
    qrmm->setText("Neu2");
    QTest::keyClick(jmm, Qt::Key_F2);
    QCOMPARE(texts(*m_messages), QStringList{"新密码和确认密码输入不一致，请重新输入!"});
    QCOMPARE(QApplication::focusWidget(), xmm);
    QCOMPARE(stored("密码", "02").toString(), before);

    m_messages->clear();
    // The confirmation is trimmed, so " Neu " matches Neu. Only operator 02's hash changes.
    qrmm->setText(" Neu ");
    QTest::keyClick(xmm, Qt::Key_F2);
    QCOMPARE(texts(*m_messages), QStringList{"密码已修改！"});
    QVERIFY(passwords::verify("Neu", stored("密码", "02").toString()));
    QVERIFY(passwords::verify("old", stored("密码", "01").toString()));
    QVERIFY(jmm->text().isEmpty() && xmm->text().isEmpty() && qrmm->text().isEmpty());
}

void TestAdminScreens::permissionGridColumns()
{
    operators::add("01", "甲", "店长", "a");
    TuserqxForm screen;
    show(&screen);
    QAbstractItemModel *model = screen.grid()->model();
    // 3 operator columns plus 18 permission columns make 21. Column 17 is 购货计划, 18 is 统计报表 and 20
    // is 系统设置.
    QCOMPARE(model->columnCount(), 21);
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"工号", "姓名", "职务", "业务管理", "制作下单", "制作记录", "退货返工",
                                  "返工记录", "材料采购", "采购记录", "材料退货", "材料退货记录", "材料调拨",
                                  "调拨记录", "材料报废", "报废记录", "库存盘点", "购货计划", "统计报表",
                                  "基础信息", "系统设置"}));
    QCOMPARE(screen.grid()->objectName(), "DBGridEh1");

    // Enter walks the row and from the last column comes back to the first.
    QTableView *grid = screen.grid();
    grid->setFocus();
    // Return moves from column 19 to 20, and from the last column wraps back to column 0 of the
    // same row.
    grid->setCurrentIndex(model->index(0, 19));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->currentIndex(), model->index(0, 20));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->currentIndex(), model->index(0, 0));
}

// Space ticks the cell under the cursor; leaving the row writes it, F2
// writes the rest; the next opening shows what was stored.
void TestAdminScreens::permissionGridSavedAndReadBack()
{
    operators::add("01", "甲", "", "a");
    operators::add("02", "乙", "", "b");
    grant("01", "系统设置", true);
    TuserqxForm screen;
    show(&screen);
    QTableView *grid = screen.grid();
    QAbstractItemModel *model = grid->model();
    const int plan = 17; // 购货计划 edits 进货计划
    grid->setFocus();
    grid->setCurrentIndex(model->index(0, plan));
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(model->index(0, plan).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The tick is not stored while the cursor stays in the row; moving down to row 1 writes it.
    QVERIFY(!stored("进货计划", "01").toBool());
    QTest::keyClick(grid, Qt::Key_Down);
    QVERIFY(stored("进货计划", "01").toBool());

    // Typed text: Enter keeps it and moves on to the next column.
    grid->setCurrentIndex(model->index(1, 2));
    QTest::keyClicks(grid, "C"); // opens the cell's editor with the C
    QVERIFY(QApplication::focusWidget() != grid);
    QTest::keyClicks(QApplication::focusWidget(), "lerk");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return commits the typed text and moves to the next column, 业务管理.
    QCOMPARE(grid->currentIndex(), model->index(1, 3));
    QTest::keyClick(grid, Qt::Key_Space); // 业务管理
    grid->setCurrentIndex(model->index(1, 20));
    QTest::keyClick(grid, Qt::Key_Space); // 系统设置
    QTest::keyClick(grid, Qt::Key_F2);
    QCOMPARE(texts(*m_messages), QStringList{"资料已经保存!"});
    QCOMPARE(stored("职务", "02").toString(), "Clerk");
    QVERIFY(stored("业务管理", "02").toBool());
    QVERIFY(stored("系统设置", "02").toBool());
    // Ticks given to operator 01 do not spill over to operator 02.
    QVERIFY(!stored("进货计划", "02").toBool());

    screen.reject();
    // The database is changed behind the closed screen. Showing it again must read usertable
    // afresh, which is why 统计报表 of 01 appears ticked.
    Sql(QStringLiteral("update usertable set 统计报表 = :on where 工号 = '01'")).bind("on", true).exec();
    show(&screen);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, plan).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model->index(0, 18).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model->index(1, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model->index(1, 4).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(model->index(1, 2).data().toString(), "Clerk");
}

void TestAdminScreens::permissionGridKeepsAnAdministrator()
{
    operators::add("01", "甲", "", "a");
    grant("01", "系统设置", true);
    TuserqxForm screen;
    show(&screen);
    QTableView *grid = screen.grid();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 20));
    QTest::keyClick(grid, Qt::Key_Space);
    QTest::keyClick(grid, Qt::Key_F2);
    // Clearing the last administrator's 系统设置 gives exactly one warning, and the stored flag stays
    // set.
    QCOMPARE(m_messages->messages().size(), 1);
    QCOMPARE(m_messages->messages().first().kind, MessageKind::Warning);
    QVERIFY(m_messages->lastText().contains("系统设置"));
    QVERIFY(stored("系统设置", "01").toBool());
}

// The check box of a permission cell is drawn in the middle of the cell
// and a click there ticks it; a click at the cell's left end does not.
void TestAdminScreens::permissionBoxesSitInTheMiddle()
{
    operators::add("01", "甲", "", "a");
    TuserqxForm screen;
    show(&screen);
    QTableView *grid = screen.grid();
    QAbstractItemModel *model = grid->model();
    const QModelIndex cell = model->index(0, 3);
    const QRect rect = grid->visualRect(cell);
    // The cell must be wider than 40 pixels, so that a click 8 pixels from its left edge lands
    // outside a centred box.
    QVERIFY(rect.width() > 40);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 8, rect.center().y()));
    QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // What the screen shows: the tick lies in the middle of its cell.
    const QImage picture = grid->viewport()->grab(rect).toImage();
    int left = picture.width(), right = -1;
    // The background colour is sampled at x = 1 on the middle row of the grabbed cell.
    const QColor background = picture.pixelColor(1, picture.height() / 2);
    for (int x = 0; x < picture.width(); ++x) {
        // The top and bottom two rows and the last two columns are skipped, so cell borders and
        // grid lines do not count as drawing.
        for (int y = 2; y < picture.height() - 2; ++y) {
            if (picture.pixelColor(x, y) != background && x < picture.width() - 2) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    QVERIFY2(right > left, "nothing drawn in the cell");
    // The drawn span must be centred within 3 pixels. For example, drawing from 44 to 56 in a
    // 100-pixel cell gives a middle of 50 and passes, while 40 to 52 gives 46 and fails.
    const int middle = (left + right) / 2;
    QVERIFY2(std::abs(middle - picture.width() / 2) <= 3,
             qPrintable(QString("drawn from %1 to %2 in %3").arg(left).arg(right).arg(picture.width())));
}

void TestAdminScreens::systemParameters()
{
    TSysForm screen;
    show(&screen);
    // A fresh database opens with the retail price chosen.
    QVERIFY(child<QRadioButton>(&screen, "retailPrice")->isChecked());
    child<QLineEdit>(&screen, "DBEdit1")->setText("墨舟广告");
    auto *phone = child<QLineEdit>(&screen, "DBEdit3");
    phone->setFocus();
    QTest::keyClicks(phone, "0571-8888");
    QTest::keyClick(phone, Qt::Key_Return);
    // Return moves the focus on to the next box, DBEdit4.
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&screen, "DBEdit4"));
    QTest::mouseClick(child<QRadioButton>(&screen, "wholesalePrice"), Qt::LeftButton);
    QTest::keyClick(&screen, Qt::Key_F2);
    QCOMPARE(texts(*m_messages), QStringList{"参数已保存!"});
    Sql q(QStringLiteral("select 公司名称, 电话, 使用价格, COM from sysset"));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value("公司名称").toString(), "墨舟广告");
    QCOMPARE(q.value("电话").toString(), "0571-8888");
    // The wholesale radio button is stored as 批发价. COM keeps its value of COM1, since the test
    // never changes it.
    QCOMPARE(q.value("使用价格").toString(), "批发价");
    QCOMPARE(q.value("COM").toString(), "COM1");

    // Closing saves nothing; the next opening shows what is stored.
    child<QLineEdit>(&screen, "DBEdit2")->setText("未保存");
    // Escape closes the screen without saving. On reopening, the boxes are read from sysset again,
    // so the unsaved text is gone.
    QTest::keyClick(&screen, Qt::Key_Escape);
    QVERIFY(!screen.isVisible());
    show(&screen);
    QVERIFY(child<QLineEdit>(&screen, "DBEdit2")->text().isEmpty());
    QCOMPARE(child<QLineEdit>(&screen, "DBEdit1")->text(), "墨舟广告");
    QVERIFY(child<QRadioButton>(&screen, "wholesalePrice")->isChecked());
}

void TestAdminScreens::versionScreenCloses_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("F2") << int(Qt::Key_F2);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void TestAdminScreens::versionScreenCloses()
{
    QFETCH(int, key);
    TverForm screen;
    show(&screen);
    QCOMPARE(screen.windowTitle(), "软件版本");
    QCOMPARE(child<QPushButton>(&screen, "BitBtn1")->text(), "确定 F2");
    // F2 and Escape both close the version screen.
    QTest::keyClick(&screen, Qt::Key(key));
    QVERIFY(!screen.isVisible());
}

QTEST_MAIN(TestAdminScreens)
#include "tst_adminscreens.moc"
