#pragma once

#include "data/dialect.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace mz::schema {

struct Column {
    QString name;
    ColumnType type;
    int width = 0;        // characters of a text(n) column; 0 for no limit
    QString defaultValue; // SQL literal, empty for none
};

struct Table {
    QString name;
    QList<Column> columns;
};

struct Index {
    QString table;
    QStringList columns;
};

// The tables of the first release, in creation order, with the text
// widths of the schema's latest version (the boxes keep to the widths; the
// database does not hold them). Every table also has the surrogate key
// `id`, which is not listed here.
const QList<Table> &tables();
const QList<Index> &indexes();

// The six working line tables (pur, purth, sale, saleth, move, bad). Since
// schema step 3 each also has the column `owner`: the workstation whose
// document the line belongs to.
const QStringList &workingLineTables();

// The permission columns of usertable, in screen order.
const QStringList &permissionColumns();

const Table *findTable(const QString &name);

// The columns that later steps of the schema's history add to tables of
// the first release (after that release's columns, in the order of the
// steps), and the names of a table's columns in the latest version, `id`
// left out.
const QList<Table> &addedColumns();
QStringList columnNames(const QString &table);

// The tables later steps of the schema's history create (the stock
// movement log, the receipt history), with their columns, `id` left out;
// and every table of the latest version, the version table included. A
// database lacking one of them cannot be used (integrity::requireSchema).
const QList<Table> &addedTables();
QStringList allTableNames();
// Width of a text(n) column, 0 when the column has no fixed width or is
// not a text column; -1 when there is no such column.
int columnWidth(const QString &table, const QString &column);

// The statements that create the first release's schema with its initial
// rows, in the given dialect.
QStringList createStatements(const Dialect &dialect);

} // namespace mz::schema
