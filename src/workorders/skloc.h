#pragma once

#include "printing/reportprint.h"
#include "queries/locmd.h"
#include "workorders/workorder.h"

class QLineEdit;

namespace mz {
class DropDown;
class QueryModel;
} // namespace mz

namespace mz::workorders {

// 收款情况查询: the registered work orders with what was charged, received
// and is owed, and the commissions of order taker and maker; conditions
// on the dates, customer, order taker and maker in any combination. Orders
// that still owe money show in red.
class TsklocForm : public queries::TLocMdForm {
    Q_OBJECT
public:
    explicit TsklocForm(QWidget *parent = nullptr);

    // The all-orders and the owing-only query with the current conditions.
    void showAll();
    void showOwing();
    void printOwing();
    // The owing list with the current conditions, ready to preview.
    report::ReportPrint owingList();

protected:
    void showDocuments() override { showAll(); }
    void opened() override;
    void owedList() override { showOwing(); }
    void printOwed() override { printOwing(); }

private:
    workorder::Conditions conditions() const;
    void run(bool owingOnly);

    QLineEdit *m_customer;
    QLineEdit *m_taker;
    QLineEdit *m_maker;
    DropDown *m_customers;
    DropDown *m_takers;
    DropDown *m_makers;
    QueryModel *m_list;
};

} // namespace mz::workorders
