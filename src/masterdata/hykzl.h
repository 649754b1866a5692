#pragma once

#include "masterdata/jcmd.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace mz::masterdata {

class TDhlpForm;
class TJfhsForm;

// Member cards: the master-data screen over `member`, with the points each
// card has earned and left, the gift exchange (F7) and the shop's spending
// per point (F8). Closing gives every card the shop's rate.
class ThykzlForm : public TJcMdForm {
    Q_OBJECT

public:
    explicit ThykzlForm(QWidget *parent = nullptr);

    void exchangeGift();
    void changeRate();
    TDhlpForm *giftDialog() const { return m_gift; }
    TJfhsForm *rateDialog() const { return m_rate; }

    void done(int result) override;

protected:
    QList<form::Button> commands() override;
    int detailColumns() const override { return 2; }
    void showEvent(QShowEvent *event) override;
    records::Values valuesForNewRow() const override;

private:
    void reread();

    TDhlpForm *m_gift = nullptr;
    TJfhsForm *m_rate = nullptr;
    bool m_shown = false;
};

// Exchanges points of one card for a gift.
class TDhlpForm : public QDialog {
    Q_OBJECT

public:
    explicit TDhlpForm(QWidget *parent = nullptr);

    // Shows the dialog for that card with its points left; true when
    // points were exchanged.
    bool run(qint64 memberId, const QString &name);

private:
    void confirm();

    QLineEdit *m_member = nullptr;
    QLineEdit *m_left = nullptr;
    QLineEdit *m_points = nullptr;
    qint64 m_memberId = 0;
};

// Sets the shop's spending per point, for every card at once.
class TJfhsForm : public QDialog {
    Q_OBJECT

public:
    explicit TJfhsForm(QWidget *parent = nullptr);

    // True when the rate was changed.
    bool run();

private:
    void confirm();

    QLineEdit *m_rate = nullptr;
};

} // namespace mz::masterdata
