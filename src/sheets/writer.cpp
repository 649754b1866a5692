/*
 * Writes a one-sheet .xlsx file through libxlsxwriter from rows of QVariant cells. writeWorkbook
 * first removes any existing file, then creates the workbook and its sheet, using a name made
 * acceptable by validSheetName. It applies the column widths and writes each cell as a number or
 * as text according to its QVariant type. Closing always happens, and any failure from the sheet,
 * a cell or the close removes the partial file and throws Error.
 */
#include "sheets/writer.h"

#include "data/error.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>

#include <xlsxwriter.h>

#include <cmath>
#include <limits>

namespace mz::sheets {

namespace {

// Only numeric QVariant types become number cells; numeric text such as the QString "12" stays
// text.
bool isNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Dates and date-times use fixed patterns, and a bool becomes one of two fixed words. Anything
// else goes through QVariant::toString.
QString cellText(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return value.toString();
    }
}

// Adds libxlsxwriter's own description of the error code after the path.
QString writeFailure(const QString &path, lxw_error error)
{
    return QStringLiteral("无法写入表格文件 %1：%2")
        .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error)));
}

// Excel keeps at most this many characters in one cell.
constexpr qsizetype kMaxCellText = 32767;

} // namespace

QString validSheetName(const QString &name)
{
    QString result = name;
    for (QChar &c : result) {
        // Each forbidden character becomes '_', so "a/b:c" becomes "a_b_c".
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    }
    // An apostrophe may neither begin nor end a sheet name.
    if (result.startsWith(QLatin1Char('\'')))
        result[0] = QLatin1Char('_');
    // Cut to 31 characters before the end check, because truncation can bring an apostrophe to the
    // end.
    result = result.left(31);
    if (result.endsWith(QLatin1Char('\'')))
        result[result.size() - 1] = QLatin1Char('_');
    // A name left empty or blank falls back to a default.
    if (result.trimmed().isEmpty())
        result = QStringLiteral("Sheet1");
    return result;
}

void writeWorkbook(const QString &path, const QString &sheetName, const CellRows &rows,
                   const WriteOptions &options)
{
    // The row count is checked before the old file is touched, so a list that is too long leaves
    // an existing file in place.
    if (rows.size() > LXW_ROW_MAX)
        throw Error(QStringLiteral("表格最多 %1 行，要写入的有 %2 行").arg(LXW_ROW_MAX).arg(rows.size()));

    // libxlsxwriter only creates the file when the workbook is closed and
    // fails then if it exists and cannot be replaced; remove it first so
    // the error names the real cause.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw Error(QStringLiteral("无法替换文件 %1，它可能正被别的程序使用").arg(QDir::toNativeSeparators(path)));

    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options workbookOptions{};
    // libxlsxwriter's constant_memory mode writes strings inline and flushes rows as it goes.
    workbookOptions.constant_memory = options.inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *workbook = workbook_new_opt(file.constData(), &workbookOptions);
    if (!workbook)
        throw Error(QStringLiteral("无法建立表格文件 %1").arg(QDir::toNativeSeparators(path)));

    const QByteArray name = validSheetName(sheetName).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, name.constData());
    // A null sheet is recorded as a failure, so the workbook is still closed below and the file
    // removed.
    lxw_error failure = sheet ? LXW_NO_ERROR : LXW_ERROR_SHEETNAME_ALREADY_USED;

    // Widths for columns past the last allowed column are ignored, and zero or negative widths
    // keep the default.
    for (int c = 0; sheet && c < options.columnWidths.size() && c <= LXW_COL_MAX; ++c) {
        if (options.columnWidths[c] > 0)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), options.columnWidths[c], nullptr);
    }

    for (qsizetype r = 0; sheet && failure == LXW_NO_ERROR && r < rows.size(); ++r) {
        const QVariantList &cells = rows[r];
        // Cells beyond the last allowed column are dropped.
        const qsizetype columns = std::min<qsizetype>(cells.size(), qsizetype(LXW_COL_MAX) + 1);
        for (qsizetype c = 0; c < columns; ++c) {
            const QVariant &value = cells[c];
            // Null values, non-finite numbers and empty text leave the cell empty instead of
            // failing.
            if (value.isNull())
                continue;
            const auto row = lxw_row_t(r);
            const auto col = lxw_col_t(c);
            lxw_error error = LXW_NO_ERROR;
            if (isNumber(value)) {
                const double number = value.toDouble();
                if (!std::isfinite(number))
                    continue;
                error = worksheet_write_number(sheet, row, col, number, nullptr);
            } else {
                const QString text = cellText(value);
                if (text.isEmpty())
                    continue;
                // Text longer than the cell limit is cut, counted in QString units, before the
                // conversion to UTF-8.
                const QByteArray utf8 = text.left(kMaxCellText).toUtf8();
                error = worksheet_write_string(sheet, row, col, utf8.constData(), nullptr);
            }
            // The first cell error ends this row, and the outer loop's condition skips the
            // remaining rows.
            if (error != LXW_NO_ERROR) {
                failure = error;
                break;
            }
        }
    }

    // Closing happens even after a failure because it releases the workbook. A close error counts
    // only when nothing failed before it, so the first cause is the one reported.
    const lxw_error closed = workbook_close(workbook);
    if (failure == LXW_NO_ERROR)
        failure = closed;
    if (failure != LXW_NO_ERROR) {
        // The partial file is removed so no half-written workbook is left behind.
        QFile::remove(path);
        throw Error(writeFailure(path, failure));
    }
}

} // namespace mz::sheets
