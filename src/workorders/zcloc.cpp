/*
 * Expense register search built on TLocMdForm. The constructor hides the unused boxes and the
 * detail grid, drops the owed, repay, delete and owed-print commands, and relabels print as the
 * query command. The main grid is filled by expenses::registerQuery from the keyword box and the
 * optional date range.
 */
#include "workorders/zcloc.h"

#include "data/sql.h"
#include "kit/datebox.h"
#include "kit/dropdown.h"
#include "kit/grid.h"
#include "kit/querymodel.h"
#include "workorders/expenses.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

namespace mz::workorders {

TzclocForm::TzclocForm(QWidget *parent)
    : TLocMdForm(QStringLiteral("zclocForm"), QStringLiteral("支出查询统计"), parent),
      m_list(new QueryModel(this))
{
    hint->setText(QStringLiteral("(智能查找可以输入日期、供应商、支出项目、支出帐户、支出人等关键字智能查询)"));
    setBoxVisible(skf, false);
    setBoxVisible(sedit, false);
    LdGrid->hide();
    for (Command c : {Command::OwedList, Command::Repay, Command::Delete, Command::PrintOwed})
        dropCommand(c);
    setCommand(Command::Print, QStringLiteral("查询 &L"), {});
    setCommand(Command::Close, QStringLiteral("关闭 &X"), QKeySequence(Qt::Key_Escape));

    LmGrid->setModel(m_list);
    LmGrid->setColumns({
        {QStringLiteral("日期"), {}, true, true, DisplayFormat::Text, {}, false, 100},
        {QStringLiteral("供应商"), {}, true, true, DisplayFormat::Text, {}, false, 0, 240},
        {QStringLiteral("支出项目"), {}, true, true, DisplayFormat::Text, QStringLiteral("合计："), false, 0, 240},
        {QStringLiteral("支出金额"), {}, true, true, DisplayFormat::General, {}, true, 100},
        {QStringLiteral("支出帐户"), {}, true, true, DisplayFormat::Text, {}, false, 0, 200},
        {QStringLiteral("支出人"), {}, true, true, DisplayFormat::Text, {}, false, 0, 160},
        {QStringLiteral("备注"), {}, true, true, DisplayFormat::Text, {}, false, 0},
    });
    LmGrid->horizontalHeader()->setStretchLastSection(true);
}

void TzclocForm::showDocuments()
{
    const QString keyword = dedit->text();
    // When no date range is chosen, both ends are passed as empty strings.
    const QString from = hasDateRange() ? fromDate() : QString();
    const QString to = hasDateRange() ? toDate() : QString();
    // The keyword and dates are captured by value, so the query reads the box contents as they
    // were when it was opened.
    m_list->open([keyword, from, to](Sql &q) { expenses::registerQuery(q, keyword, from, to); });
}

} // namespace mz::workorders
