#pragma once

#include "kit/querymodel.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace mz {
class Grid;
}

namespace mz::documents {

// The material picker "选择商品", shared by the six entry screens: a list of
// materials with a quick-find box. Enter, 确定 or a double click hands the
// chosen material's code and the caller's price back to the caller's
// material and price boxes; Esc leaves them as they were.
class TSeleSpForm : public QDialog {
    Q_OBJECT
public:
    explicit TSeleSpForm(QWidget *parent = nullptr);

    // Shows the picker over `materials` for the caller whose kind code is
    // `typeCode` ("sprk", "SPXS"...). On a choice `sp` gets the code and `jg`
    // the kind's price (each only when not empty). True when chosen.
    bool choose(const QString &typeCode, QueryModel::Builder materials, QLineEdit *sp, QLineEdit *jg);

    // The price column a caller's kind code takes.
    static QString priceColumnOf(const QString &typeCode);

    void chooseCurrent(); // Enter, Tbtn, double click

protected:
    void showEvent(QShowEvent *event) override;

private:
    void find(const QString &text);

    QLineEdit *m_find;   // LEdit
    Grid *m_grid;        // DBGridEh1
    QueryModel *m_model;
    QLabel *m_type;      // TypeLab
    QLineEdit *m_sp = nullptr;
    QLineEdit *m_jg = nullptr;
    bool m_chosen = false;
};

} // namespace mz::documents
