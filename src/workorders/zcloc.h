#pragma once

#include "queries/locmd.h"

namespace mz {
class QueryModel;
}

namespace mz::workorders {

// 支出查询统计: the expense register searched by a keyword over six
// columns and a date range, with the total of the amounts.
class TzclocForm : public queries::TLocMdForm {
    Q_OBJECT
public:
    explicit TzclocForm(QWidget *parent = nullptr);

protected:
    void showDocuments() override;
    void opened() override { showDocuments(); }
    void printList() override { rebuild(); }

private:
    QueryModel *m_list;
};

} // namespace mz::workorders
