#pragma once

#include "documents/md.h"

namespace mz::documents {

// 材料报废: materials written off from the warehouse in ck. The supplier
// box must hold a text before a line is completed, which is then kept
// nowhere; the list beside it shows the suppliers of posted purchases and
// fills nothing, and F8 does nothing.
class TspbfForm : public Tmdform {
    Q_OBJECT
public:
    explicit TspbfForm(QWidget *parent = nullptr);

protected:
    void openPartnerList() override;
    void partnerPicked(const QString &) override {}
    void partnerKey() override {}
    QList<QPair<QString, QString>> printTexts() const override;
};

} // namespace mz::documents
