// The message service's own boxes: a question's default answer is the one
// Enter gives, 是 unless the question says 否.
#include "kit/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace mz;

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void enterGivesTheDefaultAnswer_data();
    void enterGivesTheDefaultAnswer();
};

void TestMessages::enterGivesTheDefaultAnswer_data()
{
    QTest::addColumn<bool>("noByDefault");
    QTest::newRow("是 by default") << false;
    QTest::newRow("否 by default") << true;
}

void TestMessages::enterGivesTheDefaultAnswer()
{
    QFETCH(bool, noByDefault);
    // After installing nullptr the questions below are expected to show a real QMessageBox, which
    // the poll answers.
    msg::install(nullptr);
    QString shownDefault;
    QString caption;
    QTimer poll;
    // The question blocks in its own modal loop, so checks run from this timer every 10 ms until a
    // visible message box is the active modal widget.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        caption = box->windowTitle();
        shownDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key_Return);
        // If Return left the box open, rejecting it lets the question return instead of hanging
        // the test.
        if (box->isVisible())
            box->reject();
    });
    poll.start(10);
    const QString text = QStringLiteral("是否在这个文件中建立一个新的空数据库？");
    const bool yes = noByDefault ? msg::askNoByDefault(text, nullptr, msg::kPromptCaption)
                                 : msg::ask(text, nullptr, msg::kPromptCaption);
    QCOMPARE(caption, QStringLiteral("提示信息"));
    QCOMPARE(shownDefault, noByDefault ? QStringLiteral("否(&N)") : QStringLiteral("是(&Y)"));
    QCOMPARE(yes, !noByDefault);
}

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
