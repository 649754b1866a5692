#pragma once

#include "sheets/writer.h"

#include <QList>
#include <QString>

class QAbstractItemModel;

namespace mz {
class Sql;
}

namespace mz::sheets {

// One visible grid column, in grid order: the field it shows and the
// title above it.
struct ExportColumn {
    QString field;
    QString title;
};

// A list as the grid shows it: one value per visible column in each row.
struct ExportList {
    QString title;
    QList<ExportColumn> columns;
    QList<QVariantList> rows;
};

// The rows of a statement that has been run, read by the columns' fields.
QList<QVariantList> rowsFromQuery(Sql &query, const QList<ExportColumn> &columns);
// The rows of a model (Qt::EditRole data), one value per given model column.
QList<QVariantList> rowsFromModel(const QAbstractItemModel &model, const QList<int> &modelColumns);

// The sheet the shop is used to: the title in row 1 column C, the column
// titles without blanks in row 2, the rows from row 3. An empty list gives
// the title alone, because the titles come with the rows.
CellRows exportCells(const ExportList &list);

// Where an export is offered to go: the user's documents folder, named
// after the list's title with the date and time ("材料资料_20260315_103000.xlsx").
QString suggestedExportPath(const QString &title);

// Writes the list into `path` (".xlsx" added when it has another
// extension), in a sheet named after the file, so that the file imports
// back as it is. Returns the path written. Throws mz::Error when the file
// cannot be written.
QString exportWorkbook(const ExportList &list, const QString &path);

// Hands the file to the desktop's spreadsheet program. False when nothing
// took it; the screen then tells the user where the file is with
// notOpenedMessage().
bool openWithDesktop(const QString &path);
QString notOpenedMessage(const QString &path);

// What an export command does once the user chose the file: write the
// list, hand it to the desktop. Returns an empty text when a program took
// the file, otherwise the message that says where it is. Throws mz::Error
// when the file cannot be written.
QString exportAndOpen(const ExportList &list, const QString &path);

} // namespace mz::sheets
