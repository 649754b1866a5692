#include "sheets/import.h"

#include "data/dialect.h"
#include "data/format.h"
#include "data/schema.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "sheets/reader.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include <cmath>

namespace mz::sheets {

namespace {

const QStringList &partyColumns()
{
    static const QStringList c = {"编号", "名称", "电话", "传真", "地址",
                                  "邮编", "联系人", "开户银行", "帐号", "备注"};
    return c;
}

const QStringList &materialColumns()
{
    static const QStringList c = {"编号", "商品编码", "名称", "仓库数量", "型号", "规格", "分类",
                                  "单位", "进价", "售价", "库存上限", "库存下限", "厂家", "拼音码",
                                  "五笔码", "供应商", "仓库名称", "产地", "备注"};
    return c;
}

const QString kCode = QStringLiteral("编号");

// Integer columns hold 32 bits on every engine; other numbers stay below
// the magnitude the program's boxes accept.
constexpr double kMaxLong = 2147483647.0;
constexpr double kMaxMagnitude = 1e12;

QString normalHeader(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        if (c == QChar(0xff08))
            result += QLatin1Char('(');
        else if (c == QChar(0xff09))
            result += QLatin1Char(')');
        else
            result += c;
    }
    return result;
}

// Column name -> sheet column of one row, as far as the row names import
// columns. A material list exported from the materials screen carries the
// grid's titles for the two codes; they name the same columns.
QHash<QString, qsizetype> headerColumns(ImportKind kind, const SheetRow &row)
{
    const QStringList wanted = importColumns(kind) + optionalImportColumns(kind);
    QHash<QString, qsizetype> found;
    for (qsizetype c = 0; c < row.cells.size(); ++c) {
        if (row.cells[c].metaType().id() != QMetaType::QString)
            continue;
        QString name = normalHeader(row.cells[c].toString());
        if (kind == ImportKind::Materials) {
            if (name == QStringLiteral("编号(条码)"))
                name = kCode;
            else if (name == QStringLiteral("编号2"))
                name = QStringLiteral("商品编码");
        }
        for (const QString &w : wanted) {
            if (w.compare(name, Qt::CaseInsensitive) == 0 && !found.contains(w))
                found.insert(w, c);
        }
    }
    return found;
}

struct Header {
    int row = 0;
    QHash<QString, qsizetype> columns;
};

// The column names are in the first row. A list this program exported
// has its title above them, in a row of its own: then they are in row 2.
Header findHeader(ImportKind kind, const Sheet &sheet)
{
    const SheetRow *first = nullptr;
    const SheetRow *second = nullptr;
    for (const SheetRow &row : sheet.rows) {
        if (row.number == 1)
            first = &row;
        else if (row.number == 2)
            second = &row;
    }
    Header header{1, first ? headerColumns(kind, *first) : QHash<QString, qsizetype>()};
    if (!header.columns.contains(kCode) && second) {
        const QHash<QString, qsizetype> below = headerColumns(kind, *second);
        if (header.columns.isEmpty() && below.contains(kCode))
            header = Header{2, below};
    }
    QStringList missing;
    for (const QString &column : importColumns(kind)) {
        if (!header.columns.contains(column))
            missing << QStringLiteral("“%1”").arg(column);
    }
    if (!missing.isEmpty())
        throw ImportError(QStringLiteral("缺少列%1").arg(missing.join(QStringLiteral("、"))), header.row);
    return header;
}

struct Target {
    QString name;
    ColumnType type = ColumnType::Text;
    int width = 0;
};

// The columns written: every import column, and the optional ones the
// sheet has.
QList<Target> targets(ImportKind kind, const Header &header)
{
    const schema::Table *table = schema::findTable(importTable(kind));
    QList<Target> result;
    for (const QString &name : importColumns(kind) + optionalImportColumns(kind)) {
        if (!header.columns.contains(name))
            continue;
        Target t{name};
        for (const schema::Column &c : table->columns) {
            if (c.name == name) {
                t.type = c.type;
                t.width = c.width;
            }
        }
        result << t;
    }
    return result;
}

// One sheet value as the column stores it; empty cells stay empty (NULL),
// except the code, which is compared and is stored as text.
QVariant convert(const Target &target, const QVariant &cell, int row)
{
    const bool isNumber = cell.metaType().id() == QMetaType::Double;
    // A workbook may hold NaN or infinity where a number belongs; no column
    // of ours can take it, as a number or as text.
    if (isNumber && !std::isfinite(cell.toDouble())) {
        throw ImportError(QStringLiteral("“%1”不是数字：“%2”").arg(target.name, QString::number(cell.toDouble())),
                          row);
    }
    if (target.type == ColumnType::Text) {
        QString text = isNumber ? fmt::general(cell.toDouble()) : cell.toString().trimmed();
        if (target.width > 0 && text.size() > target.width) {
            throw ImportError(QStringLiteral("“%1”最多%2个字，这里是“%3”")
                                  .arg(target.name)
                                  .arg(target.width)
                                  .arg(text.size() > 30 ? text.left(30) + QStringLiteral("…") : text),
                              row);
        }
        if (text.isEmpty())
            return target.name == kCode ? QVariant(QString()) : QVariant();
        return text;
    }

    double value = 0;
    if (cell.isNull() || (!isNumber && cell.toString().trimmed().isEmpty()))
        return {};
    if (isNumber) {
        value = cell.toDouble();
    } else if (!fmt::parseNumber(cell.toString(), &value)) {
        throw ImportError(QStringLiteral("“%1”不是数字：“%2”").arg(target.name, cell.toString()), row);
    }
    // Only a value inside the range reaches the conversion to an integer.
    const bool isLong = target.type == ColumnType::Long;
    const double stored = isLong ? std::round(value) : value;
    const bool inRange = isLong ? std::fabs(stored) <= kMaxLong : std::fabs(stored) < kMaxMagnitude;
    if (!inRange)
        throw ImportError(QStringLiteral("“%1”超出范围：%2").arg(target.name, fmt::general(value)), row);
    if (isLong)
        return qint64(stored);
    return value;
}

} // namespace

ImportError::ImportError(const QString &detail, int sheetRow)
    : Error(kImportFailed + QLatin1Char('\n')
            + (sheetRow > 0 ? QStringLiteral("第%1行：%2").arg(sheetRow).arg(detail) : detail))
    , m_detail(detail)
    , m_row(sheetRow)
{
}

ImportError::ImportError(const QString &message)
    : Error(message)
    , m_detail(message)
    , m_row(0)
    , m_fileAtFault(false)
{
}

std::optional<ImportError> ImportError::fromDatabase(const DbError &error)
{
    switch (error.fault()) {
    case DbFault::Busy:
    case DbFault::Conflict:
        return ImportError(QStringLiteral("数据库正忙：另一个程序或另一台电脑正在写入数据。\n"
                                          "这次导入没有完成，什么也没有导入，请稍后再试。"));
    case DbFault::Full:
        return ImportError(QStringLiteral("磁盘空间不足，数据库无法再写入。\n"
                                          "这次导入没有完成，什么也没有导入，请腾出磁盘空间后再试。"));
    case DbFault::Denied:
    case DbFault::Duplicate:
    case DbFault::Other:
        break;
    }
    return std::nullopt;
}

QString importDoneMessage(ImportKind kind, const ImportResult &result)
{
    QString text = QStringLiteral("导入操作成功！\n新增 %1 条，编号已有而跳过 %2 条。")
                       .arg(result.added)
                       .arg(result.skipped);
    const QString holder = kind == ImportKind::Materials   ? QStringLiteral("材料")
                           : kind == ImportKind::Customers ? QStringLiteral("客户")
                                                           : QStringLiteral("供应商");
    constexpr qsizetype kNamed = 10;
    for (qsizetype i = 0; i < std::min(kNamed, result.skippedRows.size()); ++i) {
        const SkippedRow &r = result.skippedRows[i];
        text += QStringLiteral("\n第%1行：编号“%2”已经是%3“%4”的编号。").arg(r.row).arg(r.code, holder, r.holder);
    }
    if (result.skippedRows.size() > kNamed)
        text += QStringLiteral("\n……");
    return text;
}

QString importTable(ImportKind kind)
{
    switch (kind) {
    case ImportKind::Customers:
        return QStringLiteral("cust");
    case ImportKind::Suppliers:
        return QStringLiteral("gys");
    case ImportKind::Materials:
        break;
    }
    return QStringLiteral("goods");
}

QStringList importColumns(ImportKind kind)
{
    return kind == ImportKind::Materials ? materialColumns() : partyColumns();
}

QStringList optionalImportColumns(ImportKind kind)
{
    if (kind == ImportKind::Materials)
        return {QStringLiteral("会员价"), QStringLiteral("批发价")};
    return {};
}

QList<ExportColumn> withImportColumns(ImportKind kind, QList<ExportColumn> columns)
{
    for (const QString &name : importColumns(kind) + optionalImportColumns(kind)) {
        const bool shown = std::any_of(columns.cbegin(), columns.cend(),
                                       [&name](const ExportColumn &c) { return c.field == name; });
        if (!shown)
            columns << ExportColumn{name, name};
    }
    return columns;
}

ImportResult importFile(ImportKind kind, const QString &path)
{
    const QString name = QFileInfo(path).completeBaseName();
    Sheet sheet;
    try {
        try {
            sheet = readSheet(path, name);
        } catch (const SheetError &) {
            // A sheet name holds at most 31 characters: a longer file name
            // is matched by the name a sheet can carry.
            if (validSheetName(name) == name)
                throw;
            sheet = readSheet(path, validSheetName(name));
        }
    } catch (const SheetError &e) {
        throw ImportError(e.message(), 0);
    }
    const Header header = findHeader(kind, sheet);
    const QList<Target> columns = targets(kind, header);
    const QString table = importTable(kind);

    QStringList names;
    QStringList placeholders;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        names << columns[i].name;
        placeholders << QStringLiteral(":c%1").arg(i);
    }
    const QString insertLine = QStringLiteral("insert into %1 (%2)").arg(table, names.join(QStringLiteral(", ")));
    const QString valuesLine = QStringLiteral("values (%1)").arg(placeholders.join(QStringLiteral(", ")));

    int row = 0;
    try {
        // The look for the code and the insert in one unit of work: a
        // second import of the same code at another workstation finds it
        // there (or runs again after this one, and then finds it).
        return atomically([&] {
            ImportResult result;
            for (const SheetRow &sheetRow : sheet.rows) {
                if (sheetRow.number <= header.row)
                    continue;
                row = sheetRow.number;
                QVariantList values;
                bool empty = true;
                for (const Target &column : columns) {
                    const QVariant cell = sheetRow.cell(header.columns.value(column.name));
                    values << convert(column, cell, row);
                    if (!cell.isNull() && !cell.toString().trimmed().isEmpty())
                        empty = false;
                }
                // Rows left over from formatting or deleting in the workbook.
                if (empty)
                    continue;

                Sql exists(QStringLiteral("select 名称 from ") + table);
                exists.add(QStringLiteral("where 编号 = :bh order by id")).bind("bh", values.first());
                exists.exec();
                if (exists.next()) {
                    ++result.skipped;
                    result.skippedRows.append({row, values.first().toString(), exists.value(0).toString()});
                    continue;
                }
                Sql insert(insertLine);
                insert.add(valuesLine);
                for (qsizetype i = 0; i < values.size(); ++i)
                    insert.bind(QStringLiteral("c%1").arg(i), values[i]);
                insert.exec();
                ++result.added;
            }
            return result;
        });
    } catch (const ImportError &) {
        throw;
    } catch (const DbError &e) {
        // The transaction took everything back; what stopped the import
        // is the database, not the file.
        if (const std::optional<ImportError> stopped = ImportError::fromDatabase(e))
            throw *stopped;
        throw ImportError(e.message(), row);
    } catch (const Error &e) {
        throw ImportError(e.message(), row);
    }
}

CellRows materialTemplateCells()
{
    CellRows cells;
    QVariantList titles;
    for (const QString &c : materialColumns())
        titles << c;
    cells << titles;
    // A typical board: the codes as text, so Excel keeps every digit.
    cells << QVariantList{QStringLiteral("6901234567892"), QStringLiteral("AK-003"), QStringLiteral("亚克力板"),
                          20.0, QStringLiteral("3mm"), QStringLiteral("1220×2440"), QStringLiteral("板材"),
                          QStringLiteral("张"), 85.5, 128.0, 100.0, 10.0, QStringLiteral("华南塑胶厂"),
                          QStringLiteral("YKLB"), QStringLiteral("GDLS"), QStringLiteral("华南材料公司"),
                          QStringLiteral("主仓库"), QStringLiteral("广东"), QStringLiteral("透明")};
    return cells;
}

void writeMaterialTemplate(const QString &path)
{
    WriteOptions options;
    for (qsizetype i = 0; i < materialColumns().size(); ++i)
        options.columnWidths << 12.0;
    options.columnWidths[0] = 16.0;
    writeWorkbook(path, QFileInfo(path).completeBaseName(), materialTemplateCells(), options);
}

} // namespace mz::sheets
