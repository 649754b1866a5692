// The program's way to print: a template by file name, data bound by user
// name, and the preview with its "save as PDF" button.
#include "data/clock.h"
#include "kit/messages.h"
#include "printing/reportprint.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace mz::report;

class TestReportPrint : public QObject {
    Q_OBJECT

private slots:
    void init() { mz::Clock::set(QDateTime(QDate(2026, 3, 15), QTime(10, 30, 0))); }
    // Besides the clock, the static preview and path hooks are cleared. Otherwise a lambda that
    // captured a finished test's locals could run in a later test.
    void cleanup()
    {
        mz::Clock::reset();
        ReportPrint::setPreviewRunner({});
        ReportPrint::setPdfPathChooser({});
    }

    void missingTemplateIsReportedByName();
    void previewSavesPdf();
    void modelRowsPrint();

private:
    QTemporaryDir m_dir;
};

void TestReportPrint::missingTemplateIsReportedByName()
{
    // Collects the messages the calls below report, so the test can count them and read their kind
    // and text.
    mz::MessageRecorder recorder;
    bool shown = false;
    // The runner takes the place of showing the dialog. shown staying false proves that a missing
    // template stops before any preview is built.
    ReportPrint::setPreviewRunner([&](QWidget *) { shown = true; });
    QVERIFY(!ReportPrint(QStringLiteral("nosuch.fr3")).text(QStringLiteral("gsmc"), QStringLiteral("x")).preview());
    QVERIFY(!shown);
    QCOMPARE(recorder.messages().size(), 1);
    QCOMPARE(recorder.messages()[0].kind, mz::MessageKind::Error);
    QCOMPARE(recorder.lastText(), QStringLiteral("打开报表模板“nosuch.fr3”失败：文件不存在。"));
}

void TestReportPrint::previewSavesPdf()
{
    mz::MessageRecorder recorder;
    // The chosen path has no extension, and the check below looks for path + ".pdf", so saving
    // appends the extension.
    const QString path = m_dir.filePath(QStringLiteral("预览"));
    ReportPrint::setPdfPathChooser([&](QWidget *) { return path; });
    QString title;
    // The runner gets the real dialog and triggers its savePdf action, as a click would. The save
    // must then call the path chooser and write the file.
    ReportPrint::setPreviewRunner([&](QWidget *dialog) {
        QVERIFY(qobject_cast<QPrintPreviewDialog *>(dialog));
        title = dialog->windowTitle();
        auto *save = dialog->findChild<QAction *>(QStringLiteral("savePdf"));
        QVERIFY(save);
        QCOMPARE(save->text(), QStringLiteral("保存为PDF"));
        save->trigger();
    });
    QVERIFY(ReportPrint(QStringLiteral(MZ_TEMPLATES_DIR "/dysp.fr3"))
                .dataset(QStringLiteral("spbdst"), ReportData::fromCsv(QStringLiteral(MZ_TEMPLATES_DIR "/dysp-sample.csv")))
                .preview());
    QCOMPARE(title, QStringLiteral("打印预览 - dysp.fr3"));
    // A file over 1000 bytes shows that a rendered report was written, not just created.
    QVERIFY(QFileInfo(path + QStringLiteral(".pdf")).size() > 1000);
    QCOMPARE(recorder.messages().size(), 1);
    QVERIFY(recorder.lastText().startsWith(QStringLiteral("已保存到 ")));
}

void TestReportPrint::modelRowsPrint()
{
    mz::MessageRecorder recorder;
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("库存金额")});
    model.appendRow({new QStandardItem(QStringLiteral("A1")), new QStandardItem(QStringLiteral("灯片")),
                     new QStandardItem(QStringLiteral("12.5"))});
    ReportPrint print(QStringLiteral(MZ_TEMPLATES_DIR "/dysp.fr3"));
    // The dataset and hidden-item names are upper case while the template uses spbdst and rq.
    // Binding still works, and rq is gone, so these names match regardless of case.
    print.dataset(QStringLiteral("SPBDST"), model).hide(QStringLiteral("RQ"));
    const auto layout = print.layout();
    QVERIFY(layout);
    const LaidPage &page = layout->pages.front();
    QCOMPARE(page.find(QStringLiteral("d2"))->text, QStringLiteral("灯片"));
    // The model cell "12.5" reaches the total as "12.50", formatted by the template's field.
    QCOMPARE(page.find(QStringLiteral("hjje"))->text, QStringLiteral("12.50"));
    QVERIFY(!page.find(QStringLiteral("rq")));
    const QString pdf = m_dir.filePath(QStringLiteral("model.pdf"));
    QVERIFY(print.pdf(pdf));
    QVERIFY(QFile::exists(pdf));
    QVERIFY(recorder.messages().isEmpty());
    // A failed write returns false and reports a message that names the file. A successful write
    // reports nothing, as the empty recorder above shows.
    QVERIFY(!print.pdf(QStringLiteral("/no/such/dir/x.pdf")));
    QVERIFY(recorder.lastText().contains(QStringLiteral("x.pdf")));
}

QTEST_MAIN(TestReportPrint)
#include "tst_reportprint.moc"
