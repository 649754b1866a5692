/*
 * Checks what applyLook and installChineseTranslations do to the running application: initTestCase
 * applies both once before the tests, and each test then builds throwaway widgets on the stack,
 * showing them where geometry matters, and measures them or reads Qt's own texts.
 */
#include "kit/form.h"
#include "kit/language.h"
#include "kit/look.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>

using namespace mz;

// The program's look and Qt's own texts, as the program starts them.
class TestLook : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        applyLook(*qApp);
        // A failure in initTestCase stops the whole run, so without the translations no test below
        // reports.
        QVERIFY2(installChineseTranslations(*qApp), "Qt's Chinese translations are not installed");
    }

    void qtSpeaksChinese();
    void buttonsHaveRoomAroundTheirCaption();
    void buttonsOfARowDoNotTouch();
    void hintsKeepOffTheEdge();
};

// Message boxes, file dialogs and the boxes' context menus.
void TestLook::qtSpeaksChinese()
{
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes
                             | QDialogButtonBox::No);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), "取消");
    // The Yes caption may carry a mnemonic, as "是(&Y)" in the message tests, so only containment
    // is checked.
    QVERIFY2(buttons.button(QDialogButtonBox::Yes)->text().contains("是"),
             qPrintable(buttons.button(QDialogButtonBox::Yes)->text()));
    QLineEdit box;
    box.setText("甲");
    // The caller owns the menu createStandardContextMenu returns; the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << a->text();
    QVERIFY2(texts.join(' ').contains("复制"), qPrintable(texts.join(' ')));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), "查找范围：");
}

void TestLook::buttonsHaveRoomAroundTheirCaption()
{
    QPushButton button("导出Excel F6");
    const int caption = button.fontMetrics().horizontalAdvance(button.text());
    // For a caption 70 pixels wide the hint must be at least 94, 24 pixels more than the text.
    QVERIFY2(button.sizeHint().width() >= caption + 24,
             qPrintable(QString("%1 for %2").arg(button.sizeHint().width()).arg(caption)));
}

// A row of buttons inside a layout without spacing (the login screen's)
// keeps its buttons apart.
void TestLook::buttonsOfARowDoNotTouch()
{
    QDialog screen;
    auto *outer = new QVBoxLayout(&screen);
    outer->setSpacing(0);
    outer->addLayout(form::buttonRow(&screen, {{"one", "F1 登录", Qt::Key_F1, [] {}},
                                               {"two", "ESC 退出", Qt::Key_Escape, [] {}}},
                                     Qt::AlignRight));
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    const QRect one = screen.findChild<QPushButton *>("one")->geometry();
    const QRect two = screen.findChild<QPushButton *>("two")->geometry();
    // QRect::right() is the last pixel inside, so a difference of 6 leaves at least 5 empty pixels
    // between the buttons.
    QVERIFY2(two.left() - one.right() >= 6, qPrintable(QString::number(two.left() - one.right())));
}

void TestLook::hintsKeepOffTheEdge()
{
    QDialog screen;
    auto *outer = new QVBoxLayout(&screen);
    // The layout adds no margin, so the 8 pixels checked below must come from the hint bar itself.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch();
    QStatusBar *bar = form::hintBar({"提示：", "用户ID请选择，再输入您的密码。"});
    outer->addWidget(bar);
    screen.resize(400, 120);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto *first = bar->findChild<QLabel *>("hint0");
    QCOMPARE(first->text(), "提示：");
    QVERIFY2(first->mapTo(&screen, QPoint(0, 0)).x() >= 8,
             qPrintable(QString::number(first->mapTo(&screen, QPoint(0, 0)).x())));
    QVERIFY(!bar->isSizeGripEnabled());
}

QTEST_MAIN(TestLook)
#include "tst_look.moc"
