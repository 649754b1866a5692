/*
 * Collects dataset bindings, text overrides and hidden object names through chained calls, and
 * applies them in the order they were added, but only when the template is loaded. Each output
 * call (pdf, print, preview) goes through layout, which calls load, so every call rereads the
 * template file and reapplies all bindings. layout rejects a report with no pages, so the output
 * methods can rely on at least one page. Any Error along the way is shown with msg::error and
 * turned into a false or empty result. paintTo draws a Layout onto a QPrinter page by page. Two
 * process-wide function slots let tests replace how the preview dialog runs and how the PDF file
 * name is chosen.
 */
#include "printing/reportprint.h"

#include "data/error.h"
#include "kit/messages.h"
#include "printing/paint.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace mz::report {

namespace {

// A function-local static, so the slot exists on first use. While it holds an empty function,
// preview runs the dialog with exec.
std::function<void(QWidget *)> &previewRunner()
{
    static std::function<void(QWidget *)> runner;
    return runner;
}

// While this is empty, the preview's save button asks for a file name with a QFileDialog.
std::function<QString(QWidget *)> &pdfChooser()
{
    static std::function<QString(QWidget *)> chooser;
    return chooser;
}

} // namespace

// An empty layout returns without touching the printer. The first page's size is set before
// QPainter::begin, so the first page opens at its own size and orientation.
void paintTo(QPrinter &printer, const Layout &layout)
{
    if (layout.pages.empty())
        return;
    setDevicePage(printer, layout.pages.front());
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    for (size_t i = 0; i < layout.pages.size(); ++i) {
        if (i > 0) {
            // Every later page is set up before newPage, so each page can have its own paper size
            // or orientation.
            setDevicePage(printer, layout.pages[i]);
            printer.newPage();
        }
        beginPageTransform(painter, printer.resolution());
        // The printer's own page origin may sit inside the paper's margins.
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        const QRectF page = printer.pageRect(QPrinter::DevicePixel);
        // Converts device pixels into the 96-per-inch units that the translate below works in
        // after beginPageTransform. At 1200 dpi, s is 0.08.
        const double s = 96.0 / printer.resolution();
        // Shifts by the paper origin minus the page origin. With full-page mode the two usually
        // coincide and the shift is zero. If a driver still reports a 60-pixel offset at 600 dpi,
        // the drawing moves back by 9.6 units, so positions stay measured from the paper edge.
        painter.translate((paper.left() - page.left()) * s, (paper.top() - page.top()) * s);
        paintPage(painter, layout.pages[i]);
    }
    // "Print to file" writes a PDF: its text reads back as printed too.
    if (painter.end() && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        try {
            // Runs only after end() succeeded, because only then is the file complete. A failure
            // here is shown to the user, but the printed file is kept.
            fixPdfText(printer.outputFileName(), layout);
        } catch (const Error &e) {
            msg::error(e.message());
        }
    }
}

ReportPrint::ReportPrint(const QString &fileName) : m_path(templatePath(fileName)) {}

ReportPrint &ReportPrint::dataset(const QString &userName, std::shared_ptr<const ReportData> data)
{
    // A name bound twice is stored twice, and both bindings are applied in order by load.
    m_datasets.emplace_back(userName, std::move(data));
    return *this;
}

ReportPrint &ReportPrint::dataset(const QString &userName, Sql &executedQuery)
{
    return dataset(userName, ReportData::fromQuery(executedQuery));
}

ReportPrint &ReportPrint::dataset(const QString &userName, const QAbstractItemModel &model)
{
    return dataset(userName, ReportData::fromModel(model));
}

ReportPrint &ReportPrint::text(const QString &object, const QString &value)
{
    m_texts.emplace_back(object, value);
    return *this;
}

ReportPrint &ReportPrint::hide(const QString &object)
{
    m_hidden.append(object);
    return *this;
}

void ReportPrint::setPreviewRunner(std::function<void(QWidget *)> runner) { previewRunner() = std::move(runner); }

void ReportPrint::setPdfPathChooser(std::function<QString(QWidget *)> chooser) { pdfChooser() = std::move(chooser); }

// Builds a new Report from the file on every call and replaces any earlier one in m_report. It
// returns false only after showing the error.
bool ReportPrint::load(QWidget *parent)
{
    try {
        Report report = Report::fromFile(m_path);
        for (const auto &[name, data] : m_datasets)
            report.setDataset(name, data);
        for (const auto &[object, value] : m_texts)
            report.setText(object, value);
        for (const QString &object : m_hidden)
            report.setVisible(object, false);
        m_report.emplace(std::move(report));
        return true;
    } catch (const Error &e) {
        msg::error(e.message(), parent);
        return false;
    }
}

std::optional<Layout> ReportPrint::layout(QWidget *parent)
{
    if (!load(parent))
        return std::nullopt;
    try {
        Layout result = m_report->layout();
        // Treats an empty page list as an error. This also guarantees that preview's pages.front()
        // and paintTo always have a first page.
        if (result.pages.empty()) {
            msg::error(templateError(m_path, QStringLiteral("报表没有可打印的内容。")), parent);
            return std::nullopt;
        }
        return result;
    } catch (const Error &e) {
        msg::error(e.message(), parent);
        return std::nullopt;
    }
}

bool ReportPrint::pdf(const QString &path, QWidget *parent)
{
    const auto pages = layout(parent);
    if (!pages)
        return false;
    try {
        writePdf(*pages, path, QFileInfo(m_path).completeBaseName());
        return true;
    } catch (const Error &e) {
        msg::error(e.message(), parent);
        return false;
    }
}

bool ReportPrint::print(QWidget *parent)
{
    const auto pages = layout(parent);
    if (!pages)
        return false;
    // High resolution and full-page mode, so device coordinates start at the paper edge. paintTo
    // still corrects for a driver that keeps an offset.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(QFileInfo(m_path).completeBaseName());
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    // Cancelling the dialog returns false with no message, unlike the error paths.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    paintTo(printer, *pages);
    return true;
}

bool ReportPrint::preview(QWidget *parent)
{
    const auto found = layout(parent);
    if (!found)
        return false;
    // Copied into a local because the lambdas below capture it by reference. They only run while
    // the dialog is open inside this function.
    const Layout pages = *found;
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(QFileInfo(m_path).completeBaseName());
    // Sets the first page's size before the dialog is built, so the preview opens at that size.
    setDevicePage(printer, pages.pages.front());

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("reportPreview"));
    dialog.setWindowTitle(QStringLiteral("打印预览 - %1").arg(QFileInfo(m_path).fileName()));
    dialog.resize(1000, 760);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&pages](QPrinter *target) { paintTo(*target, pages); });

    // The preview's own toolbar gets a "save as PDF" button.
    if (auto *toolbar = dialog.findChild<QToolBar *>()) {
        // Only the first toolbar findChild returns gets the button. With no toolbar, the preview
        // has no save action.
        toolbar->addSeparator();
        QAction *save = toolbar->addAction(QStringLiteral("保存为PDF"));
        save->setObjectName(QStringLiteral("savePdf"));
        const QString base = QFileInfo(m_path).completeBaseName();
        QObject::connect(save, &QAction::triggered, &dialog, [&dialog, &pages, base] {
            QString path = pdfChooser()
                               ? pdfChooser()(&dialog)
                               : QFileDialog::getSaveFileName(&dialog, QStringLiteral("保存为PDF"), base + QStringLiteral(".pdf"),
                                                              QStringLiteral("PDF 文件 (*.pdf)"));
            if (path.isEmpty())
                return;
            // Adds the extension when it is missing: "report" becomes "report.pdf", while "A.PDF"
            // is kept as it is.
            if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
                path += QStringLiteral(".pdf");
            try {
                writePdf(pages, path, base);
                msg::info(QStringLiteral("已保存到 %1").arg(QDir::toNativeSeparators(path)), &dialog);
            } catch (const Error &e) {
                msg::error(e.message(), &dialog);
            }
        });
    }
    // Returns true once the dialog closes, whether or not the user printed or saved.
    if (previewRunner())
        previewRunner()(&dialog);
    else
        dialog.exec();
    return true;
}

} // namespace mz::report
