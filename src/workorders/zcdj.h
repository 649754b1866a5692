#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QVariant>

namespace mz {
class Grid;
}

namespace mz::workorders {

// The working expense lines of this workstation as the entry grid edits
// them: each cell is written to `zcdj` as it is left. A date or an amount
// that is not one is refused (refused() says why) and the cell keeps its
// value.
class ExpenseLines : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ExpenseLines(QObject *parent = nullptr);

    void reload();
    int append(); // the new line's row
    qint64 id(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void refused(const QString &message);

private:
    struct Row {
        qint64 id;
        QVariantList values;
    };
    QList<Row> m_rows;
};

// 支出登记: the editable grid of expense lines not yet posted, add, delete,
// post and close.
class TzcdjForm : public QDialog {
    Q_OBJECT
public:
    explicit TzcdjForm(QWidget *parent = nullptr);

    void addLine();
    void deleteLine();
    void postLines();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Grid *m_grid;
    ExpenseLines *m_lines;
};

} // namespace mz::workorders
