#pragma once

#include "data/error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace mz::sheets {

// One row of a worksheet as stored: its row number (1 for the first sheet
// row) and its cells from column A. A text cell is a QString, a number a
// double, an empty cell a null QVariant. Rows the file does not store
// (empty rows) are not listed.
struct SheetRow {
    int number = 0;
    QVariantList cells;

    QVariant cell(qsizetype column) const { return column < cells.size() ? cells[column] : QVariant(); }
};

struct Sheet {
    QString name;
    QList<SheetRow> rows;
};

// The workbook cannot be read as asked: not a workbook, damaged,
// truncated, or without the sheet. The message says which, in words a
// clerk understands.
class SheetError : public Error {
public:
    using Error::Error;
};

// The names of the workbook's worksheets, in workbook order. .xlsx and
// .xls files are told apart by their content, not their name.
QStringList sheetNames(const QString &path);

// Reads the worksheet whose name matches `name` (letter case ignored, as
// Excel does).
Sheet readSheet(const QString &path, const QString &name);

} // namespace mz::sheets
