/*
 * Implements Grid, a table view over any item model, reached through an identity proxy (GridModel)
 * that applies the declared GridColumn formats, titles, alignment, read-only flags and row
 * colours. setColumns, setModel and the source's reset and column signals all lead to applyColumns
 * and updateFooter. applyColumns maps model columns to declarations by field name, then hides,
 * orders and sizes them and sets editing. updateFooter recomputes the sums. GridFooter paints
 * those sums and fixed texts inside a bottom contents margin that placeFooter keeps in step with
 * the frame. Title clicks sort the source model itself, and Enter moves to the next column.
 */
#include "kit/grid.h"

#include "data/format.h"
#include "kit/keys.h"
#include "kit/querymodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace mz {

namespace {

// Every format except Text is right-aligned, so figures line up.
bool rightAligned(DisplayFormat format) { return format != DisplayFormat::Text; }

QString fieldOf(const QAbstractItemModel *model, int column)
{
    // The model's FieldRole header is preferred, so a titled header still matches its declaration;
    // models without it fall back to the display title.
    const QVariant field = model->headerData(column, Qt::Horizontal, QueryModel::FieldRole);
    if (field.isValid())
        return field.toString();
    return model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

} // namespace

// Formats, titles, colours and read-only flags; rows and columns are the
// model's own.
class GridModel final : public QIdentityProxyModel {
public:
    explicit GridModel(Grid *grid) : QIdentityProxyModel(grid), m_grid(grid) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        switch (role) {
        case Qt::DisplayRole: {
            const QVariant value = QIdentityProxyModel::data(index, role);
            // A declared non-text format wins; Text and undeclared columns show the raw value,
            // apart from doubles and floats.
            if (const GridColumn *column = m_grid->columnAt(index.column());
                column && column->format != DisplayFormat::Text)
                return Grid::formatted(value, column->format);
            // A number shown as it is: never with an exponent, nor with the
            // separators of the desktop's language.
            if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
                return fmt::plain(value.toDouble());
            return value;
        }
        case Qt::TextAlignmentRole:
            if (const GridColumn *column = m_grid->columnAt(index.column());
                column && rightAligned(column->format))
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case Qt::ForegroundRole:
            if (m_grid->m_rowTextColour) {
                // Each rule gets a GridRow, so it can read any field of the row through
                // Grid::value, not only the painted cell.
                const QColor colour = m_grid->m_rowTextColour(GridRow(m_grid, index.row()));
                // An invalid colour from the rule falls back to the source model's own role value.
                if (colour.isValid())
                    return colour;
            }
            break;
        case Qt::BackgroundRole:
            if (m_grid->m_rowColour) {
                const QColor colour = m_grid->m_rowColour(GridRow(m_grid, index.row()));
                if (colour.isValid())
                    return colour;
            }
            break;
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal) {
            // Reports ascending as each column's initial sort order.
            if (role == Qt::InitialSortOrderRole)
                return int(Qt::AscendingOrder);
            if (role == Qt::DisplayRole) {
                // An empty title falls back to the field name.
                if (const GridColumn *column = m_grid->columnAt(section))
                    return column->title.isEmpty() ? column->field : column->title;
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
        // readOnly only removes the editable flag, so it can never make a column editable that the
        // source does not allow.
        if (const GridColumn *column = m_grid->columnAt(index.column()); column && column->readOnly)
            flags &= ~Qt::ItemIsEditable;
        return flags;
    }

    void sort(int column, Qt::SortOrder order) override
    {
        // Sorting is passed to the source, so proxy rows stay one-to-one with source rows and a
        // view row can be used directly in Grid::value.
        if (sourceModel())
            sourceModel()->sort(column, order);
    }

private:
    Grid *m_grid;
};

// The footer row under the rows, its cells lined up with the columns.
class GridFooter final : public QWidget {
public:
    explicit GridFooter(Grid *grid) : QWidget(grid), m_grid(grid) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPalette &pal = palette();
        painter.fillRect(rect(), pal.button());
        painter.setPen(pal.color(QPalette::Mid));
        painter.drawLine(0, 0, width(), 0);
        const QHeaderView *header = m_grid->horizontalHeader();
        // Converts header viewport positions to footer coordinates: the viewport's left edge
        // within the grid minus the footer's own x.
        const int offset = m_grid->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
        const int count = header->count();
        for (int logical = 0; logical < count; ++logical) {
            if (header->isSectionHidden(logical))
                continue;
            const int left = header->sectionViewportPosition(logical) + offset;
            const int width = header->sectionSize(logical);
            // Cells scrolled entirely out of the footer are skipped.
            if (left + width < 0 || left > this->width())
                continue;
            const QRect cell(left, 1, width, height() - 1);
            painter.setPen(pal.color(QPalette::Mid));
            painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
            const GridColumn *column = m_grid->columnAt(logical);
            if (!column)
                continue;
            const QString text = m_grid->footerText(column->field);
            if (text.isEmpty())
                continue;
            painter.setPen(pal.color(QPalette::ButtonText));
            // Figures line up with the figures above them, words sit left.
            double figure = 0;
            // A summed column always sits right; a fixed text sits right only when it parses as a
            // number, e.g. "12.5" right and "Total" left.
            const bool number = column->footerSum || fmt::parseNumber(text, &figure);
            const Qt::Alignment align = number ? Qt::AlignRight : Qt::AlignLeft;
            painter.drawText(cell.adjusted(4, 0, -5, 0), int(align | Qt::AlignVCenter), text);
        }
    }

private:
    Grid *m_grid;
};

QVariant GridRow::value(const QString &field) const { return m_grid->value(field, m_row); }

Grid::Grid(QWidget *parent)
    : QTableView(parent), m_proxy(new GridModel(this)), m_footer(new GridFooter(this))
{
    // The view's own model is always the proxy; Grid::setModel puts a source under it.
    QTableView::setModel(m_proxy);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    // With Tab navigation off, Tab leaves the grid instead of moving between cells.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setResizeContentsPrecision(100);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The footer stays hidden until applyColumns finds a declared sum or footer text.
    m_footer->hide();

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &Grid::titleClicked);
    auto repaintFooter = [this] { m_footer->update(); };
    // Resizing, moving or scrolling sections shifts the footer's cells, so each repaints it.
    connect(horizontalHeader(), &QHeaderView::sectionResized, m_footer, repaintFooter);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, m_footer, repaintFooter);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, repaintFooter);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { emit rowDoubleClicked(index.row()); });
}

Grid::~Grid() = default;

void Grid::setColumns(const QList<GridColumn> &columns)
{
    m_columns = columns;
    // Sizes are forgotten so the new declarations size every column afresh.
    m_sized.clear();
    // One sum per declaration, indexed like m_columns.
    m_sums = QList<double>(m_columns.size(), 0.0);
    applyColumns();
    updateFooter();
}

void Grid::setModel(QAbstractItemModel *model)
{
    // Only the old source's connections to this grid are dropped, so its resets no longer reach
    // applyColumns.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = model;
    m_sized.clear();
    m_proxy->setSourceModel(model);
    // A new model starts unsorted, without the indicator.
    m_sortSection = -1;
    horizontalHeader()->setSortIndicatorShown(false);
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            // New rows come in their statement's order, unless the reset is
            // a model's way of sorting (a table model selects again).
            if (!m_sorting) {
                m_sortSection = -1;
                horizontalHeader()->setSortIndicatorShown(false);
            }
            applyColumns();
            updateFooter();
        });
        auto columnsChanged = [this] {
            applyColumns();
            updateFooter();
        };
        connect(model, &QAbstractItemModel::columnsInserted, this, columnsChanged);
        connect(model, &QAbstractItemModel::columnsRemoved, this, columnsChanged);
        // A query model's rows arrive by fetching: its sums cover them already.
        if (!qobject_cast<QueryModel *>(model)) {
            connect(model, &QAbstractItemModel::rowsInserted, this, &Grid::updateFooter);
            connect(model, &QAbstractItemModel::rowsRemoved, this, &Grid::updateFooter);
        }
        connect(model, &QAbstractItemModel::dataChanged, this, &Grid::updateFooter);
    }
    // Also runs with a null model, clearing the column maps and the sums.
    applyColumns();
    updateFooter();
}

void Grid::setRowColour(RowColour rule)
{
    m_rowColour = std::move(rule);
    viewport()->update();
}

void Grid::setRowTextColour(RowColour rule)
{
    m_rowTextColour = std::move(rule);
    viewport()->update();
}

void Grid::mapFields()
{
    // m_columnOf is indexed by model column and holds the declaration's index or -1. m_fieldColumn
    // maps each field to its first model column, so a repeated field name resolves to the
    // leftmost.
    m_columnOf.clear();
    m_fieldColumn.clear();
    if (!m_source)
        return;
    const int count = m_source->columnCount();
    for (int c = 0; c < count; ++c) {
        const QString field = fieldOf(m_source, c);
        if (!m_fieldColumn.contains(field))
            m_fieldColumn.insert(field, c);
        int declared = -1;
        // If a field is declared twice, the later declaration is the one used.
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].field == field)
                declared = i;
        m_columnOf.append(declared);
    }
}

void Grid::applyColumns()
{
    mapFields();
    if (!m_source)
        return;
    QHeaderView *header = horizontalHeader();
    const int count = m_source->columnCount();
    bool editable = false;
    // With declarations, only declared visible columns show, in declaration order. Without any,
    // every column shows in model order, and editing depends only on the model.
    if (!m_columns.isEmpty()) {
        for (int c = 0; c < count; ++c)
            setColumnHidden(c, m_columnOf[c] < 0 || !m_columns[m_columnOf[c]].visible);
        int visual = 0;
        for (const GridColumn &column : std::as_const(m_columns)) {
            const int logical = modelColumn(column.field);
            if (logical < 0)
                continue;
            // visual counts only declarations found in the model, e.g. a, x, b with x absent put a
            // at 0 and b at 1.
            header->moveSection(header->visualIndex(logical), visual++);
            // The grid is editable if at least one visible column is not read-only.
            editable = editable || (column.visible && !column.readOnly);
        }
    } else {
        editable = true;
    }
    if (auto *query = qobject_cast<QueryModel *>(m_source)) {
        editable = editable && query->isEditable();
    } else {
        // Other models are judged by their first cell's flags; an empty model counts as editable.
        editable = editable
            && (m_source->rowCount() == 0 || (m_source->flags(m_source->index(0, 0)) & Qt::ItemIsEditable));
    }
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    // Editable grids select single cells so an edit targets one cell; others select whole rows.
    setSelectionBehavior(editable ? QAbstractItemView::SelectItems
                                  : QAbstractItemView::SelectRows);
    // Each column is sized once (to its declared width, or to its title and
    // first rows), so a refresh keeps the widths the user has dragged.
    const bool hasRows = m_source->rowCount() > 0;
    for (int c = 0; c < count; ++c) {
        if (isColumnHidden(c))
            continue;
        const GridColumn *column = columnAt(c);
        const QString field = fieldOf(m_source, c);
        if (column && column->width > 0) {
            // A declared width is set only the first time, so a later reset keeps a width the user
            // dragged.
            if (!m_sized.contains(field))
                setColumnWidth(c, column->width);
            m_sized.insert(field);
        } else if (!m_sized.contains(field)) {
            // Content or title, whichever is wider, plus 12, capped by maxWidth but never below
            // the title, then widened to the footer text. E.g. content 150, title 60, maxWidth 100
            // gives 162 capped to 100.
            int width = std::max(sizeHintForColumn(c), header->sectionSizeHint(c)) + 12;
            if (column && column->maxWidth > 0)
                width = std::min(width, std::max(column->maxWidth, header->sectionSizeHint(c)));
            if (column && !column->footerText.isEmpty())
                width = std::max(width, fontMetrics().horizontalAdvance(column->footerText) + 16);
            setColumnWidth(c, width);
            // Without rows only the title is measured, so the column stays unsized and is measured
            // again once rows arrive.
            if (hasRows)
                m_sized.insert(field);
        }
    }
    m_footer->setVisible(hasFooter());
    placeFooter();
}

const GridColumn *Grid::columnAt(int modelColumn) const
{
    // Undeclared or out-of-range columns give nullptr, which callers treat as unformatted.
    if (modelColumn < 0 || modelColumn >= m_columnOf.size() || m_columnOf[modelColumn] < 0)
        return nullptr;
    return &m_columns[m_columnOf[modelColumn]];
}

int Grid::modelColumn(const QString &field) const { return m_fieldColumn.value(field, -1); }

int Grid::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

QVariant Grid::value(const QString &field, int row) const
{
    // A negative row means the current row; with none, the result is an invalid QVariant.
    if (row < 0)
        row = currentRow();
    const int column = modelColumn(field);
    if (!m_source || row < 0 || column < 0 || row >= m_source->rowCount())
        return {};
    // EditRole returns the source's raw value, not the proxy's formatted text.
    return m_source->data(m_source->index(row, column), Qt::EditRole);
}

bool Grid::hasFooter() const
{
    for (const GridColumn &column : m_columns)
        if (column.footerSum || !column.footerText.isEmpty())
            return true;
    return false;
}

void Grid::updateFooter()
{
    QList<int> summed; // model columns
    QList<int> declared;
    for (int i = 0; i < m_columns.size(); ++i) {
        // Every sum is zeroed first, so a summed field missing from the model reads 0.
        m_sums[i] = 0;
        const int column = modelColumn(m_columns[i].field);
        if (m_columns[i].footerSum && column >= 0) {
            summed.append(column);
            declared.append(i);
        }
    }
    if (m_source && !summed.isEmpty()) {
        QList<double> sums;
        if (auto *query = qobject_cast<QueryModel *>(m_source)) {
            // A QueryModel is asked for the sums of the listed columns itself; no rows are walked
            // here.
            sums = query->sums(summed);
        } else {
            std::vector<fmt::FooterSum> totals(size_t(summed.size()));
            const int rows = m_source->rowCount();
            for (int row = 0; row < rows; ++row) {
                for (size_t i = 0; i < totals.size(); ++i) {
                    const QVariant v = m_source->data(m_source->index(row, summed[qsizetype(i)]),
                                                      Qt::EditRole);
                    double number = 0;
                    // A null cell counts as 0, and so does text that does not parse as a number.
                    if (!v.isNull() && !fmt::parseNumber(v.toString(), &number))
                        number = 0;
                    totals[i].add(number);
                }
            }
            for (const auto &total : totals)
                sums.append(total.value());
        }
        for (int i = 0; i < declared.size(); ++i)
            m_sums[declared[i]] = sums[i];
    }
    m_footer->update();
    // footerChanged is emitted on every recompute, even when no column is summed.
    emit footerChanged();
}

void Grid::commitEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget *editor = QApplication::focusWidget();
    // Walks up from the focus widget to the viewport's direct child, the editor itself, so a
    // focused part of a compound editor still commits the whole editor.
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (!editor)
        return;
    commitData(editor);
    // NoHint closes the editor without moving to another cell.
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

double Grid::footerSum(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field == field && m_columns[i].footerSum)
            return m_sums[i];
    return 0;
}

QString Grid::footerText(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        const GridColumn &column = m_columns[i];
        if (column.field != field)
            continue;
        if (column.footerSum) {
            // A summed Text column is shown in General format, so its total still prints as a
            // number.
            return formatted(m_sums[i], column.format == DisplayFormat::Text ? DisplayFormat::General
                                                                             : column.format);
        }
        return column.footerText;
    }
    return {};
}

QString Grid::formatted(const QVariant &value, DisplayFormat format)
{
    if (value.isNull())
        return {};
    if (format == DisplayFormat::Text)
        return value.toString();
    double number = 0;
    bool ok = false;
    number = value.toDouble(&ok);
    // Values that are neither numbers nor numeric text are shown unchanged.
    if (!ok && !fmt::parseNumber(value.toString(), &number))
        return value.toString();
    switch (format) {
    // General first rounds to 4 decimal places with fmt::round, then prints without exponent or
    // separators.
    case DisplayFormat::General: return fmt::plain(fmt::round(number, 4));
    case DisplayFormat::Money: return fmt::money(number);
    case DisplayFormat::OneDecimal: return fmt::oneDecimal(number);
    case DisplayFormat::Grouped: return fmt::grouped(number);
    case DisplayFormat::Text: break;
    }
    return value.toString();
}

void Grid::titleClicked(int logical)
{
    if (!m_titleSorting || !m_source)
        return;
    // A second click on an ascending column sorts it descending; any other click, including one on
    // a descending column, sorts ascending.
    const Qt::SortOrder order = (logical == m_sortSection && m_sortOrder == Qt::AscendingOrder)
        ? Qt::DescendingOrder
        : Qt::AscendingOrder;
    m_sortSection = logical;
    m_sortOrder = order;
    // The flag brackets the sort so the reset handler keeps the sort indicator.
    m_sorting = true;
    m_source->sort(logical, order);
    m_sorting = false;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(logical, order);
    // Keeps the current row in view after it moves.
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void Grid::keyPressEvent(QKeyEvent *event)
{
    // Plain Enter, main or keypad, moves to the next column instead of QTableView's handling;
    // Enter with Shift, Ctrl or Alt passes through.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        moveToNextColumn(this);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool Grid::event(QEvent *event)
{
    // The base runs first, so the footer is placed after the base has handled the event.
    const bool result = QTableView::event(event);
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::Show:
        placeFooter(); // the frame sets the contents margins afresh
        break;
    default:
        break;
    }
    return result;
}

void Grid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeFooter();
}

void Grid::updateGeometries()
{
    QTableView::updateGeometries();
    placeFooter();
}

// The footer lives in the bottom contents margin, under the rows and the
// scroll bars, so the rows' own scrolling is untouched.
void Grid::placeFooter()
{
    // The footer is one row tall plus 2, or 0 when hidden. isVisibleTo checks the footer's own
    // flag even while the grid itself is not yet shown.
    const int height = m_footer->isVisibleTo(this) ? verticalHeader()->defaultSectionSize() + 2 : 0;
    const int frame = frameWidth();
    const QMargins wanted(frame, frame, frame, frame + height);
    // Margins are set only when they differ, since each change sends ContentsRectChange back
    // through event() to placeFooter.
    if (contentsMargins() != wanted)
        setContentsMargins(wanted);
    // The footer sits inside the frame just above its bottom edge, e.g. frame 1, height 26 and a
    // grid 300 tall give y = 273.
    m_footer->setGeometry(frame, this->height() - frame - height, width() - 2 * frame, height);
    m_footer->update();
}

} // namespace mz
