// mozhou-xls: reads an Excel 97-2003 workbook with FreeXL for the program
// (sheets/xlsprotocol.h says what it writes). The program starts it as a
// process of its own because FreeXL trusts the lengths a file gives: on a
// malformed file it may read outside its buffers, and then it is this
// process that ends, not the program with the user's work in it.

#include "sheets/xlsprotocol.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <freexl.h>

#include <cstdio>

namespace {

using namespace mz::sheets;

// Opens the workbook in the constructor and closes it in the destructor, so each early return in
// main releases the file. Copying is deleted so that one handle is never closed twice.
class Workbook {
public:
    explicit Workbook(const char *path) : m_rc(freexl_open(path, &m_handle)) {}
    ~Workbook() { freexl_close(m_handle); }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    int openResult() const { return m_rc; }
    const void *handle() const { return m_handle; }

private:
    const void *m_handle = nullptr;
    // Declared after m_handle on purpose. Members are initialised in declaration order, so
    // m_handle is already nullptr when the constructor's freexl_open call writes the handle
    // through its address.
    int m_rc;
};

// Fails as a whole if the count or any single name cannot be read. A count above 0xffff is refused
// because each index is passed to FreeXL as an unsigned short. A null name is stored as an empty
// string, so a name's position in the list always equals its sheet index.
bool readNames(const Workbook &book, QStringList *names)
{
    unsigned int count = 0;
    if (freexl_get_info(book.handle(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count > 0xffff)
        return false;
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(book.handle(), static_cast<unsigned short>(i), &name) != FREEXL_OK)
            return false;
        *names << QString::fromUtf8(name ? name : "");
    }
    return true;
}

// Integers are widened to double, so the output has only one numeric kind. Dates and times arrive
// from FreeXL as text and are passed on as text. Empty text and every other cell type give a null
// QVariant, which writeCells skips like an empty cell.
QVariant cellValue(const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return double(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return cell.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        const QString text = QString::fromUtf8(cell.value.text_value ? cell.value.text_value : "");
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    default:
        return {};
    }
}

// The cells of one sheet into `out`; an exit code.
int writeCells(const Workbook &book, int index, QDataStream &out)
{
    // The index comes from the names list, whose length readNames kept at or below 0xffff, so it
    // fits the unsigned short.
    if (freexl_select_active_worksheet(book.handle(), static_cast<unsigned short>(index)) != FREEXL_OK)
        return xls::kDamaged;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(book.handle(), &rows, &columns) != FREEXL_OK)
        return xls::kDamaged;
    // The product is taken in 64 bits, so it cannot wrap. For example, 100000 rows × 256 columns =
    // 25.6 million, which is above kMaxCells, so the sheet is refused before any cell is read.
    if (quint64(rows) * columns > xls::kMaxCells)
        return xls::kTooLarge;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(book.handle(), r, c, &cell) != FREEXL_OK)
                return xls::kDamaged;
            const QVariant value = cellValue(cell);
            if (value.isNull())
                continue;
            // The row is written counted from 1 and the column from 0. Row 0 is therefore never a
            // real cell and can serve as the end marker below.
            out << qint32(r + 1) << qint32(c);
            if (value.typeId() == QMetaType::Double)
                out << xls::kNumber << value.toDouble();
            else
                out << xls::kText << value.toString();
        }
    }
    out << qint32(0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Takes the file, plus an optional sheet name.
    if (argc < 2 || argc > 3)
        return xls::kUsage;
    Workbook book(argv[1]);
    // The password result is checked before the general failure, so the program can tell a locked
    // file from a damaged one.
    if (book.openResult() == FREEXL_BIFF_PASSWORD)
        return xls::kPassword;
    if (book.openResult() != FREEXL_OK)
        return xls::kDamaged;

    QStringList names;
    if (!readNames(book, &names))
        return xls::kDamaged;

    // The whole reply is built in memory first. Nothing reaches stdout unless every step has
    // succeeded; on failure only the exit code is reported.
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The reader in the program must use this same stream version.
    out.setVersion(xls::kStreamVersion);
    out << names;
    if (argc == 3) {
        const QString wanted = QString::fromUtf8(argv[2]);
        qint32 index = -1;
        // The first case-insensitive match wins. With no match, -1 is written and neither cells
        // nor a terminator follow.
        for (qsizetype i = 0; i < names.size() && index < 0; ++i) {
            if (names[i].compare(wanted, Qt::CaseInsensitive) == 0)
                index = qint32(i);
        }
        out << index;
        if (index >= 0) {
            if (const int rc = writeCells(book, index, out))
                return rc;
        }
    }

    QFile output;
    // A short write or a failed flush is reported as kDamaged, so the program never takes a
    // truncated reply as a good one.
    if (!output.open(stdout, QIODevice::WriteOnly) || output.write(data) != data.size() || !output.flush())
        return xls::kDamaged;
    return 0;
}
