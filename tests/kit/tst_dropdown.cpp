/*
 * Tests DropDown, a list filled from a query that serves as the F7 picker for a warehouse line
 * edit. Each test gets a fresh TestDatabase holding three warehouse rows. It then builds a dialog
 * whose DropDown reads whouse keyed by 仓库名称, is bound to F7 on the dialog and hands each pick to
 * the line edit through its picked signal. The tests cover picking with keys, Escape, opening when
 * focus arrives by Enter, re-reading on each drop-down, a list with an extra shown column and a
 * key field the result lacks. cleanup closes the dialog before it drops the database.
 */
#include "data/database.h"
#include "data/sql.h"
#include "kit/dropdown.h"
#include "kit/form.h"
#include "support/testdb.h"

#include "data/error.h"

#include <QAbstractItemView>
#include <QTableView>
#include <QDialog>
#include <QTest>

using namespace mz;

namespace {

void addWarehouse(const QString &code, const QString &name)
{
    // Binds the code and the name as named parameters, so the text needs no quoting.
    Sql("insert into whouse (仓库编号, 仓库名称) values (:bh, :mc)").bind("bh", code).bind("mc", name).exec();
}

} // namespace

// The warehouse box of an entry screen: free text, with its list on F7.
class Tdropform : public QDialog {
    Q_OBJECT

public:
    Tdropform()
    {
        auto *row = new QHBoxLayout(this);
        ck = form::labelled(row, "ck", "仓库：");
        sck = form::add(row, "sck", new DropDown);
        // The key field is the warehouse name, so a pick hands on the name and currentKey returns
        // it.
        sck->open("仓库名称", [](Sql &sql) { sql.add("select * from whouse order by 仓库编号"); });
        // The key is bound on the dialog, so F7 pressed in any of its boxes opens the list.
        sck->bindKey(this, Qt::Key_F7);
        connect(sck, &DropDown::picked, ck, &QLineEdit::setText);
        other = form::labelled(row, "gys", "供应商：");
    }
    QLineEdit *ck, *other;
    DropDown *sck;
};

class TestDropDown : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> db;
    std::unique_ptr<Tdropform> screen;

private slots:
    void init()
    {
        db = std::make_unique<test::TestDatabase>();
        addWarehouse("01", "一号仓");
        addWarehouse("02", "二号仓");
        addWarehouse("03", "材料库");
        screen = std::make_unique<Tdropform>();
        screen->show();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        // The focus starts in an unrelated box, so every F7 in these tests is pressed outside the
        // drop-down.
        screen->other->setFocus();
    }
    void cleanup()
    {
        screen.reset();
        db.reset();
    }

    void keyOpensAndEnterPicks_data()
    {
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("picked");
        QTest::newRow("first, as it opens") << 0 << "一号仓";
        QTest::newRow("third") << 2 << "材料库";
        // Five Downs over three rows stop at the last row.
        QTest::newRow("past the end") << 5 << "材料库";
    }
    void keyOpensAndEnterPicks()
    {
        QFETCH(int, downs);
        QFETCH(QString, picked);
        QTest::keyClick(screen->other, Qt::Key_F7);
        QAbstractItemView *list = screen->sck->view();
        QVERIFY(list->isVisible());
        QCOMPARE(screen->sck->count(), 3);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!list->isVisible());
        QCOMPARE(screen->ck->text(), picked);
        // currentKey matches the text handed to the line edit because the key field is the name.
        QCOMPARE(screen->sck->currentKey(), picked);
        QVERIFY(screen->isVisible());
    }

    void escapeChangesNothing()
    {
        screen->ck->setText("自填仓库");
        QTest::keyClick(screen->other, Qt::Key_F7);
        QAbstractItemView *list = screen->sck->view();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(!list->isVisible());
        // Escape leaves the hand-typed text untouched even though Down had moved the current row.
        QCOMPARE(screen->ck->text(), "自填仓库");
        QVERIFY(screen->isVisible());
    }

    // Enter in the box before it moves on to the list, which opens at once.
    void dropsDownWhenEnterArrives()
    {
        // With this on, the list opens when the drop-down gets the focus; Enter in the warehouse
        // box is what moves the focus there.
        screen->sck->setDropDownOnFocus(true);
        screen->ck->setFocus();
        QTest::keyClick(screen->ck, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), screen->sck);
        // QTRY_VERIFY waits, because the list opens a little after the focus arrives, not at once.
        QTRY_VERIFY(screen->sck->view()->isVisible());
        QTest::keyClick(screen->sck->view(), Qt::Key_Down);
        QTest::keyClick(screen->sck->view(), Qt::Key_Return);
        QCOMPARE(screen->ck->text(), "二号仓");
        QCoreApplication::processEvents(); // anything the focus coming back queued
        QVERIFY(!screen->sck->view()->isVisible());
    }

    void refreshOnDropDown_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<int>("count");
        // Without a refresh the list keeps the three rows read when it was opened; with one it
        // reads again and sees the fourth row added.
        QTest::newRow("kept") << false << 3;
        QTest::newRow("re-read") << true << 4;
    }
    void refreshOnDropDown()
    {
        QFETCH(bool, refresh);
        QFETCH(int, count);
        screen->sck->setRefreshOnDropDown(refresh);
        addWarehouse("04", "成品库");
        QTest::keyClick(screen->other, Qt::Key_F7);
        QCOMPARE(screen->sck->count(), count);
        QTest::keyClick(screen->sck->view(), Qt::Key_Escape);
    }

    // A list with a second column: the key is what is handed over.
    void moreColumns()
    {
        Sql("insert into usertable (工号, 姓名) values ('001', '张三')").exec();
        Sql("insert into usertable (工号, 姓名) values ('002', '李四')").exec();
        DropDown sid;
        // Adds 姓名 as a shown column next to the key 工号; itemText still returns the key.
        sid.setListFields({"姓名"});
        sid.open("工号", [](Sql &sql) { sql.add("select * from usertable order by 工号"); });
        QCOMPARE(sid.itemText(1), "002");
        sid.setCurrentIndex(1);
        QCOMPARE(sid.currentKey(), "002");
        auto *table = qobject_cast<QTableView *>(sid.view());
        QVERIFY(table);
        int shown = 0;
        // Counts the visible columns of the table view; only the key and the listed field show,
        // and every other column of the select is hidden.
        for (int c = 0; c < sid.listModel()->columnCount(); ++c)
            shown += table->isColumnHidden(c) ? 0 : 1;
        QCOMPARE(shown, 2);
    }

    void unknownKeyFieldIsAnError()
    {
        DropDown list;
        // A key field missing from the result throws DbError, and the list stays empty.
        QVERIFY_THROWS_EXCEPTION(DbError, list.open("没有", [](Sql &sql) { sql.add("select * from whouse"); }));
        QCOMPARE(list.count(), 0);
    }
};

QTEST_MAIN(TestDropDown)
#include "tst_dropdown.moc"
