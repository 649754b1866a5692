#pragma once

#include <QDialog>

class QLineEdit;

namespace mz {

// Shown at the first start, when no operator exists: creates the first
// operator, who has every permission. Nothing else can create an operator
// without logging in, and no password comes with the program.
class TFirstOperatorForm : public QDialog {
    Q_OBJECT
public:
    explicit TFirstOperatorForm(QWidget *parent = nullptr);

    void save();

private:
    QLineEdit *m_id = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;
};

} // namespace mz
