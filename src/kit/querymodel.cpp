/*
 * Holds the result of one SQL statement as a flat vector of cells, row after row, filled from a
 * live cursor a chunk at a time as the view asks through canFetchMore and fetchMore. open() runs
 * the Builder into a fresh Sql, records the field names and reads the first chunk; the Builder is
 * kept so refresh() and sums() can run the statement again. When the cursor reports no next row it
 * is dropped, and that null cursor is how allFetched(), canFetchMore() and sums() know every row
 * is in memory. Edits go through the Writer, and its returned fields are copied back into the row.
 */
#include "kit/querymodel.h"

#include "data/error.h"
#include "data/format.h"
#include "data/sql.h"

#include <QSet>
#include <QSqlRecord>

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>

namespace mz {

namespace {

// Turns a cell into a number for the sums. A value Qt converts directly is used as is; otherwise
// its text goes through fmt::parseNumber, and anything else counts as 0, so a null or unreadable
// cell adds nothing.
double numberOf(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok)
        return number;
    double parsed = 0;
    return fmt::parseNumber(value.toString(), &parsed) ? parsed : 0.0;
}

// Only the stored type counts here, so a number held as text sorts and edits as text.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Nulls first, then numbers, then text.
int compareCells(const QVariant &a, const QVariant &b)
{
    const bool nullA = a.isNull(), nullB = b.isNull();
    if (nullA || nullB)
        return int(nullB) - int(nullA);
    const bool numA = isNumber(a), numB = isNumber(b);
    if (numA && numB) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (numA != numB)
        return numA ? -1 : 1;
    return a.toString().compare(b.toString());
}

} // namespace

QueryModel::QueryModel(QObject *parent) : QAbstractTableModel(parent) {}

QueryModel::~QueryModel() = default;

void QueryModel::open(Builder builder)
{
    beginResetModel();
    m_builder = std::move(builder);
    m_cursor.reset();
    m_cells.clear();
    m_rows = 0;
    m_fields.clear();
    try {
        auto sql = std::make_unique<Sql>();
        m_builder(*sql);
        sql->exec();
        const QSqlRecord record = sql->record();
        for (int i = 0; i < record.count(); ++i)
            m_fields.append(record.fieldName(i));
        // The cursor is kept only after exec and record succeed, and read() needs m_fields filled
        // first to know how many values make one row.
        m_cursor = std::move(sql);
        m_rows = read(m_chunk, m_cells);
    } catch (...) {
        // On any failure the model is left closed and empty, with isOpen() false. The reset is
        // still ended before the exception goes on, so views are never left inside a reset.
        m_builder = nullptr;
        m_cursor.reset();
        m_cells.clear();
        m_rows = 0;
        m_fields.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

void QueryModel::refresh()
{
    if (m_builder)
        open(m_builder);
}

void QueryModel::close()
{
    beginResetModel();
    m_builder = nullptr;
    m_cursor.reset();
    m_cells.clear();
    m_rows = 0;
    m_fields.clear();
    endResetModel();
}

int QueryModel::read(int rows, std::vector<QVariant> &into)
{
    const int columns = int(m_fields.size());
    int count = 0;
    // Stops at the requested count or when the cursor is gone, so reading after the end yields 0,
    // which append() treats as nothing to announce.
    while (count < rows && m_cursor) {
        if (!m_cursor->next()) {
            m_cursor.reset(); // the statement goes back to the connection
            break;
        }
        for (int c = 0; c < columns; ++c)
            into.push_back(m_cursor->value(c));
        ++count;
    }
    return count;
}

void QueryModel::append(int rows)
{
    // A view (or a tester) may ask for more while rows are being announced;
    // the rows being inserted come first.
    if (m_inserting)
        return;
    std::vector<QVariant> cells;
    const int count = read(rows, cells);
    if (count == 0)
        return;
    m_inserting = true;
    // Rows are read into a side vector first, so the exact count is known before beginInsertRows.
    // With 300 rows loaded and 256 more read, rows 300 to 555 are announced.
    beginInsertRows({}, m_rows, m_rows + count - 1);
    m_cells.insert(m_cells.end(), std::make_move_iterator(cells.begin()),
                   std::make_move_iterator(cells.end()));
    m_rows += count;
    endInsertRows();
    m_inserting = false;
}

void QueryModel::fetchAll() { append(std::numeric_limits<int>::max()); }

bool QueryModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_cursor && !m_inserting;
}

void QueryModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        append(m_chunk);
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // Cells are addressed as row times column count plus column; with 5 fields, row 2 column 3 is
    // cell 13.
    const QVariant &value = m_cells[size_t(index.row()) * size_t(m_fields.size()) + size_t(index.column())];
    // An editable number is edited as the text the grid shows, never in a
    // spin box with its own range and decimals.
    if (role == Qt::EditRole && isNumber(value) && m_writable.contains(m_fields[index.column()]))
        return value.isNull() ? QString() : fmt::plain(value.toDouble());
    return value;
}

void QueryModel::setWriter(const QStringList &fields, Writer write)
{
    m_writable = fields;
    m_write = std::move(write);
}

Qt::ItemFlags QueryModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && m_write && m_writable.contains(m_fields.value(index.column())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool QueryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString field = m_fields[index.column()];
    const QString text = value.toString();
    // Comparing with the edit text keeps an editor closed without a change from reaching the
    // writer.
    if (text == data(index, Qt::EditRole).toString())
        return true; // left as it was: nothing to store
    const std::optional<QVariantMap> changed = m_write(index.row(), field, text);
    if (!changed)
        return false;
    const size_t width = size_t(m_fields.size());
    // Only names the model holds are copied, and any other changed field is ignored. The whole row
    // is then reported changed, since the returned fields may sit anywhere in it.
    for (auto it = changed->begin(); it != changed->end(); ++it) {
        const int column = fieldIndex(it.key());
        if (column >= 0)
            m_cells[size_t(index.row()) * width + size_t(column)] = it.value();
    }
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), int(width) - 1));
    return true;
}

QVariant QueryModel::value(int row, const QString &field) const
{
    const int column = fieldIndex(field);
    if (row < 0 || row >= m_rows || column < 0)
        return {};
    return m_cells[size_t(row) * size_t(m_fields.size()) + size_t(column)];
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_fields.size()
        && (role == Qt::DisplayRole || role == FieldRole))
        return m_fields[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

QList<double> QueryModel::sums(const QList<int> &columns) const
{
    std::vector<fmt::FooterSum> totals(size_t(columns.size()));
    const size_t width = size_t(m_fields.size());
    // While the cursor still holds unread rows, the sum needs the database. Once every row is
    // loaded and the cursor is null, the cells in memory are summed instead.
    if (m_cursor && m_builder) {
        // A second run of the statement, reading only the summed columns:
        // wrapped so the database skips the others. A result whose names
        // clash cannot be wrapped; then the statement runs as it is.
        bool done = false;
        QStringList names;
        for (int column : columns)
            names.append(QLatin1Char('"') + QString(m_fields[column]).replace(QLatin1Char('"'), QStringLiteral("\"\""))
                         + QLatin1Char('"'));
        // Duplicate names, such as two columns called 名称 from a join, would make the outer select
        // ambiguous, so the wrapped run is tried only when every name is unique.
        if (m_fields.size() == QSet<QString>(m_fields.begin(), m_fields.end()).size()) {
            try {
                Sql sql(QStringLiteral("select ") + names.join(QStringLiteral(", ")) + QStringLiteral(" from ("));
                m_builder(sql);
                sql.add(QStringLiteral(") as mz_sums"));
                sql.exec();
                while (sql.next())
                    for (size_t i = 0; i < totals.size(); ++i)
                        totals[i].add(numberOf(sql.value(int(i))));
                done = true;
            } catch (const DbError &) {
                for (auto &total : totals)
                    total.clear();
            }
        }
        if (!done) {
            Sql sql;
            m_builder(sql);
            sql.exec();
            while (sql.next())
                for (size_t i = 0; i < totals.size(); ++i)
                    totals[i].add(numberOf(sql.value(columns[qsizetype(i)])));
        }
    } else {
        for (int row = 0; row < m_rows; ++row)
            for (size_t i = 0; i < totals.size(); ++i)
                totals[i].add(numberOf(m_cells[size_t(row) * width + size_t(columns[qsizetype(i)])]));
    }
    QList<double> result;
    for (const auto &total : totals)
        result.append(total.value());
    return result;
}

void QueryModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_fields.size())
        return;
    // Sorting works only on rows in memory, so the rest of the result is read first; afterwards
    // the cursor is gone and no further fetches happen.
    fetchAll();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const size_t width = size_t(m_fields.size());
    std::vector<int> rows(static_cast<size_t>(m_rows));
    std::iota(rows.begin(), rows.end(), 0);
    // Row indices are sorted rather than cells, since one row spans width consecutive cells.
    // Descending order reverses the comparison, and stable_sort keeps ties in their earlier order.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const int c = compareCells(m_cells[size_t(a) * width + size_t(column)],
                                   m_cells[size_t(b) * width + size_t(column)]);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    std::vector<QVariant> sorted;
    sorted.reserve(m_cells.size());
    for (int row : rows)
        for (size_t c = 0; c < width; ++c)
            sorted.push_back(std::move(m_cells[size_t(row) * width + c]));
    m_cells = std::move(sorted);
    // Keep selections and the current cell on the same rows.
    const QModelIndexList from = persistentIndexList();
    // rows maps each new position to its old row, and whereNow inverts it. With rows = [2, 0, 1],
    // old row 2 is now at 0, row 0 at 1 and row 1 at 2.
    std::vector<int> whereNow(static_cast<size_t>(m_rows));
    for (size_t i = 0; i < rows.size(); ++i)
        whereNow[size_t(rows[i])] = int(i);
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from)
        to.append(this->index(whereNow[size_t(index.row())], index.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace mz
