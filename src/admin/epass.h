#pragma once

#include "admin/operators.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace mz {

// Changes an operator's password: whoever knows the old password of the
// operator picked may set a new one.
class TePassForm : public QDialog {
    Q_OBJECT

public:
    explicit TePassForm(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reload();
    void pick(int index);
    void confirm();
    void clearPasswords();
    const operators::Operator *current() const;

    QComboBox *m_picker = nullptr;
    QLineEdit *m_id = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_old = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_confirm = nullptr;
    QList<operators::Operator> m_operators;
    qint64 m_currentRowId = 0;
};

} // namespace mz
