#pragma once

#include "documents/md.h"

namespace mz::documents {

// 退货返工: materials used again for a job made under a production issue.
// The issue is chosen from the list beside rkbh (issues not yet reworked,
// read afresh each time it drops down); choosing one loads its posted
// lines, warehouse, work order and maker, replacing whatever was entered.
// The document keeps the issue's number; posting marks the issue "返工".
class Txsthform : public Tmdform {
    Q_OBJECT
public:
    explicit Txsthform(QWidget *parent = nullptr);

    // Loads the production issue `number` (what choosing it in szzd does).
    void chooseIssue(const QString &number);

protected:
    void addToHeader(QGridLayout *grid) override;
    void opening() override;
    void openPartnerList() override;
    HeaderInput headerInput() const override;
    void afterPosting() override;
    QWidget *fieldOf(PostingRefused::Field field) const override;

private:
    DropDown *m_issues = nullptr; // szzd
    QLineEdit *m_maker = nullptr; // ZZR
};

} // namespace mz::documents
