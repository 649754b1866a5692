/*
 * Lists every operator as one grid row and saves permission changes through
 * operators::savePermissions. Each row has three text columns followed by one check-box column per
 * entry of operators::permissionGrid(). reload() fills the model from operators::list(), and after
 * that every edited item adds its row to m_changed. When the cursor leaves a changed row, that row
 * alone is written. F2 (saveAll) first commits any cell still being typed into, then writes every
 * changed row in row order. PermissionGrid and EnterDelegate make Enter step across one row's
 * columns and draw and toggle centred check boxes.
 */
#include "admin/userqx.h"

#include "data/error.h"
#include "kit/form.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace mz {

namespace {

// rowOperator reads permission i from column kTextColumns + i, so this must equal the number of
// text columns the constructor builds before the permissions.
constexpr int kTextColumns = 3; // 工号, 姓名, 职务; the permissions follow
// The operator's row id travels on the first cell of each row, so a save goes to the row that was
// listed even if the 工号 text in that row has been edited.
constexpr int kRowIdRole = Qt::UserRole + 1;

// Enter moves to the next column of the same row, from the last column back
// to the first: the administrator works through one operator at a time.
void nextColumnInRow(QTableView *grid)
{
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return;
    const int columns = grid->model()->columnCount();
    // The column index wraps with modulo: with 5 columns, Enter on column 4 gives (4 + 1) % 5 = 0,
    // the first column of the same row. The row never changes.
    const QModelIndex next = grid->model()->index(current.row(), (current.column() + 1) % columns);
    grid->setCurrentIndex(next);
    grid->scrollTo(next);
    // Focus goes back to the grid so that the next keys reach it, including after the delegate has
    // just closed an editor.
    grid->setFocus(Qt::OtherFocusReason);
}

class PermissionGrid final : public Grid {
public:
    using Grid::Grid;

    // Hands the text of a cell being typed into to the model.
    void finishEditing()
    {
        // The method acts only while the grid is editing and the focused widget lies inside its
        // viewport, that is, only when that widget is the open cell editor. commitData puts the
        // editor's text into the model, which fires itemChanged and marks the row. saveAll calls
        // this so text that was typed but not yet confirmed is saved too.
        QWidget *editor = QApplication::focusWidget();
        if (state() != EditingState || !editor || !viewport()->isAncestorOf(editor))
            return;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The keypad modifier is masked out so the keypad's Enter counts like Return. Enter with
        // Shift, Ctrl or Alt still goes to Grid's own handling.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            nextColumnInRow(this);
            return;
        }
        Grid::keyPressEvent(event);
    }
};

// Enter in a cell being typed into keeps the text and moves on, as it does
// on a cell that is not being typed into. A permission cell holds only its
// check box, drawn in the middle of the cell and ticked by a click on it.
class EnterDelegate final : public QStyledItemDelegate {
public:
    // The grid is kept so eventFilter can move its cursor after an editor closes.
    EnterDelegate(QTableView *grid)
        : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A check cell is painted in two passes: first its background and selection without the
        // indicator, then the indicator centred in the cell.
        if (!isCheckCell(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        // Without clearing this flag the style would also draw the box at its default place, so
        // the cell would show two boxes.
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        const QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        QStyleOptionViewItem box = option;
        box.rect = checkRect(option, index);
        // The other state flags (selected, enabled, focus) come from option. On or Off is taken
        // from the model's check state.
        box.state = (option.state & ~(QStyle::State_On | QStyle::State_Off))
                    | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, cell.widget);
    }

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // Only a left-button release or double click inside the centred box counts. A click
        // elsewhere in a check cell returns false, so it selects the cell without changing it.
        if (isCheckCell(index) && (event->type() == QEvent::MouseButtonRelease
                                   || event->type() == QEvent::MouseButtonDblClick)) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton || !checkRect(option, index).contains(mouse->position().toPoint()))
                return false;
            if (event->type() == QEvent::MouseButtonDblClick)
                return true; // the press before it ticked already
            const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            // The flag flips between checked and unchecked. setData fires itemChanged, so the row
            // enters m_changed unless the grid is loading.
            return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    // QStyledItemDelegate installs this filter on the editors it creates. Catching Enter here
    // commits the text, closes the editor and moves one column right. Returning true stops the
    // editor's default Enter handling.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (auto *editor = qobject_cast<QWidget *>(object)) {
                    emit commitData(editor);
                    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                    nextColumnInRow(m_grid);
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    static bool isCheckCell(const QModelIndex &index)
    {
        // Text items are never user-checkable and check items carry no text, so every permission
        // cell, and only those cells, passes this test.
        return (index.flags() & Qt::ItemIsUserCheckable) && index.data(Qt::DisplayRole).toString().isEmpty();
    }

    static QRect checkRect(const QStyleOptionViewItem &option, const QModelIndex &)
    {
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget);
        // The box is centred in the cell and honours right-to-left layouts. paint and editorEvent
        // both use this rect, so the clickable area is exactly the drawn box.
        return QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(w, h), option.rect);
    }

    QTableView *m_grid;
};

// Text cells can be typed into but carry no check box.
QStandardItem *textItem(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    return item;
}

// Permission cells have no text and cannot be typed into, so isCheckCell recognises them and
// EnterDelegate alone toggles them.
QStandardItem *checkItem(bool on)
{
    auto *item = new QStandardItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

TuserqxForm::TuserqxForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("userqxForm"));
    setWindowTitle(QStringLiteral("用户权限设置"));

    auto *column = new QVBoxLayout(this);
    // The model's columns are the table's; the grid shows their titles.
    m_model = new QStandardItemModel(this);
    // The header labels are the three text titles followed by each permission's column name.
    // rowOperator relies on this same order.
    QStringList fields = {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("职务")};
    QList<GridColumn> columns;
    // Each text column is as wide as four CJK characters plus 16 pixels.
    const int textWidth = fontMetrics().horizontalAdvance(QStringLiteral("测试测试")) + 16;
    for (const QString &f : fields)
        columns << GridColumn{f, f, true, false, DisplayFormat::Text, {}, false, textWidth};
    for (const operators::PermissionColumn &p : operators::permissionGrid()) {
        fields << p.column;
        columns << GridColumn{p.column, p.title};
    }
    m_model->setHorizontalHeaderLabels(fields);

    m_grid = form::add(column, QStringLiteral("DBGridEh1"), new PermissionGrid, 1);
    m_grid->setTitleSorting(false); // rows stay where the pending changes know them
    m_grid->setModel(m_model);
    m_grid->setColumns(columns);
    m_grid->setItemDelegate(new EnterDelegate(m_grid));
    keepEnter(m_grid);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The row height is the font's height plus 10 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 10);

    column->addLayout(form::buttonRow(this,
                                      {{QStringLiteral("BitBtn1"), QStringLiteral("确定 F2"), Qt::Key_F2, [this] { saveAll(); }},
                                       {QStringLiteral("BitBtn2"), QStringLiteral("关闭 Esc"), Qt::Key_Escape, [this] { reject(); }}},
                                      Qt::AlignRight));

    // The flag keeps the filling done by reload from counting as edits. m_changed is also cleared
    // once the filling ends.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (!m_loading)
            m_changed.insert(item->row());
    });
    // Leaving a changed row writes that row by itself. If the write fails, write leaves the row in
    // m_changed, so a later F2 tries it again.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &, const QModelIndex &previous) {
                if (previous.isValid() && m_changed.contains(previous.row()))
                    write({previous.row()});
            });
    resize(1180, 460);
}

// The table as it is now: permissions changed since the last opening but
// never written (no row left, no F2) are dropped with the old list.
void TuserqxForm::showEvent(QShowEvent *event)
{
    // The list is reloaded each time the dialog is shown.
    QDialog::showEvent(event);
    reload();
    m_grid->setFocus();
}

void TuserqxForm::reload()
{
    QList<operators::Operator> all;
    // If the list cannot be read, the message is shown and the loop below runs on an empty list,
    // so the grid is left cleared.
    try {
        all = operators::list();
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
    m_loading = true;
    // Clearing the rows makes the row numbers in m_changed meaningless, which is why m_changed is
    // emptied after the fill.
    m_model->setRowCount(0);
    for (const operators::Operator &o : all) {
        QList<QStandardItem *> row = {textItem(o.id), textItem(o.name), textItem(o.position)};
        row[0]->setData(o.rowId, kRowIdRole);
        for (const operators::PermissionColumn &p : operators::permissionGrid())
            row << checkItem(o.permissions.value(p.column));
        m_model->appendRow(row);
    }
    m_loading = false;
    m_changed.clear();
    // The first row becomes current, so the first Enter or row change starts from it.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    fitColumns();
}

// Wide enough to show all eighteen permissions at once where the screen
// allows it.
void TuserqxForm::fitColumns()
{
    // The wanted width is the total of all column widths plus the row header, both frame edges, a
    // vertical scroll bar and the layout's side margins.
    const int wanted = m_grid->horizontalHeader()->length() + m_grid->verticalHeader()->width()
                       + 2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width()
                       + layout()->contentsMargins().left() + layout()->contentsMargins().right();
    const QScreen *s = screen();
    // The room is the screen's available width less 40 pixels. The window only ever widens here;
    // if it is already wider than wanted, it keeps its size.
    const int room = s ? s->availableGeometry().width() - 40 : wanted;
    if (width() < wanted)
        resize(qMin(wanted, room), height());
}

operators::Operator TuserqxForm::rowOperator(int row) const
{
    operators::Operator o;
    // The Operator is rebuilt entirely from the model, including the text columns as they now
    // read.
    o.rowId = m_model->item(row, 0)->data(kRowIdRole).toLongLong();
    o.id = m_model->item(row, 0)->text();
    o.name = m_model->item(row, 1)->text();
    o.position = m_model->item(row, 2)->text();
    const auto &grid = operators::permissionGrid();
    for (int i = 0; i < grid.size(); ++i)
        o.permissions.insert(grid[i].column, m_model->item(row, kTextColumns + i)->checkState() == Qt::Checked);
    return o;
}

bool TuserqxForm::write(const QList<int> &rows)
{
    QList<operators::Operator> changed;
    for (int row : rows)
        changed << rowOperator(row);
    try {
        // A DbError is shown as an error and any other Error as a warning. Either way false is
        // returned and the rows stay in m_changed.
        operators::savePermissions(changed);
    } catch (const DbError &e) {
        msg::error(e.message(), this);
        return false;
    } catch (const Error &e) {
        msg::warning(e.message(), this);
        return false;
    }
    // Rows are unmarked only after savePermissions returned without throwing.
    for (int row : rows)
        m_changed.remove(row);
    return true;
}

void TuserqxForm::saveAll()
{
    // This cast is valid because the constructor always creates m_grid as a PermissionGrid.
    static_cast<PermissionGrid *>(m_grid)->finishEditing();
    // The set is copied and sorted, so rows are saved in the order the grid shows them.
    QList<int> rows(m_changed.cbegin(), m_changed.cend());
    std::sort(rows.begin(), rows.end());
    // With nothing changed, the saved message still appears. After a failed write it does not.
    if (!rows.isEmpty() && !write(rows))
        return;
    msg::info(QStringLiteral("资料已经保存!"), this);
}

} // namespace mz
