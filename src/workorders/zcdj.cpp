/*
 * Keeps the working expense lines in memory as one id plus one value per column. It loads them
 * from expenses::workingLines() and writes each edited cell through expenses::setValue before
 * changing its own copy. TzcdjForm shows the model in a grid, with buttons to add, delete, post
 * and close. Each action calls the expenses functions, then appends to or reloads the model, and
 * any Error is shown as a message. The model is reloaded only when the program itself shows the
 * dialog.
 */
#include "workorders/zcdj.h"

#include "data/error.h"
#include "data/format.h"
#include "kit/form.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/querymodel.h"
#include "workorders/expenses.h"

#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace mz::workorders {

ExpenseLines::ExpenseLines(QObject *parent) : QAbstractTableModel(parent) {}

void ExpenseLines::reload()
{
    // The reset brackets the whole reload. If workingLines() throws, the catch still ends the
    // reset before rethrowing, so the view is never left inside an open reset; the rows stay
    // cleared.
    beginResetModel();
    m_rows.clear();
    try {
        for (const expenses::Line &line : expenses::workingLines())
            m_rows << Row{line.id, line.values};
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

int ExpenseLines::append()
{
    // The line is created in storage first, so if addLine throws, no row is inserted. The new row
    // starts with one null value per column.
    const qint64 id = expenses::addLine();
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows << Row{id, QVariantList(expenses::columns().size())};
    endInsertRows();
    return row;
}

qint64 ExpenseLines::id(int row) const
{
    // Any row out of range gives 0, including -1 when no cell is current. Callers treat 0 as "no
    // line".
    return row >= 0 && row < m_rows.size() ? m_rows[row].id : 0;
}

int ExpenseLines::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ExpenseLines::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(expenses::columns().size());
}

QVariant ExpenseLines::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // value() gives an invalid QVariant when the row holds fewer values than there are columns.
    const QVariant value = m_rows[index.row()].values.value(index.column());
    // Cells are edited as text, read by the column's own rule: a number
    // cell gets no spin box with its own range and decimals.
    if (role == Qt::EditRole && value.typeId() == QMetaType::Double)
        return value.isNull() ? QString() : fmt::plain(value.toDouble());
    return value;
}

bool ExpenseLines::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const QString column = expenses::columns()[index.column()];
    try {
        // fromText reads the text by the column's own rule and throws Error when it refuses it.
        // The catch then emits refused and returns false, leaving both storage and the row
        // unchanged.
        const QVariant stored = expenses::fromText(column, value.toString());
        // An unchanged value is neither written nor signalled. The null flags are compared too, so
        // clearing a zero, or typing a zero into an empty cell, still counts as a change.
        if (stored == m_rows[index.row()].values[index.column()]
            && stored.isNull() == m_rows[index.row()].values[index.column()].isNull())
            return true;
        // Storage is written before the in-memory copy, so a failing write leaves the model
        // showing the old value.
        expenses::setValue(m_rows[index.row()].id, column, stored);
        m_rows[index.row()].values[index.column()] = stored;
    } catch (const Error &e) {
        emit refused(e.message());
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant ExpenseLines::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= expenses::columns().size())
        return QAbstractTableModel::headerData(section, orientation, role);
    // FieldRole returns the same column name as the display text.
    if (role == Qt::DisplayRole || role == QueryModel::FieldRole)
        return expenses::columns()[section];
    return {};
}

Qt::ItemFlags ExpenseLines::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

TzcdjForm::TzcdjForm(QWidget *parent) : QDialog(parent), m_grid(new Grid), m_lines(new ExpenseLines(this))
{
    setObjectName(QStringLiteral("zcdjForm"));
    setWindowTitle(QStringLiteral("支出登记"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("支出登记"));
    title->setObjectName(QStringLiteral("Label1"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title, 0, Qt::AlignHCenter);

    m_grid->setObjectName(QStringLiteral("outgrid"));
    m_grid->setModel(m_lines);
    m_grid->setColumns({
        {QStringLiteral("日期"), {}, true, false, DisplayFormat::Text, {}, false, 110},
        {QStringLiteral("供应商"), {}, true, false, DisplayFormat::Text, {}, false, 160},
        {QStringLiteral("支出项目"), {}, true, false, DisplayFormat::Text, QStringLiteral("合计："), false, 160},
        {QStringLiteral("支出金额"), {}, true, false, DisplayFormat::General, {}, true, 100},
        {QStringLiteral("支出帐户"), {}, true, false, DisplayFormat::Text, {}, false, 110},
        {QStringLiteral("支出人"), {}, true, false, DisplayFormat::Text, {}, false, 90},
        {QStringLiteral("备注"), {}, true, false, DisplayFormat::Text, {}, false, 0},
    });
    m_grid->horizontalHeader()->setStretchLastSection(true);
    enterStaysInRow(m_grid);
    layout->addWidget(m_grid, 1);
    // The messages from a refused cell edit in setData are shown as errors over this dialog.
    connect(m_lines, &ExpenseLines::refused, this, [this](const QString &message) { msg::error(message, this); });

    layout->addLayout(form::buttonRow(this,
                                      {{QStringLiteral("BitBtn2"), QStringLiteral("增加 &A"), {}, [this] { addLine(); }},
                                       {QStringLiteral("BitBtn3"), QStringLiteral("删除 &D"), {}, [this] { deleteLine(); }},
                                       {QStringLiteral("BitBtn4"), QStringLiteral("支出过账&S"), {}, [this] { postLines(); }},
                                       {QStringLiteral("BitBtn6"), QStringLiteral("关闭 &X"), {}, [this] { reject(); }}},
                                      Qt::AlignRight));
    resize(900, 520);
}

void TzcdjForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Only shows started by the program reload the lines.
    if (event->spontaneous())
        return;
    try {
        m_lines->reload();
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

void TzcdjForm::addLine()
{
    try {
        const int row = m_lines->append();
        // The new row's first cell is made current, scrolled into view and focused, so typing
        // starts there.
        const QModelIndex first = m_grid->model()->index(row, 0);
        m_grid->setCurrentIndex(first);
        m_grid->scrollTo(first);
        m_grid->setFocus();
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

void TzcdjForm::deleteLine()
{
    const int row = m_grid->currentRow();
    // Id 0 means there is no current line, so no question is asked.
    if (m_lines->id(row) == 0)
        return;
    if (!msg::ask(QStringLiteral("您是否确定要删除这笔支出记录吗?"), this))
        return;
    try {
        expenses::removeLine(m_lines->id(row));
        // After the removal the model reloads from storage. The cursor keeps the same row number,
        // or moves to the last row when the deleted line was last: deleting row 4 of five rows (0
        // to 4) leaves row 3 current.
        m_lines->reload();
        if (m_lines->rowCount() > 0)
            m_grid->setCurrentIndex(m_grid->model()->index(std::min(row, m_lines->rowCount() - 1), 0));
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

void TzcdjForm::postLines()
{
    if (!msg::ask(QStringLiteral("您是否确定要将支出进行过账?"), this))
        return;
    try {
        // Any open cell editor is committed first, so the value being typed is stored before
        // posting. The reload then shows the working lines that remain after expenses::post().
        m_grid->commitEditor();
        expenses::post();
        m_lines->reload();
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

} // namespace mz::workorders
