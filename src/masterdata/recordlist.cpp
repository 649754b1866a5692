/*
 * Serves a master-data grid from a list of row ids. load runs the list statement once to collect
 * the ids and footer sums. rowAt and readPage then fetch whole rows on demand, kPageSize at a
 * time, through the select line and an id list, and cache them in m_pages. sort reorders only the
 * ids and drops that cache. One row's typed but unwritten values (m_shown) override what data
 * returns for that row, and an optional blank row sits after the listed ids.
 */
#include "masterdata/recordlist.h"

#include "data/error.h"
#include "data/sql.h"

#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>

namespace mz::masterdata {

RecordList::RecordList(QString selectLine, QList<Column> columns, QStringList sumFields,
                       QObject *parent)
    : QAbstractTableModel(parent), m_select(std::move(selectLine)), m_columns(std::move(columns)),
      m_sumFields(std::move(sumFields))
{
}

// Everything is read before beginResetModel, so a statement that throws leaves the previous list,
// sums and cache as they were.
void RecordList::load(const QStringList &lines, const Parameters &parameters)
{
    Sql q;
    for (const QString &line : lines)
        q.add(line);
    for (const auto &[name, value] : parameters)
        q.bind(name, value);
    q.exec();

    // Columns found by name once, not on every row of a long list.
    const QSqlRecord fields = q.record();
    // An id or sum field missing from the result throws DbError with the statement text before any
    // row is read.
    auto column = [&](const QString &field) {
        const int index = fields.indexOf(field);
        if (index < 0)
            throw DbError(QStringLiteral("没有这个字段: %1").arg(field), q.text());
        return index;
    };
    const int idColumn = column(QStringLiteral("id"));
    QVector<QPair<int, fmt::FooterSum>> summed;
    for (const QString &f : m_sumFields)
        summed.append(qMakePair(column(f), fmt::FooterSum()));
    QVector<qint64> ids;
    while (q.next()) {
        ids.append(q.value(idColumn).toLongLong());
        for (auto &[index, sum] : summed)
            sum.add(q.value(index).toDouble());
    }
    QHash<QString, fmt::FooterSum> sums;
    for (int i = 0; i < m_sumFields.size(); ++i)
        sums.insert(m_sumFields[i], summed[i].second);

    beginResetModel();
    m_lines = lines;
    m_parameters = parameters;
    m_ids = std::move(ids);
    m_sums = std::move(sums);
    // A new load drops the blank row, the page cache and any shown values, since rows may have
    // moved or gone.
    m_blank = false;
    m_pages.clear();
    m_shownId = -1;
    m_shown.clear();
    endResetModel();
}

void RecordList::reload()
{
    if (!m_lines.isEmpty())
        load(m_lines, m_parameters);
}

void RecordList::fill(Sql &q) const
{
    for (const QString &line : m_lines)
        q.add(line);
    for (const auto &[name, value] : m_parameters)
        q.bind(name, value);
}

qint64 RecordList::id(int row) const
{
    return row >= 0 && row < m_ids.size() ? m_ids[row] : 0;
}

int RecordList::rowOf(qint64 id) const
{
    // Ids of 0 or below are never looked up, so the blank row's id 0 never matches a listed row;
    // indexOf scans the ids one by one.
    return id > 0 ? int(m_ids.indexOf(id)) : -1;
}

QVariant RecordList::value(int row, const QString &field) const
{
    const Row *r = rowAt(row);
    if (!r)
        return {};
    // Fields match case-insensitively through m_fieldIndex, which the first page read fills; rowAt
    // reads a page first, so the index exists whenever a row does.
    const int i = m_fieldIndex.value(field.toLower(), -1);
    return i >= 0 && i < r->size() ? r->at(i) : QVariant();
}

double RecordList::sum(const QString &field) const
{
    return m_sums.value(field).value();
}

void RecordList::setShown(qint64 id, const QString &field, const QVariant &value)
{
    // Only one row's shown values are kept: moving to another id first clears and repaints the old
    // row.
    if (id != m_shownId) {
        clearShown();
        m_shownId = id;
    }
    m_shown.insert(field.toLower(), value);
    // Id 0 means the blank row at index m_ids.size(); with no blank row, or an unlisted id,
    // nothing is repainted but the value is still kept.
    const int row = id == 0 ? (m_blank ? int(m_ids.size()) : -1) : rowOf(id);
    for (int c = 0; row >= 0 && c < m_columns.size(); ++c) {
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            emit dataChanged(index(row, c), index(row, c), {Qt::DisplayRole, Qt::EditRole});
    }
}

void RecordList::clearShown()
{
    if (m_shownId < 0)
        return;
    const int row = m_shownId == 0 ? (m_blank ? int(m_ids.size()) : -1) : rowOf(m_shownId);
    m_shownId = -1;
    m_shown.clear();
    if (row >= 0 && !m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1), {Qt::DisplayRole, Qt::EditRole});
}

int RecordList::appendBlank()
{
    // The blank row's index is always the count of ids, so a second call returns the same row
    // without inserting.
    const int row = int(m_ids.size());
    if (!m_blank) {
        beginInsertRows({}, row, row);
        m_blank = true;
        endInsertRows();
    }
    return row;
}

void RecordList::dropBlank()
{
    if (!m_blank)
        return;
    const int row = int(m_ids.size());
    // Shown values of the new row (id 0) go with it; those of a listed row stay.
    if (m_shownId == 0) {
        m_shownId = -1;
        m_shown.clear();
    }
    beginRemoveRows({}, row, row);
    m_blank = false;
    endRemoveRows();
}

int RecordList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size()) + (m_blank ? 1 : 0);
}

int RecordList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const Column &c = m_columns[index.column()];
    // Shown values replace stored ones only for the display and edit roles and only for fields
    // that were set; id() gives 0 for the blank row, which matches m_shownId 0.
    const bool shown = m_shownId >= 0 && (role == Qt::DisplayRole || role == Qt::EditRole)
                       && id(index.row()) == m_shownId && m_shown.contains(c.field.toLower());
    const QVariant v = shown ? m_shown.value(c.field.toLower()) : value(index.row(), c.field);
    switch (role) {
    case Qt::DisplayRole: {
        if (v.isNull())
            return QString();
        const int type = v.typeId();
        // Decimals -1 formats through fmt::plain; any other value formats through fmt::fixed with
        // that many places.
        if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int) {
            const double d = v.toDouble();
            return c.decimals >= 0 ? fmt::fixed(d, c.decimals) : fmt::plain(d);
        }
        return v.toString();
    }
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole: {
        const int type = v.typeId();
        if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant RecordList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_columns.size())
        return m_columns[section].title;
    if (orientation == Qt::Horizontal && role == FieldRole && section >= 0
        && section < m_columns.size())
        return m_columns[section].field;
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

void RecordList::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size() || m_lines.isEmpty())
        return;
    // One more run of the list statement reads the column for every row,
    // without reading the rows themselves.
    Sql q;
    fill(q);
    q.exec();
    const QString field = m_columns[column].field;
    QHash<qint64, QVariant> key;
    // Keys are held by id; an id missing from this run gets a null key and so sorts first in
    // ascending order.
    while (q.next())
        key.insert(q.value(QStringLiteral("id")).toLongLong(), q.value(field));
    auto less = [](const QVariant &a, const QVariant &b) {
        if (a.isNull() || b.isNull())
            return a.isNull() && !b.isNull();
        const bool an = a.typeId() != QMetaType::QString, bn = b.typeId() != QMetaType::QString;
        if (an && bn)
            return a.toDouble() < b.toDouble();
        if (an != bn)
            return an; // numbers before texts
        return a.toString() < b.toString();
    };
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are remembered by id before the ids move, then remapped to each id's new
    // row; the blank row (id 0) keeps its row number.
    const QModelIndexList persistent = persistentIndexList();
    QList<qint64> persistentIds;
    for (const QModelIndex &i : persistent)
        persistentIds << id(i.row());
    std::stable_sort(m_ids.begin(), m_ids.end(), [&](qint64 x, qint64 y) {
        return order == Qt::AscendingOrder ? less(key.value(x), key.value(y)) : less(key.value(y), key.value(x));
    });
    // Pages are cached by row position, so after reordering they no longer match and are dropped.
    m_pages.clear();
    QModelIndexList moved;
    for (qsizetype i = 0; i < persistent.size(); ++i) {
        const int row = persistentIds[i] ? rowOf(persistentIds[i]) : persistent[i].row();
        moved << index(row, persistent[i].column());
    }
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

const RecordList::Row *RecordList::rowAt(int row) const
{
    if (row < 0 || row >= m_ids.size())
        return nullptr;
    const int page = row / kPageSize;
    auto it = m_pages.constFind(page);
    if (it == m_pages.constEnd()) {
        readPage(page);
        it = m_pages.constFind(page);
        // readPage inserts the page even when its query fails, so the lookup after it normally
        // succeeds.
        if (it == m_pages.constEnd())
            return nullptr;
    }
    const int inPage = row % kPageSize;
    // A row the query did not return is an empty Row, whose size 0 makes value return null.
    return inPage < it->size() ? &(*it)[inPage] : nullptr;
}

void RecordList::readPage(int page) const
{
    // Example with kPageSize 200 and 450 ids: row 450 is out of range, and page 2 binds ids 400 to
    // 449 as :i0 to :i49.
    const int first = page * kPageSize;
    const int last = std::min(int(m_ids.size()), first + kPageSize);
    QStringList placeholders;
    for (int i = first; i < last; ++i)
        placeholders << QStringLiteral(":i%1").arg(i - first);
    Sql q(m_select);
    q.add(QStringLiteral("where id in (%1)").arg(placeholders.join(QLatin1Char(','))));
    for (int i = first; i < last; ++i)
        q.bind(QStringLiteral("i%1").arg(i - first), m_ids[i]);

    QVector<Row> rows(last - first);
    try {
        q.exec();
        // Field positions come from the first page that runs and serve every later page, since all
        // pages use the same select line.
        if (m_fieldIndex.isEmpty()) {
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i)
                m_fieldIndex.insert(r.fieldName(i).toLower(), i);
        }
        const int fields = int(m_fieldIndex.size());
        QHash<qint64, int> where;
        for (int i = first; i < last; ++i)
            where.insert(m_ids[i], i - first);
        while (q.next()) {
            // Rows are placed by id, not by the order the database returns them; an id that was
            // not asked for is skipped.
            const int at = where.value(q.value(QStringLiteral("id")).toLongLong(), -1);
            if (at < 0)
                continue;
            Row row;
            row.reserve(fields);
            for (int f = 0; f < fields; ++f)
                row.append(q.value(f));
            rows[at] = std::move(row);
        }
    } catch (...) {
        // A row deleted by another workstation since the list was read, or a
        // failing page, shows as an empty row rather than ending the screen.
    }
    m_pages.insert(page, std::move(rows));
}

} // namespace mz::masterdata
