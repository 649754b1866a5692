#pragma once

#include "admin/operators.h"

#include <QDialog>
#include <QSet>

class QStandardItemModel;

namespace mz {

class Grid;

// The permission grid: every operator with ID, name, position and the
// eighteen permission flags, edited in place. A changed row is written when
// the cursor leaves it; F2 writes every change.
class TuserqxForm : public QDialog {
    Q_OBJECT

public:
    explicit TuserqxForm(QWidget *parent = nullptr);

    Grid *grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reload();
    void fitColumns();
    bool write(const QList<int> &rows);
    void saveAll();
    operators::Operator rowOperator(int row) const;

    Grid *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    QSet<int> m_changed; // model rows edited and not yet written
    bool m_loading = false;
};

} // namespace mz
