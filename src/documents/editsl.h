#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;

namespace mz::documents {

// 修改销售数量: asks for a line's new quantity. Opens empty; 确定 takes a
// number only, and says so for anything else; Esc leaves the line alone.
class TeditslForm : public QDialog {
    Q_OBJECT
public:
    explicit TeditslForm(QWidget *parent = nullptr);

    // The quantity typed, or nothing when the user closed the dialog.
    std::optional<double> askQuantity();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void confirm();

    QLineEdit *m_quantity; // sledit
    std::optional<double> m_value;
};

} // namespace mz::documents
