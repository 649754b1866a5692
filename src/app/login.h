#pragma once

#include <QDialog>

class QLineEdit;

namespace mz {

class DropDown;

// The login screen: the first screen of the program. On a good operator
// ID and password it fills the session and closes accepted; Esc closes it
// rejected and the program ends.
class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget *parent = nullptr);

    void logIn();
    void dropDownList();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadOperators();
    void picked(const QString &id);

    DropDown *m_sid = nullptr;
    QLineEdit *m_id = nullptr;
    QLineEdit *m_password = nullptr;
};

} // namespace mz
