#pragma once

#include "printing/report.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QPrinter;
class QWidget;

namespace mz {
class Sql;
}

// How a screen prints: name the template, bind its data, set texts, hide
// objects, then preview, print or save a PDF.
//
//     report::ReportPrint p("sj.fr3");
//     p.dataset("sjdst", query).text("dxje", "人民币" + capitals).preview(this);
//
// A template that is missing or cannot be read is reported to the user by
// its file name, and nothing is shown.
namespace mz::report {

class ReportPrint {
public:
    // `fileName` is looked up in the program's directory unless absolute.
    explicit ReportPrint(const QString &fileName);

    ReportPrint &dataset(const QString &userName, std::shared_ptr<const ReportData> data);
    ReportPrint &dataset(const QString &userName, Sql &executedQuery);
    ReportPrint &dataset(const QString &userName, const QAbstractItemModel &model);
    ReportPrint &text(const QString &object, const QString &text);
    ReportPrint &hide(const QString &object);

    // Each returns false after telling the user what went wrong.
    bool preview(QWidget *parent = nullptr);
    bool print(QWidget *parent = nullptr);
    bool pdf(const QString &path, QWidget *parent = nullptr);

    // The laid-out pages, or nothing after an error message.
    std::optional<Layout> layout(QWidget *parent = nullptr);

    // Tests replace these: the preview dialog's run (default: exec) and
    // the file name asked for "保存为PDF" (default: a file dialog).
    static void setPreviewRunner(std::function<void(QWidget *dialog)> runner);
    static void setPdfPathChooser(std::function<QString(QWidget *parent)> chooser);

private:
    bool load(QWidget *parent);

    QString m_path;
    std::optional<Report> m_report;
    std::vector<std::pair<QString, std::shared_ptr<const ReportData>>> m_datasets;
    std::vector<std::pair<QString, QString>> m_texts;
    QStringList m_hidden;
};

// Paints every page on a printer set up by the print dialog (paper, full
// page); a printer that writes a PDF file leaves its text as printed.
void paintTo(QPrinter &printer, const Layout &layout);

} // namespace mz::report
