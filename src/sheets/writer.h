#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace mz::sheets {

// Cells of one worksheet: rows top down from row 1, cells left to right
// from column A. A null or empty value leaves the cell empty; numbers are
// written as numbers, everything else as text.
using CellRows = QList<QVariantList>;

struct WriteOptions {
    // Characters of each column's width, from column A; missing ones keep
    // the default width.
    QList<double> columnWidths;
    // Stores texts inside the sheet instead of in the shared string table
    // (the constant-memory form some programs write).
    bool inlineStrings = false;
};

// Writes a one-sheet .xlsx workbook, replacing the file. Throws mz::Error
// when the file cannot be written.
void writeWorkbook(const QString &path, const QString &sheetName, const CellRows &rows,
                   const WriteOptions &options = {});

// A name Excel accepts for a worksheet: at most 31 characters, none of
// []:*?/\ (each replaced by '_').
QString validSheetName(const QString &name);

} // namespace mz::sheets
