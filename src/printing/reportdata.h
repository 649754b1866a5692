#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class QAbstractItemModel;

namespace mz {
class Sql;
}

// The rows a report prints, bound to the template by the dataset's user
// name. Rows are copied when bound, so the report prints what the query or
// model held at that moment.
namespace mz::report {

class ReportData {
public:
    ReportData() = default;
    explicit ReportData(QStringList fields);

    // Field names compare case-insensitively; -1 when there is none.
    int fieldIndex(const QString &name) const;
    const QStringList &fields() const { return m_fields; }
    int rowCount() const { return int(m_rows.size()); }
    const QVariant &value(int row, int field) const;
    void addRow(std::vector<QVariant> row);

    // A UTF-8 file with a header row; a column whose every value is a plain
    // number (no leading zero such as "007") is read as numbers. Throws
    // mz::Error naming the file.
    static std::shared_ptr<ReportData> fromCsv(const QString &path);
    static std::shared_ptr<ReportData> fromCsvText(const QString &text, const QString &name);
    // Every row of a statement that has been executed.
    static std::shared_ptr<ReportData> fromQuery(Sql &query);
    // Column titles (horizontal header, display role) name the fields;
    // cells are read with the edit role.
    static std::shared_ptr<ReportData> fromModel(const QAbstractItemModel &model);

private:
    QStringList m_fields;
    QHash<QString, int> m_index; // lower-case name -> column
    std::vector<std::vector<QVariant>> m_rows;
};

} // namespace mz::report
