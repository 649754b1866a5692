/*
 * Tests files::save by driving the real modal save dialog from a timer, because the call blocks
 * until the dialog closes. Once the dialog appears, it records the folder and the file offered,
 * types a name without an extension and presses Enter. The checks then confirm three things: the
 * dialog opened in the suggested folder with the suggested file, and the chosen path gained the
 * .xlsx extension from the filter.
 */
#include "kit/messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace mz;

class TestFileDialogs : public QObject {
    Q_OBJECT
private slots:
    void saveStartsAtTheSuggestionAndAddsTheExtension();
};

void TestFileDialogs::saveStartsAtTheSuggestionAndAddsTheExtension()
{
    QTemporaryDir dir;
    const QString suggested = dir.filePath(QStringLiteral("材料资料_20260315_103000.xlsx"));
    QString shownFolder;
    QStringList shownFiles;
    // The real dialog: once it shows, note what it offers, type a name
    // without the extension and press Enter.
    QTimer poll;
    // Runs every 20 ms until a QFileDialog is the active modal widget, then stops the timer so the
    // actions happen only once.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        shownFolder = dialog->directory().absolutePath();
        shownFiles = dialog->selectedFiles();
        // Finds the file name field by its object name inside the dialog.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->clear();
        QTest::keyClicks(name, QStringLiteral("backup"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    poll.start(20);
    const QString chosen = files::save(nullptr, QStringLiteral("导出Excel"), suggested,
                                       QStringLiteral("Excel 文件 (*.xlsx)"));
    QCOMPARE(shownFolder, QDir(dir.path()).absolutePath());
    QCOMPARE(shownFiles, QStringList{suggested});
    // The name was typed as "backup" alone, so the extension comes from the filter.
    QCOMPARE(chosen, dir.filePath(QStringLiteral("backup.xlsx")));
}

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
