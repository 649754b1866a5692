/*
 * Runs one suite over the generic master-data screen TJcMdForm for the catalog's screens:
 * makeScreen builds a screen by object name, and screen(name) returns its Screen entry. The tests
 * hold the built screen to that entry's table, caption, tabs, grid columns, detail boxes, search
 * and import flag. init() gives each test a fresh test database and MessageRecorder; a test seeds
 * rows, opens the screen, drives it with keys and clicks, and checks the mode, the list model, the
 * table read back through columnValues and the recorded messages. Export and import use real .xlsx
 * files in a temporary folder, with FileDialogRecorder answering the file dialogs.
 */
#include "data/sql.h"
#include "kit/keys.h"
#include "kit/lengthnote.h"
#include "kit/messages.h"
#include "masterdata/catalog.h"
#include "masterdata/jcscreens.h"
#include "masterdata/recordlist.h"
#include "masterdata/records.h"
#include "sheets/export.h"
#include "sheets/import.h"
#include "sheets/reader.h"
#include "sheets/writer.h"
#include "support/testdb.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace mz;
using namespace mz::masterdata;

namespace {

// Ordered by id, so values come back in the order the rows were inserted; a NULL comes back as an
// empty string through toString.
QStringList columnValues(const QString &table, const QString &column)
{
    Sql q(QStringLiteral("select %1 from %2 order by id").arg(column, table));
    q.exec();
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values;
}

} // namespace

// Stands in for the desktop's spreadsheet program: keeps what it was asked
// to open.
class Opener : public QObject {
    Q_OBJECT
public:
    // Paths of the files asked to open, in order.
    QStringList opened;
public slots:
    // setUrlHandler calls this slot by its name with the URL to open, so it must stay a slot
    // taking a QUrl.
    void open(const QUrl &url) { opened << url.toLocalFile(); }
};

class TestJcMd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installScreenKeys(); }
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        m_messages = std::make_unique<MessageRecorder>();
    }
    void cleanup()
    {
        m_screen.reset();
        m_messages.reset();
        m_db.reset();
    }

    void layoutFollowsTheCatalog_data();
    void layoutFollowsTheCatalog();
    void addAndSave_data();
    void addAndSave();
    void editAndSave_data();
    void editAndSave();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void doubleClickShowsTheRow();
    void movingOffARowWritesIt();
    void refusedValueKeepsTheRowInEditMode();
    void emptyNewRowIsNeverSaved_data();
    void emptyNewRowIsNeverSaved();
    void enterOnTheLastBoxGoesToTheFirst_data();
    void enterOnTheLastBoxGoesToTheFirst();
    void listShowsWhatIsTyped();
    void writtenRowOutsideTheSearchClearsIt();
    void implausibleNumbersRefused_data();
    void implausibleNumbersRefused();
    void columnsFitTheirContents();
    void boxesAsWideAsTheirColumn();
    void unitsOfTenCharacters();
    void quickSearchAnywhere_data();
    void quickSearchAnywhere();
    void exportWritesTheVisibleList();
    void importAddsNewCodesOnce();
    void failedImportAddsNothing();

private:
    void open(const QString &name)
    {
        // makeScreen's result is cast to TJcMdForm; any other type gives null, which the next
        // check catches. The unique_ptr owns the screen from here.
        m_screen.reset(qobject_cast<TJcMdForm *>(makeScreen(name, nullptr)));
        QVERIFY(m_screen);
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
    }
    void press(Qt::Key key)
    {
        // Keys go to the focus widget, where a user's keys would land, and to the screen itself
        // when nothing has focus.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : m_screen.get(), key);
    }
    QLineEdit *box(const QString &column) { return m_screen->findChild<QLineEdit *>(column); }
    QTableView *grid() { return m_screen->findChild<QTableView *>(QStringLiteral("JcGrid")); }
    QTabWidget *pages() { return m_screen->findChild<QTabWidget *>(QStringLiteral("jcpc")); }
    // The detail tab is the page named "mxpg".
    bool onDetailTab() { return pages()->currentWidget()->objectName() == QLatin1String("mxpg"); }
    // Seeds one row per value, filling only the screen's first box column.
    void seed(const QString &name, const QStringList &firstValues)
    {
        const Screen &s = screen(name);
        for (const QString &v : firstValues)
            records::insert(s.table, {{s.boxes.first().column, v}});
    }

    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TJcMdForm> m_screen;
};

// One row per screen: its name, what is typed into the first box, the
// message after saving.
static void screensData()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("categories") << "SplbForm" << "LB-01" << "资料已保存!";
    QTest::newRow("units") << "SpdwForm" << "PC" << "资料已保存!";
    QTest::newRow("warehouses") << "CkzlForm" << "CK01" << "资料已保存";
    QTest::newRow("customers") << "KhzlForm" << "K0001" << "资料已保存!";
    QTest::newRow("suppliers") << "GyszlForm" << "G0001" << "资料已保存!";
    QTest::newRow("staff") << "ygzlForm" << "Y001" << "资料已保存!";
}

void TestJcMd::layoutFollowsTheCatalog_data()
{
    screensData();
}

void TestJcMd::layoutFollowsTheCatalog()
{
    QFETCH(QString, name);
    open(name);
    const Screen &s = screen(name);
    QCOMPARE(m_screen->windowTitle(), s.caption);
    QCOMPARE(pages()->tabText(0), s.browseTab);
    QCOMPARE(pages()->tabText(1), s.detailTab);
    // The list has exactly the catalog's grid columns, with their titles in order.
    QCOMPARE(grid()->model()->columnCount(), s.grid.size());
    for (int i = 0; i < s.grid.size(); ++i)
        QCOMPARE(grid()->model()->headerData(i, Qt::Horizontal).toString(), s.grid[i].title);
    for (const DetailBox &b : s.boxes) {
        QVERIFY2(box(b.column), qPrintable(b.column));
        auto *label = m_screen->findChild<QLabel *>(b.column + QStringLiteral("Label"));
        QVERIFY(label);
        QCOMPARE(label->text(), b.label);
    }
    // The search box exists exactly when the catalog gives the screen a search, and the import
    // button BitBtn7 exactly when it can import.
    QCOMPARE(bool(m_screen->findChild<QLineEdit *>(QStringLiteral("qkedit"))), !s.search.isEmpty());
    QCOMPARE(bool(m_screen->findChild<QPushButton *>(QStringLiteral("BitBtn7"))), s.canImport);
    // The six command buttons are BitBtn1 to BitBtn6 with these captions on each screen listed.
    const QStringList captions = {"增加 F2", "修改 F3", "删除 F4", "保存 F5", "导出Excel F6", "关闭 Esc"};
    for (int i = 0; i < 6; ++i) {
        auto *button = m_screen->findChild<QPushButton *>(QStringLiteral("BitBtn%1").arg(i + 1));
        QVERIFY(button);
        QCOMPARE(button->text(), captions[i]);
    }
}

void TestJcMd::addAndSave_data()
{
    screensData();
}

void TestJcMd::addAndSave()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    const Screen &s = screen(name);
    // One seeded row, A0, so the new row becomes the second.
    seed(name, {QStringLiteral("A0")});
    open(name);
    QCOMPARE(grid()->model()->rowCount(), 1);

    press(Qt::Key_F2);
    QVERIFY(onDetailTab());
    QLineEdit *first = box(s.boxes.first().column);
    QCOMPARE(QApplication::focusWidget(), first);
    QVERIFY(first->text().isEmpty());
    QCOMPARE(grid()->model()->rowCount(), 2); // the new row shows in the list
    QTest::keyClicks(first, typed);
    // The second box is filled only on screens that have one.
    if (s.boxes.size() > 1)
        box(s.boxes[1].column)->setText(QStringLiteral("名称甲"));
    press(Qt::Key_F5);

    QCOMPARE(m_messages->lastText(), saved);
    QCOMPARE(m_messages->messages().last().caption, QStringLiteral("信息"));
    // Row order is by id: the seeded A0 first, then the saved row.
    QCOMPARE(columnValues(s.table, s.boxes.first().column), QStringList({"A0", typed}));
    if (s.boxes.size() > 1)
        QCOMPARE(columnValues(s.table, s.boxes[1].column).last(), QStringLiteral("名称甲"));
    // After a save the screen is back in browse mode with two rows listed.
    QCOMPARE(m_screen->mode(), TJcMdForm::Mode::Browse);
    QCOMPARE(grid()->model()->rowCount(), 2);
    QCOMPARE(first->text(), typed); // the cursor is on the saved row

    // Saving again with nothing being edited writes nothing and claims nothing.
    m_messages->clear();
    press(Qt::Key_F5);
    QVERIFY(m_messages->messages().isEmpty());
    QCOMPARE(columnValues(s.table, s.boxes.first().column).size(), 2);
}

void TestJcMd::editAndSave_data()
{
    screensData();
}

void TestJcMd::editAndSave()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    const Screen &s = screen(name);
    seed(name, {QStringLiteral("A1"), QStringLiteral("A2")});
    open(name);

    // F3 edits the current row, the first one, A1, and puts focus on its first box.
    press(Qt::Key_F3);
    QVERIFY(onDetailTab());
    QLineEdit *first = box(s.boxes.first().column);
    QCOMPARE(QApplication::focusWidget(), first);
    QCOMPARE(first->text(), QStringLiteral("A1"));
    QCOMPARE(m_screen->mode(), TJcMdForm::Mode::Editing);
    QTest::keyClicks(first, typed); // replaces the selected text
    press(Qt::Key_F5);

    QCOMPARE(m_messages->lastText(), saved);
    QStringList expected = {typed, QStringLiteral("A2")};
    // Only A1 was replaced; A2 is untouched.
    QCOMPARE(columnValues(s.table, s.boxes.first().column), expected);
}

void TestJcMd::deleteAsksFirst_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("question");
    // One row per screen in the catalog, named by its object name.
    for (const Screen &s : screens())
        QTest::newRow(qPrintable(s.objectName)) << s.objectName << s.deleteQuestion;
}

void TestJcMd::deleteAsksFirst()
{
    QFETCH(QString, name);
    QFETCH(QString, question);
    const Screen &s = screen(name);
    seed(name, {QStringLiteral("A1"), QStringLiteral("A2")});
    open(name);

    // The recorder's queued answer false declines the question, so nothing is deleted.
    m_messages->answer(false);
    press(Qt::Key_F4);
    QCOMPARE(m_messages->messages().size(), 1);
    QCOMPARE(m_messages->messages().last().kind, MessageKind::Question);
    QCOMPARE(m_messages->lastText(), question);
    QCOMPARE(m_messages->messages().last().caption, QStringLiteral("信息"));
    QCOMPARE(columnValues(s.table, s.boxes.first().column).size(), 2);

    m_messages->answer(true);
    press(Qt::Key_F4);
    // With true, A1 goes and the cursor lands on A2, the only row left.
    QCOMPARE(columnValues(s.table, s.boxes.first().column), QStringList({"A2"}));
    QCOMPARE(grid()->model()->rowCount(), 1);
    QCOMPARE(box(s.boxes.first().column)->text(), QStringLiteral("A2"));

    // A new row that was never saved is dropped by delete, not written.
    press(Qt::Key_F2);
    QTest::keyClicks(box(s.boxes.first().column), QStringLiteral("X"));
    m_messages->answer(true);
    press(Qt::Key_F4);
    QCOMPARE(grid()->model()->rowCount(), 1);
    // Dropping the new row returns to browse mode with the one saved row listed.
    QCOMPARE(m_screen->mode(), TJcMdForm::Mode::Browse);
    QCOMPARE(columnValues(s.table, s.boxes.first().column), QStringList({"A2"}));
}

void TestJcMd::doubleClickShowsTheRow()
{
    records::insert("cust", {{"编号", "K1"}, {"名称", "甲公司"}});
    records::insert("cust", {{"编号", "K2"}, {"名称", "乙公司"}});
    open("KhzlForm");
    QVERIFY(!onDetailTab());
    const QRect cell = grid()->visualRect(grid()->model()->index(1, 1));
    // The first click makes row 1 current; the double click on the same cell then opens the detail
    // tab on K2.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(onDetailTab());
    QCOMPARE(box("编号")->text(), QStringLiteral("K2"));
    QCOMPARE(box("名称")->text(), QStringLiteral("乙公司"));
}

void TestJcMd::movingOffARowWritesIt()
{
    records::insert("gys", {{"编号", "G1"}, {"名称", "甲"}});
    records::insert("gys", {{"编号", "G2"}, {"名称", "乙"}});
    open("GyszlForm");
    box("电话")->setFocus();
    QTest::keyClicks(box("电话"), "13800"); // typing starts editing the row
    QCOMPARE(m_screen->mode(), TJcMdForm::Mode::Editing);
    grid()->setFocus();
    // Moving the grid's cursor down writes the row being edited, without a message, and loads G2
    // into the boxes.
    QTest::keyClick(grid(), Qt::Key_Down);
    QCOMPARE(m_screen->mode(), TJcMdForm::Mode::Browse);
    // G1 got the phone; G2 has none, read back as an empty string.
    QCOMPARE(columnValues("gys", "电话"), QStringList({"13800", ""}));
    QVERIFY(m_messages->messages().isEmpty());
    QCOMPARE(box("编号")->text(), QStringLiteral("G2"));
}

void TestJcMd::refusedValueKeepsTheRowInEditMode()
{
    open("ygzlForm");
    press(Qt::Key_F2);
    QTest::keyClicks(box("编号"), "Y01");
    box("接单比例")->setFocus();
    QTest::keyClicks(box("接单比例"), "5x");
    // "5x" is not a number, so F5 is refused with an error naming the field.
    press(Qt::Key_F5);
    QCOMPARE(m_messages->messages().size(), 1);
    QCOMPARE(m_messages->messages().last().kind, MessageKind::Error);
    QVERIFY2(m_messages->lastText().contains(QStringLiteral("接单提成比例")), qPrintable(m_messages->lastText()));
    QCOMPARE(m_screen->mode(), TJcMdForm::Mode::Adding);
    // Focus is put on the refused box, with the row still being added.
    QCOMPARE(QApplication::focusWidget(), box("接单比例"));
    QCOMPARE(box("编号")->text(), QStringLiteral("Y01")); // nothing typed is lost
    // Nothing was written to staff.
    QVERIFY(columnValues("staff", "编号").isEmpty());

    // Moving off is refused the same way: the cursor stays on the new row.
    const int newRow = grid()->model()->rowCount() - 1;
    QCOMPARE(grid()->currentIndex().row(), newRow);

    QTest::keyClicks(box("接单比例"), "7.5"); // replaces the selected text
    press(Qt::Key_F5);
    QCOMPARE(m_messages->lastText(), QStringLiteral("资料已保存!"));
    Sql q("select 编号, 接单比例 from staff");
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Y01"));
    // The second save writes the row with 7.5 as a number.
    QCOMPARE(q.value(1).toDouble(), 7.5);
}

void TestJcMd::emptyNewRowIsNeverSaved_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("save") << "F5";
    QTest::newRow("move off") << "move";
    QTest::newRow("add again") << "F2";
    QTest::newRow("Enter past the last box") << "Enter";
}

// F2 and then nothing typed: whatever follows, no row of empty columns is
// written, and the list loses the new row.
void TestJcMd::emptyNewRowIsNeverSaved()
{
    QFETCH(QString, how);
    records::insert("cust", {{"编号", "K1"}, {"名称", "甲"}});
    open("KhzlForm");
    press(Qt::Key_F2);
    // The list shows the new, empty row as a second row.
    QCOMPARE(grid()->model()->rowCount(), 2);
    if (how == "F5") {
        press(Qt::Key_F5);
        QCOMPARE(m_messages->lastText(), QStringLiteral("新记录中没有输入任何资料，没有保存。"));
    } else if (how == "move") {
        grid()->setCurrentIndex(grid()->model()->index(0, 1));
        QCOMPARE(box("编号")->text(), QStringLiteral("K1"));
    } else if (how == "F2") {
        press(Qt::Key_F2);
        QCOMPARE(grid()->model()->rowCount(), 2); // the one new row
        grid()->setCurrentIndex(grid()->model()->index(0, 1));
    } else {
        // Twice round the boxes and two more: Enter wraps from the last box to the first, as
        // enterOnTheLastBoxGoesToTheFirst checks, so this passes the last box at least twice.
        for (int i = 0; i < 2 * screen("KhzlForm").boxes.size() + 2; ++i)
            press(Qt::Key_Return);
        QVERIFY(onDetailTab());
        QCOMPARE(grid()->model()->rowCount(), 2);
        QCOMPARE(m_screen->mode(), TJcMdForm::Mode::Adding);
        // Moving to row 0 is what drops the new row here.
        grid()->setCurrentIndex(grid()->model()->index(0, 1));
    }
    // Whatever the branch, only K1 is stored, the screen is browsing and one row is listed.
    QCOMPARE(columnValues("cust", "编号"), QStringList{"K1"});
    QCOMPARE(m_screen->mode(), TJcMdForm::Mode::Browse);
    QCOMPARE(grid()->model()->rowCount(), 1);
}

void TestJcMd::enterOnTheLastBoxGoesToTheFirst_data()
{
    screensData();
}

// Enter walks the boxes in order and from the last goes back to the first,
// never on to a button that would start another record.
void TestJcMd::enterOnTheLastBoxGoesToTheFirst()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    const Screen &s = screen(name);
    open(name);
    press(Qt::Key_F2);
    // Typing into the first box makes the row non-empty before the walk.
    QTest::keyClicks(box(s.boxes.first().column), typed);
    for (const DetailBox &b : s.boxes) {
        QCOMPARE(QApplication::focusWidget(), box(b.column));
        press(Qt::Key_Return);
    }
    QCOMPARE(QApplication::focusWidget(), box(s.boxes.first().column));
    // Nothing was seeded, so the one row is the new one; Enter wrote nothing and said nothing.
    QCOMPARE(grid()->model()->rowCount(), 1);
    QCOMPARE(m_screen->mode(), TJcMdForm::Mode::Adding);
    QVERIFY(m_messages->messages().isEmpty());
    press(Qt::Key_F5);
    // F5 then writes the row with the typed code.
    QCOMPARE(columnValues(s.table, s.boxes.first().column), QStringList{typed});
}

// What is typed on the detail tab shows in the list at once, for a row
// being edited and for a new one.
void TestJcMd::listShowsWhatIsTyped()
{
    records::insert("cust", {{"编号", "K1"}, {"名称", "甲"}});
    records::insert("cust", {{"编号", "K2"}, {"名称", "乙"}});
    open("KhzlForm");
    // Grid column indices of the code and the telephone.
    const int code = 0, phone = 2;
    press(Qt::Key_F3);
    box("电话")->setFocus();
    QTest::keyClicks(box("电话"), "0571");
    // Row 0 shows the typed phone before anything is written; row 1 does not.
    QCOMPARE(grid()->model()->index(0, phone).data().toString(), QStringLiteral("0571"));
    QCOMPARE(grid()->model()->index(1, phone).data().toString(), QString());
    QCOMPARE(columnValues("cust", "电话"), QStringList({"", ""})); // nothing written yet

    press(Qt::Key_F2); // writes K1, starts a new row
    QTest::keyClicks(box("编号"), "K3");
    QCOMPARE(grid()->model()->index(2, code).data().toString(), QStringLiteral("K3"));
    press(Qt::Key_F5);
    // F2 wrote K1's phone and F5 the new K3, after K1 and K2.
    QCOMPARE(columnValues("cust", "编号"), QStringList({"K1", "K2", "K3"}));
    QCOMPARE(columnValues("cust", "电话").first(), QStringLiteral("0571"));
    QCOMPARE(grid()->model()->index(2, code).data().toString(), QStringLiteral("K3"));
}

// A row written while a quick search is on, which the search would hide,
// stays in sight: the search clears.
void TestJcMd::writtenRowOutsideTheSearchClearsIt()
{
    records::insert("gys", {{"编号", "G1"}, {"名称", "甲材料行"}});
    records::insert("gys", {{"编号", "G2"}, {"名称", "乙五金"}});
    open("GyszlForm");
    auto *search = m_screen->findChild<QLineEdit *>(QStringLiteral("qkedit"));
    search->setText(QStringLiteral("材料"));
    // "材料" matches only G1's name.
    QCOMPARE(grid()->model()->rowCount(), 1);
    press(Qt::Key_F2);
    QTest::keyClicks(box("编号"), "G3");
    box("名称")->setText(QStringLiteral("丙灯饰"));
    press(Qt::Key_F5);
    QCOMPARE(m_messages->lastText(), QStringLiteral("资料已保存!"));
    QVERIFY(search->text().isEmpty());
    // The search cleared, so all three rows are listed.
    QCOMPARE(grid()->model()->rowCount(), 3);
    QCOMPARE(box("编号")->text(), QStringLiteral("G3")); // the cursor is on it

    // A written row the search still finds keeps the search.
    search->setText(QStringLiteral("G"));
    press(Qt::Key_F3);
    box("电话")->setFocus();
    QTest::keyClicks(box("电话"), "13800");
    press(Qt::Key_F5);
    QCOMPARE(search->text(), QStringLiteral("G"));

    // Moving off a new row to another one writes it the same way.
    search->setText(QStringLiteral("甲"));
    press(Qt::Key_F2);
    QTest::keyClicks(box("编号"), "G4");
    // Moving to row 0 writes G4; "甲" would hide G4, so the search clears and all four rows are
    // listed.
    grid()->setCurrentIndex(grid()->model()->index(0, 1));
    QVERIFY(search->text().isEmpty());
    QCOMPARE(grid()->model()->rowCount(), 4);
    QCOMPARE(box("编号")->text(), QStringLiteral("G1"));
    QCOMPARE(columnValues("gys", "编号"), QStringList({"G1", "G2", "G3", "G4"}));
}

void TestJcMd::implausibleNumbersRefused_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("rate over 100") << "接单比例" << "101" << "“接单提成比例”必须在0到100之间。";
    QTest::newRow("negative rate") << "制作比例" << "-1" << "“制作提成比例”必须在0到100之间。";
    QTest::newRow("comma as decimal point") << "接单比例" << "7,5" << "“接单提成比例”必须是数字，“7,5”不是有效的数字。";
}

// Refused with the box's own message; the row stays being added with what
// was typed, and nothing is written.
void TestJcMd::implausibleNumbersRefused()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    open("ygzlForm");
    press(Qt::Key_F2);
    QTest::keyClicks(box("编号"), "Y01");
    box(column)->setFocus();
    QTest::keyClicks(box(column), typed);
    // The browse tab is shown before saving, so the check below shows the refusal brings the
    // detail tab back.
    pages()->setCurrentIndex(0);
    press(Qt::Key_F5);
    QCOMPARE(m_messages->lastText(), message);
    QCOMPARE(m_messages->messages().last().kind, MessageKind::Error);
    QVERIFY(onDetailTab()); // the box named is in sight
    QCOMPARE(QApplication::focusWidget(), box(column));
    QCOMPARE(box(column)->text(), typed);
    QCOMPARE(m_screen->mode(), TJcMdForm::Mode::Adding);
    QVERIFY(columnValues("staff", "编号").isEmpty());
}

// A short code leaves room for names and telephone numbers, which show
// whole.
void TestJcMd::columnsFitTheirContents()
{
    records::insert("cust", {{"编号", "K001"}, {"名称", "东方大酒店有限公司"}, {"电话", "0571-88881234"},
                             {"地址", "杭州市西湖区文三路"}});
    open("KhzlForm");
    QTableView *g = grid();
    const QFontMetrics m = g->fontMetrics();
    const int code = g->columnWidth(0), name = g->columnWidth(1), phone = g->columnWidth(2);
    QVERIFY2(code < name, qPrintable(QString("%1 %2").arg(code).arg(name)));
    // The code column is narrower than the name column and than a sixth of the visible width.
    QVERIFY(code < g->viewport()->width() / 6);
    QVERIFY(name >= m.horizontalAdvance(QStringLiteral("东方大酒店有限公司")));
    QVERIFY(phone >= m.horizontalAdvance(QStringLiteral("0571-88881234")));
    // Column 4 holds the address.
    QVERIFY(g->columnWidth(4) >= m.horizontalAdvance(QStringLiteral("杭州市西湖区文三路")));
}

// Detail boxes are as wide as what their columns hold, with a note beside
// a box that is full.
void TestJcMd::boxesAsWideAsTheirColumn()
{
    open("ygzlForm");
    // The detail tab is shown so the boxes get their laid-out widths.
    pages()->setCurrentIndex(1);
    QVERIFY(box("性别")->width() < box("编号")->width());
    QVERIFY(box("编号")->width() < box("住址")->width());
    QVERIFY(box("性别")->width() < 120);
    QVERIFY(box("住址")->width() < 500);
    // The address box fits twenty copies of one wide character.
    QVERIFY(box("住址")->width() >= box("住址")->fontMetrics().horizontalAdvance(QString(20, QChar(0x6D4B))));
    press(Qt::Key_F2);
    box("性别")->setFocus();
    QTest::keyClicks(box("性别"), "ABC");
    // The box takes two characters, so "ABC" keeps "AB"; the third is refused.
    QCOMPARE(box("性别")->text(), QStringLiteral("AB"));
    QLabel *note = lengthNote(box("性别"));
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("最多 2 个字"));
    // The note starts to the right of the box's right edge, both mapped to the screen.
    QVERIFY(note->geometry().left() > box("性别")->mapTo(m_screen.get(), QPoint(box("性别")->width(), 0)).x());
}

// Units of ten characters ("平方米") are kept whole.
void TestJcMd::unitsOfTenCharacters()
{
    open("SpdwForm");
    press(Qt::Key_F2);
    QLineEdit *unit = box("单位");
    QCOMPARE(unit->maxLength(), 10);
    unit->setText(QStringLiteral("平方米"));
    QTest::keyClicks(unit, "abcdefg");
    // Three characters plus seven fill the limit of 10.
    QCOMPARE(unit->text(), QStringLiteral("平方米abcdefg"));
    QTest::keyClicks(unit, "h");
    // The eleventh character is refused and the note shows.
    QCOMPARE(unit->text(), QStringLiteral("平方米abcdefg"));
    QVERIFY(lengthNote(unit)->isVisible());
    // Reset to the unit alone before saving it.
    unit->setText(QStringLiteral("平方米"));
    press(Qt::Key_F5);
    QCOMPARE(columnValues("goodsdw", "单位"), QStringList{"平方米"});
}

void TestJcMd::quickSearchAnywhere_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("column"); // where the second row holds "13"
    QTest::newRow("customer code") << "KhzlForm" << "编号";
    QTest::newRow("customer telephone") << "KhzlForm" << "电话";
    QTest::newRow("customer fax") << "KhzlForm" << "传真";
    QTest::newRow("customer address") << "KhzlForm" << "地址";
    QTest::newRow("customer contact") << "KhzlForm" << "联系人";
    QTest::newRow("supplier name") << "GyszlForm" << "名称";
    QTest::newRow("staff address") << "ygzlForm" << "住址";
    QTest::newRow("staff identity") << "ygzlForm" << "身份证号";
}

void TestJcMd::quickSearchAnywhere()
{
    QFETCH(QString, name);
    QFETCH(QString, column);
    const Screen &s = screen(name);
    const QString code = s.boxes.first().column;
    // Row "A" holds no 13 anywhere, so it is never found.
    records::insert(s.table, {{code, "A"}});
    // When the column searched is the code, the samples go into the code itself; otherwise into
    // that column of rows B and C.
    if (column == code) {
        records::insert(s.table, {{code, "X13Y"}});
        records::insert(s.table, {{code, "1-3"}});
    } else {
        records::insert(s.table, {{code, "B"}, {column, "X13Y"}});
        records::insert(s.table, {{code, "C"}, {column, "1-3"}});
    }
    open(name);
    QCOMPARE(grid()->model()->rowCount(), 3);
    auto *search = m_screen->findChild<QLineEdit *>(QStringLiteral("qkedit"));
    QVERIFY(search);
    search->setFocus();
    QTest::keyClicks(search, "13");
    // "1-3" does not hold "13" as a run of characters, so only X13Y is found: 3 rows become 1.
    QCOMPARE(grid()->model()->rowCount(), 1);
    // list()->value reads the listed row's column by name, which must hold the X13Y sample.
    QCOMPARE(m_screen->list()->value(0, column).toString(), QStringLiteral("X13Y"));
    search->clear();
    // Clearing the search lists all three rows again.
    QCOMPARE(grid()->model()->rowCount(), 3);
}

void TestJcMd::exportWritesTheVisibleList()
{
    records::insert("gys", {{"编号", "G1"}, {"名称", "甲材料行"}, {"电话", "13800"}});
    records::insert("gys", {{"编号", "G2"}, {"名称", "乙材料行"}});
    records::insert("gys", {{"编号", "H3"}, {"名称", "丙"}});
    open("GyszlForm");
    QTemporaryDir dir;
    // The sheet is read back below under the file's base name, so the export names its sheet after
    // the file.
    const QString path = dir.filePath(QStringLiteral("供应商资料_3月.xlsx"));
    FileDialogRecorder files;
    files.answer(path);
    Opener opener;
    // Opening a file URL now reaches the Opener instead of the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    auto *search = m_screen->findChild<QLineEdit *>(QStringLiteral("qkedit"));
    search->setText(QStringLiteral("材料行")); // the export holds the rows listed
    press(Qt::Key_F6);

    // Asked where to save: the documents folder, the title and the moment.
    QCOMPARE(files.requests().size(), 1);
    QCOMPARE(files.requests().first().kind, FileDialogKind::Save);
    // The dialog starts at the suggested export path for the screen's caption.
    QCOMPARE(files.requests().first().directory, sheets::suggestedExportPath(QStringLiteral("供应商资料")));
    QVERIFY(files.requests().first().filter.contains(QStringLiteral("*.xlsx")));
    QCOMPARE(opener.opened, QStringList{path});
    const sheets::Sheet sheet = sheets::readSheet(path, QStringLiteral("供应商资料_3月"));
    // Four rows: the title, the header and the two rows the search lists; H3 is left out.
    QCOMPARE(sheet.rows.size(), 4);
    QCOMPARE(sheet.rows[0].cell(2).toString(), QStringLiteral("供应商资料"));
    QCOMPARE(sheet.rows[1].cell(0).toString(), QStringLiteral("编号"));
    QCOMPARE(sheet.rows[1].cell(9).toString(), QStringLiteral("备注"));
    // The first data row is the sheet's third row, numbered from 1.
    QCOMPARE(sheet.rows[2].number, 3);
    QCOMPARE(sheet.rows[2].cell(1).toString(), QStringLiteral("甲材料行"));
    QCOMPARE(sheet.rows[2].cell(2).toString(), QStringLiteral("13800"));
    QCOMPARE(sheet.rows[3].cell(0).toString(), QStringLiteral("G2"));
    QVERIFY(m_messages->messages().isEmpty());

    // Cancelled: nothing written, nothing said.
    QVERIFY(QFile::remove(path));
    // No answer is queued for this request, so the dialog counts as cancelled.
    press(Qt::Key_F6);
    // The handler holds a pointer to the stack Opener, so it is removed before the function ends.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(files.requests().size(), 2);
    QVERIFY(QDir(dir.path()).isEmpty());
    QCOMPARE(opener.opened.size(), 1);
    QVERIFY(m_messages->messages().isEmpty());
}

void TestJcMd::importAddsNewCodesOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("客户.xlsx"));
    // The header row is the import's own column list for customers.
    const QStringList columns = sheets::importColumns(sheets::ImportKind::Customers);
    QVariantList header;
    for (const QString &c : columns)
        header << c;
    // Rows as long as the header, with the cells not set left null.
    QVariantList first(columns.size()), second(columns.size());
    first[0] = QStringLiteral("K01");
    first[1] = QStringLiteral("甲公司");
    second[0] = QStringLiteral("K02");
    second[1] = QStringLiteral("乙公司");
    sheets::writeWorkbook(path, QStringLiteral("客户"), {header, first, second});
    // K01 already exists under another name, so the import is expected to keep it and add only
    // K02.
    records::insert("cust", {{"编号", "K01"}, {"名称", "原有"}});

    open("KhzlForm");
    FileDialogRecorder files;
    files.answer(path);
    // One answer for each of the two imports; the third click finds none.
    files.answer(path);
    auto *button = m_screen->findChild<QPushButton *>(QStringLiteral("BitBtn7"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_messages->messages().last().caption, QStringLiteral("操作提示"));
    QVERIFY(m_messages->lastText().startsWith(QStringLiteral("导入操作成功！")));
    QCOMPARE(columnValues("cust", "名称"), QStringList({"原有", "乙公司"}));
    QCOMPARE(grid()->model()->rowCount(), 2); // the list shows the table as it now is

    // Importing the same file again adds nothing, since both codes exist.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(m_messages->lastText().startsWith(QStringLiteral("导入操作成功！")));
    QCOMPARE(columnValues("cust", "名称").size(), 2);

    // A cancelled dialog imports nothing and says nothing.
    m_messages->clear();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(m_messages->messages().isEmpty());
    // All three clicks asked for a file.
    QCOMPARE(files.requests().size(), 3);
}

void TestJcMd::failedImportAddsNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("供应商.xlsx"));
    QVariantList header;
    for (const QString &c : sheets::importColumns(sheets::ImportKind::Suppliers))
        header << c;
    QVariantList row(header.size());
    row[0] = QStringLiteral("G9");
    sheets::writeWorkbook(path, QStringLiteral("Sheet1"), {header, row}); // not named after the file

    open("GyszlForm");
    FileDialogRecorder files;
    files.answer(path);
    // The file holds the supplier header and one row, G9.
    QTest::mouseClick(m_screen->findChild<QPushButton *>(QStringLiteral("BitBtn7")), Qt::LeftButton);
    QCOMPARE(m_messages->messages().size(), 1);
    QCOMPARE(m_messages->messages().last().kind, MessageKind::Error);
    QCOMPARE(m_messages->messages().last().caption, QStringLiteral("错误提示"));
    // The error text starts with kImportFailed.
    QVERIFY(m_messages->lastText().startsWith(sheets::kImportFailed));
    // Nothing from the failed file reached the table.
    QVERIFY(columnValues("gys", "编号").isEmpty());
}

QTEST_MAIN(TestJcMd)
#include "tst_jcmd.moc"
