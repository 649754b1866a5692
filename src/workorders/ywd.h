#pragma once

#include "printing/reportprint.h"

#include <QByteArray>
#include <QDialog>
#include <QHash>

#include <optional>

class QLabel;
class QLineEdit;

namespace mz {
class DateBox;
class DropDown;
} // namespace mz

namespace mz::workorders {

// 业务制作单: a customer's order with up to three items, its amounts,
// deposit and owed amount, the staff and their rates, and a picture. The
// order being entered is this workstation's row of `ywd`; 确认下单
// registers it in `ywdM` under its final number.
class TywdForm : public QDialog {
    Q_OBJECT
public:
    explicit TywdForm(QWidget *parent = nullptr);

    void confirmOrder();
    void cancelOrder();
    void importPicture();
    void printSheet();
    void printPaymentReceipt();
    void printDepositReceipt();

    // The three prints of the order on screen, ready to preview (the row is
    // saved first); nothing when the order cannot be printed (said why).
    std::optional<report::ReportPrint> sheet();
    std::optional<report::ReportPrint> paymentReceipt();
    std::optional<report::ReportPrint> depositReceipt();

    // Pictures larger than this are refused; larger images are scaled down
    // to this many pixels on their longer side before they are stored.
    static constexpr qint64 kMaxPictureBytes = 5 * 1024 * 1024;
    static constexpr int kMaxPictureSide = 1600;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *box(const QString &name) const { return m_boxes.value(name); }
    void newOrder();
    void clearBoxes();
    void dateChanged();
    void lineLeft(int item, bool fromPrice);
    bool computeOwed();
    bool saveRow();
    bool totalPresent(const QString &warning);
    std::optional<report::ReportPrint> orderPrint(const QString &file, bool receipt);

    QHash<QString, QLineEdit *> m_boxes;
    DateBox *m_date = nullptr;
    DropDown *m_customers = nullptr;
    DropDown *m_takers = nullptr;
    DropDown *m_makers = nullptr;
    DropDown *m_handlers = nullptr;
    DropDown *m_units[3] = {};
    QLabel *m_picture = nullptr;
    QByteArray m_pictureBytes;
    qint64 m_row = 0;
    bool m_busy = false; // a message is up: leaving a box checks nothing
};

} // namespace mz::workorders
