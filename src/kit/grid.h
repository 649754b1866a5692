#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTableView>
#include <QVariant>

#include <functional>

namespace mz {

class GridModel;
class GridFooter;

// How a column shows its numbers (and its footer sum).
enum class DisplayFormat {
    Text,       // as the model gives it
    General,    // shortest form without an exponent: 1.2346, 3
    Money,      // "0.00"
    OneDecimal, // "0.0"
    Grouped,    // "##,###,###,###.##"
};

struct GridColumn {
    QString field{};           // the model's column (a query's field name)
    QString title{};           // empty: the field name
    bool visible = true;       // a hidden column is still summed
    bool readOnly = false;
    DisplayFormat format = DisplayFormat::Text;
    QString footerText{};      // e.g. "合计："
    bool footerSum = false;    // the column's sum over all rows
    int width = 0;             // pixels; 0 fits the contents
    int maxWidth = 0;          // pixels a fitted column stays within; 0 for no limit
};

class Grid;

// One row of a grid as the row-colour rule sees it.
class GridRow {
public:
    GridRow(const Grid *grid, int row) : m_grid(grid), m_row(row) {}
    int row() const { return m_row; }
    QVariant value(const QString &field) const;

private:
    const Grid *m_grid;
    int m_row;
};

// The program's one grid: declared columns over any table model (a
// QueryModel that fetches lazily, or an editable model), a footer row with
// texts and four-decimal column sums, title-click sorting (ascending first,
// then alternating, with the arrow), a row-colour rule, Enter to the next
// column and a double-click signal. Rows and columns are the model's own:
// currentIndex().row() is the model's row.
class Grid : public QTableView {
    Q_OBJECT

public:
    explicit Grid(QWidget *parent = nullptr);
    ~Grid() override;

    // Columns are shown in the declared order; a model column that is not
    // declared is hidden. Without declarations every column shows.
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }

    // The model the grid shows (not owned). The view's own model() is a
    // thin proxy over it that formats, titles and colours.
    void setModel(QAbstractItemModel *model) override;
    QAbstractItemModel *sourceModel() const { return m_source; }

    using RowColour = std::function<QColor(const GridRow &)>;
    // An invalid colour leaves the row's usual background.
    void setRowColour(RowColour rule);
    // The colour of a row's text (red for what is still owed); an invalid
    // colour leaves the usual text colour.
    void setRowTextColour(RowColour rule);

    // Title clicks sort (on by default).
    void setTitleSorting(bool on) { m_titleSorting = on; }

    int modelColumn(const QString &field) const; // -1 when the model lacks it
    int currentRow() const;                      // -1 when there is none
    // A field of a row (the current row by default).
    QVariant value(const QString &field, int row = -1) const;

    // The footer sum of a summed column (hidden or not) and the text the
    // footer shows under a column.
    double footerSum(const QString &field) const;
    QString footerText(const QString &field) const;

    // Recomputes the footer; the grid does this itself when the model
    // changes.
    void updateFooter();

    // Writes what an open cell editor holds and closes it, for a command
    // that reads the rows while a cell is still being typed into.
    void commitEditor();
    // Whether a cell is open for typing.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

    static QString formatted(const QVariant &value, DisplayFormat format);

signals:
    void rowDoubleClicked(int row);
    void footerChanged();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;

private:
    friend class GridModel;
    friend class GridFooter;
    friend class GridRow;

    void applyColumns();
    void titleClicked(int logical);
    void placeFooter();
    bool hasFooter() const;
    const GridColumn *columnAt(int modelColumn) const; // nullptr when undeclared
    void mapFields();

    QList<GridColumn> m_columns;
    QList<int> m_columnOf;   // model column -> declared index, or -1
    QHash<QString, int> m_fieldColumn;
    QSet<QString> m_sized;   // fields whose column width is settled
    QList<double> m_sums;    // per declared column (0 when not summed)
    QAbstractItemModel *m_source = nullptr;
    GridModel *m_proxy;
    GridFooter *m_footer;
    RowColour m_rowColour;
    RowColour m_rowTextColour;
    bool m_titleSorting = true;
    int m_sortSection = -1;
    bool m_sorting = false;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace mz
