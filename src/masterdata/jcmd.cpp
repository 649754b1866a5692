/*
 * Implements the shared master-data screen. build lays out a toolbar, an optional quick search, a
 * browse tab holding a read-only grid over a RecordList, and a detail tab with one line edit per
 * column. Typing into a box moves the form from Browse to Adding or Editing through startEditing,
 * and showTyped copies each keystroke into the list. post writes the row; it is called from save,
 * add, search, importList and currentChanged when the cursor leaves the row. afterWrite then
 * reloads the list and reselects a row. While m_moving is set, currentChanged ignores selection
 * changes made by the program itself.
 */
#include "masterdata/jcmd.h"

#include "data/error.h"
#include "data/format.h"
#include "data/schema.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/numberbox.h"
#include "masterdata/recordlist.h"
#include "masterdata/records.h"
#include "data/sql.h"
#include "sheets/export.h"
#include "sheets/import.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace mz::masterdata {

namespace {

// Null or invalid values give an empty box. Double, LongLong and Int values all go through
// fmt::plain as a double; every other type uses its own string form.
QString boxText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    const int type = v.typeId();
    if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int)
        return fmt::plain(v.toDouble());
    return v.toString();
}

// A box as wide as what its column holds: a two-character unit does not
// stretch across the screen, a long address does not run off it.
int boxWidth(const QWidget *box, int characters, const fmt::NumberRule *number)
{
    // A number box is sized in digit widths: 8 when the rule's maximum is at most 1000, otherwise
    // 14, plus the 16-pixel frame. A text box is sized in wide-character widths: its column's
    // length clamped to 3..24, or 16 when the length is not positive. For example, a 2-character
    // column gets 3 widths and a 40-character column gets 24.
    const QFontMetrics m = box->fontMetrics();
    const int frame = 16;
    if (number) // a rate to "100.00", anything else to "999,999,999,999.99"
        return m.horizontalAdvance(QLatin1Char('0')) * (number->maximum <= 1000 ? 8 : 14) + frame;
    const int em = m.horizontalAdvance(QChar(0x6D4B));
    const int shown = characters > 0 ? std::clamp(characters, 3, 24) : 16;
    return em * shown + frame;
}

} // namespace

// Only stores the description and names; the layout waits for build(). m_screen is a reference, so
// the Screen must outlive the form.
TJcMdForm::TJcMdForm(const Screen &screen, QWidget *parent, Names names)
    : QDialog(parent), m_screen(screen), m_names(std::move(names))
{
    setObjectName(m_screen.objectName);
    setWindowTitle(m_screen.caption);
}

// Binds the member function to this form, so a descendant can add a button without writing its own
// lambda.
form::Button TJcMdForm::command(const QString &objectName, const QString &caption,
                                const QKeySequence &key, void (TJcMdForm::*run)())
{
    return form::Button{objectName, caption, key, [this, run] { (this->*run)(); }};
}

QList<form::Button> TJcMdForm::commands()
{
    QList<form::Button> c;
    // save returns bool, so it cannot be passed as a void member pointer; it is wrapped in a
    // lambda, as reject is below.
    c << command(QStringLiteral("BitBtn1"), QStringLiteral("增加 F2"), Qt::Key_F2, &TJcMdForm::add)
      << command(QStringLiteral("BitBtn2"), QStringLiteral("修改 F3"), Qt::Key_F3, &TJcMdForm::edit)
      << command(QStringLiteral("BitBtn3"), QStringLiteral("删除 F4"), Qt::Key_F4, &TJcMdForm::remove)
      << form::Button{QStringLiteral("BitBtn4"), QStringLiteral("保存 F5"), Qt::Key_F5, [this] { save(); }}
      << command(QStringLiteral("BitBtn5"), QStringLiteral("导出Excel F6"), Qt::Key_F6,
                 &TJcMdForm::exportList);
    if (m_screen.canImport)
        c << command(QStringLiteral("BitBtn7"), QStringLiteral("导入Excel"), {}, &TJcMdForm::importList);
    // Close always comes last, after import when the screen has one.
    c << form::Button{QStringLiteral("BitBtn6"), QStringLiteral("关闭 Esc"), Qt::Key_Escape, [this] { reject(); }};
    return c;
}

void TJcMdForm::build()
{
    auto *outer = new QVBoxLayout(this);
    auto *toolbar = new QWidget;
    toolbar->setObjectName(m_names.toolbar);
    auto *toolbarLayout = form::buttonRow(this, commands());
    toolbarLayout->setContentsMargins(0, 0, 0, 0);
    toolbar->setLayout(toolbarLayout);
    outer->addWidget(toolbar);

    // The two call sites test searchAboveTabs() oppositely, so this row is built at most once and
    // m_search is set only when the screen has search columns; elsewhere m_search is checked for
    // null. Every text change reruns the search.
    auto searchRow = [this]() {
        auto *row = new QHBoxLayout;
        m_search = form::labelled(row, m_names.search, m_names.searchLabel, new QLineEdit);
        m_search->setMinimumWidth(320);
        keepEnter(m_search);
        if (!searchHint().isEmpty()) {
            auto *hint = new QLabel(searchHint());
            hint->setObjectName(m_names.search + QStringLiteral("Hint"));
            row->addWidget(hint);
        }
        row->addStretch();
        connect(m_search, &QLineEdit::textChanged, this, [this] { search(); });
        return row;
    };
    if (!m_screen.search.isEmpty() && searchAboveTabs())
        outer->addLayout(searchRow());

    m_pages = new QTabWidget;
    m_pages->setObjectName(m_names.pages);
    outer->addWidget(m_pages, 1);

    auto *browse = new QWidget;
    browse->setObjectName(m_names.browse);
    auto *browseLayout = new QVBoxLayout(browse);
    if (!m_screen.search.isEmpty() && !searchAboveTabs())
        browseLayout->addLayout(searchRow());
    m_grid = new Grid;
    m_grid->setObjectName(m_names.grid);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setAlternatingRowColors(true);
    m_grid->horizontalHeader()->setStretchLastSection(true); // a short list fills the width
    browseLayout->addWidget(m_grid, 1);
    addUnderGrid(browseLayout);
    m_pages->addTab(browse, m_screen.browseTab);

    auto *detail = new QWidget;
    detail->setObjectName(m_names.detail);
    auto *detailLayout = new QVBoxLayout(detail);
    auto *boxes = new QGridLayout;
    // Each logical column uses three grid columns: label, box (at column + 1, where the suffix
    // case re-adds it) and a stretching spacer. For example, 7 boxes in 2 columns give rows = 4,
    // so box 5 lands at row 1, grid column 3. With no boxes, rows is 0 and the loop does not run.
    const int perRow = std::max(1, detailColumns());
    const int rows = int((m_screen.boxes.size() + perRow - 1) / perRow);
    QLineEdit *firstBox = nullptr;
    QLineEdit *lastBox = nullptr;
    for (int i = 0; i < m_screen.boxes.size(); ++i) {
        const DetailBox &b = m_screen.boxes[i];
        // Down the first column, then the next, as a form is read.
        const int row = i % rows;
        const int column = (i / rows) * 3;
        QLineEdit *edit = form::labelled(boxes, row, column, b.column, b.label, new QLineEdit);
        const bool number = records::isNumeric(m_screen.table, b.column);
        const fmt::NumberRule rule = number ? records::numberRule(m_screen.table, b.column) : fmt::NumberRule{};
        // Numeric columns get the number box's rule and checks; other columns get a length limit
        // from the table.
        if (number)
            numberbox::make(edit, b.label, rule);
        else
            form::limitTo(edit, m_screen.table, b.column);
        // The width is fixed, so the grid's spare room goes to the stretch column instead of
        // widening boxes.
        edit->setFixedWidth(boxWidth(edit, schema::columnWidth(m_screen.table, b.column), number ? &rule : nullptr));
        if (!b.suffix.isEmpty()) {
            // The unit right after its box ("%").
            boxes->removeWidget(edit);
            auto *cell = new QHBoxLayout;
            cell->setSpacing(4);
            cell->addWidget(edit);
            cell->addWidget(new QLabel(b.suffix));
            cell->addStretch();
            boxes->addLayout(cell, row, column + 1);
        }
        m_boxes.insert(b.column, edit);
        // textEdited comes only from the user. The first keystroke in Browse starts an edit or a
        // new row, and each keystroke then shows in the grid.
        connect(edit, &QLineEdit::textEdited, this, [this, column = b.column](const QString &text) {
            if (m_filling)
                return;
            startEditing();
            showTyped(column, text);
        });
        if (!firstBox)
            firstBox = edit;
        lastBox = edit;
    }
    // Enter on the last box goes back to the first (on a screen of one box,
    // stays there), never on to a button.
    if (lastBox)
        enterMovesTo(lastBox, firstBox);
    // Labels and boxes keep to the left; the room left over lies after
    // each column of boxes, where a full box's note shows.
    for (int c = 0; c < perRow; ++c) {
        // Column c*3+2 is the spacer after each box column.
        boxes->setColumnMinimumWidth(c * 3 + 2, 24);
        boxes->setColumnStretch(c * 3 + 2, 1);
    }
    detailLayout->addLayout(boxes);
    addToDetail(detailLayout);
    detailLayout->addStretch(1);
    m_pages->addTab(detail, m_screen.detailTab);

    QList<RecordList::Column> columns;
    for (const GridColumn &g : m_screen.grid)
        columns << RecordList::Column{g.column, g.title, decimalsOf(g.column)};
    // The list's query comes from selectLine for this screen; sumFields names the totals the
    // footer may show.
    m_list = new RecordList(selectLine(m_screen), columns, sumFields(), this);
    m_grid->setModel(m_list);
    applyGridColumns();
    // An invalid index becomes -1, which currentChanged and id() take as no row.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                currentChanged(current.isValid() ? current.row() : -1,
                               previous.isValid() ? previous.row() : -1);
            });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            showDetail();
    });

    // The maximized state applies on show; 1000x640 is the size when the window is restored.
    resize(1000, 640);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Called from build and again by descendants when footer text changes. Columns with 2 decimals
// display as money. Each column is capped at 14 wide-character widths plus 16 pixels.
void TJcMdForm::applyGridColumns()
{
    // Each column as wide as what it holds, within a limit, so a short code
    // leaves room for names and telephone numbers and a long remark does
    // not push everything else out of sight.
    const int em = m_grid->fontMetrics().horizontalAdvance(QChar(0x6D4B));
    QList<mz::GridColumn> columns;
    for (const GridColumn &g : m_screen.grid) {
        mz::GridColumn c;
        c.field = g.column;
        c.title = g.title;
        c.readOnly = true;
        c.format = decimalsOf(g.column) == 2 ? DisplayFormat::Money : DisplayFormat::Text;
        c.footerText = footerText(g.column);
        c.maxWidth = em * 14 + 16;
        columns << c;
    }
    m_grid->setColumns(columns);
}

// -1 when the grid has no current index.
int TJcMdForm::currentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TJcMdForm::showEvent(QShowEvent *event)
{
    // The list is loaded on the first show. A failed load leaves m_opened false, so the next show
    // tries again.
    if (!m_opened)
        openList();
    QDialog::showEvent(event);
}

void TJcMdForm::openList()
{
    try {
        loadList(m_search && !m_search->text().isEmpty());
        m_opened = true;
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

// Each search column's parameter gets the text wrapped in %, e.g. "ab" becomes "%ab%". Loading
// always returns the form to Browse without writing anything, so callers that may be mid-edit post
// first. m_moving keeps currentChanged from posting while rows change; showRow runs once it is
// cleared.
void TJcMdForm::loadList(bool withSearch)
{
    const QString text = m_search ? m_search->text() : QString();
    withSearch = withSearch && !text.isEmpty();
    RecordList::Parameters parameters;
    if (withSearch) {
        for (const SearchColumn &c : m_screen.search)
            parameters << qMakePair(c.parameter, QVariant(QLatin1Char('%') + text + QLatin1Char('%')));
    }
    m_moving = true;
    m_list->load(listLines(m_screen, withSearch), parameters);
    m_mode = Mode::Browse;
    m_editId = 0;
    selectRow(m_list->rowCount() > 0 ? 0 : -1);
    m_moving = false;
    showRow(currentRow());
    listChanged();
}

void TJcMdForm::search()
{
    if (!m_list)
        return;
    // If post drops an empty new row or writes the row, the list is just reloaded. No afterWrite
    // is needed, since loadList reads everything again.
    if (m_mode != Mode::Browse) {
        // The list is read again; the row being edited is written first so
        // that nothing typed is lost. A refused value keeps the list as it is.
        qint64 written = 0;
        if (post(&written) == Posted::Refused)
            return;
    }
    try {
        loadList(true);
        m_opened = true;
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

// Records each box's text in m_shown so that post can skip unchanged boxes. A row of -1 blanks
// every box.
void TJcMdForm::showRow(int row)
{
    m_filling = true;
    for (const DetailBox &b : m_screen.boxes) {
        const QString text = row >= 0 ? boxText(m_list->value(row, b.column)) : QString();
        m_boxes.value(b.column)->setText(text);
        m_shown.insert(b.column, text);
    }
    m_filling = false;
}

void TJcMdForm::clearBoxes()
{
    showRow(-1);
}

void TJcMdForm::selectRow(int row)
{
    if (row < 0 || row >= m_list->rowCount()) {
        m_grid->selectionModel()->clearCurrentIndex();
        m_grid->clearSelection();
        return;
    }
    // The index uses the visually first column, so a reordered header still gets a visible current
    // cell. The whole row is selected and scrolled into view.
    const QModelIndex at = m_grid->model()->index(row, m_grid->horizontalHeader()->logicalIndex(0));
    m_grid->selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(at);
}

void TJcMdForm::showDetail()
{
    // Tab 1 is the detail page, added second in build.
    m_pages->setCurrentIndex(1);
}

void TJcMdForm::focusFirstBox()
{
    if (m_screen.boxes.isEmpty())
        return;
    QLineEdit *first = m_boxes.value(m_screen.boxes.first().column);
    first->setFocus();
    first->selectAll();
}

void TJcMdForm::startEditing()
{
    // Does nothing once an edit or new row is under way. A missing current row, or a row with id
    // 0, starts a new record instead of editing.
    if (m_mode != Mode::Browse)
        return;
    const int row = currentRow();
    if (row < 0 || m_list->id(row) == 0) {
        // Typing into an empty list starts a new record.
        m_moving = true;
        selectRow(m_list->appendBlank());
        m_moving = false;
        m_mode = Mode::Adding;
        m_editId = 0;
        listChanged();
        return;
    }
    m_mode = Mode::Editing;
    m_editId = m_list->id(row);
}

void TJcMdForm::add()
{
    if (!m_list)
        return;
    // A pending row is written first. If it was written, the cursor goes to it before the blank
    // row is appended. A refusal cancels the add and the pending row stays.
    if (m_mode != Mode::Browse) {
        qint64 written = 0;
        const Posted posted = post(&written);
        if (posted == Posted::Refused)
            return;
        if (posted == Posted::Written)
            afterWrite(written, written);
    }
    m_moving = true;
    selectRow(m_list->appendBlank());
    m_moving = false;
    m_mode = Mode::Adding;
    m_editId = 0;
    clearBoxes();
    listChanged();
    showDetail();
    focusFirstBox();
}

void TJcMdForm::edit()
{
    if (!m_list)
        return;
    // The detail tab opens even when there is nothing to edit. An edit or addition already under
    // way only regains focus.
    showDetail();
    if (m_mode == Mode::Browse) {
        if (currentRow() < 0)
            return;
        startEditing();
    }
    focusFirstBox();
}

void TJcMdForm::remove()
{
    const int row = currentRow();
    if (!m_list || row < 0)
        return;
    if (!msg::ask(m_screen.deleteQuestion, this))
        return;
    // An unwritten new row is simply dropped from the list, and the cursor goes to the last row.
    if (m_mode == Mode::Adding && m_list->id(row) == 0) {
        // The new record was never written: deleting it drops it.
        m_mode = Mode::Browse;
        m_moving = true;
        m_list->dropBlank();
        selectRow(m_list->rowCount() - 1);
        m_moving = false;
        showRow(currentRow());
        listChanged();
        return;
    }
    const qint64 id = m_list->id(row);
    // The record after the deleted one is chosen, or the one before it if there is none, so
    // afterWrite can land on a neighbour. If neither exists, afterWrite falls back to the old row
    // index clamped to the list's end.
    const qint64 next = m_list->id(row + 1) ? m_list->id(row + 1) : m_list->id(row - 1);
    try {
        records::remove(m_screen.table, id);
    } catch (const Error &e) {
        msg::error(e.message(), this);
        return;
    }
    m_mode = Mode::Browse;
    m_editId = 0;
    afterWrite(next);
}

bool TJcMdForm::save()
{
    // In Browse there is nothing to save.
    if (!m_list || m_mode == Mode::Browse)
        return false;
    qint64 written = 0;
    switch (post(&written)) {
    case Posted::Refused:
        return false;
    // dropNewRow has already removed the empty row.
    case Posted::Dropped:
        msg::info(QStringLiteral("新记录中没有输入任何资料，没有保存。"), this);
        return false;
    case Posted::Written:
        break;
    }
    afterWrite(written, written);
    msg::info(m_screen.savedMessage, this);
    return true;
}

// On any refusal the mode is left unchanged, so the row stays in edit mode with the cursor on the
// offending box.
TJcMdForm::Posted TJcMdForm::post(qint64 *written)
{
    *written = 0;
    if (m_mode == Mode::Adding && nothingTyped()) {
        // A new row with every box empty is no record: it is dropped, never
        // written as a row of empty columns.
        dropNewRow();
        return Posted::Dropped;
    }
    records::Values values;
    for (const DetailBox &b : m_screen.boxes) {
        QLineEdit *edit = m_boxes.value(b.column);
        // An edited row writes only the boxes whose text differs from what showRow put there. A
        // new row writes every box.
        if (m_mode == Mode::Editing && edit->text() == m_shown.value(b.column))
            continue;
        if (numberbox::isNumberBox(edit)) {
            std::optional<double> number;
            // The number box validates its text and shows its own message. The parsed number is
            // not used; fromText converts the text.
            if (!numberbox::read(edit, &number, this))
                return Posted::Refused;
        }
        try {
            values << qMakePair(b.column, records::fromText(m_screen.table, b.column, b.label, edit->text()));
        } catch (const Error &e) {
            showDetail();
            msg::error(e.message(), this);
            edit->setFocus();
            edit->selectAll();
            return Posted::Refused;
        }
    }
    try {
        if (m_mode == Mode::Adding) {
            // Extra columns that the descendant requires for new rows are appended after the typed
            // ones.
            values << valuesForNewRow();
            *written = records::insert(m_screen.table, values);
        } else {
            records::update(m_screen.table, m_editId, values);
            *written = m_editId;
        }
    } catch (const records::ValueRefused &e) {
        showDetail();
        msg::error(e.message(), this);
        if (QLineEdit *edit = m_boxes.value(e.column())) {
            edit->setFocus();
            edit->selectAll();
        }
        return Posted::Refused;
    } catch (const Error &e) {
        msg::error(e.message(), this);
        return Posted::Refused;
    }
    m_mode = Mode::Browse;
    m_editId = 0;
    return Posted::Written;
}

bool TJcMdForm::nothingTyped() const
{
    // Whitespace-only text counts as empty.
    for (const QLineEdit *edit : m_boxes) {
        if (!edit->text().trimmed().isEmpty())
            return false;
    }
    return true;
}

void TJcMdForm::dropNewRow()
{
    m_mode = Mode::Browse;
    m_editId = 0;
    // Mode is reset even when no blank row remains in the list.
    if (!m_list->hasBlank())
        return;
    const bool onIt = currentRow() == m_list->rowCount() - 1;
    m_moving = true;
    m_list->dropBlank();
    // The cursor is reselected only when it sat on the old last row, which no longer exists.
    if (onIt)
        selectRow(m_list->rowCount() - 1);
    m_moving = false;
    listChanged();
}

void TJcMdForm::showTyped(const QString &column, const QString &text)
{
    if (m_mode == Mode::Browse)
        return;
    QVariant shown = text;
    double number = 0;
    // A number box's text is shown as a number once it parses, so the grid formats it. Unparseable
    // text is shown as typed.
    if (numberbox::isNumberBox(m_boxes.value(column)) && fmt::parseNumber(text, &number))
        shown = number;
    // A new row is addressed by id 0, an edited row by its id.
    m_list->setShown(m_mode == Mode::Adding ? 0 : m_editId, column, shown);
}

void TJcMdForm::afterWrite(qint64 select, qint64 written)
{
    // The old row index is the fallback when `select` is not in the reloaded list. For example, if
    // the cursor was on row 7 and the list now has 5 rows, row 4 is selected; an empty list clears
    // the cursor.
    const int was = currentRow();
    m_moving = true;
    try {
        m_list->reload();
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
    if (written > 0 && m_list->rowOf(written) < 0 && m_search && !m_search->text().isEmpty()) {
        // The row just written does not match the quick search: the search
        // clears, so the row stays in sight instead of vanishing.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
        try {
            m_list->load(listLines(m_screen, false), {});
        } catch (const Error &e) {
            msg::error(e.message(), this);
        }
    }
    int row = m_list->rowOf(select);
    if (row < 0)
        row = std::min(was, m_list->rowCount() - 1);
    selectRow(row);
    m_moving = false;
    showRow(currentRow());
    listChanged();
}

bool TJcMdForm::moveTo(int row)
{
    if (row < 0 || row >= m_list->rowCount())
        return false;
    // If the write is refused, currentChanged puts the cursor back on the previous row, so
    // currentRow differs and false is returned.
    selectRow(row); // currentChanged writes a row being edited
    return currentRow() == row || m_mode == Mode::Browse;
}

void TJcMdForm::currentChanged(int row, int previous)
{
    if (m_moving)
        return;
    // Sorting can move the edited record to another row index without leaving it.
    if (m_mode == Mode::Editing && m_list->id(row) == m_editId)
        return; // the same record, moved by sorting
    // While Adding, the row being left is the blank (id 0) one. While Editing, it is the row with
    // m_editId.
    const bool leavingEdited = m_mode != Mode::Browse
                               && (m_mode == Mode::Adding ? m_list->id(previous) == 0 && previous >= 0
                                                          : m_list->id(previous) == m_editId);
    if (leavingEdited && row != previous) {
        // The target id is taken before posting, because the reload inside afterWrite changes row
        // indexes. Moving to a row with id 0 selects the written row instead.
        const qint64 target = m_list->id(row);
        qint64 written = 0;
        switch (post(&written)) {
        case Posted::Refused:
            m_moving = true;
            selectRow(previous);
            m_moving = false;
            return;
        case Posted::Dropped:
            showRow(currentRow());
            listChanged();
            return;
        case Posted::Written:
            afterWrite(target ? target : written, written);
            return;
        }
        return;
    }
    showRow(row);
    listChanged();
}

void TJcMdForm::exportList()
{
    if (!m_list)
        return;
    const QString path = files::save(this, QStringLiteral("导出Excel"),
                                     sheets::suggestedExportPath(m_screen.exportTitle),
                                     QStringLiteral("Excel 文件 (*.xlsx)"));
    if (path.isEmpty())
        return;
    try {
        // The grid's visible columns in the order they show on screen.
        QList<sheets::ExportColumn> columns;
        // Columns follow the header's visual order and skip hidden sections.
        QHeaderView *header = m_grid->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical))
                continue;
            const RecordList::Column &c = m_list->columns().at(logical);
            columns << sheets::ExportColumn{c.field, c.title};
        }
        if (m_screen.canImport)
            columns = sheets::withImportColumns(importKind(), columns);
        // The list fills a fresh query that is run here, so the sheet's rows come from that query,
        // not from the grid's cells.
        Sql q;
        m_list->fill(q);
        q.exec();
        sheets::ExportList list{m_screen.exportTitle, columns, sheets::rowsFromQuery(q, columns)};
        const QString notOpened = sheets::exportAndOpen(list, path);
        // A non-empty return text is shown as information.
        if (!notOpened.isEmpty())
            msg::info(notOpened, this);
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

sheets::ImportKind TJcMdForm::importKind() const
{
    // gys maps to Suppliers, goods to Materials, and any other table to Customers.
    if (m_screen.table == QLatin1String("gys"))
        return sheets::ImportKind::Suppliers;
    if (m_screen.table == QLatin1String("goods"))
        return sheets::ImportKind::Materials;
    return sheets::ImportKind::Customers;
}

void TJcMdForm::importList()
{
    if (!m_list || !m_screen.canImport)
        return;
    // The row being edited is written first: the list is read again after
    // the import, and nothing typed may be lost.
    if (m_mode != Mode::Browse) {
        qint64 written = 0;
        if (post(&written) == Posted::Refused)
            return;
    }
    // The list is reloaded even if the dialog was cancelled, keeping any search text.
    const QString path = files::open(this, QStringLiteral("导入Excel"), {},
                                     QStringLiteral("Excel 文件 (*.xlsx *.xls)"));
    if (!path.isEmpty()) {
        try {
            const sheets::ImportResult result = sheets::importFile(importKind(), path);
            msg::info(sheets::importDoneMessage(importKind(), result), this, sheets::kImportDoneCaption);
        } catch (const sheets::ImportError &e) {
            msg::error(e.message(), this, sheets::kImportFailedCaption);
        } catch (const Error &e) {
            msg::error(sheets::kImportFailed + QLatin1Char('\n') + e.message(), this,
                       sheets::kImportFailedCaption);
        }
    }
    try {
        loadList(m_search && !m_search->text().isEmpty());
        m_opened = true;
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

} // namespace mz::masterdata
