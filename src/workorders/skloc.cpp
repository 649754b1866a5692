/*
 * Builds the payments-and-commissions query window on the shared TLocMdForm. It hides the base
 * boxes, hint and detail grid it does not use, drops the repay, delete and print commands, and
 * adds customer, order-taker and maker conditions, each with a picking list. The main grid shows
 * the result of workorder::commissionQuery. A change in any condition box calls rebuild. opened
 * loads the picking lists and shows every order, while showOwing and printOwing keep only orders
 * still owing. Conditions are read afresh from the boxes on each run, so the grid and the printed
 * list use the same filters.
 */
#include "workorders/skloc.h"

#include "data/error.h"
#include "data/sql.h"
#include "kit/datebox.h"
#include "kit/dropdown.h"
#include "kit/form.h"
#include "kit/grid.h"
#include "kit/messages.h"
#include "kit/querymodel.h"
#include "printing/reportprint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace mz::workorders {

namespace {

// Every column is read-only and at most 220 pixels wide. A sum in the footer and a title are
// optional.
GridColumn column(const QString &field, DisplayFormat format = DisplayFormat::Text, bool sum = false,
                  const QString &title = {})
{
    GridColumn c;
    c.field = field;
    c.title = title;
    c.readOnly = true;
    c.format = format;
    c.footerSum = sum;
    c.maxWidth = 220;
    return c;
}

// Fifteen fixed columns, then eight for each of the three items, then 备注: 40 columns in all.
// Quantities are summed in the footer but shown in General format; unit prices are neither summed
// nor shown as money.
QList<GridColumn> gridColumns()
{
    const auto money = DisplayFormat::Money;
    QList<GridColumn> c = {column(QStringLiteral("日期")),
                           column(QStringLiteral("业务单号")),
                           column(QStringLiteral("客户名称")),
                           column(QStringLiteral("客户电话")),
                           column(QStringLiteral("制作金额"), money, true),
                           column(QStringLiteral("收款金额"), money, true),
                           column(QStringLiteral("定金"), money, true),
                           column(QStringLiteral("欠款"), money, true),
                           column(QStringLiteral("接单员")),
                           column(QStringLiteral("接单比例"), DisplayFormat::General, false, QStringLiteral("接单提成%")),
                           column(QStringLiteral("接单提成"), money, true),
                           column(QStringLiteral("制作人")),
                           column(QStringLiteral("制作比例"), DisplayFormat::General, false, QStringLiteral("制作提成%")),
                           column(QStringLiteral("制作提成"), money, true),
                           column(QStringLiteral("经手人"))};
    for (int i = 1; i <= 3; ++i) {
        const QString n = QString::number(i);
        c << column(QStringLiteral("项目名称") + n) << column(QStringLiteral("内容") + n)
          << column(QStringLiteral("规格") + n) << column(QStringLiteral("要求") + n)
          << column(QStringLiteral("数量") + n, DisplayFormat::General, true)
          << column(QStringLiteral("单位") + n)
          << column(QStringLiteral("单价") + n, DisplayFormat::General)
          << column(QStringLiteral("金额") + n, money, true);
    }
    c << column(QStringLiteral("备注"));
    return c;
}

} // namespace

TsklocForm::TsklocForm(QWidget *parent)
    : TLocMdForm(QStringLiteral("sklocForm"), QStringLiteral("收款情况查询---查询条件可以任意组合"), parent),
      m_list(new QueryModel(this))
{
    setBoxVisible(dedit, false);
    setBoxVisible(skf, false);
    setBoxVisible(sedit, false);
    hint->hide();
    LdGrid->hide();
    // These commands have no meaning in this window, so they are removed from the base form.
    for (Command c : {Command::Repay, Command::Delete, Command::Print})
        dropCommand(c);

    QHBoxLayout *row = conditionRow();
    m_customer = form::labelled(row, QStringLiteral("kfedit"), QStringLiteral("客户："), new QLineEdit, 1);
    m_customer->setMinimumWidth(150);
    m_customers = form::add(row, QStringLiteral("sskkh"), new DropDown);
    m_taker = form::labelled(row, QStringLiteral("jdr"), QStringLiteral("接单员："), new QLineEdit);
    m_takers = form::add(row, QStringLiteral("sjdr"), new DropDown);
    m_maker = form::labelled(row, QStringLiteral("zzr"), QStringLiteral("制作人："), new QLineEdit);
    m_makers = form::add(row, QStringLiteral("szzr"), new DropDown);
    // Each list reloads when dropped down, so a name added elsewhere appears without reopening the
    // window.
    for (DropDown *list : {m_customers, m_takers, m_makers}) {
        list->setRefreshOnDropDown(true);
        list->setFixedWidth(28);
        list->setFocusPolicy(Qt::ClickFocus);
    }
    for (QLineEdit *box : {m_taker, m_maker})
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QChar(0x6D4B)) * 6 + 16);
    // Picking only sets the text. The box's textChanged then calls rebuild.
    connect(m_customers, &DropDown::picked, m_customer, &QLineEdit::setText);
    connect(m_takers, &DropDown::picked, m_taker, &QLineEdit::setText);
    connect(m_makers, &DropDown::picked, m_maker, &QLineEdit::setText);
    for (QLineEdit *box : {m_customer, m_taker, m_maker})
        connect(box, &QLineEdit::textChanged, this, [this] { rebuild(); });

    LmGrid->setModel(m_list);
    LmGrid->setColumns(gridColumns());
    // Rows still owing money are drawn in red; others keep the default colour.
    LmGrid->setRowTextColour([](const GridRow &order) {
        return order.value(QStringLiteral("欠款")).toDouble() > 0 ? QColor(Qt::red) : QColor();
    });

    setHints({QStringLiteral("点击标题进行排序"), QStringLiteral("提成金额=(收款金额 + 定金) X 提成比例")});
    resize(1100, 640);
}

// Each list is opened on the first call and refreshed on later ones. A failure is reported, and
// the grid is still filled afterwards.
void TsklocForm::opened()
{
    try {
        if (!m_customers->isOpen())
            m_customers->open(QStringLiteral("客户名称"), [](Sql &q) {
                q.add(QStringLiteral("select distinct 客户名称 from ywdM order by 客户名称"));
            });
        else
            m_customers->refresh();
        for (DropDown *staff : {m_takers, m_makers}) {
            if (!staff->isOpen())
                staff->open(QStringLiteral("姓名"), [](Sql &q) {
                    q.add(QStringLiteral("select distinct 姓名 from staff order by 姓名"));
                });
            else
                staff->refresh();
        }
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
    showAll();
}

workorder::Conditions TsklocForm::conditions() const
{
    workorder::Conditions c;
    // Dates are passed only when the form reports a range, so the query can otherwise run without
    // a date limit.
    if (hasDateRange()) {
        c.from = fromDate();
        c.to = toDate();
    }
    c.customer = m_customer->text();
    c.taker = m_taker->text();
    c.maker = m_maker->text();
    return c;
}

void TsklocForm::run(bool owingOnly)
{
    const workorder::Conditions c = conditions();
    try {
        // The conditions and flag are captured by value, so whenever the model runs the query it
        // uses the filters as they were at this call.
        m_list->open([c, owingOnly](Sql &q) { workorder::commissionQuery(q, c, owingOnly); });
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

void TsklocForm::showAll() { run(false); }
void TsklocForm::showOwing() { run(true); }

void TsklocForm::printOwing()
{
    // Stops before any query when the dates are out of order.
    if (!datesInOrder())
        return;
    // Shows the owing orders in the grid first, so the screen matches the list being printed.
    showOwing();
    try {
        owingList().preview(this);
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

report::ReportPrint TsklocForm::owingList()
{
    // Runs its own query instead of reusing the grid's rows. The printed range is the text of the
    // two date boxes, and the taker box gives jdy.
    Sql q;
    workorder::commissionQuery(q, conditions(), true);
    q.exec();
    report::ReportPrint print(QStringLiteral("zzqkd.fr3"));
    print.dataset(QStringLiteral("qkbdst"), q)
        .text(QStringLiteral("frd"), Fd->text())
        .text(QStringLiteral("tod"), Td->text())
        .text(QStringLiteral("jdy"), m_taker->text());
    return print;
}

} // namespace mz::workorders
