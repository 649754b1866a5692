/*
 * A dialog for keeping the operator list: it shows the operators from operators::list, lets F2
 * append a blank row to be filled in, takes the ID and name by typing or by picking a staff
 * member, checks the two password boxes agree, and saves or deletes through operators::add, save
 * and remove. m_adding marks an appended row that is not stored yet, m_editing marks an existing
 * row changed, and m_pickedStaff indexes m_staff for the chosen member. After each successful save
 * or delete, reload fetches the list again, clears those marks and selects a row by its rowId.
 * While unsaved() holds, leaving the row or starting another add is refused.
 */
#include "admin/addcz.h"

#include "data/error.h"
#include "kit/form.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace mz {

namespace {

const QString kUnsaved = QStringLiteral("资料还没保存,请先保存!");
const QString kMismatch = QStringLiteral("输入密码不一致,请重新输入!");

// The cells are selectable but not editable, so their text changes only through idEdited and
// pickStaff.
QList<QStandardItem *> listRow(const QString &id, const QString &name)
{
    QList<QStandardItem *> row = {new QStandardItem(id), new QStandardItem(name)};
    for (QStandardItem *item : row)
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return row;
}

} // namespace

TAddczForm::TAddczForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AddczForm"));
    setWindowTitle(QStringLiteral("增加系统用户"));

    auto *column = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    column->addLayout(body, 1);

    // Model rows match m_operators by index, plus one extra row at the end while adding.
    m_rows = new QStandardItemModel(0, 2, this);
    m_rows->setHorizontalHeaderLabels({QStringLiteral("工号"), QStringLiteral("姓名")});
    m_list = form::add(body, QStringLiteral("DBGridEh1"), new Grid, 1);
    m_list->setTitleSorting(false); // rows stay in the order of the operators they show
    m_list->setModel(m_rows);
    m_list->setColumns({{QStringLiteral("工号"), {}, true, true, DisplayFormat::Text, {}, false, 120},
                        {QStringLiteral("姓名"), {}, true, true}});
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 10);
    m_list->horizontalHeader()->setStretchLastSection(true);

    auto *boxes = new QFormLayout;
    body->addLayout(boxes, 1);
    m_id = form::labelled(boxes, QStringLiteral("gh"), QStringLiteral("工号："));
    form::limitTo(m_id, QStringLiteral("usertable"), QStringLiteral("工号"));
    m_name = form::labelled(boxes, QStringLiteral("xm"), QStringLiteral("姓名："));
    form::showOnly(m_name);
    m_staffPicker = form::labelled(boxes, QStringLiteral("DBLookupComboBox1"), QStringLiteral("选择员工："), new QComboBox);
    m_password = form::labelled(boxes, QStringLiteral("mm1"), QStringLiteral("密码："));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm = form::labelled(boxes, QStringLiteral("mm2"), QStringLiteral("确认密码："));
    m_confirm->setEchoMode(QLineEdit::Password);

    column->addLayout(form::buttonRow(this, {
        {QStringLiteral("BitBtn1"), QStringLiteral("增加 F2"), Qt::Key_F2, [this] { startAdd(); }},
        {QStringLiteral("BitBtn3"), QStringLiteral("保存 F3"), Qt::Key_F3, [this] { save(); }},
        {QStringLiteral("BitBtn4"), QStringLiteral("删除 F4"), Qt::Key_F4, [this] { remove(); }},
        {QStringLiteral("BitBtn5"), QStringLiteral("关闭 Esc"), Qt::Key_Escape, [this] { reject(); }},
    }, Qt::AlignRight));

    // Selection changes made in code block this signal, so only the user's moves reach rowChanged;
    // a missing index is passed as -1.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                rowChanged(current.isValid() ? current.row() : -1, previous.isValid() ? previous.row() : -1);
            });
    connect(m_staffPicker, &QComboBox::activated, this, [this](int index) { pickStaff(index); });
    connect(m_id, &QLineEdit::textEdited, this, [this](const QString &text) { idEdited(text); });
    resize(680, 420);
}

// The list as the table holds it now; a row left unsaved when the screen
// was closed is dropped, as nothing was saved.
void TAddczForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    try {
        // If fetching the staff fails, the picker stays empty and the dialog still opens.
        m_staff = operators::staff();
    } catch (const Error &e) {
        m_staff.clear();
        msg::error(e.message(), this);
    }
    {
        const QSignalBlocker quiet(m_staffPicker);
        m_staffPicker->clear();
        for (const operators::StaffMember &s : m_staff)
            m_staffPicker->addItem(s.id + QStringLiteral("  ") + s.name);
        m_staffPicker->setCurrentIndex(-1);
    }
    // The appended row has no operator behind it, so reopening while adding falls back to the
    // first row; otherwise the current operator's rowId keeps the selection.
    const operators::Operator *o = m_adding ? nullptr : currentOperator();
    reload(o ? o->rowId : 0);
    m_password->clear();
    m_confirm->clear();
    m_list->setFocus();
}

// A selectRowId of 0, or one not in the list, selects the first row, or none if the list is empty.
void TAddczForm::reload(qint64 selectRowId)
{
    m_adding = false;
    m_editing = false;
    m_pickedStaff = -1;
    try {
        m_operators = operators::list();
    } catch (const Error &e) {
        m_operators.clear();
        msg::error(e.message(), this);
    }
    // Example: rowIds 7, 9, 12 and selectRowId 9 give select = 1.
    int select = m_operators.isEmpty() ? -1 : 0;
    {
        const QSignalBlocker quiet(m_list->selectionModel());
        m_rows->setRowCount(0);
        for (int i = 0; i < m_operators.size(); ++i) {
            m_rows->appendRow(listRow(m_operators[i].id, m_operators[i].name));
            if (m_operators[i].rowId == selectRowId)
                select = i;
        }
        // Selecting with signals blocked and then calling showRow directly fills the boxes once,
        // without going through rowChanged.
        selectRow(select);
    }
    showRow(select);
}

void TAddczForm::showRow(int row)
{
    // Row -1, or the appended row at index m_operators.size(), clears the ID and name boxes.
    const bool valid = row >= 0 && row < m_operators.size();
    m_id->setText(valid ? m_operators[row].id : QString());
    m_name->setText(valid ? m_operators[row].name : QString());
    const QSignalBlocker quiet(m_staffPicker);
    m_staffPicker->setCurrentIndex(-1);
}

// Moving to another operator while one is unsaved would leave the typed
// ID and staff nowhere: the row stays until it is saved.
void TAddczForm::rowChanged(int row, int previous)
{
    // Example: on an unsaved row 5 the user clicks row 3; the selection goes back to 5 with
    // signals blocked, so this handler does not run again, and the warning is shown.
    if (unsaved()) {
        // The same row means no move happened, so there is nothing to undo or warn about.
        if (row == previous)
            return;
        {
            const QSignalBlocker quiet(m_list->selectionModel());
            selectRow(previous);
        }
        msg::warning(kUnsaved, this);
        return;
    }
    showRow(row);
}

void TAddczForm::selectRow(int row)
{
    if (row < 0 || row >= m_rows->rowCount()) {
        m_list->selectionModel()->clearCurrentIndex();
        m_list->clearSelection();
        return;
    }
    const QModelIndex at = m_list->model()->index(row, 0);
    m_list->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(at);
}

const operators::Operator *TAddczForm::currentOperator() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < m_operators.size() ? &m_operators[row] : nullptr;
}

bool TAddczForm::passwordsDiffer() const
{
    // Both texts are trimmed before comparing, so spaces at either end do not count as a mismatch.
    return m_password->text().trimmed() != m_confirm->text().trimmed();
}

void TAddczForm::startAdd()
{
    if (unsaved()) {
        msg::warning(kUnsaved, this);
        return;
    }
    // A half-typed password pair is not carried into the new row.
    if (passwordsDiffer()) {
        msg::warning(kMismatch, this);
        m_password->setFocus();
        return;
    }
    m_adding = true;
    m_pickedStaff = -1;
    // The new row's index is the old row count; for example, with 3 operators it is row 3, past
    // m_operators, so currentOperator returns null there.
    const int row = m_rows->rowCount();
    {
        const QSignalBlocker quiet(m_list->selectionModel());
        m_rows->appendRow(listRow({}, {}));
        selectRow(row);
    }
    showRow(row);
    m_password->clear();
    m_confirm->clear();
    m_id->setFocus();
}

void TAddczForm::idEdited(const QString &text)
{
    const int row = m_list->currentRow();
    if (row < 0) {
        // Nothing to type into: the ID belongs to a row made with F2.
        return;
    }
    // Typing into a stored operator marks it changed; a new row is already covered by m_adding.
    if (!m_adding)
        m_editing = true;
    // The list cell mirrors the ID box as it is typed.
    if (QStandardItem *item = m_rows->item(row, 0))
        item->setText(text);
}

void TAddczForm::pickStaff(int index)
{
    // A cleared picker reports an index outside m_staff, which is ignored.
    if (index < 0 || index >= m_staff.size())
        return;
    if (m_list->currentRow() < 0) {
        msg::warning(QStringLiteral("请先按“增加 F2”再选择员工!"), this);
        const QSignalBlocker quiet(m_staffPicker);
        m_staffPicker->setCurrentIndex(-1);
        return;
    }
    const operators::StaffMember &s = m_staff[index];
    m_pickedStaff = index;
    if (!m_adding)
        m_editing = true;
    m_id->setText(s.id);
    m_name->setText(s.name);
    const int row = m_list->currentRow();
    m_rows->item(row, 0)->setText(s.id);
    m_rows->item(row, 1)->setText(s.name);
    m_password->setFocus();
}

void TAddczForm::save()
{
    if (passwordsDiffer()) {
        m_password->setFocus();
        msg::warning(kMismatch, this);
        return;
    }
    // existing is null while adding, so position then comes only from a picked staff member.
    const operators::Operator *existing = m_adding ? nullptr : currentOperator();
    if (!m_adding && !existing) {
        msg::warning(QStringLiteral("请先按“增加 F2”增加操作员!"), this);
        return;
    }
    // A position only comes with a staff member picked for this row; without
    // one the operator keeps the position already stored.
    const QString position = m_pickedStaff >= 0 ? m_staff[m_pickedStaff].position
                                                : (existing ? existing->position : QString());
    qint64 rowId = 0;
    // DbError is caught before Error so that database failures get the error box; other errors get
    // a warning, with focus back on the ID box.
    try {
        if (m_adding) {
            rowId = operators::add(m_id->text(), m_name->text(), position, m_password->text());
        } else {
            rowId = existing->rowId;
            operators::save(rowId, m_id->text(), m_name->text(), position, m_password->text());
        }
    } catch (const DbError &e) {
        msg::error(e.message(), this);
        return;
    } catch (const Error &e) {
        msg::warning(e.message(), this);
        m_id->setFocus();
        return;
    }
    // Reloading with the saved rowId selects that operator again and clears the adding and editing
    // marks.
    reload(rowId);
    m_password->clear();
    m_confirm->clear();
    msg::info(QStringLiteral("资料已保存!"), this);
}

void TAddczForm::remove()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    if (!msg::ask(QStringLiteral("您是否确定要删除这笔用户记录吗?"), this))
        return;
    // An appended row was never stored, so cancelling it is just a reload, which drops the row and
    // selects the first operator.
    if (m_adding) {
        reload();
        return;
    }
    const operators::Operator *o = currentOperator();
    if (!o)
        return;
    try {
        operators::remove(o->rowId);
    } catch (const DbError &e) {
        msg::error(e.message(), this);
        return;
    } catch (const Error &e) {
        msg::warning(e.message(), this);
        return;
    }
    // The next selection comes from the list before deletion: the row below, else the row above.
    // Example: deleting row 2 of 3 selects row 1; deleting the only operator gives -1, so
    // reload(0) selects nothing.
    const int next = row < m_operators.size() - 1 ? row + 1 : row - 1;
    reload(next >= 0 ? m_operators[next].rowId : 0);
}

} // namespace mz
