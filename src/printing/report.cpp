/*
 * Stores the host's bindings for a template, lower-casing every object, variable and dataset name
 * on the way in and on dataset lookup. A later setting for a name therefore replaces an earlier
 * one whatever its case.
 */
#include "printing/report.h"

#include <QCoreApplication>
#include <QDir>

namespace mz::report {

Report::Report(Template t) : m_template(std::move(t)) {}

Report Report::fromFile(const QString &path) { return Report(loadTemplate(path)); }

void Report::setDataset(const QString &userName, std::shared_ptr<const ReportData> data)
{
    m_datasets.insert(userName.toLower(), std::move(data));
}

void Report::setText(const QString &object, const QString &text) { m_texts.insert(object.toLower(), text); }

void Report::setVisible(const QString &object, bool visible) { m_visible.insert(object.toLower(), visible); }

void Report::setVariable(const QString &name, const QString &value) { m_variables.insert(name.toLower(), value); }

std::shared_ptr<const ReportData> Report::dataset(const QString &userName) const
{
    return m_datasets.value(userName.toLower());
}

QString templatePath(const QString &fileName)
{
    if (QDir::isAbsolutePath(fileName))
        return fileName;
    // Relative names resolve against the executable's directory, not the working directory.
    return QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
}

} // namespace mz::report
