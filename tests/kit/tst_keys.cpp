/*
 * Tests the screen-key kit on Tkeyform, a dialog built like the program's screens: two labelled
 * line edits, a check box, a multi-line note, a four-column table with one hidden column, a row of
 * command buttons from form::buttonRow and a plain default button. init() gives each test a fresh
 * form through open(). open() waits until the window is active so QTest key clicks land on its
 * focus widget, and cleanup() destroys the form. Tests press keys or click, then read the counters
 * the commands bump, the focus widget, the model and the dialog's result.
 */
#include "kit/form.h"
#include "kit/keys.h"
#include "kit/messages.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace mz;

// A screen as the program builds them: boxes, a table, a row of commands.
class Tkeyform : public QDialog {
    Q_OBJECT

public:
    Tkeyform()
    {
        auto *column = new QVBoxLayout(this);
        auto *boxes = new QHBoxLayout;
        column->addLayout(boxes);
        a = form::labelled(boxes, "abox", "甲：");
        b = form::labelled(boxes, "bbox", "乙：");
        check = form::add(boxes, "check", new QCheckBox("丙"));
        notes = form::add(boxes, "notes", new QPlainTextEdit);

        // Two rows and four columns give the table test a last cell, (1, 3), beyond which Enter
        // has nowhere to go.
        model.setRowCount(2);
        model.setColumnCount(4);
        table = form::add(column, "grid", new QTableView);
        table->setModel(&model);
        // Column 1 is hidden so the table test can check that Enter steps over it.
        table->setColumnHidden(1, true);

        // Each entry gives object name, caption, key and action; withKey builds "删除 F4" from
        // caption and key. The trailing false leaves gdbtn hidden, which buttonsShowTheirCaptions
        // checks, while commandKeys shows F2 still runs its action.
        column->addLayout(form::buttonRow(this, {
            {"delbtn", withKey("删除", Qt::Key_F4), Qt::Key_F4, [this] { ++deleted; }},
            {"gdbtn", "挂单 F2", Qt::Key_F2, [this] { ++held; }, false},
            {"homebtn", "首条 Home", Qt::Key_Home, [this] { ++homes; }},
            {"exitbtn", "退出 Esc", Qt::Key_Escape, [this] { reject(); }},
        }, Qt::AlignRight));
        // A button that Qt would make the default: Enter must not press it.
        okbtn = new QPushButton("确定", this);
        okbtn->setDefault(true);
        column->addWidget(okbtn);
        connect(okbtn, &QPushButton::clicked, this, [this] { ++oks; accept(); });
    }

    QLineEdit *a, *b;
    QCheckBox *check;
    QPlainTextEdit *notes;
    QTableView *table;
    QPushButton *okbtn;
    QStandardItemModel model;
    // Each counter counts the runs of one command (delete, hold, Home, OK), so tests can compare
    // them with the keys they sent.
    int deleted = 0, held = 0, homes = 0, oks = 0;
};

class TestKeys : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Tkeyform> screen;

    void open()
    {
        screen = std::make_unique<Tkeyform>();
        screen->show();
        // Key clicks go to the active window's focus widget, so no test may start before
        // activation; a failed wait is recorded while the caller carries on.
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    }

private slots:
    void init() { open(); }
    void cleanup() { screen.reset(); }

    void keyText_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("F4") << QKeySequence(Qt::Key_F4) << "F4";
        QTest::newRow("PgDn") << QKeySequence(Qt::Key_PageDown) << "PgDn";
        QTest::newRow("PgUp") << QKeySequence(Qt::Key_PageUp) << "PgUp";
        QTest::newRow("Esc") << QKeySequence(Qt::Key_Escape) << "Esc";
        QTest::newRow("Enter") << QKeySequence(Qt::Key_Return) << "Enter";
        QTest::newRow("Home") << QKeySequence(Qt::Key_Home) << "Home";
    }
    void keyText()
    {
        QFETCH(QKeySequence, key);
        QFETCH(QString, text);
        QCOMPARE(mz::keyText(key), text);
        // withKey joins the caption and the key text with one space, e.g. "删除" and F4 give "删除
        // F4".
        QCOMPARE(withKey("删除", key), "删除 " + text);
    }

    void buttonsShowTheirCaptions()
    {
        auto *del = screen->findChild<QPushButton *>("delbtn");
        QVERIFY(del);
        QCOMPARE(del->text(), "删除 F4");
        // The row's buttons come without autoDefault; a mouse click still runs the command,
        // raising deleted from 0 to 1.
        QVERIFY(!del->autoDefault());
        QVERIFY(!screen->findChild<QPushButton *>("gdbtn")->isVisible());
        // The command bound to the button carries the same caption as the button.
        QCOMPARE(commandOf(del)->text(), "删除 F4");
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(screen->deleted, 1);
    }

    // The keys work from any box, with the button shown or hidden, and a
    // disabled command ignores its key.
    void commandKeys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("disable");
        QTest::newRow("box") << "abox" << false;
        QTest::newRow("table") << "grid" << false;
        QTest::newRow("disabled") << "abox" << true;
    }
    void commandKeys()
    {
        QFETCH(QString, focus);
        QFETCH(bool, disable);
        auto *del = screen->findChild<QPushButton *>("delbtn");
        // Disabling the command disables its button too, as the next check shows; held still
        // reaches 1 in the disabled row because only the delete command was switched off.
        commandOf(del)->setEnabled(!disable);
        QCOMPARE(del->isEnabled(), !disable);
        QWidget *target = screen->findChild<QWidget *>(focus);
        target->setFocus();
        // F2 belongs to the hidden gdbtn, so this shows a command key works without its button
        // being visible.
        QTest::keyClick(target, Qt::Key_F4);
        QTest::keyClick(target, Qt::Key_F2);
        QCOMPARE(screen->deleted, disable ? 0 : 1);
        QCOMPARE(screen->held, 1);
    }

    // Key preview: Home would move the cursor of a line edit, but the
    // screen's command comes first.
    void commandBeatsTheBox()
    {
        screen->a->setText("abc");
        screen->a->setFocus();
        QTest::keyClick(screen->a, Qt::Key_Home);
        QCOMPARE(screen->homes, 1);
        // setText leaves the cursor at the end, 3 for "abc"; had Home reached the box it would be
        // 0.
        QCOMPARE(screen->a->cursorPosition(), 3);
    }

    void escapeRunsItsCommand()
    {
        // No setFocus first: Escape sent to a box of the active screen runs the exit command,
        // whose reject() sets the result checked below.
        QTest::keyClick(screen->a, Qt::Key_Escape);
        QVERIFY(!screen->isVisible());
        QCOMPARE(screen->result(), int(QDialog::Rejected));
    }

    void enterMovesToTheNextBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void enterMovesToTheNextBox()
    {
        QFETCH(int, key);
        screen->a->setFocus();
        QTest::keyClicks(screen->a, "12");
        // Return and keypad Enter send different key codes, so both rows walk a → b → check →
        // notes.
        QTest::keyClick(screen->a, Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), screen->b);
        QTest::keyClick(screen->b, Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), screen->check);
        QTest::keyClick(screen->check, Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), screen->notes);
        // Nothing pressed the would-be default button; the screen is open.
        QVERIFY(screen->isVisible());
        QCOMPARE(screen->oks, 0);
        // The default flag set when the form was built is cleared by now, so Enter has no default
        // button to press.
        QVERIFY(!screen->okbtn->isDefault());
        // Enter moved focus without changing the text typed.
        QCOMPARE(screen->a->text(), "12");
    }

    // The last box of a form sends Enter back to its first box, not on to
    // the buttons after it.
    void enterFromTheLastBoxGoesToTheFirst()
    {
        // Without this call Enter on b would go on to check, as enterMovesToTheNextBox shows;
        // after it, b's Enter goes to a.
        enterMovesTo(screen->b, screen->a);
        screen->a->setText("12");
        screen->b->setFocus();
        QTest::keyClick(screen->b, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), screen->a);
        QCOMPARE(screen->a->selectedText(), "12"); // typing replaces it
        // From a, Enter still goes to the next box, b; the call changed only b's target.
        QTest::keyClick(screen->a, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), screen->b);
        QCOMPARE(screen->deleted + screen->oks, 0);
    }

    void enterInATextOfSeveralLinesIsANewLine()
    {
        screen->notes->setFocus();
        QTest::keyClicks(screen->notes, "a");
        QTest::keyClick(screen->notes, Qt::Key_Return);
        QTest::keyClicks(screen->notes, "b");
        // Inside the multi-line note Enter inserts a line break and keeps focus there, unlike the
        // single-line boxes.
        QCOMPARE(screen->notes->toPlainText(), "a\nb");
        QCOMPARE(QApplication::focusWidget(), screen->notes);
    }

    void enterOnAButtonPressesIt()
    {
        auto *del = screen->findChild<QPushButton *>("delbtn");
        del->setFocus();
        // On a focused button Enter presses that button rather than moving focus, and the dialog
        // stays open.
        QTest::keyClick(del, Qt::Key_Return);
        QCOMPARE(screen->deleted, 1);
        QVERIFY(screen->isVisible());
    }

    void keptEnterIsTheBoxs()
    {
        // After keepEnter, Return stays with the line edit: returnPressed fires once and focus
        // does not move.
        keepEnter(screen->a);
        int pressed = 0;
        // pressed lives on this stack frame; the connection ends when cleanup() destroys
        // screen->a, so no later Return can reach the lambda.
        connect(screen->a, &QLineEdit::returnPressed, this, [&pressed] { ++pressed; });
        screen->a->setFocus();
        QTest::keyClick(screen->a, Qt::Key_Return);
        QCOMPARE(pressed, 1);
        QCOMPARE(QApplication::focusWidget(), screen->a);
        QVERIFY(screen->isVisible()); // the dialog still ignores it
        QCOMPARE(screen->oks, 0);
    }

    // Column 1 is hidden: Enter goes 0 -> 2 -> 3 -> next row's 0.
    void enterInATableMovesToTheNextColumn()
    {
        QTableView *table = screen->table;
        table->setFocus();
        table->setCurrentIndex(screen->model.index(0, 0));
        // Worked path over two rows with column 1 hidden: (0,0) → (0,2) → (0,3) → (1,0) → (1,2) →
        // (1,3), and one more Enter on the last cell leaves it at (1,3).
        const QList<QPair<int, int>> path{{0, 2}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {1, 3}};
        for (const auto &[row, column] : path) {
            QTest::keyClick(table, Qt::Key_Return);
            QCOMPARE(table->currentIndex().row(), row);
            QCOMPARE(table->currentIndex().column(), column);
        }
        QCOMPARE(QApplication::focusWidget(), table);
    }

    void enterCommitsAnOpenEditor()
    {
        QTableView *table = screen->table;
        table->setFocus();
        table->setCurrentIndex(screen->model.index(0, 0));
        // edit() opens the cell's editor and gives it focus, so the focus widget is the editor's
        // line edit.
        table->edit(table->currentIndex());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, "7.5");
        QTest::keyClick(editor, Qt::Key_Return);
        // Return commits the editor's text to the model, then moves past hidden column 1 to column
        // 2.
        QCOMPARE(screen->model.index(0, 0).data().toString(), "7.5");
        QCOMPARE(table->currentIndex().column(), 2);
        QVERIFY(screen->isVisible());
    }

    void labelledBoxes()
    {
        // form::labelled names the label after the box plus "Label" and makes the box its buddy.
        auto *label = screen->findChild<QLabel *>("aboxLabel");
        QVERIFY(label);
        QCOMPARE(label->text(), "甲：");
        QCOMPARE(label->buddy(), screen->a);
        QLineEdit *code = form::limitTo(new QLineEdit(screen.get()), "pur", "编号");
        // For the pair passed to limitTo the test expects a maxLength of 50.
        QCOMPARE(code->maxLength(), 50);
    }

    void fileDialogsAreScripted()
    {
        // Queued answers go, in order, to the file dialogs the code opens; only one is queued, so
        // the second request gets none.
        FileDialogRecorder dialogs;
        dialogs.answer("/tmp/a.xlsx");
        QCOMPARE(files::open(screen.get(), "导入", "/tmp", "Excel 文件 (*.xlsx)"), "/tmp/a.xlsx");
        QCOMPARE(files::folder(screen.get(), "备份到"), QString()); // script ran out: cancel
        // Each request is kept with its kind, caption and filter, in the order asked, answered or
        // not.
        QCOMPARE(dialogs.requests().size(), 2);
        QCOMPARE(dialogs.requests()[0].kind, FileDialogKind::Open);
        QCOMPARE(dialogs.requests()[0].filter, "Excel 文件 (*.xlsx)");
        QCOMPARE(dialogs.requests()[1].kind, FileDialogKind::Folder);
        QCOMPARE(dialogs.requests()[1].caption, "备份到");
    }
};

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
