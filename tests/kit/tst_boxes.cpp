/*
 * Tests the kit's number box and its length-limited unit box on a small dialog with two tabs. Each
 * test gets a fresh dialog and a fresh MessageRecorder in init. cleanup destroys the dialog before
 * the recorder, so each test sees only the messages its own boxes raise. The number tests make the
 * price field a number box under a rule, type into it or set its text, and then check four things:
 * what numberbox::read returns, the value it reads, the single error message and that the text
 * stays as typed. The last test checks the ten-character limit of the unit box and the note shown
 * beside it when it is full.
 */
#include "kit/form.h"
#include "kit/keys.h"
#include "kit/lengthnote.h"
#include "kit/messages.h"
#include "kit/numberbox.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <optional>

using namespace mz;

// Registers NumberRule with the meta-type system so it can serve as a QTest data column in
// numberBoxReadsByItsRule_data.
Q_DECLARE_METATYPE(mz::fmt::NumberRule)

// A form with a number box on its second tab and a unit box limited to the
// width of its column.
class Tboxform : public QDialog {
    Q_OBJECT

public:
    Tboxform()
    {
        auto *column = new QVBoxLayout(this);
        tabs = form::add(column, "tabs", new QTabWidget);
        auto *first = new QWidget;
        auto *second = new QWidget;
        tabs->addTab(first, "甲");
        tabs->addTab(second, "乙");
        auto *firstGrid = new QGridLayout(first);
        // fullBoxSaysSo expects this box to take at most ten characters and to name its note after
        // the object name given here.
        unit = form::limitTo(form::labelled(firstGrid, 0, 0, "单位", "单位："), "goods", "单位");
        unit->setFixedWidth(120);
        // Lets an empty column to the right of the box take the spare width, which leaves room
        // inside the dialog for the length note.
        firstGrid->setColumnStretch(2, 1);
        auto *secondGrid = new QGridLayout(second);
        // The price box sits on the second tab so refusedNumberIsShownInItsBox can check that a
        // refused read brings that tab forward.
        price = form::labelled(secondGrid, 0, 0, "jg", "进价：");
        resize(480, 200);
    }

    QTabWidget *tabs;
    QLineEdit *unit;
    QLineEdit *price;
};

class TestBoxes : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Tboxform> screen;
    std::unique_ptr<MessageRecorder> messages;

private slots:
    // Waits until the window is active so that the key clicks and focus checks reach a shown,
    // focused window.
    void init()
    {
        messages = std::make_unique<MessageRecorder>();
        screen = std::make_unique<Tboxform>();
        screen->show();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    }
    void cleanup()
    {
        screen.reset();
        messages.reset();
    }

    void numberBoxReadsByItsRule_data();
    void numberBoxReadsByItsRule();
    void refusedNumberIsShownInItsBox();
    void fullBoxSaysSo();
};

void TestBoxes::numberBoxReadsByItsRule_data()
{
    using Rule = fmt::NumberRule;
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: read
    QTest::addColumn<double>("value");
    // A group separator is accepted, so "1,234.5" reads as 1234.5, while "12,5" on the next row is
    // refused rather than taken as a decimal comma.
    QTest::newRow("price") << Rule::notNegative() << "1,234.5" << "" << 1234.5;
    QTest::newRow("comma as decimal point") << Rule::notNegative() << "12,5"
                                            << "“进价”必须是数字，“12,5”不是有效的数字。" << 0.0;
    QTest::newRow("negative") << Rule::notNegative() << "-3" << "“进价”不能是负数。" << 0.0;
    QTest::newRow("rate") << Rule::percent() << "101" << "“进价”必须在0到100之间。" << 0.0;
    // Even the unrestricted rule refuses this value, which is exactly one trillion, the lowest
    // value the expected message refuses.
    QTest::newRow("huge") << Rule::any() << "1000000000000" << "“进价”的数值太大了，不能达到一万亿。" << 0.0;
}

void TestBoxes::numberBoxReadsByItsRule()
{
    QFETCH(fmt::NumberRule, rule);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(double, value);
    // The label passed here ends in a colon, yet the expected messages name the field without it.
    numberbox::make(screen->price, "进价：", rule);
    QVERIFY(numberbox::isNumberBox(screen->price));
    QVERIFY(!numberbox::isNumberBox(screen->unit));
    // Shows the second tab first so that the price box can take the focus before the keys are
    // typed.
    screen->tabs->setCurrentIndex(1);
    screen->price->setFocus();
    QTest::keyClicks(screen->price, typed);
    std::optional<double> read;
    // read returns true exactly for the rows that expect no message.
    QCOMPARE(numberbox::read(screen->price, &read), message.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(messages->messages().isEmpty());
        QCOMPARE(read.value(), value);
        QCOMPARE(screen->price->text(), typed); // never changed
        return;
    }
    // A refused number raises exactly one message, of kind Error, and leaves the typed text in the
    // box.
    QCOMPARE(messages->messages().size(), 1);
    QCOMPARE(messages->messages().last().kind, MessageKind::Error);
    QCOMPARE(messages->lastText(), message);
    QCOMPARE(screen->price->text(), typed);
}

// The refused box is brought into sight (its tab), focused and selected,
// so the next thing typed replaces the wrong number.
void TestBoxes::refusedNumberIsShownInItsBox()
{
    numberbox::make(screen->price, "进价：", fmt::NumberRule::notNegative());
    screen->price->setText("-1");
    // Puts the first tab in front so the next check can see read switching to the price box's tab.
    screen->tabs->setCurrentIndex(0);
    double value = 0;
    QVERIFY(!numberbox::read(screen->price, &value));
    QCOMPARE(screen->tabs->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), screen->price);
    QCOMPARE(screen->price->selectedText(), "-1");

    // A box that may not stay empty says so.
    screen->price->clear();
    QVERIFY(!numberbox::read(screen->price, &value));
    QCOMPARE(messages->lastText(), "请输入进价!");
    // Full-width digits and a full-width point are read like their ASCII forms, giving 8.5.
    screen->price->setText("８.５");
    QVERIFY(numberbox::read(screen->price, &value));
    QCOMPARE(value, 8.5);
}

// A unit box takes ten characters; when it is full a note beside it says
// so, and goes when the box has room again or loses the focus.
void TestBoxes::fullBoxSaysSo()
{
    QLineEdit *unit = screen->unit;
    QCOMPARE(unit->maxLength(), 10);
    unit->setFocus();
    QTest::keyClicks(unit, "123456789");
    QLabel *note = lengthNote(unit);
    // Before the box is full, lengthNote may return no note at all, or a hidden one.
    QVERIFY(!note || !note->isVisible());
    // The box is already at nine characters, so "0" fills it and "A" is dropped.
    QTest::keyClicks(unit, "0A");
    QCOMPARE(unit->text(), "1234567890");
    note = lengthNote(unit);
    QVERIFY(note);
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), "最多 10 个字");
    QCOMPARE(note->objectName(), "单位Note");
    // Beside the box, where the form has room.
    const QRect box(unit->mapTo(screen.get(), QPoint(0, 0)), unit->size());
    QVERIFY(note->geometry().left() > box.right());
    QVERIFY(!note->geometry().intersects(box));
    QVERIFY(screen->rect().contains(note->geometry()));

    // Backspace leaves nine characters, so the box has room again and the note hides.
    QTest::keyClick(unit, Qt::Key_Backspace);
    QVERIFY(!note->isVisible());
    QTest::keyClicks(unit, "0");
    QVERIFY(note->isVisible());
    // Switching tabs hides the unit box and moves the focus away from it, which hides the note
    // too.
    screen->tabs->setCurrentIndex(1);
    QVERIFY(!note->isVisible());
}

QTEST_MAIN(TestBoxes)
#include "tst_boxes.moc"
