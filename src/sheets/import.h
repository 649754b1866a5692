#pragma once

#include "data/error.h"
#include "sheets/export.h"
#include "sheets/writer.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace mz::sheets {

enum class ImportKind { Customers, Suppliers, Materials };

// A sheet row not imported because its code is already in the table,
// with the name of the row that has the code.
struct SkippedRow {
    int row = 0; // sheet row
    QString code;
    QString holder;
};

// What an import did, for the screen's success message.
struct ImportResult {
    int added = 0;   // rows appended
    int skipped = 0; // rows whose code was already there
    QList<SkippedRow> skippedRows;
};

// The message of a failed import: the shop's wording, then one line that
// says what was wrong and, when a row was at fault, which sheet row.
class ImportError : public Error {
public:
    ImportError(const QString &detail, int sheetRow);
    const QString &detail() const noexcept { return m_detail; }
    int sheetRow() const noexcept { return m_row; } // 0 when no row was at fault
    // False when the file was fine but the database could not take it
    // (busy, disk full); the message then says that instead.
    bool fileAtFault() const noexcept { return m_fileAtFault; }

    // The import stopped by a database that is busy or full, in the words
    // the user needs; nothing for other database failures.
    static std::optional<ImportError> fromDatabase(const DbError &error);

private:
    explicit ImportError(const QString &message);

    QString m_detail;
    int m_row;
    bool m_fileAtFault = true;
};

inline const QString kImportFailed =
    QStringLiteral("无效的数据文件,\n请检查EXCEL数据格式是否正确\n是否跟要求一致");
inline const QString kImportFailedCaption = QStringLiteral("错误提示");
inline const QString kImportDoneCaption = QStringLiteral("操作提示");

// "导入操作成功！" with the counts, and for the first rows skipped the
// material (customer, supplier) that has the code.
QString importDoneMessage(ImportKind kind, const ImportResult &result);

// The target table and the columns read from the sheet, in the order the
// import workbook lists them; each must be in the sheet.
QString importTable(ImportKind kind);
QStringList importColumns(ImportKind kind);
// Columns read when the sheet has them and left empty otherwise: the
// material prices the import workbook does not list but an export does.
QStringList optionalImportColumns(ImportKind kind);

// An export's columns with every column the import reads added after
// them (under its own name) when the list does not show it, so that an
// exported list imports back without loss.
QList<ExportColumn> withImportColumns(ImportKind kind, QList<ExportColumn> columns);

// Reads the sheet named after the file (its name without folder and
// extension); its first row holds the column names. Every row whose code
// is not yet in the table is appended, the others are skipped; all in one
// unit of work, so a file that fails anywhere adds nothing, and a code
// another workstation stores meanwhile is skipped, never stored twice.
// Throws ImportError.
ImportResult importFile(ImportKind kind, const QString &path);

// The material import workbook: the column names in row 1 and one
// sample row, in a sheet named after the file.
CellRows materialTemplateCells();
void writeMaterialTemplate(const QString &path);

} // namespace mz::sheets
