#pragma once

#include "printing/reportprint.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace mz {
class DropDown;
class Grid;
class QueryModel;
} // namespace mz

namespace mz::workorders {

// 业务制作单收款: a registered work order chosen by its number (typed, or
// picked from the orders that still owe money), the amount received so
// far and the invoice state, saved with a receipt that may be printed.
// The order's receipts show in a small list under it.
class TskForm : public QDialog {
    Q_OBJECT
public:
    explicit TskForm(QWidget *parent = nullptr);

    void saveAndPrint();
    // The payment receipt of the order on screen, ready to preview.
    std::optional<report::ReportPrint> receipt();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *box(const QString &name) const { return m_boxes.value(name); }
    void load();
    bool computeOwed();

    QHash<QString, QLineEdit *> m_boxes;
    QLineEdit *m_number;
    DropDown *m_owing;
    QComboBox *m_invoiced;
    QLabel *m_picture;
    Grid *m_history;
    QueryModel *m_receipts;
    QString m_loaded; // the number of the order on screen, empty for none
    qint64 m_version = 0;
    bool m_busy = false;
};

} // namespace mz::workorders
