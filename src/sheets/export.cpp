/*
 * Turns a list as a grid shows it into an .xlsx workbook and hands it to the desktop. Rows come
 * from a statement that has been run or from a model. exportCells lays out the title, the column
 * titles and the values. exportWorkbook makes the folder, sizes the columns and writes the file,
 * and exportAndOpen then opens it. suggestedExportPath builds the default name from the title and
 * the current time.
 */
#include "sheets/export.h"

#include "data/clock.h"
#include "data/error.h"
#include "data/format.h"
#include "data/sql.h"

#include <QAbstractItemModel>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace mz::sheets {

namespace {

QString withoutBlanks(const QString &title)
{
    QString result;
    result.reserve(title.size());
    for (const QChar c : title) {
        if (!c.isSpace())
            result += c;
    }
    return result;
}

// Width in Excel's character units: CJK characters take two.
double displayWidth(const QString &text)
{
    double width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2e80 ? 2.0 : 1.0;
    return width;
}

QString shownText(const QVariant &value)
{
    // Doubles are measured as fmt::general writes them rather than as QVariant's own text.
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return fmt::general(value.toDouble());
    return value.toString();
}

// File names may not hold the characters the desktops reserve.
QString fileNameFor(const QString &title)
{
    QString name = title.trimmed();
    for (QChar &c : name) {
        // Each reserved or control character becomes an underscore: "a/b:c" gives "a_b_c.xlsx".
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("导出"));
    return name + QStringLiteral(".xlsx");
}

QString withXlsxSuffix(const QString &path)
{
    // Compared case-insensitively: "r.XLSX" is kept as it is, and "r.csv" becomes "r.csv.xlsx".
    return QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0
               ? path
               : path + QStringLiteral(".xlsx");
}

} // namespace

QList<QVariantList> rowsFromQuery(Sql &query, const QList<ExportColumn> &columns)
{
    QList<QVariantList> rows;
    // Reads forward until next() fails, so the statement must already have been run, and it is
    // used up afterwards.
    while (query.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (const ExportColumn &column : columns)
            row << query.value(column.field);
        rows << row;
    }
    return rows;
}

QList<QVariantList> rowsFromModel(const QAbstractItemModel &model, const QList<int> &modelColumns)
{
    QList<QVariantList> rows;
    const int count = model.rowCount();
    rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        QVariantList row;
        row.reserve(modelColumns.size());
        for (const int c : modelColumns)
            row << model.data(model.index(r, c), Qt::EditRole);
        rows << row;
    }
    return rows;
}

CellRows exportCells(const ExportList &list)
{
    CellRows cells;
    cells << QVariantList{QVariant(), QVariant(), list.title};
    if (list.rows.isEmpty())
        return cells;

    QVariantList titles;
    for (const ExportColumn &column : list.columns)
        titles << withoutBlanks(column.title);
    cells << titles;
    for (const QVariantList &row : list.rows)
        cells << row.mid(0, list.columns.size());
    return cells;
}

QString suggestedExportPath(const QString &title)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when no documents folder is named or it does not exist.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString moment = Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    return QDir(folder).filePath(fileNameFor(title.trimmed() + QLatin1Char('_') + moment));
}

QString exportWorkbook(const ExportList &list, const QString &chosen)
{
    const QString path = withXlsxSuffix(chosen);
    const QString dir = QFileInfo(path).absolutePath();
    // The folder is made first, so a path in a new folder works; a failure throws before anything
    // is written.
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("无法建立文件夹 %1").arg(QDir::toNativeSeparators(dir)));

    // Wide enough for the title and the longest value of each column, so
    // the sheet reads without widening columns by hand.
    WriteOptions options;
    for (qsizetype c = 0; c < list.columns.size(); ++c) {
        double width = displayWidth(withoutBlanks(list.columns[c].title));
        for (const QVariantList &row : list.rows) {
            if (c < row.size())
                width = std::max(width, displayWidth(shownText(row[c])));
        }
        // Two characters of margin are added, then the width is kept between 8 and 60: text
        // measuring 8 gives 10, text measuring 100 gives 60.
        options.columnWidths << std::clamp(width + 2.0, 8.0, 60.0);
    }

    // The import reads the sheet named after the file.
    writeWorkbook(path, QFileInfo(path).completeBaseName(), exportCells(list), options);
    return path;
}

bool openWithDesktop(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString notOpenedMessage(const QString &path)
{
    return QStringLiteral("没有找到可以打开表格的程序!\n文件已保存在:\n%1")
        .arg(QDir::toNativeSeparators(path));
}

QString exportAndOpen(const ExportList &list, const QString &chosen)
{
    const QString path = exportWorkbook(list, chosen);
    return openWithDesktop(path) ? QString() : notOpenedMessage(path);
}

} // namespace mz::sheets
