#pragma once

#include "documents/md.h"

#include <QVariantMap>

#include <optional>

class QGroupBox;

namespace mz::documents {

class TeditslForm;

// 制作下单: the materials taken from stock to make a work order. The work
// order is typed or chosen (F8, the list of orders waiting, read afresh each
// time); its items, customer and picture show in the panel, its order
// taker and maker fill ywy and czy. The same material entered again adds
// to its line; each line carries its cost at the purchase price. The
// quantity and the sale price of a line are edited in the grid (F2, a
// typed figure or a double click; Enter stores it), or the quantity with
// F11; amount, cost and sums follow at once. Posting marks the order
// "已制作".
//
// In quotation reference mode (opened from the work-order screen) only
// the line strip and the grid show: materials and sale prices are added up
// while quoting, no box is required, and nothing is posted.
class Tspxsform : public Tmdform {
    Q_OBJECT
public:
    enum class Mode { ProductionIssue, QuotationReference };

    explicit Tspxsform(QWidget *parent = nullptr);

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }

    void changeQuantity(); // F11

protected:
    void addToHeader(QGridLayout *grid) override;
    void addBeside(QHBoxLayout *row) override;
    void opening() override;
    void openPartnerList() override;
    bool checkLineBoxes() override;
    bool exactMaterial() const override { return m_mode == Mode::ProductionIssue; }
    HeaderInput headerInput() const override;
    void afterPosting() override;
    bool postingAllowed() const override { return m_mode == Mode::ProductionIssue; }

private:
    void showWorkOrder(const QString &number);
    // A figure typed into a line's cell: stored with what follows from it,
    // or refused with the box's message and the cell opened again.
    std::optional<QVariantMap> editLine(int row, const QString &field, const QString &text);

    Mode m_mode = Mode::ProductionIssue;
    QLineEdit *m_orderTaker = nullptr; // ywy
    QGroupBox *m_order = nullptr;      // ywdzl
    QList<QLabel *> m_items;           // 3 items × 6 values
    QLabel *m_customer = nullptr;      // khmc
    QLabel *m_picture = nullptr;       // 附图
    TeditslForm *m_quantityDialog = nullptr;
};

} // namespace mz::documents
