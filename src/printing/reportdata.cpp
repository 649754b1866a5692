/*
 * Builds tables of named fields and rows of QVariant from CSV text or files, SQL queries and item
 * models. Field names are matched after trimming and lower-casing, each row is padded or cut to
 * the field count, and reads out of range return one shared null value. CSV text is split into
 * records by readRecord, and a column becomes numeric only when every non-empty cell in it passes
 * plainNumber.
 */
#include "printing/reportdata.h"

#include "data/error.h"
#include "data/sql.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QStringDecoder>

namespace mz::report {

ReportData::ReportData(QStringList fields) : m_fields(std::move(fields))
{
    // Where two fields have the same trimmed, lower-cased name, the later field's index is the one
    // kept.
    for (int i = 0; i < m_fields.size(); ++i)
        m_index.insert(m_fields[i].trimmed().toLower(), i);
}

int ReportData::fieldIndex(const QString &name) const
{
    // An unknown name gives -1, which value() answers with the null value.
    return m_index.value(name.trimmed().toLower(), -1);
}

const QVariant &ReportData::value(int row, int field) const
{
    // A static null, so the returned reference stays valid after the call.
    static const QVariant none;
    if (row < 0 || row >= rowCount())
        return none;
    const auto &r = m_rows[size_t(row)];
    return field >= 0 && size_t(field) < r.size() ? r[size_t(field)] : none;
}

void ReportData::addRow(std::vector<QVariant> row)
{
    // Short rows are padded with null values, and cells past the last field are dropped.
    row.resize(size_t(m_fields.size()));
    m_rows.push_back(std::move(row));
}

namespace {

// One record of RFC 4180 text starting at *pos; false at the end.
bool readRecord(const QString &text, qsizetype *pos, QStringList *cells, bool *broken)
{
    cells->clear();
    qsizetype i = *pos;
    if (i >= text.size())
        return false;
    QString cell;
    bool quoted = false;
    bool wasQuoted = false;
    while (i < text.size()) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    cell += c;
                    i += 2;
                    continue;
                }
                quoted = false;
                ++i;
                continue;
            }
            cell += c;
            ++i;
            continue;
        }
        // A quote opens a quoted part only at the start of a cell. A doubled quote inside it is a
        // literal quote, and text after the closing quote joins the cell: "a""b",c gives the cells
        // a"b and c. Line breaks inside quotes stay in the cell.
        if (c == QLatin1Char('"') && cell.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
            ++i;
        } else if (c == QLatin1Char(',')) {
            cells->append(cell);
            cell.clear();
            wasQuoted = false;
            ++i;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            ++i;
            if (c == QLatin1Char('\r') && i < text.size() && text[i] == QLatin1Char('\n'))
                ++i;
            break;
        } else {
            cell += c;
            ++i;
        }
    }
    // An unclosed quote still yields its record; the flag is checked by the caller after all
    // records are read.
    if (quoted)
        *broken = true;
    cells->append(cell);
    *pos = i;
    return true;
}

bool plainNumber(const QString &s, double *out)
{
    if (s.isEmpty())
        return false;
    // Codes such as "007" or "+1" keep their text.
    const qsizetype start = s.startsWith(QLatin1Char('-')) ? 1 : 0;
    // "007" is rejected by the leading-zero test while "0", "0.5" and "-0" pass. "+1" fails the
    // digit test below, as does "1e5".
    if (s.size() > start + 1 && s[start] == QLatin1Char('0') && s[start + 1] != QLatin1Char('.'))
        return false;
    bool ok = false;
    for (qsizetype i = start; i < s.size(); ++i)
        if (!s[i].isDigit() && s[i] != QLatin1Char('.'))
            return false;
    *out = s.toDouble(&ok);
    // Long digit runs are codes, not amounts.
    return ok && s.size() - start <= 15;
}

} // namespace

std::shared_ptr<ReportData> ReportData::fromCsvText(const QString &input, const QString &name)
{
    QString text = input;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    qsizetype pos = 0;
    QStringList cells;
    bool broken = false;
    // Empty text, or a first line with only blanks, means there are no field names.
    if (!readRecord(text, &pos, &cells, &broken) || (cells.size() == 1 && cells[0].trimmed().isEmpty()))
        throw Error(QStringLiteral("数据文件“%1”是空的，第一行应为字段名。").arg(name));
    for (QString &c : cells)
        c = c.trimmed();
    auto data = std::make_shared<ReportData>(cells);
    std::vector<QStringList> raw;
    while (readRecord(text, &pos, &cells, &broken)) {
        // A line of blanks holds one non-empty cell, so only a truly empty line is skipped.
        if (cells.size() == 1 && cells[0].isEmpty())
            continue; // blank line
        raw.push_back(cells);
    }
    if (broken)
        throw Error(QStringLiteral("数据文件“%1”的引号不配对。").arg(name));
    const int columns = int(data->fields().size());
    // A column with no non-empty cell stays text, so its cells remain empty strings rather than
    // nulls.
    std::vector<bool> numeric(size_t(columns), true);
    std::vector<bool> any(size_t(columns), false);
    double d = 0;
    for (const QStringList &r : raw)
        for (int c = 0; c < columns && c < r.size(); ++c) {
            if (r[c].isEmpty())
                continue;
            any[size_t(c)] = true;
            if (!plainNumber(r[c], &d))
                numeric[size_t(c)] = false;
        }
    for (const QStringList &r : raw) {
        std::vector<QVariant> row(static_cast<size_t>(columns));
        for (int c = 0; c < columns && c < r.size(); ++c) {
            if (numeric[size_t(c)] && any[size_t(c)])
                row[size_t(c)] = r[c].isEmpty() ? QVariant() : QVariant(r[c].toDouble());
            else
                row[size_t(c)] = r[c];
        }
        data->addRow(std::move(row));
    }
    return data;
}

std::shared_ptr<ReportData> ReportData::fromCsv(const QString &path)
{
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    if (!file.exists())
        throw Error(QStringLiteral("数据文件“%1”不存在。").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取数据文件“%1”：%2").arg(name, file.errorString()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(file.readAll());
    // The error flag is read after the whole file is decoded, so any bad byte rejects the file.
    if (utf8.hasError())
        throw Error(QStringLiteral("数据文件“%1”不是 UTF-8 编码。").arg(name));
    return fromCsvText(text, name);
}

std::shared_ptr<ReportData> ReportData::fromQuery(Sql &query)
{
    // Field names come from the query's record before any row is read; next() then walks every
    // remaining row.
    const QSqlRecord record = query.record();
    QStringList fields;
    for (int i = 0; i < record.count(); ++i)
        fields.append(record.fieldName(i));
    auto data = std::make_shared<ReportData>(fields);
    while (query.next()) {
        std::vector<QVariant> row(size_t(fields.size()));
        for (int i = 0; i < fields.size(); ++i)
            row[size_t(i)] = query.value(i);
        data->addRow(std::move(row));
    }
    return data;
}

std::shared_ptr<ReportData> ReportData::fromModel(const QAbstractItemModel &model)
{
    QStringList fields;
    for (int c = 0; c < model.columnCount(); ++c)
        fields.append(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    auto data = std::make_shared<ReportData>(fields);
    for (int r = 0; r < model.rowCount(); ++r) {
        std::vector<QVariant> row(size_t(fields.size()));
        for (int c = 0; c < fields.size(); ++c)
            row[size_t(c)] = model.data(model.index(r, c), Qt::EditRole);
        data->addRow(std::move(row));
    }
    return data;
}

} // namespace mz::report
