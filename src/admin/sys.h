#pragma once

#include <QDialog>

class QLineEdit;
class QRadioButton;

namespace mz {

// System parameters: the company information printed on documents and the
// sale price choice, the one row of SysSet.
class TSysForm : public QDialog {
    Q_OBJECT

public:
    explicit TSysForm(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void save();

    QLineEdit *m_boxes[7] = {};
    QRadioButton *m_retail = nullptr;
    QRadioButton *m_wholesale = nullptr;
};

} // namespace mz
