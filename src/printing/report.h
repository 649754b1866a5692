#pragma once

#include "printing/layout.h"
#include "printing/reportdata.h"
#include "printing/template.h"

#include <QHash>
#include <QString>

#include <memory>

// A template with what the program binds to it: datasets by user name,
// texts set on named objects, objects hidden. layout() makes the pages.
namespace mz::report {

class Report {
public:
    explicit Report(Template t);
    // Throws mz::Error naming the file and the reason.
    static Report fromFile(const QString &path);

    const Template &tmpl() const { return m_template; }

    void setDataset(const QString &userName, std::shared_ptr<const ReportData> data);
    // The object prints `text` exactly as given: brackets in it are not
    // evaluated. Names compare case-insensitively.
    void setText(const QString &object, const QString &text);
    void setVisible(const QString &object, bool visible);
    void setVariable(const QString &name, const QString &value);
    // Detail rows print under the master row whose `masterField` equals
    // their `detailField` (datasets by user name); several calls for the
    // same pair of datasets link by several fields.
    struct Link {
        QString detail, detailField, master, masterField;
    };
    void addLink(const Link &link) { m_links.append(link); }
    const QList<Link> &links() const { return m_links; }

    Layout layout() const;

    // Host bindings, read by the layout.
    std::shared_ptr<const ReportData> dataset(const QString &userName) const;
    const QHash<QString, QString> &texts() const { return m_texts; }
    const QHash<QString, bool> &visibility() const { return m_visible; }
    const QHash<QString, QString> &variables() const { return m_variables; }

private:
    Template m_template;
    QHash<QString, std::shared_ptr<const ReportData>> m_datasets; // lower-case keys
    QHash<QString, QString> m_texts;
    QHash<QString, bool> m_visible;
    QHash<QString, QString> m_variables;
    QList<Link> m_links;
};

// Where the program's templates live: the executable's directory.
QString templatePath(const QString &fileName);

} // namespace mz::report
