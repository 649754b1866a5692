/*
 * Tests DateBox, a line edit with a calendar picker, on a dialog holding two of them. init fixes
 * the Clock at a set time so that rows falling back to today land on a known day, and cleanup
 * resets the Clock after the dialog is gone. The tests open the calendar with Alt+Down, with F4 or
 * with its tool button. They move with keys or emit clicked, then check the text written back, the
 * datePicked signal, the focus going back to the box and the dialog staying open. typing checks
 * which characters the box lets through and whether isEmptyOrDate accepts the result.
 */
#include "data/clock.h"
#include "kit/datebox.h"
#include "kit/form.h"

#include <QCalendarWidget>
#include <QSignalSpy>
#include <QDialog>
#include <QTest>
#include <QToolButton>

using namespace mz;

class Tdateform : public QDialog {
    Q_OBJECT

public:
    Tdateform()
    {
        auto *row = new QHBoxLayout(this);
        fd = form::labelled(row, "Fd", "从：", new DateBox);
        fd->pickerAction()->setObjectName("sfd");
        td = form::labelled(row, "Td", "到：", new DateBox);
    }
    DateBox *fd, *td;
};

class TestDateBox : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Tdateform> screen;

private slots:
    void init()
    {
        // The "today" row presses Down, a week forward, so it expects the day seven days after the
        // day set here.
        Clock::set(QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
        screen = std::make_unique<Tdateform>();
        screen->show();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        screen->fd->setFocus();
    }
    void cleanup()
    {
        screen.reset();
        Clock::reset();
    }

    // The calendar opens at the box's date, or at the picker's date when
    // the box holds none; the day chosen with the keys is written back.
    void pickWithKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("pickerDate");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("result");
        QTest::newRow("from the box") << "2026-03-10" << QDate() << int(Qt::Key_Right) << "2026-03-11";
        // Shows that a one-digit month is parsed and that the text written back is padded to two
        // digits; Right from the last day of February gives the first of March.
        QTest::newRow("one-digit month") << "2026-2-28" << QDate() << int(Qt::Key_Right) << "2026-03-01";
        // With an empty box the calendar starts at the picker date, and Left picks the day before
        // it.
        QTest::newRow("picker date") << "" << QDate(2026, 2, 13) << int(Qt::Key_Left) << "2026-02-12";
        QTest::newRow("today") << "" << QDate() << int(Qt::Key_Down) << "2026-03-22";
        // Text that is not a date falls back to today, and Up moves one week back from it.
        QTest::newRow("not a date") << "2026-13" << QDate() << int(Qt::Key_Up) << "2026-03-08";
    }
    void pickWithKeys()
    {
        QFETCH(QString, text);
        QFETCH(QDate, pickerDate);
        QFETCH(int, key);
        QFETCH(QString, result);
        DateBox *box = screen->fd;
        box->setText(text);
        // An invalid QDate, as in most rows, means there is no picker date, so an empty box falls
        // back to today.
        box->setPickerDate(pickerDate);
        QSignalSpy picked(box, &DateBox::datePicked);
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        QCalendarWidget *calendar = box->calendar();
        QVERIFY(calendar && calendar->isVisible());
        // Opening the calendar moves the focus into it, so the navigation keys are sent to
        // whatever widget now has the focus.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && calendar->isAncestorOf(focus));
        QTest::keyClick(focus, Qt::Key(key));
        // Return takes the highlighted day, closes the calendar and emits datePicked once.
        QTest::keyClick(focus, Qt::Key_Return);
        QVERIFY(!calendar->isVisible());
        QCOMPARE(box->text(), result);
        QCOMPARE(picked.size(), 1);
        QCOMPARE(QApplication::focusWidget(), box);
        QVERIFY(screen->isVisible()); // Enter in the calendar closes only the calendar
    }

    void escapeKeepsTheText()
    {
        DateBox *box = screen->fd;
        box->setText("2026-03-01");
        QTest::keyClick(box, Qt::Key_F4);
        QVERIFY(box->calendar()->isVisible());
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus, Qt::Key_Right);
        // Escape closes the calendar and drops the day moved to with Right.
        QTest::keyClick(focus, Qt::Key_Escape);
        QVERIFY(!box->calendar()->isVisible());
        QCOMPARE(box->text(), "2026-03-01");
        QVERIFY(screen->isVisible());
    }

    void clickingTheButtonAndADay()
    {
        DateBox *box = screen->td;
        box->setText("2026-03-10");
        auto *button = box->findChild<QToolButton *>();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCalendarWidget *calendar = box->calendar();
        QVERIFY(calendar && calendar->isVisible());
        emit calendar->clicked(QDate(2026, 3, 20)); // what a click on the 20th signals
        QCOMPARE(box->text(), "2026-03-20");
        QCOMPARE(box->date(), QDate(2026, 3, 20));
    }

    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("full date") << "2026-03-05" << "2026-03-05" << true;
        QTest::newRow("short form") << "2026/3/5" << "2026/3/5" << true;
        // The letter is not let in, so the text is "2026", and that is not yet a date.
        QTest::newRow("letters refused") << "20a26" << "2026" << false;
        // The box lets through a date that does not exist, but isEmptyOrDate rejects it.
        QTest::newRow("no such day") << "2026-02-30" << "2026-02-30" << false;
        // The eleventh character is dropped, which caps the text at ten characters, and the date
        // left is valid.
        QTest::newRow("too long") << "2026-03-050" << "2026-03-05" << true;
        // An empty box counts as acceptable.
        QTest::newRow("empty") << "" << "" << true;
    }
    void typing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(bool, acceptable);
        DateBox *box = screen->fd;
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), text);
        QCOMPARE(box->isEmptyOrDate(), acceptable);
    }
};

QTEST_MAIN(TestDateBox)
#include "tst_datebox.moc"
