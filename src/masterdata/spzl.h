#pragma once

#include "masterdata/jcmd.h"
#include "printing/reportprint.h"

namespace mz::masterdata {

// The material screen: the master-data pattern over goods with its own
// toolbar, the quick search above the tabs over seven columns, footer sums
// of stock and stock value, record buttons on the detail tab, the material
// list print and the doors to the price and label screens.
class TSpzlForm : public TJcMdForm {
    Q_OBJECT
public:
    explicit TSpzlForm(QWidget *parent = nullptr);

    void print();          // F7: the material list as searched
    // The material list print over the rows listed now.
    report::ReportPrint listPrint();
    void first();
    void previous();
    void next();
    void last();

protected:
    QList<form::Button> commands() override;
    bool searchAboveTabs() const override { return true; }
    QString searchHint() const override;
    int detailColumns() const override { return 3; }
    void addToDetail(QVBoxLayout *layout) override;
    void listChanged() override;
    QStringList sumFields() const override;
    int decimalsOf(const QString &field) const override;
    QString footerText(const QString &field) const override;
    void showEvent(QShowEvent *event) override;

private:
    void openScreen(const QString &name);
    // Codes two materials share make every stock change of one change
    // the other too: listed on opening until the shop has changed them.
    void noticeRepeatedCodes();

    QStringList m_shownSums;
};

} // namespace mz::masterdata
