#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "data/format.h"

namespace mz {
class Sql;
}

namespace mz::masterdata {

// The rows of a master-data list as a grid shows them. Running the list
// statement keeps only each row's id and the column sums; the rows' values
// are read a page at a time when the grid first shows them, so typing into
// a quick-search box over a hundred thousand materials stays quick.
class RecordList : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        int decimals = -1; // -1: numbers as typed; otherwise fixed decimals
    };
    using Parameters = QList<QPair<QString, QVariant>>;

    // `selectLine` is the statement's first line ("select * from cust");
    // pages are read with it and "where id in (...)".
    RecordList(QString selectLine, QList<Column> columns, QStringList sumFields = {},
               QObject *parent = nullptr);

    // Runs the list statement (its lines and parameters). Throws DbError.
    void load(const QStringList &lines, const Parameters &parameters);
    // The same statement again, e.g. after a row was written.
    void reload();
    // Puts the list statement into `q` (lines and parameters), for a print
    // or an export of exactly the rows listed.
    void fill(Sql &q) const;

    const QList<Column> &columns() const { return m_columns; }
    qint64 id(int row) const;   // 0 for the appended blank row or no row
    int rowOf(qint64 id) const; // -1 when the list does not hold it
    QVariant value(int row, const QString &field) const;
    double sum(const QString &field) const;

    // What the boxes hold for one row being edited (id 0: the new row),
    // shown in its place before it is written. Reading the list again, or
    // dropping the new row, forgets it.
    void setShown(qint64 id, const QString &field, const QVariant &value);
    void clearShown();

    // An empty row at the end of the list, for a record being added.
    int appendBlank();
    bool hasBlank() const { return m_blank; }
    void dropBlank();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Orders the listed rows by a column (nulls first, numbers as numbers,
    // text by character code); stable, so equal values keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The role under which a column's header gives its field name (the
    // program's grid maps columns by it).
    static constexpr int FieldRole = Qt::UserRole + 1;

    static constexpr int kPageSize = 200;

private:
    using Row = QVariantList;
    const Row *rowAt(int row) const;
    void readPage(int page) const;

    QString m_select;
    QList<Column> m_columns;
    QStringList m_sumFields;
    QStringList m_lines;
    Parameters m_parameters;

    QVector<qint64> m_ids;
    QHash<QString, fmt::FooterSum> m_sums;
    bool m_blank = false;
    qint64 m_shownId = -1; // the row whose boxes are being typed into
    QHash<QString, QVariant> m_shown; // lower-case field -> value

    mutable QHash<QString, int> m_fieldIndex; // lower-case field -> position in a row
    mutable QHash<int, QVector<Row>> m_pages;
};

} // namespace mz::masterdata
